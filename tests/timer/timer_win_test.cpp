// The Timer Window: the records it decodes, its placement, the clock line,
// and against the simulated timer unit its cache, its reports, its buttons
// and its refused sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "link/device_cmd.h"
#include "model/doc_view.h"
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "platform/core/log.h"
#include "platform/core/profile.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "platform/gui/tool_tip.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/timer/timer_test_rig.h"
#include "platform/gui/dialog.h"
#include "timer/timer_play_view.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_rec_view.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"
#include "ui/ui_app.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kTimerReply = 0xCA;

// ---------------------------------------------------------------------------
// Records.

TEST(TimerRecords, TheUnitInfoSourcesFormatAndClockAreDecoded) {
    const TimerUnitInfo info = DecodeTimerUnitInfo({0x01, 0xFF, 3, 0xFF, 5, 0xFF});
    EXPECT_TRUE(info.calendar);
    EXPECT_EQ(info.playRows, 3);
    EXPECT_EQ(info.recordRows, 5);
    EXPECT_FALSE(DecodeTimerUnitInfo({0xFE, 0, 1, 0, 2, 0}).calendar);

    // s0: tuner, CD, MD, tape B, tape A, CS/BS; s1 bit 5 MD is B; s3 bit 1 DVD.
    const TimerSourceConfig all = DecodeTimerSourceConfig({0xF5, 0x20, 0x00, 0x02, 0, 0});
    EXPECT_TRUE(all.tuner && all.cd && all.md && all.mdIsB && all.tapeB && all.tapeA && all.csBs &&
                all.dvd);
    const TimerSourceConfig some = DecodeTimerSourceConfig({0x0A, 0xDF, 0xFF, 0xFD, 0xFF, 0xFF});
    EXPECT_FALSE(some.tuner || some.cd || some.md || some.mdIsB || some.tapeB || some.tapeA ||
                 some.csBs || some.dvd);

    // The clock format reply's low nibble, four times, in flag bits 2 to 5.
    EXPECT_EQ(ClockFormatFlags(0x00), 0);
    EXPECT_EQ(ClockFormatFlags(0x01), 4);
    EXPECT_EQ(ClockFormatFlags(0xF2), 8);

    EXPECT_EQ(ReverseBits(0x01), 0x80);
    EXPECT_EQ(ReverseBits(0x1C), 0x38);
    EXPECT_EQ(ReverseBits(0xF0), 0x0F);

    // The 0x63 layout; the 0xD0 report's five bytes leave time and weekday.
    ClockSettings clock;
    clock.flags = 0x09;
    const BYTE full[] = {0x01, 0x07, 0xEA, 12, 18, 22, 5, 0x55, 5};
    DecodeClockBytes(full, 9, clock);
    EXPECT_EQ(clock.flags, 0x49);
    EXPECT_EQ(clock.year, 2026);
    EXPECT_EQ(clock.month, 12);
    EXPECT_EQ(clock.day, 18);
    EXPECT_EQ(clock.hour, 22);
    EXPECT_EQ(clock.minute, 5);
    EXPECT_EQ(clock.extra, 0x55);
    EXPECT_EQ(clock.weekday, 5);
    const BYTE date[] = {0x00, 0x07, 0xEB, 1, 1};
    DecodeClockBytes(date, 5, clock);
    EXPECT_EQ(clock.flags, 0x09);
    EXPECT_EQ(clock.year, 2027);
    EXPECT_EQ(clock.month, 1);
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.hour, 22);
    EXPECT_EQ(clock.minute, 5);
    EXPECT_EQ(clock.extra, 0x55);
    EXPECT_EQ(clock.weekday, 5);
}

TEST(TimerRecords, TheClockLineByFormatHourAndCalendar) {
    struct Case {
        BYTE format;
        BYTE hour;
        const char* text;
    } const cases[] = {
        {0, 0, " 0:07AM NOW"},  {0, 11, "11:07AM NOW"}, {0, 12, " 0:07PM NOW"},
        {0, 13, " 1:07PM NOW"}, {4, 0, "12:07AM NOW"},  {4, 11, "11:07AM NOW"},
        {4, 12, "12:07PM NOW"}, {4, 13, " 1:07PM NOW"}, {8, 0, " 0:07"},
        {8, 11, "11:07"},       {8, 12, "12:07"},       {8, 13, "13:07"},
        {12, 13, ""},
    };
    for (const Case& c : cases) {
        ClockSettings clock;
        clock.flags = static_cast<BYTE>(ClockSettings::kClockSet | c.format);
        clock.year = 2026;
        clock.month = 3;
        clock.day = 9;
        clock.hour = c.hour;
        clock.minute = 7;
        EXPECT_EQ(ClockLineText(clock), c.text) << int(c.format) << " " << int(c.hour);
        clock.flags |= ClockSettings::kCalendar;
        EXPECT_EQ(ClockLineText(clock), std::string("2026/3/9 ") + c.text)
            << int(c.format) << " " << int(c.hour);
    }
    ClockSettings unset;
    unset.flags = ClockSettings::kCalendar | 8;
    unset.hour = 10;
    EXPECT_EQ(ClockLineText(unset), "**** **:**");
}

TEST(TimerPlacement, TheStoredRectangleMustFitTheRowsAndTheScreen) {
    struct Case {
        const char* stored;
        int play;
        int record;
        RECT expected;
    } const cases[] = {
        // 141 + 20 x 8 = 301 high, 563 wide.
        {"40,50,603,351", 3, 5, {40, 50, 603, 351}},
        {"40, 50, 603, 351", 3, 5, {40, 50, 603, 351}},
        // Another height: the unit has other programs now.
        {"40,50,603,351", 2, 5, {100, 100, 663, 381}},
        {"40,50,603,331", 3, 5, {100, 100, 663, 401}},
        // Another width.
        {"40,50,604,351", 3, 5, {100, 100, 663, 401}},
        // Left or top at 0, or off the screen's origin.
        {"0,50,563,351", 3, 5, {100, 100, 663, 401}},
        {"40,0,603,301", 3, 5, {100, 100, 663, 401}},
        {"-563,50,0,351", 3, 5, {100, 100, 663, 401}},
        // Not four numbers.
        {"40,50,603", 3, 5, {100, 100, 663, 401}},
        {"", 0, 0, {100, 100, 663, 241}},
    };
    for (const Case& c : cases) {
        const RECT r = CTimerWin::PlacementFor(c.stored, c.play, c.record);
        EXPECT_EQ(r.left, c.expected.left) << c.stored;
        EXPECT_EQ(r.top, c.expected.top) << c.stored;
        EXPECT_EQ(r.right, c.expected.right) << c.stored;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.stored;
    }
}

// ---------------------------------------------------------------------------
// Against the simulated timer unit.

using timertest::Rig;
using timertest::TimerScenario;

TEST(TimerWindowSim, CreationAndEachShowingReadMasksProgramsAndClock) {
    Rig rig;
    const std::size_t startUp = rig.Asked({0x04, 0x00, 0x60, 0xC2, 0x22});
    CTimerWin& w = rig.Open();
    // Placement, then masks, unit information and clock with its format.
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0x22}), startUp + 2);
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2}), 1u);
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0x24}), 1u);
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0x23}), 1u);
    EXPECT_EQ(w.GetPlayRows(), 3);
    EXPECT_EQ(w.GetRecordRows(), 5);
    // The system unit's status 0x15: tuner, CD and MD.
    const TimerSourceConfig& sources = w.GetSourceConfig();
    EXPECT_TRUE(sources.tuner && sources.cd && sources.md);
    EXPECT_FALSE(sources.mdIsB || sources.tapeA || sources.tapeB || sources.dvd);
    EXPECT_EQ(w.GetOnMask(), 0x02);
    EXPECT_EQ(w.GetProgrammedMask(), 0x12);
    BYTE mask = 0;
    w.GetMask(mask, 1);
    EXPECT_EQ(mask, 0x48);  // programs 2 and 5 from bit 7 down
    w.GetMask(mask, 0);
    EXPECT_EQ(mask, 0x40);
    ClockSettings clock;
    clock.flags = 0x80;
    w.GetClockSettings(clock);
    EXPECT_EQ(clock.flags, 0x80 | ClockSettings::kClockSet | 4);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 45);
    EXPECT_EQ(clock.year, 2026);
    // The programs come with the showing: the programmed ones only.
    TimerProgram program;
    ASSERT_TRUE(w.CopyProgram(program, 2));
    EXPECT_EQ(program.number, 0);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3}), 0u);
    w.ShowWindow(SW_SHOW);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3, 0x02}), 1u);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3, 0x05}), 1u);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3}), 2u);
    ASSERT_TRUE(w.CopyProgram(program, 2));
    EXPECT_EQ(program.startHour, 7);
    EXPECT_EQ(program.source, 2);
    ASSERT_TRUE(w.CopyProgram(program, 5));
    EXPECT_EQ(program.destinationDetail, 0x41);
    EXPECT_FALSE(w.CopyProgram(program, 9));
    EXPECT_FALSE(w.CopyProgram(program, 0));
    // Hiding reads them all again.
    rig.simulator.Modify([](sim::Scenario& s) {
        s.timer.programs[1][3] = 6;
        s.timer.minute = 50;
    });
    w.ShowWindow(SW_HIDE);
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2}), 3u);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3}), 4u);
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0x24}), 3u);
    ASSERT_TRUE(w.CopyProgram(program, 2));
    EXPECT_EQ(program.startHour, 6);
    w.GetClockSettings(clock);
    EXPECT_EQ(clock.minute, 50);
    // The views are panes placed by the rows, with no selected row.
    ASSERT_NE(w.GetPlayView(), nullptr);
    ASSERT_NE(w.GetRecView(), nullptr);
    EXPECT_EQ(w.GetPlayView()->GetSelectedRow(), 0);
    EXPECT_EQ(w.GetRecView()->GetSelectedRow(), 0);
    RECT r;
    w.GetPlayView()->GetWindowRect(&r);
    w.ScreenToClient(&r);
    EXPECT_EQ(r.top, 81);
    EXPECT_EQ(r.Height(), 18 * 3 + 3);
    EXPECT_EQ(r.Width(), 563 - 18 - 200);
    w.GetRecView()->GetWindowRect(&r);
    w.ScreenToClient(&r);
    EXPECT_EQ(r.top, 128 + 18 * 3);
    EXPECT_EQ(r.Height(), 18 * 5 + 3);
    EXPECT_EQ(r.right, 563 - 16);
}

TEST(TimerWindowSim, AFailedRequestLeavesTheCacheAsItWas) {
    Rig rig;
    rig.simulator.SetRefusal(0xC2, 0x24, 0x0F);
    rig.simulator.SetRefusal(0xC0, 0x22, 0x0F);
    CTimerWin& w = rig.Open();
    // Without the system unit's status no input is a timer source.
    EXPECT_FALSE(w.GetSourceConfig().tuner || w.GetSourceConfig().cd || w.GetSourceConfig().md);
    ClockSettings clock;
    w.GetClockSettings(clock);
    // The format still came; the clock did not.
    EXPECT_EQ(clock.flags, 4);
    EXPECT_EQ(clock.hour, 0);
    EXPECT_EQ(w.ReadClockSettings(), -10001);
    EXPECT_EQ(w.GetProgrammedMask(), 0x12);
    rig.simulator.SetRefusal(0xC2, 0xD2, 0x0F);
    EXPECT_NE(w.RefreshMasks(), 0);
    EXPECT_EQ(w.GetProgrammedMask(), 0x12);
    rig.simulator.SetRefusal(0xC2, 0xD3, 0x0F);
    TimerProgram program;
    program.startHour = 99;
    EXPECT_NE(w.ReadProgram(program, 2), 0);
    EXPECT_EQ(program.startHour, 99);
}

TEST(TimerWindowSim, AProgramReplyIsStoredUnderItsOwnNumber) {
    Rig rig;
    // The unit answers the request for program 2 with program 5, as when
    // the report of another program ends the wait.
    rig.simulator.Modify([](sim::Scenario& s) {
        s.timer.programs[1] = {5, 2, 1, 21, 15, 1, 22, 0, 0, 0x23, 4, 0x41};
    });
    CTimerWin& w = rig.Open();
    EXPECT_EQ(w.RefreshProgram(2), 0);
    TimerProgram program;
    w.CopyProgram(program, 2);
    EXPECT_EQ(program.number, 0);
    w.CopyProgram(program, 5);
    EXPECT_EQ(program.number, 5);
    EXPECT_EQ(program.startHour, 21);
    // Numbers outside 1 to 8 are not asked for.
    const std::size_t asked = rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3});
    EXPECT_EQ(w.RefreshProgram(9), 0);
    EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD3}), asked);
}

TEST(TimerWindowSim, ReportsUpdateTheCacheAndTheViews) {
    Rig rig;
    CTimerWin& w = rig.Open();
    // A program written: the unit reports it and its masks.
    TimerProgram program{3, 1, 255, 6, 0, 255, 6, 30, 0, 0x01, 255, 255};
    EXPECT_EQ(w.SetProgram(program), 0);
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.views.updates >= 2; }));
    TimerProgram cached;
    w.CopyProgram(cached, 3);
    EXPECT_EQ(cached.endMinute, 30);
    EXPECT_EQ(cached.sourceDetail, 1);
    EXPECT_EQ(w.GetProgrammedMask(), 0x16);
    BYTE mask = 0;
    w.GetMask(mask, 1);
    EXPECT_EQ(mask, 0x68);
    EXPECT_EQ(
        rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4, 3, 1, 255, 6, 0, 255, 6, 30, 0, 1, 255, 255}), 1u);
    // A program switched on: the masks come back reported.
    const int before = rig.views.updates;
    EXPECT_EQ(w.SetOnMask(0x06), 0);
    EXPECT_TRUE(rig.PumpUntil([&] { return w.GetOnMask() == 0x06; }));
    EXPECT_EQ(rig.views.updates, before + 1);
    w.GetMask(mask, 0);
    EXPECT_EQ(mask, 0x60);
    // A program report outside 1 to 8 changes nothing.
    rig.simulator.SendReport(kTimerReply, 0xD3, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    rig.simulator.SendReport(kTimerReply, 0xD2, {0x06, 0x16, 0x01, 0x00});
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.views.updates == before + 2; }));
    BYTE active = 0;
    w.GetMask(active, 2);
    EXPECT_EQ(active, 0x80);
    // The clock set through the window comes back as the unit's report.
    ClockSettings clock;
    w.GetClockSettings(clock);
    clock.hour = 7;
    clock.minute = 5;
    clock.weekday = 2;
    EXPECT_EQ(w.SetClockSettings(clock), 0);
    EXPECT_TRUE(rig.PumpUntil([&] {
        ClockSettings now;
        w.GetClockSettings(now);
        return now.hour == 7 && now.minute == 5;
    }));
    EXPECT_EQ(rig.simulator.GetState().timer.hour, 7);
}

TEST(TimerWindowSim, AProgramReportShortOfTwelveBytesIsDroppedAndLogged) {
    std::vector<std::string> lines;
    logs::SetSink([&](const std::string& line) { lines.push_back(line); });
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    const int before = rig.views.updates;
    // Program 2 without its last byte, then the masks as a mark.
    rig.simulator.SendReport(kTimerReply, 0xD3, {2, 1, 255, 9, 0, 255, 10, 0, 2, 1, 255});
    rig.simulator.SendReport(kTimerReply, 0xD2, {0x02, 0x12, 0x00, 0x00});
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.views.updates == before + 1; }));
    gui::test::Pump();
    EXPECT_EQ(rig.views.updates, before + 1);
    TimerProgram cached;
    w.CopyProgram(cached, 2);
    EXPECT_EQ(cached.startHour, 7);
    EXPECT_EQ(cached.startMinute, 30);
    EXPECT_EQ(cached.endHour, 8);
    EXPECT_EQ(cached.sourceDetail, 1);
    logs::SetSink(nullptr);
    // One line says so, whatever else was logged meanwhile.
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("program report of 11 bytes") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    // A whole one is stored.
    rig.simulator.SendReport(kTimerReply, 0xD3, {2, 1, 255, 9, 0, 255, 10, 0, 2, 1, 255, 255});
    EXPECT_TRUE(rig.PumpUntil([&] {
        w.CopyProgram(cached, 2);
        return cached.startHour == 9;
    }));
}

TEST(TimerWindowSim, TheClockLineIsRedrawnOnlyWhenTheTimeOrDateChanges) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    gui::test::Pump();
    constexpr int kX = 91 + 2;
    constexpr int kY = 27 + 6;
    auto mark = [&] {
        Dc* dc = w.GetDC();
        dc->FillSolidRect(RECT{91, 27, 200, 40}, 0x0000FF);
        w.ReleaseDC(dc);
    };
    auto marked = [&] { return rig.Pixel(kX, kY) == 0xFF0000u; };
    auto report = [&](std::uint8_t code, Bytes data) {
        const int seen = w.NotificationsSeen();
        rig.simulator.SendReport(kTimerReply, code, std::move(data));
        EXPECT_TRUE(rig.PumpUntil([&] { return w.NotificationsSeen() > seen; }));
    };
    mark();
    ASSERT_TRUE(marked());
    // The weekday alone (and the further byte): nothing is drawn.
    report(0x63, {0x01, 0x07, 0xEA, 1, 1, 13, 45, 0x11, 5});
    EXPECT_TRUE(marked());
    // The date report carries no time: the time stays and the line is drawn.
    report(0xD0, {0x01, 0x07, 0xEA, 1, 2});
    EXPECT_FALSE(marked());
    ClockSettings clock;
    w.GetClockSettings(clock);
    EXPECT_EQ(clock.day, 2);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 45);
    EXPECT_EQ(clock.extra, 0x11);
    EXPECT_EQ(clock.weekday, 5);
    mark();
    report(0x63, {0x01, 0x07, 0xEA, 1, 2, 13, 46, 0x11, 5});
    EXPECT_FALSE(marked());
    // A shorter line leaves nothing of the longer one: the whole line is
    // cleared (here the clock becomes unset).
    Dc* dc = w.GetDC();
    dc->FillSolidRect(RECT{91, 27, 215, 40}, 0x0000FF);
    w.ReleaseDC(dc);
    report(0x63, {0x00, 0x07, 0xEA, 1, 2, 13, 46, 0x11, 5});
    for (int x = 91; x < 215; x += 4) {
        EXPECT_NE(rig.Pixel(x, 28), 0xFF0000u) << x;
    }
}

TEST(TimerWindowSim, TheUnitsClockRunsAndIsReportedEachMinute) {
    sim::Scenario s = TimerScenario();
    s.timer.reports = true;
    s.timer.hour = 23;
    s.timer.minute = 59;
    s.timer.status[0] = 0x01;  // a calendar clock
    Rig rig(s, 100.0);
    CTimerWin& w = rig.Open();
    // At midnight the date report and the minute's clock report.
    EXPECT_TRUE(rig.PumpUntil([&] {
        ClockSettings now;
        w.GetClockSettings(now);
        return now.day == 2 && now.hour == 0 && now.minute == 0;
    }));
    ClockSettings now;
    w.GetClockSettings(now);
    EXPECT_EQ(now.weekday, 5);
    EXPECT_NE(now.flags & ClockSettings::kCalendar, 0);
    EXPECT_GE(rig.simulator.Log().Count(sim::ToProgram({0x09, 0x00, 0x60, kTimerReply, 0xD0})), 1u);
}

TEST(TimerWindowSim, TimerSetWhileATimerRunsIsRefused) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    w.GetRecView()->SetSelectedRow(2);
    // The unit reports the running program; the report and the reply to the
    // button's request share a code, so the report is let in first.
    auto setActive = [&](std::uint8_t active) {
        rig.simulator.TimerSetActive(active);
        EXPECT_TRUE(rig.PumpUntil([&] {
            BYTE mask = 0;
            w.GetMask(mask, 2);
            return (mask != 0) == (active != 0);
        }));
    };
    setActive(1);
    const std::size_t asked = rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2});
    rig.Press({CTimerWin::kTimerSetAt.x + 5, CTimerWin::kTimerSetAt.y + 5});
    // The masks are read again at the release.
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2}), asked + 1);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], ResourceStore::Get().LoadString(CTimerWin::kTextTimerActive));
    EXPECT_FALSE(w.IsDialogOpen());
    // Idle again: no box; the selected record row's dialog opens for
    // program 5, and the window knows it while it is open.
    setActive(0);
    int opened = 0;
    bool openWhileShown = false;
    Dialog::SetModalHook([&](Dialog& d) {
        if (auto* rec = dynamic_cast<CTimerRecDlg*>(&d); rec != nullptr && opened++ == 0) {
            EXPECT_EQ(rec->GetProgram().number, 5);
            openWhileShown = w.IsDialogOpen() != FALSE;
            d.EndDialog(IDCANCEL);
        }
    });
    rig.Press({CTimerWin::kTimerSetAt.x + 5, CTimerWin::kTimerSetAt.y + 5});
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(rig.boxes.size(), 1u);
    EXPECT_FALSE(w.IsDialogOpen());
}

TEST(TimerWindowSim, TheSelectedRowNamesTheProgramToEdit) {
    Rig rig;
    CTimerWin& w = rig.Open();
    struct Case {
        int playRow;
        int recordRow;
        int program;
    } const cases[] = {
        {0, 0, 0},
        {1, 0, 1},
        {3, 0, 3},
        {0, 1, 4},
        {0, 5, 8},
        {2, 3, 6},
        // Rows beyond the unit's programs name none.
        {4, 0, 0},
        {2, 6, 2},
    };
    for (const Case& c : cases) {
        w.GetPlayView()->SetSelectedRow(c.playRow);
        w.GetRecView()->SetSelectedRow(c.recordRow);
        EXPECT_EQ(w.GetSelectedProgram(), c.program) << c.playRow << " " << c.recordRow;
    }
    // Without a selected row nothing opens.
    w.GetPlayView()->SetSelectedRow(0);
    w.GetRecView()->SetSelectedRow(0);
    w.EditProgram();
    EXPECT_FALSE(w.IsDialogOpen());
}

TEST(TimerWindowSim, TheCloseButtonReleasedOutsideStillHides) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    ASSERT_TRUE(w.IsWindowVisible());
    const RECT close = CTimerWin::CloseRectIn(w.GetClientRect());
    EXPECT_EQ(close.left, 563 - 24);
    EXPECT_EQ(close.top, 9);
    // Held while the cursor leaves the button, released far from it.
    int rounds = 0;
    rig.hold = [&] {
        if (rounds++ == 1) {
            POINT outside{300, 200};
            w.ClientToScreen(&outside);
            gui::SetCursorPos(outside.x, outside.y);
        }
        return rounds < 4;
    };
    rig.Press({close.left + 3, close.top + 3});
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_GE(rounds, 4);
}

TEST(TimerWindowSim, SizesRefusedTooltipsAndThePlacementKept) {
    Rig rig;
    profile::WriteProfileString("SubWindow\\Position", "Timer", "30,40,593,341");
    CTimerWin& w = rig.Open();
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.Height(), 301);
    // A flat window is refused; another size is taken.
    w.MoveWindow(30, 40, 563, 20);
    w.GetWindowRect(&r);
    EXPECT_EQ(r.Height(), 301);
    w.MoveWindow(60, 70, 563, 301);
    w.GetWindowRect(&r);
    EXPECT_EQ(r.left, 60);
    // The tooltips' texts come from the string table.
    ASSERT_NE(w.GetToolTip(), nullptr);
    EXPECT_EQ(w.GetToolTip()->TextAt({563 - 20, 12}), "Close button");
    EXPECT_EQ(w.GetToolTip()->TextAt({230, 20}), "TIMER SET button");
    EXPECT_EQ(w.GetToolTip()->TextAt({100, 200}), "");
    // The rectangle of the last mouse move is stored when the window goes.
    w.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    rig.relay.timer = nullptr;
    w.DestroyWindow();
    rig.window.reset();
    EXPECT_EQ(profile::GetProfileString("SubWindow\\Position", "Timer", ""), "60,70,623,371");
}

}  // namespace
