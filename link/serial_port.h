#pragma once
// The link over a COM port: line set-up, the DTR reset pulses, frame writes
// under the send lock, and a read thread that cuts frames into a queue.
#include <atomic>
#include <memory>

#include "link/frame_cutter.h"
#include "link/link_transport.h"
#include "link/packet_queue.h"
#include "link/worker_thread.h"
#include "link/send_lock.h"
#include "platform/devices/serial_device.h"

class CSerialPort : public CLinkTransport {
public:
    static constexpr int kErrNoQueue = -10300;
    static constexpr int kErrOpen = -10301;
    static constexpr int kErrPort = -10302;
    static constexpr int kErrWrite = -10304;
    static constexpr int kErrNotOpen = -10305;
    static constexpr int kErrThread = -10307;
    static constexpr int kErrSendLock = -10308;

    static constexpr int kSendLockTimeoutMs = 5000;
    static constexpr int kThreadStartTimeoutMs = 5000;
    static constexpr int kWriteTimeoutMs = 1000;
    // The kit needs a pause before each frame.
    static constexpr int kSendDelayMs = 20;
    static constexpr int kDtrStepMs = 100;
    static constexpr int kDtrSettleMs = 800;

    CSerialPort();
    ~CSerialPort() override;

    // port 1 to 4 (COM1 to COM4).
    int Open(int port);
    int Close() override;
    int Send(const BYTE* frame, int length) override;
    int WriteError() const override { return kErrWrite; }
    int Receive(BYTE* buffer) override;
    void ResetLink() override { ResetLine(); }
    // Clear DTR, three 100 ms pulses, 800 ms to settle: 1400 ms in all.
    void ResetLine();

    bool IsOpen() const { return m_device.IsOpen(); }
    bool IsLineLost() const override { return m_lineLost; }

private:
    void ReadThread();

    CWorkerThread m_reader;
    dev::SerialDevice m_device;
    std::unique_ptr<CPacketQueue> m_queue;
    CSendLock m_sendLock;
    CFrameCutter m_cutter;
    std::atomic<bool> m_lineLost{false};
};
