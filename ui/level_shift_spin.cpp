/*
 * Moves one index through two parallel tables, the label shown and the code sent: index 6 is 0 dB,
 * index 12 is code 12. The tables must keep the same order. StepUp and StepDown share Step, which
 * also starts the query.
 */
#include "ui/level_shift_spin.h"

#include <QPointer>

const char* const CLevelShiftSpin::kLabels[kLevels] = {
    " -12dB", " -10dB", " - 8dB", " - 6dB", " - 4dB", " - 2dB", "   0dB",
    " + 2dB", " + 4dB", " + 6dB", " + 8dB", " +10dB", " +12dB"};
const signed char CLevelShiftSpin::kCodes[kLevels] = {-12, -10, -8, -6, -4, -2, 0,
                                                      2,   4,   6,  8,  10, 12};

void CLevelShiftSpin::SetIndex(int index) {
    if (index < 0 || index >= kLevels) {
        return;
    }
    SetText(kLabels[index]);
    m_index = index;
}

void CLevelShiftSpin::Step(int delta) {
    const int next = m_index + delta;
    if (m_busy || next < 0 || next >= kLevels) {
        return;
    }
    m_index = next;
    SetText(kLabels[m_index]);
    auto* dialog = dynamic_cast<CLevelQuery*>(GetParent());
    if (!dialog) {
        return;
    }
    m_busy = TRUE;
    QPointer<CLevelShiftSpin> self = this;
    dialog->StartLevelQuery(kCodes[m_index]);
    // The query pumps messages, and the spin may be destroyed meanwhile; the QPointer is then null
    // and no member may be touched.
    if (self) {
        m_busy = FALSE;
    }
}

void CLevelShiftSpin::StepUp() {
    Step(1);
}

void CLevelShiftSpin::StepDown() {
    Step(-1);
}
