// The entry lists' structure: construction, geometry, name modes, row
// words, titles, pictures and painting.
#include "windows/entry_list_pane.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <QString>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_record.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/scroll_bar_ex.h"
#include "ui/title_edit.h"

namespace fs = std::filesystem;

namespace {

// Thumbnails kept per list; more than this and the list starts afresh.
constexpr std::size_t kMaxThumbs = 512;

// An image scaled to fit the picture box, keeping its aspect ratio.
QImage FitToBox(const QImage& image) {
    // The box size comes from kPictureBox, the same constant DrawPicture centres pictures in, so a
    // change of the box reaches both.
    const int w = CEntryListPane::kPictureBox.right - CEntryListPane::kPictureBox.left;
    const int h = CEntryListPane::kPictureBox.bottom - CEntryListPane::kPictureBox.top;
    if (image.isNull()) {
        // A null image stays null; Thumbnail and DrawPicture test for that and treat it as no
        // picture.
        return {};
    }
    // A large picture is first thinned to four times the box, then averaged
    // down: the same look for a fraction of the work.
    const QImage source =
        image.width() > 4 * w || image.height() > 4 * h
            ? image.scaled(4 * w, 4 * h, Qt::KeepAspectRatio, Qt::FastTransformation)
            : image;
    // KeepAspectRatio makes the result fill the box along one side and fall short or match along
    // the other, which is why DrawPicture centres it. RGB32 carries no transparency.
    return source.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

CEntryListPane::CEntryListPane(int kind, Wnd* owner, int flags) : CListPane(kind, owner, flags) {}

CEntryListPane::~CEntryListPane() {
    // An open edit is dropped here directly, without going through EndTitleEdit.
    m_editor.Discard();
}

// Null means either another kind of list or a component that is not a deck. A null m_component
// also gives null, so callers can use the result as their test for the files case.
CAudioFileDeck* CEntryListPane::Files() const {
    return m_kind == kKindFiles ? dynamic_cast<CAudioFileDeck*>(m_component) : nullptr;
}

// TRUE means the count is settled here; FALSE leaves the counting to the caller. The tuner returns
// before m_component and m_rowCount are touched, so both keep their values.
BOOL CEntryListPane::CountRowsOfSource() {
    if (m_kind == kKindTuner) {
        return TRUE;
    }
    m_component = GetComponent(m_kind);
    if (!m_component) {
        m_rowCount = 0;
        return TRUE;
    }
    if (CAudioFileDeck* files = Files()) {
        CItemPane* items = SourceList();
        // The files list counts the entries under the record now current in the source pane, and
        // shows none when there is no such pane.
        m_rowCount = items ? files->CountAlbumEntries(items->GetCurrentRecord()) : 0;
        return TRUE;
    }
    return FALSE;
}

CItemPane* CEntryListPane::SourceList() const {
    CListPaneOwner* host = Host();
    return host ? host->GetSourceItemPane() : nullptr;
}

int CEntryListPane::Side() const {
    return IsSourceSide() ? CListPaneOwner::kSourceSide : CListPaneOwner::kTargetSide;
}

// ---- Creation and geometry -------------------------------------------------

void CEntryListPane::Create() {
    if (!m_font.IsValid()) {
        m_font.CreateFont(14, FW_NORMAL, false, false, "Arial");
    }
    // The count must come first: ResetRows sizes the row words from m_rowCount, and
    // CRowList::Create is handed the same number.
    UpdateRowCount();
    // The drawing methods below use their own literal offsets of 25 and 57, so a change of layout
    // has to be made there as well.
    m_numberCell = {0, 1, 25, 32};
    m_titleOffsets = {26, 1, 58, 32};
    ResetRows();
    // With a hidden owner m_paneRect keeps what it already holds, for instance a rectangle given
    // earlier through SetListRect.
    if (!IsOwnerHidden()) {
        GetDefaultListRect(&m_paneRect);
    }
    CRowList::Create(m_paneRect, m_owner, ScrollColour(), kRowHeight, m_rowCount);
    if (m_scrollBar) {
        m_scrollBar->ShowWindow(SW_HIDE);
    }
}

int CEntryListPane::DefaultTop() const {
    return m_kind == kKindTuner ? 61 : 105;
}

// For a client area of 800 by 600 and a list other than the tuner, this gives left 105, top 105
// and bottom 533. The right edge is 776, or 358 in the dubbing window, where the list ends 42
// short of the middle.
RECT* CEntryListPane::GetDefaultListRect(RECT* out) {
    RECT client{};
    if (m_owner) {
        m_owner->GetClientRect(&client);
    }
    out->left = client.left + 105;
    out->top = client.top + DefaultTop();
    out->right = (m_flags & kDubbingWindow) ? client.right / 2 - 42 : client.right - 24;
    out->bottom = client.bottom - 67;
    return out;
}

int CEntryListPane::SetListRect(int left, int top, int right, int bottom) {
    // The rectangle is remembered because Create and SetNameMode pass it to the base class again.
    // The result is always 0.
    m_paneRect = {left, top, right, bottom};
    CRowList::SetListRect(m_paneRect, FALSE);
    return 0;
}

// The title starts after the number cell of 25 and the picture cell of 32. It runs 4 past the
// row's right edge, as the separator does, and stops one line early to leave room for that
// separator.
void CEntryListPane::GetTitleCell(const RECT& row, RECT* out) const {
    *out = {row.left + 57, row.top, row.right + 4, row.bottom - 1};
}

void CEntryListPane::GetTitleEditRect(int row, int line, RECT* out) const {
    RECT r;
    GetRowRect(row, &r);
    RECT title;
    GetTitleCell(r, &title);
    const int h = kRowHeight;
    int top = r.top + h / 4;
    int bottom = r.top + 3 * h / 4 + 1;
    if (m_nameMode == kNameBoth) {
        top = line == 1 ? r.top + h / 2 : r.top;
        bottom = line == 1 ? r.top + h : r.top + h / 2;
    }
    *out = {title.left, top + 2, title.right, bottom - 1};
}

// ---- Name modes ------------------------------------------------------------

void CEntryListPane::SetNameMode(int mode) {
    if (m_nameMode == mode || !TakesNameMode()) {
        return;
    }
    // The edit has to end under the old mode, since GetTitleEditRect and GetTitleForEdit both read
    // m_nameMode to choose the place and the title.
    EndTitleEdit(TRUE, FALSE);
    m_nameMode = mode;
    // Without a scroll bar only the mode is stored; the geometry is left alone.
    if (m_scrollBar) {
        CRowList::SetListRect(m_paneRect, FALSE);
        SetRowHeight(kRowHeight, FALSE);
        if (mode == kNameBoth && m_owner && m_owner->GetSafeHwnd()) {
            m_owner->InvalidateRect(&m_paneRect);
        }
    }
}

// Any value other than the three known modes is ignored, so callers may pass a number they have
// not checked.
void CEntryListPane::ApplyNameMode(int mode) {
    if (mode == kNameFirst || mode == kNameSecond || mode == kNameBoth) {
        SetNameMode(mode);
    }
}

void CEntryListPane::SetNameModeBoth() {
    SetNameMode(kNameBoth);
}

void CEntryListPane::SetNameModeSecond() {
    SetNameMode(kNameSecond);
}

void CEntryListPane::SetNameModeFirst() {
    SetNameMode(kNameFirst);
}

// ---- Row words -------------------------------------------------------------

void CEntryListPane::ResetRows() {
    // A negative count is taken as zero. All state bits go with the old words, so the selected
    // count has to return to zero in the same step.
    m_rowWords.assign(static_cast<std::size_t>(std::max(m_rowCount, 0)), 0);
    m_selectedCount = 0;
}

DWORD CEntryListPane::GetRowWord(int row) const {
    // Rows count from 1 while the vector counts from 0. A row outside the vector reads as 0, the
    // plain unselected state, so callers need no range check.
    return row >= 1 && row <= static_cast<int>(m_rowWords.size()) ? m_rowWords[row - 1] : 0;
}

void CEntryListPane::SetRowWord(int row, DWORD word) {
    if (row < 1) {
        return;
    }
    // Grown one word at a time as rows appear.
    while (static_cast<int>(m_rowWords.size()) < row) {
        // With three words held, setting row 5 adds two zero words and then writes index 4. Rows
        // skipped on the way stay in the plain state.
        m_rowWords.push_back(0);
    }
    m_rowWords[row - 1] = word;
}

// Only the word changes; m_selectedCount is not adjusted here, so a caller that relies on it has
// to keep it in step.
void CEntryListPane::SetSelectedBit(int row, BOOL on) {
    const DWORD word = GetRowWord(row);
    SetRowWord(row, on ? (word | kSelected) : (word & ~kSelected));
}

int CEntryListPane::RowWordToIcon(DWORD word) const {
    // Selection wins over every other state. Below it the three bits of 0x700 are read as one
    // number, not as separate flags: 0x300 is playing, not marked and recording together, and
    // values from 0x400 up fall back to normal.
    if (word & kSelected) {
        return kStateSelected;
    }
    switch (word & 0x700) {
        case 0x100:
            return kStateMarked;
        case 0x200:
            return kStateRecording;
        case 0x300:
            return kStatePlaying;
        default:
            return kStateNormal;
    }
}

// ---- Titles ----------------------------------------------------------------

int CEntryListPane::GetRowRecord(int row) {
    CItemPane* items = SourceList();
    // A list other than the files one has records behind its rows only in view mode 2. Callers
    // take a negative result as no record.
    if (!items || row < 1 || (!IsFiles() && GetViewMode() != 2)) {
        return -1;
    }
    return items->GetNthChildRecord(row);
}

void CEntryListPane::GetRowTitles(int row, std::string* first, std::string* second) {
    // Both strings are emptied first, so a missing component or record yields empty titles and not
    // leftovers from the caller. The files list fills only the first.
    first->clear();
    second->clear();
    if (!m_component) {
        return;
    }
    if (CAudioFileDeck* files = Files()) {
        const int record = GetRowRecord(row);
        if (record >= 0) {
            files->GetSlotTitle(*first, record);
        }
        return;
    }
    m_component->GetDiscTitle(0, *first, row);
    m_component->GetDiscTitle(1, *second, row);
}

void CEntryListPane::GetTitleText(int line, int row, std::string* out) {
    std::string first;
    std::string second;
    GetRowTitles(row, &first, &second);
    *out = line == 1 ? second : first;
}

void CEntryListPane::GetTitleForEdit(int row, int line, std::string* out) {
    out->clear();
    if (!m_component) {
        return;
    }
    if (IsFiles()) {
        GetTitleText(0, row, out);
        return;
    }
    int flag = 0;
    if (m_kind != kKindPcCd) {
        if (m_nameMode == kNameSecond) {
            flag = 1;
        } else if (m_nameMode == kNameBoth) {
            flag = line == 1 ? 1 : 0;
        }
    }
    m_component->GetDiscTitle(flag, *out, row);
}

// Zero is also returned when there is no component or record, so it does not prove that anything
// was written. Otherwise the result is the component's own.
int CEntryListPane::SetRowTitles(int row, const std::string& first, const std::string& second) {
    if (!m_component) {
        return 0;
    }
    if (CAudioFileDeck* files = Files()) {
        const int record = GetRowRecord(row);
        if (record < 0) {
            return 0;
        }
        // The music files keep one title per entry, written as both.
        std::string text = first;
        return files->SetAlbumTitles(text, record);
    }
    // A non-zero result stops here, leaving the second title unwritten.
    if (const int result = m_component->SetDiscTitle(0, first, row); result != 0) {
        return result;
    }
    return m_component->SetDiscTitle(1, second, row);
}

BOOL CEntryListPane::IsPlaceholderTitle(int row) {
    std::string first;
    std::string second;
    GetRowTitles(row, &first, &second);
    // The components' texts for slots without a read disc.
    for (const char* placeholder : {"-Unloaded Disc-", "-No Disc-", "-Tray Open-"}) {
        // The match is exact, including case and hyphens, and either title is enough. A row whose
        // titles are both empty is not a placeholder.
        if (first == placeholder || second == placeholder) {
            return TRUE;
        }
    }
    return FALSE;
}

// ---- Pictures --------------------------------------------------------------

const QImage* CEntryListPane::Thumbnail(const std::string& path) {
    // The returned pointer refers into m_thumbs, so it holds only until an entry is replaced,
    // erased or cleared by a later call. GetRowPicture copies the image for that reason.
    if (path.empty()) {
        return nullptr;
    }
    const fs::path file = folders::PathFromText(path);
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec);
    if (ec) {
        // A file whose time cannot be read, such as a deleted one, loses its cached picture at
        // once.
        m_thumbs.erase(path);
        return nullptr;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        return nullptr;
    }
    auto it = m_thumbs.find(path);
    // Time and size must both match, so a picture replaced under the same name is decoded again.
    if (it != m_thumbs.end() && it->second.stamp == stamp && it->second.size == size) {
        return it->second.image.isNull() ? nullptr : &it->second.image;
    }
    // A miss with 512 entries held empties the whole cache and then stores one, so every pointer
    // handed out before is dead.
    if (m_thumbs.size() >= kMaxThumbs) {
        m_thumbs.clear();
    }
    // A file that is no picture is remembered as none until it changes.
    Thumb& thumb = m_thumbs[path];
    thumb.stamp = stamp;
    thumb.size = size;
    thumb.image = FitToBox(QImage(QString::fromStdString(file.string())));
    return thumb.image.isNull() ? nullptr : &thumb.image;
}

bool CEntryListPane::GetRowPicture(int row, QImage* out) {
    if (!m_component) {
        return false;
    }
    // The files list looks its pictures up by record, the others by row number.
    int key = row;
    if (IsFiles()) {
        key = GetRowRecord(row);
        if (key < 0) {
            return false;
        }
    }
    // The large picture when its file is there, else the small one.
    std::string path;
    m_component->GetJacketOrgPath(path, key);
    const QImage* image = Thumbnail(path);
    // The small picture also steps in when the large file exists but cannot be decoded, since
    // Thumbnail returns null for both cases.
    if (!image) {
        m_component->GetJacketSamPath(path, key);
        image = Thumbnail(path);
    }
    if (!image) {
        return false;
    }
    *out = *image;
    return true;
}

void CEntryListPane::Blit(Dc* dc, const QImage& image, int x, int y) {
    Bitmap bitmap;
    if (!bitmap.Attach(image)) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, image.width(), image.height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory context before either is destroyed, so the old one is
    // selected back first.
    memory.SelectObject(old);
}

void CEntryListPane::DrawPicture(Dc* dc, int row, const RECT& cell) {
    if (!m_picturesLoaded) {
        m_picturesLoaded = true;
        Bitmap none;
        if (none.LoadBitmap(kNoPicture)) {
            m_noPicture = FitToBox(none.Image());
        }
        Bitmap folder;
        if (folder.LoadBitmap(kFolderPicture)) {
            m_folderPicture = folder.Image().convertToFormat(QImage::Format_RGB32);
        }
    }
    const int x = cell.left;
    const int y = cell.top;
    const RECT box{x + kPictureBox.left, y + kPictureBox.top, x + kPictureBox.right,
                   y + kPictureBox.bottom};
    if (IsFiles()) {
        CItemPane* items = SourceList();
        const int record = GetRowRecord(row);
        // A folder row never gets a jacket picture or a shadow, even when the folder bitmap is
        // missing.
        if (items && record >= 0 && items->GetItemDbState(record) == kRecFolder) {
            if (!m_folderPicture.isNull()) {
                Blit(dc, m_folderPicture, box.left, box.top);
            }
            return;
        }
    }
    QImage picture;
    if (!GetRowPicture(row, &picture)) {
        picture = m_noPicture;
    }
    if (picture.isNull()) {
        return;
    }
    // The shadow goes down before the picture, which then covers the part they share.
    dc->FillSolidRect({x + kPictureShadow.left, y + kPictureShadow.top, x + kPictureShadow.right,
                       y + kPictureShadow.bottom},
                      0x000000);
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    // The spare space is halved on each side: a picture 20 wide in a box 30 wide starts 5 from the
    // box's left edge.
    Blit(dc, picture, box.left + (w - picture.width()) / 2, box.top + (h - picture.height()) / 2);
}

// ---- Painting --------------------------------------------------------------

void CEntryListPane::Draw(Dc* dc) {
    SetItemCount(dc, m_rowCount, FALSE);
    DrawRows(dc);
    RedrawScrollBar();
}

void CEntryListPane::RedrawRow(int row) {
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    // A row scrolled out of view is skipped, as is a pane with no window yet. What remains is
    // painted at once through the window's own context, which must be released afterwards.
    if (row < first || row > last || !m_owner || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    if (CListPaneOwner* host = Host()) {
        host->PrepareDc(dc);
    }
    RECT r;
    GetRowRect(row, &r);
    DrawRow(row, dc, &r);
    m_owner->ReleaseDC(dc);
}

void CEntryListPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    // View mode 2 can draw without a component; the other modes leave the area untouched.
    if (!m_component && GetViewMode() != 2) {
        return;
    }
    Font* old = dc->SelectObject(&m_font);
    const RECT& r = *rect;
    // The row's two last pixel lines are the separator in the frame colour.
    const ListRowColour& normal = ListRowColours[kStateNormal];
    // Rows past the count are still painted, with empty cells in the normal colours, so the space
    // below the last entry keeps the grid. With three entries, row 4 is the first such row.
    if (row > m_rowCount) {
        dc->FillSolidRect({r.left, r.top, r.left + 25, r.bottom - 1}, normal.frame);
        dc->FillSolidRect({r.left + 25, r.top, r.right + 4, r.bottom - 1}, normal.cell);
        if (m_nameMode == kNameBoth) {
            dc->FillSolidRect({r.left + 57, r.top + 15, r.right + 4, r.top + 16}, normal.frame);
        }
    } else {
        const ListRowColour& c = ListRowColours[RowWordToIcon(GetRowWord(row))];
        DrawNumberCell(dc, row, r, c);
        DrawPictureCell(dc, row, r, c);
        DrawTitleCell(dc, row, r, c);
    }
    dc->FillSolidRect({r.left, r.bottom - 1, r.right + 4, r.bottom + 1}, normal.frame);
    dc->SelectObject(old);
}

void CEntryListPane::DrawNumberCell(Dc* dc, int row, const RECT& r, const ListRowColour& c) {
    RECT cell{r.left, r.top, r.left + 25, r.bottom - 1};
    dc->FillSolidRect(cell, c.frame);
    char text[16];
    // Row 7 shows as 007; numbers from 1000 up simply take more digits.
    std::snprintf(text, sizeof text, "%03d", row);
    // The shift comes after the fill, so only the text moves down 3 pixels and the background
    // stays in place.
    OffsetRect(&cell, 0, 3);
    dc->SetTextColor(c.text);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
}

void CEntryListPane::DrawPictureCell(Dc* dc, int row, const RECT& r, const ListRowColour& c) {
    const RECT cell{r.left + 25, r.top, r.left + 57, r.bottom - 1};
    // The background is needed even with a picture, because DrawPicture may draw nothing or leave
    // margins.
    dc->FillSolidRect(cell, c.cell);
    DrawPicture(dc, row, cell);
}

void CEntryListPane::DrawTitleCell(Dc* dc, int row, const RECT& r, const ListRowColour& c) {
    RECT cell;
    GetTitleCell(r, &cell);
    std::string first;
    std::string second;
    GetRowTitles(row, &first, &second);
    const bool both = m_nameMode == kNameBoth;
    RECT upper = cell;
    RECT lower = cell;
    if (both) {
        // For a cell top of 100 the upper line spans 100 to 115, the dividing band 115 to 117, and
        // the lower line starts at 117.
        upper.bottom = cell.top + 15;
        lower.top = cell.top + 17;
        dc->FillSolidRect(upper, c.cell);
        dc->FillSolidRect({cell.left, cell.top + 15, cell.right, cell.top + 17}, c.frame);
        dc->FillSolidRect(lower, c.cell);
    } else {
        dc->FillSolidRect(cell, c.cell);
    }
    dc->SetTextColor(c.text);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    // Where ShowsFileTitles holds, the first title is shown even in the second-name mode.
    const std::string& shown = m_nameMode == kNameSecond && !ShowsFileTitles() ? second : first;
    // The editor covers its own line.
    const bool editedUpper = row == m_editedRow && m_editor && (!both || m_editedLine != 1);
    // With a single line any edit of this row hides the drawn text; with two lines only the one
    // being edited is left out and the other is still drawn.
    if (!editedUpper) {
        RECT text{upper.left + 2, upper.top + 1, upper.right - 2, upper.bottom};
        dc->DrawText(shown, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (both && !(row == m_editedRow && m_editor && m_editedLine == 1)) {
        DrawSecondTitle(dc, lower, ShowsFileTitles() ? first : second);
    }
    dc->SetBkMode(bkMode);
}

void CEntryListPane::DrawSecondTitle(Dc* dc, const RECT& line, const std::string& text) {
    RECT r{line.left + 2, line.top, line.right - 2, line.bottom};
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// ---- Refreshing ------------------------------------------------------------

void CEntryListPane::SetItemCountAndPaint(BOOL redraw) {
    // Painting along with the count needs a context, so without a window the count is only
    // recorded with a null one.
    if (redraw && m_owner && m_owner->GetSafeHwnd()) {
        Dc* dc = m_owner->GetDC();
        SetItemCount(dc, m_rowCount, TRUE);
        m_owner->ReleaseDC(dc);
    } else {
        SetItemCount(nullptr, m_rowCount, FALSE);
    }
}

void CEntryListPane::Reload(BOOL recount) {
    // Without a recount the row words survive, and with them selection and marks. A recount clears
    // them, since row numbers may then mean other entries.
    if (recount) {
        UpdateRowCount();
        ResetRows();
    }
    SetItemCount(nullptr, m_rowCount, FALSE);
    RedrawScrollBar();
    Redraw();
}

// TRUE tells the caller the hint is dealt with, even when there is no scroll bar to act on; FALSE
// leaves it open to other handling.
BOOL CEntryListPane::OnCommonHint(const CUpdateHint& hint) {
    switch (hint.code) {
        case 7:
            Redraw();
            return TRUE;
        case 24:
            // A running edit is cancelled before the bar is changed; a value of 0 bars the editor
            // and any other value lifts the bar.
            CancelTitleEdit();
            m_editor.SetBarred(hint.value == 0);
            return TRUE;
        case 30:
            if (m_scrollBar) {
                m_scrollBar->SetBusy(hint.value != 0);
            }
            return TRUE;
        case 100:
            SetViewMode(hint.value);
            return TRUE;
        default:
            return FALSE;
    }
}

void CEntryListPane::Rebind(int disc, BOOL redraw) {
    m_disc = disc;
    UpdateRowCount();
    // The words are rebuilt after the new count is known, so no selection or mark carries over
    // from the previous disc.
    ResetRows();
    SetItemCountAndPaint(redraw);
    EndTitleEdit(TRUE, FALSE);
    // Rows count from 1, so 0 stands for no anchor.
    m_anchorRow = 0;
}
