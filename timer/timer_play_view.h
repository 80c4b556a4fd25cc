#pragma once
// The upper pane of the timer window: one row per play program (1 to 3).
#include "timer/timer_view.h"

class CTimerPlayView : public CTimerView {
public:
    using CTimerView::CTimerView;
    RECT PlacementIn(const RECT& client) const override;

protected:
    int RowsOfWindow() const override;
};
