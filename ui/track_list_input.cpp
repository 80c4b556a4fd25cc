// The track list's input side: presses, releases and double-clicks, the
// selection, the in-place title editor, titles from a paste and from a disc
// database, binding, and what a drag of tracks ends in.
#include <algorithm>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "model/md_deck.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/pen.h"
#include "platform/gui/wnd.h"
#include "ui/drag_tracker.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"

namespace {

// Messages of the string table.
constexpr UINT kTextNotLoaded = 61247;
constexpr UINT kTextTooLong = 61332;
constexpr UINT kTextNotEditable = 61334;
constexpr UINT kTextRecording = 61335;
constexpr UINT kTextCancelRegistration = 61336;
constexpr UINT kTextSynchro = 63163;
constexpr UINT kTextOnlyAlbum = 63164;
constexpr UINT kTextSameAlbum = 63165;
constexpr UINT kTextOverwrite = 63173;
constexpr UINT kTextTooManyFiles = 63174;
constexpr UINT kTextTrackTime = 63175;
constexpr UINT kTextAlbumTime = 63176;
constexpr UINT kTextUnidentified = 63181;
constexpr UINT kTextDataTrack = 63182;
constexpr UINT kTextPlaying = 63183;
constexpr UINT kTextTooShort = 63260;
constexpr UINT kTextUndo = 63262;

constexpr WORD kNotYetRead = 4096;
// The check uses less-or-equal, so a 5-second track is refused and a 6-second one passes.
constexpr int kShortestDubbed = 5;  // seconds

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app ? app->GetDocument() : nullptr;
}

void Broadcast(int target, int code, int value) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(target, code, value);
    }
}

bool IsRecordingState(CComponent* component) {
    if (!component) {
        return false;
    }
    const int state = component->GetPlayState();
    return state == CComponent::kStateRecording || state == CComponent::kStateRecordPause;
}

}  // namespace

bool CTrackListPane::IsCtrlDown() {
    return (gui::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool CTrackListPane::IsShiftDown() {
    return (gui::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

int CTrackListPane::ShowMessage(UINT id, UINT type) {
    return CErrorBox().ShowId(id, type);
}

// The text for the code comes from the component; without one the box has no text. The return
// value is the box's answer, not the code.
int CTrackListPane::ShowComponentError(CComponent* component, int code) {
    std::string text;
    if (component) {
        component->GetErrorText(code, text);
    }
    return CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

// Titles from the editor, a paste and a disc database all pass here, so the MD's detour through
// the registration applies to each. Callers take 0 as success and anything else as a code for
// ShowComponentError; without a component nothing is written and 0 comes back.
int CTrackListPane::SetTrackTitle(int which, int track, const std::string& text, int disc) {
    if (!m_component) {
        return 0;
    }
    if (m_kind == kKindMd) {
        return WriteTitleWithRegistration(which, track, text, disc);
    }
    return CListPane::SetTrackTitle(which, track, text, disc);
}

// ---- Presses ---------------------------------------------------------------

void CTrackListPane::OnLButtonDown(UINT flags, int x, int y) {
    // Row numbers start at 1. A press off the rows commits an open title and clears the selection.
    // On a row the selection changes first, then the open title is committed, and only then does
    // an edit or a drag start, since both need the list as the commit left it.
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_trackCount) {
        ResetSelection();
        return;
    }
    RECT rowRect;
    RECT title;
    GetRowRect(row, &rowRect);
    GetTitleRect(&title, &rowRect);
    const bool onTitle = PtInRect(title, {x, y}) != 0;
    // A title press on a disc the deck cannot edit leaves the selection.
    if (!(m_kind == kKindMd && onTitle && !IsDiscEditable())) {
        SelectOnPress(row);
    }
    NotifySelectionChanged();
    EndTitleEdit(TRUE, FALSE);
    // The commit may have written and waited: the list can have changed
    // under the press.
    if (row > m_trackCount || HitTestRow(x, y) != row) {
        return;
    }
    if (onTitle && !IsCtrlDown()) {
        BeginTitleEdit(title, row, x, y);
        return;
    }
    const int state = GetRegistrationState();
    if (state == 0 || state == 1) {
        StartDrag(flags, x, y);
    }
}

int CTrackListPane::OnLButtonUp(UINT, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row >= 1 && row <= m_trackCount) {
        ToggleOnRelease(row);
        NotifySelectionChanged();
    }
    return 0;
}

void CTrackListPane::OnLButtonDblClk(UINT, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_trackCount) {
        return;
    }
    RECT rowRect;
    RECT icon;
    RECT time;
    GetRowRect(row, &rowRect);
    GetIconRect(&icon, &rowRect);
    GetTimeRect(&time, &rowRect);
    if (x >= icon.left && x <= time.right) {
        ToggleOnRelease(row);
        NotifySelectionChanged();
    }
}

// The order of the tests matters. A state above 1 refuses for each kind and is returned to the
// caller. Kinds other than MD then play even in a negative state, while an MD refuses it. In state
// 1 an OK only ends the registration and returns 0: the track is not played until asked for again.
int CTrackListPane::PlayTrackAt(UINT, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_trackCount || !m_component) {
        return 0;
    }
    const int state = GetRegistrationState();
    if (state > 1) {
        return state;
    }
    if (m_kind != kKindMd) {
        return m_component->PlayTrack(m_disc, row);
    }
    if (state < 0) {
        return state;
    }
    if (state == 1) {
        // Registered tracks wait for the deck: playing would lose them.
        if (ShowMessage(kTextCancelRegistration, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            EndRegistration();
        }
        return 0;
    }
    return m_component->PlayTrack(m_disc, row);
}

// ---- Selection -------------------------------------------------------------

void CTrackListPane::SetSelectedBit(int row, BOOL on) {
    // Selecting keeps the high byte of the track word and replaces the low byte; deselecting
    // clears the selected flag alone. The count and the redraw are left to the caller.
    const int word = GetTrackWord(row);
    SetTrackWord(row, on ? ((word & 0xFF00) | CComponent::kTrackSelected)
                         : (word & ~CComponent::kTrackSelected));
}

// An already selected row keeps the whole selection, so several tracks can be dragged together by
// pressing one of them. Otherwise Shift extends from the anchor, and a plain press leaves this row
// alone selected and makes it the anchor for a later Shift press.
void CTrackListPane::SelectOnPress(int row) {
    if (IsSelected(row) || IsCtrlDown()) {
        // A Ctrl toggle waits for the release.
        m_pressedRow = row;
        m_anchorRow = row;
        return;
    }
    if (IsShiftDown()) {
        ExtendSelection(row);
        return;
    }
    for (int t = 1; t <= m_trackCount; ++t) {
        if (t != row && IsSelected(t)) {
            SetSelectedBit(t, FALSE);
            RedrawRow(t);
        }
    }
    SetSelectedBit(row, TRUE);
    RedrawRow(row);
    m_selectedCount = 1;
    m_anchorRow = row;
}

// Reads the track count again first, because the list may have shrunk since the press. The
// selected flag and m_selectedCount change together, one up or one down.
void CTrackListPane::ToggleOnRelease(int row) {
    if (row != m_pressedRow) {
        return;
    }
    ReadTrackCount();
    if (!IsCtrlDown() || row > m_trackCount) {
        return;
    }
    if (m_kind == kKindCd || m_kind == kKindMd || m_kind == kKindPcCd || m_kind == kKindFiles) {
        const BOOL was = IsSelected(row);
        SetSelectedBit(row, !was);
        m_selectedCount += was ? -1 : 1;
    }
    RedrawRow(row);
}

// Selects from the anchor to the row, in either direction, and leaves a valid anchor where it was.
// With the anchor at 3 and rows 3 to 6 selected, a call for row 1 selects 1 to 3 and clears 4 to
// 6. Rows outside are cleared only when at least two were selected before. An anchor beyond the
// last track counts as none, and with nothing selected either, the range starts at row 1.
void CTrackListPane::ExtendSelection(int row) {
    if (m_anchorRow > m_trackCount) {
        m_anchorRow = 0;
    }
    int selected = 0;
    for (int t = 1; t <= m_trackCount; ++t) {
        selected += IsSelected(t) ? 1 : 0;
    }
    if (selected == 0 && m_anchorRow == 0) {
        SetRangeSelection(1, row, TRUE);
        m_anchorRow = 1;
        return;
    }
    const int from = std::max(1, std::min(std::max(m_anchorRow, 1), row));
    const int to = std::max(std::max(m_anchorRow, 1), row);
    SetRangeSelection(from, to, TRUE);
    if (selected >= 2) {
        SetRangeSelection(1, from - 1, FALSE);
        SetRangeSelection(to + 1, m_trackCount, FALSE);
    }
}

// Only rows whose state differs are touched, so m_selectedCount stays in step. The ends are
// clamped to the list, and a range that ends before it starts, such as 1 to 0, does nothing;
// ExtendSelection relies on that.
void CTrackListPane::SetRangeSelection(int from, int to, BOOL select) {
    for (int t = std::max(1, from); t <= std::min(to, m_trackCount); ++t) {
        if (IsSelected(t) != (select != FALSE)) {
            SetSelectedBit(t, select);
            RedrawRow(t);
            m_selectedCount += select ? 1 : -1;
        }
    }
}

// Unlike SelectOnPress this takes effect at once and ignores Shift. EndTitleEdit calls it after
// clearing the selection, so the new row ends up selected even if Ctrl is down.
void CTrackListPane::ClickSelect(int row) {
    if (IsCtrlDown()) {
        const BOOL was = IsSelected(row);
        SetSelectedBit(row, !was);
        m_selectedCount += was ? -1 : 1;
    } else {
        for (int t = 1; t <= m_trackCount; ++t) {
            if (t != row && IsSelected(t)) {
                SetSelectedBit(t, FALSE);
                RedrawRow(t);
            }
        }
        SetSelectedBit(row, TRUE);
        m_selectedCount = 1;
    }
    RedrawRow(row);
}

// Mode 1 adds to the selection: one track, or all for track 0. Another mode leaves at most the
// given track selected, and track 0 clears everything. It returns at once when nothing is counted
// as selected, so it can replace a selection but not start one.
void CTrackListPane::SetSelection(int track, int mode) {
    if (mode == 1) {
        if (track == 0) {
            for (int t = 1; t <= m_trackCount; ++t) {
                SetSelectedBit(t, TRUE);
                RedrawRow(t);
            }
            m_selectedCount = m_trackCount;
        } else if (track <= m_trackCount) {
            if (!IsSelected(track)) {
                ++m_selectedCount;
            }
            SetSelectedBit(track, TRUE);
            RedrawRow(track);
        }
        return;
    }
    if (m_selectedCount <= 0) {
        return;
    }
    for (int t = 1; t <= m_trackCount; ++t) {
        if (t != track && IsSelected(t)) {
            SetSelectedBit(t, FALSE);
            RedrawRow(t);
        }
    }
    const bool isTrack = track >= 1 && track <= m_trackCount;
    if (isTrack) {
        SetSelectedBit(track, TRUE);
        RedrawRow(track);
    }
    m_selectedCount = isTrack ? 1 : 0;
}

void CTrackListPane::ResetSelection() {
    EndTitleEdit(TRUE, FALSE);
    const bool had = m_selectedCount > 0;
    SetSelection(0, 0);
    m_anchorRow = 0;
    if (m_kind == kKindMd && had) {
        if (CListPaneOwner* host = Host()) {
            host->UpdateTransportButtons(IsSourceSide() ? CListPaneOwner::kSourceSide
                                                        : CListPaneOwner::kTargetSide);
        }
    }
}

void CTrackListPane::NotifySelectionChanged() {
    if (m_kind == kKindMd && (m_flags & kSingleWindow)) {
        if (CListPaneOwner* host = Host()) {
            host->UpdateTransportButtons(CListPaneOwner::kSourceSide);
        }
    }
}

void CTrackListPane::UpdateSelectedCount() {
    TrackSelection selection;
    m_selectedCount = m_component ? m_component->GetSelectedTracks(selection, m_disc) : 0;
}

int CTrackListPane::HitTestPoint(int x, int y) const {
    if (x == 0xFFFF || y == 0xFFFF) {
        return 0;
    }
    return HitTestRow(x, y);
}

// ---- Title editing ---------------------------------------------------------

BOOL CTrackListPane::IsOnSecondLine(int y, int titleTop) const {
    return m_nameMode == kNameBoth && y > titleTop + 16;
}

BOOL CTrackListPane::IsMusicFileNameLine(int line) const {
    return m_kind == kKindFiles && (line == 1 || m_nameMode == kNameSecond);
}

// Reads m_editedLine, so that must be set before the call. With both names shown, each line gets
// the row's title area less the other line's 16 pixels.
void CTrackListPane::GetTitleEditRect(int row, RECT* out) const {
    GetRowTitleRect(row, out);
    if (m_nameMode == kNameBoth) {
        if (m_editedLine == 1) {
            out->top += 16;
        } else {
            out->bottom -= 16;
        }
    }
}

// Checks whether the pressed title may be edited and opens its editor, read-only where the title
// may be seen but not changed. An MD list must show the deck's current disc, or the user is told
// and no editor opens.
void CTrackListPane::BeginTitleEdit(RECT title, int row, int, int y) {
    if (!m_component) {
        return;
    }
    if (m_kind == kKindMd && m_component->GetCurrentDisc() != m_disc) {
        ShowMessage(kTextNotLoaded, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_component->GetTrackWord(row, m_disc) == kNotYetRead) {
        return;
    }
    if (m_kind == kKindMd && HasPendingUndo()) {
        const int lastTrack = m_component->GetDiscKey(m_disc).bytes[1];
        if (row <= lastTrack) {
            if (GetRegistrationState() <= 1) {
                // A suppressed box is no consent: the undo record stays.
                const int answer =
                    ShowMessage(kTextUndo, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
                if (answer != IDYES) {
                    return;
                }
            }
            // The box pumped: the list may have changed under it.
            if (!m_component || row > m_trackCount) {
                return;
            }
            std::string second;
            m_component->GetTrackTitle(CComponent::kTitleA, row, second, m_disc);
            WriteTitleWithRegistration(1, row, second, m_disc);
            if (CListPaneOwner* host = Host()) {
                host->UpdateTransportButtons(IsSourceSide() ? CListPaneOwner::kSourceSide
                                                            : CListPaneOwner::kTargetSide);
            }
        }
    }
    const int line = IsOnSecondLine(y, title.top) ? 1 : 0;
    const bool lineEditable = !IsMusicFileNameLine(line);
    const bool ready = m_kind == kKindMd ? IsDiscEditable() != FALSE : true;
    OpenTitleEditor(row, line, !m_editor.IsBarred() && ready && lineEditable);
}

// Works in a fixed order: scroll, discard the old editor, record row and line, then compute the
// rectangle, which depends on the line. View mode 2 needs no disc; other modes refuse without one.
// The editor type is 5 in view mode 2, 7 for a read-only music file title, which keeps its yellow
// look, and 2 otherwise.
void CTrackListPane::OpenTitleEditor(int row, int line, BOOL editable) {
    if (row < 1 || line < 0) {
        return;
    }
    if (GetViewMode() != 2 && (!m_component || !m_component->IsDiscPresent(0))) {
        return;
    }
    CListPaneOwner* host = Host();
    if (host) {
        host->ResetLists(m_flags, 2);
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (row > last) {
        SetTopRow(m_topRow + 1, TRUE);
    } else if (row < first) {
        SetTopRow(m_topRow - 1, TRUE);
    }
    // Goes before the new row is recorded; otherwise a redraw in between could place the old
    // editor over the new row, as PlaceEditor goes by m_editedRow.
    m_editor.Discard();
    m_editedRow = row;
    m_editedLine = line;
    int type = 2;
    if (GetViewMode() == 2) {
        type = 5;
    } else if (!editable && m_kind == kKindFiles) {
        type = 7;
    }
    RECT rect;
    GetTitleEditRect(row, &rect);
    // The same inset as in PlaceEditor; if the two differed, the editor would jump at the next
    // draw.
    rect.left += 2;
    OffsetRect(&rect, 0, 1);
    if (!editable && m_kind != kKindFiles) {
        SetSelection(0, 0);
    }
    CTitleEditorHost::Setup setup;
    setup.owner = m_owner;
    setup.pane = this;
    setup.type = type;
    setup.rect = rect;
    setup.editable = editable;
    setup.id = kEditorId;
    GetTitleForEdit(row, line, &setup.text);
    setup.limit = kEditLimit;
    setup.font = &m_titleFont;
    m_editor.Open(setup);
    // An empty second title is to be filled at the commit with the input method's reading of the
    // first. This has to follow Open, which clears the pending reading.
    if (m_nameMode == kNameBoth && line == 0) {
        std::string second;
        m_component->GetTrackTitle(CComponent::kTitleA, row, second, m_disc);
        if (second.empty()) {
            m_editor.ExpectReading();
        }
    }
}

// A row scrolled out of view only hides its editor, so the typed text survives until the row comes
// back.
void CTrackListPane::PlaceEditor() {
    if (!m_editor) {
        return;
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (m_editedRow >= first && m_editedRow <= last) {
        RECT rect;
        GetTitleEditRect(m_editedRow, &rect);
        rect.left += 2;
        OffsetRect(&rect, 0, 1);
        m_editor.Place(&rect);
    } else {
        m_editor.Place(nullptr);
    }
}

void CTrackListPane::BeginDraw() {
    PlaceEditor();
}

void CTrackListPane::AppendReading(const std::string& text) {
    m_editor.AppendReading(text);
}

BOOL CTrackListPane::IsEditing() {
    return m_editor ? TRUE : FALSE;
}

void CTrackListPane::DiscardEditor() {
    m_editor.Discard();
}

void CTrackListPane::CancelTitleEdit() {
    m_editor.Discard();
    m_editedRow = 0;
    m_editedLine = -1;
    m_editor.EndReading();
}

// Writes the open title back and then closes the edit or, without finish, moves the editor to the
// next or previous title. Writing can pump messages, so row, line, text and editable state are
// copied first and the host's serial is compared after each write: a changed serial means this
// edit was closed or replaced meanwhile, and nothing more may be done for it.
void CTrackListPane::EndTitleEdit(BOOL finish, BOOL backward) {
    CListPaneOwner* host = Host();
    if (host) {
        host->SetTitleWriteFlag(1);
    }
    struct ClearFlag {
        CListPaneOwner* host;
        ~ClearFlag() {
            if (host) {
                host->SetTitleWriteFlag(0);
            }
        }
    } clearFlag{host};

    // m_commitAllowed is FALSE while the edited title is being written, so a call that arrives
    // during that write returns here instead of committing twice.
    if (!m_commitAllowed || m_editedRow <= 0 || !m_editor) {
        return;
    }
    if (m_kind == kKindMd && !IsDiscEditable()) {
        CancelTitleEdit();
        return;
    }
    const int row = m_editedRow;
    const int line = m_editedLine;
    const unsigned serial = m_editor.Serial();
    const std::string text = m_editor->GetWindowText();
    const bool editable = m_editor->IsEditable() != FALSE;
    if (m_editor.IsReadingPending()) {
        // Ended before the write, so a nested call does not store the reading a second time.
        m_editor.EndReading();
        SetTrackTitle(1, row, m_editor.GetReadingText(), m_disc);
        if (serial != m_editor.Serial()) {
            return;  // the write waited, and the edit was closed meanwhile
        }
    }
    if (m_editor.IsBarred() || row > m_trackCount) {
        // Its row is gone (or editing was switched off): nothing to commit,
        // and an editor over no row must not stay.
        CancelTitleEdit();
        Redraw();
        return;
    }
    // The value picks the stored title: 0 the first, 1 the second. With both names shown the line
    // number is the same choice; a PC CD has just the first. A kind or mode not listed leaves -1,
    // and nothing is written.
    int which = -1;
    if (m_kind == kKindPcCd) {
        which = 0;
    } else if (m_kind == kKindCd || m_kind == kKindMd || m_kind == kKindFiles) {
        if (m_nameMode == kNameFirst) {
            which = 0;
        } else if (m_nameMode == kNameSecond) {
            which = 1;
        } else if (m_nameMode == kNameBoth) {
            which = line;
        }
    }
    // A read-only editor only shows a title; nothing is written back.
    int result = 0;
    if (which >= 0 && editable) {
        m_commitAllowed = FALSE;
        result = SetTrackTitle(which, row, text, m_disc);
        m_commitAllowed = TRUE;
    }
    if (serial != m_editor.Serial()) {
        // A hint closed the edit while the title was written.
        return;
    }
    // The editor goes before an error box is shown, and an error turns the move to another title
    // into a stop.
    DiscardEditor();
    if (result != 0) {
        ShowComponentError(m_component, result);
        finish = TRUE;
    } else if (which >= 0 && editable) {
        Broadcast(21, 21, 0);
    }
    if (finish) {
        m_editedRow = 0;
        m_editedLine = -1;
        RedrawRow(row);
        return;
    }
    auto reopen = [this](int r, int l) { OpenTitleEditor(r, l, !IsMusicFileNameLine(l)); };
    auto stop = [this] {
        m_editedRow = 0;
        m_editedLine = -1;
    };
    const bool both = m_nameMode == kNameBoth;
    if (!backward) {
        if (both && line == 0) {
            reopen(row, 1);
        } else if (row < m_trackCount) {
            SetSelection(0, 0);
            ClickSelect(row + 1);
            reopen(row + 1, 0);
        } else {
            stop();
        }
    } else if (both && line == 1) {
        OpenTitleEditor(row, 0, TRUE);
    } else if (row > 1) {
        SetSelection(0, 0);
        ClickSelect(row - 1);
        reopen(row - 1, both ? 1 : 0);
    } else {
        stop();
    }
    RedrawRow(row);
}

// Line i goes to row m_editedRow + i: with row 4 edited, three lines leave the first to the editor
// and write rows 5 and 6. Lines past the last track are dropped. In two-name mode the further
// lines are not used.
void CTrackListPane::PasteFollowingTitles(const std::vector<std::string>& lines) {
    if (m_nameMode == kNameBoth || m_editedRow <= 0) {
        return;
    }
    CListPaneOwner* host = Host();
    if (host) {
        host->SetListWriteFlag(1);
    }
    // The call comes from the editor's own paste handler. If a box or a write closes the editor,
    // the host must delay the deletion until that handler has returned; the former state is put
    // back for nested calls.
    const bool wasInCall = m_editor.SetInEditorCall(true);
    const unsigned serial = m_editor.Serial();
    const int which = m_nameMode == kNameSecond ? 1 : 0;
    int row = m_editedRow + 1;
    for (std::size_t i = 1; i < lines.size() && row <= m_trackCount; ++i, ++row) {
        // A line over the limit is reported and its row is passed over with it, so later lines
        // keep their places. A failed write ends the paste.
        if (lines[i].size() > static_cast<std::size_t>(kPasteLimit)) {
            ShowMessage(kTextTooLong, MB_OK | MB_ICONEXCLAMATION);
        } else if (const int result = SetTrackTitle(which, row, lines[i], m_disc); result != 0) {
            ShowComponentError(m_component, result);
            break;
        }
        if (serial != m_editor.Serial()) {
            break;  // the edit was closed while a box or a write waited
        }
    }
    m_editor.SetInEditorCall(wasInCall);
    if (host) {
        host->SetListWriteFlag(0);
    }
    Redraw();
}

// Follows the database's links: field 3 of the disc record gives the first track record, field 4
// the next, and a negative link ends the chain. The order of the chain gives the track numbers,
// and writing also stops at the last row of the list.
void CTrackListPane::FillTitlesFromDatabase(CDiscDatabase* db, int discRecord) {
    if (!db || discRecord < 0) {
        return;
    }
    if (ShowMessage(kTextOverwrite, MB_YESNO | MB_ICONQUESTION) != IDYES || !m_component) {
        return;
    }
    COrvalisDoc* doc = Document();
    const bool unitTitles = doc && (db == doc->GetDiscDatabase(COrvalisDoc::kDbCd) ||
                                    db == doc->GetDiscDatabase(COrvalisDoc::kDbMdA));
    const int which = (m_kind == kKindCd || m_kind == kKindMd) ? 1 : 0;
    int number = 1;
    for (int track = db->GetLink(discRecord, 3); track >= 0 && number <= m_trackCount;
         track = db->GetLink(track, 4), ++number) {
        std::string a;
        std::string b;
        db->GetDiscTitles(track, a, b);
        if (const int result = SetTrackTitle(which, number, unitTitles ? a : b, m_disc);
            result != 0) {
            ShowComponentError(m_component, result);
            break;
        }
    }
    Redraw();
}

// ---- Binding ---------------------------------------------------------------

void CTrackListPane::ApplyOwnerNameMode() {
    CListPaneOwner* host = Host();
    if (!host) {
        return;
    }
    switch (host->GetNameMode(m_flags)) {
        case kNameBoth:
            SetNameModeBoth();
            break;
        case kNameFirst:
            SetNameModeFirst();
            break;
        case kNameSecond:
            SetNameModeSecond();
            break;
        default:
            break;
    }
}

// The open title is committed while the old kind still holds, since the kind decides where and how
// it is written.
int CTrackListPane::SetKind(int kind) {
    EndTitleEdit(TRUE, FALSE);
    if (kind == kKindMd || kind == kKindFiles) {
        ApplyOwnerNameMode();
    } else if (kind == kKindPcCd && m_nameMode != kNameFirst) {
        SetNameModeFirst();
    }
    StopRowAnimation();
    CComponentPane::SetKind(kind);
    UpdateSelectedCount();
    RebindComponent();
    return 0;
}

void CTrackListPane::Rebind(int disc, BOOL redraw) {
    m_disc = disc;
    RebindComponent();
    if (redraw && m_owner && m_owner->GetSafeHwnd()) {
        Dc* dc = m_owner->GetDC();
        SetItemCount(dc, m_trackCount, TRUE);
        m_owner->ReleaseDC(dc);
    } else {
        SetItemCount(nullptr, m_trackCount, FALSE);
    }
    EndTitleEdit(TRUE, FALSE);
    if (m_kind == kKindPcCd && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    }
    StopRowAnimation();
    m_anchorRow = 0;
    UpdateSelectedCount();
}

// ---- Drag and drop ---------------------------------------------------------

BOOL CTrackListPane::TrackDrag(const RECT& rect, UINT, int x, int y, DropOutcome* out) {
    if (!dynamic_cast<CDragHost*>(m_owner)) {
        return FALSE;
    }
    CDragTracker tracker(m_kind, m_owner, rect, m_flags);
    tracker.Track({x, y});
    out->zone = tracker.EndDrag();
    out->result = tracker.GetDropResult();
    out->target = tracker.GetDropTarget();
    tracker.GetDropPoint(&out->point);
    return TRUE;
}

void CTrackListPane::StartDrag(UINT flags, int x, int y) {
    const int row = HitTestRow(x, y);
    if (row < 1 || row > m_trackCount) {
        return;
    }
    const int top = m_listRect.top + (row - m_topRow) * m_rowHeight;
    const RECT band{m_paneRect.left, top, m_paneRect.right, top + RowHeight()};
    m_dropRow = -1;
    DropOutcome drop;
    const BOOL tracked = TrackDrag(band, flags, x, y, &drop);
    if (CListPaneOwner* host = Host()) {
        host->SetDragCursorState(-1);
        host->UpdateCursor();
    }
    if (tracked) {
        OnDrop(row, drop);
    }
}

// Sorts the outcome by zone. Tracks dropped on another component's caption or list are dubbed and
// those on their own list reordered; on the source panel, music files can go to an album, and on
// the transport area a drop can open the erase dialog.
void CTrackListPane::OnDrop(int draggedRow, const DropOutcome& drop) {
    CListPaneOwner* host = Host();
    switch (drop.zone) {
        case kZoneCaption:
            if (drop.result != 0 && drop.target != m_component) {
                DubbingDrop(drop, FALSE);
            }
            return;
        case kZoneTrackList:
            if (drop.target == m_component) {
                ReorderDrop(draggedRow, drop);
            } else if (drop.result != 0) {
                DubbingDrop(drop, TRUE);
            }
            return;
        case kZoneSourcePanel: {
            const int state = GetRegistrationState();
            if (state < 0 || (state >= 2 && state <= 5)) {
                ShowMessage(kTextRecording, MB_OK | MB_ICONEXCLAMATION);
            } else if (m_kind == kKindFiles && GetViewMode() == 1 && drop.result > 0) {
                MoveSelectedToAlbum(drop.target, drop.result);
            }
            return;
        }
        case kZoneTransport:
            if (m_kind != kKindMd && m_kind != kKindFiles) {
                return;
            }
            if ((drop.result == 17 || drop.result == 18) && drop.target == m_component && host) {
                host->OpenEraseDialog(IsSourceSide() ? CListPaneOwner::kSourceSide
                                                     : CListPaneOwner::kTargetSide);
            }
            if (host) {
                host->ShowDropFeedback(drop.point.x, drop.point.y, FALSE, kZoneTransport);
            }
            return;
        default:
            return;
    }
}

void CTrackListPane::DubbingDrop(const DropOutcome& drop, BOOL skipWhileRecording) {
    CListPaneOwner* host = Host();
    const int unit = host ? host->GetTargetUnit() : 0;
    // Decided before RegisterDrop, which may change the target's state and so the answer.
    const bool change = host && !host->IsSynchroAnnounced() &&
                        !(skipWhileRecording && IsRecordingState(drop.target));
    // Told only once the registration took the tracks: a refused one
    // changes no mode.
    if (!RegisterDrop(m_component, drop.target, m_disc, unit) || !change) {
        return;
    }
    if (CListPaneOwner* owner = Host(); owner != nullptr && !owner->IsSynchroAnnounced()) {
        ShowMessage(kTextSynchro, MB_OK | MB_ICONINFORMATION);
        owner->SetSynchroAnnounced(TRUE);
        owner->UpdateTransportButtons(CListPaneOwner::kTargetSide);
    }
}

BOOL CTrackListPane::IsListEditable() {
    return !m_editor.IsBarred() && (m_kind != kKindMd || IsDiscEditable());
}

// Turns the row under the pointer into the place the track takes. The upper half of a row means
// before it, the lower half after it, and since the track leaves its old place the number depends
// on the direction. Track 2 dropped on the upper half of row 5 becomes 4, on the lower half 5;
// track 5 dropped on the lower half of row 2 becomes 3.
int CTrackListPane::AdjustReorderTarget(int dragged, int target, int y) const {
    const int height = RowHeight();
    const int offset = ((y - m_paneRect.top) % height + height) % height;
    const bool upper = offset < (m_nameMode == kNameBoth ? 15 : 7);
    if (upper) {
        if (target > 1 && target > dragged) {
            --target;
        }
    } else if (target < m_trackCount && target < dragged) {
        ++target;
    }
    return std::min(target, m_trackCount);
}

void CTrackListPane::ReorderDrop(int dragged, const DropOutcome& drop) {
    if (drop.result == dragged) {
        return;
    }
    if (!IsListEditable()) {
        ShowMessage(kTextNotEditable, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int state = GetRegistrationState();
    if (IsRecordingState(drop.target) || !(state == 0 || state == 1 || state == 6)) {
        ShowMessage(kTextRecording, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int target = AdjustReorderTarget(dragged, drop.result, drop.point.y);
    if (target == dragged || target < 1) {
        return;
    }
    int result = 0;
    if (m_kind == kKindFiles) {
        auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
        result = files ? files->MoveTrack(dragged, target) : 0;
    } else if (m_kind == kKindMd) {
        result = MoveMdTrack(dragged, target);
        if (IsSourceSide()) {
            if (CListPaneOwner* host = Host()) {
                host->UpdateTransportButtons(CListPaneOwner::kSourceSide);
            }
        }
    } else {
        // Only the deck and the music files can reorder their tracks.
        return;
    }
    if (result != 0) {
        ShowComponentError(m_component, result);
    }
}

// Takes the selected tracks to the deck they were dropped on; true means the target accepted them.
// Deck A gets its tracks through the registration. Deck B gets only the first selected track:
// recording is prepared with its title, and only if that succeeds is the source stopped and paused
// at that track, so a refusal does not interrupt the source.
bool CTrackListPane::RegisterDrop(CComponent* source, CComponent* target, int disc,
                                  int targetUnit) {
    COrvalisDoc* doc = Document();
    if (!doc || !target) {
        return false;
    }
    if (target == doc->GetMdDeckA()) {
        if (m_kind == kKindFiles) {
            disc = m_disc;  // the shown album
        }
        if (CheckSelectedForDubbing(disc) == 1) {
            return false;
        }
        if (const int result = RegisterTracks(source, disc, targetUnit); result != 0) {
            ShowComponentError(target, result);
            return false;
        }
        if (GetRegistrationState() == 1) {
            Broadcast(CUpdateHint::kSystem, 10, 0);
            Broadcast(CUpdateHint::kSystem, 1, 22);
        }
        return true;
    }
    if (target == doc->GetMdDeckB() && source) {
        TrackSelection selection;
        if (source->GetSelectedTracks(selection, disc) <= 0) {
            return false;
        }
        const int track = selection.tracks[0];
        std::string title;
        source->GetTrackTitle(CComponent::kTitleB, track, title, disc);
        if (const int result = PrepareRecording(targetUnit, title); result != 0) {
            ShowComponentError(target, result);
            return false;
        }
        source->Stop();
        source->PauseAt(disc, track);
        Broadcast(CUpdateHint::kMdDeckB, 10, 0);
        Broadcast(CUpdateHint::kMdDeckB, 1, 22);
        return true;
    }
    return false;
}

// Returns 1 after telling the user about the first unfit track, which refuses the whole drop even
// if other tracks would do; 0 lets it go on. Only music files and PC CDs are examined.
int CTrackListPane::CheckSelectedForDubbing(int disc) {
    if (!m_component || (m_kind != kKindFiles && m_kind != kKindPcCd)) {
        return 0;
    }
    TrackSelection selection;
    const int count = m_component->GetSelectedTracks(selection, disc);
    auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
    for (int i = 0; i < count; ++i) {
        const int track = selection.tracks[i];
        if (m_kind == kKindFiles) {
            // This call counts tracks from 0, GetTrackLength below from 1.
            if (files && files->IsTrackFileMissing(track - 1) > 0) {
                ShowMessage(kTextUnidentified, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
            if (m_component->GetTrackLength(disc, track) <= kShortestDubbed) {
                ShowMessage(kTextTooShort, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
        } else if (GetPcCdTrackFlag(track) > 0) {
            ShowMessage(kTextDataTrack, MB_OK | MB_ICONEXCLAMATION);
            return 1;
        }
    }
    return 0;
}

// Gives 0 on success or without the needed pane or deck. After a refusal the box's answer comes
// back, so a non-zero result is no error code.
int CTrackListPane::MoveSelectedToAlbum(CComponent*, int targetItem) {
    CListPaneOwner* host = Host();
    CItemPane* items = host ? host->GetSourceItemPane() : nullptr;
    auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
    if (!items || !files) {
        return 0;
    }
    const int record = items->GetItemRecord(targetItem);
    if (items->GetItemDbState(record) != 2) {
        return ShowMessage(kTextOnlyAlbum, MB_OK | MB_ICONEXCLAMATION);
    }
    if (record == items->GetCurrentRecord()) {
        return ShowMessage(kTextSameAlbum, MB_OK | MB_ICONEXCLAMATION);
    }
    const int playing = files->GetCurrentTrack();
    const int state = files->GetPlayState();
    if (playing > 0 && files->GetCurrentDisc() == m_disc &&
        (state == CComponent::kStatePlaying || state == CComponent::kStatePaused) &&
        (files->GetTrackWord(playing, m_disc) & CComponent::kTrackSelected)) {
        return ShowMessage(kTextPlaying, MB_OK | MB_ICONEXCLAMATION);
    }
    switch (const int result = files->CopySelectedToAlbum(record)) {
        case 0:
            return 0;
        case 1:
            return ShowMessage(kTextTooManyFiles, MB_OK | MB_ICONEXCLAMATION);
        case 2:
            return ShowMessage(kTextTrackTime, MB_OK | MB_ICONEXCLAMATION);
        case 3:
            return ShowMessage(kTextAlbumTime, MB_OK | MB_ICONEXCLAMATION);
        default:
            return ShowComponentError(files, result);
    }
}

// ---- Drop line -------------------------------------------------------------

void CTrackListPane::DrawDropLineRow(int row, COLORREF colour) {
    // The line is the last pixel row of the given row. The row just above the top one is allowed
    // too: its line falls one pixel above the list and marks a drop before the first shown row.
    if (!m_owner || !m_owner->GetSafeHwnd() || row < m_topRow - 1 ||
        row > m_topRow + m_visibleRows - 1) {
        return;
    }
    const int y = m_listRect.top + (row - m_topRow + 1) * m_rowHeight - 1;
    Dc* dc = m_owner->GetDC();
    if (CListPaneOwner* host = Host()) {
        host->PrepareDc(dc);
    }
    dc->FillSolidRect({m_paneRect.left, y, m_paneRect.right - kScrollStrip, y + 1}, colour);
    m_owner->ReleaseDC(dc);
}

void CTrackListPane::DrawDropLineAt(int x, int y, BOOL show) {
    DrawDropLine(x, y, show);
}

// Moves the line to the row boundary nearest the pointer: finds the row, wipes the old line,
// scrolls at either edge, then draws. m_dropRow keeps the row whose lower edge carries the line, 0
// for above row 1 and -1 for none.
void CTrackListPane::DrawDropLine(int x, int y, BOOL show) {
    if (!IsListEditable()) {
        return;
    }
    int d = HitTestPoint(x, y);
    // Looks up to 10 pixels upward for a row, so a point just below the last row still counts. y
    // keeps the value that hit, so the offset below is measured in that row.
    for (int tries = 0; d <= 0 && tries < 10; ++tries) {
        d = HitTestPoint(x, --y);
    }
    d = std::max(d, 0);
    if (d > 0) {
        const int height = RowHeight();
        const int offset = ((y - m_paneRect.top) % height + height) % height;
        if (offset < (m_nameMode == kNameBoth ? 15 : 7)) {
            --d;  // the line lies under the row above
        }
    }
    const auto background = [this](int row) { return kRowColours[StateOf(row)].frame; };
    if (m_dropRow != -1 && m_dropRow != d) {
        DrawDropLineRow(m_dropRow, background(m_dropRow));
    }
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (d <= 0 && first > 1) {
        m_dropRow = -1;
        return;
    }
    if (d > last || d < first - 1) {
        m_dropRow = -1;
        return;
    }
    m_dropRow = d;
    // At the last visible row with more tracks below, the list scrolls by one and the line moves
    // one row further: with rows 1 to 10 of 20 shown, boundary 10 scrolls and puts the line under
    // row 11.
    if (d == last && d < m_trackCount) {
        SetTopRow(m_topRow + 1, TRUE);
        m_dropRow = std::min(d + 1, m_trackCount);
    } else if (d > 0 && d < first) {
        SetTopRow(m_topRow - 1, TRUE);
        m_dropRow = d - 1;
    }
    DrawDropLineRow(m_dropRow, show ? kDropLine : background(m_dropRow));
}
