#pragma once
// The preset number field of the preset dialogs: its arrows step the tuner
// to its next or previous preset; the field shows the preset the tuner then
// reports, not a number of its own.
#include "ui/spin_edit.h"

class CTunerUnit;

class CTunerSpin : public CSpinEdit {
public:
    static constexpr int kNone = 255;

    CTunerSpin() = default;

    void SetMax(int n) { m_max = n; }
    int GetMax() const { return m_max; }
    // Not owned; nullptr for none.
    void SetTuner(CTunerUnit* tuner) { m_tuner = tuner; }
    CTunerUnit* GetTuner() const { return m_tuner; }

    void StepDown() override;
    void StepUp() override;

    // Blanks for kNone or a number outside 1..maximum, else the number.
    void ShowValue(int n);

private:
    int m_max = 1;
    CTunerUnit* m_tuner = nullptr;
};
