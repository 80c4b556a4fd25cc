/*
 * Picks a backend from the environment, opens the kit on it, and supplies the waiting a pipe gets
 * when its backend does not override it. OpenUsbKit asks ChooseUsbBackend and either hands
 * ownership of an open pipe to the caller or returns nullptr. Waits given in system time pass
 * through PipeWaitMs.
 */
#include "platform/devices/usb_pipe.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/devices/usb_pipe_libusb.h"
#include "platform/devices/usb_pipe_socket.h"

namespace dev {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int UsbPipe::WaitRead(BYTE* buffer, int size) {
    const int n = Read(buffer, size);
    std::unique_lock<std::mutex> lock(m_wakeLock);
    // After an empty read this sleeps for up to one poll period and returns 0 without reading
    // again, so the caller's next call takes the next look.
    if (n == 0 && !m_woken) {
        m_wakeCv.wait_for(lock, std::chrono::milliseconds(PipeWaitMs(kPollMs)),
                          [this] { return m_woken; });
    }
    m_woken = false;
    return n;
}

void UsbPipe::Wake() {
    {
        // Set under the lock, so the wake cannot fall between the waiter's test of m_woken and its
        // sleep.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_woken = true;
    }
    m_wakeCv.notify_all();
}

int PipeWaitMs(int ms) {
    const auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(clk::Get().RealDuration(ms));
    // The cast drops fractions: a real wait of 0.4 ms becomes 0 and is raised to 1.
    return static_cast<int>(std::max<long>(1, real.count()));
}

UsbBackend ChooseUsbBackend() {
    if (!Env("TESSALY_USB_ID").empty()) {
        return UsbBackend::kLibusb;
    }
    if (!Env("TESSALY_USB_SOCKET").empty()) {
        return UsbBackend::kSocket;
    }
    return UsbBackend::kNone;
}

std::unique_ptr<UsbPipe> OpenUsbKit() {
    switch (ChooseUsbBackend()) {
        case UsbBackend::kLibusb: {
            const std::string id = Env("TESSALY_USB_ID");
            std::uint16_t vendor = 0, product = 0;
            if (!UsbPipeLibusb::ParseId(id, &vendor, &product)) {
                logs::Write("usb: TESSALY_USB_ID is not vvvv:pppp in hex: " + id);
                return nullptr;
            }
            auto pipe = std::make_unique<UsbPipeLibusb>();
            if (pipe->Open(vendor, product) != 0) {
                // Open has already logged the reason.
                return nullptr;
            }
            return pipe;
        }
        case UsbBackend::kSocket: {
            const std::string path = Env("TESSALY_USB_SOCKET");
            auto pipe = std::make_unique<UsbPipeSocket>();
            if (const int err = pipe->Open(path); err != 0) {
                logs::Write("usb: no kit at " + path + ": " + std::strerror(-err));
                return nullptr;
            }
            return pipe;
        }
        case UsbBackend::kNone:
            break;
    }
    logs::Write("usb: no kit (neither TESSALY_USB_ID nor TESSALY_USB_SOCKET is set)");
    return nullptr;
}

}  // namespace dev
