#include "windows/tuner_disc_panel.h"

CTunerDiscPanel::CTunerDiscPanel(int kind, Wnd* owner, int flags)
    : CDiscPanel(kind, owner, flags) {}

CTunerDiscPanel::~CTunerDiscPanel() = default;

void CTunerDiscPanel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    ComputeArea(kAreaDisplay);
    ComputeArea(kAreaHeader);
    ComputeArea(kAreaFoot);
    // The upper bar's bottom down to the list foot bar's top.
    m_listRect = {m_header.left + 5, 62, m_foot.right - 5, m_foot.top + 5};
    m_captionRect = m_timeRect = m_nameButton = {};
}

int CTunerDiscPanel::HitTest(int x, int y) {
    return PtInRect(m_listRect, {x, y}) ? kPartList : kPartOutside;
}

void CTunerDiscPanel::RelayClick(UINT, int, int) {}

void CTunerDiscPanel::ResetPresetSelection() {}
