#pragma once
// The A-B Erase dialog's track bar: one knob that sets the A point (mode
// 0), then, with A fixed (mode 1), the B point (mode 2), the A-B range
// shaded. Positions are pixels of a 292-pixel track.
#include "ui/track_knob_bar.h"

class CABPositionBar : public CTrackKnobBar {
public:
    static constexpr int kTrackLength = 292;
    static constexpr int kModeSetA = 0;
    static constexpr int kModeAFixed = 1;
    static constexpr int kModeSetB = 2;

    explicit CABPositionBar(int durationSeconds);
    // Entering mode 1 starts B at A.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // Puts the active knob at the time.
    void SetPosition(int seconds) { SetPositionSeconds(seconds); }
    // A within [0, 292] in mode 0, B within [A, 292] in modes 1 and 2.
    void MoveKnob(int delta) override;
    int GetAPosition() const { return m_a; }
    int GetBPosition() const { return m_b; }

protected:
    int ActivePosition() const override { return m_mode == kModeSetA ? m_a : m_b; }
    bool CanDrag() const override { return m_mode != kModeAFixed; }
    void OnPaint() override;

private:
    int m_mode = kModeSetA;
    int m_a = 0;
    int m_b = 0;
};
