/*
 * Drives the simulator over its packet socket and compares the replies as hex text. A test in the
 * fixture first calls Open, which starts the simulator on the USB transport and connects the
 * client; then it sends packets and reads one packet per Recv, so the order of replies is checked
 * too. What brings no reply is looked up in the simulator's log, which also holds the times of
 * frames.
 */
#include <gtest/gtest.h>

#include "sim/simulator.h"
#include "tests/sim/test_client.h"
#include "tests/support/real_wait.h"

namespace {

using simtest::Bytes;
using simtest::Hex;
using simtest::UsbClient;

class UsbSim : public ::testing::Test {
protected:
    void Open(const char* model = "QX-A230", int sendDelay = 0) {
        sim::Scenario s = sim::Builtin(model);
        s.transport = sim::Transport::kUsb;
        s.kit.sendDelay = sendDelay;
        m_sim = std::make_unique<sim::CSimulator>(s);
        ASSERT_EQ(m_sim->Start(), 0);
        ASSERT_EQ(m_sim->GetEnvName(), "TESSALY_USB_SOCKET");
        m_client = std::make_unique<UsbClient>(m_sim->GetDevicePath());
        ASSERT_TRUE(m_client->Ok());
        ASSERT_TRUE(m_sim->WaitLineOpen(2000));
    }
    // Takes the next packet that comes, whatever it answers, so nothing unread may be left from an
    // earlier step.
    Bytes Ask(const Bytes& packet, int timeoutMs = 1000) {
        m_client->Send(packet);
        return m_client->Recv(timeoutMs);
    }

    // Declared before the client and so destroyed after it: the client's socket closes while the
    // simulator still lives.
    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<UsbClient> m_client;
};

TEST_F(UsbSim, ResetIsAnsweredByEveryUnitThenTheSendDelayThenEf) {
    // The delay 0x32 is expected back as the last two bytes of 00 60 11 00 32, high byte first.
    Open("QX-A220", 0x32);
    m_client->Send({0x00, 0x60, 0x00});
    const char* expected[] = {
        "04 00 60 98 F0", "04 00 60 B8 F0", "04 00 60 C8 F0", "04 00 60 C9 F0",
        "04 00 60 CA F0", "00 60 11 00 32", "04 00 60 B8 EF",
    };
    for (const char* packet : expected) {
        EXPECT_EQ(Hex(m_client->Recv(2000)), packet);
    }
    // The EF comes after the program's 500 ms pause that follows its reset.
    auto& log = m_sim->Log();
    long reset = log.Find(sim::FromProgram({0x00, 0x60, 0x00}));
    long ef = log.Find(sim::ToProgram({0x04, 0x00, 0x60, 0xB8, 0xEF}));
    ASSERT_GE(reset, 0);
    // With the check above, this keeps both positions usable as indexes and the time difference
    // from running backwards.
    ASSERT_GT(ef, reset);
    EXPECT_GE(log.Records()[ef].timeMs - log.Records()[reset].timeMs, 500u);
    EXPECT_TRUE(m_client->Recv(200).empty());
    EXPECT_GE(m_sim->Log().Find(sim::EventNote("kit reset")), 0);
}

TEST_F(UsbSim, KitControlFramesAreAnsweredOrTaken) {
    Open("QX-A190", -1);
    EXPECT_EQ(Hex(Ask({0x00, 0x60, 0x12})), "00 60 13 01 05");
    m_client->Send({0x00, 0x60, 0x17, 0x01});
    // The flag frame gets no reply to wait for, so the log note marks when the state may be read.
    ASSERT_GE(m_sim->Log().WaitFor(sim::EventNote("kit: USB flag 1"), 1000), 0);
    EXPECT_EQ(m_sim->GetState().kit.usbFlag, 1);
    m_client->Send({0x00, 0x60, 0x02});
    EXPECT_GE(m_sim->Log().WaitFor(sim::EventNote("kit: link closed by the program"), 1000), 0);
    // Without a send delay configured the reset brings only the units.
    m_client->Send({0x00, 0x60, 0x00});
    EXPECT_EQ(Hex(m_client->Recv(1000)), "04 00 60 B8 F0");
    EXPECT_EQ(Hex(m_client->Recv(2000)), "04 00 60 B8 EF");
    EXPECT_TRUE(m_client->Recv(200).empty());
    // Two different bytes show the order on the wire: 0x0102 goes out as 01 02.
    m_sim->SendSendDelay(0x0102);
    EXPECT_EQ(Hex(m_client->Recv(1000)), "00 60 11 01 02");
}

TEST_F(UsbSim, RequestsAreAnsweredOnePacketEach) {
    Open("QX-A190");
    struct Case {
        Bytes request;
        const char* answer;
    } const cases[] = {
        {{0x04, 0x00, 0x60, 0xB0, 0x6A},
         "12 00 60 B8 6A 51 58 2D 41 31 39 30 00 00 00 00 00 00 00"},
        {{0x04, 0x00, 0x60, 0xB0, 0x0F}, "11 00 60 B8 70 00 01 00 00 10 00 00 00 00 00 00 02 01"},
        {{0x05, 0x00, 0x60, 0xB0, 0xF4, 0x00}, "0B 00 60 B8 F4 00 00 00 00 00 00 00"},
        {{0x04, 0x00, 0x60, 0xB0, 0x54}, "05 00 60 B8 0F 54"},  // the disc argument missing
        {{0x04, 0x00, 0x60, 0xB0, 0x99}, "05 00 60 B8 0E 99"},
    };
    // One link serves all the cases, so a surplus packet from one would be read as the next one's
    // answer and fail it.
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Ask(c.request)), c.answer) << Hex(c.request);
    }
}

TEST_F(UsbSim, PacketsThatAreNoFrameAreLoggedAndLeftUnanswered) {
    Open("QX-A230");
    // In the second case the length fits, 05 with five bytes after it, but 12 stands where the
    // answered requests have 00. The third promises nine bytes and brings four.
    struct Case {
        Bytes packet;
        const char* note;
    } const cases[] = {
        {{0xB8, 0xD8, 0x00}, "packet is not a frame"},  // the deck's D8 echoed back
        {{0x05, 0x12, 0x60, 0xC0, 0x6B, 0x00}, "packet is not a frame"},
        {{0x09, 0x00, 0x60, 0xC0, 0x6A}, "packet is not a frame"},  // shorter than it says
    };
    for (const Case& c : cases) {
        // Taken before the packet goes out, so that the search below cannot find the junk record
        // of an earlier case.
        std::size_t from = m_sim->Log().Size();
        EXPECT_TRUE(Ask(c.packet, 200).empty()) << Hex(c.packet);
        // Unanswered: the reader logs it in its own time.
        long junk = realwait::WaitLogged(
            m_sim->Log(),
            [](const sim::FrameRecord& r) { return r.kind == sim::RecordKind::kJunk; }, 20000,
            from);
        ASSERT_GE(junk, 0) << Hex(c.packet);
        EXPECT_EQ(m_sim->Log().Records()[junk].note, c.note);
        EXPECT_EQ(m_sim->Log().Records()[junk].bytes, c.packet);
    }
    // A frame with bytes after it is still a frame, and noted.
    EXPECT_EQ(Hex(Ask({0x04, 0x00, 0x60, 0xC0, 0x6B, 0xAA})), "05 00 60 C8 6B 00");
    EXPECT_GE(m_sim->Log().Find([](const sim::FrameRecord& r) {
        return r.kind == sim::RecordKind::kFrame && r.note == "1 bytes after the frame";
    }),
              0);
}

TEST_F(UsbSim, ASecondClientIsRefusedAndADroppedLinkAcceptsAgain) {
    Open("QX-A230");
    UsbClient second(m_sim->GetDevicePath());
    EXPECT_GE(m_sim->Log().WaitFor(sim::EventNote("second client refused"), 1000), 0);
    m_sim->CloseLink();
    // Waits until the simulator has let go of the first client; a new one that came sooner could
    // be refused as the second was.
    EXPECT_TRUE(m_client->HungUp(2000));
    m_client = std::make_unique<UsbClient>(m_sim->GetDevicePath());
    ASSERT_GE(m_sim->Log().WaitFor(sim::EventNote("client connected"), 1000, 1), 0);
    EXPECT_EQ(Hex(Ask({0x04, 0x00, 0x60, 0xC0, 0x6B})), "05 00 60 C8 6B 00");
}

TEST(UsbSimStart, AnotherFileAtTheSocketPathIsLeftAlone) {
    std::string path = ::testing::TempDir() + "/not_a_socket";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    sim::Scenario s;
    s.transport = sim::Transport::kUsb;
    s.socketPath = path;
    sim::CSimulator simulator(s);
    EXPECT_EQ(simulator.Start(), sim::kSimErrSocket);
    // Removing the file succeeds only if the refused start left it in place; it also clears up.
    EXPECT_EQ(std::remove(path.c_str()), 0);
}

}  // namespace
