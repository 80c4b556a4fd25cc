// The simulated timer unit carrying out its programs on the scaled clock:
// a recording program switches the system on, tunes the preset, records on
// MD deck A and stops at its end; a ONCE program is switched off after it.
#include <gtest/gtest.h>

#include <functional>

#include "link/device_cmd.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"

namespace {

// The condition looked at until it holds, or until bound milliseconds of the
// system's clock and twenty seconds of real time have passed: the units'
// minutes pass on the clock, and a loaded machine takes its time over them.
bool Until(const std::function<bool()>& done, std::uint64_t boundMs) {
    return realwait::PumpUntil(done, static_cast<int>(boundMs), 20000);
}

// The system unit's report that the system went off.
const sim::FrameMatch kSwitchedOff = sim::ToProgram({0x04, 0x00, 0x60, 0xC8, 0x2F});

// A TOC report of MD deck A.
sim::FrameMatch DeckToc() {
    return [](const sim::FrameRecord& r) {
        return r.direction == sim::Direction::kToProgram && r.bytes.size() > 4 &&
               r.bytes[3] == 0xB8 && r.bytes[4] == 0x71;
    };
}

sim::Scenario RecordingScenario(std::uint8_t schedule) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.timer.reports = false;
    // Two minutes before the program: room for the rig to set up.
    s.timer.hour = 21;
    s.timer.minute = 58;
    s.timer.weekday = 4;
    // Program 4: THU 22:00 to 22:02, FM preset 2 onto deck A in LP2.
    s.timer.programs[3] = {4, schedule, 4, 22, 0, 4, 22, 2, 0, 0x02, 4, 0x40};
    s.timer.programmedMask = 0x08;
    s.timer.onMask = 0x08;
    sim::MdDisc blank;
    blank.slot = 1;
    blank.recordableS = 3600;
    s.mdA.discs = {blank};
    s.tuner.preset = 1;
    s.system.state[0] = 0x02;
    return s;
}

// The same system with program 1 instead: 22:00 to 22:02, FM preset 3,
// played only.
sim::Scenario PlayScenario() {
    sim::Scenario s = RecordingScenario(2);
    s.timer.programs[3] = {};
    s.timer.programs[0] = {1, 1, 7, 22, 0, 7, 22, 2, 0, 0x03, 0xFF, 0x00};
    s.timer.programmedMask = 0x01;
    s.timer.onMask = 0x01;
    return s;
}

TEST(SimTimerRun, ARecordingProgramTunesRecordsAndStopsAndAOnceProgramGoesOff) {
    struct Case {
        const char* name;
        std::uint8_t schedule;
        bool switchedOff;
        std::uint8_t onAfter;
    } const cases[] = {
        {"weekly", 2, false, 0x08},
        {"once, from a system switched off", 0, true, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A minute is 2 s here.
        simtest::SimLink link(RecordingScenario(c.schedule), 30.0);
        if (c.switchedOff) {
            link.simulator.SwitchOff();
            ASSERT_TRUE(Until([&] { return !link.simulator.GetState().system.poweredOn; }, 60000));
            ASSERT_EQ(link.simulator.GetState().timer.hour, 21);
        }
        const std::uint64_t bound = 6 * 60000;
        ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active != 0; }, bound));
        ASSERT_TRUE(Until([&] { return link.simulator.GetState().mdA.status[4] == 21; }, 60000));
        sim::Scenario s = link.simulator.GetState();
        EXPECT_TRUE(s.system.poweredOn);
        EXPECT_EQ(s.system.state[0], 0x00);  // the tuner's input
        EXPECT_EQ(s.tuner.band, 0);
        EXPECT_EQ(s.tuner.preset, 2);
        EXPECT_EQ(s.mdA.status[9], 1);  // LP2
        EXPECT_EQ(s.timer.active, 0x08);
        // The end: the deck stops with its new track, the program is over.
        const std::size_t ended = link.simulator.Log().Size();
        ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active == 0; }, bound));
        ASSERT_TRUE(Until([&] { return link.simulator.GetState().mdA.status[4] == 16; }, 60000));
        s = link.simulator.GetState();
        EXPECT_EQ(s.timer.hour, 22);
        EXPECT_EQ(s.timer.minute, 2);
        ASSERT_EQ(s.mdA.discs.size(), 1u);
        EXPECT_EQ(s.mdA.discs[0].tracks.size(), 1u);
        EXPECT_EQ(s.timer.onMask, c.onAfter);
        // The masks went to the program as the program ran and ended.
        EXPECT_TRUE(Until(
            [&] {
                return link.simulator.Log().Count(sim::ToProgram({0x08, 0x00, 0x60, 0xCA, 0xD2})) >=
                       2;
            },
            1000));
        // The deck's TOC of the new track went out, then the system switched
        // off with the system unit's report, as at its own switch.
        // The state reads off before the unit's sender has sent the report:
        // the report itself is waited for.
        long toc = -1;
        ASSERT_TRUE(Until(
            [&] {
                toc = link.simulator.Log().Find(DeckToc(), ended);
                return toc >= 0 &&
                       link.simulator.Log().Find(kSwitchedOff, static_cast<std::size_t>(toc)) >= 0;
            },
            60000));
        EXPECT_FALSE(link.simulator.GetState().system.poweredOn);
    }
}

TEST(SimTimerRun, ATunerPlayProgramPlaysItsPresetAndSwitchesTheSystemOffAtItsEnd) {
    // A minute is 2 s here.
    simtest::SimLink link(PlayScenario(), 30.0);
    const std::uint64_t bound = 6 * 60000;
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active != 0; }, bound));
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().tuner.preset == 3; }, 60000));
    sim::Scenario on = link.simulator.GetState();
    EXPECT_TRUE(on.system.poweredOn);
    EXPECT_EQ(on.system.state[0], 0x00);  // the tuner's input
    EXPECT_EQ(on.mdA.status[4], 16);      // nothing recorded
    const std::size_t mark = link.simulator.Log().Size();
    // The end: the timer reports it, the system goes off and says so.
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active == 0; }, bound));
    // The timer's end report, then the system unit's switch-off report,
    // waited for as frames: the state reads off before the report is sent.
    long ends = -1;
    ASSERT_TRUE(Until(
        [&] {
            ends = link.simulator.Log().Find(sim::ToProgram({0x08, 0x00, 0x60, 0xCA, 0xD2}), mark);
            return ends >= 0 &&
                   link.simulator.Log().Find(kSwitchedOff, static_cast<std::size_t>(ends)) >= 0;
        },
        60000));
    const sim::Scenario after = link.simulator.GetState();
    EXPECT_FALSE(after.system.poweredOn);
    EXPECT_EQ(after.timer.hour, 22);
    EXPECT_EQ(after.timer.minute, 2);
    EXPECT_EQ(after.timer.onMask, 0x01);  // a play program runs again the next day
    EXPECT_EQ(link.simulator.Log().Count(kSwitchedOff, mark), 1u);
}

TEST(SimTimerRun, AProgramSwitchedOffOrNotProgrammedDoesNotRun) {
    // Program 4 holds the settings but is off; program 5 is on but holds none.
    sim::Scenario s = RecordingScenario(2);
    s.timer.programs[4] = {5, 2, 4, 22, 0, 4, 22, 2, 0, 0x02, 4, 0x40};
    s.timer.programmedMask = 0x08;
    s.timer.onMask = 0x10;
    simtest::SimLink link(s, 30.0);
    // Past the end time: nothing ran.
    ASSERT_TRUE(Until(
        [&] {
            const sim::TimerUnitState t = link.simulator.GetState().timer;
            return t.hour == 22 && t.minute >= 3;
        },
        8 * 60000));
    const sim::Scenario after = link.simulator.GetState();
    EXPECT_EQ(after.mdA.status[4], 16);
    EXPECT_EQ(after.tuner.preset, 1);
    EXPECT_EQ(after.system.state[0], 0x02);
    EXPECT_EQ(link.simulator.Log().Count(sim::ToProgram({0x08, 0x00, 0x60, 0xCA, 0xD2})), 0u);
}

// The system switched off at the unit while a play program runs: the end
// finds it off and leaves it so, and a power-on after the end stays on.
TEST(SimTimerRun, AProgramEndedAfterTheSystemWentOffLeavesALaterPowerOnAlone) {
    simtest::SimLink link(PlayScenario(), 30.0);
    const std::uint64_t bound = 6 * 60000;
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active != 0; }, bound));
    const std::size_t on = link.simulator.Log().Size();
    link.simulator.SwitchOff();
    ASSERT_TRUE(Until([&] { return link.simulator.Log().Count(kSwitchedOff, on) == 1; }, 60000));
    const std::size_t off = link.simulator.Log().Size();
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().timer.active == 0; }, bound));
    Until([] { return false; }, 5000);
    EXPECT_FALSE(link.simulator.GetState().system.poweredOn);
    EXPECT_EQ(link.simulator.Log().Count(kSwitchedOff, off), 0u);
    // Switched on by the program: it stays on.
    CDeviceCmd(0xC0, &link.driver).SetPower(TRUE);
    ASSERT_TRUE(Until([&] { return link.simulator.GetState().system.poweredOn; }, 60000));
    Until([] { return false; }, 10000);
    EXPECT_TRUE(link.simulator.GetState().system.poweredOn);
    EXPECT_EQ(link.simulator.Log().Count(kSwitchedOff, off), 0u);
}

}  // namespace
