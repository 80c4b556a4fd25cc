/*
 * Moves a knob along a track in pixel steps and paints it with the start and the full duration as
 * labels.
 */
#include "ui/time_slider.h"

#include <algorithm>

#include "platform/gui/paint_dc.h"
#include "ui/slider_paint.h"

CTimeSlider::CTimeSlider(int durationSeconds)
    : CTrackKnobBar(durationSeconds, kTrackLength, 846, {23, 49}, {22, 75}) {}

void CTimeSlider::MoveKnob(int delta) {
    // A move past either end stops there, so large deltas are allowed.
    m_position = std::clamp(m_position + delta, 0, kTrackLength);
    PlaceKnob(m_position);
    RedrawWindow();
}

void CTimeSlider::OnPaint() {
    PaintDc dc(this);
    slider::DrawBitmap(&dc, m_track, m_trackRect.left, m_trackRect.top);
    // The marker line sits 28 pixels right of the position, so it travels from x 28 to 287.
    dc.FillSolidRect(m_position + 28, 68, 1, 7, slider::kWhite);
    m_knob.Draw(&dc);
    slider::DrawLabel(&dc, m_font, "0:00", RECT{20, 42, 45, 54}, DT_VCENTER | DT_CENTER,
                      slider::kLabelText, slider::kLabelBack);
    slider::DrawLabel(&dc, m_font, slider::MinutesSeconds(m_duration), RECT{260, 42, 300, 54},
                      DT_VCENTER | DT_RIGHT, slider::kLabelText, slider::kLabelBack);
}
