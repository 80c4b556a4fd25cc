// The timer window's program dialogs against the simulated units: the
// source menu by the system's configuration, the program each choice sends
// (0xD4), the end time following the start, the checks, the tape deck's
// configuration, and pictures.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>

#include <QPixmap>

#include "model/md_deck.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/timer/timer_test_rig.h"
#include "timer/timer_play_view.h"
#include "timer/timer_program_dlg.h"
#include "timer/timer_rec_view.h"
#include "ui/drop_down_field.h"
#include "tests/support/drop_down_choice.h"

namespace {

using timertest::Bytes;
using timertest::Rig;
using timertest::TimerScenario;

// FM 20, AM 10 and MW 4 presets, SW 4 as well when asked; a tape unit that
// is a double deck.
sim::Scenario PresetScenario(bool sw = false) {
    sim::Scenario s = TimerScenario();
    s.tuner.info = {0x00, 0x00, std::uint8_t(sw ? 0x02 : 0x00), 0x20, 0x5A, 0x00, 0x00};
    s.units |= sim::kUnitA4;
    s.tape.status[0] = 0x02;
    // Tuner, CD, MD, tape B and A, CS/BS.
    s.system.status[0] = 0xF5;
    return s;
}

struct Hook {
    explicit Hook(std::function<void(CTimerProgramDlg&)> act, bool close = true) {
        Dialog::SetModalHook([this, act, close](Dialog& d) {
            if (ran) {
                return;
            }
            ran = true;
            auto* dlg = dynamic_cast<CTimerProgramDlg*>(&d);
            ASSERT_NE(dlg, nullptr);
            act(*dlg);
            // Whatever the action left open ends here.
            if (close && d.GetSafeHwnd() != nullptr && d.IsWindowVisible()) {
                d.EndDialog(IDCANCEL);
            }
        });
    }
    ~Hook() { Dialog::SetModalHook(nullptr); }
    bool ran = false;
};

void SetTime(CTimeEdit& field, int hour, int minute) {
    ClockSettings c;
    c.flags = 8;
    field.GetTime(c);
    c.hour = static_cast<BYTE>(hour);
    c.minute = static_cast<BYTE>(minute);
    field.SetTime(c);
    field.UpdateText();
}

using droptest::ChooseFromDropDown;

// The start field stepped, as its arrows tell the dialog.
void StepStart(CTimerProgramDlg& d, int hour, int minute) {
    SetTime(d.GetStartField(), hour, minute);
    d.SendMessage(WM_USER + 6, 0, 0);
}
void StepEnd(CTimerProgramDlg& d, int hour, int minute) {
    SetTime(d.GetEndField(), hour, minute);
    d.SendMessage(WM_USER + 6, 0, 0);
}
void Choose(CTimerProgramDlg& d, int index) {
    ChooseFromDropDown(d.GetSourceField(), CMenuDropDownEdit::kFirstId + static_cast<UINT>(index));
}
// Opens the play dialog of a row and acts on it.
void RunPlay(Rig& rig, int row, const std::function<void(CTimerProgramDlg&)>& act) {
    Hook hook(act);
    rig.window->GetRecView()->SetSelectedRow(0);
    rig.window->GetPlayView()->SetSelectedRow(row);
    rig.window->EditProgram();
    EXPECT_TRUE(hook.ran);
    EXPECT_FALSE(rig.window->IsDialogOpen());
}

Bytes WriteOf(const std::array<std::uint8_t, 12>& program) {
    Bytes frame = {0x10, 0x00, 0x60, 0xC2, 0xD4};
    frame.insert(frame.end(), program.begin(), program.end());
    return frame;
}

// How often the unit saw the program written; no reply is awaited, so the
// frame is waited for.
std::size_t Written(Rig& rig, const std::array<std::uint8_t, 12>& program) {
    rig.PumpUntil([&] { return rig.Asked(WriteOf(program)) > 0; });
    return rig.Asked(WriteOf(program));
}

TEST(TimerPlayDlgSim, TheSourceMenuFollowsTheConfigurationAndEachItemKeepsItsPreset) {
    Rig rig(PresetScenario());
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    std::vector<std::string> items;
    RunPlay(rig, 1, [&](CTimerProgramDlg& d) { items = d.GetSourceItems(); });
    // TUNER, 20 FM, 10 AM, 4 MW (as AM), then the inputs.
    ASSERT_EQ(items.size(), 1u + 34u + 5u);
    EXPECT_EQ(items[0], "TUNER");
    EXPECT_EQ(items[20], "FM 20");
    EXPECT_EQ(items[23], "AM  3");
    EXPECT_EQ(items[32], "AM  2");  // MW 2
    EXPECT_EQ(items[34], "AM  4");
    EXPECT_EQ(std::vector<std::string>(items.begin() + 35, items.end()),
              (std::vector<std::string>{"CD", "MD", "TAPE B", "TAPE A", "CS/BS"}));
    EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xA4, 0x22}), 1u);

    // Each item's program: band x 32 + preset for the presets.
    struct Case {
        int index;
        std::uint8_t source, detail;
    } const cases[] = {
        {23, 0, 0x23}, {32, 0, 0x62}, {34, 0, 0x64}, {5, 0, 0x05}, {0, 0, 0x1F},
        {35, 2, 0},    {36, 4, 0},    {37, 5, 0},    {38, 6, 0},   {39, 7, 0},
    };
    for (const Case& c : cases) {
        RunPlay(rig, 3, [&](CTimerProgramDlg& d) {
            StepStart(d, 6, 15);
            StepEnd(d, 7, 0);
            Choose(d, c.index);
            d.OnMemory();
        });
        EXPECT_EQ(Written(rig, {3, 1, 255, 6, 15, 255, 7, 0, c.source, c.detail, 255, 255}), 1u)
            << c.index;
        // The tape and CS/BS items set only the source: the next case loads
        // this one's detail, once the unit has reported it.
        EXPECT_TRUE(rig.PumpUntil([&] {
            TimerProgram cached;
            w.CopyProgram(cached, 3);
            return cached.source == c.source && cached.sourceDetail == c.detail;
        })) << c.index;
    }
    // The unit stored it; the loaded MW preset has its item again.
    EXPECT_TRUE(rig.PumpUntil([&] { return (w.GetProgrammedMask() & 0x04) != 0; }));
    rig.simulator.Modify([](sim::Scenario& s) {
        s.timer.programs[2] = {3, 1, 255, 5, 0, 255, 5, 30, 0, 0x62, 255, 255};
    });
    w.RefreshProgram(3);
    RunPlay(rig, 3, [&](CTimerProgramDlg& d) {
        EXPECT_EQ(d.GetSourceField().GetText(), "MW 2");
        EXPECT_EQ(d.GetSourceField().GetSelection(), 32);
        d.OnMemory();
    });
    EXPECT_EQ(Written(rig, {3, 1, 255, 5, 0, 255, 5, 30, 0, 0x62, 255, 255}), 1u);
}

TEST(TimerPlayDlgSim, SwPresetsFollowMwInTheMenu) {
    Rig rig(PresetScenario(true));
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    RunPlay(rig, 1, [&](CTimerProgramDlg& d) {
        ASSERT_EQ(d.GetSourceItems().size(), 1u + 38u + 5u);
        EXPECT_EQ(d.GetSourceItems()[35], "SW  1");
        StepStart(d, 6, 15);
        StepEnd(d, 7, 0);
        Choose(d, 36);
        d.OnMemory();
    });
    EXPECT_EQ(Written(rig, {1, 1, 255, 6, 15, 255, 7, 0, 0, 0x82, 255, 255}), 1u);
}

TEST(TimerPlayDlgSim, MenusOfOtherSystems) {
    struct Case {
        const char* name;
        std::uint32_t units;
        std::uint8_t s0, s1, tape;
        std::vector<std::string> items;
    } const cases[] = {
        // No tuner: no TUNER and no presets; MD is deck B.
        {"no tuner",
         sim::kUnitCd | sim::kUnitMdA | sim::kUnitSystem | sim::kUnitTimer,
         0x14,
         0x20,
         1,
         {"CD", "MD B"}},
        // A single tape deck shows both tape inputs as TAPE.
        {"single tape",
         sim::kUnitSystem | sim::kUnitTimer | sim::kUnitA4,
         0x60,
         0,
         1,
         {"TAPE", "TAPE"}},
        // No tape unit: its inputs are not offered and it is not asked.
        {"no tape unit", sim::kUnitSystem | sim::kUnitTimer, 0xE0, 0, 2, {"CS/BS"}},
        // CD needs the changer.
        {"no changer", sim::kUnitSystem | sim::kUnitTimer, 0x04, 0, 1, {}},
    };
    for (const Case& c : cases) {
        sim::Scenario s = TimerScenario();
        s.units = c.units;
        s.system.status[0] = c.s0;
        s.system.status[1] = c.s1;
        s.tape.status[0] = c.tape;
        Rig rig(s);
        CTimerWin& w = rig.Open();
        w.ShowWindow(SW_SHOW);
        std::vector<std::string> items;
        RunPlay(rig, 1, [&](CTimerProgramDlg& d) { items = d.GetSourceItems(); });
        EXPECT_EQ(items, c.items) << c.name;
        if ((c.units & sim::kUnitA4) == 0) {
            EXPECT_EQ(rig.Asked({0x04, 0x00, 0x60, 0xA4, 0x22}), 0u) << c.name;
        }
    }
}

TEST(TimerPlayDlgSim, TheEndFollowsTheStartUntilItIsChangedAndTheChecks) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    const std::size_t writes = rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4});
    RunPlay(rig, 1, [&](CTimerProgramDlg& d) {
        // A new program: both at 0:00 and no source.
        EXPECT_EQ(d.GetSourceField().GetText(), "");
        StepStart(d, 0, 10);
        ClockSettings end;
        d.GetEndField().GetTime(end);
        EXPECT_EQ(end.minute, 10);
        // Equal times: 61231, and the dialog stays.
        d.OnMemory();
        ASSERT_EQ(rig.boxes.size(), 1u);
        EXPECT_EQ(rig.boxes[0], ResourceStore::Get().LoadString(61231));
        // The end changed itself no longer follows.
        StepEnd(d, 0, 40);
        StepStart(d, 0, 20);
        d.GetEndField().GetTime(end);
        EXPECT_EQ(end.minute, 40);
        // No source: 61232.
        d.OnMemory();
        ASSERT_EQ(rig.boxes.size(), 2u);
        EXPECT_EQ(rig.boxes[1], ResourceStore::Get().LoadString(61232));
        EXPECT_TRUE(d.IsWindowVisible());
    });
    EXPECT_EQ(rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4}), writes);
    // A loaded program keeps its source detail for CD; Cancel sends nothing.
    RunPlay(rig, 2, [&](CTimerProgramDlg& d) {
        EXPECT_EQ(d.GetSourceField().GetText(), "CD");
        d.OnMemory();
    });
    EXPECT_EQ(Written(rig, {2, 1, 255, 7, 30, 255, 8, 0, 2, 0, 255, 255}), 1u);
}

TEST(TimerPlayDlgSim, AChangeOfTheSystemsFunctionCancelsTheDialog) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    Dialog* active = nullptr;
    // The dialog is left to end itself.
    Hook hook(
        [&](CTimerProgramDlg& d) {
            active = rig.activeDialog;
            EXPECT_EQ(active, &d);
            d.SendMessage(WM_USER + 3, CTimerProgramDlg::kNotifyFunction, 0);
        },
        false);
    CTimerPlayDlg dialog(&w, 2);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_NE(active, nullptr);
    EXPECT_EQ(rig.activeDialog, nullptr);
    EXPECT_EQ(rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4}), 0u);
}

TEST(TimerPlayDlgSim, PictureOfThePlayDialog) {
    Rig rig(PresetScenario());
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    RunPlay(rig, 2, [&](CTimerProgramDlg& d) {
        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "timer-play-dialog").isEmpty());
    });
}

// ---------------------------------------------------------------------------
// The record program dialog.

// Deck A a five-disc changer with long play; a double tape deck.
sim::Scenario ChangerScenario() {
    sim::Scenario s = PresetScenario();
    s.mdA.info[1] = 5;
    s.mdA.info[5] = 0x01;
    return s;
}

void RunRec(Rig& rig, int row, const std::function<void(CTimerRecDlg&)>& act) {
    Hook hook([&](CTimerProgramDlg& d) {
        auto* rec = dynamic_cast<CTimerRecDlg*>(&d);
        ASSERT_NE(rec, nullptr);
        act(*rec);
    });
    rig.window->GetPlayView()->SetSelectedRow(0);
    rig.window->GetRecView()->SetSelectedRow(row);
    rig.window->EditProgram();
    EXPECT_TRUE(hook.ran);
}

// A choice of a drop-down's item, with the report it posts to the dialog.
void Pick(CDropDownField& field, UINT firstId, int index) {
    ChooseFromDropDown(field, firstId + static_cast<UINT>(index));
}

TEST(TimerRecDlgSim, DestinationsModesAndWeekdaysAsSent) {
    Rig rig(ChangerScenario());
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    ASSERT_EQ(rig.doc.GetMdDeckA()->GetSlotCount(), 5);
    struct Case {
        int schedule, destination, mode;
        std::array<std::uint8_t, 12> sent;
    } const cases[] = {
        // Deck 3 in LP2; all decks in mono; the double deck's tape B.
        {0, 2, 1, {4, 0, 0, 6, 15, 0, 7, 0, 0, 0x1F, 4, 0x43}},
        {2, 5, 3, {4, 2, 0, 6, 15, 0, 7, 0, 0, 0x1F, 4, 0x8F}},
        {0, 6, 0, {4, 0, 0, 6, 15, 0, 7, 0, 0, 0x1F, 5, 255}},
        // DAILY: no weekdays.
        {1, 0, 2, {4, 1, 255, 6, 15, 255, 7, 0, 0, 0x1F, 4, 0xC1}},
    };
    for (const Case& c : cases) {
        RunRec(rig, 1, [&](CTimerRecDlg& d) {
            if (&c == &cases[0]) {
                EXPECT_EQ(d.GetDestinationItems(),
                          (std::vector<std::string>{"MD 1", "MD 2", "MD 3", "MD 4", "MD 5",
                                                    "MD ALL", "TAPE B"}));
                EXPECT_EQ(d.GetRecModeItems(),
                          (std::vector<std::string>{"STEREO", "LP2", "LP4", "MONO"}));
                EXPECT_EQ(d.GetSourceItems().front(), "TUNER");
                EXPECT_EQ(d.GetSourceItems().back(), "CS/BS");
            }
            Pick(d.GetScheduleField(), CDropDownEdit2::kFirstId, c.schedule);
            if (c.schedule == 1) {
                EXPECT_EQ(d.GetStartDayField().GetText(), "     ");
                EXPECT_FALSE(d.GetStartDayField().IsEnabled());
                EXPECT_FALSE(d.GetEndDayField().IsEnabled());
            }
            StepStart(d, 6, 15);
            StepEnd(d, 7, 0);
            Choose(d, 0);
            Pick(d.GetDestinationField(), CDropDownEdit4::kFirstId, c.destination);
            Pick(d.GetRecModeField(), CDropDownEdit5::kFirstId, c.mode);
            d.OnMemory();
        });
        EXPECT_EQ(Written(rig, c.sent), 1u) << c.destination;
    }
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(TimerRecDlgSim, ASingleDeckATapeDestinationAndALoadedProgram) {
    sim::Scenario s = TimerScenario();
    s.units |= sim::kUnitA4;
    s.system.status[0] = 0x35;  // tuner, CD, MD, tape B
    Rig rig(s);
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    // Program 5: WEEKLY, MON 22:00 to MON 23:00, AM 3 to MD in LP2.
    RunRec(rig, 2, [&](CTimerRecDlg& d) {
        // One slot and no long play: "MD" alone, stereo and mono.
        EXPECT_EQ(d.GetDestinationItems(), (std::vector<std::string>{"MD", "TAPE"}));
        EXPECT_EQ(d.GetRecModeItems(), (std::vector<std::string>{"STEREO", "MONO"}));
        EXPECT_EQ(d.GetScheduleField().GetText(), "WEEKLY");
        EXPECT_EQ(d.GetStartDayField().GetText(), "MON");
        EXPECT_EQ(d.GetSourceField().GetText(), "AM 3");
        EXPECT_EQ(d.GetDestinationField().GetText(), "MD");
        EXPECT_EQ(d.GetRecModeField().GetText(), "LP2");
        // TAPE needs no recording mode and sends no detail.
        Pick(d.GetDestinationField(), CDropDownEdit4::kFirstId, 1);
        EXPECT_EQ(d.GetRecModeField().GetText(), "      ");
        EXPECT_TRUE(d.GetRecModeItems().empty());
        d.OnMemory();
    });
    EXPECT_EQ(Written(rig, {5, 2, 1, 22, 0, 1, 23, 0, 0, 0x23, 5, 255}), 1u);
}

TEST(TimerRecDlgSim, EachCheckKeepsTheDialogOpenWithItsMessage) {
    Rig rig;
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    RunRec(rig, 1, [&](CTimerRecDlg& d) {
        auto memory = [&](UINT text) {
            const std::size_t before = rig.boxes.size();
            d.OnMemory();
            ASSERT_EQ(rig.boxes.size(), before + 1) << text;
            EXPECT_EQ(rig.boxes.back(), ResourceStore::Get().LoadString(text));
        };
        memory(61235);  // no schedule
        Pick(d.GetScheduleField(), CDropDownEdit2::kFirstId, 2);
        memory(61231);  // SUN 0:00 to SUN 0:00
        // Other weekdays: the same times pass this check.
        d.GetEndDayField().SetText("TUE");
        memory(61232);
        Choose(d, 0);
        memory(61233);
        Pick(d.GetDestinationField(), CDropDownEdit4::kFirstId, 0);
        d.GetRecModeField().SetText("");
        memory(61234);
        EXPECT_TRUE(d.IsWindowVisible());
    });
    EXPECT_EQ(rig.Asked({0x10, 0x00, 0x60, 0xC2, 0xD4}), 0u);
}

TEST(TimerRecDlgSim, AbsentUnitsGiveNoPresetsSlotsOrLongPlay) {
    // The system unit names the tuner and an MD deck as timer inputs, but
    // neither is on the bus.
    sim::Scenario s = TimerScenario();
    s.units = sim::kUnitSystem | sim::kUnitTimer;
    s.system.status[0] = 0x15;
    Rig rig(s);
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    ASSERT_EQ(rig.doc.GetMdDeckA(), nullptr);
    ASSERT_EQ(rig.doc.GetTuner(), nullptr);
    RunRec(rig, 2, [&](CTimerRecDlg& d) {
        EXPECT_EQ(d.GetSourceItems(), (std::vector<std::string>{"TUNER"}));
        EXPECT_TRUE(d.GetDestinationItems().empty());
        // The loaded program's AM 3 and MD still read as texts.
        EXPECT_EQ(d.GetSourceField().GetText(), "AM 3");
        EXPECT_EQ(d.GetDestinationField().GetText(), "MD");
        EXPECT_EQ(d.GetRecModeItems(), (std::vector<std::string>{"STEREO", "MONO"}));
        Choose(d, 0);
        d.OnMemory();
    });
    // TUNER without a tuner: band 0, no preset; the only deck, in LP2 as loaded.
    EXPECT_EQ(Written(rig, {5, 2, 1, 22, 0, 1, 23, 0, 0, 0x1F, 4, 0x40}), 1u);
    EXPECT_TRUE(rig.boxes.empty());
    EXPECT_EQ(w.GetRecView()->RowTexts(2)[6], "MD");
}

TEST(TimerRecDlgSim, PictureOfTheRecordDialog) {
    Rig rig(ChangerScenario());
    CTimerWin& w = rig.Open();
    w.ShowWindow(SW_SHOW);
    rig.simulator.Modify([](sim::Scenario& s) {
        s.timer.programs[4] = {5, 2, 1, 22, 0, 1, 23, 0, 0, 0x23, 4, 0x43};
    });
    w.RefreshProgram(5);
    RunRec(rig, 2, [&](CTimerRecDlg& d) {
        gui::test::Pump();
        EXPECT_EQ(d.GetDestinationField().GetText(), "MD 3");
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "timer-record-dialog").isEmpty());
        // Every field's text reads whole from its first character: the
        // weekdays, "10:00 PM" and "11:00 PM" fit the space left of the
        // arrows.
        int fields = 0;
        for (const QLineEdit* line : d.findChildren<QLineEdit*>()) {
            if (line->text().trimmed().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(line->text().toStdString());
            ++fields;
            const QMargins m = line->textMargins();
            const int room = line->width() - m.left() - m.right() - 4;  // Qt's own 2 + 2
            // The ink, from the text's origin: its last pixel inside the room.
            const QRect ink = QFontMetrics(line->font()).tightBoundingRect(line->text());
            EXPECT_GE(ink.left(), 0);
            EXPECT_LT(ink.right(), room);
        }
        EXPECT_GE(fields, 8);
        // Each weekday and time ends at least two pixels left of its
        // field's arrows, whose pictures start 20 pixels from its right.
        auto expectClearOfArrows = [](CSpinEdit& field) {
            const QLineEdit* line = field.findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            SCOPED_TRACE(line->text().toStdString());
            const QRect ink = QFontMetrics(line->font()).tightBoundingRect(line->text());
            const int origin =
                line->mapTo(&field, QPoint(0, 0)).x() + line->textMargins().left() + 2;
            EXPECT_LE(origin + ink.right(), field.width() - 20 - 3);
        };
        expectClearOfArrows(d.GetStartField());
        expectClearOfArrows(d.GetEndField());
        for (int day = 0; day < CDayOfWeekEdit::kDays; ++day) {
            d.GetStartDayField().SetDay(day);
            d.GetStartDayField().ShowDay();
            expectClearOfArrows(d.GetStartDayField());
        }
        expectClearOfArrows(d.GetEndDayField());
    });
}

}  // namespace
