#pragma once
// The lower pane of the timer window: one row per record program (row 1 is
// program 4), with schedule, start and end weekday and time, source,
// destination and recording mode.
#include "timer/timer_view.h"

class CTimerRecView : public CTimerView {
public:
    using CTimerView::CTimerView;
    RECT PlacementIn(const RECT& client) const override;
    // Schedule, start weekday, start time, end weekday, end time, source,
    // destination, recording mode.
    std::vector<std::string> RowTexts(int row) const override;

protected:
    int RowsOfWindow() const override;
    int FirstProgram() const override { return 4; }
    bool OnBox(POINT pt, int c) const override;
    bool BoxClickSelects() const override { return false; }
    CTimerView* OtherView() const override;
    const std::vector<RECT>& Columns() const override;
};
