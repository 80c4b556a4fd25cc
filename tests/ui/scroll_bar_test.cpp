// The skinned scroll bar and the tips window: bevel colours, the thumb
// layout, the step table, the press repeat and its pause, thumb drags, the
// wheel, busy, hover, and the tips' placement and click pass-through.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/scroll_bar_ex.h"
#include "ui/tips_wnd.h"

namespace {

// A frame holding a view holding the bar, as in the component windows.
struct BarFixture {
    // 16 wide and 132 high: a track of 100 pixels from y 16 to 116.
    explicit BarFixture(int minimum = 1, int maximum = 20, int page = 6, int last = 15) {
        frame.Create(nullptr, {10, 10, 210, 210}, WS_POPUP | WS_VISIBLE);
        view.Create(&frame, {0, 0, 200, 200}, WS_CHILD | WS_VISIBLE);
        bar.Create({100, 20, 116, 152}, &view, 0x808080, 2);
        bar.SetMaxPos(last);
        bar.SetRange(minimum, maximum, TRUE);
        bar.SetPageSize(page);
        bar.RedrawAll();
    }
    Wnd frame;
    Wnd view;
    CScrollBarEx bar;
};

TEST(ScrollBarEx, BevelColoursComeFromTheFaceChannelByChannel) {
    struct Case {
        COLORREF face, lighter, light, dark;
    };
    const Case cases[] = {
        {0x808080, 0xC2C2C2, 0xA1A1A1, 0x5F5F5F},
        // red 200, green 10, blue 230: each channel held at its end
        {0xE60AC8, 0xFF4CFF, 0xFF2BE9, 0xC500A7},
        {0x21BEDF, 0x63FFFF, 0x42DFFF, 0x009DBE},
    };
    for (const Case& c : cases) {
        CScrollBarEx bar;
        EXPECT_EQ(bar.Create({0, 0, 16, 100}, nullptr, c.face, 1), 0);  // no window
        EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
        EXPECT_EQ(bar.GetLighter(), c.lighter) << std::hex << c.face;
        EXPECT_EQ(bar.GetLight(), c.light) << std::hex << c.face;
        EXPECT_EQ(bar.GetDark(), c.dark) << std::hex << c.face;
    }
}

TEST(ScrollBarEx, ThumbLayoutFollowsRangePageAndPosition) {
    struct Case {
        int minimum, maximum, page, last, pos;
        int top, bottom;
    };
    const Case cases[] = {
        {1, 20, 6, 15, 1, 16, 46},    // 30-pixel thumb at the track top
        {1, 20, 6, 15, 8, 51, 81},    // halfway
        {1, 20, 6, 15, 15, 86, 116},  // at the last position its bottom is the track's
        {1, 5, 6, 1, 1, 16, 16},      // everything fits: no thumb
        {1, 1, 1, 1, 1, 16, 16},      // no range
        {1, 7, 3, 5, 3, 44, 87},      // fractions truncated: t 42.86, f 44.57
        {1, 7, 3, 1, 1, 16, 58},      // at the minimum whatever the last position
    };
    for (const Case& c : cases) {
        BarFixture f(c.minimum, c.maximum, c.page, c.last);
        f.bar.SetPos(c.pos, FALSE);
        EXPECT_EQ(f.bar.GetThumbRect(), (RECT{0, c.top, 16, c.bottom}))
            << c.maximum << "/" << c.page << " at " << c.pos;
    }
}

TEST(ScrollBarEx, StepTableMovesWithinMinimumAndLastPosition) {
    struct Case {
        int from, part, moved, to;
    };
    const Case cases[] = {
        {1, 1, 0, 1},   {5, 1, 1, 4},   {5, 2, 1, 1},   {1, 2, 0, 1},   {5, 3, 1, 3},
        {2, 3, 1, 1},   {1, 3, 0, 1},   {10, 5, 1, 15}, {15, 5, 0, 15}, {14, 6, 1, 15},
        {15, 6, 0, 15}, {14, 7, 1, 15}, {15, 7, 0, 15}, {8, 4, 1, 8},   {8, 9, 1, 8},
    };
    for (const Case& c : cases) {
        BarFixture f;
        f.bar.SetPos(c.from, FALSE);
        EXPECT_EQ(f.bar.Step(c.part), c.moved) << c.from << " part " << c.part;
        EXPECT_EQ(f.bar.GetPos(), c.to) << c.from << " part " << c.part;
    }
    BarFixture fits(1, 5, 6, 1);  // no thumb: nothing steps
    for (int part : {1, 2, 3, 5, 6, 7, 4}) {
        EXPECT_EQ(fits.bar.Step(part), 0) << part;
    }
}

TEST(ScrollBarEx, SetPosOutsideTheRangeChangesNothing) {
    BarFixture f;
    f.bar.SetPos(7, FALSE);
    EXPECT_EQ(f.bar.SetPos(0, TRUE), 0);
    EXPECT_EQ(f.bar.SetPos(16, TRUE), 0);
    EXPECT_EQ(f.bar.GetPos(), 7);
    EXPECT_EQ(f.bar.SetPos(9, TRUE), 7);
    f.bar.SetMaxPos(-3);
    EXPECT_EQ(f.bar.GetLastPos(), 0);
}

TEST(ScrollBarEx, HeldArrowRepeatsPausesOffTheArrowAndResumes) {
    BarFixture f;
    CScrollBarEx& bar = f.bar;
    gui::test::MouseDown(&bar, 8, 124);  // lower arrow
    EXPECT_EQ(bar.GetPos(), 2);          // steps at once
    EXPECT_EQ(bar.GetLowerLook(), CScrollBarEx::kPressed);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPos(), 3);
    gui::test::MouseMove(&bar, 8, 60, true);  // off the arrow, still held
    EXPECT_EQ(bar.GetLowerLook(), CScrollBarEx::kRaised);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPos(), 3);  // paused
    gui::test::MouseMove(&bar, 8, 126, true);
    EXPECT_EQ(bar.GetLowerLook(), CScrollBarEx::kPressed);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPos(), 4);  // resumed
    gui::test::MouseUp(&bar, 8, 126);
    EXPECT_EQ(bar.GetPress(), CScrollBarEx::kPressNone);
    EXPECT_EQ(bar.GetLowerLook(), CScrollBarEx::kRaised);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPos(), 4);
}

TEST(ScrollBarEx, TenQuickClicksOnAnArrowStepTenTimes) {
    BarFixture f(1, 30, 6, 25);
    CScrollBarEx& bar = f.bar;
    ASSERT_TRUE(gui::test::UserClicks(&bar, 8, 124, 10));  // lower arrow
    EXPECT_EQ(bar.GetPos(), 11);
    EXPECT_EQ(bar.GetPress(), CScrollBarEx::kPressNone);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

TEST(ScrollBarEx, PageAreaStepsStopAtTheLastPosition) {
    BarFixture f;
    CScrollBarEx& bar = f.bar;
    bar.SetPos(3, TRUE);
    gui::test::MouseDown(&bar, 8, 110);  // below the thumb
    EXPECT_EQ(bar.GetPos(), 13);
    bar.SendMessage(WM_TIMER, CScrollBarEx::kRepeatTimer, 0);
    EXPECT_EQ(bar.GetPos(), 15);  // exactly the last position
    EXPECT_EQ(bar.Step(CScrollBarEx::kPressPageDown), 0);
    gui::test::MouseUp(&bar, 8, 110);
    // A user's double click is its two presses: the double click itself is
    // no third press.
    BarFixture g(1, 30, 6, 25);
    ASSERT_TRUE(gui::test::UserClicks(&g.bar, 8, 124, 2));  // lower arrow
    EXPECT_EQ(g.bar.GetPos(), 3);
}

TEST(ScrollBarEx, ThumbDragSetsThePositionAndFreezesBesideTheBar) {
    struct Case {
        int dy;
        int pos;
        int top;
    };
    const Case cases[] = {
        {35, 8, 51},   // 1 + 35 * 14 / 70
        {85, 15, 86},  // held at the track's bottom
        {-10, 1, 16},  // held at the track's top
        {3, 1, 19},    // 3 * 14 / 70 truncates to 0
        {10, 3, 26},
    };
    for (const Case& c : cases) {
        BarFixture f;
        gui::test::MouseDown(&f.bar, 8, 30);
        ASSERT_EQ(f.bar.GetPress(), CScrollBarEx::kPressThumb);
        gui::test::MouseMove(&f.bar, 8, 30 + c.dy, true);
        EXPECT_EQ(f.bar.GetPos(), c.pos) << c.dy;
        EXPECT_EQ(f.bar.GetThumbRect().top, c.top) << c.dy;
        gui::test::MouseUp(&f.bar, 8, 30 + c.dy);
    }
    BarFixture f;
    gui::test::MouseDown(&f.bar, 8, 30);
    gui::test::MouseMove(&f.bar, 16 + 21, 65, true);  // 21 pixels beside the bar
    EXPECT_EQ(f.bar.GetPos(), 1);
    gui::test::MouseMove(&f.bar, 16 + 19, 65, true);  // back within the zone
    EXPECT_EQ(f.bar.GetPos(), 8);
    // The thumb's picture moved along and the strip it left is face.
    QImage& px = f.bar.BackBuffer();
    EXPECT_EQ(px.pixel(8, 20) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(px.pixel(0, 51) & 0xFFFFFF, 0xC2C2C2u);  // the thumb's lighter edge
    gui::test::MouseUp(&f.bar, 8, 65);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

TEST(ScrollBarEx, WheelStepsTwoAndBusyIgnoresInput) {
    BarFixture f;
    CScrollBarEx& bar = f.bar;
    bar.SetPos(5, FALSE);
    // A user's wheel over the bar, one notch down, then up.
    gui::test::Wheel(&bar, 8, 60, -120);
    EXPECT_EQ(bar.GetPos(), 7);
    gui::test::Wheel(&bar, 8, 60, 120);
    EXPECT_EQ(bar.GetPos(), 5);
    bar.SetBusy(true);
    gui::test::Wheel(&bar, 8, 60, 120);
    gui::test::MouseDown(&bar, 8, 124);
    gui::test::MouseUp(&bar, 8, 124);
    EXPECT_EQ(bar.GetPos(), 5);
    EXPECT_EQ(bar.GetPress(), CScrollBarEx::kPressNone);
    EXPECT_NE(bar.SendMessage(WM_SETCURSOR, 0, 0), 0);  // handled: the wait cursor
    bar.SetBusy(false);
    EXPECT_NE(bar.SendMessage(WM_SETCURSOR, 0, 0), 0);  // still handled
}

TEST(ScrollBarEx, HoverRaisesBothArrowsAndLendsTheFocusBack) {
    BarFixture f;
    f.frame.SetActiveWindow();
    Wnd other;
    other.Create(&f.view, {0, 0, 50, 50}, WS_CHILD | WS_VISIBLE);
    other.SetFocus();
    gui::test::MouseMove(&f.bar, 8, 60, false);
    EXPECT_EQ(f.bar.GetUpperLook(), CScrollBarEx::kRaised);
    EXPECT_EQ(f.bar.GetLowerLook(), CScrollBarEx::kRaised);
    EXPECT_EQ(Wnd::GetFocus(), &f.bar);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);  // the leave event ends the hover
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.bar, &leave);
    EXPECT_EQ(f.bar.GetUpperLook(), CScrollBarEx::kFlat);
    EXPECT_EQ(f.bar.GetLowerLook(), CScrollBarEx::kFlat);
    EXPECT_EQ(Wnd::GetFocus(), &other);
}

TEST(TipsWnd, ShowsTheFirstMatchingTipOverItsRectangle) {
    Wnd owner;
    owner.Create(nullptr, {20, 20, 320, 220}, WS_POPUP | WS_VISIBLE);
    CTipsWnd tips;
    ASSERT_TRUE(tips.Create(&owner));
    EXPECT_FALSE(tips.IsWindowVisible());
    tips.SetColors(0x000000, 0xE1FFFF);
    tips.SetTip(0, {}, "never");                      // empty: no tip
    tips.SetTip(1, {10, 10, 60, 30}, "First title");  // wins where they overlap
    tips.SetTip(2, {40, 10, 120, 30}, "Second");
    tips.TrackHover({50, 20});
    EXPECT_EQ(tips.GetHotTip(), 1);
    EXPECT_TRUE(tips.IsWindowVisible());
    RECT r;
    tips.GetWindowRect(&r);
    POINT origin{10, 10};
    owner.ClientToScreen(&origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    Dc* dc = tips.GetDC();
    const SIZE extent = dc->GetTextExtent("First title");
    tips.ReleaseDC(dc);
    EXPECT_EQ(r.Width(), extent.cx + 4);
    EXPECT_EQ(r.Height(), extent.cy + 4);
    // Bordered: a black frame around the tip's colour.
    gui::test::Pump();
    const QImage shown = tips.grab().toImage();
    EXPECT_FALSE(testpictures::Save(shown, QStringLiteral("tips-window")).isEmpty());
    for (const QPoint corner : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1),
                                QPoint(shown.width() / 2, 0)}) {
        EXPECT_EQ(shown.pixel(corner) & 0xFFFFFF, 0x000000u) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0xFFFFE1u);
    tips.TrackHover({100, 20});
    EXPECT_EQ(tips.GetHotTip(), 2);
    tips.TrackHover({200, 100});
    EXPECT_EQ(tips.GetHotTip(), -1);
    EXPECT_FALSE(tips.IsWindowVisible());
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

// Keeps the presses that reach it.
class ClickOwner : public Wnd {
public:
    std::vector<std::pair<UINT, POINT>> presses;

protected:
    void OnLButtonDown(UINT, POINT pt) override { presses.emplace_back(WM_LBUTTONDOWN, pt); }
    void OnLButtonDblClk(UINT, POINT pt) override { presses.emplace_back(WM_LBUTTONDBLCLK, pt); }
};

TEST(TipsWnd, ClicksOnTheTipReachTheOwnerAtTheOwnersPoint) {
    ClickOwner owner;
    owner.Create(nullptr, {20, 20, 320, 220}, WS_POPUP | WS_VISIBLE);
    CTipsWnd tips;
    tips.Create(&owner);
    tips.SetTip(0, {30, 40, 90, 60}, "A long disc title");
    tips.TrackHover({35, 45});
    gui::test::MouseDown(&tips, 5, 5);
    gui::test::MouseUp(&tips, 5, 5);
    // A user's double click elsewhere on it: a press, then the double click.
    ASSERT_TRUE(gui::test::UserClicks(&tips, 6, 2, 2));
    gui::test::Pump();
    ASSERT_EQ(owner.presses.size(), 3u);
    EXPECT_EQ(owner.presses[0].first, UINT{WM_LBUTTONDOWN});
    EXPECT_EQ(owner.presses[0].second, (POINT{35, 45}));
    EXPECT_EQ(owner.presses[1].first, UINT{WM_LBUTTONDOWN});
    EXPECT_EQ(owner.presses[1].second, (POINT{36, 42}));
    EXPECT_EQ(owner.presses[2].first, UINT{WM_LBUTTONDBLCLK});
    EXPECT_EQ(owner.presses[2].second, (POINT{36, 42}));
    // Moving off the rectangle over the tip hides it.
    gui::test::MouseMove(&tips, 2, 2, false);
    EXPECT_EQ(tips.GetHotTip(), 0);
    tips.TrackHover({95, 45});
    EXPECT_FALSE(tips.IsWindowVisible());
}

}  // namespace
