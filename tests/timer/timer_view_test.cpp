// The timer window's program views against the simulated timer unit: the
// texts of their rows, the ON/OFF box sent to the unit, the one selection
// the two views share, the double click, and a picture of the window.
#include <gtest/gtest.h>

#include <QPixmap>

#include "model/md_deck.h"
#include "platform/gui/resource_store.h"
#include "tests/support/test_pictures.h"
#include "tests/timer/timer_test_rig.h"
#include "timer/timer_play_view.h"
#include "timer/timer_rec_view.h"

namespace {

using timertest::Bytes;
using timertest::Rig;
using timertest::TimerScenario;

using Program = std::array<std::uint8_t, 12>;

// The window with these programs read from the unit.
void Load(Rig& rig, int number, const Program& program) {
    rig.simulator.Modify([&](sim::Scenario& s) {
        s.timer.programs[static_cast<std::size_t>(number - 1)] = program;
        s.timer.programmedMask |= static_cast<std::uint8_t>(1u << (number - 1));
    });
    rig.window->RefreshMasks();
    rig.window->RefreshProgram(number);
}

TEST(TimerViewSim, PlayRowsShowTimesInTheClocksFormatAndTheSource) {
    Rig rig;
    CTimerWin& w = rig.Open();
    CTimerPlayView& view = *w.GetPlayView();
    struct Case {
        std::uint8_t source, detail;
        const char* text;
    } const cases[] = {
        {0, 0x1F, "TUNER"}, {0, 0x03, "FM 3"}, {0, 0x00, "FM 1"}, {0, 0x25, "AM 5"},
        {0, 0x47, "LW 7"},  {0, 0x62, "MW 2"}, {0, 0x81, "SW 1"}, {0, 0x7F, "TUNER"},
        {0, 0xA4, "TUNER"}, {2, 0, "CD"},      {2, 3, "CD 3"},    {25, 2, "DVD 2"},
        {25, 0, "DVD"},     {4, 0, "MD"},      {4, 15, "MD ALL"}, {4, 2, "MD 2"},
        {5, 0, "TAPE"},     {6, 0, "TAPE"},    {7, 0, "CS/BS"},   {3, 0, ""},
        {14, 0, "MS"},      {26, 0, ""},       {255, 0, ""},
    };
    for (const Case& c : cases) {
        Load(rig, 1, {1, 1, 255, 7, 30, 255, 8, 5, c.source, c.detail, 255, 255});
        const std::vector<std::string> texts = view.RowTexts(1);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[2], c.text) << int(c.source) << " " << int(c.detail);
    }
    // Clock format 4 (the unit's 1): hours 12, 1 to 11.
    struct Time {
        std::uint8_t hour;
        const char* text;
    } const times[] = {{0, "12:05 AM"}, {7, " 7:05 AM"}, {12, "12:05 PM"}, {23, "11:05 PM"}};
    for (const Time& t : times) {
        Load(rig, 3, {3, 1, 255, t.hour, 5, 255, 0, 0, 2, 0, 255, 255});
        EXPECT_EQ(view.RowTexts(3)[0], t.text) << int(t.hour);
    }
    // Format 0 and 8 as the window's clock has them.
    rig.simulator.Modify([](sim::Scenario& s) { s.timer.clockFormat = 0; });
    w.ReadClockSettings();
    EXPECT_EQ(view.RowTexts(3)[0], "11:05 PM");
    Load(rig, 3, {3, 1, 255, 0, 5, 255, 0, 0, 2, 0, 255, 255});
    EXPECT_EQ(view.RowTexts(3)[0], " 0:05 AM");
    rig.simulator.Modify([](sim::Scenario& s) { s.timer.clockFormat = 2; });
    w.ReadClockSettings();
    EXPECT_EQ(view.RowTexts(3)[1], " 0:00");
    // A program that holds no settings shows nothing.
    EXPECT_TRUE(view.RowTexts(2).size() == 3u);
    rig.simulator.Modify([](sim::Scenario& s) { s.timer.programmedMask = 0; });
    w.RefreshMasks();
    EXPECT_TRUE(view.RowTexts(2).empty());
}

TEST(TimerViewSim, RecordRowsShowScheduleWeekdaysDestinationAndMode) {
    Rig rig;
    CTimerWin& w = rig.Open();
    CTimerRecView& view = *w.GetRecView();
    using Texts = std::vector<std::string>;
    struct Case {
        Program program;
        Texts texts;
    } const cases[] = {
        {{4, 2, 1, 22, 0, 1, 23, 0, 0, 0x23, 4, 0x41},
         {"WEEKLY", "MON", "10:00 PM", "MON", "11:00 PM", "AM 3", "MD", "LP2"}},
        // DAILY: no weekdays (255).
        {{4, 1, 255, 6, 0, 255, 6, 30, 0, 0x1F, 5, 255},
         {"DAILY", "", " 6:00 AM", "", " 6:30 AM", "TUNER", "TAPE", ""}},
        {{4, 0, 6, 12, 0, 0, 0, 15, 7, 0, 4, 0x8F},
         {"ONCE", "SAT", "12:00 PM", "SUN", "12:15 AM", "CS/BS", "MD ALL", "MONO"}},
        // Deck 0 is the only deck; 255 no destination.
        {{4, 0, 2, 1, 0, 2, 2, 0, 0, 0x09, 4, 0xC0},
         {"ONCE", "TUE", " 1:00 AM", "TUE", " 2:00 AM", "FM 9", "MD", "LP4"}},
        {{4, 3, 7, 1, 0, 9, 2, 0, 30, 0, 255, 0}, {"", "", " 1:00 AM", "", " 2:00 AM", "", "", ""}},
    };
    for (const Case& c : cases) {
        Load(rig, 4, c.program);
        EXPECT_EQ(view.RowTexts(1), c.texts) << c.texts[0] << " " << c.texts[6];
    }
    // Deck A is a one-slot deck here: a deck number shows the label alone.
    ASSERT_NE(rig.doc.GetMdDeckA(), nullptr);
    EXPECT_LE(rig.doc.GetMdDeckA()->GetSlotCount(), 1);
    Load(rig, 8, {8, 0, 1, 1, 0, 1, 2, 0, 0, 0x1F, 4, 0x03});
    EXPECT_EQ(view.RowTexts(5)[6], "MD");
    EXPECT_EQ(view.RowTexts(5)[7], "STEREO");
    EXPECT_TRUE(view.RowTexts(2).size() == 8u);  // program 5 of the scenario
    EXPECT_TRUE(view.RowTexts(3).empty());
}

TEST(TimerViewSim, TheBoxSwitchesAProgrammedProgramAndOnlyOneGroupRuns) {
    // Programs 2 and 5 hold settings; program 2 is on.
    struct Case {
        const char* name;
        std::uint8_t on;
        bool record;
        POINT at;
        int sent;  // the 0xD5 byte, -1 for none
        int playRow, recordRow;
    } const cases[] = {
        {"play 2 off", 0x02, false, {10, 24}, 0x00, 2, 0},
        {"play 2 off, record 5 stays", 0x12, false, {10, 24}, 0x10, 2, 0},
        {"play 2 on, record 5 off", 0x10, false, {10, 24}, 0x02, 2, 0},
        // Not programmed: nothing sent, but the play view's row is selected.
        {"play 1", 0x02, false, {10, 7}, -1, 1, 0},
        {"record 5 on, play off", 0x02, true, {10, 25}, 0x10, 0, 0},
        {"record 5 off", 0x12, true, {10, 25}, 0x02, 0, 0},
        {"record 4", 0x02, true, {10, 7}, -1, 0, 0},
        // Beside the box: no switch.
        {"record beside", 0x02, true, {25, 25}, -1, 0, 2},
        // Below the last row: nothing switched or selected.
        {"play below", 0x02, false, {10, 3 * 18 + 1}, -1, 0, 0},
        {"record below", 0x02, true, {30, 5 * 18 + 1}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        sim::Scenario s = TimerScenario();
        s.timer.onMask = c.on;
        Rig rig(s);
        CTimerWin& w = rig.Open();
        w.ShowWindow(SW_SHOW);
        CTimerView* view = c.record ? static_cast<CTimerView*>(w.GetRecView()) : w.GetPlayView();
        EXPECT_TRUE(gui::test::UserClicks(view, c.at.x, c.at.y, 1)) << c.name;
        if (c.sent < 0) {
            // Nothing is awaited of the unit: a request would be seen by now.
            gui::test::Pump();
            EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD5}), 0u) << c.name;
        } else {
            // No reply is awaited; the unit reports the mask, and the views show it.
            EXPECT_TRUE(rig.PumpUntil([&] { return w.GetOnMask() == c.sent; })) << c.name;
            EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD5}), 1u) << c.name;
            EXPECT_EQ(rig.Asked({0x05, 0x00, 0x60, 0xC2, 0xD5, std::uint8_t(c.sent)}), 1u)
                << c.name;
            EXPECT_EQ(rig.simulator.GetState().timer.onMask, c.sent) << c.name;
        }
        EXPECT_EQ(w.GetPlayView()->GetSelectedRow(), c.playRow) << c.name;
        EXPECT_EQ(w.GetRecView()->GetSelectedRow(), c.recordRow) << c.name;
    }
}

TEST(TimerViewSim, OneSelectionAcrossBothViewsAndTheDoubleClick) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    CTimerPlayView& play = *w.GetPlayView();
    CTimerRecView& rec = *w.GetRecView();
    auto click = [](CTimerView& v, int x, int y) {
        EXPECT_TRUE(gui::test::UserClicks(&v, x, y, 1));
    };
    click(play, 100, 30);
    EXPECT_EQ(play.GetSelectedRow(), 2);
    EXPECT_EQ(w.GetSelectedProgram(), 2);
    // The selected row's band is drawn light.
    gui::test::Pump();
    EXPECT_EQ(play.BackBuffer().pixel(300, 18 + 12) & 0xFFFFFFu, 0x92ABD7u);
    EXPECT_EQ(play.BackBuffer().pixel(300, 12) & 0xFFFFFFu, 0x354195u);
    // A row of the record view takes the selection from the play view.
    click(rec, 100, 60);
    EXPECT_EQ(rec.GetSelectedRow(), 4);
    EXPECT_EQ(play.GetSelectedRow(), 0);
    EXPECT_EQ(w.GetSelectedProgram(), 7);
    gui::test::Pump();
    EXPECT_EQ(play.BackBuffer().pixel(300, 18 + 12) & 0xFFFFFFu, 0x354195u);
    click(play, 100, 5);
    EXPECT_EQ(rec.GetSelectedRow(), 0);
    EXPECT_EQ(play.GetSelectedRow(), 1);

    // A double click on the row head does nothing; elsewhere the masks are
    // read again, and while a program runs the box says so.
    rig.simulator.TimerSetActive(1);
    EXPECT_TRUE(rig.PumpUntil([&] {
        BYTE active = 0;
        w.GetMask(active, 2);
        return active != 0;
    }));
    const std::size_t asked = rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2});
    EXPECT_TRUE(gui::test::UserClicks(&play, 20, 5, 2));
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2}), asked);
    EXPECT_TRUE(rig.boxes.empty());
    EXPECT_TRUE(gui::test::UserClicks(&play, 100, 5, 2));
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xC2, 0xD2}), asked + 1);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], ResourceStore::Get().LoadString(CTimerWin::kTextTimerActive));
    EXPECT_FALSE(w.IsDialogOpen());
}

TEST(TimerViewSim, PictureOfTheWindowWithItsPrograms) {
    sim::Scenario s = TimerScenario();
    s.timer.programs[0] = {1, 1, 255, 6, 30, 255, 7, 0, 0, 0x1F, 255, 255};
    s.timer.programs[2] = {3, 1, 255, 18, 0, 255, 19, 15, 4, 15, 255, 255};
    s.timer.programs[3] = {4, 0, 3, 20, 0, 3, 21, 0, 0, 0x25, 4, 0x80};
    s.timer.programs[5] = {6, 1, 255, 7, 0, 255, 7, 45, 7, 0, 4, 0x00};
    s.timer.programmedMask = 0x3F;
    s.timer.onMask = 0x02;
    Rig rig(s);
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    EXPECT_TRUE(gui::test::UserClicks(w.GetPlayView(), 100, 23, 1));
    gui::test::Pump();
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(testpictures::Save(shot, "timer-window-programs").isEmpty());
    // The words PLAY and REC stand on the window's own grey: no box of
    // another grey after them.
    for (const QRect label : {QRect(14, 48, 64, 15), QRect(14, 97 + 18 * 3, 66, 11)}) {
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                EXPECT_NE(shot.pixel(x, y) & 0xFFFFFFu, 0xC9C9C9u) << x << "," << y;
            }
        }
    }
    // The headings stand whole above their lists: their black ends two
    // pixels above the list's top line.
    for (const Wnd* view :
         {static_cast<const Wnd*>(w.GetPlayView()), static_cast<const Wnd*>(w.GetRecView())}) {
        const int top = view->mapTo(&w, QPoint(0, 0)).y();
        int last = -1;
        for (int y = top - 14; y <= top; ++y) {
            for (int x = 16; x < view->mapTo(&w, QPoint(0, 0)).x() + view->width(); ++x) {
                if ((shot.pixel(x, y) & 0xFFFFFFu) == 0) {
                    last = y;
                }
            }
        }
        EXPECT_GE(last, top - 14) << "no heading over the list at " << top;
        EXPECT_LE(last, top - 2) << "a heading reaches the list at " << top;
    }
    // The lines between the rows start at the row heads, not left of them.
    for (Wnd* view : {static_cast<Wnd*>(w.GetPlayView()), static_cast<Wnd*>(w.GetRecView())}) {
        const QImage& rows = view->BackBuffer();
        for (int y = 18; y < view->height() - 18; y += 18) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_NE(rows.pixel(x, y) & 0xFFFFFFu, 0x7381BEu) << x << "," << y;
            }
        }
    }
    // The play view's selected row and a record row in their colours.
    EXPECT_EQ(w.GetPlayView()->BackBuffer().pixel(250, 30) & 0xFFFFFFu, 0x92ABD7u);
    EXPECT_EQ(w.GetRecView()->BackBuffer().pixel(250, 30) & 0xFFFFFFu, 0x354195u);
}

}  // namespace
