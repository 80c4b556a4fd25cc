// Windows: input as messages, the back buffer and painting, posted and sent
// messages across threads, timers, pumping waits, capture and body drags.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"

namespace {

using Msg = std::tuple<UINT, WPARAM, LPARAM>;

// A window that logs messages before it handles them, so a message handled inside another's
// handler stands after the outer one. Most tests clear the log once the window is created, to drop
// what creation itself logged, and plug in their own behaviour through onUser and paint.
class Recorder : public Wnd {
public:
    std::vector<Msg> log;
    // Tests replace this list to narrow the log. Messages from WM_USER up are logged whether
    // listed or not.
    std::vector<UINT> watched = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP,   WM_CONTEXTMENU, WM_MOUSEWHEEL,    WM_KEYDOWN,
                                 WM_KEYUP,       WM_CHAR,        WM_TIMER,         WM_ERASEBKGND,
                                 WM_PAINT,       WM_SIZE,        WM_MOUSEMOVE,     WM_DESTROY};
    // When set, it takes over the messages from WM_USER up: its return value is the message's
    // result, and the base class does not see them.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onUser;
    std::function<void(PaintDc&)> paint;

    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m >= WM_USER || std::find(watched.begin(), watched.end(), m) != watched.end()) {
            // The erase message is logged with zeros, because its parameters carry a drawing
            // context that differs from run to run and could not be compared.
            log.emplace_back(m, m == WM_ERASEBKGND ? 0 : w, m == WM_ERASEBKGND ? 0 : l);
        }
        if (m >= WM_USER && onUser) {
            return onUser(m, w, l);
        }
        return Wnd::WindowProc(m, w, l);
    }
    void OnPaint() override {
        // Made even when there is no paint hook, because the erase happens as this object is set
        // up: the log shows WM_ERASEBKGND after WM_PAINT, as with BeginPaint.
        PaintDc dc(this);
        if (paint) {
            paint(dc);
        }
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> out;
        for (const auto& m : log) {
            out.push_back(std::get<0>(m));
        }
        return out;
    }
    using Wnd::SetClassStyle;
    bool CreateAt(int x, int y, int w, int h) {
        return Create(nullptr, {x, y, x + w, y + h}, WS_POPUP | WS_VISIBLE);
    }
};

TEST(WndInput, MouseArrivesAsMessagesWithFlagsAndClientCoordinates) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(100, 100, 80, 60));
    w.log.clear();
    gui::test::Click(&w, 10, 20, false, Qt::ShiftModifier);
    gui::test::Click(&w, 30, 40, true);
    gui::test::Wheel(&w, 5, 5, -120);
    // A press includes its own button in the flags, while a release reports the state after it and
    // so leaves the button out. Buttons use client coordinates, but the context menu and the wheel
    // use the screen's: the window lies at (100, 100), so (30, 40) becomes (130, 140) and (5, 5)
    // becomes (105, 105). The wheel's distance is in the high word.
    const std::vector<Msg> want = {
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20)},
        {WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(10, 20)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40)},
        {WM_RBUTTONUP, 0, MAKELPARAM(30, 40)},
        // The release's default handling asks for the context menu, on the screen.
        {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.GetSafeHwnd()), MAKELPARAM(130, 140)},
        {WM_MOUSEWHEEL, MAKELONG(0, static_cast<WORD>(-120)), MAKELPARAM(105, 105)},
    };
    EXPECT_EQ(w.log, want);

    // A double click is one only for a class that asks for it; any other
    // window takes the second press as a press.
    for (const UINT style : {0u, static_cast<UINT>(CS_DBLCLKS)}) {
        SCOPED_TRACE(style);
        w.SetClassStyle(style);
        w.log.clear();
        gui::test::DoubleClick(&w, 3, 4);
        const UINT second = style != 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(w.Messages(),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, second, WM_LBUTTONUP}));
        // The second press must count as the button going down, and its release as going up,
        // whichever message it became.
        EXPECT_FALSE(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    }
}

TEST(WndInput, TenQuickClicksAreTenPressesUnlessTheClassAsksForDoubleClicks) {
    for (const UINT style : {0u, static_cast<UINT>(CS_DBLCLKS)}) {
        SCOPED_TRACE(style);
        Recorder w;
        w.SetClassStyle(style);
        ASSERT_TRUE(w.CreateAt(100, 100, 80, 60));
        w.log.clear();
        ASSERT_TRUE(gui::test::UserClicks(&w, 10, 20, 10));
        // Counts how often one message stands in the log.
        const auto n = [&](UINT m) {
            const std::vector<UINT> got = w.Messages();
            return std::count(got.begin(), got.end(), m);
        };
        // Qt pairs them: every second press is a double click.
        EXPECT_EQ(n(WM_LBUTTONDOWN), style != 0 ? 5 : 10);
        // With CS_DBLCLKS the presses 1, 3, 5, 7 and 9 stay presses and the other five become
        // double clicks. No press is lost: 5 and 5 still make 10.
        EXPECT_EQ(n(WM_LBUTTONDBLCLK), style != 0 ? 5 : 0);
        EXPECT_EQ(n(WM_LBUTTONUP), 10);
        EXPECT_FALSE(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    }
}

TEST(WndInput, KeysArriveAsVirtualKeysAndCodePageCharacters) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 50, 50));
    w.log.clear();
    gui::test::Key(&w, 'A', "a");
    gui::test::Key(&w, VK_RETURN, "\r");
    gui::test::Key(&w, VK_DELETE, "\x7f");
    gui::test::Key(&w, 0, "\xe3\x81\x82");  // HIRAGANA A: two code-page bytes
    // The low word of the lParam is the repeat count, 1. The high word 0xC000 on a release sets
    // the bits for "was down before" and "is being released". Delete gives no WM_CHAR although Qt
    // supplies a text for it, and the key 0 gives characters only, the lead byte 0x82 before 0xA0.
    const std::vector<Msg> want = {
        {WM_KEYDOWN, 'A', MAKELPARAM(1, 0)},       {WM_CHAR, 'a', MAKELPARAM(1, 0)},
        {WM_KEYUP, 'A', MAKELPARAM(1, 0xC000)},    {WM_KEYDOWN, VK_RETURN, MAKELPARAM(1, 0)},
        {WM_CHAR, '\r', MAKELPARAM(1, 0)},         {WM_KEYUP, VK_RETURN, MAKELPARAM(1, 0xC000)},
        {WM_KEYDOWN, VK_DELETE, MAKELPARAM(1, 0)}, {WM_KEYUP, VK_DELETE, MAKELPARAM(1, 0xC000)},
        {WM_CHAR, 0x82, MAKELPARAM(1, 0)},         {WM_CHAR, 0xA0, MAKELPARAM(1, 0)},
    };
    EXPECT_EQ(w.log, want);
}

TEST(WndInput, CaptureTakesTheMouseOverOtherWindows) {
    Recorder a, b;
    ASSERT_TRUE(a.CreateAt(0, 0, 50, 50));
    ASSERT_TRUE(b.CreateAt(200, 0, 50, 50));
    a.SetCapture();
    EXPECT_EQ(Wnd::GetCapture(), &a);
    a.log.clear();
    b.log.clear();
    // Delivered by Qt to b, but a holds the capture.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(b.mapToGlobal(QPoint(10, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &move);
    ASSERT_EQ(a.log.size(), 1u);
    // The position is given in the capturing window's coordinates, even far outside it: b starts
    // at x 200, so its 10 is 210 for a, which is only 50 wide.
    EXPECT_EQ(a.log[0], (Msg{WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(210, 10)}));
    EXPECT_TRUE(b.log.empty());
    Wnd::ReleaseCapture();
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
    POINT at;
    gui::GetCursorPos(&at);
    // The cursor position follows the event's global point, so tests need no real pointer.
    EXPECT_EQ(at, (POINT{210, 10}));
    EXPECT_EQ(Wnd::WindowFromPoint({225, 20}), &b);
    b.SetActiveWindow();
    EXPECT_EQ(Wnd::GetActiveWindow(), &b);
}

TEST(WndInput, PostingCaptionHitDragsTheWindowByItsBody) {
    struct Body : Recorder {
        std::vector<RECT> proposed;
        void OnLButtonDown(UINT, POINT pt) override {
            // Non-client messages carry screen coordinates, so the client point is converted
            // first.
            ClientToScreen(&pt);
            PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        }
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_MOVING) {
                // Asked before each move, under the window's own capture; it
                // keeps its top at 103 or above.
                auto* r = reinterpret_cast<RECT*>(l);
                // Recorded before the change below, so the list shows what the drag proposed and
                // not what the window made of it.
                proposed.push_back(*r);
                EXPECT_EQ(Wnd::GetCapture(), this);
                if (r->top > 103) {
                    // Moves top and bottom together. Changing the top alone would alter the
                    // window's height.
                    OffsetRect(r, 0, 103 - r->top);
                }
                return TRUE;
            }
            return Recorder::WindowProc(m, w, l);
        }
    } w;
    ASSERT_TRUE(w.CreateAt(100, 100, 60, 40));
    gui::test::MouseDown(&w, 10, 10);
    // The caption hit was posted, so the drag begins only once the queue is pumped. Without this
    // the move would be an ordinary mouse move.
    gui::test::Pump();
    gui::test::MouseMove(&w, 30, 15, true);
    gui::test::MouseUp(&w, 30, 15);
    RECT r;
    w.GetWindowRect(&r);
    // The pointer went from (10, 10) to (30, 15), which proposes a shift by 20 and 5, thus a top
    // of 105. The handler then lifts it by 2 to 103, and the bottom from 145 to 143.
    EXPECT_EQ(r, (RECT{120, 103, 180, 143}));
    // One move asks once, and the release does not ask again.
    EXPECT_EQ(w.proposed, (std::vector<RECT>{{120, 105, 180, 145}}));
    EXPECT_EQ(Wnd::GetCapture(), nullptr);
}

TEST(WndMessages, ScreenChangesReachTopLevelWindowsAsTheSystemsBroadcasts) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    w.watched = {WM_SETTINGCHANGE, WM_DISPLAYCHANGE};
    w.log.clear();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // A panel comes or goes, then the resolution changes.
    emit screen->availableGeometryChanged(QRect(0, 24, 800, 576));
    emit screen->geometryChanged(QRect(0, 0, 1024, 768));
    gui::test::Pump();
    // The new size is taken from the signal's rectangle, since the screen itself did not change
    // here. Only the colour depth is the screen's own.
    EXPECT_EQ(w.log, (std::vector<Msg>{
                         {WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
                         {WM_DISPLAYCHANGE, screen->depth(), MAKELPARAM(1024, 768)},
                     }));
}

TEST(WndPaint, DrawingStaysAndInvalidationRepaintsOnlyItsRegion) {
    Recorder w;
    w.SetBackgroundColor(RGB(0, 0, 255));
    w.paint = [](PaintDc& dc) { dc.FillSolidRect(0, 0, 100, 100, RGB(0, 255, 0)); };
    ASSERT_TRUE(w.CreateAt(0, 0, 40, 30));
    gui::test::Pump();
    // The mask drops the alpha byte. Qt keeps red in the high byte and COLORREF in the low one, so
    // the two notations must not be compared directly.
    EXPECT_EQ(w.BackBuffer().pixel(5, 5) & 0xFFFFFF, 0x00FF00u);

    // Drawn outside of painting: the pixels stay until drawn over.
    {
        ClientDc dc(&w);
        dc.FillSolidRect(0, 0, 40, 30, RGB(255, 0, 0));
    }
    gui::test::Pump();
    EXPECT_EQ(w.BackBuffer().pixel(30, 20) & 0xFFFFFF, 0xFF0000u);

    w.log.clear();
    RECT part{0, 0, 10, 10};
    w.InvalidateRect(&part, true);
    w.InvalidateRect(&part, true);  // two invalidations, one paint
    EXPECT_TRUE(w.log.empty());     // painting waits until the queue is empty
    gui::test::Pump();
    // The two invalidations merged into one region. The erase comes second because it is done
    // while the paint is being handled.
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(w.BackBuffer().pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    // The paint hook fills far more than the invalid part, but drawing is clipped to it, so the
    // red outside stays.
    EXPECT_EQ(w.BackBuffer().pixel(30, 20) & 0xFFFFFF, 0xFF0000u);

    // Erasing fills with the window's background before the paint.
    w.paint = nullptr;
    w.Invalidate(true);
    // Paints at once, without waiting for the queue to be pumped.
    w.UpdateWindow();
    EXPECT_EQ(w.BackBuffer().pixel(30, 20) & 0xFFFFFF, 0x0000FFu);
}

TEST(WndMessages, PostedMessagesArriveInOrderBeforeTimerTicks) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    w.log.clear();
    w.SetTimer(7, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the tick is due
    w.PostMessage(WM_USER + 1, 1, 0);
    std::thread worker([&] {
        for (int i = 2; i <= 4; ++i) {
            msg::PostMessage(w.GetSafeHwnd(), WM_USER + i, i, 0);
        }
    });
    // The worker is done before the fifth message is posted, which fixes the order across the two
    // threads.
    worker.join();
    w.PostMessage(WM_USER + 5, 5, 0);
    int ticks = 0;
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            ticks = static_cast<int>(std::count_if(w.log.begin(), w.log.end(), [](const Msg& m) {
                return std::get<0>(m) == WM_TIMER;
            }));
            // Three ticks show that the timer repeats. They can only come after the posted
            // messages have been handled.
            return ticks >= 3;
        },
        5000));
    const std::vector<UINT> got = w.Messages();
    // The timer was due before the first post, so a tick that overtook the messages would show up
    // among these first five entries.
    const std::vector<UINT> head(got.begin(), got.begin() + 5);
    EXPECT_EQ(head,
              (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_USER + 5}));
    for (const Msg& m : w.log) {
        if (std::get<0>(m) == WM_TIMER) {
            EXPECT_EQ(std::get<1>(m), 7u);
        }
    }
    EXPECT_TRUE(w.KillTimer(7));
    // The second call finds no timer left and says so.
    EXPECT_FALSE(w.KillTimer(7));
    w.log.clear();
    // Ten times the timer's period, long enough for a surviving timer to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gui::test::Pump();
    EXPECT_TRUE(w.log.empty());
}

TEST(WndMessages, TimersAndWaitsRunOnTheSystemsClock) {
    // A hundred times faster: a 1000 ms timer ticks within real milliseconds.
    clk::ScaledClock fast(100.0);
    // The clock is global and lives on this test's stack, so it has to be replaced before the
    // function ends.
    clk::Set(&fast);
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    w.watched = {WM_TIMER};
    w.log.clear();
    // Real time is measured with the standard library's clock, which the faster one does not
    // touch.
    const auto start = std::chrono::steady_clock::now();
    w.SetTimer(3, 1000);
    const bool ticked = msg::GetPump().WaitWhilePumping([&] { return !w.log.empty(); }, 20000);
    const auto real = std::chrono::steady_clock::now() - start;
    // The window and its timer go while the clock they were set on is still in place.
    w.DestroyWindow();
    clk::Set(nullptr);
    EXPECT_TRUE(ticked);
    // 1000 ms at a hundredfold speed are 10 real ms. The limit leaves room for a slow machine and
    // still lies far below a real second.
    EXPECT_LT(real, std::chrono::milliseconds(150));
}

TEST(WndMessages, TimersSetByHandleTickAsTheWindowsOwn) {
    // The layers below the windows keep their timers on a window by handle.
    clk::ScaledClock fast(100.0);
    clk::Set(&fast);
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    w.watched = {WM_TIMER};
    w.log.clear();
    EXPECT_TRUE(msg::SetTimer(w.GetSafeHwnd(), 0x810, 200));
    const bool ticked = msg::GetPump().WaitWhilePumping([&] { return !w.log.empty(); }, 20000);
    EXPECT_TRUE(ticked);
    // The tick carries the id given by handle, just as it would for a timer the window had set
    // itself.
    EXPECT_EQ(std::get<1>(w.log.front()), 0x810u);
    EXPECT_TRUE(msg::KillTimer(w.GetSafeHwnd(), 0x810));
    // Both ways of setting a timer share one set of timers, so the one killed by handle is gone
    // for the window as well.
    EXPECT_FALSE(w.KillTimer(0x810));
    w.DestroyWindow();
    clk::Set(nullptr);
}

TEST(WndMessages, AWaitPumpsAndHandlesMessagesPostedMeanwhile) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    // Leaves only the messages from WM_USER up in the log, so no paint or size message disturbs
    // the comparison.
    w.watched.clear();
    w.log.clear();
    bool replied = false;
    bool waitResult = false;
    std::thread worker;
    w.onUser = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER + 1) {
            // A device wait inside a handler: the reply comes as a posted
            // message, handled re-entrantly while the wait runs.
            worker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                msg::PostMessage(w.GetSafeHwnd(), WM_USER + 2, 0, 0);
            });
            // This pumps inside the handler, so the same handler is entered again for the reply
            // and sets the flag this condition reads.
            waitResult = msg::GetPump().WaitWhilePumping([&] { return replied; }, 5000);
        } else if (m == WM_USER + 2) {
            replied = true;
        }
        return 0;
    };
    // On the window's own thread this returns only after the handler is finished, so the worker
    // has been started by the time it is joined.
    w.SendMessage(WM_USER + 1);
    worker.join();
    EXPECT_TRUE(waitResult);
    // The outer message stands first although it finishes last, because logging happens on entry.
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));

    // Nothing comes: the wait ends when its time runs out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(msg::GetPump().WaitWhilePumping([] { return false; }, 60));
    // 5 ms less than the wait asked for, as leeway for the difference between clocks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));

    // A wake from another thread makes the wait look at its condition again.
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Set before the wake. The other way round, the wait could look at the flag too early and
        // go back to sleep.
        flag = true;
        msg::WakePump();
    });
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return flag.load(); }, 5000));
    setter.join();

    // An unlimited wait (a modal dialog's) sleeps until something happens:
    // no slice wakes it while nothing does.
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    int wakes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    flag = false;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        flag = true;
        msg::WakePump();
    });
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return flag.load(); }, -1));
    later.join();
    // The counter is a local variable and the dispatcher outlives the test, so the connection must
    // not remain.
    QObject::disconnect(counting);
    EXPECT_LE(wakes, 2);  // the wake itself; a 20 ms slice would make seven
}

TEST(WndMessages, QueueTargetsOfTheThreadAreDispatchedByTheQtPump) {
    std::vector<UINT> got;
    // A target has a handle and a handler but no window. It receives messages on the thread that
    // made it.
    msg::QueueTarget target([&](UINT m, WPARAM, LPARAM) -> LRESULT {
        got.push_back(m);
        return 0;
    });
    std::thread worker([&] { msg::PostMessage(target.Handle(), WM_USER + 7, 0, 0); });
    worker.join();
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return !got.empty(); }, 5000));
    // And from the plain event loop, woken by the post.
    std::thread again([&] { msg::PostMessage(target.Handle(), WM_USER + 8, 0, 0); });
    again.join();
    // The number of rounds is limited, so a lost message fails the comparison below instead of
    // hanging the test.
    for (int i = 0; i < 100 && got.size() < 2; ++i) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 7, WM_USER + 8}));
}

TEST(WndMessages, SendFromAWorkerRunsOnTheWindowsThreadAndBlocks) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id handledOn;
    w.onUser = [&](UINT, WPARAM wp, LPARAM lp) -> LRESULT {
        handledOn = std::this_thread::get_id();
        // Combines both parameters, so the result shows that each arrived: 4 and 2 give 42, and 1
        // and 1 give 11.
        return static_cast<LRESULT>(wp) * 10 + lp;
    };
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = msg::SendMessage(w.GetSafeHwnd(), WM_USER + 9, 4, 2);
        done = true;
        msg::WakePump();
    });
    // This thread has to pump here. Joining at once would deadlock, since the worker is blocked
    // until the handler has run on this very thread.
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handledOn, uiThread);

    // A direct send on the window's own thread is a plain call.
    EXPECT_EQ(w.SendMessage(WM_USER + 9, 1, 1), 11);
}

TEST(WndMessages, ASenderWaitingOnAWindowThatGoesAwayGetsZero) {
    Recorder w;
    ASSERT_TRUE(w.CreateAt(0, 0, 10, 10));
    // The 5 would reach the sender if the handler ran after all, and the -1 below would remain if
    // nothing were returned. Only 0 means that the send was given up.
    w.onUser = [](UINT, WPARAM, LPARAM) -> LRESULT { return 5; };
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = msg::SendMessage(w.GetSafeHwnd(), WM_USER + 1, 0, 0); });
    // The user-interface thread does not pump: the send stays queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Destroying the window releases the blocked sender. The join has to come after it, or both
    // threads would wait for each other.
    w.DestroyWindow();
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(WndMessages, MessagesToADestroyedWindowAreDropped) {
    auto* w = new Recorder;
    ASSERT_TRUE(w->CreateAt(0, 0, 10, 10));
    // Kept because the checks after the destruction still need the old handle.
    const HWND h = w->GetSafeHwnd();
    EXPECT_TRUE(msg::IsWindow(h));
    EXPECT_EQ(Wnd::FromHandle(h), w);
    w->PostMessage(WM_USER + 1);
    w->SetTimer(1, 1);
    EXPECT_TRUE(w->DestroyWindow());
    // WM_DESTROY comes last: the message posted before it was still queued and is dropped with the
    // window.
    EXPECT_EQ(w->Messages().back(), static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(msg::IsWindow(h));
    EXPECT_FALSE(msg::PostMessage(h, WM_USER + 2, 0, 0));
    EXPECT_EQ(Wnd::FromHandle(h), nullptr);
    const std::size_t seen = w->log.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gui::test::Pump();
    // Neither the queued message nor a tick of the 1 ms timer got through after the window was
    // gone.
    EXPECT_EQ(w->log.size(), seen);
    // DestroyWindow ends the window but not the C++ object, whose log was read until here.
    delete w;
}

TEST(WndGeometry, ChildrenReportSizeAndMapCoordinates) {
    Recorder parent, child;
    ASSERT_TRUE(parent.CreateAt(50, 60, 200, 100));
    // A child's rectangle is relative to its parent's client area, and 77 is the id by which the
    // parent finds it.
    ASSERT_TRUE(child.Create(&parent, {10, 20, 40, 50}, WS_CHILD | WS_VISIBLE, 77));
    EXPECT_EQ(parent.GetDlgItem(77), &child);
    EXPECT_EQ(child.GetParent(), &parent);
    POINT p{1, 2};
    child.ClientToScreen(&p);
    // Each level adds its offset: 1 + 10 + 50 gives 61, and 2 + 20 + 60 gives 82.
    EXPECT_EQ(p, (POINT{61, 82}));
    child.log.clear();
    child.MoveWindow(0, 0, 64, 32);
    // MoveWindow takes a width and height rather than edges, and the size message is in the log
    // without any pumping.
    EXPECT_EQ(child.log.at(0), (Msg{WM_SIZE, SIZE_RESTORED, MAKELPARAM(64, 32)}));
    EXPECT_EQ(child.GetClientRect(), (RECT{0, 0, 64, 32}));
    EXPECT_EQ(child.BackBuffer().size(), QSize(64, 32));
    child.DestroyWindow();
}

}  // namespace
