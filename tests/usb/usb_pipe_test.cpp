// The USB stand-in without a kit: which backend the environment names, the
// libusb backend reached and failing cleanly (there is no device here), the
// port's codes with no kit, and the device-change message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "link/usb_port.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/devices/device_change.h"
#include "platform/devices/usb_pipe.h"
#include "platform/devices/usb_pipe_libusb.h"
#include "tests/link/link_test_support.h"

namespace {

// Sets the two variables for its lifetime (nullopt: unset).
class UsbEnv {
public:
    UsbEnv(std::optional<std::string> id, std::optional<std::string> socket) {
        // Both variables are written every time, so a value inherited from the shell cannot change
        // a case. An empty string leaves the variable set but empty, which is different from
        // nullopt.
        Set("TESSALY_USB_ID", id);
        Set("TESSALY_USB_SOCKET", socket);
    }
    // Unsets both variables and does not bring back earlier values, so two of these must not
    // overlap: the end of one would clear what the other had set.
    ~UsbEnv() {
        unsetenv("TESSALY_USB_ID");
        unsetenv("TESSALY_USB_SOCKET");
    }

private:
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
};

// Collects the log lines written while it lives. The sink holds this object's address, so the
// object has to stay where it was built, and the destructor detaches the sink before lines is
// destroyed.
class LogCapture {
public:
    LogCapture() {
        logs::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { logs::SetSink(nullptr); }
    bool Has(const std::string& text) const {
        for (const std::string& line : lines) {
            // A match anywhere in a line counts, so text around the searched message does not
            // matter.
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> lines;
};

// An empty variable counts as not set, so two empty strings choose no backend. When both hold a
// value, the device id wins over the socket.
TEST(UsbPipe, TheEnvironmentChoosesTheBackendTheDeviceIdFirst) {
    struct Case {
        std::optional<std::string> id, socket;
        dev::UsbBackend backend;
    } const cases[] = {
        {std::nullopt, std::nullopt, dev::UsbBackend::kNone},
        {"", "", dev::UsbBackend::kNone},
        {std::nullopt, "/tmp/kit.sock", dev::UsbBackend::kSocket},
        {"054c:0001", std::nullopt, dev::UsbBackend::kLibusb},
        {"054c:0001", "/tmp/kit.sock", dev::UsbBackend::kLibusb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.value_or("-") + " " + c.socket.value_or("-"));
        // Built inside the loop so that each case's variables are cleared before the next case
        // sets its own.
        UsbEnv env(c.id, c.socket);
        EXPECT_EQ(dev::ChooseUsbBackend(), c.backend);
    }
}

// Each refused text breaks one rule: too few digits, a wrong separator, a letter that is not hex,
// a digit too many, or nothing at all. Upper and lower case digits are both taken.
TEST(UsbPipe, DeviceIdsAreFourHexDigitsEachSide) {
    struct Case {
        const char* text;
        bool ok;
        std::uint16_t vendor, product;
    } const cases[] = {
        {"054c:01ab", true, 0x054C, 0x01AB},
        {"FFFF:0000", true, 0xFFFF, 0x0000},
        {"54c:1ab", false, 0, 0},
        {"054c-01ab", false, 0, 0},
        {"054c:01ag", false, 0, 0},
        {"054c:01ab0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t vendor = 0, product = 0;
        EXPECT_EQ(dev::UsbPipeLibusb::ParseId(c.text, &vendor, &product), c.ok);
        // The numbers are compared only after a successful parse; what a refused text leaves in
        // them is not pinned down.
        if (c.ok) {
            EXPECT_EQ(vendor, c.vendor);
            EXPECT_EQ(product, c.product);
        }
    }
}

TEST(UsbPipe, TheLibusbBackendIsReachedAndFailsCleanlyWithoutTheDevice) {
    {
        // This id is well formed, so it passes the parser and the failure has to come from libusb
        // itself. The inner block ends this environment and log capture before the second pair
        // below is made.
        UsbEnv env("ffff:fffe", std::nullopt);
        LogCapture log;
        EXPECT_EQ(dev::OpenUsbKit(), nullptr);
        // No device here, or no USB at all in this box: either way libusb said so.
        EXPECT_TRUE(log.Has("usb: no device ffff:fffe") || log.Has("usb: libusb did not start") ||
                    log.Has("usb: devices not listed"))
            << testing::PrintToString(log.lines);
        CUsbPort port;
        EXPECT_EQ(port.Open(), CUsbPort::kErrOpen);
        EXPECT_FALSE(port.IsOpen());
    }
    // This text fails as an id, and the log must name the variable and repeat the bad value.
    UsbEnv env("kit", std::nullopt);
    LogCapture log;
    EXPECT_EQ(dev::OpenUsbKit(), nullptr);
    EXPECT_TRUE(log.Has("TESSALY_USB_ID is not vvvv:pppp in hex: kit"));
}

// Runs once with no socket named and once with a path where no kit listens; both must give the
// same codes.
TEST(UsbPort, WithoutAKitOpenFailsAtOnceAndNothingElseWorks) {
    linktest::RecordingUi ui;
    for (const std::optional<std::string>& socket :
         {std::optional<std::string>{}, std::optional<std::string>{"/nonexistent/kit.sock"}}) {
        SCOPED_TRACE(socket.value_or("no socket"));
        UsbEnv env(std::nullopt, socket);
        CUsbPort port;
        const BYTE frame[] = {0x04, 0x00, 0x60, 0xC0, 0x6A};
        // Before the first Open, and again after the failed one below, calls answer kErrNotOpen;
        // kErrOpen comes from Open alone.
        EXPECT_EQ(port.Send(frame, sizeof frame), CUsbPort::kErrNotOpen);
        const std::uint64_t before = clk::Now();
        EXPECT_EQ(port.Open(), CUsbPort::kErrOpen);
        EXPECT_LT(clk::Now() - before, 500u);  // no settling wait without a kit
        BYTE buffer[CPacketQueue::kEntrySize];
        EXPECT_EQ(port.Receive(buffer), CUsbPort::kErrNotOpen);
        EXPECT_EQ(port.SendResetFrame(), CUsbPort::kErrNotOpen);
        EXPECT_EQ(port.GetPipeState(), CUsbPort::kPipeInvalid);
        EXPECT_EQ(port.Close(), CUsbPort::kErrNotOpen);

        // The same failure seen through the driver, which must not keep a transport after it.
        CommDriver driver(0);
        EXPECT_EQ(driver.Open(CommDriver::kPortUsb), CommDriver::kErrOpen);
        EXPECT_FALSE(driver.HasTransport());
    }
    // The failures are reported by return codes alone, with no message box in either round.
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST(DeviceChange, ReachesEachWindowThatAskedOnce) {
    // Declared before the two targets, whose handlers write into them by reference, so they
    // outlive both.
    std::vector<std::pair<WPARAM, LPARAM>> first, second;
    msg::QueueTarget a([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DEVICECHANGE) {
            first.emplace_back(w, l);
        }
        return 0;
    });
    msg::QueueTarget b([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DEVICECHANGE) {
            second.emplace_back(w, l);
        }
        return 0;
    });
    dev::AddDeviceChangeWindow(a.Handle());
    // A second registration of the same window must not double its messages: first is expected to
    // hold one entry after the broadcast.
    dev::AddDeviceChangeWindow(a.Handle());
    dev::AddDeviceChangeWindow(b.Handle());
    dev::BroadcastDeviceChange(dev::kDeviceTreeChanged);
    // The handlers' records are compared only after the pump has dispatched what is pending.
    msg::GetPump().DispatchPending();
    using Seen = std::vector<std::pair<WPARAM, LPARAM>>;
    EXPECT_EQ(first, (Seen{{7, 0}}));
    EXPECT_EQ(second, (Seen{{7, 0}}));

    dev::RemoveDeviceChangeWindow(b.Handle());
    // The 5 arrives as the LPARAM, which was 0 when left out above, so the second broadcast can be
    // told from the first. Window b has been removed and stays at one message.
    dev::BroadcastDeviceChange(dev::kDeviceTreeChanged, 5);
    msg::GetPump().DispatchPending();
    EXPECT_EQ(first, (Seen{{7, 0}, {7, 5}}));
    EXPECT_EQ(second.size(), 1u);
    // One removal is made for a although it was added twice. The registrations are not tied to
    // this test's scope, so both handles are taken out before their targets are destroyed.
    dev::RemoveDeviceChangeWindow(a.Handle());
}

}  // namespace
