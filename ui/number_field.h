#pragma once
// A number field from 1 to a maximum whose arrows step the number round:
// past the maximum it comes back to 1, below 1 to the maximum. A value it
// cannot show (none, out of range) shows as blanks.
#include "ui/spin_edit.h"

class CNumberField : public CSpinEdit {
public:
    // The value a tuner reports for no preset.
    static constexpr int kNone = 255;

    CNumberField() = default;

    // n for 1 <= n <= maximum, the maximum above it, 1 for n < 1.
    void SetValue(int n);
    int GetValue() const { return m_value; }
    // The value is not clamped to it.
    void SetMax(int n) { m_max = n; }
    int GetMax() const { return m_max; }

    void StepDown() override;
    void StepUp() override;

    // Blanks for kNone or a number outside 1..maximum, else the number.
    void ShowValue(int n);
    void ShowCurrent();

private:
    int m_value = 1;
    int m_max = 1;
};
