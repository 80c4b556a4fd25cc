/*
 * Adapts the entry list to a changer's discs or, for file media, to the top-level entries: it
 * counts the rows, places the list and decides which titles may be edited. A hint goes to the base
 * class first; if it is not taken there, the list is reloaded or its rows are recounted. A recount
 * is followed by a reset of the rows before anything is painted. An open title editor is ended
 * before the kind changes, and before the reloads that bring in another disc.
 */
#include "windows/disc_list_pane.h"

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/update_hint.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"

CDiscListPane::CDiscListPane(int kind, Wnd* owner, int flags)
    : CEntryListPane(kind, owner, flags) {}

CDiscListPane::~CDiscListPane() = default;

BOOL CDiscListPane::TakesNameMode() const {
    return m_kind != kKindFiles || GetViewMode() == 2 ? TRUE : FALSE;
}

COLORREF CDiscListPane::ScrollColour() const {
    return GetViewMode() == 2 ? kLibraryScrollColour : kScrollColour;
}

RECT* CDiscListPane::GetDefaultListRect(RECT* out) {
    RECT client{};
    if (m_owner) {
        m_owner->GetClientRect(&client);
    }
    // In a client area 800 wide from x 0, a list that gets half of a dubbing window ends at 358,
    // and a full-width one at 776.
    const bool half = (m_flags & kDubbingWindow) && (m_flags & (kSingleWindow | kDubbingSource));
    *out = {client.left + 105, client.top + 44, half ? client.right / 2 - 42 : client.right - 24,
            client.bottom - 67};
    return out;
}

BOOL CDiscListPane::IsOwnerHidden() {
    CListPaneOwner* host = Host();
    if (host && (m_flags & (kSingleWindow | kDubbingWindow))) {
        return host->IsViewHidden();
    }
    return TRUE;
}

void CDiscListPane::UpdateRowCount() {
    if (!CountRowsOfSource()) {
        m_rowCount = std::max(m_component->GetSlotCount(), 0);
    }
}

int CDiscListPane::SetKind(int kind) {
    EndTitleEdit(TRUE, FALSE);
    // Whatever list it was: the File Media list too, which keeps its mode
    // against the name-mode operations.
    m_nameMode = kNameFirst;
    CComponentPane::SetKind(kind);
    if (IsDiscOrFileKind(kind)) {
        UpdateRowCount();
        ResetRows();
    }
    return 0;
}

void CDiscListPane::Rebind(int disc, BOOL redraw) {
    CEntryListPane::Rebind(disc, redraw);
    // Outside the library a PC CD or file list keeps only the second-title mode across a rebind;
    // the two-title mode falls back to the first title.
    if ((m_kind == kKindPcCd || m_kind == kKindFiles) && GetViewMode() != 2 &&
        m_nameMode != kNameSecond) {
        m_nameMode = kNameFirst;
    }
}

int CDiscListPane::SlotEntryForCommit(int row) {
    return m_component ? m_component->GetSlotEntry(row) : 0;
}

BOOL CDiscListPane::CanEditRowTitle(int row) {
    if (!m_component || row < 1) {
        return FALSE;
    }
    if (m_kind == kKindMd && row != m_component->GetCurrentDisc()) {
        return FALSE;
    }
    if (IsFiles() && GetRowRecord(row) < 0) {
        return FALSE;
    }
    return IsPlaceholderTitle(row) ? FALSE : TRUE;
}

BOOL CDiscListPane::ConfirmEditorOpen(int row) {
    if (row < 1 || IsPlaceholderTitle(row)) {
        return FALSE;
    }
    if (m_kind == kKindMd && HasPendingUndo()) {
        // A suppressed box is no consent: the deck keeps its undo record.
        return ShowMessage(kTextUndo, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES ? TRUE
                                                                                           : FALSE;
    }
    return TRUE;
}

void CDiscListPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (!hint || OnCommonHint(*hint)) {
        return;
    }
    switch (hint->code) {
        case 6:
            // A hint about the disc already shown leaves the list and an open editor alone; for
            // another disc it falls through, ends the editor and reloads.
            if (hint->value == m_disc) {
                return;
            }
            [[fallthrough]];
        case 13:
        case 14:
        case 22:
            EndTitleEdit(TRUE, FALSE);
            [[fallthrough]];
        case 1:
        case 8:
        case 15:
        case 16:
        case 20:
        case 21:
        case 25:
            Reload(TRUE);
            return;
        case 101:
        case 104:
            UpdateRowCount();
            ResetRows();
            SetItemCountAndPaint(TRUE);
            [[fallthrough]];
        case 105:
            // Hints 101 and 104 get here after their own recount; 255 also drops the stored row
            // words and counts once more.
            if (hint->extra[0] == 255) {
                m_rowWords.clear();
                UpdateRowCount();
                ResetRows();
            }
            return;
        default:
            return;
    }
}
