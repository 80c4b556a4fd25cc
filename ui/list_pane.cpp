/*
 * Holds the neutral defaults of a list pane, empty bodies and fixed results, beside a few working
 * parts: the wheel moves the scroll bar, a title is passed on to the component, and a counter
 * yields the next name mode.
 */
#include "ui/list_pane.h"

#include "model/component.h"
#include "platform/gui/wnd.h"
#include "ui/list_pane_owner.h"
#include "ui/scroll_bar_ex.h"

CListPane::CListPane(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CListPane::~CListPane() = default;

CListPaneOwner* CListPane::Host() const {
    // Null when there is no owner or the owner is not a CListPaneOwner, so the result has to be
    // tested before use.
    return dynamic_cast<CListPaneOwner*>(m_owner);
}

void CListPane::Create() {}
void CListPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint*) {}
void CListPane::OnPlayStateHint(CDocView*, LPARAM, const CUpdateHint*) {}
void CListPane::SetNameModeBoth() {}
void CListPane::SetNameModeSecond() {}
void CListPane::SetNameModeFirst() {}

// Clears the caller's rectangle and returns the same pointer; out must not be null.
RECT* CListPane::GetDefaultListRect(RECT* out) {
    *out = {};
    return out;
}

BOOL CListPane::IsOwnerHidden() {
    return TRUE;
}

RECT* CListPane::GetListRect(RECT* out) {
    *out = m_paneRect;
    return out;
}

int CListPane::SetListRect(int, int, int, int) {
    return 0;
}

int CListPane::SetKind(int) {
    return -1;
}

void CListPane::AppendReading(const std::string&) {}
void CListPane::SetSelection(int, int) {}
void CListPane::Rebind(int, BOOL) {}
void CListPane::NotifySelectionChanged() {}
void CListPane::DrawDropLineAt(int, int, BOOL) {}

BOOL CListPane::IsEditing() {
    return FALSE;
}

void CListPane::CycleNameMode() {}
void CListPane::PasteFollowingTitles(const std::vector<std::string>&) {}
void CListPane::EndTitleEdit(BOOL, BOOL) {}
void CListPane::CancelTitleEdit() {}
void CListPane::ResetSelection() {}
void CListPane::OpenTitleEditor(int, int, BOOL) {}

int CListPane::OnMouseWheel(UINT, short delta, int, int) {
    // The result tells whether the wheel was used: 0 without a scroll bar, 1 after a step.
    if (!m_scrollBar) {
        return 0;
    }
    // Each step moves two rows and repaints them.
    m_scrollBar->Step(delta <= 0 ? CScrollBarEx::kWheelDown : CScrollBarEx::kWheelUp);
    return 1;
}

int CListPane::OnLButtonUp(UINT, int, int) {
    return 0;
}

void CListPane::OnLButtonDblClk(UINT, int, int) {}
void CListPane::StartDrag(UINT, int, int) {}

// Only which == 1 selects title A; every other value goes to title B. Without a component nothing
// is set and the result is 0.
int CListPane::SetTrackTitle(int which, int track, const std::string& text, int disc) {
    if (!m_component) {
        return 0;
    }
    // The second title is the unit's own (A), the first the PC's (B).
    return m_component->SetTrackTitle(which == 1 ? CComponent::kTitleA : CComponent::kTitleB, track,
                                      text, disc);
}

int CListPane::NextCycledNameMode() {
    // Static, so all list panes share one cycle that goes on between calls: the first call gives
    // kNameBoth, the second kNameFirst, the third kNameSecond, the fourth kNameBoth again.
    static int counter = 0;
    ++counter;
    switch (counter % 3) {
        case 1:
            return kNameBoth;
        case 2:
            return kNameFirst;
        default:
            return kNameSecond;
    }
}
