/*
 * Holds a sync threshold in dB and rewrites the shown text after each accepted change; values out
 * of range and steps at either end change nothing.
 */
#include "ui/tmls_level_spin.h"

#include <cstdio>

void CTmlsLevelSpin::Show() {
    char text[16];
    std::snprintf(text, sizeof text, "%2ddB", m_value);
    SetText(text);
}

void CTmlsLevelSpin::SetValue(int dB) {
    if (dB > kHighest || dB < kLowest) {
        return;
    }
    m_value = dB;
    Show();
}

void CTmlsLevelSpin::StepUp() {
    if (m_value < kHighest) {
        m_value += 2;
        Show();
    }
}

void CTmlsLevelSpin::StepDown() {
    if (m_value > kLowest) {
        m_value -= 2;
        Show();
    }
}
