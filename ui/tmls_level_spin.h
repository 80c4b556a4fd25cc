#pragma once
// The Track Mark Level Sync threshold of the MD recording settings: 0 dB
// down to -72 dB in steps of 2, shown as "%2ddB".
#include "ui/spin_edit.h"

class CTmlsLevelSpin : public CSpinEdit {
public:
    static constexpr int kHighest = 0;
    static constexpr int kLowest = -72;

    // Outside 0 to -72 it is ignored.
    void SetValue(int dB);
    int GetValue() const { return m_value; }

    void StepUp() override;
    void StepDown() override;

private:
    void Show();

    int m_value = 0;
};
