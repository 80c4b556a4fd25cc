/*
 * Tests message delivery and timers from the caller's side: a target gets a handle, messages go to
 * that handle, and the tests check order, thread, result and lifetime. Posted messages stay queued
 * until the test's own thread dispatches them through the pump, DispatchAll or DispatchQueued,
 * while a send hands the handler's result back to its caller. Waits and timers are measured on the
 * clock installed with clk::Set, which outlives a test and so has to be taken out again. Helper
 * threads are joined before the locals they capture go out of scope.
 */
#include "platform/core/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace {

struct Seen {
    int target;
    UINT message;
    WPARAM wParam;
};

class Messages : public testing::Test {
protected:
    // Fifty times real time: a 5 s wait takes a tenth of a second.
    void SetUp() override { clk::Set(&m_clock); }
    // m_clock dies with the fixture, so the installed pointer has to be withdrawn before that.
    void TearDown() override { clk::Set(nullptr); }

    // The handler appends to m_seen without a lock, so recorded targets must be dispatched on the
    // test's thread. All recorders share the one list, which therefore shows the order across
    // targets.
    msg::QueueTarget::Handler Recorder(int target) {
        return [this, target](UINT m, WPARAM w, LPARAM) -> LRESULT {
            m_seen.push_back({target, m, w});
            return static_cast<LRESULT>(w * 10);
        };
    }

    clk::ScaledClock m_clock{50.0};
    std::vector<Seen> m_seen;
};

TEST_F(Messages, PostedMessagesArriveInPostingOrderAcrossTargets) {
    msg::QueueTarget a(Recorder(1));
    msg::QueueTarget b(Recorder(2));
    ASSERT_NE(a.Handle(), b.Handle());
    EXPECT_TRUE(msg::PostMessage(a.Handle(), WM_USER, 1, 0));
    std::thread other([&] {
        EXPECT_TRUE(msg::PostMessage(b.Handle(), WM_USER, 2, 0));
        EXPECT_TRUE(msg::PostMessage(a.Handle(), WM_USER, 3, 0));
    });
    // Joining before the last post fixes the posting order as 1, 2, 3, 4 although two threads take
    // part.
    other.join();
    EXPECT_TRUE(msg::PostMessage(b.Handle(), WM_USER + 1, 4, 0));
    EXPECT_TRUE(m_seen.empty()) << "posting never handles at once";

    EXPECT_TRUE(msg::GetPump().DispatchPending());
    ASSERT_EQ(m_seen.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_seen[i].wParam, WPARAM(i + 1));
        // Messages 1 and 3 went to a, 2 and 4 to b, so indices 0 and 2 expect target 1.
        EXPECT_EQ(m_seen[i].target, i == 0 || i == 2 ? 1 : 2);
    }
    EXPECT_FALSE(msg::GetPump().DispatchPending());
}

TEST_F(Messages, DispatchAllTakesOnlyItsOwnMessages) {
    msg::QueueTarget a(Recorder(1));
    msg::QueueTarget b(Recorder(2));
    msg::PostMessage(b.Handle(), WM_USER, 1, 0);
    msg::PostMessage(a.Handle(), WM_USER, 2, 0);
    msg::PostMessage(a.Handle(), WM_USER, 3, 0);
    // The message for b stands first in the queue; it has to be passed over and stay there for the
    // pump's dispatch below.
    EXPECT_EQ(a.DispatchAll(), 2);
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].wParam, 2u);
    EXPECT_EQ(m_seen[1].wParam, 3u);
    msg::GetPump().DispatchPending();
    ASSERT_EQ(m_seen.size(), 3u);
    EXPECT_EQ(m_seen[2].target, 2);
}

TEST_F(Messages, AHandlerThatPostsAgainDoesNotKeepOneDispatchGoing) {
    // The handle exists only once the target is built, so the handler captures this variable by
    // reference and it is filled in before the first post.
    HWND self = nullptr;
    int handled = 0;
    msg::QueueTarget t([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        msg::PostMessage(self, WM_USER, 0, 0);
        return 0;
    });
    self = t.Handle();
    msg::PostMessage(self, WM_USER, 0, 0);
    // What the handler posts during a dispatch waits for the next call. If it were taken in the
    // same round, this call would not return.
    EXPECT_TRUE(msg::GetPump().DispatchPending());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(msg::GetPump().DispatchPending());
    EXPECT_EQ(handled, 2);
}

TEST_F(Messages, WaitWhilePumpingHandlesAMessagePostedDuringTheWait) {
    std::atomic<bool> replied{false};
    msg::QueueTarget t([&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER + 3) {
            replied = true;
        }
        return 0;
    });
    HWND hwnd = t.Handle();
    std::thread device([hwnd] {
        // 30 ms of real time are about 1500 ms on the fifty-fold clock, far below the limit of
        // 100000 ms (2 s real).
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        msg::PostMessage(hwnd, WM_USER + 3, 0, 0);
    });
    const std::uint64_t start = clk::Now();
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return replied.load(); }, 100000));
    EXPECT_LT(clk::Now() - start, 100000u);
    device.join();
}

TEST_F(Messages, WaitWhilePumpingTimesOutOnTheClock) {
    int checks = 0;
    const std::uint64_t start = clk::Now();
    // The condition counts its calls and stays false, so the wait can end only by its limit, about
    // 0.1 s of real time.
    EXPECT_FALSE(msg::GetPump().WaitWhilePumping([&] { return ++checks < 0; }, 5000));
    EXPECT_GE(clk::Now() - start, 5000u);
    EXPECT_GE(checks, 1);
    // Time advanced by a test counts at once.
    std::thread advance([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The limit of 500000 ms would take 10 s of real time; this jump passes it after about 20
        // ms.
        m_clock.Advance(1000000);
    });
    EXPECT_FALSE(msg::GetPump().WaitWhilePumping([] { return false; }, 500000));
    advance.join();
}

TEST_F(Messages, WakeMakesAWaitCheckItsConditionAgain) {
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
        // The flag is set before the wake. The other way round, the waiter could check too early
        // and miss the change.
        msg::WakePump();
    });
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return flag.load(); }, -1));
    setter.join();
}

TEST_F(Messages, SendFromAnotherThreadRunsOnTheTargetsThread) {
    const auto uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    msg::QueueTarget t([&](UINT, WPARAM w, LPARAM l) -> LRESULT {
        ranOn = std::this_thread::get_id();
        return static_cast<LRESULT>(w) + l;
    });
    EXPECT_EQ(msg::SendMessage(t.Handle(), WM_USER, 40, 2), 42);  // same thread: direct
    std::atomic<LRESULT> result{0};
    std::atomic<bool> finished{false};
    HWND hwnd = t.Handle();
    std::thread other([&] {
        result = msg::SendMessage(hwnd, WM_USER, 5, 6);
        finished = true;
        // Once the send has returned, no message is left to rouse the pump, so the change of
        // finished needs a wake of its own.
        msg::WakePump();
    });
    // The sending thread is blocked until this thread runs the handler, so the test must pump here
    // first; joining at once would leave both waiting for each other.
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return finished.load(); }, 100000));
    other.join();
    EXPECT_EQ(result.load(), 11);
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(Messages, MessagesToAGoneTargetAreDropped) {
    HWND old;
    {
        msg::QueueTarget t(Recorder(1));
        old = t.Handle();
        EXPECT_TRUE(msg::IsWindow(old));
        msg::PostMessage(old, WM_USER, 1, 0);  // still queued when the target goes
    }
    EXPECT_FALSE(msg::IsWindow(old));
    EXPECT_FALSE(msg::PostMessage(old, WM_USER, 2, 0));
    // A live recorder would answer 30 for a wParam of 3, so 0 shows that no handler ran.
    EXPECT_EQ(msg::SendMessage(old, WM_USER, 3, 0), 0);
    EXPECT_FALSE(msg::PostMessage(nullptr, WM_USER, 4, 0));

    // A new target never gets the old handle, so nothing meant for the old
    // one reaches it.
    msg::QueueTarget fresh(Recorder(2));
    EXPECT_NE(fresh.Handle(), old);
    EXPECT_FALSE(msg::PostMessage(old, WM_USER, 5, 0));
    // This would also deliver message 1, queued while the old target lived; the empty list shows
    // that it was dropped.
    msg::GetPump().DispatchPending();
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(Messages, ATargetMayGoAwayInsideItsOwnHandler) {
    std::unique_ptr<msg::QueueTarget> doomed;
    int handled = 0;
    doomed = std::make_unique<msg::QueueTarget>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        // This destroys the target whose handler is running, so nothing captured is touched
        // afterwards.
        doomed.reset();
        return 0;
    });
    msg::QueueTarget other(Recorder(2));
    HWND hwnd = doomed->Handle();
    msg::PostMessage(hwnd, WM_USER, 1, 0);
    // Still queued when the first message destroys the target: it must be skipped without holding
    // up the one for the other target behind it.
    msg::PostMessage(hwnd, WM_USER, 2, 0);
    msg::PostMessage(other.Handle(), WM_USER, 3, 0);
    msg::GetPump().DispatchPending();
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(msg::IsWindow(hwnd));
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].wParam, 3u);
}

}  // namespace

namespace {

// A target that keeps timers: records what it was asked.
class TimerTarget : public msg::Target {
public:
    void Post(UINT, WPARAM, LPARAM) override {}
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
    bool StartTimer(UINT_PTR id, UINT ms) override {
        // A repeated id overwrites its entry, so 200 followed by 100 leaves a single timer of 100.
        timers[id] = ms;
        return true;
    }
    // erase returns the number of entries removed, so killing the same id twice gives true, then
    // false.
    bool StopTimer(UINT_PTR id) override { return timers.erase(id) != 0; }
    std::map<UINT_PTR, UINT> timers;
};

TEST(MessageTimers, ReachTheTargetByHandleAndOnlyALiveOneThatKeepsThem) {
    TimerTarget target;
    const HWND hwnd = msg::Register(&target);
    EXPECT_TRUE(msg::SetTimer(hwnd, 0x810, 200));
    EXPECT_TRUE(msg::SetTimer(hwnd, 0x810, 100));
    EXPECT_EQ(target.timers, (std::map<UINT_PTR, UINT>{{0x810, 100}}));
    EXPECT_TRUE(msg::KillTimer(hwnd, 0x810));
    EXPECT_FALSE(msg::KillTimer(hwnd, 0x810));
    msg::Unregister(hwnd);
    EXPECT_FALSE(msg::SetTimer(hwnd, 0x811, 100));

    // Queue targets keep timers of their own (the next test runs them).
    msg::QueueTarget queue([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_TRUE(msg::SetTimer(queue.Handle(), 0x810, 200));
    EXPECT_TRUE(msg::KillTimer(queue.Handle(), 0x810));
    EXPECT_FALSE(msg::SetTimer(nullptr, 0x810, 200));
}

TEST(MessageTimers, AQueueTargetsTimerTicksOnTheClockOncePerDueTimeUntilKilled) {
    clk::ScaledClock clock(1e-9);  // stands still but for Advance
    clk::Set(&clock);
    std::vector<WPARAM> ticks;
    auto target = std::make_unique<msg::QueueTarget>([&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_TIMER) {
            ticks.push_back(w);
        }
        return 0;
    });
    const HWND hwnd = target->Handle();
    ASSERT_TRUE(msg::SetTimer(hwnd, 7, 100));
    ASSERT_TRUE(msg::SetTimer(hwnd, 8, 250));
    EXPECT_FALSE(msg::DispatchQueued());
    clock.Advance(99);
    EXPECT_FALSE(msg::DispatchQueued());
    clock.Advance(1);
    EXPECT_TRUE(msg::DispatchQueued());
    EXPECT_EQ(ticks, (std::vector<WPARAM>{7}));
    // Late pumps see one tick, not the ones they missed.
    clock.Advance(1000);
    // The clock stands at 1100. Timer 7 has been due several times since its tick at 100, timer 8
    // since 250, yet each gives one tick.
    msg::DispatchQueued();
    EXPECT_FALSE(msg::DispatchQueued());
    EXPECT_EQ(ticks, (std::vector<WPARAM>{7, 7, 8}));
    // Setting a timer again restarts its interval.
    clock.Advance(90);
    // Set again at 1190, the timer is due at 1290. Without the restart it would have been due at
    // 1200 and would tick at 1210 below.
    ASSERT_TRUE(msg::SetTimer(hwnd, 7, 100));
    clock.Advance(20);
    EXPECT_FALSE(msg::DispatchQueued());
    EXPECT_TRUE(msg::KillTimer(hwnd, 7));
    EXPECT_FALSE(msg::KillTimer(hwnd, 7));
    clock.Advance(1000);
    msg::DispatchQueued();
    EXPECT_EQ(ticks, (std::vector<WPARAM>{7, 7, 8, 8}));
    // A gone target's timers go with it.
    target.reset();
    // Timer 8 was never killed and would be due within this step if it had outlived its target.
    clock.Advance(1000);
    EXPECT_FALSE(msg::DispatchQueued());
    EXPECT_FALSE(msg::SetTimer(hwnd, 7, 100));
    clk::Set(nullptr);
}

}  // namespace
