// CUsbPort against the simulated kit on its packet socket: what each packet
// from the kit becomes, the kit's send delay before the next write, and the
// kit being unplugged.
#include <gtest/gtest.h>

#include "link/usb_port.h"
#include "tests/link/link_test_support.h"
#include "tests/usb/usb_test_support.h"

namespace {

using namespace usbtest;

struct OpenPort : KitSim {
    explicit OpenPort(sim::Scenario scenario = UsbScenario()) : KitSim(scenario) {
        EXPECT_EQ(port.Open(), 0);
        EXPECT_TRUE(simulator.WaitLineOpen(3000));
    }
    // Everything the port queued up to and without the marker frame.
    std::vector<Bytes> ReceiveUntil(const Bytes& marker) {
        std::vector<Bytes> got;
        Pump([&] {
            BYTE buffer[CPacketQueue::kEntrySize];
            const int n = port.Receive(buffer);
            if (n <= 0) {
                return false;
            }
            Bytes packet(buffer, buffer + n);
            if (packet == marker) {
                return true;
            }
            got.push_back(packet);
            return false;
        });
        return got;
    }

    linktest::RecordingUi ui;
    CUsbPort port;
};

TEST(UsbPortSim, EachPacketFromTheKitIsQueuedKeptOrDropped) {
    OpenPort kit;
    const Bytes marker{0x04, 0x00, 0x60, 0xC8, 0x7F};
    Bytes longest(64, 0x11);  // a whole transfer: L = 0x3F and 63 bytes
    longest[0] = 0x3F;
    longest[1] = 0x00;
    Bytes tooLong(64, 0x22);  // L = 0x40 needs 65 bytes, more than one read brings
    tooLong[0] = 0x40;
    tooLong[1] = 0x60;
    Bytes oversize(70, 0x33);  // longer than a transfer: the read takes 64 bytes
    oversize[0] = 0x3F;
    oversize[1] = 0x60;
    struct Case {
        const char* what;
        Bytes packet;
        std::vector<Bytes> queued;
        int delayAfter;  // the send delay afterwards
    } const cases[] = {
        {"a link frame",
         {0x05, 0x00, 0x60, 0x98, 0x01, 0x00},
         {{0x05, 0x00, 0x60, 0x98, 0x01, 0x00}},
         10},
        {"second byte 0x60",
         {0x05, 0x60, 0x60, 0x98, 0x01, 0x00},
         {{0x05, 0x60, 0x60, 0x98, 0x01, 0x00}},
         10},
        {"second byte neither", {0x05, 0x12, 0x60, 0x98, 0x01, 0x00}, {}, 10},
        {"length above 0x40", {0x41, 0x00, 0x60, 0x98, 0x01}, {}, 10},
        {"garbage", {0xFF, 0x41, 0x05, 0x12}, {}, 10},
        {"shorter than its length", {0x05, 0x00, 0x60, 0x98, 0x01}, {}, 10},
        {"bytes after the frame",
         {0x04, 0x00, 0x60, 0x98, 0x01, 0xAA, 0xBB},
         {{0x04, 0x00, 0x60, 0x98, 0x01}},
         10},
        {"length 1", {0x01, 0x00}, {{0x01, 0x00}}, 10},
        {"a whole transfer", longest, {longest}, 10},
        {"0x40 in one transfer", tooLong, {}, 10},
        {"longer than a transfer", oversize, {Bytes(oversize.begin(), oversize.begin() + 64)}, 10},
        {"send delay", {0x00, 0x60, 0x11, 0x00, 0x32}, {}, 60},
        {"send delay without its value", {0x00, 0x60, 0x11, 0x01}, {}, 60},
        {"firmware version", {0x00, 0x60, 0x13, 0x01, 0x05}, {}, 60},
        {"another kit frame", {0x00, 0x60, 0x05, 0x01}, {{0x00, 0x60, 0x05, 0x01}}, 60},
        {"a kit frame of one byte", {0x00}, {{0x00}}, 60},
        {"the largest delay taken", {0x00, 0x60, 0x11, 0x03, 0xE8}, {}, 1010},
        {"a larger delay capped", {0x00, 0x60, 0x11, 0xFF, 0xFF}, {}, 1010},
        {"delay back", {0x00, 0x60, 0x11, 0x00, 0x00}, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit.simulator.SendRaw(c.packet);
        kit.simulator.SendRaw(marker);
        EXPECT_EQ(kit.ReceiveUntil(marker), c.queued);
        EXPECT_EQ(kit.port.GetSendDelay(), c.delayAfter);
    }
    // The version reply waits apart for the version read, once.
    WORD version = 0;
    EXPECT_TRUE(kit.port.TakeKitVersion(&version));
    EXPECT_EQ(version, 0x0105);
    EXPECT_FALSE(kit.port.TakeKitVersion(&version));
    EXPECT_EQ(kit.port.Close(), 0);
}

TEST(UsbPortSim, TheKitsSendDelayComesBeforeTheNextWrite) {
    OpenPort kit;
    const BYTE frame[] = {0x04, 0x00, 0x60, 0xC0, 0x6A};
    // At first 10 ms; then the kit asks for 0x64 + 10 = 110 ms.
    kit.simulator.SendSendDelay(0x0064);
    ASSERT_TRUE(kit.Pump([&] { return kit.port.GetSendDelay() == 110; }));
    const std::size_t mark = kit.simulator.Log().Size();
    const std::uint64_t before = clk::Now();
    EXPECT_EQ(kit.port.Send(frame, sizeof frame), 0);
    const long at = kit.WaitWritten(Bytes(frame, frame + sizeof frame), mark);
    ASSERT_GE(at, 0);
    EXPECT_GE(kit.simulator.Log().Records()[static_cast<std::size_t>(at)].timeMs - before, 110u);
    // The reset frame is a write like any other.
    EXPECT_EQ(kit.port.SendResetFrame(), 0);
    EXPECT_GE(kit.simulator.Log().WaitFor(sim::EventNote("kit reset"), 3000), 0);
}

TEST(UsbPortSim, AnUnpluggedKitShowsAsNotReadyAndTellsTheWindowsOnce) {
    TestWindow window;
    OpenPort kit;
    EXPECT_EQ(kit.port.GetPipeState(), CUsbPort::kPipeReady);
    kit.simulator.CloseLink();
    EXPECT_EQ(window.Wait(1), (std::vector<Got>{{WM_DEVICECHANGE, 7, 0}}));
    EXPECT_EQ(kit.port.GetPipeState(), CUsbPort::kPipeNotReady);
    const BYTE frame[] = {0x00, 0x60, 0x02};
    EXPECT_EQ(kit.port.Send(frame, sizeof frame), CUsbPort::kErrWrite);
    EXPECT_EQ(kit.port.GetPipeState(), CUsbPort::kPipeNotReady);
    kit.Pump([] { return false; }, 200);
    EXPECT_TRUE(window.Take().empty());  // announced once
    EXPECT_EQ(kit.port.Close(), 0);
    EXPECT_EQ(kit.port.GetPipeState(), CUsbPort::kPipeInvalid);
}

}  // namespace
