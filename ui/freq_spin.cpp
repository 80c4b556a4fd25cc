/*
 * Sends step and seek commands to the tuner and shows its frequency. A press on an arrow begins a
 * hold, and OnRepeat turns its repeats into seeks. Each seek notes the frequency it starts from;
 * UpdateText compares later readings with that note to decide when to send the stop command.
 */
#include "ui/freq_spin.h"

#include <cstdio>

#include "model/tuner_unit.h"
#include "ui/ui_app.h"

CFreqSpin::CFreqSpin() {
    if (const CUiApp* app = GetUiApp()) {
        m_fmStepMode = app->GetTunerBandStepMode();
    }
}

void CFreqSpin::StepUp() {
    if (m_tuner) {
        m_tuner->SendCommand04();
    }
}

void CFreqSpin::StepDown() {
    if (m_tuner) {
        m_tuner->SendCommand05();
    }
}

void CFreqSpin::SeekUp() {
    if (m_tuner) {
        // Read before the command goes out, so that the note holds the starting point.
        m_seekFrequency = m_tuner->GetFrequency();
        m_tuner->SendCommand06();
    }
}

void CFreqSpin::SeekDown() {
    if (m_tuner) {
        m_seekFrequency = m_tuner->GetFrequency();
        m_tuner->SendCommand07();
    }
}

void CFreqSpin::OnLButtonDown(UINT flags, POINT pt) {
    // 0 means the press missed both arrows; otherwise the sign gives the direction.
    const int arrow = ArrowAt(pt);
    if (arrow == 0) {
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    BeginHold(arrow > 0, kSeekRepeatMs);
}

void CFreqSpin::OnRepeat(bool up) {
    if (up) {
        SeekUp();
    } else {
        SeekDown();
    }
}

std::string CFreqSpin::FrequencyText(int band, int f, int fmStepMode) {
    char text[32];
    if (band == CTunerUnit::kBandFm) {
        if (f == 0) {
            return "--- MHz";
        }
        // These step modes show one decimal, cut and not rounded: 10155 gives "101.5 MHz" here and
        // "101.55 MHz" in the other modes.
        if (fmStepMode == 0 || fmStepMode == 1 || fmStepMode == 7) {
            std::snprintf(text, sizeof text, "%d.%d MHz", f / 100, (f % 100) / 10);
        } else {
            std::snprintf(text, sizeof text, "%d.%02d MHz", f / 100, f % 100);
        }
        return text;
    }
    if (band == CTunerUnit::kBandSw) {
        if (f == 0) {
            return "--- MHz";
        }
        // The padding keeps leading zeros of the fraction: 6075 gives "6.075 MHz".
        std::snprintf(text, sizeof text, "%d.%03d MHz", f / 1000, f % 1000);
        return text;
    }
    if (f == 0) {
        return "--- kHz";
    }
    std::snprintf(text, sizeof text, "%d kHz", f);
    return text;
}

void CFreqSpin::UpdateText() {
    if (!m_tuner) {
        return;
    }
    const int f = m_tuner->GetFrequency();
    // The first match only sets m_seekStop; the next one sends the stop command and clears both
    // the flag and the note.
    if (f == m_seekFrequency) {
        if (m_seekStop) {
            m_tuner->SendCommand0C();
            m_seekStop = FALSE;
            m_seekFrequency = 0;
        } else {
            m_seekStop = TRUE;
        }
    }
    SetText(FrequencyText(m_tuner->GetBand(), f, m_fmStepMode));
}
