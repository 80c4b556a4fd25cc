#pragma once
// The Divide dialog's track bar: a knob along a 259-pixel track.
#include "ui/track_knob_bar.h"

class CTimeSlider : public CTrackKnobBar {
public:
    static constexpr int kTrackLength = 259;

    explicit CTimeSlider(int durationSeconds);
    void SetPosition(int seconds) { SetPositionSeconds(seconds); }
    // Within [0, 259].
    void MoveKnob(int delta) override;
    int GetKnobPosition() const { return m_position; }

protected:
    int ActivePosition() const override { return m_position; }
    void OnPaint() override;

private:
    int m_position = 0;
};
