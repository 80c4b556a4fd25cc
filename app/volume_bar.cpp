#include "app/volume_bar.h"

#include "platform/gui/wnd.h"

CVolumeBar::CVolumeBar(Wnd* owner, int left, int top, int right, int bottom) : m_owner(owner) {
    Place(left, top, right, bottom);
}

CVolumeBar::~CVolumeBar() = default;

void CVolumeBar::Place(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
}

void CVolumeBar::Draw(Dc*) {}

BOOL CVolumeBar::HitTest(POINT pt) const {
    return m_enabled && PtInRect(m_rect, pt) ? TRUE : FALSE;
}

void CVolumeBar::SetValue(int value, BOOL redraw) {
    m_value = value & 0xFF;
    if (redraw && m_owner != nullptr && m_owner->GetSafeHwnd()) {
        m_owner->InvalidateRect(&m_rect, true);
    }
}

void CVolumeBar::Enable(BOOL enable) {
    m_enabled = enable ? TRUE : FALSE;
}

void CVolumeBar::OnLButtonDown(UINT, POINT) {}
