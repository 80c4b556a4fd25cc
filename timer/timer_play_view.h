#pragma once
// The upper pane of the timer window: one row per play program (1 to 3),
// with its start and end time and its source.
#include "timer/timer_view.h"

class CTimerPlayView : public CTimerView {
public:
    using CTimerView::CTimerView;
    RECT PlacementIn(const RECT& client) const override;
    // Start time, end time, source.
    std::vector<std::string> RowTexts(int row) const override;
    // The source column of a program.
    std::string SourceText(const TimerProgram& program) const;

protected:
    int RowsOfWindow() const override;
    int FirstProgram() const override { return 1; }
    bool OnBox(POINT pt, int c) const override;
    bool BoxClickSelects() const override { return true; }
    CTimerView* OtherView() const override;
    const std::vector<RECT>& Columns() const override;
};
