/*
 * Paints the B point picture, with a second background and the shaded range and time only in mode
 * 2. Init must have loaded that background before such a paint.
 */
#include "ui/b_point_wnd.h"

#include "platform/gui/dc.h"
#include "ui/slider_paint.h"

CBPointWnd::CBPointWnd()
    : CPointSettingWnd({853, 678, 679, {0, 110}, 19, 174, 2, 62, 124, {39, 192, 125, 205}}) {}

void CBPointWnd::Init() {
    CPointSettingWnd::Init();
    m_activeBackground.LoadBitmap(kActiveBackground);
}

void CBPointWnd::PaintPicture(Dc* dc) {
    const bool active = m_mode == 2;
    slider::DrawBitmap(dc, active ? m_activeBackground : m_background, m_layout.backgroundPos.x,
                       m_layout.backgroundPos.y);
    if (active) {
        // Shades from the knob to the right end: position 50 fills x = 69 to 144.
        slider::FillInRounded(dc, RECT{GetKnobPosition() + 19, 121, 144, 174},
                              RECT{19, 121, 144, 174}, slider::kRange);
    }
    DrawControls(dc, active);
    DrawTitle(dc, "B point Setting", RECT{20, 102, 130, 116});
    if (active) {
        DrawTime(dc, slider::kWhite, slider::kRange);
    }
}
