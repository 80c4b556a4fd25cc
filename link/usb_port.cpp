/*
 * Carries frames over the pipes of a USB kit. Open drains old input, starts the read thread and
 * throws away what arrives while the kit settles. From then on the thread hands each packet to
 * HandlePacket, which queues frames for Receive but keeps the kit's send delay and version for
 * this object. Send sleeps for that delay under the send lock before it writes. Close ends the
 * thread before it frees the device and queue.
 */
#include "link/usb_port.h"

#include <algorithm>
#include <new>
#include <string>

#include "link/link_ui.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"

namespace {

// A kit that never stops talking must not keep Open draining for ever.
constexpr int kMaxDrainReads = 1024;

void LogDropped(const char* why, int length) {
    logs::Write("usb: packet of " + std::to_string(length) + " bytes dropped: " + why);
}

}  // namespace

CUsbPort::CUsbPort() = default;

CUsbPort::~CUsbPort() {
    if (IsOpen()) {
        Close();
    }
}

int CUsbPort::Open() {
    // The old pipes go first: the kit takes one connection at a time.
    if (IsOpen()) {
        Close();
    }
    return Open(dev::OpenUsbKit());
}

int CUsbPort::Open(std::unique_ptr<dev::UsbPipe> device) {
    if (IsOpen()) {
        Close();
    }
    m_device = std::move(device);
    if (!m_device) {
        return kErrOpen;
    }
    try {
        m_queue = std::make_unique<CPacketQueue>();
    } catch (const std::bad_alloc&) {
        m_device->Close();
        m_device.reset();
        return kErrNoQueue;
    }
    BYTE packet[kReadSize];
    // The reads are thrown away, and a read that brings nothing ends the loop. This runs before
    // the read thread starts, so the two do not compete for packets.
    for (int i = 0; i < kMaxDrainReads && m_device->Read(packet, kReadSize) > 0; ++i) {
    }
    // Back to the base before the reader starts, so that a delay from an earlier connection does
    // not linger and a new one is not overwritten.
    m_sendDelay = kSendDelayBaseMs;
    m_sendLock.Create("Send USB Mutex");
    if (!m_reader.Start(
            "Read USB Thead Start", [this] { ReadThread(); }, kThreadStartTimeoutMs)) {
        LinkMessageBox(cp932::FromUtf8("USB通信スレッドが起動できません"), kLinkBoxStop);
        return kErrThread;
    }
    // The reader is already running and queues what comes in during this second; the queue and the
    // version are emptied only afterwards.
    clk::Sleep(kSettleMs);
    m_queue->Clear();
    {
        std::lock_guard<std::mutex> guard(m_versionLock);
        m_version.reset();
    }
    return 0;
}

int CUsbPort::Close() {
    if (!IsOpen()) {
        return kErrNotOpen;
    }
    // The reader uses m_device without a check, so it must have ended before the device is closed
    // and freed.
    m_reader.Stop([this] { m_device->Wake(); });
    m_device->Close();
    m_device.reset();
    m_queue.reset();
    m_sendLock.Release();
    return 0;
}

int CUsbPort::Send(const BYTE* frame, int length) {
    if (!IsOpen() || !m_sendLock.IsCreated()) {
        return kErrNotOpen;
    }
    return m_sendLock.Run(kSendLockTimeoutMs, kErrSendLock, [&] {
        // The kit paces the program through this delay.
        clk::Sleep(static_cast<std::uint32_t>(m_sendDelay.load()));
        return m_device->Write(frame, length) == 0 ? 0 : kErrWrite;
    });
}

int CUsbPort::Receive(BYTE* buffer) {
    if (!IsOpen() || !m_queue) {
        return kErrNotOpen;
    }
    // kAnyKey as the first key already takes the oldest entry, so the 0x00 has no effect.
    return m_queue->Pop(buffer, CPacketQueue::kAnyKey, 0x00);
}

int CUsbPort::SendResetFrame() {
    // Goes through Send, so it waits for the lock and the delay like any other frame.
    static constexpr BYTE kReset[] = {0x00, 0x60, 0x00};
    return Send(kReset, sizeof kReset);
}

int CUsbPort::GetPipeState() {
    if (!m_device) {
        return kPipeInvalid;
    }
    auto state = [this](dev::UsbPipeId pipe) {
        switch (m_device->Query(pipe)) {
            case dev::PipeQuery::kInvalid:
                return kPipeInvalid;
            case dev::PipeQuery::kFailed:
                return kPipeNotReady;
            case dev::PipeQuery::kReady:
                break;
        }
        return kPipeReady;
    };
    const int write = state(dev::UsbPipeId::kWrite);
    return write == kPipeReady ? state(dev::UsbPipeId::kRead) : write;
}

bool CUsbPort::TakeKitVersion(WORD* version) {
    // A version is handed out once: the reset makes the next call return false until another reply
    // arrives.
    std::lock_guard<std::mutex> guard(m_versionLock);
    if (!m_version) {
        return false;
    }
    *version = *m_version;
    m_version.reset();
    return true;
}

void CUsbPort::HandlePacket(const BYTE* packet, int length) {
    if (length < 1 || !m_queue) {
        return;
    }
    const BYTE first = packet[0];
    if (first != 0x00) {
        // 0x40 is the largest length byte a queue slot can take: 64 bytes and the length byte
        // itself make 65.
        if (first > 0x40) {
            LogDropped("no length byte", length);
            return;
        }
        if (length < 2 || (packet[1] != 0x00 && packet[1] != 0x60)) {
            LogDropped("not a frame", length);
            return;
        }
        // Never queued with bytes the read did not bring.
        if (length < first + 1) {
            LogDropped("shorter than its length byte says", length);
            return;
        }
        // Only the frame goes in, not the rest of the packet: a length byte of 0x03 queues 4
        // bytes, even from a 64-byte read.
        m_queue->Push(packet, first + 1);
        NotifyReceived();
        return;
    }
    // The kit's own frames: 00 60 code ...
    if (length >= 3 && packet[1] == 0x60 && (packet[2] == 0x11 || packet[2] == 0x13)) {
        if (length < 5) {
            LogDropped("kit frame without its value", length);
            return;
        }
        // High byte first: 0x01 0x2C is 300.
        const int value = packet[3] * 256 + packet[4];
        if (packet[2] == 0x11) {
            // Every send sleeps this long holding the send lock: a peer's
            // value is not taken unbounded.
            if (value > kMaxSendDelayMs) {
                logs::Write("usb: the kit's send delay of " + std::to_string(value) +
                            " ms capped at " + std::to_string(kMaxSendDelayMs) + " ms");
            }
            // The cap applies before the base is added: 300 gives a delay of 310 ms, and 5000
            // gives 1010 ms.
            m_sendDelay = std::min(value, kMaxSendDelayMs) + kSendDelayBaseMs;
        } else {
            // Kept apart from the queue, so that the link driver's receive
            // thread cannot take the reply from the version read.
            std::lock_guard<std::mutex> guard(m_versionLock);
            m_version = static_cast<WORD>(value);
        }
        // Nothing was queued, so the message pump is woken instead of the receiver being notified.
        msg::WakePump();
        return;
    }
    // Other packets that start with 0x00 have no length byte to cut by, so they are queued at the
    // length the read gave.
    m_queue->Push(packet, length);
    NotifyReceived();
}

void CUsbPort::ReadThread() {
    BYTE packet[kReadSize];
    while (!m_reader.StopRequested()) {
        const int length = m_device->WaitRead(packet, kReadSize);
        // Checked again after the wait, because Close wakes the read to stop it; a packet that
        // arrives with the stop is dropped.
        if (m_reader.StopRequested()) {
            break;
        }
        if (length > 0) {
            HandlePacket(packet, length);
        } else if (length < 0) {
            // A failed pipe (the kit going away) fails again at once.
            clk::Sleep(kPollMs);
        }
    }
}
