// Spin fields: the press-and-hold repeat, the time field's display, reading
// back and stepping, and the level, threshold and number spins.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"
#include "ui/freq_spin.h"
#include "ui/level_shift_spin.h"
#include "ui/number_field.h"
#include "ui/number_spin.h"
#include "ui/time_edit.h"
#include "ui/tmls_level_spin.h"

namespace {

const RECT kSpinRect{10, 10, 130, 38};

// A real window to own the spins. It keeps messages from WM_USER upward in order of arrival, so a
// test can compare what a control reported and when.
class Parent : public Wnd {
public:
    Parent() { Create(nullptr, {0, 0, 300, 100}, WS_POPUP | WS_VISIBLE); }
    std::vector<std::pair<UINT, WPARAM>> posted;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER) {
            posted.emplace_back(message, wParam);
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
};

class CountingSpin : public CSpinEdit {
public:
    int ups = 0;
    int downs = 0;
    void StepUp() override { ++ups; }
    void StepDown() override { ++downs; }
};

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The timer messages are sent by hand, so no real time has to pass and the count is exact: 1 at
// the press, 1 for the first tick, 0 for two ticks off the arrow, 1 after the return, 3 in all.
TEST(SpinEdit, APressStepsOnceAndEachRepeatStepsWhileOnTheArrow) {
    Parent parent;
    CountingSpin spin;
    spin.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    EXPECT_EQ(spin.GetRepeatInterval(), 300u);
    EXPECT_EQ(spin.GetUpArrowRect().Width(), 20);
    EXPECT_EQ(spin.GetDownArrowRect().Height(), 8);
    const POINT up = Middle(spin.GetUpArrowRect());
    gui::test::MouseDown(&spin, up.x, up.y);
    EXPECT_EQ(spin.ups, 1);
    EXPECT_TRUE(spin.IsHolding());
    // The repeat ticks: one on the arrow, none off it, one back on it.
    spin.SendMessage(WM_TIMER, CSpinEdit::kRepeatTimer, 0);
    // Leaving the arrow does not end the hold, it only makes the ticks idle, so the later move
    // back goes on stepping without a new press.
    gui::test::MouseMove(&spin, 2, 2, true);
    spin.SendMessage(WM_TIMER, CSpinEdit::kRepeatTimer, 0);
    spin.SendMessage(WM_TIMER, CSpinEdit::kRepeatTimer, 0);
    gui::test::MouseMove(&spin, up.x, up.y, true);
    spin.SendMessage(WM_TIMER, CSpinEdit::kRepeatTimer, 0);
    EXPECT_EQ(spin.ups, 3);
    gui::test::MouseUp(&spin, up.x, up.y);
    EXPECT_FALSE(spin.IsHolding());
    // A tick that arrives after the release must step nothing.
    spin.SendMessage(WM_TIMER, CSpinEdit::kRepeatTimer, 0);
    EXPECT_EQ(spin.ups, 3);
    EXPECT_EQ(spin.downs, 0);

    const POINT down = Middle(spin.GetDownArrowRect());
    gui::test::Click(&spin, down.x, down.y);
    EXPECT_EQ(spin.downs, 1);
    // Elsewhere a press steps nothing.
    gui::test::Click(&spin, 20, 14);
    EXPECT_EQ(spin.ups + spin.downs, 4);
}

TEST(SpinEdit, HoldingForASecondStepsOncePlusEveryInterval) {
    // The clock is replaced before the spin exists, so its repeats run on the fast clock. The
    // inner block destroys the spin and its parent while that clock is still installed.
    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    {
        Parent parent;
        CountingSpin spin;
        spin.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
        const POINT up = Middle(spin.GetUpArrowRect());
        // 1 at the press, then one each interval: held until three repeats
        // have come, which on a loaded machine may take longer, never less.
        const auto pressed = std::chrono::steady_clock::now();
        gui::test::MouseDown(&spin, up.x, up.y);
        EXPECT_TRUE(realwait::PumpUntil([&] { return spin.ups >= 4; }, 20000));
        const auto held = std::chrono::steady_clock::now() - pressed;
        gui::test::MouseUp(&spin, up.x, up.y);
        // Three intervals of 300 ms are 900 ms on the fast clock; RealDuration turns them into the
        // shorter real time that steady_clock measures.
        EXPECT_GE(held, fast.RealDuration(3 * CSpinEdit::kDefaultRepeatMs));
    }
    // fast is a local object, so the global clock must let go of it before the test returns.
    clk::Set(nullptr);
}

TEST(SpinEdit, LosingTheCaptureEndsTheHold) {
    Parent parent;
    CountingSpin spin;
    spin.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    const POINT up = Middle(spin.GetUpArrowRect());
    gui::test::MouseDown(&spin, up.x, up.y);
    ASSERT_TRUE(spin.IsHolding());
    parent.SetCapture();  // a box that comes up takes the mouse
    EXPECT_FALSE(spin.IsHolding());
    Wnd::ReleaseCapture();
    gui::test::MouseUp(&spin, up.x, up.y);
}

// format holds the display bits the cases vary; bit 0x01 is set in addition. Hours and minutes are
// not checked here, so a test can pass 24 or 60 to reach the out-of-range paths.
ClockSettings Clock(BYTE format, int hour, int minute) {
    ClockSettings c;
    c.flags = static_cast<BYTE>(format | 0x01);
    c.hour = static_cast<BYTE>(hour);
    c.minute = static_cast<BYTE>(minute);
    c.year = 2026;
    return c;
}

TEST(TimeEdit, DisplayByFormat) {
    struct Case {
        BYTE format;
        int hour;
        int minute;
        const char* text;
    };
    // In format 0 noon and midnight show hour 0, in format 4 they show 12, and format 8 runs to 23
    // without a suffix. Hour 24 or minute 60 gives blanks, while 0x0C gives an empty text.
    // One-digit hours get a leading space.
    const Case cases[] = {
        {0, 12, 5, " 0:05 PM"},  {4, 12, 5, "12:05 PM"}, {8, 12, 5, "12:05"},
        {0, 0, 5, " 0:05 AM"},   {4, 0, 5, "12:05 AM"},  {0, 23, 59, "11:59 PM"},
        {4, 9, 0, " 9:00 AM"},   {8, 0, 0, " 0:00"},     {8, 24, 0, "        "},
        {8, 10, 60, "        "}, {0x0C, 10, 10, ""},
    };
    Parent parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.hour << ":" << c.minute);
        CTimeEdit edit;
        edit.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
        edit.SetTime(Clock(c.format, c.hour, c.minute));
        edit.UpdateText();
        EXPECT_EQ(edit.GetText(), c.text);
    }
    // An hour past 23 is reset with the blanks.
    CTimeEdit edit;
    edit.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    edit.SetTime(Clock(8, 24, 30));
    edit.UpdateText();
    // out starts at 7:07, so the 0 and 30 below can only have come from the field. The reset
    // touches the hour alone; the minute of 24:30 survives.
    ClockSettings out = Clock(0, 7, 7);
    edit.GetTime(out);
    EXPECT_EQ(out.hour, 0);
    EXPECT_EQ(out.minute, 30);
    EXPECT_EQ(out.year, 2026);
}

TEST(TimeEdit, ReadingBack) {
    struct Case {
        BYTE format;
        int storedHour;
        const char* text;
        BOOL ok;
        int hour;
        int minute;
    };
    // The stored minute is 20 and no accepted text reads as 20, so a time left unchanged shows up.
    // The P counts only after a space: "1:30P" gives 1:30, "1:30 P" gives 13:30. Even "x" is
    // accepted, as 0:00.
    const Case cases[] = {
        {0, 5, " 1:30 PM", TRUE, 13, 30},
        {0, 5, "1:30P", TRUE, 1, 30},
        {0, 5, "1:30 P", TRUE, 13, 30},
        {0, 5, "11:15 am", TRUE, 11, 15},
        {4, 5, "12:00 AM", TRUE, 0, 0},
        {4, 0, "12:00 AM", TRUE, 0, 0},
        {4, 5, "12:00 PM", TRUE, 12, 0},
        {4, 5, " 3:45 pm", TRUE, 15, 45},
        {8, 5, "7:08", TRUE, 7, 8},
        {0, 5, "12:00 PM", TRUE, 12, 0},
        {8, 5, "23:59", TRUE, 23, 59},
        {8, 5, "  9", TRUE, 9, 0},
        {8, 5, "x", TRUE, 0, 0},
        // Out of range: refused, and the time stays.
        {8, 5, "25:75", FALSE, 5, 20},
        {8, 5, "24:00", FALSE, 5, 20},
        {8, 5, "12:60", FALSE, 5, 20},
        {4, 5, "30:00 PM", FALSE, 5, 20},
    };
    Parent parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " \"" << c.text << "\"");
        CTimeEdit edit;
        edit.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
        edit.SetTime(Clock(c.format, c.storedHour, 20));
        edit.SetText(c.text);
        EXPECT_EQ(edit.ParseText(), c.ok);
        ClockSettings out;
        edit.GetTime(out);
        EXPECT_EQ(out.hour, c.hour);
        EXPECT_EQ(out.minute, c.minute);
    }
}

// A step reads the text back first, so every shown time must read back as
// itself.
TEST(TimeEdit, EveryShownTimeReadsBackAsItself) {
    // At minute 720 format 0 shows " 0:00 PM", which must come back as 12:00 and not as 0:00.
    // ASSERT stops at the first mismatch, since the loops cover 3 times 1440 texts.
    Parent parent;
    CTimeEdit edit;
    edit.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    for (BYTE format : {BYTE{0}, BYTE{4}, BYTE{8}}) {
        for (int minutes = 0; minutes < 24 * 60; ++minutes) {
            edit.SetTime(Clock(format, minutes / 60, minutes % 60));
            edit.UpdateText();
            ASSERT_TRUE(edit.ParseText()) << int(format) << " " << minutes;
            ClockSettings out;
            edit.GetTime(out);
            ASSERT_EQ(out.hour * 60 + out.minute, minutes) << int(format) << " " << edit.GetText();
        }
    }
}

TEST(TimeEdit, StepsCarryAcrossMidnightAndTheHourNeedsTheCaret) {
    Parent parent;
    CTimeEdit edit;
    edit.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    edit.SetTime(Clock(8, 23, 59));
    edit.UpdateText();
    edit.StepUp();
    EXPECT_EQ(edit.GetText(), " 0:00");
    edit.StepDown();
    EXPECT_EQ(edit.GetText(), "23:59");
    // Never focused: the caret in the hour still steps the minute.
    edit.SetSel(0, 0);
    // From 23:59 a minute step carries to 0:00, while an hour step would have given 0:59, so the
    // text alone tells which part moved.
    edit.StepUp();
    EXPECT_EQ(edit.GetSteppedPart(), CTimeEdit::kMinutePart);
    EXPECT_EQ(edit.GetText(), " 0:00");
    // Once focused with the caret in the hour, the hour steps.
    edit.GetEdit().m_focused = TRUE;
    edit.SetSel(1, 1);
    edit.StepDown();
    EXPECT_EQ(edit.GetSteppedPart(), CTimeEdit::kHourPart);
    EXPECT_EQ(edit.GetText(), "23:00");
    edit.SetSel(4, 4);  // after the colon
    edit.StepUp();
    EXPECT_EQ(edit.GetText(), "23:01");
    gui::test::Pump();
    // One message for each of the five steps. wParam tells the part and not the direction: 1 for
    // the one hour step, 0 for the minute steps, up or down.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_USER + 6, 0}, {WM_USER + 6, 0}, {WM_USER + 6, 0}, {WM_USER + 6, 1}, {WM_USER + 6, 0}};
    EXPECT_EQ(parent.posted, expected);
}

TEST(TimeEdit, ColonPosition) {
    const std::pair<const char*, int> cases[] = {{"", 0},     {"1", 0},     {"12", 0},
                                                 {"1:30", 1}, {"12:30", 2}, {":30", 0},
                                                 {"1230", 3}, {"123:", 3}};
    for (const auto& [text, pos] : cases) {
        EXPECT_EQ(CTimeEdit::ColonPosition(text), pos) << text;
    }
}

// Serves both as the spin's parent window and as the receiver of its level codes, and steps the
// spin again from inside the query.
class LevelDialog : public Parent, public CLevelQuery {
public:
    std::vector<int> codes;
    CLevelShiftSpin* spin = nullptr;
    int StartLevelQuery(signed char code) override {
        codes.push_back(code);
        // The deck's reply is awaited while messages are pumped: an arrow
        // step that arrives now is dropped.
        if (spin) {
            spin->StepUp();
        }
        return 0;
    }
};

TEST(LevelShiftSpin, LabelsCodesAndTheBusyStep) {
    for (int i = 0; i < CLevelShiftSpin::kLevels; ++i) {
        EXPECT_EQ(CLevelShiftSpin::kCodes[i], -12 + 2 * i);
    }
    EXPECT_STREQ(CLevelShiftSpin::kLabels[0], " -12dB");
    EXPECT_STREQ(CLevelShiftSpin::kLabels[5], " - 2dB");
    EXPECT_STREQ(CLevelShiftSpin::kLabels[12], " +12dB");
    LevelDialog dialog;
    CLevelShiftSpin spin;
    spin.Create(kSpinRect, &dialog, 0xFFFFFF, 0xB06F66);
    dialog.spin = &spin;
    spin.SetIndex(6);
    EXPECT_EQ(spin.GetText(), "   0dB");
    EXPECT_TRUE(dialog.codes.empty());
    // The step goes from index 6 to 7 and sends 2. The StepUp made inside the query is refused,
    // otherwise the spin would move on to 8 and a 4 would follow in codes.
    spin.StepUp();
    EXPECT_EQ(spin.GetText(), " + 2dB");
    EXPECT_EQ(dialog.codes, std::vector<int>{2});
    EXPECT_FALSE(spin.IsBusy());
    // 13 is past the last index and is ignored, not brought down to 12.
    spin.SetIndex(13);
    EXPECT_EQ(spin.GetIndex(), 7);
    spin.SetIndex(12);
    spin.StepUp();
    EXPECT_EQ(spin.GetIndex(), 12);
    spin.SetIndex(0);
    spin.StepDown();
    EXPECT_EQ(spin.GetIndex(), 0);
    EXPECT_EQ(dialog.codes, std::vector<int>{2});
}

TEST(TmlsLevelSpin, LimitsAndSteps) {
    Parent parent;
    CTmlsLevelSpin spin;
    spin.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    spin.SetValue(-72);
    EXPECT_EQ(spin.GetText(), "-72dB");
    spin.StepDown();
    EXPECT_EQ(spin.GetValue(), -72);
    // Values outside -72 to 0 are refused, not clamped: the 1 would otherwise have left 0 here.
    spin.SetValue(-73);
    spin.SetValue(1);
    EXPECT_EQ(spin.GetValue(), -72);
    spin.SetValue(-2);
    spin.StepUp();
    EXPECT_EQ(spin.GetText(), " 0dB");
    spin.StepUp();
    EXPECT_EQ(spin.GetValue(), 0);
    spin.StepDown();
    EXPECT_EQ(spin.GetText(), "-2dB");
}

TEST(NumberSpin, StepsTheTypedNumberWithinItsRange) {
    EXPECT_TRUE(IsIntegerText("12"));
    EXPECT_TRUE(IsIntegerText(" -3"));
    EXPECT_TRUE(IsIntegerText(""));
    EXPECT_FALSE(IsIntegerText("9.5"));
    EXPECT_FALSE(IsIntegerText("abc"));
    EXPECT_FALSE(IsIntegerText("1;"));
    Parent parent;
    CNumberSpin spin;
    spin.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    spin.SetMaximum(10);
    spin.SetValue(9);
    spin.StepUp();
    EXPECT_EQ(spin.GetText(), "10");
    spin.StepUp();
    EXPECT_EQ(spin.GetValue(), 10);
    for (const char* text : {"9.5", "abc"}) {
        spin.SetValue(9);
        spin.SetText(text);
        // An up and a down cancel out in the value, so the text is the sharper check: a step that
        // went ahead would have rewritten it.
        spin.StepUp();
        spin.StepDown();
        EXPECT_EQ(spin.GetText(), text);
        EXPECT_EQ(spin.GetValue(), 9);
    }
    spin.SetValue(1);
    spin.StepDown();
    EXPECT_EQ(spin.GetText(), "1");
    spin.SetValue(2);
    spin.StepDown();
    EXPECT_EQ(spin.GetText(), "1");
}

TEST(NumberField, StepsWrapAroundAndValuesAreClampedToTheRange) {
    Parent parent;
    CNumberField field;
    field.Create(kSpinRect, &parent, 0xFFFFFF, 0xB06F66);
    EXPECT_EQ(field.GetValue(), 1);
    field.SetMax(12);
    field.SetValue(12);
    // Unlike the number spin, this field wraps: 12 steps up to 1, and 1 steps down to 12. SetValue
    // clamps instead, so 20 becomes 12 and 0 becomes 1.
    field.StepUp();
    EXPECT_EQ(field.GetValue(), 1);
    EXPECT_EQ(field.GetText(), "1");
    field.StepDown();
    EXPECT_EQ(field.GetValue(), 12);
    EXPECT_EQ(field.GetText(), "12");
    struct Case {
        int set;
        int value;
    };
    for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{20, 12}, Case{7, 7}}) {
        field.SetValue(c.set);
        EXPECT_EQ(field.GetValue(), c.value) << c.set;
    }
    // A lower maximum leaves the value as it is.
    field.SetMax(5);
    EXPECT_EQ(field.GetValue(), 7);
    // With the maximum at 5, these values fall outside 1 to 5 and show as three blanks.
    for (int n : {255, 0, 6}) {
        field.ShowValue(n);
        EXPECT_EQ(field.GetText(), "   ") << n;
    }
    field.ShowValue(5);
    EXPECT_EQ(field.GetText(), "5");
    // ShowValue changes only the text, so the stored 7 is still there for ShowCurrent, which shows
    // it although it now lies above the maximum.
    field.ShowCurrent();
    EXPECT_EQ(field.GetText(), "7");
}

TEST(FreqSpin, FrequencyTextsPerBand) {
    struct Case {
        int band;
        int frequency;
        int mode;
        const char* text;
    };
    // Band 0 counts in hundredths of a MHz: 8950 is 89.50. Mode 2 shows both decimals, the other
    // modes one, cut off and not rounded, so 8765 becomes 87.6. Band 4 counts in thousandths, so
    // 9580 is 9.580. A frequency of 0 gives dashes with the unit of the band.
    const Case cases[] = {
        {0, 8950, 7, "89.5 MHz"}, {0, 8950, 2, "89.50 MHz"}, {0, 8760, 0, "87.6 MHz"},
        {0, 8765, 1, "87.6 MHz"}, {0, 0, 2, "--- MHz"},      {4, 9580, 0, "9.580 MHz"},
        {4, 0, 0, "--- MHz"},     {1, 1134, 0, "1134 kHz"},  {2, 153, 0, "153 kHz"},
        {3, 0, 0, "--- kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFreqSpin::FrequencyText(c.band, c.frequency, c.mode), c.text)
            << c.band << " " << c.frequency << " " << c.mode;
    }
}

}  // namespace
