// The entry lists' input side: presses, releases and double clicks, the
// selection, the in-place title editor and pasted lines, drags and drops of
// entries, and the erase checks.
#include <algorithm>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/disc_record.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/drag_tracker.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/ui_app.h"
#include "windows/entry_list_pane.h"

namespace {

// Messages of the string table.
constexpr UINT kTextTooLong = 61332;
constexpr UINT kTextCurrentAlbum = 63159;
constexpr UINT kTextMyAlbumErase = 63160;
constexpr UINT kTextFolderMove = 63169;
constexpr UINT kTextMyAlbumMove = 63170;
constexpr UINT kTextOnlyToFolder = 63171;
constexpr UINT kTextUndo = 63262;

// The entries a File Media hint names: a title (10) or the whole tree (255).
constexpr int kHintEntryTitle = 10;
constexpr int kHintWholeTree = 255;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app ? app->GetDocument() : nullptr;
}

// Without a document the hint is dropped, so callers need not check for one.
void Broadcast(int target, int code, int value, int extra0 = 0, int extra1 = 0) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(target, code, value, extra0, extra1);
    }
}

// Whether the folder holds the record at any depth. The walk visits each
// record once and no more than the file holds, so a damaged chain cannot
// make it loop.
bool HoldsRecord(CDiscDatabase& db, int folder, int record) {
    DiscRecord rec;
    // A negative record would stand for the end of a chain, not an entry, so it is refused at
    // once, as is a start that cannot be read or is not a folder.
    if (record < 0 || db.ReadRecord(folder, rec) != 0 || rec.type != kRecFolder) {
        return false;
    }
    const int limit = db.GetHeader().allocated;
    // Holds the first entry of each chain still to be walked. If folder 5 starts with 6, 6 leads
    // to folder 7 and 7 starts with 9, the walk visits 6 and 7, sets 9 aside, then takes 9 from
    // the list.
    std::vector<int> pending{rec.firstChild};
    int steps = 0;
    while (!pending.empty() && steps <= limit) {
        int child = pending.back();
        pending.pop_back();
        for (; child >= 0 && steps <= limit; ++steps) {
            if (child == record) {
                return true;
            }
            DiscRecord entry;
            if (db.ReadRecord(child, entry) != 0) {
                // An unreadable entry ends only its own chain; the chains set aside earlier are
                // still searched.
                break;
            }
            if (entry.type == kRecFolder && entry.firstChild >= 0) {
                pending.push_back(entry.firstChild);
            }
            child = entry.next;
        }
    }
    return false;
}

}  // namespace

// The top bit of the key state tells whether the key is held down; the low bit is only its toggle
// state and has to be masked out.
bool CEntryListPane::IsCtrlDown() {
    return (gui::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool CEntryListPane::IsShiftDown() {
    return (gui::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

int CEntryListPane::ShowMessage(UINT id, UINT type) {
    return CErrorBox().ShowId(id, type);
}

int CEntryListPane::ShowComponentError(int code) {
    std::string text;
    if (m_component) {
        m_component->GetErrorText(code, text);
    }
    return CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

int CEntryListPane::GetRegistrationState() {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc ? doc->GetRecRegistration() : nullptr;
    return reg ? reg->GetState() : 0;
}

BOOL CEntryListPane::HasPendingUndo() {
    auto* deck = dynamic_cast<CMdDeck*>(m_component);
    return deck && deck->HasUndo() != 0;
}

// An MD slot without an entry cannot be retitled. The callers still open the editor for it, but
// read-only.
BOOL CEntryListPane::MayRetitle(int row) {
    if (m_kind == kKindMd) {
        return m_component && m_component->GetSlotEntry(row) != 0;
    }
    return TRUE;
}

int CEntryListPane::SlotEntryForCommit(int) {
    return m_component ? m_component->GetSlotEntry(m_disc) : 0;
}

// ---- Presses ---------------------------------------------------------------

void CEntryListPane::OnLButtonDown(UINT flags, int x, int y) {
    // Selects the row first, then commits an open title edit, and only then opens a new editor or
    // starts a drag. A press outside the rows commits the edit and clears the selection.
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_rowCount) {
        ResetSelection();
        return;
    }
    ClickSelect(row);
    NotifySelectionChanged();
    EndTitleEdit(TRUE, FALSE);
    // The commit may have written and waited: the list can have changed
    // under the press.
    if (row > m_rowCount || HitTestRow(x, y) != row) {
        return;
    }
    RECT rowRect;
    RECT title;
    GetRowRect(row, &rowRect);
    GetTitleCell(rowRect, &title);
    if (PtInRect(title, {x, y}) && !IsCtrlDown()) {
        if (!CanEditRowTitle(row)) {
            return;
        }
        // With both names shown, a press below the first text line edits the second title. In the
        // other modes a row has a single line, numbered 0.
        const int line = m_nameMode == kNameBoth && y > rowRect.top + kLineHeight ? 1 : 0;
        OpenTitleEditor(row, line, MayRetitle(row) && !m_editor.IsBarred() ? TRUE : FALSE);
        return;
    }
    if (!DragsOnPress()) {
        return;
    }
    // Entries can be dragged only in registration states 0 and 1.
    const int state = GetRegistrationState();
    if (state == 0 || state == 1) {
        StartDrag(flags, x, y);
    }
}

int CEntryListPane::OnLButtonUp(UINT, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_rowCount) {
        return 0;
    }
    RECT rowRect;
    GetRowRect(row, &rowRect);
    // A release counts on the number cell, the first 25 pixels of the row, or on the title cell
    // stretched to the row's full height. Elsewhere in the row it changes nothing.
    RECT number{rowRect.left, rowRect.top, rowRect.left + 25, rowRect.bottom};
    RECT title;
    GetTitleCell(rowRect, &title);
    title.bottom = rowRect.bottom;
    if (PtInRect(number, {x, y}) || PtInRect(title, {x, y})) {
        ToggleOnRelease(row);
        NotifySelectionChanged();
    }
    return 0;
}

// ---- Selection -------------------------------------------------------------

void CEntryListPane::ClickSelect(int row) {
    // Pressing a row that is already selected keeps the whole selection, so that several entries
    // can be dragged together. The row becomes the new anchor for a later Shift press.
    if (IsRowSelected(row) || IsCtrlDown()) {
        // A Ctrl toggle waits for the release.
        m_pressRow = row;
        m_anchorRow = row;
        return;
    }
    if (IsShiftDown()) {
        ExtendSelection(row);
        return;
    }
    for (int r = 1; r <= m_rowCount; ++r) {
        if (r != row && IsRowSelected(r)) {
            SetSelectedBit(r, FALSE);
            RedrawRow(r);
        }
    }
    SetSelectedBit(row, TRUE);
    RedrawRow(row);
    // The loop above has cleared the other rows, so the count is set outright instead of being
    // adjusted.
    m_selectedCount = 1;
    m_anchorRow = row;
}

void CEntryListPane::ToggleOnRelease(int row) {
    // The toggle needs press and release on the same row, so a press that slides to another row
    // leaves the selection alone.
    if (row != m_pressRow) {
        return;
    }
    // The list may have shrunk since the press, so the row count is refreshed before the row is
    // compared with it.
    UpdateRowCount();
    if (!IsCtrlDown() || row > m_rowCount) {
        return;
    }
    const BOOL was = IsRowSelected(row);
    SetSelectedBit(row, !was);
    m_selectedCount += was ? -1 : 1;
    RedrawRow(row);
}

void CEntryListPane::SelectRange(int from, int to) {
    // Limits the range to existing rows: with 5 rows, 0 to 9 selects 1 to 5. Rows already selected
    // are skipped, which keeps m_selectedCount exact.
    for (int r = std::max(1, from); r <= std::min(to, m_rowCount); ++r) {
        if (!IsRowSelected(r)) {
            SetSelectedBit(r, TRUE);
            RedrawRow(r);
            ++m_selectedCount;
        }
    }
}

// Selects from the anchor to the row and, if two or more rows were selected before, drops those
// outside that range. With rows 3 to 6 selected and the anchor at 3, Shift on row 1 adds 1 and 2
// and drops 4 to 6, leaving three. With neither selection nor anchor, it selects from row 1 and
// makes that the anchor.
void CEntryListPane::ExtendSelection(int row) {
    if (m_anchorRow > m_rowCount) {
        m_anchorRow = 0;
    }
    int selected = 0;
    for (int r = 1; r <= m_rowCount; ++r) {
        selected += IsRowSelected(r) ? 1 : 0;
    }
    if (selected == 0 && m_anchorRow == 0) {
        SelectRange(1, row);
        m_anchorRow = 1;
        return;
    }
    const int anchor = std::max(m_anchorRow, 1);
    const int from = std::min(anchor, row);
    const int to = std::max(anchor, row);
    SelectRange(from, to);
    if (selected >= 2) {
        for (int r = 1; r <= m_rowCount; ++r) {
            if ((r < from || r > to) && IsRowSelected(r)) {
                SetSelectedBit(r, FALSE);
                RedrawRow(r);
                --m_selectedCount;
            }
        }
    }
}

// Mode 1 adds to the selection, with row 0 meaning all rows. Any other mode leaves only the given
// row selected, so row 0 clears the list.
void CEntryListPane::SetSelection(int row, int mode) {
    if (mode == 1) {
        if (row == 0) {
            SelectRange(1, m_rowCount);
        } else if (row <= m_rowCount) {
            SelectRange(row, row);
        }
        return;
    }
    for (int r = 1; r <= m_rowCount; ++r) {
        if (r != row && IsRowSelected(r)) {
            SetSelectedBit(r, FALSE);
            RedrawRow(r);
            --m_selectedCount;
        }
    }
    if (row >= 1 && row <= m_rowCount) {
        SelectRange(row, row);
    }
    m_selectedCount = std::max(m_selectedCount, 0);
}

// Scrolls only as far as needed. With rows 1 to 10 visible and the top at 1, row 13 gives a top of
// 1 + (13 - 10) = 4, which makes it the last visible row. The selection is not changed.
void CEntryListPane::MakeRowCurrent(int row) {
    if (row < 1 || row > m_rowCount) {
        return;
    }
    m_anchorRow = row;
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (row < first) {
        SetTopRow(row, TRUE);
    } else if (row > last) {
        SetTopRow(m_topRow + (row - last), TRUE);
    }
}

void CEntryListPane::ResetSelection() {
    // The open edit is committed before the selection goes, while its row and text are still
    // there.
    EndTitleEdit(TRUE, FALSE);
    SetSelection(0, 0);
    m_anchorRow = 0;
    if (CListPaneOwner* host = Host()) {
        host->UpdateTransportButtons(Side());
    }
}

void CEntryListPane::NotifySelectionChanged() {
    CListPaneOwner* host = Host();
    if (!host) {
        return;
    }
    const bool single = (m_flags & kSingleWindow) != 0;
    const bool singleOrSource = single || (m_flags & kDubbingSource) != 0;
    // The buttons follow the selection only in lists that can drive them: MD lists in the single
    // window, file lists in the single window or on the dubbing source side, and library lists
    // there in view mode 2.
    if ((m_kind == kKindMd && single) || (IsFiles() && singleOrSource) ||
        (NotifiesInLibrary() && GetViewMode() == 2 && singleOrSource)) {
        host->UpdateTransportButtons(Side());
    }
}

// ---- Title editing ---------------------------------------------------------

void CEntryListPane::OpenTitleEditor(int row, int line, BOOL editable) {
    if (row < 1 || line < 0) {
        return;
    }
    // File lists ask about disc 0, since their rows are entries and not slots. View mode 2 does
    // without this check.
    if (GetViewMode() != 2 &&
        (!m_component || m_component->IsDiscPresent(IsFiles() ? 0 : row) == 0)) {
        return;
    }
    if (!ConfirmEditorOpen(row)) {
        return;
    }
    // The question pumped: the list may have changed under it.
    if (row > m_rowCount) {
        return;
    }
    if (CListPaneOwner* host = Host()) {
        host->ResetLists(m_flags, 2);
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    // Scrolls by one row only, which is enough for WalkEditor, whose steps go to a neighbouring
    // row.
    if (row > last) {
        SetTopRow(m_topRow + 1, TRUE);
    } else if (row < first) {
        SetTopRow(m_topRow - 1, TRUE);
    }
    // The previous editor is removed before the edited row and line are overwritten, because those
    // two members describe whichever editor is open.
    m_editor.Discard();
    m_editedRow = row;
    m_editedLine = line;
    CTitleEditorHost::Setup setup;
    setup.owner = m_owner;
    setup.pane = this;
    setup.type = GetViewMode() == 2 ? 5 : 2;
    GetTitleEditRect(row, line, &setup.rect);
    setup.editable = editable;
    setup.id = kEditorId;
    GetTitleForEdit(row, line, &setup.text);
    setup.limit = kEditLimit;
    setup.font = &m_font;
    setup.caretHomeWhenReadOnly = true;
    m_editor.Open(setup);
    // A reading is collected only while the first title is edited and the second is still empty,
    // so an existing second title is not overwritten by it.
    if (m_nameMode == kNameBoth && line == 0) {
        std::string second;
        GetTitleText(1, row, &second);
        if (second.empty()) {
            m_editor.ExpectReading();
        }
    }
}

// BeginDraw calls this before the list is drawn, so the editor follows its row when the list
// scrolls. Once the row is out of view, the editor is placed with no rectangle.
void CEntryListPane::PlaceEditor() {
    if (!m_editor) {
        return;
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (m_editedRow >= first && m_editedRow <= last) {
        RECT rect;
        GetTitleEditRect(m_editedRow, m_editedLine, &rect);
        m_editor.Place(&rect);
    } else {
        m_editor.Place(nullptr);
    }
}

void CEntryListPane::BeginDraw() {
    PlaceEditor();
}

void CEntryListPane::AppendReading(const std::string& text) {
    m_editor.AppendReading(text);
}

BOOL CEntryListPane::IsEditing() {
    return m_editor ? TRUE : FALSE;
}

void CEntryListPane::DiscardEditor() {
    m_editor.Discard();
}

void CEntryListPane::CancelTitleEdit() {
    // The row is saved first because the members are cleared before the redraw needs it. Nothing
    // is written to the component.
    const int row = m_editor ? m_editedRow : 0;
    m_editor.Discard();
    m_editedRow = 0;
    m_editedLine = -1;
    m_editor.EndReading();
    // The title the editor covered shows again.
    if (row > 0) {
        RedrawRow(row);
    }
}

int CEntryListPane::WriteEntryTitle(int row, const std::string& text) {
    CAudioFileDeck* files = Files();
    const int record = GetRowRecord(row);
    if (!files || record < 0) {
        // Returns 0, the value for success, when there is nothing to write to, so the caller shows
        // no error box.
        return 0;
    }
    // Both titles of the entry's record; the lists and the tree follow.
    std::string written = text;
    const int result = files->SetAlbumTitles(written, record);
    if (result == 0) {
        Broadcast(CUpdateHint::kSystem, 105, 1, kHintEntryTitle, row);
    }
    return result;
}

int CEntryListPane::WriteEditedTitle(int row, int line, const std::string& text) {
    if (!m_component) {
        return 0;
    }
    if (IsFiles()) {
        return WriteEntryTitle(row, text);
    }
    if (m_kind == kKindCd || m_kind == kKindMd) {
        int flag = m_nameMode == kNameSecond ? 1 : 0;
        if (m_nameMode == kNameBoth) {
            flag = line == 1 ? 1 : 0;
        }
        return m_component->SetDiscTitle(flag, text, row);
    }
    return SetRowTitles(row, text, text);
}

// Commits the open edit, then either closes it or moves on to the next line. With stay TRUE no
// further editor is opened; with FALSE, WalkEditor goes forward or backward.
void CEntryListPane::EndTitleEdit(BOOL stay, BOOL backward) {
    CListPaneOwner* host = Host();
    if (host) {
        host->SetTitleWriteFlag(1);
    }
    // Clears the host's write flag on every way out, including the early returns after a write
    // during which the edit was closed.
    struct ClearFlag {
        CListPaneOwner* host;
        ~ClearFlag() {
            if (host) {
                host->SetTitleWriteFlag(0);
            }
        }
    } clearFlag{host};

    if (m_editedRow <= 0 || !m_editor) {
        return;
    }
    const int row = m_editedRow;
    const int line = m_editedLine;
    if (m_kind == kKindMd && SlotEntryForCommit(row) == 0) {
        CancelTitleEdit();
        RedrawRow(row);
        return;
    }
    // The serial identifies this particular edit. Writes can wait and let other events in, so a
    // changed serial afterwards means the editor was closed or replaced and must not be touched.
    const unsigned serial = m_editor.Serial();
    // Text and editability are read before any write, since the editor may no longer exist
    // afterwards.
    const std::string text = m_editor->GetWindowText();
    const bool editable = m_editor->IsEditable() != FALSE;
    if (m_editor.IsReadingPending()) {
        m_editor.EndReading();
        // A music-file entry keeps one title, written as both below.
        if (!IsFiles() && m_component && editable) {
            m_component->SetDiscTitle(1, m_editor.GetReadingText(), row);
        }
        if (serial != m_editor.Serial()) {
            return;  // the write waited, and the edit was closed meanwhile
        }
    }
    int result = 0;
    const bool write = editable && !m_editor.IsBarred() && row <= m_rowCount;
    if (write) {
        result = WriteEditedTitle(row, line, text);
        if (serial != m_editor.Serial()) {
            return;  // a hint closed the edit while the title was written
        }
    }
    DiscardEditor();
    // The editor is gone before the error box opens. A failed write also stops the walk, so the
    // next editor does not open on top of a title that was not stored.
    if (result != 0) {
        ShowComponentError(result);
        stay = TRUE;
    } else if (write) {
        Broadcast(21, 21, 0);
    }
    if (stay || row > m_rowCount) {
        m_editedRow = 0;
        m_editedLine = -1;
        RedrawRow(row);
        return;
    }
    WalkEditor(row, line, backward);
}

void CEntryListPane::WalkEditor(int row, int line, BOOL backward) {
    auto open = [this](int r, int l) {
        // m_editedRow still holds the old row here, so the selection changes only when the walk
        // reaches another row. With Ctrl held that row is toggled; otherwise it becomes the only
        // one selected.
        if (r != m_editedRow) {
            if (IsCtrlDown()) {
                SetSelectedBit(r, !IsRowSelected(r));
                m_selectedCount += IsRowSelected(r) ? 1 : -1;
            } else {
                SetSelection(r, 0);
            }
        }
        OpenTitleEditor(r, l, MayRetitle(r) && !m_editor.IsBarred() ? TRUE : FALSE);
    };
    const bool byRow = WalksByRow() != FALSE;
    int nextRow = 0;
    int nextLine = 0;
    if (!backward) {
        if (!byRow && line == 0) {
            nextRow = row;
            nextLine = 1;
        } else if (row < m_rowCount) {
            nextRow = row + 1;
            nextLine = 0;
        }
    } else if (!byRow && line == 1) {
        nextRow = row;
        nextLine = 0;
    } else if (row > 1) {
        nextRow = row - 1;
        nextLine = byRow ? 0 : 1;
    }
    // Row 0 means there is no line left in that direction, so the edit ends instead of wrapping
    // round.
    if (nextRow == 0) {
        m_editedRow = 0;
        m_editedLine = -1;
        RedrawRow(row);
        return;
    }
    open(nextRow, nextLine);
    RedrawRow(row);
}

int CEntryListPane::WritePastedTitle(int row, const std::string& text) {
    if (!m_component) {
        return 0;
    }
    if (IsFiles()) {
        return WriteEntryTitle(row, text);
    }
    return m_component->SetDiscTitle(m_nameMode == kNameSecond ? 1 : 0, text, row);
}

// Writes the pasted lines after the first into the rows below the edited one. With row 4 being
// edited, three lines and 6 rows, lines[1] goes to row 5 and lines[2] to row 6; lines beyond the
// last row are dropped. With both names shown nothing is written.
void CEntryListPane::PasteFollowingTitles(const std::vector<std::string>& lines) {
    if (m_nameMode == kNameBoth || m_editedRow <= 0) {
        return;
    }
    CListPaneOwner* host = Host();
    if (host) {
        host->SetListWriteFlag(1);
    }
    const bool wasInCall = m_editor.SetInEditorCall(true);
    const unsigned serial = m_editor.Serial();
    int row = m_editedRow + 1;
    for (std::size_t i = 1; i < lines.size() && row <= m_rowCount; ++i, ++row) {
        // A line that is too long is reported and its row skipped, but the lines after it still go
        // to their own rows. A failed write ends the paste.
        if (lines[i].size() >= kPasteLimit) {
            ShowMessage(kTextTooLong, MB_OK | MB_ICONEXCLAMATION);
        } else if (const int result = WritePastedTitle(row, lines[i]); result != 0) {
            ShowComponentError(result);
            break;
        }
        if (serial != m_editor.Serial()) {
            break;  // the edit was closed while a box or a write waited
        }
    }
    // The loop is left only by break, never by return, so the earlier call state and the host's
    // flag are always restored here.
    m_editor.SetInEditorCall(wasInCall);
    if (host) {
        host->SetListWriteFlag(0);
    }
    Broadcast(21, 21, 0);
    Redraw();
}

// ---- Double click ----------------------------------------------------------

int CEntryListPane::NthChildItem(int n) {
    CItemPane* items = SourceList();
    if (!items) {
        return 0;
    }
    int item = items->FindItemByRow(items->GetCurrentRow());
    // The first step goes down to the first child, the later ones along its siblings: 3 takes
    // firstChild, next, next. A chain that is too short gives 0.
    for (int step = 0; step < n && item > 0; ++step) {
        const ListItem* it = items->GetItem(item);
        item = it ? (step == 0 ? it->firstChild : it->next) : 0;
    }
    return item;
}

void CEntryListPane::OnLButtonDblClk(UINT, int x, int y) {
    if (!PtInRect(m_listRect, {x, y})) {
        return;
    }
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_rowCount) {
        return;
    }
    // Commits an open title edit before the list moves to another disc or folder.
    ResetSelection();
    CListPaneOwner* host = Host();
    CItemPane* items = SourceList();
    const int mode = GetViewMode();
    if (mode == 0 && !IsFiles()) {
        // A changer's slot: the component list makes the disc current.
        if (host) {
            host->SelectComponentDisc(row);
        }
        Broadcast(CUpdateHint::kSystem, 104, 0);
        return;
    }
    if (!items) {
        return;
    }
    const int current = items->FindItemByRow(items->GetCurrentRow());
    const int state = items->GetItemDbState(-1);
    // The current folder is opened first, because its entries need rows of their own before one of
    // them can be made current.
    if ((state == kRecFolder || state == 0) && items->IsItemExpanded(current) == 0) {
        items->ExpandItem(current);
    }
    // The entry's own row in the tree: rows of expanded folders above it
    // count too.
    const int item = NthChildItem(row);
    const ListItem* entry = items->GetItem(item);
    if (!entry) {
        return;
    }
    const int record = entry->record;
    if (mode == 2) {
        items->SetCurrentRow(items->GetCurrentRow() + row);
        Broadcast(CUpdateHint::kSystem, 102,
                  items->GetItemRecord(items->FindItemByRow(items->GetCurrentRow())));
    } else {
        if (entry->row > 0) {
            items->SetCurrentRow(entry->row);
        }
        if (CAudioFileDeck* files = Files()) {
            files->SelectAlbum(record);
        }
        if (host) {
            host->MakeRecordCurrent(record, m_flags);
        }
    }
    // Sent last, after the current row and album have been set, so that receivers find the new
    // state.
    Broadcast(CUpdateHint::kSystem, 104, 0);
}

// ---- Drag and drop ---------------------------------------------------------

BOOL CEntryListPane::TrackDrag(const RECT& band, UINT, int x, int y, DropOutcome* out) {
    // On FALSE the outcome is left unfilled, which is why StartDrag passes it on only after TRUE.
    if (!dynamic_cast<CDragHost*>(m_owner)) {
        return FALSE;
    }
    CDragTracker tracker(m_kind, m_owner, band, m_flags);
    tracker.Track({x, y});
    out->zone = tracker.EndDrag();
    out->result = tracker.GetDropResult();
    out->target = tracker.GetDropTarget();
    tracker.GetDropPoint(&out->point);
    return TRUE;
}

void CEntryListPane::StartDrag(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1) {
        return;
    }
    // Without a component the limit is 0 and no row can be dragged. Slot lists are also limited by
    // the number of slots.
    const int limit = IsFiles() ? m_rowCount : (m_component ? m_component->GetSlotCount() : 0);
    if (row > limit || row > m_rowCount) {
        return;
    }
    // The band starts at the row's place on screen: with the list top at 100, top row 3 and a row
    // height of 20, row 5 starts at 100 + 2 * 20 = 140.
    const int top = m_listRect.top + (row - m_topRow) * m_rowHeight;
    const RECT band{m_paneRect.left, top, m_paneRect.right - DragBandInset(), top + kRowHeight};
    DropOutcome drop;
    const BOOL tracked = TrackDrag(band, flags, x, y, &drop);
    if (CListPaneOwner* host = Host()) {
        host->SetDragCursorState(-1);
        host->UpdateCursor();
    }
    if (tracked) {
        OnDrop(drop);
    }
}

void CEntryListPane::OnDrop(const DropOutcome& drop) {
    CListPaneOwner* host = Host();
    switch (drop.zone) {
        case kZoneSourcePanel:
            if (GetViewMode() == 1 && drop.result > 0) {
                DropOnEntry(drop.result, drop.target);
            }
            return;
        case kZoneTransport:
            // Results 17 and 18 are the ones EraseSelected accepts. The drop must also be on this
            // list's own component, so entries cannot be erased through another one's buttons.
            if ((drop.result == 17 || drop.result == 18) && drop.target == m_component) {
                EraseSelected(drop.result);
            }
            if (host) {
                // Runs whether or not something was erased, so the highlighted button returns to
                // normal.
                host->ShowDropFeedback(drop.point.x, drop.point.y, FALSE, kZoneTransport);
            }
            return;
        default:
            return;
    }
}

void CEntryListPane::DropOnEntry(int dropRow, CComponent* target) {
    CAudioFileDeck* files = Files();
    CItemPane* items = SourceList();
    if (target != m_component || !files || !items) {
        Broadcast(CUpdateHint::kSystem, 105, 1, kHintWholeTree);
        return;
    }
    const int item = items->FindItemByRow(dropRow);
    const int current = items->FindItemByRow(items->GetCurrentRow());
    const int folder = items->GetItemRecord(item);
    // The target must be a folder other than the current one, which already holds the listed
    // entries.
    if (item <= 0 || item == current || folder < 0 || items->GetItemDbState(folder) != kRecFolder) {
        ShowMessage(kTextOnlyToFolder, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The whole selection is checked before anything moves: a single folder or record 0 in it
    // refuses the move, so no part of the selection is moved on its own.
    std::vector<int> records;
    for (int r = 1; r <= m_rowCount; ++r) {
        if (!IsRowSelected(r)) {
            continue;
        }
        const int record = GetRowRecord(r);
        if (record < 0) {
            continue;
        }
        if (items->GetItemDbState(record) == kRecFolder) {
            ShowMessage(kTextFolderMove, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (record == 0) {
            ShowMessage(kTextMyAlbumMove, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        records.push_back(record);
    }
    if (records.empty()) {
        return;
    }
    if (const int result =
            files->MoveEntriesToAlbum(folder, records.data(), static_cast<int>(records.size()));
        result != 0) {
        ShowComponentError(result);
    }
    // The moved entries now show under an open folder above the current
    // row, which moves down by as many rows.
    if (dropRow < items->GetCurrentRow() && dropRow > 1 && items->IsItemExpanded(item) == 1) {
        items->SetCurrentRow(items->GetCurrentRow() + static_cast<int>(records.size()));
    }
    Broadcast(CUpdateHint::kSystem, 105, 1, kHintWholeTree);
}

void CEntryListPane::DrawDropLineRow(int row, COLORREF colour) {
    if (!m_owner || !m_owner->GetSafeHwnd() || row < m_topRow - 1 ||
        row > m_topRow + m_visibleRows - 1) {
        return;
    }
    // The line is the last pixel row of the given row. With the list top at 100, top row 1 and a
    // height of 20, row 1 gives 119 and row 0 gives 99, just above the list; that is why the row
    // before the top one is allowed.
    const int y = m_listRect.top + (row - m_topRow + 1) * m_rowHeight - 1;
    Dc* dc = m_owner->GetDC();
    if (CListPaneOwner* host = Host()) {
        host->PrepareDc(dc);
    }
    dc->FillSolidRect({m_paneRect.left, y, m_paneRect.right - kScrollStrip, y + 1}, colour);
    m_owner->ReleaseDC(dc);
}

void CEntryListPane::DrawDropLineAt(int x, int y, BOOL show) {
    if (!DrawsDropLine() || m_editor.IsBarred()) {
        return;
    }
    int d = HitTestRow(x, y);
    // When no row lies under the point, it is moved up by as much as 10 pixels, so a point just
    // below the last row still finds it.
    for (int tries = 0; d <= 0 && tries < 10; ++tries) {
        d = HitTestRow(x, --y);
    }
    if (d > 0) {
        // The second remainder keeps the offset positive above the list, since C++ gives a
        // negative remainder there: with a height of 20, -3 becomes 17.
        const int offset = ((y - m_listRect.top) % kRowHeight + kRowHeight) % kRowHeight;
        if (offset < 15) {
            --d;  // the line lies under the row above
        }
    }
    // The old line is painted over in the background colour before the list can scroll, while its
    // row is still at the place where it was drawn.
    if (m_dropRow != -1 && m_dropRow != d) {
        DrawDropLineRow(m_dropRow, kScrollColour);
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (d < 0 || d > last || d < first - 1) {
        m_dropRow = -1;
        return;
    }
    m_dropRow = d;
    const int rows = m_component ? std::max(m_component->GetSlotCount(), m_rowCount) : m_rowCount;
    // At the edge of the view the list scrolls one row and the line goes with it: with rows 1 to
    // 10 visible out of 12, row 10 scrolls down and the line is drawn under row 11.
    if (d == last && d < rows) {
        SetTopRow(m_topRow + 1, TRUE);
        m_dropRow = std::min(d + 1, rows);
    } else if (d > 0 && d < first) {
        SetTopRow(m_topRow - 1, TRUE);
        m_dropRow = d - 1;
    }
    DrawDropLineRow(m_dropRow, show ? kDropLine : kScrollColour);
}

// ---- Erase -----------------------------------------------------------------

int CEntryListPane::EraseSelected(int code) {
    if (code != 17 && code != 18) {
        return 0;
    }
    CAudioFileDeck* files = Files();
    if (!files) {
        return 0;  // only music-file entries are erased from these lists
    }
    COrvalisDoc* doc = Document();
    CDiscDatabase* db = doc ? doc->GetDiscDatabase(COrvalisDoc::kDbFiles) : nullptr;
    std::vector<int> records;
    bool myAlbum = false;
    for (int r = 1; r <= m_rowCount; ++r) {
        if (IsRowSelected(r)) {
            const int record = GetRowRecord(r);
            if (record == 0) {
                myAlbum = true;
            } else if (record > 0) {
                records.push_back(record);
            }
        }
    }
    // A selected folder is refused as well if the current album lies anywhere inside it, since
    // erasing the folder would take the album along.
    const int currentAlbum = files->GetCurrentDisc();
    for (const int record : records) {
        if (record == currentAlbum || (db && HoldsRecord(*db, record, currentAlbum))) {
            return ShowMessage(kTextCurrentAlbum, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // "My Album" anywhere in the selection refuses the whole erase: the
    // dialog's list ends at its first 0, which would drop every row after
    // it without a word.
    if (records.empty() || myAlbum) {
        return ShowMessage(kTextMyAlbumErase, MB_OK | MB_ICONEXCLAMATION);
    }
    // The host gets only a pointer, so a 0 marks the end of the list. Record 0 itself was refused
    // above and cannot end it early.
    records.push_back(0);
    if (CListPaneOwner* host = Host()) {
        host->EraseRecords(Side(), records.data());
    }
    Broadcast(CUpdateHint::kSystem, 105, 1, kHintWholeTree);
    return 0;
}
