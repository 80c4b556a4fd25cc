/*
 * Builds the rows of one disc by walking its chain of track records, and pairs each record with a
 * word that holds the row's selection. UpdateRowCount refills both vectors and the counts, and the
 * row methods ask the database by disc record and row number. CountSelected runs after the base's
 * Create, SetKind and Rebind, so that the count matches the words. Hints 102 and 103 switch the
 * disc and the media kind; painting goes through DrawPane, which does nothing while the panel
 * shows another list.
 */
#include "windows/track_pane.h"

#include <algorithm>
#include <cstdio>

#include "model/disc_database.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/skin_bitmap.h"
#include "windows/disc_track_panel.h"

namespace {

constexpr int kTrackWordSelected = 0x800;
// A disc holds at most this many tracks; a longer chain is a broken file.
constexpr int kMaxTracks = 0xFFFF;

}  // namespace

CTrackPane::CTrackPane(int kind, Wnd* owner, int flags, int mediaKind)
    : CTrackListPane(kind, owner, flags), CMediaBinding(mediaKind) {
    // An owner that is no CListPaneOwner, or one without a source pane, leaves the record at -1.
    // The title and length methods then return early until hint 102 or SetDiscRecord supplies a
    // record.
    auto* host = dynamic_cast<CListPaneOwner*>(owner);
    CItemPane* source = host != nullptr ? host->GetSourceItemPane() : nullptr;
    m_discRecord = source != nullptr ? source->GetCurrentRecord() : -1;
}

CTrackPane::~CTrackPane() = default;

BOOL CTrackPane::IsCdOrMd() const {
    return GetMediaKind() == kMediaCd || GetMediaKind() == kMediaMd ? TRUE : FALSE;
}

BOOL CTrackPane::IsShown() const {
    const CDiscTrackPanel* panel = CDiscTrackPanel::Of(m_owner);
    return panel == nullptr || panel->GetListMode() == CDiscPanel::kTrackList ? TRUE : FALSE;
}

void CTrackPane::CountSelected() {
    m_selectedCount =
        static_cast<int>(std::count_if(m_trackWords.begin(), m_trackWords.end(),
                                       [](int word) { return (word & kTrackWordSelected) != 0; }));
}

void CTrackPane::Create() {
    CTrackListPane::Create();
    CountSelected();
}

int CTrackPane::SetKind(int kind) {
    CTrackListPane::SetKind(kind);
    CountSelected();
    return 0;
}

void CTrackPane::Rebind(int disc, BOOL redraw) {
    CTrackListPane::Rebind(disc, redraw);
    CountSelected();
}

// ---- Rows ------------------------------------------------------------------

int CTrackPane::UpdateRowCount() {
    if (m_discRecord < 0) {
        return m_trackCount;
    }
    m_trackRecords.clear();
    m_trackWords.clear();
    if (CDiscDatabase* db = GetDatabase()) {
        // Link 3 of the disc record leads to its first track and link 4 of a track to the next
        // one; a negative link ends the chain. The size test also ends a chain that loops back on
        // itself.
        for (int record = db->GetLink(m_discRecord, 3);
             record >= 0 && static_cast<int>(m_trackRecords.size()) < kMaxTracks;
             record = db->GetLink(record, 4)) {
            m_trackRecords.push_back(record);
            m_trackWords.push_back(0);
        }
    }
    m_trackCount = static_cast<int>(m_trackRecords.size());
    m_selectedCount = 0;
    return m_trackCount;
}

int CTrackPane::GetTrackWord(int track) {
    // Track numbers start at 1, so track 1 is element 0. A number out of range reads as 0, which
    // means not selected.
    return track >= 1 && track <= static_cast<int>(m_trackWords.size()) ? m_trackWords[track - 1]
                                                                        : 0;
}

void CTrackPane::SetTrackWord(int track, int word) {
    if (track >= 1 && track <= static_cast<int>(m_trackWords.size())) {
        m_trackWords[track - 1] = word;
    }
}

int CTrackPane::TrackWordToIcon(int word) const {
    return (word & kTrackWordSelected) != 0 ? kStateLibrarySelected : kStateLibrary;
}

void CTrackPane::ToggleOnRelease(int row) {
    if (row != m_pressedRow || !IsCtrlDown() || row < 1 || row > m_trackCount) {
        return;
    }
    const int word = GetTrackWord(row);
    // The count follows the word's old state, so it has to be adjusted before the bit flips: a
    // word of 0x800 gives -1 and becomes 0, a word of 0 gives +1 and becomes 0x800.
    m_selectedCount += (word & kTrackWordSelected) != 0 ? -1 : 1;
    SetTrackWord(row, word ^ kTrackWordSelected);
    RedrawRow(row);
}

// ---- Texts and columns -----------------------------------------------------

void CTrackPane::GetTitlesByNameMode(int row, std::string* first, std::string* second) {
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0) {
        return;
    }
    std::string a;
    std::string b;
    db->GetTrackTitles(m_discRecord, row, a, b);
    if (!IsCdOrMd()) {
        *first = b;
        return;
    }
    // Text b alone for kNameFirst, b then a for kNameBoth, and a then b for the other modes.
    // DrawSecondTitle paints the second string in kNameBoth only, so the other modes show one
    // line.
    switch (GetNameMode()) {
        case kNameFirst:
            *first = b;
            break;
        case kNameBoth:
            *first = b;
            *second = a;
            break;
        default:
            *first = a;
            *second = b;
            break;
    }
}

void CTrackPane::GetEditedRowTitle(int which, std::string* out) {
    out->clear();
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0 || GetEditedRow() <= 0) {
        return;
    }
    std::string a;
    std::string b;
    db->GetTrackTitles(m_discRecord, GetEditedRow(), a, b);
    // which 1 the second title (text A), else the first (text B).
    *out = which == 1 ? a : b;
}

void CTrackPane::GetTitleForEdit(int row, int line, std::string* out) {
    out->clear();
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0) {
        return;
    }
    std::string a;
    std::string b;
    db->GetTrackTitles(m_discRecord, row, a, b);
    bool second = false;
    if (IsCdOrMd()) {
        second = GetNameMode() == kNameSecond || (GetNameMode() == kNameBoth && line == 1);
    }
    *out = second ? a : b;
}

int CTrackPane::SetEntryTitle(int row, int line, const std::string& text) {
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0) {
        return 0;
    }
    // Line 0 is the first title (text B), line 1 the second (text A).
    return db->SetTrackTitle(m_discRecord, row, line == 1 ? 0 : 1, text);
}

void CTrackPane::EndTitleEdit(BOOL finish, BOOL backward) {
    // No editor ever opens here; the base finds none and returns.
    CTrackListPane::EndTitleEdit(finish, backward);
}

void CTrackPane::FormatNumber(int row, std::string* out) const {
    char text[16];
    // The widths are minimums: track 7 gives 007 on an MD and 07 elsewhere, and track 100 keeps
    // its three digits on both.
    std::snprintf(text, sizeof text, GetMediaKind() == kMediaMd ? "%03d" : "%02d", row);
    *out = text;
}

void CTrackPane::InitNameMode() {
    m_nameMode = GetMediaKind() == kMediaPcCd ? kNameFirst : kNameSecond;
}

BOOL CTrackPane::HasModeColumn() const {
    return GetMediaKind() == kMediaMd ? TRUE : FALSE;
}

void CTrackPane::GetModeText(std::string* out, int row) {
    out->clear();
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0) {
        return;
    }
    // The mode sits in the low byte, so 0x0102 reads as LP2. Any value but 1 to 3 leaves the text
    // empty.
    switch (db->GetTrackAttrB(m_discRecord, row) & 0xFF) {
        case 1:
            *out = "MONO";
            break;
        case 2:
            *out = "LP2";
            break;
        case 3:
            *out = "LP4";
            break;
        default:
            break;
    }
}

int CTrackPane::GetTrackLength(int row) {
    CDiscDatabase* db = GetDatabase();
    if (db == nullptr || m_discRecord < 0) {
        return 0;
    }
    return db->GetTrackLength(m_discRecord, row);
}

RECT* CTrackPane::GetTitleRect(RECT* out, const RECT* row) const {
    RECT time;
    // The time column is worked out first because the title ends at its left edge, or kModeWidth
    // further left when the mode column stands between them.
    GetTimeRect(&time, row);
    *out = {row->left + 37, row->top, time.left - (HasModeColumn() ? kModeWidth : 0),
            row->bottom - 1};
    return out;
}

// ---- Drawing ---------------------------------------------------------------

void CTrackPane::DrawStateIcon(Dc* dc, RECT rect, int state) {
    if (state != kStateLibrary && state != kStateLibrarySelected) {
        CTrackListPane::DrawStateIcon(dc, rect, state);
        return;
    }
    CSkinBitmap* note = m_rowBitmaps[kNoteBitmap].get();
    if (note == nullptr) {
        return;
    }
    note->MoveTo(rect.left, rect.top + 1);
    note->Draw(dc);
}

void CTrackPane::DrawSecondTitle(Dc* dc, RECT rect, const std::string& text, int) {
    if (!IsCdOrMd() || GetNameMode() != kNameBoth) {
        return;
    }
    RECT r{rect.left + 2, rect.top + 1, rect.right - 2, rect.bottom - 1};
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CTrackPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    Font* old = dc->SelectObject(&m_titleFont);
    // Rows past the last track take word 0, so they get the unselected background and nothing
    // else.
    const int word = row <= m_trackCount ? GetTrackWord(row) : 0;
    const int state = TrackWordToIcon(word);
    DrawRowBackground(row, dc, *rect, state, word);
    if (row <= m_trackCount) {
        DrawRowNumber(row, dc, *rect, word);
        DrawRowTitle(row, dc, *rect, state, word);
        if (HasModeColumn()) {
            DrawRowMode(row, dc, *rect, state, word);
        }
        DrawRowTime(row, dc, *rect, state);
    }
    dc->SelectObject(old);
}

void CTrackPane::DrawPane(Dc* dc) {
    if (IsShown()) {
        CTrackListPane::Draw(dc);
    }
}

void CTrackPane::Draw(Dc* dc) {
    DrawPane(dc);
}

// ---- Hints -----------------------------------------------------------------

void CTrackPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    // Lends the owner window's device context to a drawing step. Before the window exists the step
    // is skipped, while changes made outside it still hold.
    auto paint = [&](auto&& draw) {
        if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
            Dc* dc = m_owner->GetDC();
            draw(dc);
            m_owner->ReleaseDC(dc);
        }
    };
    switch (hint->code) {
        case 21:
        case 107:
            Redraw();
            return;
        case 30:
            if (m_scrollBar) {
                m_scrollBar->SetBusy(hint->value != 0);
            }
            return;
        case 102:
            EndTitleEdit(TRUE, FALSE);
            m_discRecord = hint->value;
            // The records are read outside the paint step, so the new disc is bound even without a
            // window. The count must be fresh before SetItemCount takes it.
            UpdateRowCount();
            paint([&](Dc* dc) {
                SetItemCount(dc, m_trackCount, FALSE);
                RedrawScrollBar();
                DrawPane(dc);
            });
            return;
        case 103:
            EndTitleEdit(TRUE, FALSE);
            SetMediaKind(hint->value);
            // The row height depends on the name mode and is set before the repaint, which a
            // non-zero extra[0] holds back.
            SetRowHeight(GetNameMode() == kNameBoth ? kBothRowHeight : kRowHeight, FALSE);
            if (hint->extra[0] == 0) {
                paint([&](Dc* dc) { DrawPane(dc); });
            }
            return;
        default:
            return;
    }
}
