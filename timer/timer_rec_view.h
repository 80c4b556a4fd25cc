#pragma once
// The lower pane of the timer window: one row per record program (row 1 is
// program 4).
#include "timer/timer_view.h"

class CTimerRecView : public CTimerView {
public:
    using CTimerView::CTimerView;
    RECT PlacementIn(const RECT& client) const override;

protected:
    int RowsOfWindow() const override;
};
