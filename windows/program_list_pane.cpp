/*
 * Keeps the entry list's row count, name mode and title edit in step with the kind, disc and hints
 * it is given. Hints the base class doesn't take lead to a reload, a recount or a repaint, and
 * code 1 goes on to OnPlayStateHint, which decides by the hint's value. An open title edit is
 * ended before the kind changes or another disc's rows are loaded.
 */
#include "windows/program_list_pane.h"

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/update_hint.h"
#include "ui/item_pane.h"
#include "ui/list_pane_owner.h"

CProgramListPane::CProgramListPane(int kind, Wnd* owner, int flags)
    : CEntryListPane(kind, owner, flags) {}

CProgramListPane::~CProgramListPane() = default;

void CProgramListPane::UpdateRowCount() {
    if (!CountRowsOfSource()) {
        // The count can grow but not shrink on this path: 8 rows and 5 slots stay 8. It needs a
        // bound component.
        m_rowCount = std::max(m_rowCount, m_component->GetSlotCount());
    }
}

int CProgramListPane::SetKind(int kind) {
    EndTitleEdit(TRUE, FALSE);
    if ((kind == kKindPcCd || kind == kKindFiles) && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    } else if (kind == kKindCd || kind == kKindMd) {
        if (CListPaneOwner* host = Host()) {
            ApplyNameMode(host->GetNameMode(m_flags));
        }
    }
    // The new kind is set before counting, because the count depends on the component behind it.
    const int result = CComponentPane::SetKind(kind);
    UpdateRowCount();
    ResetRows();
    return result;
}

void CProgramListPane::Rebind(int disc, BOOL redraw) {
    CEntryListPane::Rebind(disc, redraw);
    if ((m_kind == kKindPcCd || m_kind == kKindFiles) && m_nameMode != kNameSecond) {
        SetNameModeFirst();
    }
}

void CProgramListPane::CycleNameMode() {
    SetNameMode(NextCycledNameMode());
}

void CProgramListPane::OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    if (!hint || OnCommonHint(*hint)) {
        return;
    }
    switch (hint->code) {
        case 1:
            OnPlayStateHint(sender, lHint, hint);
            return;
        case 6:
            // Code 6 for the disc already shown needs nothing; another disc ends the edit and
            // reloads.
            if (hint->value == m_disc) {
                return;
            }
            [[fallthrough]];
        case 13:
        case 14:
        case 22:
            EndTitleEdit(TRUE, FALSE);
            [[fallthrough]];
        case 8:
        case 15:
        case 16:
        case 20:
        case 21:
        case 25:
            Reload(FALSE);
            return;
        case 101:
        case 104:
            SetItemCountAndPaint(TRUE);
            return;
        case 105:
            if (hint->extra[0] == 255) {
                // The kept row words go before the recount, so no new row shows words of an old
                // one.
                m_rowWords.clear();
                UpdateRowCount();
                ResetRows();
            }
            return;
        default:
            return;
    }
}

void CProgramListPane::OnPlayStateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    switch (hint->value) {
        case 16:
            UpdateRowCount();
            // With 8 rows left, an edit on row 9 has no entry any more and is cancelled instead of
            // ended.
            if (m_editedRow > m_rowCount) {
                CancelTitleEdit();
            } else {
                EndTitleEdit(TRUE, FALSE);
            }
            if (m_kind == kKindMd) {
                // An MD goes on as if the value were 0, which reloads. The change is made on a
                // copy, as the hint is const and belongs to the sender.
                CUpdateHint as0 = *hint;
                as0.value = 0;
                OnPlayStateHint(sender, lHint, &as0);
            }
            return;
        case 0:
        case 1:
        case 6:
        case 19:
        case 22:
            Reload(TRUE);
            return;
        case 17:
        case 18:
        case 21:
            Redraw();
            return;
        default:
            return;
    }
}
