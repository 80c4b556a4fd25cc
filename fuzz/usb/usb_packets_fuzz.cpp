// Arbitrary packets from the USB kit through the port's packet handling:
// whatever comes, a queued link frame holds exactly the bytes its length
// byte counts, and nothing queued is longer than a read brings.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/link_ui.h"
#include "link/usb_port.h"
#include "platform/core/clock.h"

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

struct Harness {
    Harness() : clock(100.0) {
        SetLinkUi(&ui);
        clk::Set(&clock);  // the settling second of Open passes in 10 ms
        if (port.Open(std::make_unique<QuietPipe>()) != 0) {
            __builtin_trap();
        }
    }
    QuietUi ui;
    clk::ScaledClock clock;
    CUsbPort port;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness* harness = new Harness;
    CUsbPort& port = harness->port;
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
    BYTE entry[CPacketQueue::kEntrySize];
    for (int n; (n = port.Receive(entry)) > 0;) {
        if (n > CUsbPort::kReadSize) {
            __builtin_trap();
        }
        if (entry[0] != 0x00 && n != entry[0] + 1) {
            __builtin_trap();
        }
    }
    WORD version = 0;
    port.TakeKitVersion(&version);
    return 0;
}
