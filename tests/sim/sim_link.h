#pragma once
// The simulated component system on its pseudo-terminal with the program's
// link driver open on it, on a clock that runs the system's time `speed`
// times faster: the ground under the tests of what sits on the link.
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/comm_driver.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"

namespace simtest {

struct SimLink {
    explicit SimLink(const sim::Scenario& scenario, double speed = 10.0)
        : speed(speed), clock(speed), simulator((clk::Set(&clock), scenario)), driver(0) {
        EXPECT_EQ(simulator.Start(), 0);
        setenv(simulator.GetEnvName().c_str(), simulator.GetDevicePath().c_str(), 1);
        EXPECT_EQ(driver.Open(1), 0);
        EXPECT_TRUE(simulator.WaitLineOpen(RealMs(kRoomRealMs)));
    }
    ~SimLink() {
        driver.Close();
        simulator.Stop();
        unsetenv(simulator.GetEnvName().c_str());
        clk::Set(nullptr);
    }
    // The presence check of the program's start-up. Its pauses are short in
    // the system's fast time, so on a loaded machine the units' answers to the
    // attention may land just after it: they get room to arrive.
    int CheckPresence() {
        if (driver.CheckPresence() == 0) {
            return 0;
        }
        // The attention answers do not wake the pump: look now and then.
        const std::uint64_t until = clk::Now() + static_cast<std::uint64_t>(RealMs(kRoomRealMs));
        while (driver.GetAttendFlags() == 0 && clk::Now() < until) {
            msg::PumpFor(kPresenceLookMs);
        }
        return driver.GetAttendFlags() != 0 ? 0 : CommDriver::kErrNoUnit;
    }
    static constexpr int kPresenceLookMs = 50;
    // What the rig waits for (the line, the attention answers) gets this much
    // real time, however fast the system's time runs; waits end when it comes.
    static constexpr int kRoomRealMs = 3000;
    // System time that lasts `ms` of real time.
    int RealMs(int ms) const { return static_cast<int>(ms * speed); }

    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    const double speed;
    clk::ScaledClock clock;
    sim::CSimulator simulator;
    CommDriver driver;
};

}  // namespace simtest
