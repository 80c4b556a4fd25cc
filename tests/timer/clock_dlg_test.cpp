// The clock dialogs against the simulated timer unit: the clock they start
// from, the weekday and date fields, the day cut to the month, the 0x63
// bytes they send or do not send, and their registration as the active
// dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/orvalis_doc.h"
#include "platform/core/messages.h"
#include "platform/gui/dc.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/test_pictures.h"
#include "timer/clock_dlg.h"
#include "timer/timer_win.h"
#include "ui/ui_app.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

sim::Scenario ClockScenario(bool calendar) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.timer.reports = false;
    s.timer.status = {static_cast<std::uint8_t>(calendar ? 0x01 : 0x00), 0, 3, 0, 5, 0};
    s.timer.clockFormat = 0x01;  // 12-hour, hours 12 and 1 to 11
    s.timer.year = 2000;
    s.timer.month = 1;
    s.timer.day = 31;
    s.timer.hour = 13;
    s.timer.minute = 45;
    s.timer.extra = 0x5A;
    s.timer.weekday = 4;
    return s;
}

// The document on the simulated bus, a Timer Window over it, and the
// application's active dialog.
struct Rig : simtest::SimLink, CUiApp {
    explicit Rig(bool calendar) : SimLink(ClockScenario(calendar)) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
        timer = std::make_unique<CTimerWin>();
        EXPECT_TRUE(timer->CreateFrame(nullptr, "Timer Window"));
    }
    ~Rig() override {
        Dialog::SetModalHook(nullptr);
        timer->DestroyWindow();
        timer.reset();
        SetUiApp(nullptr);
    }
    std::size_t ClockRequests() {
        return simulator.Log().Count(sim::FromProgram({0x0C, 0x00, 0x60, 0xC2, 0x63}));
    }
    bool PumpUntil(const std::function<bool()>& done) {
        return msg::GetPump().WaitWhilePumping(done, RealMs(3000));
    }
    // Runs the dialog with script called once it shows; records whether it
    // was the active dialog meanwhile.
    template <typename D>
    int Run(D& dialog, const std::function<void(D&)>& script) {
        Dialog::SetModalHook([&](Dialog& shown) {
            activeWhileOpen = active == &shown;
            script(static_cast<D&>(shown));
        });
        const int result = dialog.DoModal();
        Dialog::SetModalHook(nullptr);
        return result;
    }

    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CommDriver* GetLinkDriver() const override { return const_cast<CommDriver*>(&driver); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return active; }
    void SetActiveDialog(Dialog* dialog) override { active = dialog; }
    void DrawSkinFrame(Dc* dc, const RECT& r) override { dc->FillSolidRect(r, 0xCCCCCC); }
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    COrvalisDoc doc;
    std::unique_ptr<CTimerWin> timer;
    Dialog* active = nullptr;
    bool activeWhileOpen = false;
};

// The set-clock frame with its eight data bytes.
sim::FrameMatch ClockFrame(const Bytes& data) {
    Bytes frame{static_cast<std::uint8_t>(4 + data.size()), 0x00, 0x60, 0xC2, 0x63};
    frame.insert(frame.end(), data.begin(), data.end());
    return sim::FromProgram(std::move(frame));
}

// The frame reaches the unit once; the link may still be writing it when
// the dialog has ended.
bool Sent(Rig& rig, const Bytes& data) {
    const sim::FrameMatch frame = ClockFrame(data);
    return rig.PumpUntil([&] { return rig.simulator.Log().Count(frame) == 1; });
}

void ClickOk(Dialog& d, UINT id) {
    gui::test::ClickItem(&d, id);
}

QImage Picture(Dialog& d) {
    gui::test::Pump();
    return d.grab().toImage();
}

// ---------------------------------------------------------------------------
// The weekday clock.

TEST(ClockDlg, StartsFromTheUnitsClockAndSendsTheTypedWeekday) {
    Rig rig(false);
    CClockDlg dialog(rig.timer.get());
    const int result = rig.Run<CClockDlg>(dialog, [&](CClockDlg& d) {
        EXPECT_EQ(d.GetTimeField().GetText(), " 1:45 PM");
        EXPECT_EQ(d.GetWeekdayField().GetText(), "THU");
        EXPECT_FALSE(testpictures::Save(Picture(d), QStringLiteral("clock-dialog")).isEmpty());
        d.GetTimeField().SetText(" 7:05 AM");
        d.GetWeekdayField().SetText("FRI");
        ClickOk(d, CClockDlg::kOkId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(rig.activeWhileOpen);
    EXPECT_EQ(rig.active, nullptr);
    // Year, month, day and the further byte go back as the unit gave them.
    EXPECT_TRUE(Sent(rig, {0x07, 0xD0, 1, 31, 7, 5, 0x5A, 5}));
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.simulator.GetState().timer.weekday == 5; }));
    EXPECT_EQ(rig.simulator.GetState().timer.hour, 7);
    EXPECT_EQ(rig.simulator.GetState().timer.minute, 5);
}

TEST(ClockDlg, EnterReadsTheTextBackAndAMixedCaseNameKeepsTheWeekday) {
    Rig rig(false);
    CClockDlg dialog(rig.timer.get());
    const int result = rig.Run<CClockDlg>(dialog, [&](CClockDlg& d) {
        d.GetWeekdayField().SetText("Fri");
        d.GetTimeField().SetText("11:30 pm");
        gui::test::Key(&d.GetTimeField().GetEdit(), VK_RETURN);
        // Still open, the texts shown again as read.
        EXPECT_EQ(d.GetWeekdayField().GetText(), "THU");
        EXPECT_EQ(d.GetTimeField().GetText(), "11:30 PM");
        EXPECT_EQ(rig.ClockRequests(), 0u);
        ClickOk(d, CClockDlg::kOkId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(Sent(rig, {0x07, 0xD0, 1, 31, 23, 30, 0x5A, 4}));
}

TEST(ClockDlg, CancelEscapeAndAQuitSendNothing) {
    Rig rig(false);
    const std::function<void(CClockDlg&)> endings[] = {
        [](CClockDlg& d) { ClickOk(d, CClockDlg::kCancelId); },
        [](CClockDlg& d) { gui::test::Key(&d.GetWeekdayField().GetEdit(), VK_ESCAPE); },
        // The application ends its active dialog when the program quits.
        [&](CClockDlg&) { rig.active->EndDialog(IDCANCEL); },
    };
    for (const auto& end : endings) {
        CClockDlg dialog(rig.timer.get());
        const int result = rig.Run<CClockDlg>(dialog, [&](CClockDlg& d) {
            d.GetWeekdayField().SetText("SAT");
            end(d);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(rig.activeWhileOpen);
        EXPECT_EQ(rig.active, nullptr);
    }
    gui::test::Pump();
    EXPECT_EQ(rig.ClockRequests(), 0u);
    EXPECT_EQ(rig.simulator.GetState().timer.weekday, 4);
}

// ---------------------------------------------------------------------------
// The calendar clock.

TEST(DateClockDlg, DaysInMonthAndItsLeapYears) {
    struct Case {
        int year;
        int month;
        int days;
    } const cases[] = {{2000, 2, 29}, {2001, 2, 28}, {2004, 2, 29},  {2100, 2, 28}, {1900, 2, 28},
                       {2400, 2, 29}, {2026, 4, 30}, {2026, 11, 30}, {2026, 7, 31}, {2026, 8, 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(CDateClockDlg::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
}

TEST(DateClockDlg, AMonthStepCutsTheDayAndOkSendsTheDateWithoutWeekday) {
    Rig rig(true);
    CDateClockDlg dialog(rig.timer.get());
    const int result = rig.Run<CDateClockDlg>(dialog, [&](CDateClockDlg& d) {
        EXPECT_EQ(d.GetYearField().GetText(), "2000");
        EXPECT_EQ(d.GetMonthField().GetText(), "1");
        EXPECT_EQ(d.GetDayField().GetText(), "31");
        EXPECT_EQ(d.GetTimeField().GetText(), " 1:45 PM");
        EXPECT_FALSE(testpictures::Save(Picture(d), QStringLiteral("date-clock-dialog")).isEmpty());
        // February 2000: the step's message cuts 31 to 29.
        d.GetMonthField().StepUp();
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetDayField().GetDay() == 29; }));
        EXPECT_EQ(d.GetDayField().GetText(), "29");
        EXPECT_EQ(d.GetClock().month, 2);
        // The day now wraps within February.
        d.GetDayField().StepUp();
        EXPECT_EQ(d.GetDayField().GetText(), "1");
        d.GetDayField().StepDown();
        EXPECT_EQ(d.GetDayField().GetText(), "29");
        ClickOk(d, CDateClockDlg::kOkId);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(rig.activeWhileOpen);
    EXPECT_EQ(rig.active, nullptr);
    EXPECT_TRUE(Sent(rig, {0x07, 0xD0, 2, 29, 13, 45, 0x5A, 255}));
    // The unit takes the weekday from the date: 29 February 2000 a Tuesday.
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.simulator.GetState().timer.month == 2; }));
    EXPECT_EQ(rig.simulator.GetState().timer.weekday, 2);
}

TEST(DateClockDlg, TenQuickClicksOnTheYearsUpArrowStepTenYears) {
    Rig rig(true);
    CDateClockDlg dialog(rig.timer.get());
    rig.Run<CDateClockDlg>(dialog, [&](CDateClockDlg& d) {
        CDateField& year = d.GetYearField();
        ASSERT_EQ(year.GetText(), "2000");
        const RECT up = year.GetUpArrowRect();
        // A click every 0.12 s, as a user clicks who wants ten years on.
        ASSERT_TRUE(
            gui::test::UserClicks(&year, (up.left + up.right) / 2, (up.top + up.bottom) / 2, 10));
        EXPECT_EQ(year.GetText(), "2010");
        ClickOk(d, CDateClockDlg::kCancelId);
    });
}

TEST(DateClockDlg, TypedDatesAreCutOrAcceptedOnOk) {
    struct Case {
        const char* year;
        const char* month;
        const char* day;
        Bytes date;  // year high, year low, month, day sent
    } const cases[] = {
        {"2001", "2", "31", {0x07, 0xD1, 2, 28}},
        {"2004", "2", "29", {0x07, 0xD4, 2, 29}},
        {"2026", "4", "31", {0x07, 0xEA, 4, 30}},
        // Out of range: the first year, January and day 1.
        {"2100", "13", "0", {0x07, 0xCE, 1, 1}},
    };
    for (const Case& c : cases) {
        Rig rig(true);
        CDateClockDlg dialog(rig.timer.get());
        const int result = rig.Run<CDateClockDlg>(dialog, [&](CDateClockDlg& d) {
            d.GetYearField().SetText(c.year);
            d.GetMonthField().SetText(c.month);
            d.GetDayField().SetText(c.day);
            ClickOk(d, CDateClockDlg::kOkId);
        });
        EXPECT_EQ(result, IDOK) << c.year;
        Bytes sent = c.date;
        sent.insert(sent.end(), {13, 45, 0x5A, 255});
        EXPECT_TRUE(Sent(rig, sent)) << c.year;
    }
}

TEST(DateClockDlg, TheYearWrapsAndCancelSendsNothing) {
    Rig rig(true);
    CDateClockDlg dialog(rig.timer.get());
    const int result = rig.Run<CDateClockDlg>(dialog, [&](CDateClockDlg& d) {
        d.GetYearField().SetYear(2098);
        d.GetYearField().StepUp();
        EXPECT_EQ(d.GetYearField().GetText(), "1998");
        EXPECT_TRUE(rig.PumpUntil([&] { return d.GetClock().year == 1998; }));
        gui::test::Key(&d.GetYearField().GetEdit(), VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rig.active, nullptr);
    gui::test::Pump();
    EXPECT_EQ(rig.ClockRequests(), 0u);
}

}  // namespace

// ---------------------------------------------------------------------------
// Both dialogs.

// The clock moved on at the unit without a report: each dialog opens with
// the unit's clock; a unit that does not answer leaves the window's own.
TEST(ClockDialogs, OpenWithTheUnitsClockAndWithTheWindowsOnlyWhenTheUnitIsSilent) {
    for (bool calendar : {false, true}) {
        SCOPED_TRACE(calendar ? "calendar clock" : "weekday clock");
        Rig rig(calendar);
        auto moveTo = [&](int hour, int minute) {
            rig.simulator.Modify([&](sim::Scenario& s) {
                s.timer.day = 3;
                s.timer.month = 2;
                s.timer.hour = static_cast<std::uint8_t>(hour);
                s.timer.minute = static_cast<std::uint8_t>(minute);
            });
        };
        // What a dialog shows when it opens; it is cancelled with the mouse.
        auto shown = [&] {
            std::string time;
            std::string date;
            auto look = [&](CClockDlgBase& d) {
                time = d.GetTimeField().GetText();
                if (auto* dated = dynamic_cast<CDateClockDlg*>(&d)) {
                    date = dated->GetMonthField().GetText() + "/" + dated->GetDayField().GetText();
                }
                gui::test::ClickItem(&d, CClockDlgBase::kCancelId);
            };
            int result = 0;
            if (calendar) {
                CDateClockDlg dialog(rig.timer.get());
                result = rig.Run<CDateClockDlg>(dialog, look);
            } else {
                CClockDlg dialog(rig.timer.get());
                result = rig.Run<CClockDlg>(dialog, look);
            }
            EXPECT_EQ(result, IDCANCEL);
            return std::make_pair(time, date);
        };
        moveTo(21, 35);
        EXPECT_EQ(shown(),
                  std::make_pair(std::string(" 9:35 PM"), std::string(calendar ? "2/3" : "")));
        rig.simulator.SetSilent(0xC2, true);
        moveTo(22, 10);
        EXPECT_EQ(shown(),
                  std::make_pair(std::string(" 9:35 PM"), std::string(calendar ? "2/3" : "")));
        EXPECT_EQ(rig.ClockRequests(), 0u);
    }
}
