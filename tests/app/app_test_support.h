#pragma once
// What the shell's tests share: the simulated system on a clock that runs
// ten times faster, pointed at by the program's port variables; scripted
// answers to the message boxes and modal dialogs, with what was asked and
// when; a main window; a fresh profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/orvalis_app.h"
#include "link/comm_driver.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"
#include "sim/simulator.h"
#include "tests/support/real_wait.h"

namespace apptest {

using Bytes = std::vector<std::uint8_t>;

constexpr double kSpeed = 10.0;

inline void ClearProfile() {
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
}

// The scenario of a model of the connection table, on a transport.
inline sim::Scenario ModelScenario(const std::string& model, sim::Transport transport) {
    sim::Scenario s;
    sim::BuiltinScenario(model, s);
    s.transport = transport;
    return s;
}

// The simulated system; the program finds it through its port variables.
struct SimSystem {
    explicit SimSystem(const sim::Scenario& scenario)
        : clock(kSpeed), simulator((clk::Set(&clock), scenario)) {
        EXPECT_EQ(simulator.Start(), 0);
        unsetenv("TESSALY_USB_ID");
        if (scenario.transport == sim::Transport::kUsb) {
            port = CommDriver::kPortUsb;
            setenv("TESSALY_USB_SOCKET", simulator.GetDevicePath().c_str(), 1);
        } else {
            port = 1;
            setenv("TESSALY_COM1", simulator.GetDevicePath().c_str(), 1);
        }
    }
    ~SimSystem() {
        simulator.Stop();
        unsetenv("TESSALY_USB_SOCKET");
        unsetenv("TESSALY_COM1");
        clk::Set(nullptr);
    }
    // The time of the first frame from the program that starts with prefix,
    // or of the first one at or after `from`; -1 when none came.
    long long TimeOf(const Bytes& prefix, std::size_t from = 0) {
        const long at = simulator.Log().Find(sim::FromProgram(prefix), from);
        return at < 0 ? -1 : static_cast<long long>(simulator.Log().Records()[at].timeMs);
    }
    // TimeOf, waited for: a request the program only sends (no answer
    // awaited) reaches the simulator's log after the press that sent it.
    long long AwaitTimeOf(const Bytes& prefix, std::size_t from = 0, int ms = 20000) {
        const long at = realwait::WaitLogged(simulator.Log(), sim::FromProgram(prefix), ms, from);
        return at < 0 ? -1 : static_cast<long long>(simulator.Log().Records()[at].timeMs);
    }
    std::size_t CountFromProgram(const Bytes& prefix) {
        return simulator.Log().Count(sim::FromProgram(prefix));
    }
    // The count of matching frames at or after `from`, once `count` of them
    // came or the wait ran out: what the program only sends is logged after
    // the action that sent it.
    std::size_t AwaitCount(const sim::FrameMatch& match, std::size_t count, std::size_t from = 0,
                           int ms = 20000) {
        realwait::WaitLoggedCount(simulator.Log(), match, count, ms, from);
        return simulator.Log().Count(match, from);
    }
    // The index of the first matching frame at or after `from`, waited for;
    // -1 when none came.
    long AwaitFind(const sim::FrameMatch& match, std::size_t from = 0, int ms = 20000) {
        return realwait::WaitLogged(simulator.Log(), match, ms, from);
    }

    clk::ScaledClock clock;
    sim::CSimulator simulator;
    int port = 1;
};

// Scripted answers: boxes take the next of `box` (Abort when none is left),
// dialogs end with the next of `dialog` (IDCANCEL when none is left).
struct Answers {
    Answers() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call);
            boxTimes.push_back(clk::Now());
            if (onBox) {
                onBox(boxes.size());
            }
            if (box.empty()) {
                return static_cast<int>(IDABORT);
            }
            const int answer = box.front();
            box.pop_front();
            return answer;
        });
        Dialog::SetModalHook([this](Dialog& d) {
            dialogs.push_back(d.GetTemplateId());
            int answer = IDCANCEL;
            if (!dialog.empty()) {
                answer = dialog.front();
                dialog.pop_front();
            }
            d.EndDialog(answer);
        });
    }
    ~Answers() {
        gui::SetMessageBoxScript(nullptr);
        Dialog::SetModalHook(nullptr);
    }
    std::deque<int> box;
    std::deque<int> dialog;
    std::vector<gui::MessageBoxCall> boxes;
    std::vector<std::uint64_t> boxTimes;
    std::vector<UINT> dialogs;
    // Runs at each box (1 for the first) before its answer is given.
    std::function<void(std::size_t)> onBox;
};

inline std::string Text(UINT id) {
    return ResourceStore::Get().LoadString(id);
}

}  // namespace apptest
