// The program and clock dialogs as the user works them: times typed into
// the time fields, arrows pressed, menu items picked and the buttons clicked
// with the mouse; what reaches the simulated timer unit is asserted.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_store.h"
#include "tests/support/real_wait.h"
#include "tests/timer/timer_test_rig.h"
#include "timer/clock_dlg.h"
#include "timer/timer_play_view.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_rec_view.h"

namespace {

using timertest::Rig;

int VkOf(char c) {
    if (c == ' ') {
        return VK_SPACE;
    }
    return std::toupper(static_cast<unsigned char>(c));
}

// The caret put into the field with the mouse, its text selected and
// replaced by keys.
void Type(CSpinEdit& field, const std::string& text) {
    QWidget* inner = field.GetEdit().Inner();
    gui::test::Click(inner, 4, inner->height() / 2);
    gui::test::Key(inner, 'A', "\x01", Qt::ControlModifier);
    for (char c : text) {
        gui::test::Key(inner, VkOf(c), std::string(1, c).c_str());
    }
    gui::test::Pump();
}

// A press and release on a spin field's up or down arrow.
void Arrow(CSpinEdit& field, bool up) {
    const RECT r = field.GetClientRect();
    const int y = up ? 9 : r.Height() - 9;
    gui::test::Click(&field, r.Width() - 12, y);
    gui::test::Pump();
}

// The drop button pressed and released, the menu's item at position chosen.
void Pick(CDropDownField& field, int position) {
    gui::SetMenuScript([position](const gui::MenuTrackCall& call) -> UINT {
        return call.menu->GetMenuItemID(position);
    });
    const RECT button = field.GetDropButtonRect();
    const POINT at{button.left + 15, button.top + 4};
    QTimer::singleShot(0, &field, [&field, at] { gui::test::MouseUp(&field, at.x, at.y); });
    gui::test::MouseDown(&field, at.x, at.y);
    gui::test::Pump();
    gui::SetMenuScript(nullptr);
}

// Runs script in the dialog that a double click on a row of the view opens;
// whatever the script leaves open is cancelled.
void DoubleClickRow(Rig& rig, CTimerView& view, int row,
                    const std::function<void(CTimerProgramDlg&)>& script) {
    bool ran = false;
    Dialog::SetModalHook([&](Dialog& d) {
        if (ran) {
            return;
        }
        ran = true;
        auto* dlg = dynamic_cast<CTimerProgramDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        script(*dlg);
        if (d.GetSafeHwnd() != nullptr && d.IsWindowVisible()) {
            d.EndDialog(IDCANCEL);
        }
    });
    gui::test::DoubleClick(&view, 120, 18 * (row - 1) + 8);
    Dialog::SetModalHook(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(rig.window->IsDialogOpen());
}

std::size_t Written(Rig& rig, const std::array<std::uint8_t, 12>& program) {
    timertest::Bytes frame = {0x10, 0x00, 0x60, 0xC2, 0xD4};
    frame.insert(frame.end(), program.begin(), program.end());
    rig.PumpUntil([&] { return rig.Asked(frame) > 0; });
    return rig.Asked(frame);
}

std::size_t Writes(Rig& rig) {
    return rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4});
}

TEST(TimerDialogInput, TypedStartAndEndTimesAreBothSent) {
    // The window's clock is in the 12-hour format from 12.
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    // Play program 2: 7:30 to 8:00 AM from CD.
    DoubleClickRow(rig, *w.GetPlayView(), 2, [&](CTimerProgramDlg& d) {
        Type(d.GetStartField(), "10:00 PM");
        Type(d.GetEndField(), "11:00 PM");
        gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
    });
    EXPECT_EQ(Written(rig, {2, 1, 255, 22, 0, 255, 23, 0, 2, 0, 255, 255}), 1u);
    EXPECT_TRUE(rig.boxes.empty());

    // Record program 5: WEEKLY, MON 10:00 PM to 11:00 PM, AM 3 to MD in LP2.
    DoubleClickRow(rig, *w.GetRecView(), 2, [&](CTimerProgramDlg& d) {
        Type(d.GetStartField(), " 6:15 AM");
        Type(d.GetEndField(), "7:45 am");
        gui::test::ClickItem(&d, CTimerRecDlg::kMemoryId);
    });
    EXPECT_EQ(Written(rig, {5, 2, 1, 6, 15, 1, 7, 45, 0, 0x23, 4, 0x40}), 1u);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(TimerDialogInput, ATypedEndAloneIsKeptAndATypedStartAloneIsFollowed) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    DoubleClickRow(rig, *w.GetPlayView(), 2, [&](CTimerProgramDlg& d) {
        Type(d.GetEndField(), "9:10 AM");
        gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
    });
    EXPECT_EQ(Written(rig, {2, 1, 255, 7, 30, 255, 9, 10, 2, 0, 255, 255}), 1u);
    // Only the start typed: the end follows it, and equal times are refused.
    const std::size_t writes = Writes(rig);
    DoubleClickRow(rig, *w.GetPlayView(), 1, [&](CTimerProgramDlg& d) {
        Type(d.GetStartField(), "6:00 AM");
        gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
        EXPECT_EQ(d.GetEndField().GetText(), " 6:00 AM");
        EXPECT_TRUE(d.IsWindowVisible());
    });
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], ResourceStore::Get().LoadString(CTimerProgramDlg::kTextSameTimes));
    EXPECT_EQ(Writes(rig), writes);
}

TEST(TimerDialogInput, AnArrowStepsFromTheTypedTime) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    DoubleClickRow(rig, *w.GetPlayView(), 2, [&](CTimerProgramDlg& d) {
        Type(d.GetEndField(), "11:00 PM");
        Type(d.GetStartField(), "10:00 PM");
        // The caret after the minutes: the arrow steps the minutes.
        Arrow(d.GetStartField(), true);
        EXPECT_EQ(d.GetStartField().GetText(), "10:01 PM");
        EXPECT_EQ(d.GetEndField().GetText(), "11:00 PM");
        gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
    });
    EXPECT_EQ(Written(rig, {2, 1, 255, 22, 1, 255, 23, 0, 2, 0, 255, 255}), 1u);
}

TEST(TimerDialogInput, AScheduleChoiceKeepsTheWeekdaysTheFieldsShow) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    // Record program 4 holds nothing yet: both weekdays start at SUN.
    DoubleClickRow(rig, *w.GetRecView(), 1, [&](CTimerProgramDlg& base) {
        auto& d = dynamic_cast<CTimerRecDlg&>(base);
        Arrow(d.GetStartDayField(), true);
        Arrow(d.GetStartDayField(), true);
        EXPECT_EQ(d.GetStartDayField().GetText(), "TUE");
        Arrow(d.GetEndDayField(), false);
        EXPECT_EQ(d.GetEndDayField().GetText(), "SAT");
        Pick(d.GetScheduleField(), 2);  // WEEKLY
        EXPECT_EQ(d.GetScheduleField().GetText(), "WEEKLY");
        EXPECT_EQ(d.GetStartDayField().GetText(), "TUE");
        EXPECT_EQ(d.GetEndDayField().GetText(), "SAT");
        // DAILY blanks them; ONCE shows the days stepped before again.
        Pick(d.GetScheduleField(), 1);
        EXPECT_EQ(d.GetStartDayField().GetText(), "     ");
        Pick(d.GetScheduleField(), 0);
        EXPECT_EQ(d.GetStartDayField().GetText(), "TUE");
        EXPECT_EQ(d.GetEndDayField().GetText(), "SAT");
        Pick(d.GetScheduleField(), 2);
        Type(d.GetStartField(), "6:15 AM");
        Type(d.GetEndField(), "7:00 AM");
        Pick(d.GetSourceField(), 0);       // TUNER
        Pick(d.GetDestinationField(), 0);  // MD
        Pick(d.GetRecModeField(), 0);      // STEREO
        gui::test::ClickItem(&d, CTimerRecDlg::kMemoryId);
    });
    EXPECT_TRUE(rig.boxes.empty());
    EXPECT_EQ(Written(rig, {4, 2, 2, 6, 15, 6, 7, 0, 0, 0x1F, 4, 0x00}), 1u);
}

// The time the unit's clock stands at plus some minutes, as a 12-hour text.
std::string TimeText(const sim::TimerUnitState& t, int later) {
    const int minutes = (t.hour * 60 + t.minute + later) % (24 * 60);
    const int hour = minutes / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minutes % 60,
                  hour < 12 ? "AM" : "PM");
    return text;
}

TEST(TimerDialogInput, AProgramSetForTheNextMinutesPlaysItsSourceAndStops) {
    sim::Scenario s = timertest::TimerScenario();
    sim::Disc disc;
    disc.slot = 1;
    disc.seconds = {600, 600};
    s.cdDiscs = {disc};
    s.system.state[0] = 0x00;  // the tuner is on
    // A minute is 3 s here.
    Rig rig(s, 20.0);
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    // Play program 1 from CD, starting three minutes from now, for a minute.
    DoubleClickRow(rig, *w.GetPlayView(), 1, [&](CTimerProgramDlg& d) {
        const std::vector<std::string>& items = d.GetSourceItems();
        const auto cd = std::find(items.begin(), items.end(), "CD");
        ASSERT_NE(cd, items.end());
        Pick(d.GetSourceField(), static_cast<int>(cd - items.begin()));
        const sim::TimerUnitState now = rig.simulator.GetState().timer;
        Type(d.GetStartField(), TimeText(now, 3));
        Type(d.GetEndField(), TimeText(now, 4));
        gui::test::ClickItem(&d, CTimerPlayDlg::kMemoryId);
    });
    ASSERT_TRUE(rig.boxes.empty());
    ASSERT_TRUE(rig.PumpUntil([&] { return (w.GetProgrammedMask() & 0x01) != 0; }));
    // Switched on with its box.
    gui::test::Click(w.GetPlayView(), 10, 7);
    ASSERT_TRUE(rig.PumpUntil([&] { return (w.GetOnMask() & 0x01) != 0; }));
    // Switched on before its start: nothing plays yet.
    EXPECT_EQ(rig.simulator.GetState().cd.playState, 16);
    EXPECT_EQ(rig.simulator.GetState().timer.active, 0);
    auto active = [&] {
        BYTE mask = 0;
        w.GetMask(mask, 2);
        return mask;
    };
    // At the start the system goes over to CD, the changer plays, and the
    // unit reports the running program.
    // Waits on the system's clock: the unit's minutes pass on it whatever the
    // load (and twenty seconds of real time at the least).
    const int bound = 8 * 60000;
    EXPECT_TRUE(realwait::PumpUntil([&] { return active() != 0; }, bound, 20000));
    const sim::Scenario playing = rig.simulator.GetState();
    EXPECT_EQ(playing.cd.playState, 17);
    EXPECT_EQ(playing.cd.disc, 1);
    EXPECT_EQ(playing.system.state[0], 0x02);
    // The system unit's input report is a frame of its own, sent by its own
    // sender: waited for, not looked up.
    EXPECT_TRUE(realwait::PumpUntil(
        [&] {
            return rig.simulator.Log().Count(
                       sim::ToProgram({0x08, 0x00, 0x60, 0xC8, 0x70, 0x02})) >= 1;
        },
        60000, 20000));
    // At the end it stops and the system switches off, as a unit's timer
    // ends a program; a play program stays on for the next day.
    EXPECT_TRUE(realwait::PumpUntil([&] { return active() == 0; }, bound, 20000));
    // The state reads off before the unit's sender has sent its report: the
    // report itself is waited for.
    const sim::FrameMatch switchedOff = sim::ToProgram({0x04, 0x00, 0x60, 0xC8, 0x2F});
    EXPECT_TRUE(realwait::PumpUntil([&] { return rig.simulator.Log().Count(switchedOff) >= 1; },
                                    60000, 20000));
    const sim::Scenario after = rig.simulator.GetState();
    EXPECT_FALSE(after.system.poweredOn);
    EXPECT_EQ(after.cd.playState, 16);
    EXPECT_EQ(after.timer.onMask & 0x01, 0x01);
    EXPECT_EQ(rig.simulator.Log().Count(switchedOff), 1u);
}

TEST(TimerDialogInput, TheClockDialogTakesATypedTimeAndStepsFromIt) {
    sim::Scenario s = timertest::TimerScenario();
    s.timer.weekday = 4;
    Rig rig(s);
    CTimerWin& w = rig.Open();
    CClockDlg dialog(&w);
    Dialog::SetModalHook([&](Dialog& shown) {
        auto& d = static_cast<CClockDlg&>(shown);
        Type(d.GetTimeField(), "11:30 pm");
        Arrow(d.GetTimeField(), true);
        EXPECT_EQ(d.GetTimeField().GetText(), "11:31 PM");
        Arrow(d.GetWeekdayField(), true);
        gui::test::ClickItem(&d, CClockDlg::kOkId);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    Dialog::SetModalHook(nullptr);
    // Year, month and day and the further byte as the unit gave them.
    const sim::TimerUnitState t = rig.simulator.GetState().timer;
    const timertest::Bytes sent = {0x0C,
                                   0x00,
                                   0x60,
                                   0xC2,
                                   0x63,
                                   static_cast<std::uint8_t>(t.year >> 8),
                                   static_cast<std::uint8_t>(t.year),
                                   t.month,
                                   t.day,
                                   23,
                                   31,
                                   t.extra,
                                   5};
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.Asked(sent) == 1; }));
}

// Return, pressed in a field as a user does (the key with its text, to the
// field's own edit), takes the dialogs' OK operation: the typed text is read
// back, and in the program dialogs the end follows the start.
TEST(TimerDialogInput, ReturnInAFieldRunsTheEnterStep) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    auto pressReturn = [](CSpinEdit& field) {
        gui::test::Key(field.GetEdit().Inner(), VK_RETURN, "\r");
        gui::test::Pump();
    };
    // The end follows a typed start once Return has read it back.
    for (CTimerView* view :
         {static_cast<CTimerView*>(w.GetPlayView()), static_cast<CTimerView*>(w.GetRecView())}) {
        DoubleClickRow(rig, *view, 2, [&](CTimerProgramDlg& d) {
            Type(d.GetStartField(), "11:45 PM");
            pressReturn(d.GetStartField());
            EXPECT_EQ(d.GetEndField().GetText(), "11:45 PM");
        });
    }
    CClockDlg dialog(&w);
    Dialog::SetModalHook([&](Dialog& shown) {
        auto& d = static_cast<CClockDlg&>(shown);
        Type(d.GetTimeField(), "11:30 pm");
        pressReturn(d.GetTimeField());
        EXPECT_EQ(d.GetTimeField().GetText(), "11:30 PM");
        gui::test::ClickItem(&d, CClockDlg::kCancelId);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    Dialog::SetModalHook(nullptr);
}

}  // namespace
