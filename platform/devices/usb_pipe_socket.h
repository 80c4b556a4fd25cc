#pragma once
// The simulated kit's pipes: one connected Unix-domain SOCK_SEQPACKET socket,
// one datagram a packet both ways. The kit is gone when the other end hangs
// up; that is announced once as a device-tree change.
#include <atomic>
#include <string>

#include "platform/devices/usb_pipe.h"

namespace dev {

class UsbPipeSocket : public UsbPipe {
public:
    UsbPipeSocket();
    ~UsbPipeSocket() override;
    UsbPipeSocket(const UsbPipeSocket&) = delete;
    UsbPipeSocket& operator=(const UsbPipeSocket&) = delete;

    // Connects to the socket at path: 0, or -errno.
    int Open(const std::string& path);
    int Read(BYTE* buffer, int size) override;
    // Sleeps in poll() on the connection and a wake descriptor.
    int WaitRead(BYTE* buffer, int size) override;
    void Wake() override;
    int Write(const BYTE* data, int n) override;
    PipeQuery Query(UsbPipeId pipe) override;
    void Close() override;

private:
    void MarkGone();

    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_gone{false};
    int m_wakeFd = -1;
};

}  // namespace dev
