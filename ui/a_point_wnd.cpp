/*
 * Paints the A point picture in layers, background first, so that the later parts stay visible.
 */
#include "ui/a_point_wnd.h"

#include "platform/gui/dc.h"
#include "ui/slider_paint.h"

CAPointWnd::CAPointWnd()
    : CPointSettingWnd({852, 676, 677, {23, 110}, 34, 174, 2, 62, 124, {51, 192, 137, 205}}) {}

void CAPointWnd::PaintPicture(Dc* dc) {
    slider::DrawBitmap(dc, m_background, m_layout.backgroundPos.x, m_layout.backgroundPos.y);
    // The shaded part ends at the knob: position 50 fills up to x = 84.
    slider::FillInRounded(dc, RECT{0, 121, GetKnobPosition() + 34, 174}, RECT{34, 121, 164, 174},
                          slider::kRange);
    DrawControls(dc, m_mode == 0);
    DrawTitle(dc, "A point Setting", RECT{32, 102, 142, 116});
    DrawTime(dc, 0x8B5750, 0xC7BDBD);
}
