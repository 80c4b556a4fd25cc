#include "timer/timer_rec_view.h"

#include "timer/timer_win.h"

RECT CTimerRecView::PlacementIn(const RECT& c) const {
    const int top = c.top + 128 + 18 * (m_window != nullptr ? m_window->GetPlayRows() : 0);
    return {c.left + 18, top, c.right - 16, top + 18 * m_rows + 3};
}

int CTimerRecView::RowsOfWindow() const {
    return m_window != nullptr ? m_window->GetRecordRows() : 0;
}
