// The fade dialogs' Rate and Start Point controls: times to pixels and text,
// the handles' limits, what they post to their dialog, the held arrows, and
// their pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QImage>

#include "mdedit/fade_rate_ctrl.h"
#include "mdedit/start_point_ctrl.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/font.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"

namespace {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands in for the dialog that owns the controls: it records the user messages and left-button
// messages that reach it, in order, and still passes them on to Wnd.
class Parent : public Wnd {
public:
    Parent() {
        Create(nullptr, {0, 0, 321, 250}, WS_POPUP | WS_VISIBLE);
        SetBackgroundColor(0xCCCCCC);
    }
    // Pumps first, so that messages still in the queue reach WindowProc, then empties the record.
    // A call whose result is dropped therefore clears what came before the next action.
    std::vector<Posted> Take() {
        gui::test::Pump();
        std::vector<Posted> out;
        out.swap(posted);
        return out;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            posted.push_back({message, wParam, lParam});
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Posted> posted;
};

POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Counts arrow steps, which are WM_USER + 5 with wParam -1. The same message with 1 or 2 reports a
// dragged handle and is left out; the comparison adds 0 or 1.
int Steps(const std::vector<Posted>& posted) {
    int n = 0;
    for (const Posted& p : posted) {
        n += p.message == WM_USER + 5 && p.wParam == static_cast<WPARAM>(-1);
    }
    return n;
}

TEST(FadeRateCtrl, TimesToPixelsAndText) {
    struct PixelCase {
        int kind;
        int t;
        int pixel;
    };
    // 10000 units are one second and 150000 span the 245 pixels. 50000 gives 81.67, cut to 81;
    // kind 1 runs from the other end, so it gives 245 - 81 = 164. Times past 150000 stay at the
    // limit.
    for (const PixelCase& c : std::vector<PixelCase>{{0, 0, 0},
                                                     {0, 50000, 81},
                                                     {0, 150000, 245},
                                                     {0, 400000, 245},
                                                     {1, 0, 245},
                                                     {1, 50000, 164},
                                                     {1, 150000, 0},
                                                     {1, 400000, 0}}) {
        EXPECT_EQ(CFadeRateCtrl::PixelOf(c.kind, c.t), c.pixel) << c.kind << " " << c.t;
    }
    struct TextCase {
        int t;
        const char* text;
    };
    // A tenth is 1000 units, rounded to the nearest: 499 falls to 0 and 500 rises to 1. Rounding
    // comes before the split into minutes, so 599999 becomes 600 tenths and shows 1'00.0, not
    // 0'60.0.
    for (const TextCase& c : std::vector<TextCase>{{0, "0'00.0"},
                                                   {499, "0'00.0"},
                                                   {500, "0'00.1"},
                                                   {50000, "0'05.0"},
                                                   {599999, "1'00.0"},
                                                   {12345678, "20'34.6"}}) {
        EXPECT_EQ(CFadeRateCtrl::TimeText(c.t), c.text) << c.t;
    }
}

TEST(FadeRateCtrl, HandlesKeepTheirGapAndTheStrip) {
    Parent parent;
    CFadeRateCtrl in(0, 0);
    ASSERT_TRUE(in.Create({0, 0, 321, 210}, &parent));
    EXPECT_EQ(in.GetStartHandle(), 0);
    EXPECT_EQ(in.GetEndHandle(), 81);
    // The strip begins at x = 35, and a knob's left edge lies 8 pixels to the left of its handle.
    EXPECT_EQ(in.GetStartKnobRect().left, 35 - 8);
    EXPECT_EQ(in.GetStartKnobRect().top, 162);
    in.SetEndHandle(150000);
    EXPECT_EQ(in.GetEndHandle(), 245);
    in.SetStartHandle(150000);  // stops 16 pixels before the end handle
    EXPECT_EQ(in.GetStartHandle(), 229);
    in.SetEndHandle(0);
    EXPECT_EQ(in.GetEndHandle(), 245);  // cannot come nearer than 16

    CFadeRateCtrl out(1, 0);
    ASSERT_TRUE(out.Create({0, 0, 321, 210}, &parent));
    // A fade out starts with its range at the right end of the strip: 245 - 81 = 164.
    EXPECT_EQ(out.GetStartHandle(), 164);
    EXPECT_EQ(out.GetEndHandle(), 245);
    out.SetStartHandle(150000);
    EXPECT_EQ(out.GetStartHandle(), 0);

    // Dragging the start handle past the end handle, and the end handle
    // past the strip's end.
    CFadeRateCtrl drag(0, 0);
    ASSERT_TRUE(drag.Create({0, 0, 321, 210}, &parent));
    gui::test::Pump();
    parent.Take();
    POINT from = Centre(drag.GetStartKnobRect());
    // From pixel 0 this asks for 200, but the handle stops 16 pixels before the end handle at 81.
    gui::test::Drag(&drag, from, {from.x + 200, from.y});
    EXPECT_EQ(drag.GetStartHandle(), 81 - 16);
    from = Centre(drag.GetEndKnobRect());
    gui::test::Drag(&drag, from, {from.x + 300, from.y});
    EXPECT_EQ(drag.GetEndHandle(), 245);
    const std::vector<Posted> posted = parent.Take();
    std::vector<Posted> reports;
    for (const Posted& p : posted) {
        if (p.message == WM_USER + 5) {
            reports.push_back(p);
        }
    }
    // One report for a whole drag, not one for every move. wParam tells the handle, 1 for start
    // and 2 for end; lParam carries both positions, start in the low word and end in the high
    // word.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].wParam, 1u);
    EXPECT_EQ(reports[0].lParam, MAKELPARAM(65, 81));
    EXPECT_EQ(reports[1].wParam, 2u);
    EXPECT_EQ(reports[1].lParam, MAKELPARAM(65, 245));
}

TEST(FadeRateCtrl, ArrowsStepAndClicksGoToTheDialog) {
    Parent parent;
    CFadeRateCtrl in(0, 0);
    ASSERT_TRUE(in.Create({0, 0, 321, 210}, &parent));
    gui::test::Pump();
    parent.Take();
    // The expected words of a step report: later is the direction, 1 or -1, and start is 1 for the
    // start handle and -1 for the end handle.
    struct ArrowCase {
        CFadeRateCtrl::Arrow arrow;
        int later;
        int start;
    };
    // The start handle is at 0: start - reports nothing.
    for (const ArrowCase& c : std::vector<ArrowCase>{{CFadeRateCtrl::kStartPlus, 1, 1},
                                                     {CFadeRateCtrl::kEndPlus, 1, -1},
                                                     {CFadeRateCtrl::kEndMinus, -1, -1}}) {
        gui::test::Click(&in, Centre(in.GetArrowRect(c.arrow)).x,
                         Centre(in.GetArrowRect(c.arrow)).y);
        const std::vector<Posted> posted = parent.Take();
        ASSERT_GE(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_USER + 5));
        EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(-1));
        // The words are unsigned, so -1 arrives as 0xFFFF; the cast to short restores the sign.
        EXPECT_EQ(static_cast<short>(LOWORD(posted[0].lParam)), c.later);
        EXPECT_EQ(static_cast<short>(HIWORD(posted[0].lParam)), c.start);
        EXPECT_EQ(posted.back().message, static_cast<UINT>(WM_LBUTTONUP));
    }
    const POINT minus = Centre(in.GetArrowRect(CFadeRateCtrl::kStartMinus));
    gui::test::Click(&in, minus.x, minus.y);
    // Still nothing after the start + click above: an arrow only reports its step, and this parent
    // does not move the handle in answer, so it is still at 0.
    EXPECT_EQ(Steps(parent.Take()), 0);
    // A click on nothing of the control is the dialog's, coordinates kept.
    gui::test::Click(&in, 150, 140);
    const std::vector<Posted> posted = parent.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(posted[0].lParam, MAKELPARAM(150, 140));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST(FadeRateCtrl, AHeldArrowRepeatsAfter800Ms) {
    Parent parent;
    CFadeRateCtrl in(0, 0);
    ASSERT_TRUE(in.Create({0, 0, 321, 210}, &parent));
    gui::test::Pump();
    parent.Take();
    const POINT plus = Centre(in.GetArrowRect(CFadeRateCtrl::kStartPlus));
    // Ten units of program time pass in one of real time, so the waits are short. The checks up to
    // the reset of the clock are EXPECTs because an ASSERT would leave the test with the global
    // clock pointing at this local object.
    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    // Taken before the press, so the measured time cannot come out shorter than the real hold.
    const auto pressed = std::chrono::steady_clock::now();
    gui::test::MouseDown(&in, plus.x, plus.y);
    msg::PumpFor(600);
    const int early = Steps(parent.Take());
    // One at the press. A loaded machine may return from the pump after the
    // first wait: a repeat is early only if it came before that.
    EXPECT_GE(early, 1);
    if (early != 1) {
        EXPECT_GE(std::chrono::steady_clock::now() - pressed,
                  fast.RealDuration(CFadeRateCtrl::kRepeatDelayMs));
    }
    // Held until five repeats came: 800 ms, then every 100 ms, never sooner.
    EXPECT_TRUE(realwait::PumpUntil([&] { return early + Steps(parent.posted) >= 6; }, 20000));
    const auto held = std::chrono::steady_clock::now() - pressed;
    gui::test::MouseUp(&in, plus.x, plus.y);
    clk::Set(nullptr);
    parent.Take();
    // Five repeats span the first delay and four intervals: 800 + 4 * 100 = 1200 ms of program
    // time, or 120 ms of real time.
    EXPECT_GE(held,
              fast.RealDuration(CFadeRateCtrl::kRepeatDelayMs + 4 * CFadeRateCtrl::kRepeatMs));
    // Long enough for about three more repeats, had the release not stopped them. The Take above
    // has removed those that came before it.
    msg::PumpFor(300);
    EXPECT_EQ(Steps(parent.Take()), 0);
}

TEST(StartPointCtrl, KnobRangesAndTheReleaseReport) {
    Parent parent;
    CStartPointCtrl in(0);
    ASSERT_TRUE(in.Create({0, 0, 321, 90}, &parent));
    EXPECT_EQ(in.GetKnobPosition(), 0);
    EXPECT_EQ(in.GetKnobRect().left, 35);
    in.MoveKnob(500);
    // The knob is 31 pixels wide and stays on the strip: 245 - 31 = 214. For kind 0 the position
    // is its left edge.
    EXPECT_EQ(in.GetKnobPosition(), 214);
    EXPECT_EQ(in.GetKnobRect().left, 35 + 214);
    CStartPointCtrl out(1);
    ASSERT_TRUE(out.Create({0, 0, 321, 90}, &parent));
    EXPECT_EQ(out.GetKnobPosition(), 245);
    // For kind 1 the position is the knob's right edge, so it ranges from 31 to 245 and the left
    // edge is 31 less.
    EXPECT_EQ(out.GetKnobRect().left, 35 + 245 - 31);
    out.MoveKnob(-500);
    EXPECT_EQ(out.GetKnobPosition(), 31);
    gui::test::Pump();
    parent.Take();

    const POINT knob = Centre(out.GetKnobRect());
    gui::test::Drag(&out, knob, {knob.x + 40, knob.y});
    EXPECT_EQ(out.GetKnobPosition(), 71);
    gui::test::Click(&out, 200, 70);  // off the knob: the dialog's
    const std::vector<Posted> posted = parent.Take();
    // The drag gives the position report and then the release; the click beside the knob gives a
    // press and a release.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_USER + 4));
    EXPECT_EQ(posted[0].wParam, 71u);
    // The length of the strip, against which the position in wParam is measured.
    EXPECT_EQ(posted[0].lParam, 245);
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(posted[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(posted[3].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST(FadeControls, Pictures) {
    for (int kind = 0; kind < 2; ++kind) {
        for (int curve = 0; curve < 3; ++curve) {
            Parent parent;
            CStartPointCtrl start(kind);
            ASSERT_TRUE(start.Create({0, 0, 321, 90}, &parent));
            CFadeRateCtrl rate(kind, curve);
            ASSERT_TRUE(rate.Create({0, 0, 321, 210}, &parent));
            rate.SetStartTime(kind == 0 ? 0 : 150000);
            rate.SetEndTime(kind == 0 ? 50000 : 200000);
            start.MoveKnob(kind == 0 ? 60 : -60);
            gui::test::Pump();
            const QImage both = parent.grab().toImage();
            EXPECT_FALSE(testpictures::Save(both, QStringLiteral("md_fade_controls_%1_curve%2")
                                                      .arg(kind == 0 ? "in" : "out")
                                                      .arg(curve))
                             .isEmpty());
            // The ramp's blue fills the fade's side of the strip.
            const QRgb blue = qRgb(0x65, 0x6E, 0xAF);
            // Pixel 200 lies beyond a fade in's end handle at 81, and pixel 40 before a fade out's
            // start handle at 164. Both are outside the ramp, so one colour holds for all three
            // curves.
            const int x = kind == 0 ? 35 + 200 : 35 + 40;
            EXPECT_EQ(rate.BackBuffer().pixel(x, 150) & 0xFFFFFF, blue & 0xFFFFFF);
        }
    }
}

// "Start Point" and "Rate" stand whole on their label boxes, clear of the
// top edges of the frames under them.
TEST(FadeControls, TheLabelsStandWholeAboveTheirFrames) {
    Parent parent;
    CStartPointCtrl start(0);
    ASSERT_TRUE(start.Create({0, 0, 321, 90}, &parent));
    // Both controls begin at the parent's origin, so this one overlaps the 90 rows of the first.
    // The picture is taken from the parent to show how they share them.
    CFadeRateCtrl rate(0, 0);
    ASSERT_TRUE(rate.Create({0, 0, 321, 210}, &parent));
    gui::test::Pump();
    const QImage both = parent.grab().toImage();
    Font font;
    // Has to match the font the labels are drawn in, since the glyph height expected below is
    // measured with it.
    font.CreateFont(16, 400, false, false, "Arial");
    const QRgb ink = qRgb(0x32, 0x43, 0x95);
    struct Label {
        const char* text;
        int top;
        int frameTop;
    };
    for (const Label& label : {Label{"Start Point", 44, 56}, Label{"Rate", 88, 100}}) {
        SCOPED_TRACE(label.text);
        int first = -1;
        int last = -1;
        // Starts above the label box and runs past the frame's top edge, so that text standing too
        // high or too low is found and fails the limits below.
        for (int y = label.top - 4; y < label.frameTop + 8; ++y) {
            for (int x = 24; x < 174; ++x) {
                if ((both.pixel(x, y) & 0xFFFFFFu) == (ink & 0xFFFFFFu)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
        }
        // Also fails when no pixel of the ink was found, as first is then still -1.
        ASSERT_GE(first, label.top);
        // Leaves at least one free row between the text and the frame.
        EXPECT_LE(last, label.frameTop - 2);
        const QRect whole =
            QFontMetrics(font.QtFont()).tightBoundingRect(QString::fromLatin1(label.text));
        // Both end rows count, hence the + 1. Fewer rows than the glyphs need would mean that the
        // text is cut off.
        EXPECT_EQ(last - first + 1, whole.height());
    }
}

}  // namespace
