/*
 * SetValue changes the number without showing it and ShowValue shows one without storing it; the
 * arrows do both.
 */
#include "ui/number_field.h"

#include <string>

void CNumberField::SetValue(int n) {
    m_value = n > 0 ? (n < m_max ? n : m_max) : 1;
}

void CNumberField::StepUp() {
    // A value left above a lowered maximum also comes back to 1.
    m_value = m_value + 1 > m_max ? 1 : m_value + 1;
    ShowValue(m_value);
}

void CNumberField::StepDown() {
    m_value = m_value - 1 < 1 ? m_max : m_value - 1;
    ShowValue(m_value);
}

void CNumberField::ShowValue(int n) {
    SetText(n == kNone || n < 1 || n > m_max ? std::string("   ") : std::to_string(n));
}

void CNumberField::ShowCurrent() {
    SetText(std::to_string(m_value));
}
