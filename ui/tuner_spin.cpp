/*
 * Forwards arrow steps to the tuner, if one is set, and formats preset numbers; with maximum 20,
 * 21 shows blanks.
 */
#include "ui/tuner_spin.h"

#include <string>

#include "model/tuner_unit.h"

void CTunerSpin::StepUp() {
    if (m_tuner != nullptr) {
        m_tuner->PresetUp();
    }
}

void CTunerSpin::StepDown() {
    if (m_tuner != nullptr) {
        m_tuner->PresetDown();
    }
}

void CTunerSpin::ShowValue(int n) {
    SetText(n == kNone || n < 1 || n > m_max ? std::string("   ") : std::to_string(n));
}
