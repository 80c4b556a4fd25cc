#include "timer/timer_play_view.h"

#include "timer/timer_win.h"

RECT CTimerPlayView::PlacementIn(const RECT& c) const {
    return {c.left + 18, c.top + 81, c.right - 200, c.top + 81 + 18 * m_rows + 3};
}

int CTimerPlayView::RowsOfWindow() const {
    return m_window != nullptr ? m_window->GetPlayRows() : 0;
}
