// Arbitrary packets from the USB kit through the port's packet handling:
// whatever comes, a queued link frame holds exactly the bytes its length
// byte counts, and nothing queued is longer than a read brings.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "link/link_ui.h"
#include "link/usb_port.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace {

// Pipes with nothing to read; the packets come through HandlePacket.
struct QuietPipe : dev::UsbPipe {
    int Read(BYTE*, int) override { return 0; }
    int Write(const BYTE*, int) override { return 0; }
    dev::PipeQuery Query(dev::UsbPipeId) override { return dev::PipeQuery::kReady; }
    void Close() override {}
};

struct QuietUi : ILinkUi {
    int MessageBox(const std::string&, UINT) override { return IDOK; }
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override { return nullptr; }
    int RunPortDialog(CSerialPortDlg&) override { return IDCANCEL; }
};

// The harness thread's sleeps (the settling second of Open) pass at once;
// the read thread's pauses only yield, so that closing the port at the end
// of a run does not wait out a pause. Deadlines (the start of the read thread)
// keep real time, whatever the load of the machine.
class FuzzClock : public clk::Clock {
public:
    std::uint64_t Now() override {
        const auto real = std::chrono::steady_clock::now() - m_start;
        return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(real).count()) +
               m_advanced.load();
    }
    void Sleep(std::uint32_t ms) override {
        if (std::this_thread::get_id() == m_main) {
            m_advanced += ms;
        } else {
            std::this_thread::yield();
        }
    }
    std::chrono::nanoseconds RealDuration(std::uint64_t ms) override {
        return std::chrono::milliseconds(ms);
    }

private:
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    const std::thread::id m_main = std::this_thread::get_id();
    std::atomic<std::uint64_t> m_advanced{0};
};

void SetUp() {
    static QuietUi ui;
    static FuzzClock clock;
    SetLinkUi(&ui);
    clk::Set(&clock);
    logs::SetSink([](const std::string&) {});  // dropped packets are the usual case here
}

// One port for the whole run: opening one starts its read thread and closing
// it joins that, which would cost more than the packets. What an input finds
// still depends on that input alone: each leaves the queue empty and the
// version reply taken, and the send delay it may set changes nothing the
// packets go through.
CUsbPort& Port() {
    static CUsbPort* port = [] {
        SetUp();
        auto* p = new CUsbPort;
        if (p->Open(std::make_unique<QuietPipe>()) != 0) {
            __builtin_trap();
        }
        // Its read thread ends before the clock it reads goes away.
        std::atexit([] { Port().Close(); });
        return p;
    }();
    return *port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CUsbPort& port = Port();
    BYTE entry[CPacketQueue::kEntrySize];
    WORD version = 0;
    if (port.Receive(entry) != 0 || port.TakeKitVersion(&version)) {
        __builtin_trap();  // an earlier input left something behind
    }
    // Each packet: a size byte (its low six bits and one more, 1 to 64),
    // then that many bytes, as one read of the pipe gives them.
    std::size_t at = 0;
    while (at < size) {
        const int length = 1 + data[at] % CUsbPort::kReadSize;
        ++at;
        const int n = static_cast<int>(std::min<std::size_t>(length, size - at));
        if (n == 0) {
            break;
        }
        port.HandlePacket(data + at, n);
        at += static_cast<std::size_t>(n);
    }
    for (int n; (n = port.Receive(entry)) > 0;) {
        if (n > CUsbPort::kReadSize) {
            __builtin_trap();
        }
        if (entry[0] != 0x00 && n != entry[0] + 1) {
            __builtin_trap();
        }
    }
    port.TakeKitVersion(&version);
    // The kit's delay message is taken only within its bounds.
    const int delay = port.GetSendDelay();
    if (delay < CUsbPort::kSendDelayBaseMs ||
        delay > CUsbPort::kMaxSendDelayMs + CUsbPort::kSendDelayBaseMs) {
        __builtin_trap();
    }
    return 0;
}
