#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "link/comm_driver.h"
#include "link_test_support.h"
#include "platform/core/clock.h"
#include "tests/support/real_wait.h"

namespace {

using namespace linktest;

// The far end of COM1: the master side of a pseudo-terminal, driven by hand.
class PtyPeer {
public:
    PtyPeer() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(m_master, 0);
        grantpt(m_master);
        unlockpt(m_master);
        m_slave = ptsname(m_master);
        setenv("TESSALY_COM1", m_slave.c_str(), 1);
    }
    ~PtyPeer() {
        unsetenv("TESSALY_COM1");
        if (m_master >= 0) {
            close(m_master);
        }
    }
    void Write(const Bytes& bytes) {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Whatever arrives within ms of real time, up to want bytes.
    Bytes Read(size_t want, int ms = 2000) {
        Bytes out;
        while (out.size() < want) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) {
                break;
            }
            BYTE chunk[256];
            const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, want - out.size()));
            if (n <= 0) {
                break;
            }
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }
    const std::string& SlavePath() const { return m_slave; }
    // The line hangs up under the port, as a pulled USB-serial adapter does:
    // the slave itself when that is allowed, else through its master closing.
    void HangUp() {
        const int fd = ::open(m_slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool done = fd >= 0 && ioctl(fd, TIOCVHANGUP) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!done && m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    int m_master = -1;
    std::string m_slave;
};

Bytes WaitFrame(CSerialPort& port, int ms = 2000) {
    BYTE buffer[CPacketQueue::kEntrySize] = {};
    int n = 0;
    msg::GetPump().WaitWhilePumping([&] { return (n = port.Receive(buffer)) > 0; }, ms);
    return Bytes(buffer, buffer + std::max(n, 0));
}

TEST(SerialPort, OpenRefusesOtherPortsAndMissingDevices) {
    CSerialPort port;
    EXPECT_EQ(port.Open(5), CSerialPort::kErrPort);
    EXPECT_EQ(port.Open(0), CSerialPort::kErrPort);
    setenv("TESSALY_COM2", "/nonexistent/tty", 1);
    EXPECT_EQ(port.Open(2), CSerialPort::kErrOpen);
    unsetenv("TESSALY_COM2");
    BYTE buffer[CPacketQueue::kEntrySize];
    const BYTE frame[] = {0x04, 0x00, 0x60, 0x90, 0x00};
    EXPECT_EQ(port.Send(frame, 5), CSerialPort::kErrNotOpen);
    EXPECT_EQ(port.Receive(buffer), CSerialPort::kErrNotOpen);
    EXPECT_EQ(port.Close(), CSerialPort::kErrNotOpen);
}

TEST(SerialPort, CutsFramesFromTheLineInWholesAndPieces) {
    PtyPeer peer;
    CSerialPort port;
    ASSERT_EQ(port.Open(1), 0);
    peer.Write({0x41, 0x05, 0x00, 0x60, 0x98, 0x01, 0x00});
    EXPECT_EQ(WaitFrame(port), (Bytes{0x05, 0x00, 0x60, 0x98, 0x01, 0x00}));

    // Three pieces, some time apart: one frame, once.
    peer.Write({0x09, 0x00});
    clk::Sleep(30);
    peer.Write({0x60, 0x98, 0x51});
    clk::Sleep(30);
    BYTE buffer[CPacketQueue::kEntrySize];
    EXPECT_EQ(port.Receive(buffer), 0);
    peer.Write({0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(WaitFrame(port), (Bytes{0x09, 0x00, 0x60, 0x98, 0x51, 1, 2, 3, 4, 5}));

    // Two frames in one write: neither waits for more bytes.
    peer.Write({0x04, 0x12, 0x04, 0x00, 0x60, 0x98, 0xF0, 0x04, 0x60, 0x60, 0xC8, 0xF0});
    EXPECT_EQ(WaitFrame(port), (Bytes{0x04, 0x00, 0x60, 0x98, 0xF0}));
    EXPECT_EQ(WaitFrame(port), (Bytes{0x04, 0x60, 0x60, 0xC8, 0xF0}));
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.Close(), CSerialPort::kErrNotOpen);
}

TEST(SerialPort, SendsAfterItsPauseAndHoldsTheLineExclusively) {
    PtyPeer peer;
    CSerialPort port;
    ASSERT_EQ(port.Open(1), 0);
    CSerialPort second;
    EXPECT_EQ(second.Open(1), CSerialPort::kErrOpen);
    const std::uint64_t start = clk::Now();
    const BYTE frame[] = {0x04, 0x00, 0x60, 0x90, 0x00};
    EXPECT_EQ(port.Send(frame, 5), 0);
    EXPECT_GE(clk::Now() - start, 20u);
    EXPECT_EQ(peer.Read(5), (Bytes{0x04, 0x00, 0x60, 0x90, 0x00}));
}

TEST(SerialPort, CloseWakesTheWaitingReadThread) {
    PtyPeer peer;
    for (int i = 0; i < 3; ++i) {
        CSerialPort port;
        ASSERT_EQ(port.Open(1), 0);
        clk::Sleep(5);  // the thread is in its wait by now
        const std::uint64_t start = clk::Now();
        EXPECT_EQ(port.Close(), 0);
        EXPECT_LT(clk::Now() - start, 500u);
    }
    // Closed, the device can be opened again (by anyone).
    const int fd = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

double ProcessCpuMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

TEST(SerialPort, AHungUpLineIsLostAndItsReadThreadSleeps) {
    PtyPeer peer;
    CSerialPort port;
    ASSERT_EQ(port.Open(1), 0);
    EXPECT_FALSE(port.IsLineLost());
    peer.HangUp();
    msg::GetPump().WaitWhilePumping([&] { return port.IsLineLost(); }, 2000);
    EXPECT_TRUE(port.IsLineLost());
    // The read thread is the only one that could burn the process's time
    // now; a spinning one takes a whole core.
    const double cpu0 = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(ProcessCpuMs() - cpu0, 30.0);
    const std::uint64_t start = clk::Now();
    EXPECT_EQ(port.Close(), 0);
    EXPECT_LT(clk::Now() - start, 500u);
}

TEST(SerialPort, ResetLineKeepsItsTimingOnAPseudoTerminal) {
    PtyPeer peer;
    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    {
        CSerialPort port;
        ASSERT_EQ(port.Open(1), 0);
        const std::uint64_t start = clk::Now();
        port.ResetLine();
        const std::uint64_t took = clk::Now() - start;
        EXPECT_GE(took, 1400u);
        EXPECT_LT(took, 2500u);  // room for a loaded machine, short of a second reset
    }
    clk::Set(nullptr);
}

// The driver over the pty, with the test playing the kit and the units.
TEST(SerialLink, AttendanceRequestsAndReportsOverThePty) {
    PtyPeer peer;
    clk::ScaledClock fast(10.0);
    clk::Set(&fast);
    {
        NotifyWindow window;
        CommDriver driver(0);
        ASSERT_EQ(driver.Open(1), 0);
        driver.SetNotifyWindow(window.Handle());
        driver.ResetLink();
        // The units answer the attention request; 0xCF asks for it again.
        std::thread units([&] {
            const Bytes first = peer.Read(10, 5000);
            EXPECT_EQ(first, (Bytes{0x04, 0x00, 0x60, 0x0A, 0xF0, 0x04, 0x00, 0x60, 0xCF, 0xF0}));
            peer.Write({0x04, 0x00, 0x60, 0xCF, 0xF0});
            EXPECT_EQ(peer.Read(5, 5000), (Bytes{0x04, 0x00, 0x60, 0x0A, 0xF0}));
            peer.Write({0x04, 0x00, 0x60, 0xC8, 0xF0, 0x04, 0x00, 0x60, 0x98});
            peer.Write({0xF0, 0x04, 0x00, 0x60, 0xB8, 0xF0});
        });
        EXPECT_EQ(driver.CheckPresence(), 0);
        units.join();
        EXPECT_EQ(driver.GetAttendFlags(), 0x013);

        // A request is framed on the wire; its reply waits for the caller.
        driver.EnterWait(0);
        const BYTE askName[] = {0x02, 0xC0, 0x6A};
        EXPECT_EQ(driver.Send(askName, 3), 0);
        EXPECT_EQ(peer.Read(5), (Bytes{0x04, 0x00, 0x60, 0xC0, 0x6A}));
        peer.Write({0x06, 0x00, 0x60, 0xC8, 0x6A, 'Q', 'X'});
        BYTE reply[CommDriver::kReceiveBufferSize] = {};
        realwait::PumpUntil([&] { return driver.Receive(reply, 0xC8, 0x00) > 0; }, 2000);
        EXPECT_EQ(Bytes(reply, reply + 5), (Bytes{4, 0xC8, 0x6A, 'Q', 'X'}));
        driver.EnterWait(1);

        // Reports become posted messages once posting is on.
        driver.SetNotifyClasses(0x5B);
        driver.SetNotifyMode(1);
        peer.Write({0x09, 0x00, 0x60, 0x98, 0x51, 1, 2, 3, 4, 5, 0x04, 0x00, 0x60, 0xC9, 0xDD});
        std::vector<Posted> got;
        realwait::PumpUntil(
            [&] {
                for (const Posted& p : window.Take()) {
                    got.push_back(p);
                }
                return got.size() >= 2;
            },
            2000);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].wParam, 0x9851u);
        // The tuner's frame lacks its data byte: it travels as 0.
        EXPECT_EQ(got[1], (Posted{WM_USER, 0xC9DD, 0}));
        BYTE data[DeviceEvent::kMaxData];
        EXPECT_EQ(driver.GetEventData(static_cast<WORD>(got[0].lParam), data), 5);
        EXPECT_EQ(driver.Close(), 0);
        EXPECT_EQ(driver.Close(), 0);
    }
    clk::Set(nullptr);
}

}  // namespace
