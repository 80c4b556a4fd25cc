// Command objects against the simulated component system: every request of
// the catalogue with the frame the units see and the values a reply yields,
// then the transaction paths (refusal, silence, stop code, abort, closing,
// status bits, nested waits, long texts, the erase map).
#include "link/device_cmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "link/comm_driver.h"
#include "link_test_support.h"
#include "platform/core/clock.h"
#include "sim/responder.h"
#include "sim/simulator.h"
#include "tests/support/real_wait.h"

namespace {

using namespace linktest;

using Responder = sim::CResponder;

// A driver whose receive pass comes at the worst moment: whenever the
// reply-wait counter rises to rest, once the simulator's replies have had
// time to arrive, ten queued frames are dispatched at once.
class EagerDriver : public CommDriver {
public:
    using CommDriver::CommDriver;
    // The counter rests at 1, so the test for a value above 0 is true only when the outermost wait
    // ends; the end of a nested wait, which leaves the counter at 0, dispatches nothing. An
    // exchange that lets go of the wait between two of its replies would therefore lose the later
    // ones to this pass and report no reply.
    void EnterWait(int phase) override {
        CommDriver::EnterWait(phase);
        if (phase != 0 && GetWaitCounter() > 0 && m_simulator != nullptr) {
            const Bytes last = m_lastReply;
            // The wait has a limit and its result is not looked at: if the frame never shows up in
            // the log, the pass goes ahead all the same and the test's own expectations decide.
            m_simulator->Log().WaitFor(
                [&last](const sim::FrameRecord& r) {
                    // The armed reply begins at the reply address, while the logged frame has
                    // further bytes in front of it, so the two are compared backwards from their
                    // ends. The size test has to come first, because std::equal reads as many
                    // bytes from the record as the reply has.
                    return r.direction == sim::Direction::kToProgram &&
                           r.bytes.size() >= last.size() &&
                           std::equal(last.rbegin(), last.rend(), r.bytes.rbegin());
                },
                1000);
            // The log entry shows that the simulator has sent the reply, not that the driver has
            // already put it in its queue. This pause is real time, not time of the scaled clock,
            // and gives the receiving side a chance to catch up.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // One pass has to be able to take a whole script at once: seven frames in the dubbing
            // test and two in the synchro test.
            for (int i = 0; i < kDispatchPerPass; ++i) {
                DispatchQueued();
            }
        }
    }
    // The pass waits until the simulator has sent this.
    void Arm(sim::CSimulator& simulator, const Bytes& lastReply) {
        // Until this is called the driver behaves like a plain CommDriver. It is called again
        // before each exchange, because the pass waits for the last reply of the script in force.
        m_simulator = &simulator;
        m_lastReply = lastReply;
    }

private:
    // Not owned, and null until Arm. The simulator has to outlive the driver, which the member
    // order of CmdLinkOf provides.
    sim::CSimulator* m_simulator = nullptr;
    // Starts with the reply address and has no length byte or other frame header, the same form
    // the scripts use.
    Bytes m_lastReply;
};

// Brings up a complete line for one test: scaled clock, simulator, opened driver and a responder
// whose script stands in for the units. The driver type is a parameter so that a test can put
// EagerDriver in the place of CommDriver.
template <typename Driver>
struct CmdLinkOf {
    // The comma expression installs the scaled clock before the simulator is constructed, so that
    // no part of the simulator starts out on another clock; only the Scenario reaches its
    // constructor. This relies on the clock member being declared, and so constructed, ahead of
    // the simulator.
    CmdLinkOf() : clock(10.0), simulator((clk::Set(&clock), sim::Scenario{})), driver(2) {
        EXPECT_EQ(simulator.Start(), 0);
        // The device path is put into the environment after Start and before Open(1), so that it
        // is there when the driver opens its port. The last argument lets it replace a value that
        // is still set.
        setenv(simulator.GetEnvName().c_str(), simulator.GetDevicePath().c_str(), 1);
        EXPECT_EQ(driver.Open(1), 0);
        EXPECT_TRUE(simulator.WaitLineOpen(3000));
        // The units answer only what the test scripts.
        for (BYTE a : {0x90, 0x91, 0x92, 0xB0, 0xB1, 0xC0, 0xC1, 0xC2}) {
            // A test that needs a unit's own behaviour switches it back on, as the switch-off test
            // does for 0xC0.
            simulator.SetSilent(a, true);
        }
        // Created last and reset first in the destructor, because it works on the running
        // simulator.
        responder = std::make_unique<Responder>(simulator);
    }
    // Takes the line down from the outside in: first the responder that uses the simulator, then
    // the driver, then the simulator at the other end. The global clock is reset before the clock
    // member is destroyed, so no pointer to a dead clock stays behind for the next test.
    ~CmdLinkOf() {
        responder.reset();
        driver.Close();
        simulator.Stop();
        unsetenv("TESSALY_COM1");
        clk::Set(nullptr);
    }
    // The frames the program wrote since `from`, as they crossed the line.
    std::vector<Bytes> Written(std::size_t from) {
        // The caller takes the log size before it sends and passes it as the start index. The
        // simulator logs a frame when it has read it, so after a request that expects no reply the
        // caller has to wait for the frame first, or the result may be too short.
        std::vector<Bytes> out;
        const auto records = simulator.Log().Records();
        for (std::size_t i = from; i < records.size(); ++i) {
            // Records of other kinds are left out here, so that a test can compare the exact list
            // of requests.
            if (records[i].direction == sim::Direction::kFromProgram &&
                records[i].kind == sim::RecordKind::kFrame) {
                out.push_back(records[i].bytes);
            }
        }
        return out;
    }
    // Returns just the lines that begin with "##", the retry and error messages, so that tests can
    // compare the whole list without the other lines of the monitor getting in the way.
    std::vector<std::string> MonitorLines() {
        // Held until the copy is complete, since the lines are shared with whoever writes to the
        // monitor.
        std::lock_guard<std::mutex> g(ui.m_view->lock);
        std::vector<std::string> out;
        for (const std::string& l : ui.m_view->lines) {
            // With start position 0, rfind can match only at the beginning, so a "##" further
            // along in a line does not count.
            if (l.rfind("##", 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }
    ScratchFolder folder;  // "SerialLog.txt" of the monitor
    RecordingUi ui;
    // Declared before the simulator and the driver so that it is constructed before them and
    // destroyed after them.
    clk::ScaledClock clock;
    sim::CSimulator simulator;
    Driver driver;
    std::unique_ptr<Responder> responder;
};
using CmdLink = CmdLinkOf<CommDriver>;

// Builds the frame as it crosses the line. The first byte counts everything after itself, that is
// the two fixed bytes and the request: {0x90, 0x0F} becomes 04 00 60 90 0F. A script therefore
// finds the address at frame[3], the opcode at frame[4] and the arguments from frame[5] on.
Bytes Frame(const Bytes& request) {
    Bytes f = {static_cast<BYTE>(request.size() + 2), 0x00, 0x60};
    f.insert(f.end(), request.begin(), request.end());
    return f;
}

// Rising bytes give each position of a reply its own value, so a field read from the wrong place
// shows up as a wrong number. Seq(1, 4) is 1, 2, 3, 4.
Bytes Seq(int from, int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) {
        b.push_back(static_cast<BYTE>(from + i));
    }
    return b;
}

// The first argument is taken by value and extended, so neither of the caller's arrays changes.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One request of the catalogue. The members from result on have defaults, so a row that only sends
// can stop after its call.
struct Row {
    const char* name;
    // The replies come from this address with bit 0x08 set: 0x90 is answered by 0x98, 0xB0 by 0xB8
    // and 0xC0 by 0xC8.
    int address;
    Bytes request;               // [address][opcode][arguments] as it goes out
    // Left empty for requests that are sent without waiting for an answer. Several entries are all
    // sent in response to the one request, in this order.
    std::vector<Bytes> replies;  // [code][data...] from the reply address
    std::function<int(CDeviceCmd&)> call;
    int result = 0;
    // Runs after the call and after the frame comparison, and does nothing by default.
    std::function<void()> check = [] {};
};

// The rows run in the order given, over one link and with the same local variables, and some of
// them need what an earlier row left behind: UndoEdit sends the range that the waiting EditTrack
// read, and SetClock sends the clock that GetClock filled. Moving such a row changes the bytes it
// is expected to send.
TEST(DeviceCmdSim, EveryRequestOfTheCatalogue) {
    CmdLink link;
    std::string text;
    // Shared by many rows and not reset between them, so a row that reads into one of these needs
    // an expected value different from what the row before it left there.
    int i1 = -1, i2 = -1, i3 = -1;
    std::array<BYTE, 6> b6{};
    std::array<BYTE, 4> b4{};
    std::array<BYTE, 2> b2{};
    ChangerStatus changer;
    CdPlayState cdState;
    CdToc toc;
    MdInfo mdInfo;
    MdDiscInfo mdDisc;
    MdTrackInfo mdTrack;
    PointInfo point;
    DividePoint divide;
    TunerStatusReply tunerStatus;
    TunerInfo tunerInfo;
    TrackTime time;
    MdRangeRecord range;
    // Nine fields go out as eleven bytes, because the third and the sixth take two bytes each,
    // high byte first: 0x0304 becomes 03 04 and 0x0708 becomes 07 08.
    range.field = {1, 2, 0x0304, 5, 6, 0x0708, 9, 10, 11};
    // SetTimerProgram sends these twelve values in exactly this order. The leading 3 is also what
    // ReadTimerProgram later sends as its argument.
    TimerProgram program{3, 1, 2, 7, 30, 2, 8, 45, 4, 0x21, 4, 0x41};
    ClockSettings clock;
    // Starts non-zero so that GetClock's treatment of existing flags can be seen: its row expects
    // 0x49, in which the 0x08 set here is still present although the first byte of the reply is
    // just 0x01.
    clock.flags = 0x09;
    // The first two values go out as 0x81 0x07 in ReadPreset and WritePreset, the first one with
    // bit 0x80 added. TuneFrequency sends the other two instead, as 22 12 34.
    TunerPresetRecord preset{1, 7, 0x22, 0x1234};
    std::vector<DiscListRecord> discs;
    const std::vector<Row> rows = {
        {"Play", 0x90, {0x90, 0x00}, {}, [](CDeviceCmd& c) { return c.Play(); }},
        {"Stop", 0xB0, {0xB0, 0x01}, {}, [](CDeviceCmd& c) { return c.Stop(); }},
        {"Pause", 0x90, {0x90, 0x03}, {}, [](CDeviceCmd& c) { return c.Pause(); }},
        {"Record", 0xB0, {0xB0, 0x07}, {}, [](CDeviceCmd& c) { return c.Record(); }},
        {"NextTrack", 0x90, {0x90, 0x08}, {}, [](CDeviceCmd& c) { return c.NextTrack(); }},
        {"PrevTrack", 0x90, {0x90, 0x09}, {}, [](CDeviceCmd& c) { return c.PrevTrack(); }},
        {"FastForward", 0x90, {0x90, 0x12}, {}, [](CDeviceCmd& c) { return c.FastForward(); }},
        {"FastReverse", 0x90, {0x90, 0x13}, {}, [](CDeviceCmd& c) { return c.FastReverse(); }},
        {"EndSearch", 0x90, {0x90, 0x1F}, {}, [](CDeviceCmd& c) { return c.EndSearch(); }},
        {"Eject MD",
         0xB1,
         {0xB1, 0x04, 0x01, 0x02, 0x00},
         {},
         [](CDeviceCmd& c) { return c.Eject(0x0102); }},
        {"Eject CD", 0x91, {0x91, 0x54, 0x00, 0x03}, {}, [](CDeviceCmd& c) { return c.Eject(3); }},
        {"EjectCurrent CD",
         0x95,
         {0x95, 0x54, 0x00, 0x00},
         {},
         [](CDeviceCmd& c) { return c.EjectCurrent(); }},
        {"EjectCurrent MD",
         0xB0,
         {0xB0, 0x04, 0x00, 0x00, 0x00},
         {},
         [](CDeviceCmd& c) { return c.EjectCurrent(); }},
        {"SetPower on",
         0xC0,
         {0xC0, 0x2E},
         {},
         [](CDeviceCmd& c) {
             // The 0 comes from the lambda and not from SetPower, so this row proves which frame
             // is sent but nothing about a return value.
             c.SetPower(TRUE);
             return 0;
         }},
        {"SetPower off",
         0xC0,
         {0xC0, 0x2F},
         {},
         [](CDeviceCmd& c) {
             c.SetPower(FALSE);
             return 0;
         }},
        {"SetEditMode",
         0xB0,
         {0xB0, 0x3E, 0x02},
         {},
         [](CDeviceCmd& c) { return c.SetEditMode(2); }},
        {"SetTimeMode",
         0x90,
         {0x90, 0x28, 0x01},
         {{0x51, 1, 2, 3, 4, 5}},
         [](CDeviceCmd& c) { return c.SetTimeMode(1); }},
        {"SendOpA1", 0xB0, {0xB0, 0xA1, 0x20}, {}, [](CDeviceCmd& c) { return c.SendOpA1(0x20); }},
        {"SendOpC7",
         0x90,
         {0x90, 0xC7, 0x21, 0x00, 0x00},
         {},
         [](CDeviceCmd& c) { return c.SendOpC7(0x21, 0, 0); }},
        {"SendOpC8", 0xB0, {0xB0, 0xC8, 0x00}, {}, [](CDeviceCmd& c) { return c.SendOpC8(0); }},
        {"PlayTrack CD",
         0x90,
         {0x90, 0x50, 0x00, 0x02, 0x05, 0x07, 0x00},
         {},
         [](CDeviceCmd& c) { return c.PlayTrack(2, 5, 7); }},
        {"PlayTrack MD",
         0xB0,
         {0xB0, 0x50, 0x00, 0x01, 0x05, 0x00},
         {},
         [](CDeviceCmd& c) { return c.PlayTrack(1, 5, 7); }},
        {"CueTrack CD",
         0x92,
         {0x92, 0x50, 0x00, 0x02, 0x05, 0x07, 0x01},
         {},
         [](CDeviceCmd& c) { return c.CueTrack(2, 5, 7); }},
        {"CueTrack MD",
         0xB1,
         {0xB1, 0x50, 0x00, 0x01, 0x05, 0x01},
         {},
         [](CDeviceCmd& c) { return c.CueTrack(1, 5, 7); }},
        {"SendOpC0", 0x90, {0x90, 0xC0, 0x13}, {}, [](CDeviceCmd& c) { return c.SendOpC0(0x13); }},
        {"ReadModelName",
         0xC0,
         {0xC0, 0x6A},
         {Cat({0x6A}, Bytes{'Q', 'X', '-', 'A', '2', '3', '0', 0, 0, 0, 0, 0, 0, 0})},
         [&](CDeviceCmd& c) { return c.ReadModelName(text); },
         0,
         [&] {
             // The name arrives in a field of fourteen bytes filled up with zeros, and the text
             // has to end at the first zero.
             EXPECT_EQ(text, "QX-A230");
             // Reading the name also hands it to the user interface, which a caller gets in
             // addition to its own string.
             EXPECT_EQ(link.ui.m_view->model, "QX-A230");
         }},
        {"QueryCapability",
         0xC0,
         {0xC0, 0xF4, 0x02},
         {{0xF4, 0x02, 9, 9, 9, 0x33, 0x11, 0x22}},
         [&](CDeviceCmd& c) { return c.QueryCapability(i1, i2, i3, 2); },
         0,
         [&] {
             // The three results are not in reply order: after the index and three bytes that are
             // passed over come 0x33, 0x11 and 0x22, and the first of these belongs to the third
             // argument. The reply also echoes the index asked for; the next row asks for 3, gets
             // an answer for 2 and ends with kErrClosed.
             EXPECT_EQ(i1, 0x11);
             EXPECT_EQ(i2, 0x22);
             EXPECT_EQ(i3, 0x33);
         }},
        {"QueryCapability for another index",
         0xC0,
         {0xC0, 0xF4, 0x03},
         {{0xF4, 0x02, 0, 0, 0, 0, 0, 0}},
         [&](CDeviceCmd& c) { return c.QueryCapability(i1, i2, i3, 3); },
         CDeviceCmd::kErrClosed},
        {"AnnounceComponent on",
         0x90,
         {0x90, 0x25},
         {},
         [](CDeviceCmd& c) {
             // A non-zero argument selects opcode 0x25 and zero selects 0x26. The result is
             // supplied by the lambda here too.
             c.AnnounceComponent(1);
             return 0;
         }},
        {"AnnounceComponent off",
         0xB0,
         {0xB0, 0x26},
         {},
         [](CDeviceCmd& c) {
             c.AnnounceComponent(0);
             return 0;
         }},
        {"StartDubbing",
         0x90,
         {0x90, 0xDD, 1, 0x02, 0x03, 4, 5},
         {{0xD0, 0}},
         [](CDeviceCmd& c) { return c.StartDubbing(1, 0x0203, 4, 5, FALSE); }},
        {"ControlDubbing",
         0x90,
         {0x90, 0xDB, 1, 2},
         {{0xD0, 0}},
         [](CDeviceCmd& c) { return c.ControlDubbing(1, 2); }},
        {"GetStatus",
         0xC0,
         {0xC0, 0x22},
         {Cat({0x61}, Seq(1, 6))},
         [&](CDeviceCmd& c) { return c.GetStatus(b6); },
         0,
         [&] {
             // The reply code is not the opcode of the request: 0x22 is answered with 0x61, just
             // as 0x0F is with 0x70 and 0x0E with 0x71. The wait has to look for the reply code.
             EXPECT_EQ(b6, (std::array<BYTE, 6>{1, 2, 3, 4, 5, 6}));
         }},
        {"GetUnitState",
         0xC0,
         {0xC0, 0x0F},
         {Cat({0x70}, Seq(1, 4))},
         [&](CDeviceCmd& c) { return c.GetUnitState(b4); },
         0,
         [&] {
             EXPECT_EQ(b4, (std::array<BYTE, 4>{1, 2, 3, 4}));
         }},
        {"SelectInput",
         0xC0,
         {0xC0, 0x50, 0x19, 0xFF, 0x00},
         {},
         [](CDeviceCmd& c) { return c.SelectInput(3); }},
        {"GetCurrentFunction 0x07 asked directly",
         0xC0,
         {0xC0, 0x0F},
         {{0x70, 0x07, 0, 0, 0}},
         [&](CDeviceCmd& c) { return c.GetCurrentFunction(i1); },
         0,
         [&] { EXPECT_EQ(i1, 5); }},
        {"GetCurrentFunction",
         0xC0,
         {0xC0, 0x0F},
         {{0x70, 0x19, 0, 0, 0}},
         [&](CDeviceCmd& c) { return c.GetCurrentFunction(i1); },
         0,
         [&] { EXPECT_EQ(i1, 3); }},
        {"GetVolume",
         0xC0,
         {0xC0, 0xC7},
         {{0xC7, 0x12}},
         [&](CDeviceCmd& c) { return c.GetVolume(i1); },
         0,
         [&] { EXPECT_EQ(i1, 0x12); }},
        {"SetVolume",
         0xC0,
         {0xC0, 0xC8, 0x10},
         {},
         [](CDeviceCmd& c) { return c.SetVolume(0x10); }},
        {"StepVolume up", 0xC0, {0xC0, 0x14}, {}, [](CDeviceCmd& c) { return c.StepVolume(0); }},
        {"StepVolume down", 0xC0, {0xC0, 0x15}, {}, [](CDeviceCmd& c) { return c.StepVolume(1); }},
        {"StepVolume stop", 0xC0, {0xC0, 0x1F}, {}, [](CDeviceCmd& c) { return c.StepVolume(2); }},
        {"QueryOp6B",
         0xC0,
         {0xC0, 0x6B},
         {{0x6B, 0x03}},
         [&](CDeviceCmd& c) { return c.QueryOp6B(i1); },
         0,
         [&] { EXPECT_EQ(i1, 3); }},
        {"GetChangerStatus",
         0x90,
         {0x90, 0x22},
         {Cat({0x61}, Seq(1, 7))},
         [&](CDeviceCmd& c) { return c.GetChangerStatus(changer); },
         0,
         [&] {
             // Seven data bytes become five values: the first two form the word 0x0102, then come
             // 3, 4 and 5, the sixth byte is skipped, and the seventh is the last value.
             EXPECT_EQ(changer.v, (std::array<int, 5>{0x0102, 3, 4, 5, 7}));
         }},
        {"GetCdPlayState",
         0x90,
         {0x90, 0x0F},
         {Cat({0x70}, Seq(1, 10))},
         [&](CDeviceCmd& c) { return c.GetCdPlayState(cdState); },
         0,
         [&] {
             // Ten data bytes become nine values, because only the first two are joined into a
             // word.
             EXPECT_EQ(cdState.v, (std::array<int, 9>{0x0102, 3, 4, 5, 6, 7, 8, 9, 10}));
         }},
        {"GetCdToc",
         0x90,
         {0x90, 0x0E, 0x00, 0x04},
         {Cat({0x71}, Seq(1, 11))},
         [&](CDeviceCmd& c) { return c.GetCdToc(4, toc); },
         0,
         [&] {
             EXPECT_EQ(toc.v, (std::array<int, 10>{0x0102, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
         }},
        {"GetMdInfoShort",
         0xB0,
         {0xB0, 0x22},
         {Cat({0x61}, Seq(1, 6))},
         [&](CDeviceCmd& c) { return c.GetMdInfoShort(mdInfo); },
         0,
         [&] {
             // The short form carries six data bytes, which reach as far as the fifth value: the
             // word 0x0102 followed by 3, 4, 5 and 6. The same structure holds fifteen values
             // after the long form in the next row.
             EXPECT_EQ(mdInfo.v[0], 0x0102);
             EXPECT_EQ(mdInfo.v[4], 6);
         }},
        {"GetMdInfo long",
         0xB0,
         {0xB0, 0x22},
         {Cat({0x61}, Seq(1, 21))},
         [&](CDeviceCmd& c) { return c.GetMdInfo(mdInfo, TRUE); },
         0,
         [&] {
             // Twenty-one data bytes become fifteen values: six words of two bytes and nine single
             // bytes. The words begin at data bytes 1, 8, 11, 14, 17 and 20, which the rising
             // values make visible, for example 0x0809.
             EXPECT_EQ(mdInfo.v, (std::array<int, 15>{0x0102, 3, 4, 5, 6, 7, 0x0809, 10, 0x0B0C, 13,
                                                      0x0E0F, 16, 0x1112, 19, 0x1415}));
         }},
        {"GetDiscInfo",
         0xB0,
         {0xB0, 0x0F},
         {Cat({0x70}, Seq(1, 13))},
         [&](CDeviceCmd& c) { return c.GetDiscInfo(mdDisc); },
         0,
         [&] {
             EXPECT_EQ(mdDisc.v,
                       (std::array<int, 12>{0x0102, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
         }},
        {"GetTrackInfo",
         0xB0,
         {0xB0, 0x0E, 0x01, 0x02},
         {Cat({0x71}, Seq(1, 13))},
         [&](CDeviceCmd& c) { return c.GetTrackInfo(0x0102, mdTrack); },
         0,
         [&] {
             // Here both ends are words: data bytes 1 and 2 give 0x0102, bytes 12 and 13 give
             // 0x0C0D, and the nine bytes between them stand alone.
             EXPECT_EQ(mdTrack.v,
                       (std::array<int, 11>{0x0102, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x0C0D}));
         }},
        {"SetRecordSetting",
         0xB0,
         {0xB0, 0xA0, 1, 2},
         {{0x70, 0}},
         [](CDeviceCmd& c) { return c.SetRecordSetting(1, 2); }},
        {"EditTrack without wait",
         0xB0,
         {0xB0, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {},
         [&](CDeviceCmd& c) { return c.EditTrack(range, FALSE); }},
        {"EditTrack waits twice when d1 is 0",
         0xB0,
         {0xB0, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {Cat({0x90, 0x01, 0x00}, Seq(0, 9)), Cat({0x90}, Seq(0x21, 11))},
         [&](CDeviceCmd& c) { return c.EditTrack(range, TRUE); },
         0,
         [&] {
             // The first reply has 0 as its second data byte, so the call goes on to a second
             // reply without sending again. The range then holds the bytes 0x21 to 0x2B of that
             // second reply, with 0x23 0x24 and 0x27 0x28 joined into words. The UndoEdit row
             // sends just these bytes back.
             EXPECT_EQ(range.field, (std::array<int, 9>{0x21, 0x22, 0x2324, 0x25, 0x26, 0x2728,
                                                        0x29, 0x2A, 0x2B}));
         }},
        {"UndoEdit",
         0xB0,
         {0xB0, 0x91, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B},
         {},
         [&](CDeviceCmd& c) { return c.UndoEdit(range); }},
        {"BeginDivide",
         0xB0,
         {0xB0, 0x32, 0, 0, 0},
         {{0x32, 0}, {0x46, 0x01, 0x02, 3, 4}},
         [&](CDeviceCmd& c) { return c.BeginDivide(divide); },
         0,
         [&] {
             // The 0x32 reply only accepts the request; the position comes in a separate 0x46
             // reply, so the call has to take both before it returns.
             EXPECT_EQ(divide.v, (std::array<int, 3>{0x0102, 3, 4}));
         }},
        {"ConfirmEdit set",
         0xB0,
         {0xB0, 0x33, 0, 0, 0},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.ConfirmEdit(TRUE); }},
        {"ConfirmEdit clear",
         0xB0,
         {0xB0, 0x34},
         {},
         [](CDeviceCmd& c) { return c.ConfirmEdit(FALSE); }},
        {"SetDividePosition",
         0xB0,
         {0xB0, 0x46, 0x01, 0x02, 3, 4},
         {},
         [](CDeviceCmd& c) { return c.SetDividePosition(0x0102, 3, 4); }},
        {"EditStep1",
         0xB0,
         {0xB0, 0x33, 0x01, 0x05, 0x00},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.EditStep1(5); }},
        {"EditStep2",
         0xB0,
         {0xB0, 0x33, 0x02, 3, 4},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.EditStep2(3, 4); }},
        {"BeginCombine",
         0xB0,
         {0xB0, 0x32, 0x03, 3, 4},
         {{0x32, 0}},
         [](CDeviceCmd& c) { return c.BeginCombine(3, 4); }},
        {"ConfirmCombine set",
         0xB0,
         {0xB0, 0x33, 0x03, 3, 4},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.ConfirmCombine(3, 4, TRUE); }},
        {"ConfirmCombine clear",
         0xB0,
         {0xB0, 0x34},
         {},
         [](CDeviceCmd& c) { return c.ConfirmCombine(3, 4, FALSE); }},
        {"GetPointInfo",
         0xB0,
         {0xB0, 0x37, 0x01},
         {Cat({0x38}, Seq(1, 5))},
         [&](CDeviceCmd& c) { return c.GetPointInfo(1, point); },
         0,
         [&] {
             // Five data bytes become four values; the word sits in the middle, made of bytes 2
             // and 3.
             EXPECT_EQ(point.v, (std::array<int, 4>{1, 0x0203, 4, 5}));
         }},
        {"EraseAB set",
         0xB0,
         {0xB0, 0x39, 0x02},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.EraseAB(2, TRUE); }},
        {"EraseAB clear",
         0xB0,
         {0xB0, 0x34},
         {},
         [](CDeviceCmd& c) { return c.EraseAB(2, FALSE); }},
        {"SetPoint",
         0xB0,
         {0xB0, 0x38, 1, 0x02, 0x03, 4, 5},
         {},
         [](CDeviceCmd& c) { return c.SetPoint(1, 0x0203, 4, 5); }},
        {"ConfirmMove",
         0xB0,
         {0xB0, 0x35},
         {{0x33, 0}},
         [](CDeviceCmd& c) { return c.ConfirmMove(); }},
        {"QueryTitleSpace",
         0xB0,
         {0xB0, 0x97, 0x00, 0x02, 1, 0},
         {Cat({0x97}, Seq(1, 6))},
         [&](CDeviceCmd& c) { return c.QueryTitleSpace(2, 1, 0, i1); },
         0,
         [&] { EXPECT_EQ(i1, 0x0506); }},
        {"GetTimeValue",
         0xB0,
         {0xB0, 0x54, 0x00, 0x01},
         {{0x54, 0x00, 0x05, 0x01, 0x02, 0x03}},
         [&](CDeviceCmd& c) { return c.GetTimeValue(1, i1); },
         0,
         [&] { EXPECT_EQ(i1, 3723); }},
        {"ControlSynchro other mode",
         0xB0,
         {0xB0, 0xD1, 1, 2, 3, 5},
         {},
         [](CDeviceCmd& c) { return c.ControlSynchro(1, 2, 3, 5); }},
        {"ControlSynchro mode 1 until the nibble is 2",
         0xB0,
         {0xB0, 0xD1, 1, 2, 3, 1},
         {{0xD1, 0, 0, 0, 0x11}, {0xD1, 0, 0, 0, 0x32}},
         [](CDeviceCmd& c) { return c.ControlSynchro(1, 2, 3, 1); }},
        {"GetMdMode",
         0xB0,
         {0xB0, 0x0F},
         {Cat({0x70}, Seq(1, 13))},
         [&](CDeviceCmd& c) { return c.GetMdMode(i1); },
         0,
         [&] { EXPECT_EQ(i1, 13); }},
        {"SetInputSource",
         0xB0,
         {0xB0, 0xCD, 1, 2},
         {},
         [](CDeviceCmd& c) { return c.SetInputSource(1, 2); }},
        {"SendOpC2", 0xB0, {0xB0, 0xC2, 1, 2}, {}, [](CDeviceCmd& c) { return c.SendOpC2(1, 2); }},
        {"GetFadeTime",
         0xB0,
         {0xB0, 0x74, 0x00, 0x01, 0x00},
         {{0x74, 0x01, 0x09}},
         [&](CDeviceCmd& c) { return c.GetFadeTime(1, i1); },
         0,
         [&] { EXPECT_EQ(i1, 9); }},
        {"SetFadeTime",
         0xB0,
         {0xB0, 0x74, 0x01, 0x01, 0x09},
         {{0x74, 0}},
         [](CDeviceCmd& c) { return c.SetFadeTime(1, 9); }},
        {"GetRecordLevel",
         0xB0,
         {0xB0, 0x57, 0x00, 0x00},
         {{0x57, 0x2A}},
         [&](CDeviceCmd& c) { return c.GetRecordLevel(i1); },
         0,
         [&] { EXPECT_EQ(i1, 0x2A); }},
        {"SetRecordLevel",
         0xB0,
         {0xB0, 0x57, 0x01, 0x2A},
         {{0x57, 0}},
         [](CDeviceCmd& c) { return c.SetRecordLevel(0x2A); }},
        {"CancelEdit", 0xB0, {0xB0, 0xE4}, {}, [](CDeviceCmd& c) { return c.CancelEdit(); }},
        {"GetLevelValue",
         0xB0,
         {0xB0, 0xC4, 0x01},
         {{0xCE, 0x01, 0x02, 0x03}},
         [&](CDeviceCmd& c) { return c.GetLevelValue(1, i1); },
         0,
         [&] { EXPECT_EQ(i1, 0x0203); }},
        {"ExchangeLevelValue",
         0xB0,
         {0xB0, 0xCE, 0x01, 0x12, 0x34, 0, 0},
         {{0xCE, 0x01, 0x05, 0x06}},
         [&](CDeviceCmd& c) {
             // The argument works in both directions, so it is set here and not left to an earlier
             // row: 0x1234 goes out as 12 34, and the reply then replaces it with 0x0506.
             i1 = 0x1234;
             return c.ExchangeLevelValue(1, i1);
         },
         0,
         [&] { EXPECT_EQ(i1, 0x0506); }},
        {"SendOp0B", 0xB0, {0xB0, 0x0B}, {}, [](CDeviceCmd& c) { return c.SendOp0B(); }},
        {"GetTimerStatus",
         0xC2,
         {0xC2, 0x22},
         {{0x61, 7, 8, 9}},
         [&](CDeviceCmd& c) { return c.GetTimerStatus(b2); },
         0,
         [&] {
             // The reply has a third data byte, 9, which must not find its way into the two-byte
             // result.
             EXPECT_EQ(b2, (std::array<BYTE, 2>{7, 8}));
         }},
        {"SetTimerProgram",
         0xC2,
         {0xC2, 0xD4, 3, 1, 2, 7, 30, 2, 8, 45, 4, 0x21, 4, 0x41},
         {},
         [&](CDeviceCmd& c) { return c.SetTimerProgram(program); }},
        {"GetTimerState",
         0xC2,
         {0xC2, 0xD2},
         {Cat({0xD2}, Seq(1, 4))},
         [&](CDeviceCmd& c) { return c.GetTimerState(b4); },
         0,
         [&] {
             EXPECT_EQ(b4, (std::array<BYTE, 4>{1, 2, 3, 4}));
         }},
        {"SelectTimerProgram",
         0xC2,
         {0xC2, 0xD5, 0x05},
         {},
         [](CDeviceCmd& c) { return c.SelectTimerProgram(5); }},
        {"ReadTimerProgram takes the twelve bytes in order",
         0xC2,
         {0xC2, 0xD3, 0x03},
         {{0xD3, 3, 2, 255, 6, 0, 255, 7, 15, 0, 0x3F, 4, 0x81}},
         [&](CDeviceCmd& c) { return c.ReadTimerProgram(program); },
         0,
         [&] {
             // The last five of the twelve data bytes are 15, 0, 0x3F, 4 and 0x81. All five
             // differ, so two fields read in swapped order would fail here.
             EXPECT_EQ(program.sourceDetail, 0x3F);
             EXPECT_EQ(program.source, 0);
             EXPECT_EQ(program.destination, 4);
             EXPECT_EQ(program.destinationDetail, 0x81);
             EXPECT_EQ(program.endMinute, 15);
         }},
        {"GetStandbySetting",
         0xC2,
         {0xC2, 0x23},
         {{0x62, 0x02}},
         [&](CDeviceCmd& c) { return c.GetStandbySetting(i1); },
         0,
         [&] { EXPECT_EQ(i1, 2); }},
        {"GetClock",
         0xC2,
         {0xC2, 0x24},
         {{0x63, 0x01, 0x07, 0xEA, 12, 18, 10, 35, 0x55, 5}},
         [&](CDeviceCmd& c) { return c.GetClock(clock); },
         0,
         [&] {
             EXPECT_EQ(clock.flags, 0x49);
             // The year is a word with the high byte first: 07 EA is 7 * 256 + 234 = 2026. The
             // SetClock row sends the same bytes back, without the flag byte that came before the
             // year.
             EXPECT_EQ(clock.year, 2026);
             EXPECT_EQ(clock.weekday, 5);
             EXPECT_EQ(clock.extra, 0x55);
         }},
        {"SetClock",
         0xC2,
         {0xC2, 0x63, 0x07, 0xEA, 12, 18, 10, 35, 0x55, 5},
         {},
         [&](CDeviceCmd& c) { return c.SetClock(clock); }},
        {"TuneUp", 0xC1, {0xC1, 0x06}, {}, [](CDeviceCmd& c) { return c.TuneUp(1); }},
        {"TuneDown", 0xC1, {0xC1, 0x09}, {}, [](CDeviceCmd& c) { return c.TuneDown(2); }},
        {"SendOp0C", 0xC1, {0xC1, 0x0C}, {}, [](CDeviceCmd& c) { return c.SendOp0C(); }},
        {"SelectBand",
         0xC1,
         {0xC1, 0x03, 0xFF},
         {},
         [](CDeviceCmd& c) { return c.SelectBand(255); }},
        {"RequestStatus", 0xC1, {0xC1, 0x0F}, {}, [](CDeviceCmd& c) { return c.RequestStatus(); }},
        {"SetOnOff set", 0xC1, {0xC1, 0x0B}, {}, [](CDeviceCmd& c) { return c.SetOnOff(TRUE); }},
        {"SetOnOff clear", 0xC1, {0xC1, 0x0A}, {}, [](CDeviceCmd& c) { return c.SetOnOff(FALSE); }},
        {"GetTunerStatus",
         0xC1,
         {0xC1, 0x0F},
         {Cat({0x70}, Seq(1, 6))},
         [&](CDeviceCmd& c) { return c.GetTunerStatus(tunerStatus); },
         0,
         [&] {
             // Six data bytes become five values; only bytes 4 and 5 are joined, to 0x0405.
             EXPECT_EQ(tunerStatus.v, (std::array<int, 5>{1, 2, 3, 0x0405, 6}));
         }},
        {"GetTunerInfo",
         0xC1,
         {0xC1, 0x22},
         {Cat({0x61}, Seq(1, 7))},
         [&](CDeviceCmd& c) { return c.GetTunerInfo(tunerInfo); },
         0,
         [&] {
             EXPECT_EQ(tunerInfo.v, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
         }},
        {"ReadPreset",
         0xC1,
         {0xC1, 0x4A, 0x81, 0x07},
         {{0x4A, 1, 7, 0x22, 0x12, 0x34}},
         [&](CDeviceCmd& c) { return c.ReadPreset(preset); },
         0,
         [&] {
             // The frequency is joined from 12 34, high byte first. The WritePreset and
             // TuneFrequency rows go on to use this record.
             EXPECT_EQ(preset.mode, 0x22);
             EXPECT_EQ(preset.frequency, 0x1234);
         }},
        {"WritePreset",
         0xC1,
         {0xC1, 0xD5, 0x81, 0x07},
         {{0xD0, 0}},
         [&](CDeviceCmd& c) { return c.WritePreset(preset); }},
        {"QueryOpDD",
         0xC1,
         {0xC1, 0xDD},
         {{0xDD, 0x02}},
         [&](CDeviceCmd& c) { return c.QueryOpDD(i1); },
         0,
         [&] { EXPECT_EQ(i1, 2); }},
        {"SendOpDE", 0xC1, {0xC1, 0xDE, 0x01}, {}, [](CDeviceCmd& c) { return c.SendOpDE(1); }},
        {"TuneFrequency",
         0xC1,
         {0xC1, 0x50, 0x22, 0x12, 0x34},
         {},
         [&](CDeviceCmd& c) { return c.TuneFrequency(preset); }},
        {"SetTunerOption",
         0xC1,
         {0xC1, 0x51, 0x82, 0x01},
         {},
         [](CDeviceCmd& c) { return c.SetTunerOption(2, 1); }},
        {"ReadDiscList",
         0x90,
         {0x90, 0x72},
         {Cat({0x72}, Seq(1, 11)), Cat({0x72}, Seq(21, 11))},
         [&](CDeviceCmd& c) { return c.ReadDiscList(160, discs); },
         0,
         [&] {
             // Stops the test if the size is wrong, because the next line reads the second record.
             // One request brought both records in, each from a reply of its own.
             ASSERT_EQ(discs.size(), 2u);
             // The second reply counts up from 21, so its eleventh byte is 21 + 10 = 31.
             EXPECT_EQ(discs[1].data[10], 31);
         }},
        {"ReadDiscList ends at a first d0 of 0",
         0x90,
         {0x90, 0x72},
         {Cat({0x72}, Bytes(11, 0))},
         [&](CDeviceCmd& c) { return c.ReadDiscList(300, discs); },
         1},
        {"ReadTrackTime CD until the track",
         0x90,
         {0x90, 0x45, 0x00, 0x02, 0x03},
         {{0x62, 0, 2, 1, 9, 9, 9}, {0x62, 0, 2, 3, 4, 5, 6}},
         [&](CDeviceCmd& c) { return c.ReadTrackTime(2, 3, time); },
         0,
         [&] {
             // The first reply is for track 1 while track 3 was asked for, so it is passed over
             // and the second one supplies the values. A CD reply has one data byte fewer than an
             // MD reply, and the sixth value is then 0.
             EXPECT_EQ(time.v, (std::array<int, 6>{2, 3, 4, 5, 6, 0}));
         }},
        {"ReadTrackTime MD",
         0xB0,
         {0xB0, 0x45, 0x00, 0x01, 0x03},
         {{0x45, 0, 1, 3, 4, 5, 6, 7}},
         [&](CDeviceCmd& c) { return c.ReadTrackTime(1, 3, time); },
         0,
         [&] {
             // An MD answers with code 0x45, not 0x62, and its seven data bytes fill all six
             // values, the first of them from the two bytes 00 01.
             EXPECT_EQ(time.v, (std::array<int, 6>{1, 3, 4, 5, 6, 7}));
         }},
        {"ReadTrackTime CD ends at the stop code",
         0x90,
         {0x90, 0x45, 0x00, 0x02, 0x03},
         {{0x15}},
         [&](CDeviceCmd& c) { return c.ReadTrackTime(2, 3, time); },
         CDeviceCmd::kErrClosed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        link.responder->SetScript([&row](const Bytes&) {
            std::vector<Bytes> out;
            for (const Bytes& r : row.replies) {
                // The rows leave out the reply address; it is put in front here, worked out from
                // the address of the request.
                out.push_back(Cat({static_cast<BYTE>(row.address | 0x08)}, r));
            }
            return out;
        });
        // Taken before the command is issued, so that the searches below cannot find a frame of an
        // earlier row, some of which send identical bytes.
        const std::size_t from = link.simulator.Log().Size();
        CDeviceCmd cmd(row.address, &link.driver);
        // A wait that ran out would send the request a second time and break the check for exactly
        // one frame.
        cmd.SetTimeout(10000);
        const int result = row.call(cmd);
        EXPECT_EQ(result, row.result);
        if (result != row.result) {
            // Adds the whole traffic to the failure message, since a wrong result code alone does
            // not tell which frame went astray.
            ADD_FAILURE() << link.simulator.Log().Format();
        }
        // A request without a reply returns before the simulator has necessarily read its frame.
        // Without this wait the list of written frames could still be empty.
        ASSERT_TRUE(realwait::WaitLogged(link.simulator.Log(), sim::FromProgram(Frame(row.request)),
                                         20000, from) >= 0);
        const std::vector<Bytes> written = link.Written(from);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], Frame(row.request));
        row.check();
        // The counter is 1 when no wait is running. Any other value would mean that the request
        // began a wait and did not end it, or the reverse, and would carry over into the rows that
        // follow.
        EXPECT_EQ(link.driver.GetWaitCounter(), 1);
        // The script refers to the current row, so it is taken out before the loop moves on.
        link.responder->SetScript(nullptr);
    }
}

// Uses the tuner address 0xC1 for requests that belong to other units. The requests that read
// something or control dubbing report kErrRefused, while simple actions return 0; in neither case
// may a frame go out.
TEST(DeviceCmdSim, RequestsTheUnitClassDoesNotKnowAreRefusedWithoutSending) {
    CmdLink link;
    CDeviceCmd tuner(0xC1, &link.driver);
    std::string text = "old";
    TrackTime time;
    const std::size_t from = link.simulator.Log().Size();
    EXPECT_EQ(tuner.ReadText(1, 0, 0, text), CDeviceCmd::kErrRefused);
    // The result string is emptied even when the request is refused, so the caller is not left
    // with an old text.
    EXPECT_EQ(text, "");
    EXPECT_EQ(tuner.ReadTextAlt(1, 0, text), CDeviceCmd::kErrRefused);
    EXPECT_EQ(tuner.ReadTrackTime(1, 1, time), CDeviceCmd::kErrRefused);
    EXPECT_EQ(tuner.StartDubbing(1, 2, 3, 4, FALSE), CDeviceCmd::kErrRefused);
    EXPECT_EQ(tuner.ControlDubbing(1, 2), CDeviceCmd::kErrRefused);
    EXPECT_EQ(tuner.EjectCurrent(), 0);
    EXPECT_EQ(tuner.PlayTrack(1, 1, 0), 0);
    EXPECT_EQ(tuner.TuneUp(3), 0);
    tuner.AnnounceComponent(1);
    // Gives a frame that was sent by mistake time to be logged; without it the check below could
    // pass too early.
    clk::Sleep(100);
    EXPECT_TRUE(link.Written(from).empty());
}

TEST(DeviceCmdSim, RefusalsCountOnlyWhenTheyNameTheRequest) {
    CmdLink link;
    CDeviceCmd cmd(0xB0, &link.driver);
    cmd.SetTimeout(3000);
    // 0x0E for the request itself: refused, with the monitor's line.
    link.responder->SetScript([](const Bytes&) { return std::vector<Bytes>{{0xB8, 0x0E, 0x74}}; });
    int value = 0;
    // The byte after 0x0E names the refused opcode. Here it is 0x74, the opcode of GetFadeTime, so
    // the transaction ends at once and does not run into its timeout.
    EXPECT_EQ(cmd.GetFadeTime(0, value), CDeviceCmd::kErrRefused);
    EXPECT_EQ(link.MonitorLines(),
              std::vector<std::string>{"## ERROR : 0x0E or 0x0F(no function or impracticable)"});
    // 0x0F naming another opcode does not end a transaction...
    link.responder->SetScript([](const Bytes&) {
        // The refusal names 0x33, so the transaction for 0x74 passes over it and takes the second
        // frame, whose last byte is the value 7.
        return std::vector<Bytes>{{0xB8, 0x0F, 0x33}, {0xB8, 0x74, 0x00, 0x07}};
    });
    EXPECT_EQ(cmd.GetFadeTime(0, value), 0);
    EXPECT_EQ(value, 7);
    // ...but it does end a plain wait.
    link.responder->SetScript(nullptr);
    // Sent without any request from the program. It names 0x33 although the wait below is for
    // 0x74: a plain wait has no request of its own to compare with, so it takes the refusal as its
    // end.
    link.simulator.SendReport(0xB8, 0x0F, {0x33}, 200);
    EXPECT_EQ(cmd.WaitReply(0x74), CDeviceCmd::kErrRefused);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmdSim, ASilentUnitGetsOneResendAndThenTimesOut) {
    CmdLink link;
    CDeviceCmd cmd(0xC0, &link.driver);
    const std::size_t from = link.simulator.Log().Size();
    const std::uint64_t start = clk::Now();
    int volume = 0;
    // No timeout is set here, so the default applies to both the first send and the resend. Each
    // lasts about ten seconds of the scaled clock, which is where the lower limit of 20000 comes
    // from.
    EXPECT_EQ(cmd.GetVolume(volume), CDeviceCmd::kErrNoReply);
    const std::uint64_t took = clk::Now() - start;
    EXPECT_GE(took, 20000u);
    // Room for a loaded machine, short of a third timeout.
    EXPECT_LT(took, 28000u);
    // Neither send is ever answered: both are looked for once they came.
    realwait::WaitLoggedCount(link.simulator.Log(), sim::FromProgram(Frame({0xC0, 0xC7})), 2, 20000,
                              from);
    const auto records = link.simulator.Log().Records();
    std::vector<std::uint64_t> sends;
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].direction == sim::Direction::kFromProgram) {
            // Looks at records of every kind, unlike Written, so anything else the program put on
            // the line would fail here.
            EXPECT_EQ(records[i].bytes, Frame({0xC0, 0xC7}));
            sends.push_back(records[i].timeMs);
        }
    }
    ASSERT_EQ(sends.size(), 2u);
    // The simulator stamps a frame when it reads it, after the program wrote
    // it; under the fast clock a busy machine makes the first stamp late by
    // a good part of a second.
    EXPECT_GE(sends[1] - sends[0], 9000u);
    EXPECT_LT(sends[1] - sends[0], 14000u);
    // The messages name the awaited reply and not the request: address 0xC8 and code 0xC7.
    EXPECT_EQ(link.MonitorLines(),
              (std::vector<std::string>{"## Retry(c8:c7)", "## ERROR : Timeout occured(c8:c7)"}));
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
    // A plain wait has one timeout and sends nothing.
    cmd.SetTimeout(1000);
    // Counts from the beginning of the log, so the comparison after the plain wait covers
    // everything that was ever sent.
    const std::size_t before = link.Written(0).size();
    EXPECT_EQ(cmd.WaitReply(0xC7), CDeviceCmd::kErrNoReply);
    EXPECT_EQ(link.Written(0).size(), before);
}

TEST(DeviceCmdSim, ReportsTheWaitPassesOverAreDispatchedAfterItAndAnswerNoLaterWait) {
    CmdLink link;
    NotifyWindow window;
    // The window, the classes and the mode are set before the request, so that a report dispatched
    // after the wait ends up as a message the test can collect.
    link.driver.SetNotifyWindow(window.Handle());
    link.driver.SetNotifyClasses(0xFF);
    link.driver.SetNotifyMode(1);
    // The unit reports a state change, refuses another request, then answers.
    link.responder->SetScript([](const Bytes&) {
        // The wait is for 0xC7. It has to pass over the 0x70 report and the refusal that names
        // 0x33, and still accept the third frame.
        return std::vector<Bytes>{{0xC8, 0x70, 1, 2, 3, 4}, {0xC8, 0x0F, 0x33}, {0xC8, 0xC7, 0x11}};
    });
    CDeviceCmd cmd(0xC0, &link.driver);
    int volume = 0;
    EXPECT_EQ(cmd.GetVolume(volume), 0);
    EXPECT_EQ(volume, 0x11);
    // The report is no reply to a wait that comes after it.
    link.responder->SetScript(nullptr);
    cmd.SetTimeout(300);
    // The 0x70 frame arrived during the earlier transaction. If it were still on offer to later
    // waits, this call would return 0 with outdated data.
    EXPECT_EQ(cmd.WaitReply(0x70), CDeviceCmd::kErrNoReply);
    std::vector<Posted> got;
    // Pumps messages until at least one has arrived. What Take returns is added to one list,
    // because the messages may come in over several passes.
    msg::GetPump().WaitWhilePumping(
        [&] {
            for (const Posted& p : window.Take()) {
                got.push_back(p);
            }
            return !got.empty();
        },
        3000);
    // The condition is never true, so this pumps for the full time. A second message, such as one
    // for the refusal, would then be in the list and fail the exact comparison.
    msg::GetPump().WaitWhilePumping([] { return false; }, 200);
    for (const Posted& p : window.Take()) {
        got.push_back(p);
    }
    // The first parameter joins address and code to 0xC870. The second packs the data bytes 1, 2,
    // 3, 4 with the first one lowest, which gives 0x04030201.
    EXPECT_EQ(got, (std::vector<Posted>{{WM_USER, 0xC870, 0x04030201}}));
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmdSim, StatusBitsOfA0xC7FrameAreCollectedDuringATransaction) {
    CmdLink link;
    CDeviceCmd cmd(0xB0, &link.driver);
    link.responder->SetScript([](const Bytes&) {
        return std::vector<Bytes>{
            {0xB8, 0xC7, 0x04}, {0xB8, 0xC7, 0x02}, {0xB8, 0xC7, 0x01}, {0xB8, 0x33, 0x00}};
    });
    EXPECT_EQ(cmd.ConfirmMove(), 0);
    // The three frames carry 0x04, 0x02 and 0x01. The last two are combined to 0x03, so a later
    // frame adds to the bits and does not replace them, and 0x04 is not kept.
    EXPECT_EQ(cmd.m_statusBits, 0x03);
}

TEST(DeviceCmdSim, AnAbortedOrClosedLinkEndsTheWait) {
    CmdLink link;
    link.driver.SetNotifyClasses(0xFF);
    link.driver.SetNotifyMode(1);
    // The system switches off at the unit: its 2F is dispatched, the link aborts.
    link.simulator.SetSilent(0xC0, false);
    link.simulator.SwitchOff();
    // The abort happens when the frame is dispatched, not when it arrives, so messages have to be
    // pumped until the driver reports it.
    realwait::PumpUntil([&] { return link.driver.IsAborted() != 0; }, 3000);
    ASSERT_EQ(link.driver.IsAborted(), 1);
    CDeviceCmd md(0xB0, &link.driver);
    // The script is empty, so no reply could end this wait; it is the aborted state of the link
    // that does.
    EXPECT_EQ(md.ConfirmMove(), CDeviceCmd::kErrAborted);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);

    // Closed by a handler that runs inside the wait.
    CmdLink second;
    // Stands for a handler that closes the link while a request is waiting.
    msg::QueueTarget closer([&](UINT, WPARAM, LPARAM) -> LRESULT {
        second.driver.MarkClosed();
        return 0;
    });
    // Posted before the request is made: the message lies in the queue until GetVolume pumps
    // messages during its wait, so the handler runs inside that wait and not before it.
    msg::PostMessage(closer.Handle(), WM_USER + 1, 0, 0);
    CDeviceCmd cmd(0xC0, &second.driver);
    int volume = 0;
    EXPECT_EQ(cmd.GetVolume(volume), CDeviceCmd::kErrClosed);
    // The early end has to give the wait back as well, or the counter would stay at 0.
    EXPECT_EQ(second.driver.GetWaitCounter(), 1);
}

// Works without the fixture, since nothing is to cross a line. Every request has to hand on the
// error of the failed send, whether or not it would have waited for a reply.
TEST(DeviceCmdSim, AFailedSendEndsTheRequestAtOnce) {
    RecordingUi ui;
    CommDriver driver(0);
    ASSERT_EQ(driver.Open(7), 0);  // the link is open, but no transport
    CDeviceCmd cmd(0xC0, &driver);
    const std::uint64_t start = clk::Now();
    int volume = 0;
    EXPECT_EQ(cmd.GetVolume(volume), CommDriver::kErrNoTransport);
    EXPECT_EQ(cmd.Play(), CommDriver::kErrNoTransport);
    std::vector<DiscListRecord> discs;
    EXPECT_EQ(cmd.ReadDiscList(80, discs), CommDriver::kErrNoTransport);
    // The requests that only send say so too.
    CDeviceCmd md(0xB0, &driver);
    // These requests have no wait that could notice the failure, so the result of the send is the
    // only sign the caller gets.
    const std::vector<std::pair<const char*, std::function<int()>>> sendOnly = {
        {"SendOpA1", [&] { return md.SendOpA1(0x20); }},
        {"SendOpC7", [&] { return cmd.SendOpC7(1, 0, 0); }},
        {"SetVolume", [&] { return cmd.SetVolume(0x10); }},
        {"StepVolume", [&] { return cmd.StepVolume(0); }},
        {"ConfirmEdit clear", [&] { return md.ConfirmEdit(FALSE); }},
        {"SetDividePosition", [&] { return md.SetDividePosition(1, 2, 3); }},
        {"ConfirmCombine clear", [&] { return md.ConfirmCombine(1, 2, FALSE); }},
        {"SetPoint", [&] { return md.SetPoint(1, 2, 3, 4); }},
        {"SetInputSource", [&] { return md.SetInputSource(1, 2); }},
        {"SendOpC2", [&] { return md.SendOpC2(1, 2); }},
        {"ControlSynchro other mode", [&] { return md.ControlSynchro(1, 2, 3, 5); }},
        {"SelectInput", [&] { return cmd.SelectInput(3); }},
    };
    for (const auto& [name, call] : sendOnly) {
        EXPECT_EQ(call(), CommDriver::kErrNoTransport) << name;
    }
    // Shows that no request went into its wait after the send had failed; a single timeout would
    // take far longer than this limit.
    EXPECT_LT(clk::Now() - start, 1000u);
    EXPECT_EQ(driver.GetWaitCounter(), 1);
    driver.Close();
}

// Checks both edges of the range: -1 and 15 lie just outside, 0 and 14 are the first and last
// inputs that are sent.
TEST(DeviceCmdSim, AnInputOutsideZeroToFourteenIsRefusedWithoutSending) {
    CmdLink link;
    CDeviceCmd system(0xC0, &link.driver);
    for (const int input : {-1, 15, 255}) {
        EXPECT_EQ(system.SelectInput(input), CDeviceCmd::kErrRefused) << input;
    }
    // Taken after the refused calls. Were one of them to send after all, its frame could still be
    // logged behind this point and would spoil the exact list below.
    const std::size_t from = link.simulator.Log().Size();
    EXPECT_EQ(system.SelectInput(0), 0);
    EXPECT_EQ(system.SelectInput(14), 0);
    // Waits for the frame of the second call; frames arrive in order, so the first one is then in
    // the log too. Input 0 goes out as code 0x02 and input 14 as 0x0E.
    ASSERT_GE(
        realwait::WaitLogged(link.simulator.Log(),
                             sim::FromProgram(Frame({0xC0, 0x50, 0x0E, 0xFF, 0x00})), 20000, from),
        0);
    EXPECT_EQ(link.Written(from), (std::vector<Bytes>{Frame({0xC0, 0x50, 0x02, 0xFF, 0x00}),
                                                      Frame({0xC0, 0x50, 0x0E, 0xFF, 0x00})}));
}

// A press handled inside the wait sends a request of the same object: the
// re-send after the timeout is the waiting request again, not that one.
TEST(DeviceCmdSim, TheResendRepeatsItsOwnRequestAfterAnotherOfTheSameObject) {
    CmdLink link;
    link.simulator.SetSilent(0x90, true);
    CDeviceCmd cmd(0x90, &link.driver);
    // Stop goes through the same command object while its GetCdPlayState is waiting, so whatever
    // the object remembers about its last request changes under the outer call.
    msg::QueueTarget handler([&](UINT, WPARAM, LPARAM) -> LRESULT {
        cmd.Stop();
        return 0;
    });
    // Already in the queue when the request starts, so the handler runs during the first wait,
    // before the resend.
    msg::PostMessage(handler.Handle(), WM_USER + 1, 0, 0);
    const std::size_t from = link.simulator.Log().Size();
    CdPlayState state;
    EXPECT_EQ(cmd.GetCdPlayState(state), CDeviceCmd::kErrNoReply);
    // The simulator logs a frame when it has read it.
    msg::GetPump().WaitWhilePumping(
        [&] {
            // Counts only the frame of the waiting request, so the Stop frame between them cannot
            // end the pumping early.
            return link.simulator.Log().Count(sim::FromProgram(Frame({0x90, 0x0F})), from) >= 2;
        },
        3000);
    std::vector<Bytes> sent;
    const auto records = link.simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].direction == sim::Direction::kFromProgram &&
            records[i].kind == sim::RecordKind::kFrame) {
            sent.push_back(records[i].bytes);
        }
    }
    // The Stop frame appears once, between the request and its resend. Had the resend used the
    // last request of the object, the third frame would be another 0x01.
    EXPECT_EQ(sent,
              (std::vector<Bytes>{Frame({0x90, 0x0F}), Frame({0x90, 0x01}), Frame({0x90, 0x0F})}));
}

TEST(DeviceCmdSim, AHandlerInsideAWaitMayWaitForARequestOfItsOwn) {
    CmdLink link;
    // The starting values cannot come from a successful run, so a handler or script that never ran
    // is noticed.
    int innerResult = -1, innerVolume = -1, counterInside = 99;
    bool outerReturned = false, innerInsideOuter = false;
    CDeviceCmd inner(0xC0, &link.driver);
    msg::QueueTarget handler([&](UINT, WPARAM, LPARAM) -> LRESULT {
        // Records whether the outer call was still running. Without this the test could also pass
        // with the two requests made one after the other.
        innerInsideOuter = !outerReturned;
        innerResult = inner.GetVolume(innerVolume);
        return 0;
    });
    link.responder->SetScript([&](const Bytes& frame) {
        // Tells the requests apart by their address at frame[3]: 0xB0 is the outer one, and what
        // remains is the inner one to 0xC0.
        if (frame[3] == 0xB0) {
            // The outer request: no reply yet, but the handler runs inside its wait.
            msg::PostMessage(handler.Handle(), WM_USER + 1, 0, 0);
            return std::vector<Bytes>{};
        }
        // Read when the inner request has arrived, with both waits open: the counter has gone from
        // 1 to 0 for the outer one and to -1 for the inner one.
        counterInside = link.driver.GetWaitCounter();
        // The inner reply, then at last the outer one.
        return std::vector<Bytes>{{0xC8, 0xC7, 0x11}, {0xB8, 0x57, 0x2A}};
    });
    CDeviceCmd outer(0xB0, &link.driver);
    int level = 0;
    // The outer reply may arrive while the inner wait is still running, and the outer request must
    // nevertheless receive it.
    EXPECT_EQ(outer.GetRecordLevel(level), 0);
    outerReturned = true;
    EXPECT_EQ(level, 0x2A);
    EXPECT_TRUE(innerInsideOuter);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(innerVolume, 0x11);
    EXPECT_EQ(counterInside, -1);  // the inner bracket inside the outer one
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

// Both requests go to 0xB0, so the reply address cannot tell their replies apart, only the code
// can: 0x57 for the outer one and 0x74 for the nested one.
TEST(DeviceCmdSim, AnOuterReplyTakenByANestedWaitOfTheSameUnitStaysForTheOuterWait) {
    CmdLink link;
    CDeviceCmd md(0xB0, &link.driver);
    int innerResult = -1, fade = -1;
    msg::QueueTarget handler([&](UINT, WPARAM, LPARAM) -> LRESULT {
        innerResult = md.GetFadeTime(0, fade);
        return 0;
    });
    int outerRequests = 0;
    link.responder->SetScript([&](const Bytes& frame) {
        // Compares the opcode at frame[4], since the address is the same for both requests. The
        // message is posted only when the outer request has arrived, which places the handler
        // inside its wait.
        if (frame[4] == 0x57) {
            ++outerRequests;
            msg::PostMessage(handler.Handle(), WM_USER + 1, 0, 0);
            return std::vector<Bytes>{};
        }
        // The outer reply comes first, under the nested wait.
        return std::vector<Bytes>{{0xB8, 0x57, 0x2A}, {0xB8, 0x74, 0x00, 0x07}};
    });
    int level = 0;
    // The nested wait comes across 0x57 while it looks for 0x74 and has to keep it. If it were
    // dropped, the outer request would time out and send again, and the request count below would
    // be 2.
    EXPECT_EQ(md.GetRecordLevel(level), 0);
    EXPECT_EQ(level, 0x2A);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(fade, 7);
    EXPECT_EQ(outerRequests, 1);  // answered without the resend
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmdSim, TextsAreReadInChunksUpToTheirLimit) {
    CmdLink link;
    // The expected number of chunks follows from how a text ends: reading stops at a chunk that
    // contains a zero byte or at the limit of sixteen chunks. Sixteen characters therefore need a
    // second, empty chunk, twenty need two, and an empty text still needs one.
    struct Case {
        int address;
        std::string stored;  // the unit's text
        int variant;
        std::string expected;
        int result;
        int chunks;
    };
    // Longer than the 16 * 16 = 256 bytes that sixteen chunks can carry, so the limit ends the
    // reading and not a zero byte. The result is then 255 characters for a CD and 254 for an MD.
    const std::string t300(300, 'x');
    std::string t20 = "Twenty characters!!!";
    const std::vector<Case> cases = {
        {0x90, "", 0, "", 0, 1},
        {0x90, std::string(16, 'a'), 0, std::string(16, 'a'), 0, 2},
        {0x90, t20, 0, t20, 0, 2},
        {0x90, t300, 0, std::string(255, 'x'), 0, 16},
        {0xB0, t300, 1, std::string(254, 'x'), 0, 16},
        {0xB0, t20, 2, t20, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " " + std::to_string(c.stored.size()));
        // A CD request has eight argument bytes and an MD request five; the reply repeats them
        // before the text begins.
        const int textAt = c.address == 0x90 ? 8 : 5;  // after the echoed arguments
        link.responder->SetScript([&](const Bytes& frame) {
            // frame: [L][00][60][address][0x48][arguments...]; the last argument is the chunk.
            const int chunk = frame.back();
            Bytes reply = {static_cast<BYTE>(c.address | 0x08), 0x48};
            // Repeats the arguments from frame[5] on, including the chunk number, so each reply
            // can be matched to its request.
            reply.insert(reply.end(), frame.begin() + 5, frame.end());
            reply.resize(2 + static_cast<size_t>(textAt), 0);
            for (int i = 0; i < 16; ++i) {
                // Chunks are numbered from 1. Chunk 2 with i = 3 gives index 19, the last
                // character of the twenty-character text, and the positions after it are filled
                // with zeros.
                const size_t at = static_cast<size_t>((chunk - 1) * 16 + i);
                reply.push_back(at < c.stored.size() ? static_cast<BYTE>(c.stored[at]) : 0);
            }
            return std::vector<Bytes>{reply};
        });
        const std::size_t from = link.simulator.Log().Size();
        CDeviceCmd cmd(c.address, &link.driver);
        std::string text = "old";
        EXPECT_EQ(cmd.ReadText(3, 1, c.variant, text), c.result);
        // The string held "old" before the call, so this also shows that the result replaces the
        // old content and is not added to it.
        EXPECT_EQ(text, c.expected);
        const std::vector<Bytes> written = link.Written(from);
        ASSERT_EQ(written.size(), static_cast<size_t>(c.chunks));
        if (c.address == 0x90) {
            EXPECT_EQ(written[0], Frame({0x90, 0x48, 0x00, 0x03, 0x01, 0x00, 0x00,
                                         static_cast<BYTE>(c.variant == 0 ? 0x00 : 0x09),
                                         static_cast<BYTE>(c.variant == 0 ? 0x10 : 0x01), 0x01}));
        } else {
            // Variants 1 and 2 both go out as 1 to an MD, so the unit is told no more than whether
            // the variant is zero.
            EXPECT_EQ(written[0], Frame({0xB0, 0x48, 0x00, 0x03, 0x01,
                                         static_cast<BYTE>(c.variant != 0 ? 1 : 0), 0x01}));
        }
        // The last byte of a request is its chunk number. Together with the count above, this
        // shows that the numbering runs up to the last chunk without starting over.
        EXPECT_EQ(written.back().back(), c.chunks);
    }
    // The second (artist) text of a CD, variant 2.
    link.responder->SetScript([](const Bytes& frame) {
        Bytes reply = {0x98, 0x48};
        reply.insert(reply.end(), frame.begin() + 5, frame.end());
        const std::string artist = "Artist";
        reply.insert(reply.end(), artist.begin(), artist.end());
        // Fills the text field up to its sixteen bytes, after two bytes of address and code and
        // eight repeated arguments. The zeros behind the six letters end the text in the first
        // chunk.
        reply.resize(2 + 8 + 16, 0);
        return std::vector<Bytes>{reply};
    });
    const std::size_t from = link.simulator.Log().Size();
    CDeviceCmd cd(0x90, &link.driver);
    std::string artist;
    EXPECT_EQ(cd.ReadTextAlt(2, 2, artist), 0);
    EXPECT_EQ(artist, "Artist");
    EXPECT_EQ(link.Written(from)[0],
              Frame({0x90, 0x48, 0x00, 0x02, 0x00, 0x01, 0x00, 0x69, 0x03, 0x01}));
}

TEST(DeviceCmdSim, TitlesAreWrittenInSixteenByteChunks) {
    CmdLink link;
    link.responder->SetScript([](const Bytes&) { return std::vector<Bytes>{{0xB8, 0x98, 0x00}}; });
    const std::string t20 = "ABCDEFGHIJKLMNOPQRST";
    // The three lengths cover an empty title, one that fills a chunk exactly and one that runs
    // into a second chunk.
    for (const std::string& title : {std::string(), std::string(16, 'z'), t20}) {
        SCOPED_TRACE(title.size());
        const std::size_t from = link.simulator.Log().Size();
        CDeviceCmd cmd(0xB0, &link.driver);
        EXPECT_EQ(cmd.WriteTitle(0x0102, 1, 0, title), 0);
        const std::vector<Bytes> written = link.Written(from);
        // A title always ends with at least one zero byte, so its length in whole chunks plus one
        // is sent: 0 characters give 1 chunk, 16 give 2 with the second all zeros, and 20 give 2.
        ASSERT_EQ(written.size(), title.size() / 16 + 1);
        for (size_t i = 0; i < written.size(); ++i) {
            Bytes expected = {0xB0, 0x98, 0x01, 0x02, 1, 0, static_cast<BYTE>(i + 1)};
            for (size_t j = 0; j < 16; ++j) {
                const size_t at = i * 16 + j;
                // The last chunk is filled up with zeros, so each request has the same length
                // whatever the title.
                expected.push_back(at < title.size() ? static_cast<BYTE>(title[at]) : 0);
            }
            EXPECT_EQ(written[i], Frame(expected));
            EXPECT_EQ(written[i].size(), 26u);  // the largest request: 23 bytes after the count
        }
    }
}

TEST(DeviceCmdSim, TheEraseMapGoesInOneOrTwoHalves) {
    CmdLink link;
    link.responder->SetScript([](const Bytes&) { return std::vector<Bytes>{{0xB8, 0x33, 0x00}}; });
    // Lists the map bytes to set and, for each request expected, which half it carries and whether
    // it is the last one.
    struct Case {
        const char* name;
        std::vector<std::pair<int, BYTE>> bits;   // map byte, value
        std::vector<std::pair<BYTE, BYTE>> sent;  // part, last byte
    };
    // Part 0 covers map bytes 0 to 15 and part 1 bytes 16 to 31, so byte 20 belongs to part 1. A
    // half without any bits is left out, but an empty map still sends part 1. The closing byte is
    // 1 only in the final request, which is why part 0 ends with 0 when part 1 follows it.
    const std::vector<Case> cases = {
        {"first half only", {{0, 0x81}}, {{0, 1}}},
        {"second half only", {{20, 0x10}}, {{1, 1}}},
        {"both halves", {{3, 0x01}, {31, 0x80}}, {{0, 0}, {1, 1}}},
        {"empty map", {}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EraseList list;
        list.first = 4;
        for (auto [at, value] : c.bits) {
            list.map[static_cast<size_t>(at)] = value;
        }
        const std::size_t from = link.simulator.Log().Size();
        CDeviceCmd cmd(0xB0, &link.driver);
        EXPECT_EQ(cmd.EraseTracks(list), 0);
        const std::vector<Bytes> written = link.Written(from);
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(written.size(), c.sent.size());
        for (size_t i = 0; i < written.size(); ++i) {
            const auto [part, last] = c.sent[i];
            Bytes expected = {0xB0, 0xCF, 4, part};
            // Cuts the sixteen bytes of this half out of the map: part 1 starts at byte 16.
            expected.insert(expected.end(), list.map.begin() + part * 16,
                            list.map.begin() + part * 16 + 16);
            expected.push_back(last);
            EXPECT_EQ(written[i], Frame(expected));
        }
    }
}

TEST(DeviceCmdSim, ARefusalInsideANestedExchangeLeavesTheOuterWaitHeld) {
    CmdLink link;
    link.responder->SetScript([](const Bytes&) { return std::vector<Bytes>{{0xB8, 0x0E, 0x45}}; });
    // Lowers the counter from 1 to 0, as if a request were already waiting when the next one is
    // made.
    link.driver.EnterWait(0);  // an enclosing wait
    CDeviceCmd md(0xB0, &link.driver);
    TrackTime time;
    EXPECT_EQ(md.ReadTrackTime(1, 3, time), CDeviceCmd::kErrRefused);
    // Has to be 0 and not 1: the refused exchange gives back only the wait it took itself.
    // Otherwise the driver would dispatch frames that the enclosing wait is still expecting.
    EXPECT_EQ(link.driver.GetWaitCounter(), 0);
    // Ends the enclosing wait, so the fixture is taken down with the counter at rest.
    link.driver.EnterWait(1);
}

TEST(DeviceCmdSim, DubbingWithWaitReadsUpToSixFurtherReplies) {
    CmdLink link;
    link.responder->SetScript([](const Bytes&) {
        // One 0xD0 reply answers the request, and the six 0xDA replies are the further ones the
        // call reads when its last argument is TRUE.
        return std::vector<Bytes>{{0x98, 0xD0, 0}, {0x98, 0xDA, 1}, {0x98, 0xDA, 2},
                                  {0x98, 0xDA, 3}, {0x98, 0xDA, 4}, {0x98, 0xDA, 5},
                                  {0x98, 0xDA, 6}};
    });
    CDeviceCmd cd(0x90, &link.driver);
    // Applies mainly to the second half, where the missing 0xDA reply makes a wait run for its
    // full time.
    cd.SetTimeout(2000);
    EXPECT_EQ(cd.StartDubbing(1, 2, 3, 4, TRUE), 0);
    // A missing 0xDA ends the run with the wait's code.
    link.responder->SetScript([](const Bytes&) {
        return std::vector<Bytes>{{0x98, 0xD0, 0}, {0x98, 0xDA, 1}};
    });
    EXPECT_EQ(cd.StartDubbing(1, 2, 3, 4, TRUE), CDeviceCmd::kErrNoReply);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmdSim, MultiReplyExchangesHoldTheWaitBetweenTheirReplies) {
    // With the plain driver a short release of the wait between two replies might go unnoticed;
    // EagerDriver dispatches at just that moment, so the remaining replies are gone and the call
    // fails.
    CmdLinkOf<EagerDriver> link;
    CDeviceCmd cd(0x90, &link.driver);
    cd.SetTimeout(2000);
    const std::vector<Bytes> dubbing = {{0x98, 0xD0, 0}, {0x98, 0xDA, 1}, {0x98, 0xDA, 2},
                                        {0x98, 0xDA, 3}, {0x98, 0xDA, 4}, {0x98, 0xDA, 5},
                                        {0x98, 0xDA, 6}};
    link.responder->SetScript([&](const Bytes&) { return dubbing; });
    // Armed with the last reply, so that the whole script has been sent by the time the driver
    // makes its pass.
    link.driver.Arm(link.simulator, dubbing.back());
    EXPECT_EQ(cd.StartDubbing(1, 2, 3, 4, TRUE), 0);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);

    CDeviceCmd md(0xB0, &link.driver);
    // The low four bits of the last byte decide. Mode 0 wants 0 there, so 0x41 keeps the call
    // waiting and 0x40 ends it; mode 1 in the catalogue waits for 2 and ends at 0x32.
    const std::vector<Bytes> synchro = {{0xB8, 0xD1, 0, 0, 0, 0x41}, {0xB8, 0xD1, 0, 0, 0, 0x40}};
    link.responder->SetScript([&](const Bytes&) { return synchro; });
    // Has to be armed again: the driver would otherwise still look for the last dubbing reply,
    // find it in the log at once and make its pass too early.
    link.driver.Arm(link.simulator, synchro.back());
    EXPECT_EQ(md.ControlSynchro(1, 2, 3, 0), 0);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmdSim, ControlSynchroRestoresTheTimeoutAlsoAfterAFailure) {
    CmdLink link;
    CDeviceCmd md(0xB0, &link.driver);
    // An unusual value, so that a timeout which the call sets for its own wait or falls back to
    // cannot be mistaken for it.
    md.SetTimeout(1234);
    link.responder->SetScript([](const Bytes&) { return std::vector<Bytes>{{0xB8, 0x0E, 0xD1}}; });
    // Leaves the call by its failure path, where restoring the timeout is most easily forgotten;
    // the second call covers the normal path.
    EXPECT_EQ(md.ControlSynchro(1, 2, 3, 0), CDeviceCmd::kErrRefused);
    EXPECT_EQ(md.GetTimeout(), 1234);
    link.responder->SetScript([](const Bytes&) {
        return std::vector<Bytes>{{0xB8, 0xD1, 0, 0, 0, 0x40}};
    });
    EXPECT_EQ(md.ControlSynchro(1, 2, 3, 0), 0);
    EXPECT_EQ(md.GetTimeout(), 1234);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(DeviceCmd, InputCodesAndTheirMapping) {
    // The index is the input number and the entry is the code sent to the unit. Code 0x07 stands
    // at both 5 and 9, so the table cannot be reversed without choosing one of them.
    const int codes[15] = {0x02, 0x04, 0x00, 0x19, 0x10, 0x07, 0x05, 0x0C,
                           0x0D, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0E};
    for (int input = 0; input < 15; ++input) {
        // The two directions are kept in separate functions, so a change to one of them without
        // the other shows up in this loop.
        EXPECT_EQ(CDeviceCmd::InputCode(input), codes[input]);
        // The notification path maps 0x07 to 9, so input 5 does not come back.
        EXPECT_EQ(CDeviceCmd::MapUnitFunction(codes[input]), input == 5 ? 9 : input);
    }
    // The first index behind the table gives -1, which is no valid code byte; SelectInput refuses
    // this same input.
    EXPECT_EQ(CDeviceCmd::InputCode(15), -1);
    // A code that is not in the table gives 255, which SelectInput refuses as an input, so it
    // cannot be passed back as a selection.
    EXPECT_EQ(CDeviceCmd::MapUnitFunction(0x01), 255);
    EXPECT_EQ(CDeviceCmd::MapUnitFunction(0x11), 255);
}

}  // namespace
