// The drag tracker: the zone, feedback and cursor state machine against a
// test host; drags driven through its own loop from pane to pane and out of
// the window; the resting pointer's re-evaluation on the clock; Esc and a
// lost capture drop nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "platform/core/clock.h"
#include "platform/gui/cursor.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"
#include "ui/drag_tracker.h"

namespace {

using T = CDragTracker;

// Stand-ins for the components at the host's points; never dereferenced.
CComponent* const kOwnDeck = reinterpret_cast<CComponent*>(0x1000);

// A component window view: caption row, track list, source panel and
// transport panel, inside a frame (a view always has one).
class View : public Wnd, public CDragHost {
public:
    static constexpr RECT kCaption{100, 10, 300, 30};
    static constexpr RECT kList{100, 40, 300, 200};
    static constexpr RECT kSource{0, 10, 90, 200};
    static constexpr RECT kTransport{100, 210, 300, 240};
    static constexpr RECT kPanel{0, 0, 310, 250};

    explicit View(Wnd* frame) { Create(frame, {0, 0, 400, 300}, WS_CHILD | WS_VISIBLE); }

    int HitTest(int x, int y) override {
        ++hitTests;
        const POINT p{x, y};
        if (PtInRect(kCaption, p)) {
            return T::kZoneCaption;
        }
        if (PtInRect(kList, p)) {
            return T::kZoneTrackList;
        }
        if (PtInRect(kSource, p)) {
            return T::kZoneSourcePanel;
        }
        if (PtInRect(kTransport, p)) {
            return T::kZoneTransport;
        }
        return T::kZoneElsewhere;
    }
    BOOL AcceptsDrop(int, int) override { return accepts; }
    int GetDropValue(int, int y, int type) override {
        return type == 2 ? (y - kList.top) / 16 + 1 : type == 1 ? 7 : type;
    }
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override {
        feedback.push_back((on ? "+" : "-") + std::to_string(zone));
        (void)x;
        (void)y;
    }
    CComponent* GetComponentAt(int, int) override { return kOwnDeck; }
    int GetHostViewMode() override { return viewMode; }
    RECT GetPanelRect() override { return panel; }
    int GetDragCursorState() const override { return cursor; }
    void SetDragCursorState(int state) override { cursor = state; }
    void UpdateCursor() override { cursors.push_back(cursor); }
    CItemPane* GetSourceItemPane() override { return nullptr; }
    int* GetDropHighlightRow() override { return &highlight; }

    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(&p);
        return p;
    }

    BOOL accepts = TRUE;
    int viewMode = 0;
    RECT panel = kPanel;
    int cursor = -1;
    int highlight = 3;
    int hitTests = 0;
    std::vector<std::string> feedback;
    std::vector<int> cursors;
};

struct Window {
    Window() { frame.Create(nullptr, {100, 100, 500, 400}, WS_POPUP | WS_VISIBLE); }
    Wnd frame;
    View view{&frame};
};

void PostCall(std::function<void()> fn) {
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}
void PostMove(Wnd* w, int x, int y) {
    PostCall([w, x, y] { gui::test::MouseMove(w, x, y, true); });
}
void PostRelease(Wnd* w, int x, int y) {
    PostCall([w, x, y] { gui::test::MouseUp(w, x, y); });
}

using Strings = std::vector<std::string>;

TEST(DragTracker, ZonesFeedbackAndCursorStates) {
    Window w;
    View& v = w.view;
    T tracker(1, &v, {100, 40, 300, 56}, 0x104);
    struct Step {
        POINT at;
        Strings feedback;  // what the host is asked, in order
        int overTarget, shown, cursor;
    };
    const Step steps[] = {
        {{150, 20}, {"+1"}, 1, T::kFeedbackCaption, T::kCursorCopy},
        // From the caption to the list: the highlight goes first.
        {{150, 60}, {"-1", "+2"}, 1, T::kFeedbackDropLine, T::kCursorCopy},
        {{150, 20}, {"-2", "+1"}, 1, T::kFeedbackCaption, T::kCursorCopy},
        // Onto a panel, and from panel to panel: the other feedback goes first.
        {{50, 50}, {"-1", "+256"}, 1, T::kFeedbackPanel, T::kCursorCopy},
        {{50, 80}, {"+256"}, 1, T::kFeedbackPanel, T::kCursorCopy},
        {{150, 220}, {"-256", "+1024"}, 1, T::kFeedbackPanel, T::kCursorCopy},
        {{150, 60}, {"-1024", "+2"}, 1, T::kFeedbackDropLine, T::kCursorCopy},
        {{150, 220}, {"-2", "+1024"}, 1, T::kFeedbackPanel, T::kCursorCopy},
        // A part that takes no drop removes the feedback.
        {{350, 280}, {"-1024"}, 0, T::kFeedbackNone, T::kCursorCopy},
        {{350, 280}, {}, 0, T::kFeedbackNone, T::kCursorCopy},
    };
    for (const Step& s : steps) {
        v.feedback.clear();
        const POINT screen = v.Screen(s.at.x, s.at.y);
        tracker.OnMove(screen);
        tracker.UpdateCursor(screen);
        EXPECT_EQ(v.feedback, s.feedback) << s.at.x << "," << s.at.y;
        EXPECT_EQ(tracker.IsOverTarget(), s.overTarget) << s.at.x << "," << s.at.y;
        EXPECT_EQ(tracker.GetFeedback(), s.shown) << s.at.x << "," << s.at.y;
        EXPECT_EQ(v.cursor, s.cursor) << s.at.x << "," << s.at.y;
    }
    EXPECT_EQ(tracker.GetDropTarget(), kOwnDeck);

    // Restricted: outside the panel no zone and the no-drop cursor.
    tracker.SetRestricted(TRUE);
    v.panel = {0, 0, 120, 250};
    v.feedback.clear();
    tracker.OnMove(v.Screen(150, 60));
    tracker.UpdateCursor(v.Screen(150, 60));
    EXPECT_EQ(tracker.IsOverTarget(), 0);
    EXPECT_EQ(v.cursor, T::kCursorNoDrop);
    EXPECT_TRUE(v.feedback.empty());
    // A window that does not take drops shows nothing.
    tracker.SetRestricted(FALSE);
    v.accepts = FALSE;
    tracker.OnMove(v.Screen(150, 60));
    EXPECT_EQ(tracker.IsOverTarget(), 0);
    EXPECT_TRUE(v.feedback.empty());

    // The dubbing target side takes nothing inside its own panel.
    v.accepts = TRUE;
    v.panel = View::kPanel;
    T target(1, &v, {100, 40, 300, 56}, 0x20204);
    target.OnMove(v.Screen(150, 60));
    EXPECT_EQ(target.IsOverTarget(), -1);

    EXPECT_EQ(T::CursorIdFor(T::kCursorMove), 752u);
    EXPECT_EQ(T::CursorIdFor(T::kCursorCopy), 105u);
    EXPECT_EQ(T::CursorIdFor(T::kCursorNoDrop), 106u);
    EXPECT_EQ(T::CursorIdFor(T::kCursorSplitter), 751u);
    EXPECT_EQ(T::CursorIdFor(T::kCursorArrow), 0u);
}

TEST(DragTracker, ADragWithinItsListMovesAndDropsOnARow) {
    Window w;
    View& v = w.view;
    gui::SetCursorPos(v.Screen(150, 45).x, v.Screen(150, 45).y);
    std::vector<int> states;
    bool shown = false;
    T tracker(1, &v, {100, 40, 300, 56}, 0x104);
    PostMove(&v, 150, 20);   // over the caption
    PostMove(&v, 150, 100);  // back into its own list: the move cursor
    PostCall([&] {
        states.push_back(v.cursor);
        shown = tracker.IsShown();
    });
    PostRelease(&v, 150, 100);
    tracker.Track({150, 45});
    EXPECT_EQ(tracker.GetStartZone(), T::kZoneTrackList);
    EXPECT_EQ(states, (std::vector<int>{T::kCursorMove}));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(tracker.IsShown());
    EXPECT_EQ(v.cursors, (std::vector<int>{T::kCursorCopy, T::kCursorMove}));
    EXPECT_EQ(tracker.GetDropResult(), 4);  // row 4 of the list
    v.feedback.clear();
    EXPECT_EQ(tracker.EndDrag(), T::kZoneTrackList);
    EXPECT_EQ(v.feedback, (Strings{"-2"}));
    EXPECT_EQ(tracker.GetDropTarget(), kOwnDeck);
    POINT drop;
    tracker.GetDropPoint(&drop);
    EXPECT_EQ(drop, (POINT{150, 100}));
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

TEST(DragTracker, DropsOnTheCaptionAndOutsideTheWindow) {
    Window w;
    View& v = w.view;
    gui::SetCursorPos(v.Screen(150, 45).x, v.Screen(150, 45).y);
    {
        T tracker(1, &v, {100, 40, 300, 56}, 0x104);
        PostMove(&v, 150, 20);
        PostRelease(&v, 150, 20);
        tracker.Track({150, 45});
        EXPECT_EQ(tracker.GetDropResult(), 7);
        EXPECT_EQ(tracker.EndDrag(), T::kZoneCaption);
    }
    {
        // The Disc Library view's caption gives no value.
        v.viewMode = 2;
        T tracker(1, &v, {100, 40, 300, 56}, 0x104);
        PostMove(&v, 150, 20);
        PostRelease(&v, 150, 20);
        tracker.Track({150, 45});
        EXPECT_EQ(tracker.GetDropResult(), 0);
        v.viewMode = 0;
    }
    {
        // Over the list, then out of the window onto another: the drop line
        // goes and nothing is dropped.
        Wnd otherFrame;
        otherFrame.Create(nullptr, {600, 100, 800, 300}, WS_POPUP | WS_VISIBLE);
        Wnd other;
        other.Create(&otherFrame, {0, 0, 200, 200}, WS_CHILD | WS_VISIBLE);
        T tracker(1, &v, {100, 40, 300, 56}, 0x104);
        v.feedback.clear();
        PostMove(&v, 150, 60);
        PostMove(&other, 50, 50);
        PostRelease(&other, 50, 50);
        tracker.Track({150, 45});
        EXPECT_EQ(v.feedback, (Strings{"+2", "-2"}));
        EXPECT_EQ(tracker.EndDrag(), T::kZoneNone);
    }
}

TEST(DragTracker, ARestingPointerIsEvaluatedEveryThreeHundredMilliseconds) {
    // The system's time all but stands still between the test's steps.
    clk::ScaledClock clock(0.001);
    clk::Set(&clock);
    Window w;
    View& v = w.view;
    gui::SetCursorPos(v.Screen(150, 45).x, v.Screen(150, 45).y);
    T tracker(1, &v, {100, 40, 300, 56}, 0x104);
    std::vector<int> lines;
    const auto record = [&] { lines.push_back(static_cast<int>(v.feedback.size())); };
    PostMove(&v, 150, 190);  // resting on the list's last row
    // What the desktop sends as the overlay first shows has settled by the
    // first look.
    QTimer::singleShot(80, qApp, [&] {
        record();
        clock.Advance(T::kReevaluateMs / 2);
    });
    // The loop notices a passed deadline within a wait slice.
    QTimer::singleShot(160, qApp, [&] {
        record();  // not yet due
        clock.Advance(T::kReevaluateMs / 2);
    });
    QTimer::singleShot(240, qApp, [&] {
        record();  // one tick: the drop line asked for again
        clock.Advance(T::kReevaluateMs);
    });
    QTimer::singleShot(320, qApp, [&] {
        record();
        gui::test::MouseUp(&v, 150, 190);
    });
    tracker.Track({150, 45});
    clk::Set(nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_GE(lines[0], 1);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], lines[0] + 1);
    EXPECT_EQ(lines[3], lines[0] + 2);
    EXPECT_EQ(tracker.EndDrag(), T::kZoneTrackList);
}

TEST(DragTracker, EscAndALostCaptureDropNothing) {
    Window w;
    View& v = w.view;
    gui::SetCursorPos(v.Screen(150, 45).x, v.Screen(150, 45).y);
    {
        T tracker(1, &v, {100, 40, 300, 56}, 0x104);
        v.feedback.clear();
        PostMove(&v, 150, 60);
        PostCall([&] { gui::test::Key(&v, VK_ESCAPE); });
        tracker.Track({150, 45});
        EXPECT_EQ(v.feedback, (Strings{"+2", "-2"}));
        EXPECT_EQ(tracker.EndDrag(), T::kZoneNone);
        EXPECT_EQ(Wnd::GetCapture(), nullptr);
    }
    {
        // A box that took the capture swallowed the release.
        T tracker(1, &v, {100, 40, 300, 56}, 0x104);
        v.feedback.clear();
        PostMove(&v, 150, 20);
        PostCall([] { Wnd::ReleaseCapture(); });
        tracker.Track({150, 45});
        EXPECT_EQ(v.feedback, (Strings{"+1", "-1"}));
        EXPECT_EQ(tracker.EndDrag(), T::kZoneNone);
        EXPECT_FALSE(tracker.IsShown());
    }
}

}  // namespace
