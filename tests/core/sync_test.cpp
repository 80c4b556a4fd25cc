/*
 * Checks named mutexes, manual-reset events and the process lock of the synch namespace. The mutex
 * and event tests share a fixture that installs a scaled clock for their timeouts, and they use
 * second threads to tell the owner from everyone else. The process lock is tested against a forked
 * child, because its hold has to end with the process, even one that is killed.
 */
#include "platform/core/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/folders.h"

namespace {

class Sync : public testing::Test {
protected:
    // The clock lives in the fixture, so TearDown must withdraw the pointer before m_clock is
    // destroyed.
    void SetUp() override { clk::Set(&m_clock); }
    void TearDown() override { clk::Set(nullptr); }

    // Runs f on another thread and returns its result.
    template <typename F>
    static bool OnOtherThread(F f) {
        bool r = false;
        std::thread t([&] { r = f(); });
        // Joining before r is read keeps the captured locals alive and makes the thread's write
        // visible here.
        t.join();
        return r;
    }

    clk::ScaledClock m_clock{50.0};
};

TEST_F(Sync, MutexWaitsTimeOutOnTheClockAndAreRecursiveForTheOwner) {
    synch::NamedMutex mine("Send Mutex");
    synch::NamedMutex same("Send Mutex");
    synch::NamedMutex unrelated("Send USB Mutex");
    ASSERT_TRUE(mine.Lock(synch::kInfinite));
    // Two objects with one name share one mutex, so this second entry raises the hold count to 2.
    EXPECT_TRUE(same.Lock(0)) << "the owning thread enters again";

    std::uint64_t start = clk::Now();
    EXPECT_FALSE(OnOtherThread([&] { return same.Lock(5000); }));
    EXPECT_GE(clk::Now() - start, 5000u);
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = unrelated.Lock(0);
        unrelated.Unlock();
        return got;
    }));

    // Released through the other object, the count goes from 2 to 1, which still shuts out other
    // threads.
    same.Unlock();
    EXPECT_FALSE(OnOtherThread([&] { return mine.Lock(0); })) << "still held once";
    OnOtherThread([&] {
        mine.Unlock();  // not the owner: no effect
        return true;
    });
    EXPECT_FALSE(OnOtherThread([&] { return mine.Lock(0); }));
    mine.Unlock();
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = same.Lock(0);
        same.Unlock();
        return got;
    }));
}

TEST_F(Sync, MutexWaiterGetsItWhenReleased) {
    synch::NamedMutex m("Tessaly_Error_Showing");
    ASSERT_TRUE(m.Lock(0));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = m.Lock(100000);
        m.Unlock();
    });
    // Real time, not clock time: it lets the waiter block first, though the test also passes if
    // the waiter starts late.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.Unlock();
    waiter.join();
    EXPECT_TRUE(got);
}

TEST_F(Sync, ManualResetEvents) {
    synch::NamedEvent ev("Comm Thead Start");
    EXPECT_FALSE(ev.IsSet());
    std::uint64_t start = clk::Now();
    EXPECT_FALSE(ev.Wait(5000));
    EXPECT_GE(clk::Now() - start, 5000u);

    std::thread setter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // This object is gone when the thread ends, yet the event stays set because ev still
        // refers to it.
        synch::NamedEvent byName("Comm Thead Start");
        byName.Set();
    });
    EXPECT_TRUE(ev.Wait(1000000));
    setter.join();
    // Manual reset: it stays set for every waiter until reset.
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_TRUE(OnOtherThread([&] { return ev.Wait(0); }));
    ev.Reset();
    EXPECT_FALSE(ev.Wait(0));

    // Opening an existing event keeps its state; a new name starts as asked.
    synch::NamedEvent again("Comm Thead Start", true);
    EXPECT_FALSE(again.IsSet());
    synch::NamedEvent fresh("Read Thead Start", true);
    EXPECT_TRUE(fresh.IsSet());
    synch::NamedEvent privateOne;
    synch::NamedEvent privateTwo;
    privateOne.Set();
    EXPECT_FALSE(privateTwo.IsSet());
}

// Tells the parent through a pipe whether the child got the lock, then waits
// to be killed.
pid_t HoldLockInChild(synch::ProcessLock& lock, bool& childGotIt) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    // The lock is taken after the fork, so the child holds it and the parent does not.
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char c = lock.TryAcquire() ? '1' : '0';
        if (write(fds[1], &c, 1) != 1) {
            // _exit leaves without running the exit handlers and test code copied from the parent.
            _exit(2);
        }
        for (;;) {
            pause();
        }
    }
    // With the parent's write end closed, read returns 0 if the child dies before writing, instead
    // of blocking forever.
    close(fds[1]);
    char c = 0;
    childGotIt = read(fds[0], &c, 1) == 1 && c == '1';
    close(fds[0]);
    return pid;
}

TEST(ProcessLock, RefusedWhileAnotherProcessHoldsItGrantedAfterItIsKilled) {
    synch::ProcessLock lock("OrvalisPro_Running");
    bool childGotIt = false;
    pid_t child = HoldLockInChild(lock, childGotIt);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(childGotIt);

    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.Held());

    kill(child, SIGKILL);  // a crash: nothing is released by hand
    int status = 0;
    // kill only sends the signal; waiting makes sure that the child has ended before the lock is
    // tried.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(lock.TryAcquire());
    EXPECT_TRUE(lock.Held());

    // Held here: a second start in this very process is refused too.
    synch::ProcessLock second("OrvalisPro_Running");
    EXPECT_FALSE(second.TryAcquire());
    lock.Release();
    EXPECT_TRUE(second.TryAcquire());
}

TEST(ProcessLock, NamesStayInsideTheTemporaryFolder) {
    synch::ProcessLock odd("../../escape/..");
    ASSERT_TRUE(odd.TryAcquire());
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folders::TempFolder())) {
        files += e.path().extension() == ".lock";
    }
    // Other tests may leave lock files here too, so the count is a lower bound.
    EXPECT_GE(files, 1);
    EXPECT_FALSE(
        std::filesystem::exists(folders::TempFolder().parent_path().parent_path() / "escape"));
}

}  // namespace
