#pragma once
// The serial line to the interface kit: a tty set to 38 400 baud 8N1, raw,
// without flow control, held exclusively. Reads wait on poll() so that
// another thread can wake the waiter when the line closes.
#include <string>

#include "platform/core/types.h"

namespace dev {

// COMn (1 to 4) is $TESSALY_COMn when set, else /dev/ttyS(n-1); empty for
// any other port.
std::string SerialDevicePath(int port);

class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing device exclusively and sets the line up, with DTR
    // cleared and the input purged. 0, or -errno.
    int Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // WaitReadable's failures, which come after a pause of
    // kFailedWaitPauseMs: the line hung up (it stays so until reopened), or
    // another failure.
    static constexpr int kWaitFailed = -1;
    static constexpr int kWaitHungUp = -2;
    static constexpr int kFailedWaitPauseMs = 20;

    // Blocks until bytes are waiting (1), Wake() was called (0) or the line
    // failed (kWaitFailed, kWaitHungUp). A wake stays pending until
    // ClearWake().
    int WaitReadable();
    void Wake();
    void ClearWake();

    // Bytes the driver holds for reading; 0 on error.
    int BytesWaiting();
    // Up to n bytes without blocking; the count read, 0 or -1.
    int Read(BYTE* buffer, int n);
    // All n bytes, waiting at most timeoutMs for the line to take them; 0 or
    // -1 (failure or time-out).
    int Write(const BYTE* data, int n, int timeoutMs);

    // Modem-control DTR; false where the device has none (a pseudo-terminal).
    bool SetDtr(bool on);
    void PurgeInput();

private:
    int m_fd = -1;
    int m_wakeFd = -1;
};

}  // namespace dev
