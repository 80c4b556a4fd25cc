#pragma once
// The level-shift spin of the MD Level Shift dialog: 13 levels from -12 dB
// to +12 dB in steps of 2; every new level asks the dialog to have the deck
// report levels for it. A step is dropped while the previous one's query is
// still waiting.
#include "ui/spin_edit.h"

// What the spin asks of the dialog it sits in.
class CLevelQuery {
public:
    virtual ~CLevelQuery() = default;
    // Asks the deck for level data with this shift (-12 to 12 dB); waits
    // while pumping messages. The result is the request's code.
    virtual int StartLevelQuery(signed char code) = 0;
};

class CLevelShiftSpin : public CSpinEdit {
public:
    static constexpr int kLevels = 13;
    static const char* const kLabels[kLevels];
    static const signed char kCodes[kLevels];

    // Outside 0 to 12 it is ignored. Sends no query.
    void SetIndex(int index);
    int GetIndex() const { return m_index; }
    BOOL IsBusy() const { return m_busy; }

    void StepUp() override;
    void StepDown() override;

private:
    void Step(int delta);

    int m_index = 6;
    BOOL m_busy = FALSE;
};
