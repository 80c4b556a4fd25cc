#pragma once
// The kit on a real USB port through libusb: the first device with the
// vendor:product id, interface 0, its first OUT endpoint as the write pipe
// and its first IN endpoint as the read pipe. Reads wait only a few
// milliseconds; the read thread's waits sleep in libusb's event handling. The kit's leaving
// (libusb's hotplug notice, or a transfer that finds no device) is announced once as a device-tree
// change.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/devices/usb_pipe.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_device;

namespace dev {

class UsbPipeLibusb : public UsbPipe {
public:
    UsbPipeLibusb() = default;
    ~UsbPipeLibusb() override;
    UsbPipeLibusb(const UsbPipeLibusb&) = delete;
    UsbPipeLibusb& operator=(const UsbPipeLibusb&) = delete;

    // "vvvv:pppp" in hex; false for anything else.
    static bool ParseId(const std::string& text, std::uint16_t* vendor, std::uint16_t* product);

    // 0, or -1 with the reason in the log.
    int Open(std::uint16_t vendor, std::uint16_t product);
    int Read(BYTE* buffer, int size) override;
    // One asynchronous transfer on the read pipe, libusb's events handled
    // until it completes or Wake() cancels it.
    int WaitRead(BYTE* buffer, int size) override;
    void Wake() override;
    int Write(const BYTE* data, int n) override;
    PipeQuery Query(UsbPipeId pipe) override;
    void Close() override;

private:
    static int OnHotplug(libusb_context* context, libusb_device* device, int event, void* self);
    int Transfer(std::uint8_t endpoint, bool interrupt, BYTE* data, int n, int timeoutMs);
    void MarkGone();

    libusb_context* m_context = nullptr;
    libusb_device_handle* m_handle = nullptr;
    libusb_device* m_device = nullptr;
    bool m_claimed = false;
    int m_hotplug = -1;
    std::uint8_t m_writeEndpoint = 0;
    std::uint8_t m_readEndpoint = 0;
    bool m_writeInterrupt = false;
    bool m_readInterrupt = false;
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_wakeRequested{false};
};

}  // namespace dev
