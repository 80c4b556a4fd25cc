// The link driver over a pseudo-terminal against the simulated component
// system: connection, attendance, requests on the wire, reports posted with
// their payloads, damaged streams, a full queue, silent units, closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <thread>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "link_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "sim/simulator.h"

namespace {

using namespace linktest;

constexpr double kSpeed = 10.0;  // the system's time runs ten times faster
// What a wait for the link's threads or the simulator's allows: ten seconds
// of real time, far above what a loaded machine needs; the wait ends as soon
// as it is met.
constexpr int kPatienceMs = static_cast<int>(10'000 * kSpeed);

struct SimLink {
    explicit SimLink(sim::Scenario scenario = {}, int logLevel = 0)
        : clock(kSpeed), simulator((clk::Set(&clock), scenario)), driver(logLevel) {
        EXPECT_EQ(simulator.Start(), 0);
        setenv(simulator.GetEnvName().c_str(), simulator.GetDevicePath().c_str(), 1);
        EXPECT_EQ(driver.Open(1), 0);
        // What the simulator sends before it saw the line open is lost.
        EXPECT_TRUE(simulator.WaitLineOpen(3000));
        driver.SetNotifyWindow(window.Handle());
        driver.SetNotifyClasses(0xFF);
    }
    ~SimLink() {
        driver.Close();
        simulator.Stop();
        unsetenv("TESSALY_COM1");
        clk::Set(nullptr);
    }
    // Pumps until n messages came or the time is up.
    std::vector<Posted> WaitPosted(size_t n, int ms = kPatienceMs) {
        msg::GetPump().WaitWhilePumping(
            [&] {
                for (const Posted& p : window.Take()) {
                    posted.push_back(p);
                }
                return posted.size() >= n;
            },
            ms);
        std::vector<Posted> out;
        out.swap(posted);
        return out;
    }
    void Settle(int ms = 300) {
        msg::GetPump().WaitWhilePumping([] { return false; }, ms);
    }
    bool WaitFromProgram(const Bytes& prefix, int ms = kPatienceMs) {
        return simulator.Log().WaitFor(sim::FromProgram(prefix), static_cast<std::uint32_t>(ms)) >=
               0;
    }
    Bytes WaitReply(BYTE replyAddress, int ms = kPatienceMs) {
        BYTE buffer[CommDriver::kReceiveBufferSize] = {};
        int n = 0;
        msg::GetPump().WaitWhilePumping(
            [&] { return (n = driver.Receive(buffer, replyAddress, 0x00)) > 0; }, ms);
        return Bytes(buffer + 1, buffer + 1 + std::max(n, 0));
    }

    RecordingUi ui;
    clk::ScaledClock clock;
    sim::CSimulator simulator;
    NotifyWindow window;
    CommDriver driver;
    std::vector<Posted> posted;
};

TEST(LinkSim, ConnectsResetsAndMarksTheUnitsThatAnswer) {
    SimLink link;
    link.driver.ResetLink();
    EXPECT_EQ(link.driver.CheckPresence(), 0);
    // The default system: CD, MD deck A, system unit, unit 0xC3, tuner, timer.
    EXPECT_EQ(link.driver.GetAttendFlags(), 0x0F3);
    EXPECT_TRUE(link.WaitFromProgram({0x04, 0x00, 0x60, 0x0A, 0xF0}));
    EXPECT_TRUE(link.WaitFromProgram({0x04, 0x00, 0x60, 0xCF, 0xF0}));
}

TEST(LinkSim, AKitNotReadyAnswersFrom0xCFAndIsAskedAgain) {
    sim::Scenario scenario;
    scenario.kit.busyAttention = 1;
    scenario.units = sim::kUnitMdA | sim::kUnitMdB | sim::kUnitTimer;
    SimLink link(scenario);
    EXPECT_EQ(link.driver.CheckPresence(), 0);
    EXPECT_EQ(link.driver.GetAttendFlags(), 0x002 | 0x004 | 0x080);
    EXPECT_EQ(link.simulator.Log().Count(sim::FromProgram({0x04, 0x00, 0x60, 0x0A, 0xF0})), 2u);
}

TEST(LinkSim, SilentUnitsAreNotMarkedAndNoAnswerMeansNoUnit) {
    {
        SimLink link;
        link.simulator.SetSilent(0xC0, true);
        EXPECT_EQ(link.driver.CheckPresence(), 0);
        EXPECT_EQ(link.driver.GetAttendFlags(), 0x0F3 & ~0x010);
        // A request to the silent unit: framed on the wire, nothing comes back.
        link.driver.EnterWait(0);
        const BYTE askName[] = {0x02, 0xC0, 0x6A};
        EXPECT_EQ(link.driver.Send(askName, 3), 0);
        EXPECT_TRUE(link.WaitFromProgram({0x04, 0x00, 0x60, 0xC0, 0x6A}));
        EXPECT_EQ(link.WaitReply(0xC8, 500), Bytes{});
        link.driver.EnterWait(1);
    }
    sim::Scenario nobody;
    nobody.units = 0;
    SimLink link(nobody);
    EXPECT_EQ(link.driver.CheckPresence(), CommDriver::kErrNoUnit);
}

TEST(LinkSim, ARequestIsFramedAndItsReplyWaitsForTheCaller) {
    sim::Scenario scenario;
    scenario.model = "QX-A190";
    SimLink link(scenario);
    link.driver.EnterWait(0);
    const BYTE askName[] = {0x02, 0xC0, 0x6A};
    EXPECT_EQ(link.driver.Send(askName, 3), 0);
    const Bytes reply = link.WaitReply(0xC8);
    ASSERT_GE(reply.size(), 2u + 7u);
    EXPECT_EQ(reply[0], 0xC8);
    EXPECT_EQ(reply[1], 0x6A);
    EXPECT_EQ(std::string(reply.begin() + 2, reply.begin() + 9), "QX-A190");
    link.driver.EnterWait(1);
    // An unknown request is refused with 0x0E [opcode].
    link.driver.EnterWait(0);
    const BYTE odd[] = {0x02, 0xC2, 0x99};
    link.driver.Send(odd, 3);
    EXPECT_EQ(link.WaitReply(0xCA), (Bytes{0xCA, 0x0E, 0x99}));
    link.driver.EnterWait(1);
}

// Each class's report codes with the number of data bytes that travel.
struct ClassTable {
    BYTE replyAddress;
    std::map<int, Bytes> codesByLength;
};

const std::vector<ClassTable>& Tables() {
    static const std::vector<ClassTable> tables = {
        {0x98,
         {{0, {0x00, 0x01, 0x02, 0x03, 0x0D, 0x20, 0x21, 0xD6}},
          {1, {0x0E, 0x0F, 0xD0}},
          {2, {0x52, 0x53, 0x54}},
          {4, {0xD1}},
          {5, {0x51, 0x61, 0xD9}},
          {6, {0x50, 0xCD}},
          {10, {0x70}},
          {11, {0x71, 0x72}}}},
        {0xB8,
         {{0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x07, 0x20, 0x21}},
          {1, {0x0E, 0x0F, 0x33, 0x36, 0x57, 0xC7, 0xC8}},
          {2, {0x31, 0x74, 0xC4}},
          {3, {0x32, 0x91}},
          {4, {0x46, 0xD1, 0xDA}},
          {5, {0x38, 0x51, 0xC2, 0xCE}},
          {6, {0x50}},
          {11, {0x72, 0x90}},
          {13, {0x70, 0x71}}}},
        {0xAC, {{3, {0x70}}}},
        {0xC8, {{1, {0x0E, 0x0F, 0xC7}}, {4, {0x70}}, {6, {0x61}}}},
        {0xC9, {{1, {0xDD}}, {6, {0x70}}}},
        {0xCA, {{4, {0xD2}}, {5, {0xD0}}, {9, {0x63}}, {12, {0xD3}}}},
        {0x0A, {{1, {0xC0}}}},
    };
    return tables;
}

TEST(LinkSim, ReportsOfEveryClassArePostedWithTheirPayloads) {
    sim::Scenario scenario;
    scenario.units |= sim::kUnitA4 | sim::kUnitMdB;
    SimLink link(scenario);
    link.driver.SetNotifyMode(1);
    BYTE seed = 1;
    for (const ClassTable& table : Tables()) {
        for (const auto& [length, codes] : table.codesByLength) {
            for (BYTE code : codes) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << int(table.replyAddress) << " " << int(code));
                Bytes data;
                for (int i = 0; i < length; ++i) {
                    data.push_back(seed++);
                }
                link.simulator.SendReport(table.replyAddress, code, data);
                const std::vector<Posted> got = link.WaitPosted(1);
                ASSERT_EQ(got.size(), 1u);
                EXPECT_EQ(got[0].message, WM_USER);
                EXPECT_EQ(got[0].wParam, table.replyAddress * 256u + code);
                if (length <= 4) {
                    LPARAM expected = 0;
                    for (int i = length - 1; i >= 0; --i) {
                        expected = expected * 256 + data[static_cast<size_t>(i)];
                    }
                    EXPECT_EQ(got[0].lParam, expected);
                } else {
                    BYTE stored[DeviceEvent::kMaxData];
                    const int n =
                        link.driver.GetEventData(static_cast<WORD>(got[0].lParam), stored);
                    EXPECT_EQ(Bytes(stored, stored + std::max(n, 0)), data);
                }
            }
        }
    }
    // Codes outside the tables and classes outside the mask post nothing.
    link.driver.SetNotifyClasses(0x5B & ~0x01);
    link.simulator.SendReport(0x98, 0x00, {});
    link.simulator.SendReport(0xB8, 0x99, {1, 2});
    link.simulator.SendReport(0xCA, 0xD2, {1, 2, 3, 4});  // timer: not in 0x5B
    link.simulator.SendReport(0xC8, 0x70, {1, 2, 3, 4});
    const std::vector<Posted> got = link.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0xC870u);
    link.Settle();
    EXPECT_TRUE(link.window.Take().empty());
    EXPECT_TRUE(link.ui.Boxes().empty());
}

TEST(LinkSim, SplitAndDamagedStreamsLoseOnlyTheDamage) {
    SimLink link;
    link.driver.SetNotifyMode(1);
    link.simulator.SetSplitWrites(1, 5);
    link.simulator.SendReport(0x98, 0x51, {1, 2, 3, 4, 5});
    std::vector<Posted> got = link.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x9851u);
    link.simulator.SetSplitWrites(0, 0);

    // Garbage, a bad second byte, an over-long length byte, then good frames.
    link.simulator.SendRaw({0xFF, 0x41, 0x00, 0x04, 0x12, 0x04, 0x00, 0x60, 0xB8, 0x00});
    link.simulator.SendRaw({0x05, 0x00, 0x60, 0xC9, 0xDD, 0x03});
    got = link.WaitPosted(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Posted{WM_USER, 0xB800, 0}));
    EXPECT_EQ(got[1], (Posted{WM_USER, 0xC9DD, 0x03}));

    // A frame whose data is short of its table entry: the missing bytes are 0.
    link.simulator.SendRaw({0x06, 0x00, 0x60, 0x98, 0x51, 0x07, 0x08});
    got = link.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    BYTE stored[DeviceEvent::kMaxData];
    ASSERT_EQ(link.driver.GetEventData(static_cast<WORD>(got[0].lParam), stored), 5);
    EXPECT_EQ(Bytes(stored, stored + 5), (Bytes{0x07, 0x08, 0, 0, 0}));

    // An answer that the unit sends in one-byte pieces 30 ms apart.
    link.simulator.SetAnswerFault(0xC0, sim::AnswerFault::kSplit);
    link.driver.EnterWait(0);
    const BYTE askName[] = {0x02, 0xC0, 0x6A};
    link.driver.Send(askName, 3);
    const Bytes reply = link.WaitReply(0xC8);
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(reply[1], 0x6A);
    link.driver.EnterWait(1);
}

TEST(LinkSim, WhileACommandWaitsReportsStayQueuedButTheChangersCDGoesOn) {
    SimLink link;
    link.driver.SetNotifyMode(1);
    link.driver.EnterWait(0);
    link.simulator.SendReport(0x98, 0x70, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    link.simulator.SendReport(0x98, 0xCD, {1, 2, 3, 4, 5, 6});
    std::vector<Posted> got = link.WaitPosted(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x98CDu);
    // Nested: even 98 CD waits now.
    link.driver.EnterWait(0);
    link.simulator.SendReport(0x98, 0xCD, {6, 5, 4, 3, 2, 1});
    link.Settle();
    EXPECT_TRUE(link.window.Take().empty());
    link.driver.EnterWait(1);
    link.driver.EnterWait(1);
    got = link.WaitPosted(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 0x9870u);
    EXPECT_EQ(got[1].wParam, 0x98CDu);
}

TEST(LinkSim, AFullQueueDropsItsOldestEntries) {
    SimLink link;
    link.driver.EnterWait(0);
    for (int i = 0; i < 300; ++i) {
        link.simulator.SendReport(0x98, 0x52, {static_cast<BYTE>(i), static_cast<BYTE>(i >> 8)});
    }
    // Frames keep their order: once the last one is queued, all are.
    link.simulator.SendReport(0xC8, 0x70, {1, 2, 3, 4});
    EXPECT_EQ(link.WaitReply(0xC8, 5000), (Bytes{0xC8, 0x70, 1, 2, 3, 4}));
    std::vector<int> seen;
    BYTE buffer[CommDriver::kReceiveBufferSize];
    while (link.driver.Receive(buffer, 0x98, 0x00) > 0) {
        seen.push_back(buffer[3] | buffer[4] << 8);
    }
    // 301 frames came; the ring kept the newest 255, the marker among them.
    ASSERT_EQ(seen.size(), 254u);
    EXPECT_EQ(seen.front(), 46);
    EXPECT_EQ(seen.back(), 299);
    for (size_t i = 1; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], seen[i - 1] + 1);
    }
    link.driver.EnterWait(1);
}

TEST(LinkSim, UnfetchedPayloadsMakeRoomAndAMissingOneIsReported) {
    SimLink link;
    link.driver.SetNotifyMode(1);
    // Paced as a real line paces them: a few per receive pass.
    for (int i = 0; i < 300; ++i) {
        link.simulator.SendReport(0xC9, 0x70, {static_cast<BYTE>(i), 2, 3, 4, 5, 6},
                                  static_cast<std::uint32_t>(i * 5));
    }
    const std::vector<Posted> got = link.WaitPosted(300, 20000);
    ASSERT_EQ(got.size(), 300u);
    BYTE stored[DeviceEvent::kMaxData];
    EXPECT_EQ(link.driver.GetEventData(static_cast<WORD>(got[43].lParam), stored), -1);
    ASSERT_EQ(link.driver.GetEventData(static_cast<WORD>(got[44].lParam), stored), 6);
    EXPECT_EQ(stored[0], 44);
    ASSERT_EQ(link.driver.GetEventData(static_cast<WORD>(got[299].lParam), stored), 6);
    EXPECT_EQ(stored[0], 299 & 0xFF);
    EXPECT_EQ(link.driver.GetEventData(static_cast<WORD>(got[299].lParam), stored), -1);
    EXPECT_EQ(link.ui.Boxes().size(), 2u);
}

TEST(LinkSim, SwitchingOffAtTheUnitAbortsAndAsksToQuit) {
    SimLink link;
    link.driver.SetNotifyMode(1);
    link.simulator.SwitchOff();
    std::vector<Posted> got = link.WaitPosted(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(link.driver.IsAborted(), 1);
    // C8 2F is posted; then MD deck A's D8 ends the dialog (sent, so it may
    // overtake the posted report) and asks to quit.
    const auto at = [&](const Posted& p) {
        return std::find(got.begin(), got.end(), p) - got.begin();
    };
    const auto report = at(Posted{WM_USER, 0xC82F, 0});
    const auto endDialog = at(Posted{WM_USER + 15, 0, 0});
    const auto quit = at(Posted{WM_USER + 13, 0, 0});
    EXPECT_LT(report, 3);
    EXPECT_LT(endDialog, quit);
    EXPECT_LT(report, quit);
    EXPECT_LT(quit, 3);
}

TEST(LinkSim, ALineThatHangsUpEndsTheLinkAndAsksToQuit) {
    SimLink link;
    link.simulator.SetSilent(0xC0, true);
    // The master side goes while a request waits: the program's slave hangs up.
    std::thread pull([&] {
        link.simulator.Log().WaitFor(sim::FromProgram({0x04, 0x00, 0x60, 0xC0, 0xC7}), 3000);
        link.simulator.CloseLink();
    });
    CDeviceCmd cmd(0xC0, &link.driver);
    int volume = 0;
    const std::uint64_t start = clk::Now();
    EXPECT_EQ(cmd.GetVolume(volume), CDeviceCmd::kErrClosed);
    EXPECT_LT(clk::Now() - start, 5000u);  // not the reply's time-out
    pull.join();
    EXPECT_EQ(link.WaitPosted(1), (std::vector<Posted>{{WM_USER + 13, 0, 0}}));
    EXPECT_EQ(link.driver.IsOpen(), 0);
    // Once: nothing more is posted.
    EXPECT_TRUE(link.WaitPosted(1, 300).empty());
    EXPECT_EQ(link.driver.Close(), 0);
}

TEST(LinkSim, CloseWakesTheReadThreadAndTwiceIsHarmless) {
    SimLink link;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.driver.Close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(link.driver.Close(), 0);
    EXPECT_EQ(link.driver.IsOpen(), 0);
    BYTE buffer[CommDriver::kReceiveBufferSize];
    EXPECT_EQ(link.driver.Receive(buffer, 0xFF, 0xFF), CommDriver::kErrNotOpen);
    const BYTE play[] = {0x02, 0x90, 0x00};
    EXPECT_EQ(link.driver.Send(play, 3), CommDriver::kErrNoTransport);
    // The port is free again: a retry opens it.
    EXPECT_EQ(link.driver.Open(1), 0);
    EXPECT_EQ(link.driver.CheckPresence(), 0);
}

TEST(LinkSim, TheMonitorLogsEveryFrameInHex) {
    ScratchFolder folder;
    sim::Scenario scenario;
    scenario.units = sim::kUnitSystem;
    SimLink link(scenario, 2);
    EXPECT_EQ(link.driver.CheckPresence(), 0);
    link.Settle();
    const std::vector<std::string> lines = link.ui.m_view->lines;
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0400600AF0");
    EXPECT_EQ(lines[1], "040060CFF0");
    EXPECT_EQ(lines[2], "040060C8F0");
    EXPECT_EQ(lines[3], "### Attend c8 ###");
}

}  // namespace
