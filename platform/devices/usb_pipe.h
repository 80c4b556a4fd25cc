#pragma once
// The USB interface kit's two pipes, as the link sees them: 64-byte reads
// that return at once (no bytes when nothing is waiting), writes of whole
// frames, and a state query that fails once the kit is gone. Two backends:
// the first libusb device whose vendor:product id is in $TESSALY_USB_ID,
// else the simulated kit's packet socket named by $TESSALY_USB_SOCKET.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/types.h"

namespace dev {

// What the state query of one pipe found.
enum class PipeQuery {
    kInvalid,  // no such handle (closed)
    kFailed,   // the query failed: the kit is not ready or gone
    kReady,
};

enum class UsbPipeId { kWrite, kRead };

class UsbPipe {
public:
    static constexpr int kReadSize = 64;
    // A write the kit does not take within this long has failed.
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kPollMs = 10;

    virtual ~UsbPipe() = default;
    // Up to size bytes of one packet from the read pipe, without waiting:
    // the count, 0 when nothing is waiting, -1 when the read failed.
    virtual int Read(BYTE* buffer, int size) = 0;
    // As Read, but sleeps until a packet comes (its count), Wake() is called
    // (0) or the read fails (-1). A wake that comes while nothing waits is
    // kept for the next call. This one looks again every kPollMs; the
    // backends sleep on the pipe itself.
    virtual int WaitRead(BYTE* buffer, int size);
    // Ends a WaitRead of another thread; safe from any thread.
    virtual void Wake();
    // The n bytes as one packet on the write pipe: 0, or -1.
    virtual int Write(const BYTE* data, int n) = 0;
    virtual PipeQuery Query(UsbPipeId pipe) = 0;
    // Closes both pipes; later calls fail, Query gives kInvalid.
    virtual void Close() = 0;

private:
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
};

// The real milliseconds a pipe waits for ms of the system's clock; at least
// 1, so that a fast test clock never turns a wait into a busy poll.
int PipeWaitMs(int ms);

enum class UsbBackend { kNone, kLibusb, kSocket };

// The backend the environment names ($TESSALY_USB_ID first).
UsbBackend ChooseUsbBackend();

// Opens the kit through the chosen backend; nullptr when there is none or
// it did not open (the reason goes to the log).
std::unique_ptr<UsbPipe> OpenUsbKit();

}  // namespace dev
