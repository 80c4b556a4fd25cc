#pragma once
// The simulated component system on its pseudo-terminal with the program's
// link driver open on it, on a clock that runs the system's time `speed`
// times faster: the ground under the tests of what sits on the link.
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/comm_driver.h"
#include "platform/core/clock.h"
#include "sim/simulator.h"

namespace simtest {

struct SimLink {
    explicit SimLink(const sim::Scenario& scenario, double speed = 10.0)
        : clock(speed), simulator((clk::Set(&clock), scenario)), driver(0) {
        EXPECT_EQ(simulator.Start(), 0);
        setenv(simulator.GetEnvName().c_str(), simulator.GetDevicePath().c_str(), 1);
        EXPECT_EQ(driver.Open(1), 0);
        EXPECT_TRUE(simulator.WaitLineOpen(3000));
    }
    ~SimLink() {
        driver.Close();
        simulator.Stop();
        unsetenv(simulator.GetEnvName().c_str());
        clk::Set(nullptr);
    }
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    clk::ScaledClock clock;
    sim::CSimulator simulator;
    CommDriver driver;
};

}  // namespace simtest
