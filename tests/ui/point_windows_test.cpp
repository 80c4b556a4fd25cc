// The MD dialogs' point windows and track bars, and the seconds slider:
// staged positions, seconds to pixels, the clamps, what they post to their
// parent, the arrow repeats, and their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"
#include "ui/a_point_wnd.h"
#include "ui/ab_position_bar.h"
#include "ui/b_point_wnd.h"
#include "ui/divide_point_wnd.h"
#include "ui/second_slider.h"
#include "ui/time_slider.h"

namespace {

// Drives the point windows, the track bars and the seconds slider with synthetic mouse input, then
// checks their positions, the messages they post and the pixels they draw. Dialog plays the
// parent: it logs what arrives as Posted records, and Take pumps the queue and empties the log, so
// a check sees only what came since the last Take. The picture tests pump before they read a back
// buffer, so that the window has painted. The tests that wait on timers install a faster clock and
// put the normal one back before they end.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

class Dialog : public Wnd {
public:
    Dialog() { Create(nullptr, {0, 0, 360, 240}, WS_POPUP | WS_VISIBLE); }
    std::vector<Posted> posted;
    std::vector<Posted> Take() {
        // The controls post rather than send, so their messages reach the log only once the queue
        // has been pumped.
        gui::test::Pump();
        std::vector<Posted> out;
        out.swap(posted);
        return out;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The tests aim their mouse input at the control, so a button message in this log is one
        // the control passed on. Messages from WM_USER up include the controls' own notifications.
        if (message >= WM_USER || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            posted.push_back({message, wParam, lParam});
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
};

// Controls created with this rectangle fill the dialog from its origin, so a point has the same
// coordinates in both.
const RECT kWhole{0, 0, 360, 240};

POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(PointWindow, StagedPositionsAndTheKnobsRange) {
    Dialog dialog;
    CAPointWnd a;
    ASSERT_TRUE(a.Create(kWhole, &dialog));
    EXPECT_EQ(a.GetKnobPosition(), 2);
    // The knob's left edge is its position plus 34 less 7, so the starting position 2 gives 29.
    EXPECT_EQ(a.GetKnobRect().left, 2 + 34 - 7);
    // Stage 0 stops the knob at 62 and keeps the excess, 80 - 62 = 18, as the offset. Stage 1
    // takes that offset off its argument: 100 becomes 82, while 400 would give 382 and is held at
    // 124.
    a.SetPosition(80, 0);
    EXPECT_EQ(a.GetKnobPosition(), 62);
    EXPECT_EQ(a.GetPositionOffset(), 18);
    a.SetPosition(100, 1);
    EXPECT_EQ(a.GetKnobPosition(), 82);
    EXPECT_EQ(a.GetKnobRect().left, 82 + 34 - 7);
    a.SetPosition(400, 1);
    EXPECT_EQ(a.GetKnobPosition(), 124);
    a.SetPosition(10, 5);  // no such stage
    EXPECT_EQ(a.GetKnobPosition(), 124);
    // However far the knob is moved to the left, it stops at 2, where a new window starts.
    a.MoveKnob(-500);
    EXPECT_EQ(a.GetKnobPosition(), 2);

    CDividePointWnd divide;
    ASSERT_TRUE(divide.Create(kWhole, &dialog));
    // The same staging with wider limits: 300 stops at 129 and leaves 171, then 350 - 171 = 179,
    // and 500 - 171 = 329 is held at 258.
    divide.SetPosition(300, 0);
    EXPECT_EQ(divide.GetKnobPosition(), 129);
    divide.SetPosition(350, 1);  // less the offset of 171
    EXPECT_EQ(divide.GetKnobPosition(), 179);
    divide.SetPosition(500, 1);
    EXPECT_EQ(divide.GetKnobPosition(), 258);
}

TEST(PointWindow, KnobDragArrowsAndOtherPressesReachTheDialog) {
    Dialog dialog;
    CDividePointWnd w;
    ASSERT_TRUE(w.Create(kWhole, &dialog));
    gui::test::Pump();
    const POINT knob = Centre(w.GetKnobRect());
    gui::test::MouseDown(&w, knob.x, knob.y);
    gui::test::MouseMove(&w, knob.x + 30, knob.y, true);
    gui::test::MouseMove(&w, knob.x + 50, knob.y, true);
    EXPECT_TRUE(dialog.Take().empty());  // nothing during the drag
    gui::test::MouseUp(&w, knob.x + 50, knob.y);
    auto posted = dialog.Take();
    ASSERT_EQ(posted.size(), 2u);
    // wParam is the knob's new position, 2 + 50 = 52. lParam is the whole distance from the press,
    // 50, and not the 20 pixels of the last move.
    EXPECT_EQ(posted[0], (Posted{WM_USER + 5, 52, 50}));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_LBUTTONUP));

    const POINT left = Centre(w.GetLeftArrowRect());
    gui::test::MouseDown(&w, left.x, left.y);
    gui::test::MouseUp(&w, left.x, left.y);
    const POINT right = Centre(w.GetRightArrowRect());
    gui::test::MouseDown(&w, right.x, right.y);
    gui::test::MouseUp(&w, right.x, right.y);
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 4u);
    // An arrow has no knob position to report, so wParam is -1. The low word of lParam is the
    // step, 0xFFFF being -1 for the left arrow and 1 for the right one, and the high word is 1 for
    // both.
    EXPECT_EQ(posted[0], (Posted{WM_USER + 5, static_cast<WPARAM>(-1), 0x1FFFF}));
    EXPECT_EQ(posted[2], (Posted{WM_USER + 5, static_cast<WPARAM>(-1), 0x10001}));
    EXPECT_EQ(w.GetKnobPosition(), 52);  // the arrows leave the knob to the dialog

    gui::test::MouseDown(&w, 5, 7);
    gui::test::MouseUp(&w, 5, 7);
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(posted[0].lParam, MAKELPARAM(5, 7));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST(PointWindow, AnInactiveWindowHidesItsKnobAndArrows) {
    Dialog dialog;
    CBPointWnd b;
    ASSERT_TRUE(b.Create(kWhole, &dialog));
    b.SetMode(0);
    gui::test::Pump();
    const POINT knob = Centre(b.GetKnobRect());
    // In mode 0 the knob still has a rectangle, but a press there counts as one on the bare window
    // and goes on to the dialog as a button-down.
    gui::test::MouseDown(&b, knob.x, knob.y);
    gui::test::MouseUp(&b, knob.x, knob.y);
    auto posted = dialog.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    b.SetMode(2);
    gui::test::Pump();
    gui::test::MouseDown(&b, knob.x, knob.y);
    gui::test::MouseUp(&b, knob.x, knob.y);
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 2u);
    // In mode 2 the same point grabs the knob. A release without any move still posts the
    // position, 2, with a distance of 0.
    EXPECT_EQ(posted[0], (Posted{WM_USER + 5, 2, 0}));
}

TEST(PointWindow, AHeldArrowRepeatsEvery800Ms) {
    Dialog dialog;
    CAPointWnd a;
    ASSERT_TRUE(a.Create(kWhole, &dialog));
    gui::test::Pump();
    const POINT left = Centre(a.GetLeftArrowRect());
    gui::test::MouseDown(&a, left.x, left.y);
    // Sending the timer message by hand tests the repeat without waiting. The press and this timer
    // give one step each; the timers sent with the pointer off the arrow and after the release
    // give none.
    a.SendMessage(WM_TIMER, CPointSettingWnd::kRepeatTimer, 0);
    gui::test::MouseMove(&a, 2, 2, true);  // off the arrow: no repeat
    a.SendMessage(WM_TIMER, CPointSettingWnd::kRepeatTimer, 0);
    gui::test::MouseUp(&a, 2, 2);
    a.SendMessage(WM_TIMER, CPointSettingWnd::kRepeatTimer, 0);
    auto posted = dialog.Take();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(posted[2].message, static_cast<UINT>(WM_LBUTTONUP));

    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    const auto steps = [&] {
        // Counts in the log without taking it, since PumpUntil pumps by itself and the steps must
        // add up from one poll to the next. The Take above left the log empty, so the count starts
        // at 0.
        return std::count_if(dialog.posted.begin(), dialog.posted.end(),
                             [](const Posted& p) { return p.message == WM_USER + 5; });
    };
    // The press steps at once, then each repeat: held until two repeats have
    // come, which on a loaded machine may take longer, never less.
    const auto pressed = std::chrono::steady_clock::now();
    gui::test::MouseDown(&a, left.x, left.y);
    EXPECT_TRUE(realwait::PumpUntil([&] { return steps() >= 3; }, 20000));
    const auto held = std::chrono::steady_clock::now() - pressed;
    gui::test::MouseUp(&a, left.x, left.y);
    // The clock is a local of this test, so it must be uninstalled before it goes out of scope.
    clk::Set(nullptr);
    // The third step comes two repeat periods after the press at the earliest. The hold was
    // measured in real time, so the scaled clock converts those periods before they are compared.
    EXPECT_GE(held, fast.RealDuration(2 * CPointSettingWnd::kRepeatMs));
}

TEST(TrackBars, SecondsToPixelsAndBack) {
    CABPositionBar bar(300);
    Dialog dialog;
    ASSERT_TRUE(bar.Create(kWhole, &dialog));
    bar.SetPosition(150);
    // 150 * 292 / 300 = 146, and the next line gets 150 back exactly. A time beyond the duration,
    // 400 of 300 seconds, stops at the track's length of 292.
    EXPECT_EQ(bar.GetAPosition(), 146);
    EXPECT_EQ(146 * bar.GetDuration() / bar.GetTrackLength(), 150);
    bar.SetPosition(400);
    EXPECT_EQ(bar.GetAPosition(), 292);

    CTimeSlider slider(259 * 2);
    ASSERT_TRUE(slider.Create(kWhole, &dialog));
    slider.SetPosition(100);
    // The duration is twice the track's 259 pixels, so 100 seconds come to 50 pixels.
    EXPECT_EQ(slider.GetKnobPosition(), 50);
    EXPECT_EQ(slider.GetKnobRect().left, 22 + 50);

    // A track without a duration keeps its knob at 0.
    CABPositionBar empty(0);
    CTimeSlider emptySlider(0);
    ASSERT_TRUE(empty.Create(kWhole, &dialog));
    ASSERT_TRUE(emptySlider.Create(kWhole, &dialog));
    // Scaling by seconds * length / duration would divide by zero here.
    empty.SetPosition(30);
    emptySlider.SetPosition(30);
    EXPECT_EQ(empty.GetAPosition(), 0);
    EXPECT_EQ(emptySlider.GetKnobPosition(), 0);
}

TEST(TrackBars, BNeverBeforeAAndTheDragMessages) {
    Dialog dialog;
    CABPositionBar bar(600);
    ASSERT_TRUE(bar.Create(kWhole, &dialog));
    bar.SetPosition(200);  // A at 97
    bar.SetMode(CABPositionBar::kModeAFixed);
    // 200 * 292 / 600 is 97.3, cut to 97. Fixing A starts B at the same place, which is also the
    // lowest B may go.
    EXPECT_EQ(bar.GetBPosition(), 97);
    // A is fixed: a press on the knob goes to the dialog.
    POINT knob = Centre(bar.GetKnobRect());
    gui::test::MouseDown(&bar, knob.x, knob.y);
    gui::test::MouseUp(&bar, knob.x, knob.y);
    auto posted = dialog.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_LBUTTONDOWN));

    bar.SetMode(CABPositionBar::kModeSetB);
    knob = Centre(bar.GetKnobRect());
    gui::test::MouseDown(&bar, knob.x, knob.y);
    gui::test::MouseMove(&bar, knob.x - 40, knob.y, true);
    gui::test::MouseMove(&bar, knob.x + 500, knob.y, true);
    gui::test::MouseUp(&bar, knob.x + 500, knob.y);
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 4u);
    // Unlike the point windows, the bar reports during the drag: WM_USER + 14 for each move and
    // WM_USER + 4 on release, both with the position and the track's length. The first move aims
    // at 97 - 40 = 57 and is held at A's 97; the second is held at the end, 292.
    EXPECT_EQ(posted[0], (Posted{WM_USER + 14, 97, 292}));
    EXPECT_EQ(posted[1], (Posted{WM_USER + 14, 292, 292}));
    EXPECT_EQ(posted[2], (Posted{WM_USER + 4, 292, 292}));
    EXPECT_EQ(posted[3].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(bar.GetAPosition(), 97);

    CTimeSlider slider(100);
    ASSERT_TRUE(slider.Create(kWhole, &dialog));
    slider.SetPosition(50);
    knob = Centre(slider.GetKnobRect());
    gui::test::MouseDown(&slider, knob.x, knob.y);
    gui::test::MouseMove(&slider, knob.x - 300, knob.y, true);
    gui::test::MouseUp(&slider, knob.x - 300, knob.y);
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 3u);
    // The knob starts at 50 * 259 / 100 = 129, and a move 300 pixels to the left holds it at 0.
    // The release again carries the track's length, here 259.
    EXPECT_EQ(posted[1], (Posted{WM_USER + 4, 0, 259}));
}

// The knob bitmap's pixels where the window says its knob is.
void ExpectKnobDrawn(Wnd& w, const RECT& knob) {
    Bitmap bitmap;
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(bitmap.LoadBitmap(848));
    const QImage& image = w.BackBuffer();
    for (const POINT p : {POINT{3, 3}, POINT{7, 8}, POINT{10, 12}}) {
        // Setting the alpha bits on both sides makes the comparison one of colour alone.
        EXPECT_EQ(image.pixel(knob.left + p.x, knob.top + p.y) | 0xFF000000u,
                  bitmap.Image().pixel(p.x, p.y) | 0xFF000000u);
    }
}

// Pixels of a colour in a rectangle of a picture.
int Inks(const QImage& image, const RECT& r, QRgb colour) {
    int n = 0;
    // The right and bottom edges are excluded, so a rectangle from 116 to 119 covers the three
    // rows 116 to 118.
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

TEST(PointWindowPictures, KnobRangeAndLabelsWhereTheLayoutSays) {
    Dialog dialog;
    CAPointWnd a;
    ASSERT_TRUE(a.Create(kWhole, &dialog));
    a.SetPosition(40, 0);
    a.SetTime(75, 3);
    gui::test::Pump();
    ExpectKnobDrawn(a, a.GetKnobRect());
    // The A range is shaded up to the knob and not past it.
    EXPECT_EQ(a.BackBuffer().pixel(40, 150) & 0xFFFFFF, 0x656EAFu);
    // The knob marks 40 + 34 = 74, so this pixel at 94 lies 20 to the right of it.
    EXPECT_NE(a.BackBuffer().pixel(40 + 34 + 20, 150) & 0xFFFFFF, 0x656EAFu);
    EXPECT_FALSE(testpictures::Save(a.BackBuffer(), QStringLiteral("a-point")).isEmpty());
    // The title's "p" and "g" keep their descenders below its 14-pixel box
    // (the title's text colour 0x954332 is BGR).
    EXPECT_GT(Inks(a.BackBuffer(), {32, 116, 142, 119}, qRgb(0x32, 0x43, 0x95)), 3);

    CABPositionBar bar(300);
    ASSERT_TRUE(bar.Create(kWhole, &dialog));
    bar.SetPosition(100);
    // The order matters: the first SetPosition places A at 97, and only after these two mode
    // changes does the next one place B, at 194. The shaded pixel is halfway between them.
    bar.SetMode(CABPositionBar::kModeAFixed);
    bar.SetMode(CABPositionBar::kModeSetB);
    bar.SetPosition(200);
    gui::test::Pump();
    ExpectKnobDrawn(bar, bar.GetKnobRect());
    const int a0 = bar.GetAPosition();
    const int b0 = bar.GetBPosition();
    EXPECT_EQ(bar.BackBuffer().pixel((a0 + b0) / 2 + 34, 79) & 0xFFFFFF, 0x656EAFu);
    EXPECT_NE(bar.BackBuffer().pixel(b0 + 34 + 10, 79) & 0xFFFFFF, 0x656EAFu);
    EXPECT_FALSE(testpictures::Save(bar.BackBuffer(), QStringLiteral("ab-bar")).isEmpty());

    CTimeSlider slider(300);
    ASSERT_TRUE(slider.Create(kWhole, &dialog));
    slider.SetPosition(150);
    gui::test::Pump();
    ExpectKnobDrawn(slider, slider.GetKnobRect());
    // 150 * 259 / 300 is cut to 129, which puts the knob's left edge at 151 and this pixel six
    // columns further right, at 157.
    EXPECT_EQ(slider.BackBuffer().pixel(slider.GetKnobPosition() + 28, 70) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(testpictures::Save(slider.BackBuffer(), QStringLiteral("time-slider")).isEmpty());

    CDividePointWnd divide;
    ASSERT_TRUE(divide.Create(kWhole, &dialog));
    // 100 is below the stage 0 limit of 129, so the knob takes it unchanged.
    divide.SetPosition(100, 0);
    gui::test::Pump();
    ExpectKnobDrawn(divide, divide.GetKnobRect());
    EXPECT_EQ(divide.BackBuffer().pixel(100 + 28, 120) & 0xFFFFFF, 0xFFFFFFu);
    divide.SetTime(3, 1);
    gui::test::Pump();
    EXPECT_FALSE(testpictures::Save(divide.BackBuffer(), QStringLiteral("divide")).isEmpty());
    // "0'03.01f" lies whole on its box, with a column of the box's blue on
    // either side of its ink (between the arrows at the label's ends).
    const QImage& shown = divide.BackBuffer();
    int boxLeft = -1, boxRight = -1, inkLeft = -1, inkRight = -1;
    // One row is enough to find the box. Only the first and last blue pixels count, so white ink
    // between them does no harm, and -1 means that none was found.
    for (int x = 122; x < 198; ++x) {
        if ((shown.pixel(x, 177) & 0xFFFFFF) == 0x656EAFu) {
            boxLeft = boxLeft < 0 ? x : boxLeft;
            boxRight = x;
        }
    }
    // Without a box the next loop would start at -1 - 3 = -4, outside the picture.
    ASSERT_GE(boxLeft, 0);
    // The search goes three columns past the box on either side, so that ink hanging over an edge
    // is found and fails the checks below.
    for (int x = boxLeft - 3; x <= boxRight + 3; ++x) {
        for (int y = 171; y < 187; ++y) {
            if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu) {
                inkLeft = inkLeft < 0 ? x : inkLeft;
                inkRight = x;
            }
        }
    }
    ASSERT_GE(inkLeft, 0);
    EXPECT_GT(inkLeft, boxLeft);
    EXPECT_LT(inkRight, boxRight);
}

CSecondSlider::Layout SliderLayout() {
    CSecondSlider::Layout l{};
    l.trackBitmap = 846;
    l.track = RECT{20, 20, 294, 62};
    l.trackOriginX = 20;
    l.scaleBaseY = 70;
    l.showScale = TRUE;
    l.knobBitmap = 848;
    // The knob's rectangle has to agree with the position: its left edge is the origin 20 plus 95.
    // A test that starts elsewhere changes both, as the held arrow test does with 10 and 30.
    l.knob = RECT{20 + 95, 40, 20 + 95 + 14, 56};
    l.leftArrowBitmap = 678;
    l.leftArrow = RECT{2, 30, 12, 43};
    l.rightArrowBitmap = 679;
    l.rightArrow = RECT{300, 30, 310, 43};
    l.minimum = 0;
    l.maximum = 100;
    l.position = 95;
    for (int i = 0; i < 17; ++i) {
        l.scale[static_cast<std::size_t>(i)] = {i * 5, i * 16, -6, 5, i % 4 == 0 ? 8 : 0};
    }
    return l;
}

TEST(SecondSlider, TrackClicksMoveByTenAndPostOnlyAChange) {
    Dialog dialog;
    CSecondSlider s(SliderLayout());
    ASSERT_TRUE(s.Create(kWhole, &dialog));
    gui::test::Pump();
    const RECT knob = s.GetKnobRect();
    gui::test::Click(&s, knob.right + 20, 50);
    EXPECT_EQ(s.GetPosition(), 100);
    gui::test::Click(&s, s.GetKnobRect().right + 10, 50);
    auto posted = dialog.Take();
    ASSERT_EQ(posted.size(), 3u);
    // The first click aims at 95 + 10 = 105, is held at the maximum of 100 and posts that value.
    // The second finds the slider already at 100, so only its button-up arrives.
    EXPECT_EQ(posted[0], (Posted{WM_USER + 2, 100, 0}));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(posted[2].message, static_cast<UINT>(WM_LBUTTONUP));
    gui::test::Click(&s, 25, 50);
    EXPECT_EQ(s.GetPosition(), 90);
    gui::test::Click(&s, 330, 5);  // outside everything
    posted = dialog.Take();
    ASSERT_EQ(posted.size(), 4u);
    // The track click before it gave a value and a button-up, so index 2 is the outside press.
    // Only a press that hits no part of the slider is passed on as a button-down.
    EXPECT_EQ(posted[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST(SecondSlider, AHeldArrowStepsAtOnceThenAfterHalfASecondQuickly) {
    Dialog dialog;
    auto layout = SliderLayout();
    layout.position = 10;
    layout.knob = RECT{30, 40, 44, 56};
    CSecondSlider s(layout);
    ASSERT_TRUE(s.Create(kWhole, &dialog));
    gui::test::Pump();
    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    const POINT right = Centre(RECT{300, 30, 310, 43});
    const auto pressed = std::chrono::steady_clock::now();
    gui::test::MouseDown(&s, right.x, right.y);
    EXPECT_EQ(s.GetPosition(), 11);
    // 400 falls short of the half-second first wait, so the position should still be the 11 that
    // the press itself made.
    msg::PumpFor(400);
    // A loaded machine may return from the pump after the first wait: a step
    // is early only if it came before that.
    if (s.GetPosition() != 11) {
        EXPECT_GE(std::chrono::steady_clock::now() - pressed,
                  fast.RealDuration(CSecondSlider::kFirstRepeatMs));
    }
    EXPECT_TRUE(realwait::PumpUntil([&] { return s.GetPosition() > 12; }, 20000));
    clk::Set(nullptr);
    gui::test::MouseUp(&s, right.x, right.y);
    EXPECT_GT(s.GetPosition(), 12);
    // The pointer is still over the arrow after the release, so the arrow stays highlighted.
    EXPECT_EQ(s.GetRightArrowState(), CSkinPart::kChecked);
    int values = 0;
    for (const Posted& p : dialog.Take()) {
        if (p.message == WM_USER + 2) {
            ++values;
            EXPECT_EQ(p.wParam, static_cast<WPARAM>(s.GetPosition()));
        }
    }
    // The steps made while the arrow is held are not reported one by one. The dialog gets a single
    // value, the final position.
    EXPECT_EQ(values, 1);
    // Leaving the highlighted arrow takes the highlight away.
    gui::test::MouseMove(&s, 150, 5, false);
    EXPECT_EQ(s.GetRightArrowState(), 0u);
}

}  // namespace
