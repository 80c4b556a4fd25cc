#include "windows/source_panel.h"

#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"

namespace {
// The column's fixed heights (client coordinates).
constexpr int kColumnTop = 24;
constexpr int kColumnBottomGap = 30;
}  // namespace

CSourcePanel::CSourcePanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CSourcePanel::~CSourcePanel() = default;

void CSourcePanel::Draw(Dc* dc) {
    if (dc != nullptr && !IsRectEmpty(m_rect)) {
        dc->FillSolidRect(m_rect, kColumnColour);
    }
}

void CSourcePanel::Layout(int left, int top, int right, int bottom) {
    (void)top;
    (void)right;
    const int width = kColumnWidth + m_offset;
    m_rect = {left, kColumnTop, left + width, bottom - kColumnBottomGap};
    m_repeatArrow = {left + width - 19, bottom - 47, left + width - 7, bottom - 33};
}

void CSourcePanel::SetPaneOption(int offset) {
    m_offset = offset;
}

void CSourcePanel::SelectSource(int kind) {
    SetKind(kind);
}

void CSourcePanel::OnLButtonDown(UINT, POINT) {}

void CSourcePanel::OnMouseMove(UINT, POINT) {}

void CSourcePanel::SetRepeatButtonState(int state) {
    m_repeatState = state;
}

BOOL CSourcePanel::HitTest(POINT screenPt) const {
    if (m_owner == nullptr) {
        return FALSE;
    }
    m_owner->ScreenToClient(&screenPt);
    return PtInRect(m_rect, screenPt) ? TRUE : FALSE;
}

void CSourcePanel::OnJacketContextMenu(POINT) {}

void CSourcePanel::OnComponentEvent(CDocView*, LPARAM, const CUpdateHint*) {}

int CSourcePanel::GetMediaListSelection() const {
    return -1;
}

CItemPane* CSourcePanel::GetShownList() const {
    return nullptr;
}

BOOL CSourcePanel::IsListBusy() const {
    return FALSE;
}

int CSourcePanel::GetListKind() const {
    return m_kind;
}
