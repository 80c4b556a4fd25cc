/*
 * Turns the window's play programs into rows of text and gives the geometry of the pane: where it
 * lies, where a row's box is and which column rectangles there are. Row count, clock settings and
 * source configuration are read from the timer window when asked for, not kept here.
 */
#include "timer/timer_play_view.h"

#include <cstdio>

#include "timer/timer_rec_view.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"

RECT CTimerPlayView::PlacementIn(const RECT& c) const {
    const int top = c.top + CTimerWin::kPlayListTop;
    return {c.left + 18, top, c.right - 200, top + 18 * m_rows + 3};
}

int CTimerPlayView::RowsOfWindow() const {
    return m_window != nullptr ? m_window->GetPlayRows() : 0;
}

// The bounds are exclusive: for c = 1 the box takes y from 21 to 28 and x from 1 to 17.
bool CTimerPlayView::OnBox(POINT pt, int c) const {
    return pt.x > 0 && pt.x < 18 && pt.y > 17 * c + 3 && pt.y < 17 * c + 12;
}

CTimerView* CTimerPlayView::OtherView() const {
    return m_window != nullptr ? m_window->GetRecView() : nullptr;
}

const std::vector<RECT>& CTimerPlayView::Columns() const {
    static const std::vector<RECT> columns = {
        {34, 1, 82, 16}, {122, 1, 170, 16}, {242, 1, 314, 16}};
    return columns;
}

std::string CTimerPlayView::SourceText(const TimerProgram& p) const {
    char text[32] = {};
    const int code = p.source;
    const int detail = p.sourceDetail;
    if (code == 0) {
        // The low five bits are the preset and the next three the band, so 69 means preset 5 of
        // band 2.
        return GetTunerText(detail & 0x1F, (detail >> 5) & 0x07);
    }
    if (code == 2 && detail != 0) {
        std::snprintf(text, sizeof text, "CD %d", detail);
        return text;
    }
    if (code == 25 && detail != 0) {
        std::snprintf(text, sizeof text, "DVD %d", detail);
        return text;
    }
    if (code == 4) {
        const TimerSourceConfig& config = m_window->GetSourceConfig();
        const char* label = config.md && config.mdIsB ? "MD-B" : "MD";
        const int deck = detail & 0x0F;
        // Without a slot number the label stands alone.
        if (deck == 0) {
            return label;
        }
        return MdSlotText(label, deck);
    }
    return code >= 0 && code < kInputCodes ? kInputNames[code] : "";
}

std::vector<std::string> CTimerPlayView::RowTexts(int row) const {
    TimerProgram p;
    if (!ProgramOfRow(row, p)) {
        return {};
    }
    ClockSettings clock;
    m_window->GetClockSettings(clock);
    return {ProgramTimeText(clock.flags, p.startHour, p.startMinute),
            ProgramTimeText(clock.flags, p.endHour, p.endMinute), SourceText(p)};
}
