// The link driver on port 10 against the simulated kit: the connection, the
// kit's control frames (reset, version, USB flag, close), the version read
// while reports flow, the MD 0xD8 echo, an unplugged kit, and the device id
// taking precedence over the socket.
#include <gtest/gtest.h>

#include "link/comm_driver.h"
#include "tests/link/link_test_support.h"
#include "tests/usb/usb_test_support.h"

namespace {

using namespace usbtest;

struct UsbLink : KitSim {
    explicit UsbLink(sim::Scenario scenario = UsbScenario()) : KitSim(scenario) {
        window.onDeviceChange = [this](WPARAM w, LPARAM l) {
            return driver.OnDeviceChange(static_cast<UINT>(w), static_cast<std::uintptr_t>(l));
        };
        EXPECT_EQ(driver.Open(CommDriver::kPortUsb), 0);
        EXPECT_TRUE(simulator.WaitLineOpen(3000));
        driver.SetNotifyWindow(window.Handle());
        driver.SetNotifyClasses(0xFF);
    }
    ~UsbLink() { driver.Close(); }
    Bytes WaitReply(BYTE replyAddress, int ms = 3000) {
        BYTE buffer[CommDriver::kReceiveBufferSize] = {};
        int n = 0;
        Pump([&] { return (n = driver.Receive(buffer, replyAddress, 0x00)) > 0; }, ms);
        return Bytes(buffer + 1, buffer + 1 + std::max(n, 0));
    }

    linktest::RecordingUi ui;
    TestWindow window;
    CommDriver driver{0};
};

TEST(UsbLinkSim, ResetBringsTheUnitsAndRequestsGoAsFrames) {
    sim::Scenario scenario = UsbScenario();
    scenario.kit.sendDelay = 0x14;  // sent after each reset: 30 ms
    UsbLink link(scenario);
    link.driver.ResetLink();
    ASSERT_GE(link.WaitWritten({0x00, 0x60, 0x00}), 0);
    // The units' F0 answers to the reset mark them; USB sends no attention.
    EXPECT_EQ(link.driver.CheckPresence(), 0);
    EXPECT_EQ(link.driver.GetAttendFlags(), 0x0F3);
    EXPECT_EQ(link.simulator.Log().Count(sim::FromProgram({0x04, 0x00, 0x60, 0x0A, 0xF0})), 0u);

    link.driver.EnterWait(0);
    const BYTE askName[] = {0x02, 0xC0, 0x6A};
    EXPECT_EQ(link.driver.Send(askName, sizeof askName), 0);
    const Bytes reply = link.WaitReply(0xC8);
    ASSERT_GE(reply.size(), 9u);
    EXPECT_EQ(std::string(reply.begin() + 2, reply.begin() + 9), "QX-A230");
    link.driver.EnterWait(1);

    link.driver.Close();
    EXPECT_GE(link.WaitWritten({0x00, 0x60, 0x02}), 0);
    EXPECT_GE(link.simulator.Log().WaitFor(sim::EventNote("client disconnected"), 3000), 0);
}

TEST(UsbLinkSim, TheVersionReadSucceedsWhileReportsFlowAndLosesNone) {
    sim::Scenario scenario = UsbScenario();
    scenario.kit.version = 0x0207;
    UsbLink link(scenario);
    link.driver.SetNotifyMode(1);
    constexpr int kReports = 80;
    for (int i = 0; i < kReports; ++i) {
        link.simulator.SendReport(0xB8, 0x01, {}, static_cast<std::uint32_t>(i * 8));
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        WORD version = 0;
        EXPECT_EQ(link.driver.GetKitVersion(&version), 0);
        EXPECT_EQ(version, 0x0207);
        EXPECT_EQ(link.driver.GetWaitCounter(), 1);
    }
    const std::vector<Got> got = link.window.Wait(kReports);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(kReports));
    for (const Got& g : got) {
        EXPECT_EQ(g, (Got{WM_USER, 0xB801, 0}));
    }
    // A kit that does not answer: -1 after the wait, the counter back at rest.
    link.simulator.Stop();
    WORD version = 0;
    EXPECT_EQ(link.driver.GetKitVersion(&version), -1);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
}

TEST(UsbLinkSim, TheUsbFlagReachesTheKitAsZeroOrOne) {
    UsbLink link;
    struct Case {
        int flag;
        BYTE sent;
    } const cases[] = {{1, 1}, {0, 0}, {7, 1}, {-1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const std::size_t mark = link.simulator.Log().Size();
        link.driver.SetUsbFlag(c.flag);
        EXPECT_GE(link.WaitWritten({0x00, 0x60, 0x17, c.sent}, mark), 0);
        EXPECT_GE(link.simulator.Log().WaitFor(sim::EventNote("kit: USB flag"), 3000, mark), 0);
        EXPECT_EQ(link.simulator.GetState().kit.usbFlag, c.sent);
    }
}

TEST(UsbLinkSim, MdD8IsEchoedToTheKitWithNotificationsOffAndEndsTheProgramWithThemOn) {
    UsbLink link;
    // Off, while a command object waits: [B8][D8][first data byte] as it stands.
    link.driver.EnterWait(0);
    link.simulator.SendReport(0xB8, 0xD8, {0x01, 0x02});
    EXPECT_GE(link.WaitWritten({0xB8, 0xD8, 0x01}), 0);
    link.driver.EnterWait(1);
    // Off, at rest: dispatched from the queue, echoed the same way.
    std::size_t mark = link.simulator.Log().Size();
    link.simulator.SendReport(0xB8, 0xD8, {0x03});
    EXPECT_GE(link.WaitWritten({0xB8, 0xD8, 0x03}, mark), 0);
    EXPECT_TRUE(link.window.Take().empty());

    // On: the active dialog ends, the quit is asked for, nothing is echoed.
    link.driver.SetNotifyMode(1);
    mark = link.simulator.Log().Size();
    link.simulator.SendReport(0xB8, 0xD8, {0x04});
    EXPECT_EQ(link.window.Wait(2), (std::vector<Got>{{WM_USER + 15, 0, 0}, {WM_USER + 13, 0, 0}}));
    EXPECT_LT(link.WaitWritten({0xB8, 0xD8, 0x04}, mark, 300), 0);
}

TEST(UsbLinkSim, AnUnpluggedKitClosesTheLinkAndAsksToQuit) {
    UsbLink link;
    link.driver.EnterWait(0);  // a command object waits: its wait must end
    link.simulator.CloseLink();
    const std::vector<Got> got = link.window.Wait(3);
    EXPECT_EQ(got, (std::vector<Got>{{WM_DEVICECHANGE, 7, 0}, {WM_USER + 13, 0, 0}, {0, 7, 1}}));
    EXPECT_EQ(link.driver.IsOpen(), 0);
    EXPECT_EQ(link.driver.GetWaitCounter(), 1);
    BYTE buffer[CommDriver::kReceiveBufferSize];
    EXPECT_EQ(link.driver.Receive(buffer, 0xFF, 0xFF), CommDriver::kErrNotOpen);
    // Another device-tree change finds the pipes not ready again.
    EXPECT_EQ(link.driver.OnDeviceChange(7, 0), 1);
    EXPECT_EQ(link.driver.Close(), 0);
    EXPECT_EQ(link.driver.OnDeviceChange(7, 0), 0);  // no transport any more
}

TEST(UsbLinkSim, WithADeviceIdTheSocketIsNotTried) {
    KitSim kit;
    setenv("TESSALY_USB_ID", "ffff:fffe", 1);
    linktest::RecordingUi ui;
    CommDriver driver(0);
    EXPECT_EQ(driver.Open(CommDriver::kPortUsb), CommDriver::kErrOpen);
    unsetenv("TESSALY_USB_ID");
    EXPECT_FALSE(kit.simulator.WaitLineOpen(300));
    EXPECT_EQ(kit.simulator.Log().Find(sim::EventNote("client connected")), -1);
}

}  // namespace
