// Arbitrary bytes from the line: through the serial frame cutter, then each
// frame through the driver's strip-and-dispatch path, with posting on and a
// window that takes the posts and fetches every stored payload.
#include <cstddef>
#include <cstdint>

#include "link/comm_driver.h"
#include "link/frame_cutter.h"
#include "link/link_ui.h"
#include "link/notify_table.h"
#include "link/packet_queue.h"
#include "platform/core/messages.h"

namespace {

// Message boxes of a failed fetch are counted, not shown.
struct QuietUi : ILinkUi {
    int MessageBox(const std::string&, UINT) override { return IDOK; }
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override { return nullptr; }
    int RunPortDialog(CSerialPortDlg&) override { return IDCANCEL; }
};

struct Harness {
    Harness()
        : window([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
              // Long payloads travel by key: fetch each once, as the device
              // objects do, so the store is exercised on both ends.
              if (message == WM_USER && NotifyDataLength(HIBYTE(wParam), LOBYTE(wParam)) > 4) {
                  BYTE data[DeviceEvent::kMaxData];
                  driver.GetEventData(static_cast<WORD>(lParam), data);
              }
              return 0;
          }) {
        SetLinkUi(&ui);
        driver.SetNotifyWindow(window.Handle());
        driver.SetNotifyClasses(0xFF);
        driver.SetNotifyMode(1);
    }
    QuietUi ui;
    CommDriver driver{0};
    msg::QueueTarget window;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness* harness = new Harness;
    if (size == 0) {
        return 0;
    }
    // The first byte picks the reply-wait counter (1, 0 or -1) and the piece
    // size in which the line delivers the rest.
    const int counter = 1 - data[0] % 3;
    const std::size_t piece = 1 + (data[0] >> 2) % 16;
    CommDriver& driver = harness->driver;
    while (driver.GetWaitCounter() > counter) {
        driver.EnterWait(0);
    }
    CFrameCutter cutter;
    CPacketQueue line;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        cutter.Feed(data + at, static_cast<int>(n), line);
    }
    // Raw input as USB packets too: the strip step must never read past them.
    for (std::size_t at = 1; at < size; at += 64) {
        const std::size_t n = size - at < 64 ? size - at : 64;
        driver.HandleReceived(data + at, static_cast<int>(n));
    }
    BYTE frame[CPacketQueue::kEntrySize];
    for (int n = line.Pop(frame, 0xFF, 0); n > 0; n = line.Pop(frame, 0xFF, 0)) {
        driver.HandleReceived(frame, n);
    }
    while (driver.GetWaitCounter() < 1) {
        driver.EnterWait(1);
    }
    for (int i = 0; i < 300; ++i) {
        driver.DispatchQueued();
    }
    harness->window.DispatchAll();
    return 0;
}
