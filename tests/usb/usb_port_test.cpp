// CUsbPort over pipes the test plays: what Open drains and drops, the pipe
// state from the two pipes' queries, and a failed write.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "link/usb_port.h"
#include "platform/core/clock.h"
#include "tests/link/link_test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr double kSpeed = 100.0;  // the system's time runs a hundred times faster
// What a wait for the port's read thread allows: ten seconds of real time,
// far above what a loaded machine needs; the wait ends as soon as it is met.
constexpr int kPatienceMs = static_cast<int>(10'000 * kSpeed);

class FakePipe : public dev::UsbPipe {
public:
    struct State {
        std::mutex lock;
        std::deque<Bytes> reads;  // an empty entry is a read that finds nothing
        std::vector<Bytes> writes;
        dev::PipeQuery write = dev::PipeQuery::kReady, read = dev::PipeQuery::kReady;
        bool writeFails = false;
        int idleReads = 0;  // reads that found nothing, once the packets ran out
    };
    explicit FakePipe(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    int Read(BYTE* buffer, int size) override {
        std::lock_guard<std::mutex> g(m_state->lock);
        if (m_state->reads.empty()) {
            ++m_state->idleReads;
            return 0;
        }
        Bytes packet = m_state->reads.front();
        m_state->reads.pop_front();
        const int n = std::min<int>(size, static_cast<int>(packet.size()));
        std::copy(packet.begin(), packet.begin() + n, buffer);
        return n;
    }
    int Write(const BYTE* data, int n) override {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->writes.emplace_back(data, data + n);
        return m_state->writeFails ? -1 : 0;
    }
    dev::PipeQuery Query(dev::UsbPipeId pipe) override {
        std::lock_guard<std::mutex> g(m_state->lock);
        return pipe == dev::UsbPipeId::kWrite ? m_state->write : m_state->read;
    }
    void Close() override {}

private:
    std::shared_ptr<State> m_state;
};

// Fast, except that the settling second of Open lasts until the read
// thread has taken and handled every packet the pipe had, however loaded
// the machine.
class SettleClock : public clk::Clock {
public:
    std::uint64_t Now() override { return m_base.Now(); }
    void Sleep(std::uint32_t ms) override {
        if (ms != CUsbPort::kSettleMs || !settled) {
            m_base.Sleep(ms);
            return;
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!settled() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::chrono::nanoseconds RealDuration(std::uint64_t ms) override {
        return m_base.RealDuration(ms);
    }
    std::function<bool()> settled;

private:
    clk::ScaledClock m_base{kSpeed};
};

struct FakeKit {
    FakeKit() {
        clock.settled = [this] {
            // A read that finds nothing after the last packet means the
            // thread has handled that packet and come back for more.
            std::lock_guard<std::mutex> g(state->lock);
            if (!state->reads.empty()) {
                state->idleReads = 0;
                return false;
            }
            return state->idleReads > 0;
        };
        clk::Set(&clock);
    }
    ~FakeKit() {
        port.Close();
        clk::Set(nullptr);
    }
    int Open() { return port.Open(std::make_unique<FakePipe>(state)); }
    void Add(const Bytes& packet) {
        std::lock_guard<std::mutex> g(state->lock);
        state->reads.push_back(packet);
    }
    std::vector<Bytes> ReceiveAll(std::size_t n) {
        std::vector<Bytes> got;
        msg::GetPump().WaitWhilePumping(
            [&] {
                BYTE buffer[CPacketQueue::kEntrySize];
                for (int len; (len = port.Receive(buffer)) > 0;) {
                    got.emplace_back(buffer, buffer + len);
                }
                return got.size() >= n;
            },
            kPatienceMs);
        return got;
    }

    linktest::RecordingUi ui;
    SettleClock clock;
    std::shared_ptr<FakePipe::State> state = std::make_shared<FakePipe::State>();
    CUsbPort port;
};

TEST(UsbPort, OpenDrainsThePipeAndDropsWhatCameWhileItSettled) {
    FakeKit kit;
    kit.Add({0x04, 0x00, 0x60, 0x98, 0x01});  // waiting before the open: drained
    kit.Add({0x04, 0x00, 0x60, 0x98, 0x02});
    kit.Add({});                              // the drain ends here
    kit.Add({0x04, 0x00, 0x60, 0x98, 0x03});  // read during the settling second: dropped
    ASSERT_EQ(kit.Open(), 0);
    {
        std::lock_guard<std::mutex> g(kit.state->lock);
        EXPECT_TRUE(kit.state->reads.empty());
    }
    kit.Add({0x04, 0x00, 0x60, 0x98, 0x04});
    EXPECT_EQ(kit.ReceiveAll(1), (std::vector<Bytes>{{0x04, 0x00, 0x60, 0x98, 0x04}}));
    EXPECT_TRUE(kit.state->writes.empty());
    EXPECT_TRUE(kit.ui.Boxes().empty());
}

TEST(UsbPort, PipeStateIsTheWritePipesThenTheReadPipes) {
    using Q = dev::PipeQuery;
    struct Case {
        Q write, read;
        int state;
    } const cases[] = {
        {Q::kReady, Q::kReady, 3},  {Q::kFailed, Q::kReady, 2},  {Q::kInvalid, Q::kReady, 1},
        {Q::kReady, Q::kFailed, 2}, {Q::kReady, Q::kInvalid, 1}, {Q::kFailed, Q::kInvalid, 2},
    };
    FakeKit kit;
    ASSERT_EQ(kit.Open(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        {
            std::lock_guard<std::mutex> g(kit.state->lock);
            kit.state->write = c.write;
            kit.state->read = c.read;
        }
        EXPECT_EQ(kit.port.GetPipeState(), c.state);
    }
}

TEST(UsbPort, AFailedWriteIsReportedAndTheNextOneGoesOut) {
    FakeKit kit;
    ASSERT_EQ(kit.Open(), 0);
    const BYTE frame[] = {0x04, 0x00, 0x60, 0xC0, 0x6A};
    kit.state->writeFails = true;
    EXPECT_EQ(kit.port.Send(frame, sizeof frame), CUsbPort::kErrWrite);
    kit.state->writeFails = false;
    EXPECT_EQ(kit.port.Send(frame, sizeof frame), 0);
    EXPECT_EQ(kit.state->writes.size(), 2u);
}

}  // namespace
