// The component list's clicks: a row switches the system's function, selects
// a disc or a band, and a double click plays another disc.
#include <QPointer>

#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/source_panel.h"
#include "windows/tuner_panel.h"

namespace {

// Null without an application or a document, so callers test the result before use.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Stays at kNoKind when there is no document or system unit to ask.
int CurrentFunction() {
    COrvalisDoc* doc = Document();
    int current = CComponentPane::kNoKind;
    if (doc != nullptr && doc->GetSystemUnit() != nullptr) {
        doc->GetSystemUnit()->GetCurrentFunction(current);
    }
    return current;
}

// Together with IsPausedState this picks the call a double click makes for another disc; a state
// in neither list takes the PlayTrack call with 0.
bool IsPlayingState(int state) {
    switch (state) {
        case 17:
        case 25:
        case 26:
        case 32:
        case 33:
        case 48:
        case 49:
        case 50:
        case 51:
            return true;
        default:
            return false;
    }
}

bool IsPausedState(int state) {
    return state == 18 || state == 34 || state == 35;
}

}  // namespace

// Converts a display row to an item number and checks it against m_rows, so a result other than 0
// can be used as m_rows[result - 1].
int CComponentList::RowAt(int x, int y) const {
    const int visible = HitTestRow(x, y);
    const int item = visible > 0 ? FindItemByRow(visible) : 0;
    return item >= 1 && item <= static_cast<int>(m_rows.size()) ? item : 0;
}

// Only the dubbing window with an MD deck A restricts the choice. States 2, 3, 6 and negative ones
// bar all rows; state 1 bars rows of another kind, so with m_kind CD another CD slot is allowed
// but an MD row is not.
BOOL CComponentList::CanChooseRow(int kind) {
    COrvalisDoc* doc = Document();
    if ((m_flags & kDubbingWindow) == 0 || doc == nullptr || doc->GetMdDeckA() == nullptr) {
        return TRUE;
    }
    const int state = RegistrationState();
    if (state == 2 || state == 3 || state == 6 || state < 0) {
        return FALSE;
    }
    return state == 1 && kind != m_kind ? FALSE : TRUE;
}

// TRUE means that the caller may go on, either because no registration was under way or because
// the user agreed to end it.
BOOL CComponentList::ConfirmStopRegistration() {
    if (RegistrationState() <= 0) {
        return TRUE;
    }
    CErrorBox box;
    // A box that cannot be shown (another is up) counts as Cancel: no
    // registration ends without the user's OK.
    if (box.ShowId(kTextStopRecording, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return FALSE;
    }
    COrvalisDoc* doc = Document();
    if (CRecRegistration* registration = doc != nullptr ? doc->GetRecRegistration() : nullptr) {
        registration->EndRegistration();
    }
    return TRUE;
}

// Only asks the unit to switch; m_kind is not changed here.
void CComponentList::SelectFunction(int kind) {
    COrvalisDoc* doc = Document();
    if (CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr) {
        unit->SelectFunction(kind);
    }
}

void CComponentList::OnLButtonDown(UINT flags, int x, int y) {
    const int visible = HitTestRow(x, y);
    const int row = RowAt(x, y);
    if (row == 0) {
        CRowList::OnLButtonDown(flags, x, y);
        return;
    }
    // Holds the display row, not the item number, and is set before the checks below, so a refused
    // click still moves it.
    m_currentRow = visible;
    // A copy, so it stays valid even if a call below changes m_rows.
    const Row chosen = m_rows[static_cast<size_t>(row - 1)];
    if (!CanChooseRow(chosen.kind) || IsChanging()) {
        return;
    }
    if (IsDiscKind(chosen.kind)) {
        if (IsComponentWindow()) {
            ActivateItem(row);
        } else {
            ActivateItemInDubbing(row, (m_flags & kDubbingSource) != 0 ? TRUE : FALSE);
            CUiApp* app = GetUiApp();
            if (CDubbingView* view = app != nullptr ? app->GetDubbingView() : nullptr) {
                view->CancelTargetRefresh();
            }
        }
        return;
    }
    if (chosen.kind == kKindTuner) {
        ClickTuner(chosen);
        return;
    }
    ClickInput(chosen.kind);
}

void CComponentList::ClickTuner(const Row& row) {
    // QPointer becomes null when the window is destroyed, while m_owner would keep the old
    // address; comparing the two after SelectFunction shows that the window has gone.
    QPointer<Wnd> owner(m_owner);
    const int old = m_disc;
    if (m_kind == kKindTuner && CurrentFunction() == kKindTuner) {
        // The sub is the band plus 1, so sub 3 selects band 2. The header's -1 selects no band,
        // and neither does the band already set.
        if (m_tuner != nullptr && row.sub > 0 && row.sub - 1 != (m_tuner->GetBand() & 0xFF)) {
            m_tuner->SelectBand(row.sub - 1);
        }
        m_disc = row.sub;
    } else {
        if (!ConfirmStopRegistration()) {
            return;
        }
        SelectFunction(kKindTuner);
        if (m_owner != nullptr && !owner) {
            return;  // the window went while the unit was asked
        }
        m_disc = TunerDisc();
    }
    UpdateRowFlags(1);
    // A move between two bands needs only the rows redrawn; the panels follow when the header is
    // left or entered.
    if (IsSourceSide() && (m_disc == -1 || old == -1)) {
        // The tuner's own row shows the band list, a band row its presets.
        if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
            if (CSourcePanel* source = view->GetSourcePanel()) {
                source->Redraw();
            }
            if (CTunerPanel* tuner = view->GetTunerPanel()) {
                tuner->Redraw();
            }
        }
    }
    RedrawRows();
}

void CComponentList::ClickInput(int kind) {
    // This path returns in either case, so the deck's input check below applies only when no
    // registration is under way.
    if (RegistrationState() > 0) {
        if (ConfirmStopRegistration()) {
            SelectFunction(kind);
        }
        return;
    }
    COrvalisDoc* doc = Document();
    CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr;
    if (deck != nullptr && !deck->CanSelectInput()) {
        // MD deck A keeps its recording input: the windows are only told.
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = CUpdateHint::kFunctionChanged;
        hint.value = kind;
        doc->UpdateAllViews(nullptr, 1, &hint);
        return;
    }
    SelectFunction(kind);
}

// A row of the shown component selects its disc, without asking about a registration. A row of
// another one only switches the function, and the slot clicked is not used.
void CComponentList::ActivateItem(int row) {
    if (row < 1 || row > static_cast<int>(m_rows.size())) {
        return;
    }
    const Row chosen = m_rows[static_cast<size_t>(row - 1)];
    if (chosen.kind == m_kind) {
        if (chosen.sub != m_disc) {
            SelectDisc(chosen.sub);
        }
        return;
    }
    if (ConfirmStopRegistration()) {
        SelectFunction(chosen.kind);
    }
}

// The source side accepts CD and PC CD rows and the target side MD rows; other rows are ignored.
void CComponentList::ActivateItemInDubbing(int row, BOOL sourceSide) {
    if (row < 1 || row > static_cast<int>(m_rows.size())) {
        return;
    }
    const Row chosen = m_rows[static_cast<size_t>(row - 1)];
    if (sourceSide) {
        if (chosen.kind == kKindCd || chosen.kind == kKindPcCd) {
            ActivateItem(row);
        }
        return;
    }
    if (chosen.kind != kKindMd) {
        return;
    }
    // The first click on an MD row only makes MD the target: m_disc comes from the deck's current
    // disc, not from the slot clicked.
    if (m_kind != kKindMd) {
        CUiApp* app = GetUiApp();
        if (CDubbingView* view = app != nullptr ? app->GetDubbingView() : nullptr) {
            view->SetTargetKind(kKindMd);
        }
        CComponent* deck = GetComponent(kKindMd);
        m_disc = deck != nullptr ? deck->GetCurrentDisc() : m_disc;
        UpdateRowFlags(1);
        if (m_owner != nullptr && m_owner->GetSafeHwnd()) {
            m_owner->InvalidateRect(nullptr, true);
        }
        return;
    }
    const ListItem* item = GetItem(row);
    // Clicking the top-level row that is already current folds or unfolds it instead of selecting
    // it again.
    if (chosen.sub == m_disc && item != nullptr && item->level == 1) {
        ToggleExpand(row);
        return;
    }
    SelectDisc(chosen.sub);
}

void CComponentList::OnLButtonDblClk(UINT flags, int x, int y) {
    const int row = RowAt(x, y);
    if (row == 0 || IsChanging()) {
        return;
    }
    const Row chosen = m_rows[static_cast<size_t>(row - 1)];
    if (IsDiscKind(m_kind) && chosen.kind == m_kind && m_component != nullptr &&
        chosen.sub == m_component->GetCurrentDisc()) {
        return;
    }
    const int state = RegistrationState();
    // State 0 lets each row through; state 1 only rows of the current kind, and not MD; other
    // states stop the double click.
    if (state != 0 && !(state == 1 && chosen.kind == m_kind && chosen.kind != kKindMd)) {
        return;
    }
    const ListItem* item = GetItem(row);
    if (chosen.kind == m_kind && item != nullptr && item->level == 1 && chosen.sub == m_disc) {
        ToggleExpand(row);
        return;
    }
    if (!IsDiscKind(chosen.kind)) {
        OnLButtonDown(flags, x, y);
        return;
    }
    CComponent* component = GetComponent(chosen.kind);
    // A header has sub -1 and names no disc to play.
    if (component == nullptr || chosen.sub < 1) {
        return;
    }
    // An MD row is redrawn before the play call and the other disc kinds after it.
    if (chosen.kind == kKindMd) {
        RedrawRowOf(row);
    }
    if (component->GetCurrentDisc() != chosen.sub) {
        const int play = component->GetPlayState();
        if (IsPlayingState(play)) {
            component->PlayTrack(chosen.sub, 1);
        } else if (IsPausedState(play)) {
            component->PauseAt(chosen.sub, 1);
        } else {
            component->PlayTrack(chosen.sub, 0);
        }
    }
    if (chosen.kind != kKindMd) {
        RedrawRowOf(row);
    }
}

int CComponentList::OnMouseWheel(UINT, short delta, int, int) {
    if (!m_scrollBar || !m_scrollBar->GetSafeHwnd()) {
        return 0;
    }
    // The size of delta is ignored, only its sign counts. From top row 2, a turn up gives 0, which
    // is raised to 1. std::clamp needs GetLastTopRow() to be at least 1.
    const int top = std::clamp(m_topRow + (delta <= 0 ? 2 : -2), 1, GetLastTopRow());
    m_scrollBar->SetPos(top, TRUE);
    RedrawRows();
    return 1;
}
