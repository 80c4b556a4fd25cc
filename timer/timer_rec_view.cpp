/*
 * Supplies what the shared timer view leaves open for the record pane: its place below the play
 * list, its row count, its column rectangles and the eight texts of a row. The base view calls
 * these while placing, drawing and handling clicks. RowTexts takes the cached program and the
 * clock format from the window and turns codes into names, so it talks to no device itself.
 */
#include "timer/timer_rec_view.h"

#include <cstdio>

#include "timer/timer_play_view.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"

// Three play rows push the pane down by 54 pixels; five record rows make it 93 high. m_rows must
// therefore be set before the view is placed.
RECT CTimerRecView::PlacementIn(const RECT& c) const {
    const int top = c.top + CTimerWin::kRecordListTop +
                    18 * (m_window != nullptr ? m_window->GetPlayRows() : 0);
    return {c.left + 18, top, c.right - 16, top + 18 * m_rows + 3};
}

int CTimerRecView::RowsOfWindow() const {
    return m_window != nullptr ? m_window->GetRecordRows() : 0;
}

bool CTimerRecView::OnBox(POINT pt, int c) const {
    return pt.x > 0 && pt.x < 19 && pt.y > 17 * c + 3 && pt.y < 17 * c + 16;
}

CTimerView* CTimerRecView::OtherView() const {
    return m_window != nullptr ? m_window->GetPlayView() : nullptr;
}

const std::vector<RECT>& CTimerRecView::Columns() const {
    static const std::vector<RECT> columns = {
        {38, 1, 86, 16},   {97, 1, 125, 16},  {125, 1, 172, 16}, {212, 1, 240, 16},
        {240, 1, 287, 16}, {317, 1, 389, 16}, {395, 1, 435, 16}, {450, 1, 503, 16}};
    return columns;
}

std::vector<std::string> CTimerRecView::RowTexts(int row) const {
    TimerProgram p;
    // Success here also proves that m_window is not null, which the lines below rely on.
    if (!ProgramOfRow(row, p)) {
        return {};
    }
    ClockSettings clock;
    m_window->GetClockSettings(clock);
    auto weekday = [](int day) { return day >= 0 && day < 7 ? kWeekdayNames[day] : ""; };
    std::string source;
    if (p.source == 0) {
        // Low five bits are the preset, the next three the band: 0x43 gives preset 3, band 2,
        // shown as "LW 3" when the preset has no station name.
        source = GetTunerText(p.sourceDetail & 0x1F, (p.sourceDetail >> 5) & 0x07);
    } else if (p.source > 0 && p.source < kInputCodes) {
        source = kInputNames[p.source];
    }
    const TimerSourceConfig& config = m_window->GetSourceConfig();
    const char* label = !config.md ? "" : config.mdIsB ? "MD B" : "MD";
    const int deck = p.destinationDetail & 0x0F;
    char text[32] = {};
    std::string destination;
    // Deck 0 falls through to the plain input name "MD".
    if (p.destination == 4 && deck != 0) {
        if (deck == 15) {
            std::snprintf(text, sizeof text, "%s ALL", label);
        } else if (MdSlots() > 1) {
            std::snprintf(text, sizeof text, "%s %d", label, deck);
        } else {
            std::snprintf(text, sizeof text, "%s", label);
        }
        destination = text;
    } else if (p.destination >= 0 && p.destination < kInputCodes) {
        destination = kInputNames[p.destination];
    }
    std::string mode;
    if (p.destination == 4) {
        static const char* const kModes[] = {"STEREO", "LP2", "MONO", "LP4"};
        mode = kModes[(p.destinationDetail >> 6) & 0x03];
    }
    return {p.schedule >= 0 && p.schedule < 3 ? kScheduleNames[p.schedule] : "",
            weekday(p.startWeekday),
            ProgramTimeText(clock.flags, p.startHour, p.startMinute),
            weekday(p.endWeekday),
            ProgramTimeText(clock.flags, p.endHour, p.endMinute),
            source,
            destination,
            mode};
}
