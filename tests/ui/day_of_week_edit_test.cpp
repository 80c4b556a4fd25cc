// The weekday field: stepping with wrap-around, the held arrows, typed names
// and the days it refuses to store.
#include <gtest/gtest.h>

#include "platform/gui/test_input.h"
#include "ui/day_of_week_edit.h"

namespace {

class Host : public Wnd {
public:
    Host() { Create(nullptr, {0, 0, 200, 80}, WS_POPUP | WS_VISIBLE); }
};

struct Field {
    Host host;
    CDayOfWeekEdit edit;
    Field() { edit.Create({30, 20, 115, 48}, &host, 0xFFFFFF, 0xB06F66); }
};

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(DayOfWeekEdit, StartsOnSundayAndWrapsBothWays) {
    Field f;
    EXPECT_EQ(f.edit.GetDay(), 0);
    EXPECT_EQ(f.edit.IsEnabled(), 1);
    f.edit.SetDay(6);
    f.edit.ShowDay();
    EXPECT_EQ(f.edit.GetText(), "SAT");
    f.edit.StepUp();
    EXPECT_EQ(f.edit.GetDay(), 0);
    EXPECT_EQ(f.edit.GetText(), "SUN");
    f.edit.StepDown();
    EXPECT_EQ(f.edit.GetDay(), 6);
    EXPECT_EQ(f.edit.GetText(), "SAT");
    // Through the arrows themselves.
    const POINT up = Middle(f.edit.GetUpArrowRect());
    gui::test::Click(&f.edit, up.x, up.y);
    EXPECT_EQ(f.edit.GetText(), "SUN");
    const POINT down = Middle(f.edit.GetDownArrowRect());
    gui::test::Click(&f.edit, down.x, down.y);
    gui::test::Click(&f.edit, down.x, down.y);
    EXPECT_EQ(f.edit.GetDay(), 5);
    EXPECT_EQ(f.edit.GetText(), "FRI");
}

TEST(DayOfWeekEdit, HeldArrowsChangeNeitherDayNorText) {
    Field f;
    f.edit.SetDay(3);
    f.edit.ShowDay();
    f.edit.SetEnabled(0);
    f.edit.StepUp();
    f.edit.StepDown();
    const POINT up = Middle(f.edit.GetUpArrowRect());
    gui::test::Click(&f.edit, up.x, up.y);
    EXPECT_EQ(f.edit.GetDay(), 3);
    EXPECT_EQ(f.edit.GetText(), "WED");
    // Typing still counts while the arrows are held.
    f.edit.SetText("mon");
    f.edit.ParseText();
    EXPECT_EQ(f.edit.GetDay(), 1);
    f.edit.SetEnabled(7);
    EXPECT_EQ(f.edit.IsEnabled(), 1);
    f.edit.StepUp();
    EXPECT_EQ(f.edit.GetText(), "TUE");
}

TEST(DayOfWeekEdit, TypedNames) {
    struct Case {
        const char* text;
        int day;
    };
    // From Saturday: a name in either case sets its day, anything else
    // keeps Saturday.
    const Case cases[] = {{"wed", 3},      {"WED", 3}, {"Wed", 6},       {"sun", 0},  {"SUN", 0},
                          {"        ", 6}, {"", 6},    {"WEDNESDAY", 6}, {" WED", 6}, {"fri", 5}};
    for (const Case& c : cases) {
        Field f;
        f.edit.SetDay(6);
        f.edit.SetText(c.text);
        f.edit.ParseText();
        EXPECT_EQ(f.edit.GetDay(), c.day) << '"' << c.text << '"';
    }
}

TEST(DayOfWeekEdit, DaysOutsideTheWeekStoreSunday) {
    Field f;
    f.edit.SetDay(4);
    f.edit.SetText("keep");
    f.edit.SetDay(9);
    EXPECT_EQ(f.edit.GetDay(), 0);
    EXPECT_EQ(f.edit.GetText(), "keep");  // SetDay leaves the text
    f.edit.SetDay(255);
    EXPECT_EQ(f.edit.GetDay(), 0);
    f.edit.SetDay(2);
    f.edit.ShowDay();
    EXPECT_EQ(f.edit.GetText(), "TUE");
    // Only the low byte is checked, so a day past the week can be stored;
    // showing it blanks the field and brings the day back to Sunday.
    f.edit.SetDay(0x102);
    EXPECT_EQ(f.edit.GetDay(), 0x102);
    f.edit.ShowDay();
    EXPECT_EQ(f.edit.GetText(), "        ");
    EXPECT_EQ(f.edit.GetDay(), 0);
}

}  // namespace
