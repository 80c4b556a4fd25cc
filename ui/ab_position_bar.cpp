/*
 * Holds A and B as pixel offsets and moves whichever the mode makes active, then places the knob
 * there and redraws. Mode 1 must come between modes 0 and 2, as only entering it brings B to A; a
 * direct jump would keep B's old value until the next move.
 */
#include "ui/ab_position_bar.h"

#include <algorithm>

#include "platform/gui/paint_dc.h"
#include "ui/slider_paint.h"

CABPositionBar::CABPositionBar(int durationSeconds)
    : CTrackKnobBar(durationSeconds, kTrackLength, 851, {19, 60}, {27, 83}) {}

void CABPositionBar::SetMode(int mode) {
    m_mode = mode;
    if (mode == kModeAFixed) {
        m_b = m_a;
        PlaceKnob(m_b);
    }
    RedrawWindow();
}

void CABPositionBar::MoveKnob(int delta) {
    if (m_mode == kModeSetA) {
        m_a = std::clamp(m_a + delta, 0, kTrackLength);
    } else {
        // A is the lower bound: with A at 100 and B at 105, a delta of -20 leaves B at 100.
        m_b = std::clamp(m_b + delta, m_a, kTrackLength);
    }
    PlaceKnob(ActivePosition());
    RedrawWindow();
}

void CABPositionBar::OnPaint() {
    PaintDc dc(this);
    slider::DrawBitmap(&dc, m_track, m_trackRect.left, m_trackRect.top);
    const RECT round{34, 75, 327, 83};
    if (m_mode == kModeSetA) {
        slider::FillInRounded(&dc, round, round, slider::kRange);
        dc.FillSolidRect(m_a + 33, 75, 1, 7, slider::kWhite);
    } else {
        // The track starts at x = 34, so A = 100 and B = 150 shade 134 to 184.
        slider::FillInRounded(&dc, RECT{m_a + 34, 75, m_b + 34, 83}, round, slider::kRange);
    }
    const UINT centred = DT_VCENTER | DT_CENTER;
    slider::DrawLabel(&dc, m_font, "0:00", RECT{23, 49, 48, 61}, centred, slider::kLabelText,
                      slider::kLabelBack);
    slider::DrawLabel(&dc, m_font, slider::MinutesSeconds(m_duration), RECT{300, 49, 340, 61},
                      DT_VCENTER | DT_RIGHT, slider::kLabelText, slider::kLabelBack);
    slider::DrawLabel(&dc, m_font, "A", RECT{m_a + 17, 85, m_a + 27, 97}, centred,
                      slider::kLabelText, slider::kLabelBack);
    if (m_mode == kModeSetB) {
        slider::DrawLabel(&dc, m_font, "B", RECT{m_b + 41, 85, m_b + 51, 97}, centred,
                          slider::kLabelText, slider::kLabelBack);
    }
    m_knob.Draw(&dc);
}
