/*
 * Checks CommDriver from two sides. The dispatch tests hand payloads straight to a driver without
 * a transport and read the messages it posts to a window. The link and thread tests open a driver
 * on a fake transport, feed it raw frames and look at the posted messages, the receive queue, the
 * attention flags and the bytes written back. A line frame is a length byte, 00 60 and the
 * payload, the length counting all that follows it. The system clock and the transport factory are
 * shared by the whole program, so a test that sets one itself puts it back before it ends.
 */
#include "link/comm_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "link/serial_log_dlg.h"
#include "link_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using namespace linktest;

// A dispatched report arrives as this message, with address and code in wParam (98 51 gives
// 0x9851) and either the data or a store key in lParam.
constexpr UINT kNotify = WM_USER;

// A driver that posts to a test window, without a line or a thread.
struct PostingDriver {
    // Notify mode on and all eight class bits set: a test starts with no filter of its own and
    // narrows just what it checks.
    PostingDriver() {
        driver.SetNotifyWindow(window.Handle());
        driver.SetNotifyMode(1);
        driver.SetNotifyClasses(0xFF);
    }
    void Dispatch(const Bytes& payload) {
        driver.Dispatch(payload.data(), static_cast<int>(payload.size()));
    }
    RecordingUi ui;
    NotifyWindow window;
    // Declared last, so it is built after the window and destroyed before it: the handle it holds
    // stays good for its whole life.
    CommDriver driver{0};
};

// One payload and what must come of it. Where stored is empty, lParam carries the data itself, low
// byte first: 1, 2, 3, 0x84 become 0x84030201. Otherwise lParam is the key, which is 0 because
// each case has a fresh driver.
struct PostCase {
    const char* name;
    Bytes payload;
    // Class bits, shared by a group of addresses: 98 00 is dropped under 0xFE, and 9D 0E passes
    // under 0x01 alone, so both depend on bit 0x01.
    BYTE mask;
    std::optional<Posted> posted;  // nullopt: dropped
    Bytes stored;                  // the payload kept under the key (lParam)
};

TEST(CommDriverDispatch, ReportsArePostedByTheirTables) {
    const std::vector<PostCase> cases = {
        {"CD status, five data bytes stored",
         {0x98, 0x51, 1, 2, 3, 4, 5},
         0xFF,
         Posted{kNotify, 0x9851, 0},
         {1, 2, 3, 4, 5}},
        {"two data bytes travel little-endian",
         {0x98, 0x52, 0x12, 0x34},
         0xFF,
         Posted{kNotify, 0x9852, 0x3412},
         {}},
        {"no data bytes", {0xB8, 0x00}, 0xFF, Posted{kNotify, 0xB800, 0}, {}},
        {"four data bytes",
         {0xCA, 0xD2, 1, 2, 3, 0x84},
         0xFF,
         Posted{kNotify, 0xCAD2, 0x84030201},
         {}},
        {"extra bytes beyond the table are not sent on",
         {0xC9, 0xDD, 0x07, 0x55, 0x66},
         0xFF,
         Posted{kNotify, 0xC9DD, 0x07},
         {}},
        {"a short frame's missing bytes are zero",
         {0xB8, 0x70, 9, 8},
         0xFF,
         Posted{kNotify, 0xB870, 0},
         {9, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short and under four bytes", {0xC8, 0x70, 0x11}, 0xFF, Posted{kNotify, 0xC870, 0x11}, {}},
        {"code not in the table", {0x98, 0x99, 1}, 0xFF, std::nullopt, {}},
        {"class bit clear", {0x98, 0x00}, 0xFE, std::nullopt, {}},
        {"address without bit 0x08", {0x90, 0x00}, 0xFF, std::nullopt, {}},
        {"unknown address", {0x68, 0x00}, 0xFF, std::nullopt, {}},
        {"CD changer's other reply addresses",
         {0x9D, 0x0E, 0x48},
         0x01,
         Posted{kNotify, 0x9D0E, 0x48},
         {}},
        {"MD deck B", {0xB9, 0x31, 1, 2}, 0x02, Posted{kNotify, 0xB931, 0x0201}, {}},
        {"unit 0xA4", {0xAC, 0x70, 1, 2, 3}, 0x08, Posted{kNotify, 0xAC70, 0x030201}, {}},
        {"tuner status stored",
         {0xC9, 0x70, 1, 2, 3, 4, 5, 6},
         0x40,
         Posted{kNotify, 0xC970, 0},
         {1, 2, 3, 4, 5, 6}},
        {"timer 0xD3 stored",
         {0xCA, 0xD3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         0x80,
         Posted{kNotify, 0xCAD3, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"0x02 C0 whatever the mask", {0x02, 0xC0, 0x70}, 0x00, Posted{kNotify, 0x02C0, 0x70}, {}},
        {"0x0A C0 whatever the mask", {0x0A, 0xC0, 0x71}, 0x00, Posted{kNotify, 0x0AC0, 0x71}, {}},
        {"0x02 other codes dropped", {0x02, 0xC1, 0x70}, 0xFF, std::nullopt, {}},
        {"MD 0xD8 is not posted", {0xB8, 0xD8, 0x01}, 0x00, std::nullopt, {}},
        {"payload of the address alone", {0x98}, 0xFF, std::nullopt, {}},
    };
    for (const PostCase& c : cases) {
        SCOPED_TRACE(c.name);
        PostingDriver d;
        // B8 D8 01 is the one row run with notify mode off. With the mode on, the same payload
        // brings the window WM_USER + 15 and WM_USER + 13, as a later test shows, and this row
        // expects no message.
        d.driver.SetNotifyMode(c.payload == Bytes{0xB8, 0xD8, 0x01} ? 0 : 1);
        d.driver.SetNotifyClasses(c.mask);
        d.Dispatch(c.payload);
        const std::vector<Posted> got = d.window.Take();
        if (!c.posted) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], *c.posted);
        // A row without a stored payload must skip the fetch: its lParam is data, not a key, and a
        // fetch that finds nothing raises a message box, which the check at the end of the loop
        // forbids.
        if (!c.stored.empty()) {
            BYTE data[DeviceEvent::kMaxData] = {};
            const int n = d.driver.GetEventData(static_cast<WORD>(got[0].lParam), data);
            // A failed fetch returns -1; taken as 0 it gives an empty range, so the comparison
            // fails cleanly instead of running on a bad pointer.
            EXPECT_EQ(Bytes(data, data + std::max(n, 0)), c.stored);
        }
        EXPECT_TRUE(d.ui.Boxes().empty());
    }
}

TEST(CommDriverDispatch, NothingIsPostedWithNotifyModeOffOrAfterTheSystemSwitchedOff) {
    PostingDriver d;
    d.driver.SetNotifyMode(0);
    d.Dispatch({0x98, 0x70, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_TRUE(d.window.Take().empty());

    d.driver.SetNotifyMode(1);
    EXPECT_EQ(d.driver.IsAborted(), 0);
    // The switch-off report is itself still posted, and then sets the aborted state. From there on
    // 98 00 is dropped, though mode and classes would let it through.
    d.Dispatch({0xC8, 0x2F});
    EXPECT_EQ(d.window.Take(), (std::vector<Posted>{{kNotify, 0xC82F, 0}}));
    EXPECT_EQ(d.driver.IsAborted(), 1);
    d.Dispatch({0x98, 0x00});
    EXPECT_TRUE(d.window.Take().empty());
}

TEST(CommDriverDispatch, EventKeysWrapAfter31999AndAFullStoreDropsItsOldest) {
    PostingDriver d;
    const Bytes longReport = {0x98, 0x50, 1, 2, 3, 4, 5, 6};
    d.driver.SetNotifyWindow(nullptr);  // 32 000 messages need not pile up
    // Payloads are stored and keys handed out even with no window to post to. These 31999 rounds
    // use keys 0 to 31998, so the two reports after them get 31999 and, after the wrap, 0.
    for (int i = 0; i < 31999; ++i) {
        d.Dispatch(longReport);
    }
    d.driver.SetNotifyWindow(d.window.Handle());
    d.Dispatch(longReport);
    d.Dispatch(longReport);
    const std::vector<Posted> got = d.window.Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam, 31999);
    EXPECT_EQ(got[1].lParam, 0);

    // The store kept the newest 256 payloads: keys 31745 to 31999 and 0.
    BYTE data[DeviceEvent::kMaxData];
    // 31745 to 31999 are 255 keys, and the new key 0 makes 256; 31744 is therefore the newest key
    // already dropped.
    EXPECT_EQ(d.driver.GetEventData(31744, data), -1);
    EXPECT_EQ(d.driver.GetEventData(31745, data), 6);
    EXPECT_EQ(d.driver.GetEventData(0, data), 6);
    EXPECT_EQ(Bytes(data, data + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(CommDriverDispatch, APayloadIsFetchedOnceAndAMissingOneSaysSo) {
    PostingDriver d;
    d.Dispatch({0xB8, 0x70, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const std::vector<Posted> got = d.window.Take();
    ASSERT_EQ(got.size(), 1u);
    BYTE data[DeviceEvent::kMaxData];
    // Fetching takes the payload out of the store, so the same key fails the second time. The
    // report had thirteen data bytes, and all of them come back.
    EXPECT_EQ(d.driver.GetEventData(static_cast<WORD>(got[0].lParam), data), 13);
    EXPECT_EQ(d.driver.GetEventData(static_cast<WORD>(got[0].lParam), data), -1);
    const auto boxes = d.ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The driver's box texts are CP932 bytes, so the UTF-8 literal is converted before the
    // comparison.
    EXPECT_EQ(boxes[0].first, cp932::FromUtf8("デバイスイベントが見つからない"));
    EXPECT_EQ(boxes[0].second, kLinkBoxPlain);
}

TEST(CommDriverDispatch, MdD8EndsTheActiveDialogAndAsksToQuit) {
    PostingDriver d;
    std::vector<Posted> order;
    // Records messages in the order they are handled, sent and posted ones alike, which is the
    // point of this test.
    msg::QueueTarget window([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        order.push_back({m, w, l});
        return 0;
    });
    d.driver.SetNotifyWindow(window.Handle());
    d.Dispatch({0xB8, 0xD8, 0x01});
    msg::GetPump().DispatchPending();
    // Sent on this thread: handled at once, before the posted quit request.
    EXPECT_EQ(order, (std::vector<Posted>{{WM_USER + 15, 0, 0}, {WM_USER + 13, 0, 0}}));
}

TEST(CommDriverLink, RequestsAreFramedAndWrittenToTheTransport) {
    FakeFactory factory;
    CommDriver driver(0);
    const BYTE play[] = {0x02, 0x90, 0x00};
    // Before Open the two calls fail for different reasons: Send lacks a transport, Receive lacks
    // an open link. The states are separate, as a link can be open without a transport.
    EXPECT_EQ(driver.Send(play, 3), CommDriver::kErrNoTransport);
    BYTE buffer[CommDriver::kReceiveBufferSize];
    EXPECT_EQ(driver.Receive(buffer, 0xFF, 0xFF), CommDriver::kErrNotOpen);

    ASSERT_EQ(driver.Open(1), 0);
    ASSERT_NE(factory.m_last, nullptr);
    EXPECT_EQ(driver.Send(play, 3), 0);
    const BYTE title[] = {0x05, 0xB0, 0x98, 0x00, 0x01, 0x02};
    EXPECT_EQ(driver.Send(title, 6), 0);
    // Send raises the request's length byte by two and puts 00 60 after it: 02 90 00 goes out as
    // 04 00 60 90 00, and the title's 05 becomes 07.
    EXPECT_EQ(factory.m_last->Sent(),
              (std::vector<Bytes>{{0x04, 0x00, 0x60, 0x90, 0x00},
                                  {0x07, 0x00, 0x60, 0xB0, 0x98, 0x00, 0x01, 0x02}}));
    driver.ResetLink();
    EXPECT_EQ(factory.m_last->m_resets, 1);
    EXPECT_EQ(driver.Close(), 0);
}

TEST(CommDriverLink, ARequestOutsideItsLengthsIsRefusedWithTheTransportsWriteError) {
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "usb" : "serial");
        FakeFactory factory(usb);
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(usb ? CommDriver::kPortUsb : 1), 0);
        // The refusal comes back as the write error of the kind of transport in use, so the
        // expected code differs between the two rounds.
        const int refused = usb ? FakeTransport::kUsbWriteError : FakeTransport::kSerialWriteError;
        // 63 bytes, the length byte included, is the most a request may have. Framing adds two: 65
        // bytes in all, with a length byte of 62 + 2 = 64. One byte more is refused, and so is a
        // request of fewer than two bytes.
        Bytes longest(63, 0x11);
        longest[0] = 62;
        longest[1] = 0xB0;
        Bytes tooLong(64, 0x11);
        tooLong[0] = 63;
        const BYTE shortest[] = {0x01, 0x90};
        EXPECT_EQ(driver.Send(shortest, 1), refused);
        EXPECT_EQ(driver.Send(nullptr, 3), refused);
        EXPECT_EQ(driver.Send(tooLong.data(), 64), refused);
        EXPECT_EQ(driver.Send(shortest, 2), 0);
        EXPECT_EQ(driver.Send(longest.data(), 63), 0);
        // Two frames for five calls: the three refused requests never reached the transport.
        const std::vector<Bytes> sent = factory.m_last->Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], (Bytes{0x03, 0x00, 0x60, 0x90}));
        ASSERT_EQ(sent[1].size(), 65u);  // the longest frame: its length byte is 0x40
        EXPECT_EQ(sent[1][0], 0x40);
        EXPECT_EQ(sent[1][3], 0xB0);
        EXPECT_EQ(driver.Close(), 0);
    }
}

TEST(CommDriverLink, OpenFailuresAndPortsWithoutATransport) {
    {
        FakeFactory failing(false, -10301);
        CommDriver driver(0);
        // A failed open leaves the driver closed. That differs from port 7 below, where Open
        // succeeds with no transport and IsOpen and HasTransport disagree.
        EXPECT_EQ(driver.Open(2), CommDriver::kErrOpen);
        EXPECT_FALSE(driver.HasTransport());
        EXPECT_EQ(driver.IsOpen(), 0);
    }
    FakeFactory factory;
    CommDriver driver(0);
    EXPECT_EQ(driver.Open(7), 0);  // no transport, but the link is open
    EXPECT_FALSE(driver.HasTransport());
    EXPECT_EQ(driver.IsOpen(), 1);
    const BYTE play[] = {0x02, 0x90, 0x00};
    EXPECT_EQ(driver.Send(play, 3), CommDriver::kErrNoTransport);
    EXPECT_EQ(driver.Close(), 0);
}

TEST(CommDriverLink, OpenAgainClosesTheHeldTransportFirstAndCloseTwiceIsHarmless) {
    // Transports are counted against this starting number, so any still alive from elsewhere do
    // not disturb the checks.
    const int aliveBefore = FakeTransport::Alive();
    int aliveAtSecondOpen = -1;
    CommDriver::SetTransportFactory([&](int, int* result) {
        *result = 0;
        // Sampled at the moment a new transport is asked for. Were the held one closed only
        // afterwards, the second Open would see 1 here instead of 0.
        aliveAtSecondOpen = FakeTransport::Alive() - aliveBefore;
        return std::unique_ptr<CLinkTransport>(std::make_unique<FakeTransport>());
    });
    {
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(1), 0);
        EXPECT_EQ(aliveAtSecondOpen, 0);
        // The retry: the exclusive port must be free before it opens again.
        ASSERT_EQ(driver.Open(1), 0);
        EXPECT_EQ(aliveAtSecondOpen, 0);
        EXPECT_EQ(FakeTransport::Alive(), aliveBefore + 1);
        EXPECT_EQ(driver.Close(), 0);
        EXPECT_EQ(driver.Close(), 0);
        EXPECT_EQ(FakeTransport::Alive(), aliveBefore);
        EXPECT_EQ(driver.IsOpen(), 0);
        ASSERT_EQ(driver.Open(1), 0);  // the destructor closes what is open
    }
    EXPECT_EQ(FakeTransport::Alive(), aliveBefore);
    // The factory refers to locals of this test, so it has to go before they do.
    CommDriver::SetTransportFactory({});
}

// Tests run the system's time fast; a receive thread that takes a moment of
// real time to start (a loaded machine) is still a started one.
TEST(CommDriverLink, AFastClockDoesNotTakeASlowThreadStartForAFailedOne) {
    // At a million times real speed one real millisecond is some 1000 seconds of system time; a
    // start-up limit counted on this clock would be over before the thread could run.
    clk::ScaledClock fast(1'000'000.0);
    clk::Set(&fast);
    FakeFactory factory;
    for (int i = 0; i < 20; ++i) {
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(7), 0) << "open " << i;
        EXPECT_EQ(driver.Close(), 0);
    }
    // The clock set above is a local, so it must be out of use before the test returns.
    clk::Set(nullptr);
}

TEST(CommDriverLink, EnterWaitNestsAndNeverRisesAboveOne) {
    CommDriver driver(0);
    EXPECT_EQ(driver.GetWaitCounter(), 1);
    // EnterWait(0) takes one off the counter and EnterWait(1) adds one, with 1 as the ceiling. The
    // steps here run 1, 1, 0, -1, then 0, 1, 1: the last raise has no effect.
    driver.EnterWait(1);
    EXPECT_EQ(driver.GetWaitCounter(), 1);
    driver.EnterWait(0);
    driver.EnterWait(0);
    EXPECT_EQ(driver.GetWaitCounter(), -1);
    driver.EnterWait(1);
    driver.EnterWait(1);
    driver.EnterWait(1);
    EXPECT_EQ(driver.GetWaitCounter(), 1);
    // The counter stands at 0 now, so the 1 read afterwards is MarkClosed's doing.
    driver.EnterWait(0);
    driver.MarkClosed();
    EXPECT_EQ(driver.GetWaitCounter(), 1);
}

// The receive thread against a transport the test feeds.
struct ThreadedDriver {
    // Tests feed the line after this constructor has run, so the window, classes and mode are in
    // place before the first frame is read.
    explicit ThreadedDriver(bool usb = false) : factory(usb) {
        EXPECT_EQ(driver.Open(usb ? CommDriver::kPortUsb : 1), 0);
        driver.SetNotifyWindow(window.Handle());
        driver.SetNotifyClasses(0xFF);
        driver.SetNotifyMode(1);
    }
    ~ThreadedDriver() { driver.Close(); }
    // Good only while the link is open, as closing it destroys the transport.
    FakeTransport& Line() { return *factory.m_last; }
    // Pumps until the window has n messages or a second has passed.
    std::vector<Posted> WaitPosted(size_t n) {
        // Take empties the window, so messages are gathered over the passes. The result can hold
        // fewer than n after a timeout or more than n when several arrive together; callers check
        // the size.
        std::vector<Posted> got;
        msg::GetPump().WaitWhilePumping(
            [&] {
                for (const Posted& p : window.Take()) {
                    got.push_back(p);
                }
                return got.size() >= n;
            },
            1000);
        return got;
    }
    // Lets the receive thread make a few passes.
    void Settle() {
        // The condition is never met, so the pump runs its full time. Tests call this before
        // checking that something did not happen.
        msg::GetPump().WaitWhilePumping([] { return false; }, 60);
    }
    // Fetches one queued payload by its address, without the length byte that Receive puts in
    // front. With none queued the length byte must be 0 and the result is empty.
    Bytes Take(BYTE key) {
        BYTE buffer[CommDriver::kReceiveBufferSize] = {};
        const int n = driver.Receive(buffer, key, 0x00);
        EXPECT_EQ(buffer[0], std::max(n, 0));
        return Bytes(buffer + 1, buffer + 1 + std::max(n, 0));
    }
    RecordingUi ui;
    FakeFactory factory;
    NotifyWindow window;
    CommDriver driver{0};
};

TEST(CommDriverThread, CounterDecidesBetweenQueueAndDispatch) {
    ThreadedDriver t;
    // At rest (1): queued, then dispatched in the same pass.
    t.Line().Incoming({0x0A, 0x00, 0x60, 0x98, 0xCD, 1, 2, 3, 4, 5, 6});
    std::vector<Posted> got = t.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x98CDu);

    // A command object waits (0): 98 CD is dispatched at once, the rest waits.
    t.driver.EnterWait(0);
    t.Line().Incoming({0x04, 0x00, 0x60, 0x98, 0x00});
    t.Line().Incoming({0x0A, 0x00, 0x60, 0x98, 0xCD, 1, 2, 3, 4, 5, 6});
    got = t.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x98CDu);
    t.Settle();
    EXPECT_TRUE(t.window.Take().empty());
    // Taking the held report out also clears it away, so it cannot turn up among the messages
    // dispatched at the end.
    EXPECT_EQ(t.Take(0x98), (Bytes{0x98, 0x00}));

    // Nested (-1): everything stays queued, also 98 CD.
    t.driver.EnterWait(0);
    t.Line().Incoming({0x0A, 0x00, 0x60, 0x98, 0xCD, 1, 2, 3, 4, 5, 6});
    t.Line().Incoming({0x04, 0x00, 0x60, 0xB8, 0x01});
    t.Settle();
    EXPECT_TRUE(t.window.Take().empty());
    // The earlier 98 CD is still ahead of this frame in the queue: Receive picks by address, not
    // by position.
    EXPECT_EQ(t.Take(0xB8), (Bytes{0xB8, 0x01}));

    // Back at rest the rest is dispatched.
    t.driver.EnterWait(1);
    // Two calls are needed to climb from -1 back to 1. The one report left is 98 CD, the others
    // having been taken, hence a single message.
    t.driver.EnterWait(1);
    got = t.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x98CDu);
}

// While a command object waits, replies go into the queue as they are read;
// a frame handled otherwise keeps its place among them.
TEST(CommDriverThread, DuringAWaitFramesKeepTheirOrderAroundOnesDispatchedAtOnce) {
    ThreadedDriver t;
    t.driver.EnterWait(0);
    // Of the five frames, 98 CD is posted at once and C8 F0 only sets its attention bit. The three
    // 98 70 replies stay queued, numbered 1 to 3 so that a change of order would show.
    t.Line().Incoming({0x05, 0x00, 0x60, 0x98, 0x70, 0x01});
    t.Line().Incoming({0x0A, 0x00, 0x60, 0x98, 0xCD, 1, 2, 3, 4, 5, 6});
    t.Line().Incoming({0x05, 0x00, 0x60, 0x98, 0x70, 0x02});
    t.Line().Incoming({0x04, 0x00, 0x60, 0xC8, 0xF0});
    t.Line().Incoming({0x05, 0x00, 0x60, 0x98, 0x70, 0x03});
    const std::vector<Posted> got = t.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x98CDu);
    t.Settle();
    EXPECT_EQ(t.driver.GetAttendFlags(), 0x010);
    for (BYTE n : {1, 2, 3}) {
        EXPECT_EQ(t.Take(0x98), (Bytes{0x98, 0x70, n}));
    }
    EXPECT_TRUE(t.Take(0x98).empty());
    t.driver.EnterWait(1);
}

TEST(CommDriverThread, QueuedReportsGoTenAPassWithPassesTenMillisecondsApart) {
    // The system's time stands still but for the test's steps, so a pass
    // comes only when the test lets 10 ms go by, however loaded the machine.
    clk::ScaledClock still(1e-9);
    // At this rate the 650 ms of real waiting below add less than a nanosecond of system time, far
    // from the 10 ms between passes.
    clk::Set(&still);
    {
        // The inner block closes the driver before the clock it runs on is taken away.
        ThreadedDriver t;
        // Pumps for a while of real time and counts what was posted.
        const auto postedWithin = [&](int ms) {
            std::size_t n = 0;
            // Measured on the steady clock, since the system's own time does not move here.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < until) {
                n += t.window.Take().size();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return n;
        };
        t.driver.EnterWait(0);
        // 25 reports make two full passes and a rest: 10, 10 and 5.
        for (int i = 0; i < 25; ++i) {
            t.Line().Incoming({0x04, 0x00, 0x60, 0x98, 0x00});
        }
        EXPECT_EQ(postedWithin(100), 0u);  // held while the wait lasts
        t.driver.EnterWait(1);             // at once: the first ten
        EXPECT_EQ(postedWithin(150), 10u);
        // 9 ms is one short of the gap, so no pass may come; the single millisecond added next
        // completes it.
        still.Advance(9);
        EXPECT_EQ(postedWithin(100), 0u);
        still.Advance(1);
        EXPECT_EQ(postedWithin(150), 10u);
        still.Advance(10);
        EXPECT_EQ(postedWithin(150), 5u);
    }
    clk::Set(nullptr);
}

TEST(CommDriverThread, MdD8DuringAWaitWithNotifyOffIsEchoedToTheUsbKit) {
    ThreadedDriver t(true);
    t.driver.SetNotifyMode(0);
    t.driver.EnterWait(0);
    t.Line().Incoming({0x05, 0x00, 0x60, 0xB8, 0xD8, 0x01});
    t.Line().Incoming({0x00, 0x60, 0x13, 0x01, 0x05});  // a kit frame never reaches the queue
    msg::GetPump().WaitWhilePumping([&] { return t.Line().Sent().size() >= 1; }, 1000);
    // The echo is the bare payload, without the length byte and 00 60 it came in with. The empty
    // queue afterwards shows that neither frame was kept.
    EXPECT_EQ(t.Line().Sent(), (std::vector<Bytes>{{0xB8, 0xD8, 0x01}}));
    t.Settle();
    EXPECT_EQ(t.Take(0xFF), Bytes{});
}

TEST(CommDriverThread, AttentionAnswersSetTheirBits) {
    ThreadedDriver t;
    struct {
        BYTE address;
        int bit;
    } const table[] = {{0x98, 0x001}, {0xB8, 0x002}, {0xB9, 0x004}, {0xAC, 0x008},
                       {0xC8, 0x010}, {0xCB, 0x020}, {0xC9, 0x040}, {0xCA, 0x080},
                       {0x48, 0x100}, {0x58, 0x200}, {0x90, 0x000}, {0x77, 0x000}};
    // Bits gather over the rows and are never cleared, so each round expects all the earlier ones
    // too.
    int expected = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(row.address);
        // Only the 0x98 row has the lowest bit, so it alone runs with the counter at 0. The
        // EnterWait(1) closing each round undoes that, and changes nothing for rows already at the
        // ceiling.
        t.driver.EnterWait(row.bit & 1 ? 0 : 1);  // whatever the counter
        t.Line().Incoming({0x04, 0x00, 0x60, row.address, 0xF0});
        expected |= row.bit;
        // For the last two addresses the expected flags do not change and this wait ends at once;
        // a bit they set wrongly would show in the final flag check, after Settle has given the
        // thread time.
        msg::GetPump().WaitWhilePumping([&] { return t.driver.GetAttendFlags() == expected; },
                                        1000);
        EXPECT_EQ(t.driver.GetAttendFlags(), expected);
        t.driver.EnterWait(1);
    }
    t.Settle();
    EXPECT_EQ(t.Take(0xFF), Bytes{});  // answers are not queued
    EXPECT_TRUE(t.window.Take().empty());
    EXPECT_TRUE(t.Line().Sent().empty());

    // 0xCF: the first attention frame again, no bit.
    t.Line().Incoming({0x04, 0x00, 0x60, 0xCF, 0xF0});
    msg::GetPump().WaitWhilePumping([&] { return !t.Line().Sent().empty(); }, 1000);
    EXPECT_EQ(t.Line().Sent(), (std::vector<Bytes>{{0x04, 0x00, 0x60, 0x0A, 0xF0}}));
    EXPECT_EQ(t.driver.GetAttendFlags(), expected);
}

TEST(CommDriverThread, UsbAttentionFrom0xCFSendsNothingAndKitFramesAreSpoken) {
    ThreadedDriver t(true);
    t.Line().Incoming({0x04, 0x00, 0x60, 0xCF, 0xF0});
    t.Line().Incoming({0x04, 0x00, 0x60, 0xC8, 0xF0});
    // The C8 frame was fed last, so once its bit is set the 0xCF frame has been handled too, and
    // the list of sent frames below proves that it was not answered.
    msg::GetPump().WaitWhilePumping([&] { return t.driver.GetAttendFlags() != 0; }, 1000);
    EXPECT_EQ(t.driver.GetAttendFlags(), 0x010);
    // The kit is told on or off, not the number: 5 goes out as 01 and 0 as 00.
    t.driver.SetUsbFlag(5);
    t.driver.SetUsbFlag(0);
    t.driver.SendAttention();  // USB: sends nothing
    EXPECT_EQ(t.Line().Sent(),
              (std::vector<Bytes>{{0x00, 0x60, 0x17, 0x01}, {0x00, 0x60, 0x17, 0x00}}));
}

TEST(CommDriverThread, UsbUnplugClosesTheLinkAndAsksToQuit) {
    ThreadedDriver t(true);
    EXPECT_EQ(t.driver.OnDeviceChange(7, 0), 0);  // pipes still ready
    // Closing takes both this state and event 7: each has been tried without the other by the time
    // the third call returns 1.
    t.Line().m_pipeState = 2;
    EXPECT_EQ(t.driver.OnDeviceChange(3, 0), 0);  // not a device-tree change
    EXPECT_EQ(t.driver.OnDeviceChange(7, 0), 1);
    EXPECT_EQ(t.driver.IsOpen(), 0);
    // The same quit request that an MD D8 report leads to.
    EXPECT_EQ(t.window.Take(), (std::vector<Posted>{{WM_USER + 13, 0, 0}}));
}

TEST(CommDriverThread, KitVersionAndCloseOverUsbNoKitVersionOnSerial) {
    {
        FakeFactory factory(true);
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(CommDriver::kPortUsb), 0);
        factory.m_last->Incoming({0x00, 0x60, 0x13, 0x01, 0x05});
        WORD version = 0;
        // The receive thread may take the version packet first (and drop it,
        // as a kit frame): the read then times out with -1.
        clk::ScaledClock fast(50.0);
        // Fifty times real speed keeps the wait short when the version packet has been lost to the
        // receive thread.
        clk::Set(&fast);
        const int result = driver.GetKitVersion(&version);
        clk::Set(nullptr);
        if (result == 0) {
            // The packet's last bytes, 01 05, are read high byte first, the opposite of a report's
            // data bytes.
            EXPECT_EQ(version, 0x0105);
        } else {
            EXPECT_EQ(result, -1);
        }
        // Whether the read succeeded or timed out, the wait counter is back at rest.
        EXPECT_EQ(driver.GetWaitCounter(), 1);
        driver.Close();
        // The first frame asks for the version and the second goes out on Close. The log belongs
        // to the factory, so it can be read when the transport is gone.
        EXPECT_EQ(*factory.m_sentLog, (std::vector<Bytes>{{0x00, 0x60, 0x12}, {0x00, 0x60, 0x02}}));
    }
    FakeFactory factory;
    CommDriver driver(0);
    ASSERT_EQ(driver.Open(1), 0);
    WORD version = 0;
    EXPECT_EQ(driver.GetKitVersion(&version), -1);
    driver.Close();
    EXPECT_TRUE(factory.m_sentLog->empty());  // nothing for the kit on serial
}

TEST(CommDriverLog, FramesBothWaysAndAttendanceGoToTheMonitor) {
    ScratchFolder folder;
    RecordingUi ui;
    FakeFactory factory;
    {
        // Built with 2, not the 0 of the other tests, the driver shows its monitor at once, before
        // Open.
        CommDriver driver(2);
        EXPECT_EQ(ui.m_view->shownX, 0);
        EXPECT_EQ(ui.m_view->shownY, 80);
        ASSERT_EQ(driver.Open(1), 0);
        const BYTE play[] = {0x02, 0x90, 0x00};
        driver.Send(play, 3);
        factory.m_last->Incoming({0x04, 0x00, 0x60, 0x98, 0xF0});
        factory.m_last->Incoming({0x04, 0x00, 0x60, 0xCF, 0xF0});
        // The 0xCF answer is handled last: it sends the attention frame again.
        msg::GetPump().WaitWhilePumping([&] { return factory.m_last->Sent().size() >= 2; }, 1000);
        driver.Close();
    }
    // Frames are logged whole, as hex without spaces, in both directions. 98 F0 adds an Attend
    // line after its frame; CF F0 does not, and the attention frame sent in answer to it is not
    // logged.
    const std::vector<std::string> expected = {"0400609000", "04006098F0", "### Attend 98 ###",
                                               "040060CFF0"};
    EXPECT_EQ(ui.m_view->lines, expected);
    // Read in binary so that the CR LF line ends are compared as written, and after the block
    // above has destroyed the driver.
    std::FILE* f = std::fopen(CSerialLogDlg::kFileName, "rb");
    ASSERT_NE(f, nullptr);
    char text[256] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n),
              "0400609000\r\n04006098F0\r\n### Attend 98 ###\r\n040060CFF0\r\n");
}

TEST(CommDriverLink, CheckPresenceSendsTheAttentionRequestAndReportsNoUnit) {
    clk::ScaledClock fast(20.0);
    clk::Set(&fast);
    FakeFactory factory;
    {
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(1), 0);
        // With nobody answering, the request to 0x0A is followed by one to 0xCF before the call
        // gives up with kErrNoUnit; the faster clock shortens that wait.
        EXPECT_EQ(driver.CheckPresence(), CommDriver::kErrNoUnit);
        EXPECT_EQ(factory.m_last->Sent(), (std::vector<Bytes>{{0x04, 0x00, 0x60, 0x0A, 0xF0},
                                                              {0x04, 0x00, 0x60, 0xCF, 0xF0}}));
        // One unit's answer is enough: B8 F0 sets bit 0x002 and the next call returns 0.
        factory.m_last->Incoming({0x04, 0x00, 0x60, 0xB8, 0xF0});
        EXPECT_EQ(driver.CheckPresence(), 0);
        EXPECT_EQ(driver.GetAttendFlags(), 0x002);
    }
    clk::Set(nullptr);
}

}  // namespace
