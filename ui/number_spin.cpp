/*
 * Each arrow step starts from the text in the field, so a number typed by hand counts, and
 * SetValue then stores and shows the result.
 */
#include "ui/number_spin.h"

#include <cstdlib>

BOOL IsIntegerText(const std::string& text) {
    for (const char c : text) {
        // The cast makes bytes from 0x80 up large numbers that fail; as signed characters they
        // would be negative and pass.
        if (c == '.' || static_cast<unsigned char>(c) > ':') {
            return FALSE;
        }
    }
    return TRUE;
}

namespace {
int ReadDecimal(const std::string& text) {
    // An empty text reads as 0, and reading stops at the first character that does not fit: "12 3"
    // gives 12.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}
}  // namespace

void CNumberSpin::SetValue(int n) {
    m_value = n;
    SetText(std::to_string(n));
}

void CNumberSpin::StepUp() {
    if (m_value >= m_maximum) {
        return;
    }
    const std::string text = GetText();
    if (!IsIntegerText(text)) {
        return;
    }
    const int n = ReadDecimal(text);
    if (n < m_maximum) {
        SetValue(n + 1);
    }
}

void CNumberSpin::StepDown() {
    if (m_value < 2) {
        return;
    }
    const std::string text = GetText();
    if (!IsIntegerText(text)) {
        return;
    }
    const int n = ReadDecimal(text);
    if (n > 0) {
        SetValue(n - 1);
    }
}
