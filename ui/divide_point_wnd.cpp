/*
 * Passes a fixed layout to the base class and paints the picture from back to front, with a white
 * bar last.
 */
#include "ui/divide_point_wnd.h"

#include "platform/gui/dc.h"
#include "ui/slider_paint.h"

CDividePointWnd::CDividePointWnd()
    : CPointSettingWnd({847, 678, 679, {23, 89}, 29, 151, 2, 129, 258, {108, 171, 208, 184}}) {}

void CDividePointWnd::PaintPicture(Dc* dc) {
    slider::DrawBitmap(dc, m_background, m_layout.backgroundPos.x, m_layout.backgroundPos.y);
    DrawKnob(dc, true);
    DrawTime(dc, slider::kWhite, slider::kRange);
    DrawArrows(dc, true);
    // Measured from the knob position, so the bar moves with the knob.
    dc->FillSolidRect(GetKnobPosition() + 27, 98, 3, 53, slider::kWhite);
}
