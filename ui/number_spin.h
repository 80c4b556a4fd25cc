#pragma once
// A track number spin (the MD Move dialog's): steps the number typed in it
// between 1 and the owner's maximum.
#include <string>

#include "ui/spin_edit.h"

// TRUE for a text with no "." and no character above ":" (digits, blanks
// and signs pass).
BOOL IsIntegerText(const std::string& text);

class CNumberSpin : public CSpinEdit {
public:
    void SetMaximum(int maximum) { m_maximum = maximum; }
    int GetMaximum() const { return m_maximum; }
    // Stores and shows n, unchecked.
    void SetValue(int n);
    int GetValue() const { return m_value; }

    void StepUp() override;
    void StepDown() override;

private:
    int m_maximum = 0;
    int m_value = 0;
};
