#pragma once
// The tuner's frequency spin of the preset dialog: a press tunes one step;
// held, it seeks a step about every second. Shows the tuner's frequency and
// stops a seek that no longer moves.
#include "ui/spin_edit.h"

class CTunerUnit;

class CFreqSpin : public CSpinEdit {
public:
    static constexpr UINT kSeekRepeatMs = 1000;

    CFreqSpin();
    // Not owned; nullptr for none.
    void SetTuner(CTunerUnit* tuner) { m_tuner = tuner; }
    void StepUp() override;
    void StepDown() override;
    void SeekUp();
    void SeekDown();
    // After any change of the tuner's state: the seek stop rule, then the
    // frequency text.
    void UpdateText();
    // The text for a frequency of the band (FM in 10 kHz, the others in kHz).
    static std::string FrequencyText(int band, int frequency, int fmStepMode);

    int GetSeekFrequency() const { return m_seekFrequency; }
    BOOL GetSeekStop() const { return m_seekStop; }

protected:
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnRepeat(bool up) override;

private:
    CTunerUnit* m_tuner = nullptr;
    int m_seekFrequency = 0;
    BOOL m_seekStop = FALSE;
    int m_fmStepMode = 0;
};
