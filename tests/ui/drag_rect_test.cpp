// The splitter tracker: follows the mouse in its own loop, lets the owner
// correct the bar to its limits, and ends at the release, at Esc or when the
// capture is lost.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>

#include "platform/gui/cursor.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/test_input.h"
#include "ui/drag_rect.h"

namespace {

// A view whose splitter may lie between client x 20 and 120.
class SplitView : public Wnd, public CSplitterOwner {
public:
    SplitView() { Create(nullptr, {100, 50, 300, 150}, WS_POPUP | WS_VISIBLE); }
    int GetSplitterCorrection(int x, int flags) override {
        asked.push_back(x);
        lastFlags = flags;
        return x < 20 ? 20 - x : x > 120 ? 120 - x : 0;
    }
    std::vector<int> asked;
    int lastFlags = 0;
    int releases = 0;

protected:
    void OnLButtonUp(UINT, POINT) override { ++releases; }
};

// Input and checks queued for the tracker's loop, each delivered when the
// loop comes to it.
void PostCall(std::function<void()> fn) {
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}
void PostMouse(Wnd* w, QEvent::Type type, int x, int y) {
    PostCall([w, type, x, y] {
        if (type == QEvent::MouseMove) {
            gui::test::MouseMove(w, x, y, true);
        } else {
            gui::test::MouseUp(w, x, y);
        }
    });
}

// Whether the desktop shows anything drawn in a screen column over the bar.
bool ColumnLit(int x) {
    QImage& buffer = DesktopOverlay::Get().BackBuffer();
    for (int y = 50; y < 150; ++y) {
        if (buffer.pixel(x, y) & 0xFFFFFF) {
            return true;
        }
    }
    return false;
}

TEST(DragRect, FollowsTheMouseWithinTheOwnersLimits) {
    SplitView view;
    gui::SetCursorPos(150, 60);
    std::vector<bool> lit;
    PostMouse(&view, QEvent::MouseMove, 80, 10);
    PostCall([&] { lit = {ColumnLit(180), ColumnLit(179), ColumnLit(182)}; });
    PostMouse(&view, QEvent::MouseMove, 160, 10);  // past the limit at 120
    PostMouse(&view, QEvent::MouseMove, 190, 10);
    PostCall([&] {
        lit.push_back(ColumnLit(220));
        lit.push_back(ColumnLit(180));
    });
    PostMouse(&view, QEvent::MouseButtonRelease, 190, 10);
    CDragRect tracker;
    tracker.Init(&view, 2, 0x30);
    EXPECT_EQ(tracker.Track({50, 10}), 70);  // stopped at client 120
    EXPECT_EQ(view.asked, (std::vector<int>{80, 160, 190}));
    EXPECT_EQ(view.lastFlags, 0x30);
    EXPECT_EQ(lit, (std::vector<bool>{true, false, false, true, false}));
    EXPECT_FALSE(ColumnLit(220));  // the bar is gone again
    EXPECT_EQ(view.releases, 1);   // the release went on to the owner
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

TEST(DragRect, WithoutMovementReturnsTheCursorsOffsetFromThePress) {
    SplitView view;
    gui::SetCursorPos(155, 60);
    PostMouse(&view, QEvent::MouseButtonRelease, 55, 10);
    CDragRect tracker;
    tracker.Init(&view, 0, 0);
    EXPECT_EQ(tracker.Track({50, 10}), 5);
    EXPECT_TRUE(view.asked.empty());
}

TEST(DragRect, EscCancelsAndALostCaptureEndsTheDrag) {
    SplitView view;
    CDragRect tracker;
    tracker.Init(&view, 0, 0);
    gui::SetCursorPos(150, 60);
    PostMouse(&view, QEvent::MouseMove, 90, 10);
    PostCall([&] { gui::test::Key(&view, VK_ESCAPE); });
    EXPECT_EQ(tracker.Track({50, 10}), 0);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
    EXPECT_FALSE(ColumnLit(190));

    // A box raised meanwhile takes the capture and swallows the release.
    SplitView other;
    PostMouse(&view, QEvent::MouseMove, 90, 10);
    PostCall([&] { other.SetCapture(); });
    EXPECT_EQ(tracker.Track({50, 10}), 40);
    EXPECT_EQ(Wnd::GetCapture(), &other);  // not taken from the new holder
    EXPECT_FALSE(ColumnLit(190));
    Wnd::ReleaseCapture();
}

}  // namespace
