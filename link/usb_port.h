#pragma once
// The link over the USB interface kit: the kit's two pipes, frame writes
// under the send lock after the delay the kit asks for, and a read thread
// that waits on the read pipe for 64-byte packets, keeps the kit's own send
// delay and firmware version replies for itself and queues the rest.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "link/link_transport.h"
#include "link/packet_queue.h"
#include "link/worker_thread.h"
#include "link/send_lock.h"
#include "platform/devices/usb_pipe.h"

class CUsbPort : public CLinkTransport {
public:
    static constexpr int kErrNoQueue = -10400;
    static constexpr int kErrOpen = -10402;
    static constexpr int kErrWrite = -10404;
    static constexpr int kErrNotOpen = -10405;
    static constexpr int kErrThread = -10407;
    static constexpr int kErrSendLock = -10408;

    static constexpr int kSendLockTimeoutMs = 5000;
    static constexpr int kThreadStartTimeoutMs = 5000;
    // The read pipe's packets.
    static constexpr int kReadSize = dev::UsbPipe::kReadSize;
    // A failed read pipe is looked at again this much later.
    static constexpr int kPollMs = 10;
    // What the kit sends right after the pipes open is stale.
    static constexpr int kSettleMs = 1000;
    // The kit's delay message adds this to the value it carries.
    static constexpr int kSendDelayBaseMs = 10;
    // The largest value of the delay message taken as it stands.
    static constexpr int kMaxSendDelayMs = 1000;
    // Pipe states of GetPipeState.
    static constexpr int kPipeInvalid = 1;
    static constexpr int kPipeNotReady = 2;
    static constexpr int kPipeReady = 3;

    CUsbPort();
    ~CUsbPort() override;

    int Open();
    // Opens on pipes already at hand (tests and the fuzzer bring their own).
    int Open(std::unique_ptr<dev::UsbPipe> device);
    int Close() override;
    int Send(const BYTE* frame, int length) override;
    int WriteError() const override { return kErrWrite; }
    int Receive(BYTE* buffer) override;
    int SendResetFrame();
    void ResetLink() override { SendResetFrame(); }
    bool IsUsb() const override { return true; }
    // The write pipe's state; when that is ready, the read pipe's.
    int GetPipeState() override;
    bool TakeKitVersion(WORD* version) override;

    bool IsOpen() const { return m_device != nullptr; }
    int GetSendDelay() const { return m_sendDelay; }

    // One packet as the read pipe gave it: queued, kept or dropped. Public
    // so that the fuzzer can drive it without a kit.
    void HandlePacket(const BYTE* packet, int length);

private:
    void ReadThread();

    CWorkerThread m_reader;
    // The device with its write and read pipes.
    std::unique_ptr<dev::UsbPipe> m_device;
    std::unique_ptr<CPacketQueue> m_queue;
    CSendLock m_sendLock;
    std::atomic<int> m_sendDelay{kSendDelayBaseMs};

    // The latest firmware version reply, for CommDriver::GetKitVersion only.
    std::mutex m_versionLock;
    std::optional<WORD> m_version;
};
