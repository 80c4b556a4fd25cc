#pragma once
// The simulated kit on its packet socket for the USB tests, on a clock that
// runs the system's time ten times faster, and a notify window that records
// and, as the main frame will, hands WM_DEVICECHANGE to the link driver.
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/devices/device_change.h"
#include "sim/simulator.h"

namespace usbtest {

using Bytes = std::vector<BYTE>;

constexpr double kSpeed = 10.0;
// What a wait for the program's threads or the simulator's allows: ten
// seconds of real time, far above what a loaded machine needs; the wait
// ends as soon as it is met.
constexpr int kPatienceMs = static_cast<int>(10'000 * kSpeed);

inline sim::Scenario UsbScenario() {
    sim::Scenario s;
    s.transport = sim::Transport::kUsb;
    s.kit.sendDelay = -1;  // the tests send the delay themselves
    return s;
}

struct KitSim {
    explicit KitSim(sim::Scenario scenario = UsbScenario())
        : clock(kSpeed), simulator((clk::Set(&clock), scenario)) {
        EXPECT_EQ(simulator.Start(), 0);
        unsetenv("TESSALY_USB_ID");
        setenv("TESSALY_USB_SOCKET", simulator.GetDevicePath().c_str(), 1);
    }
    ~KitSim() {
        simulator.Stop();
        unsetenv("TESSALY_USB_SOCKET");
        clk::Set(nullptr);
    }
    bool Pump(const std::function<bool()>& done, int ms = kPatienceMs) {
        return msg::GetPump().WaitWhilePumping(done, ms);
    }
    // The first record at or after `from` that the program wrote with these
    // bytes exactly, whatever the simulator made of them; -1 when none came.
    long WaitWritten(const Bytes& bytes, std::size_t from = 0, int ms = kPatienceMs) {
        return simulator.Log().WaitFor(
            [bytes](const sim::FrameRecord& r) {
                return r.direction == sim::Direction::kFromProgram && r.bytes == bytes;
            },
            static_cast<std::uint32_t>(ms), from);
    }

    clk::ScaledClock clock;
    sim::CSimulator simulator;
};

struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Got&) const = default;
};

// Records what it receives; WM_DEVICECHANGE goes to onDeviceChange first,
// whose result is recorded as the lParam of an extra entry {0, event, result}.
class TestWindow {
public:
    TestWindow()
        : m_target([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
              m_got.push_back({m, w, l});
              if (m == WM_DEVICECHANGE && onDeviceChange) {
                  const int result = onDeviceChange(w, l);
                  m_got.push_back({0, w, result});
              }
              return 0;
          }) {
        dev::AddDeviceChangeWindow(m_target.Handle());
    }
    ~TestWindow() { dev::RemoveDeviceChangeWindow(m_target.Handle()); }
    HWND Handle() const { return m_target.Handle(); }
    std::vector<Got> Take() {
        msg::GetPump().DispatchPending();
        std::vector<Got> out;
        out.swap(m_got);
        return out;
    }
    // Pumps until n entries have come (or the time is up) and hands them over.
    std::vector<Got> Wait(std::size_t n, int ms = kPatienceMs) {
        std::vector<Got> all;
        msg::GetPump().WaitWhilePumping(
            [&] {
                for (const Got& g : Take()) {
                    all.push_back(g);
                }
                return all.size() >= n;
            },
            ms);
        return all;
    }

    std::function<int(WPARAM, LPARAM)> onDeviceChange;

private:
    std::vector<Got> m_got;
    msg::QueueTarget m_target;
};

inline void PrintTo(const Got& g, std::ostream* os) {
    *os << "{0x" << std::hex << g.message << ", 0x" << g.wParam << ", 0x" << g.lParam << std::dec
        << "}";
}

}  // namespace usbtest
