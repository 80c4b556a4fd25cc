// The date field of the calendar clock: its value limits, the steps of each
// mode with their wrap-around and their message to the parent, and typed
// values read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/test_input.h"
#include "ui/date_field.h"

namespace {

// Keeps the wParam of every kMsgStepped it gets and still hands the message to the base class, so
// ordinary window handling goes on as usual.
class Parent : public Wnd {
public:
    Parent() { Create(nullptr, {0, 0, 300, 100}, WS_POPUP | WS_VISIBLE); }
    std::vector<WPARAM> stepped;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CDateField::kMsgStepped) {
            stepped.push_back(wParam);
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
};

struct Field {
    // Declared before the field, so it is built first and destroyed last; the field holds on to it
    // as its parent from Create onwards.
    Parent parent;
    CDateField field;
    explicit Field(int mode) {
        field.Create({35, 20, 100, 48}, &parent, 0xFFFFFF, 0xB06F66);
        field.SetMode(mode);
    }
};

TEST(DateField, ValuesOutsideTheirRangeGiveTheFirst) {
    Field f(CDateField::kModeYear);
    EXPECT_EQ(f.field.GetYear(), 1998);
    EXPECT_EQ(f.field.GetMonth(), 1);
    EXPECT_EQ(f.field.GetDay(), 1);
    // A mode outside the range selects the day mode, not the first one; the field starts in the
    // year mode here, so the change shows.
    f.field.SetMode(7);
    EXPECT_EQ(f.field.GetMode(), CDateField::kModeDay);
    f.field.SetMode(-1);
    EXPECT_EQ(f.field.GetMode(), CDateField::kModeDay);

    f.field.SetYear(2098);
    EXPECT_EQ(f.field.GetYear(), 2098);
    // The range is 1998 to 2098 inclusive. A year past either end is not clamped to the nearer
    // limit: 2099 gives 1998 just as 1997 does.
    f.field.SetYear(2099);
    EXPECT_EQ(f.field.GetYear(), 1998);
    f.field.SetYear(1997);
    EXPECT_EQ(f.field.GetYear(), 1998);
    f.field.SetMonth(13);
    EXPECT_EQ(f.field.GetMonth(), 1);
    f.field.SetMonth(0x10C);  // the low byte: 12
    EXPECT_EQ(f.field.GetMonth(), 12);

    // The day against the field's own month: 2000-02 has 29, 2001-02 28.
    f.field.SetYear(2000);
    // Year and month come before SetDay, because the day is checked against the month they name.
    f.field.SetMonth(2);
    EXPECT_EQ(f.field.SetDay(29), 29);
    EXPECT_EQ(f.field.GetDay(), 29);
    f.field.SetYear(2001);
    // The result is the length of the month, not the day stored: 29 in 2001-02 returns 28, while
    // the field falls back to day 1.
    EXPECT_EQ(f.field.SetDay(29), 28);
    EXPECT_EQ(f.field.GetDay(), 1);
    f.field.SetDay(0);
    EXPECT_EQ(f.field.GetDay(), 1);

    // 2000 is a leap year by the rule for multiples of 400, and 2096 is the last one within the
    // field's years.
    struct Days {
        int year;
        int month;
        int days;
    } const cases[] = {{2000, 2, 29}, {2001, 2, 28}, {2004, 2, 29},  {2096, 2, 29}, {2026, 4, 30},
                       {2026, 6, 30}, {2026, 9, 30}, {2026, 11, 30}, {2026, 1, 31}, {2026, 12, 31}};
    for (const Days& c : cases) {
        EXPECT_EQ(CDateField::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
}

TEST(DateField, YearAndMonthStepsWrapAndTellTheParent) {
    Field year(CDateField::kModeYear);
    year.field.SetYear(2098);
    year.field.StepUp();
    EXPECT_EQ(year.field.GetYear(), 1998);
    EXPECT_EQ(year.field.GetText(), "1998");
    year.field.StepDown();
    EXPECT_EQ(year.field.GetYear(), 2098);
    // Runs the message queue first, so that a posted notice has arrived before the check. One
    // entry per step, 0 for the year and 1 for the month, also shows that SetYear sent nothing.
    gui::test::Pump();
    EXPECT_EQ(year.parent.stepped, (std::vector<WPARAM>{0, 0}));

    Field month(CDateField::kModeMonth);
    month.field.StepDown();
    EXPECT_EQ(month.field.GetMonth(), 12);
    EXPECT_EQ(month.field.GetText(), "12");
    month.field.StepUp();
    EXPECT_EQ(month.field.GetMonth(), 1);
    gui::test::Pump();
    EXPECT_EQ(month.parent.stepped, (std::vector<WPARAM>{1, 1}));
}

TEST(DateField, DayStepsWrapInTheFieldsMonthSilently) {
    Field f(CDateField::kModeDay);
    f.field.SetYear(2026);
    f.field.SetMonth(4);
    f.field.SetDay(30);
    f.field.StepUp();
    EXPECT_EQ(f.field.GetDay(), 1);
    EXPECT_EQ(f.field.GetText(), "1");
    // Each step rewrites the text itself; ShowValue is not called here.
    f.field.StepDown();
    EXPECT_EQ(f.field.GetDay(), 30);
    f.field.SetMonth(2);
    f.field.SetDay(28);
    f.field.StepUp();
    EXPECT_EQ(f.field.GetDay(), 1);
    f.field.StepDown();
    EXPECT_EQ(f.field.GetDay(), 28);
    // Without this an unexpected notice could still be waiting in the queue and the check below
    // would pass wrongly.
    gui::test::Pump();
    EXPECT_TRUE(f.parent.stepped.empty());
}

TEST(DateField, TypedValuesOutsideTheirRangeGiveTheFirst) {
    struct Case {
        int mode;
        const char* text;
        int value;
    } const cases[] = {
        {CDateField::kModeYear, "2004", 2004}, {CDateField::kModeYear, " 2050x", 2050},
        {CDateField::kModeYear, "2100", 1998}, {CDateField::kModeYear, "abc", 1998},
        {CDateField::kModeMonth, "12", 12},    {CDateField::kModeMonth, "13", 1},
        {CDateField::kModeMonth, "0", 1},      {CDateField::kModeMonth, "268", 1},
        {CDateField::kModeDay, "30", 30},      {CDateField::kModeDay, "31", 1},
        {CDateField::kModeDay, "0", 1},        {CDateField::kModeDay, "", 1},
    };
    for (const Case& c : cases) {
        Field f(c.mode);
        // Values other than the defaults, so a rejected text is seen to reset the field: "abc"
        // gives 1998 and not 2026.
        f.field.SetYear(2026);
        f.field.SetMonth(6);  // 30 days
        f.field.SetText(c.text);
        int value = 0;
        if (c.mode == CDateField::kModeYear) {
            f.field.ParseYear();
            value = f.field.GetYear();
        } else if (c.mode == CDateField::kModeMonth) {
            // The typed number is checked whole, unlike SetMonth's argument: "268" gives 1, while
            // SetMonth(0x10C), the same number, gives 12.
            f.field.ParseMonth();
            value = f.field.GetMonth();
        } else {
            f.field.ParseDay();
            value = f.field.GetDay();
        }
        EXPECT_EQ(value, c.value) << c.mode << " \"" << c.text << '"';
        // Parsing settles the value and this writes it back, so a typed "2100" ends up displayed
        // as "1998".
        f.field.ShowValue();
        EXPECT_EQ(f.field.GetText(), std::to_string(c.value));
    }
}

}  // namespace
