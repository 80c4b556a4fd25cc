/*
 * Carries frames over a serial device. Open prepares the device, queue, cutter and send lock and
 * then starts the read thread, which feeds incoming bytes through the cutter into the queue and
 * notifies the receiver. Receive only pops from that queue, and Send writes straight to the
 * device.
 */
#include "link/serial_port.h"

#include <cstring>
#include <new>

#include "link/link_ui.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    if (IsOpen()) {
        Close();
    }
}

int CSerialPort::Open(int port) {
    if (IsOpen()) {
        Close();
    }
    const std::string path = dev::SerialDevicePath(port);
    if (path.empty()) {
        return kErrPort;
    }
    if (const int err = m_device.Open(path); err != 0) {
        logs::Write("serial: cannot open " + path + ": " + std::strerror(-err));
        return kErrOpen;
    }
    try {
        m_queue = std::make_unique<CPacketQueue>();
    } catch (const std::bad_alloc&) {
        m_device.Close();
        return kErrNoQueue;
    }
    // The cutter and the lost flag are reset before the reader starts, because its thread uses
    // both from then on.
    m_cutter.Reset();
    m_lineLost = false;
    m_sendLock.Create("Send Mutex");
    m_device.ClearWake();
    if (m_reader.Start(
            "Read Thead Start", [this] { ReadThread(); }, kThreadStartTimeoutMs)) {
        return 0;
    }
    LinkMessageBox(cp932::FromUtf8("通信スレッドが起動できません"), kLinkBoxStop);
    return kErrThread;
}

int CSerialPort::Close() {
    if (!IsOpen()) {
        return kErrNotOpen;
    }
    // The read thread uses the device and the queue without checking them, so it must have ended
    // before either goes. The wake gets it out of a blocked wait.
    m_reader.Stop([this] {
        m_device.PurgeInput();
        m_device.Wake();
    });
    m_device.Close();
    m_queue.reset();
    m_sendLock.Release();
    return 0;
}

int CSerialPort::Send(const BYTE* frame, int length) {
    if (!IsOpen() || !m_sendLock.IsCreated()) {
        return kErrNotOpen;
    }
    return m_sendLock.Run(kSendLockTimeoutMs, kErrSendLock, [&] {
        // The pause is inside the lock, so it precedes each frame even when several threads send.
        clk::Sleep(kSendDelayMs);
        return m_device.Write(frame, length, kWriteTimeoutMs) == 0 ? 0 : kErrWrite;
    });
}

int CSerialPort::Receive(BYTE* buffer) {
    if (!IsOpen() || !m_queue) {
        return kErrNotOpen;
    }
    return m_queue->Pop(buffer, CPacketQueue::kAnyKey, 0x00);
}

void CSerialPort::ResetLine() {
    // A pseudo-terminal has no DTR: the calls fail and the timing stays.
    m_device.SetDtr(false);
    for (int i = 0; i < 3; ++i) {
        clk::Sleep(kDtrStepMs);
        m_device.SetDtr(true);
        clk::Sleep(kDtrStepMs);
        m_device.SetDtr(false);
    }
    clk::Sleep(kDtrSettleMs);
}

void CSerialPort::ReadThread() {
    BYTE chunk[4096];
    while (!m_reader.StopRequested()) {
        const int ready = m_device.WaitReadable();
        if (ready == dev::SerialDevice::kWaitHungUp) {
            // A hung-up tty stays hung up: the line is lost, not to be read.
            logs::Write("serial: the line hung up");
            // Set before the notice, so that a receiver woken by it already finds the line lost.
            m_lineLost = true;
            NotifyReceived();
            break;
        }
        if (ready <= 0) {
            continue;  // woken to stop, or a failed wait (after its pause): look again
        }
        int waiting = m_device.BytesWaiting();
        bool queued = false;
        while (waiting > 0 && !m_reader.StopRequested()) {
            // One read takes at most 4096 bytes: with 5000 waiting, a full first read leaves 904
            // for the next.
            const int got = m_device.Read(chunk, std::min<int>(waiting, sizeof chunk));
            if (got <= 0) {
                break;
            }
            // Feed stands left of the || so that it runs for each chunk; the other way round, a
            // true queued would skip it and lose the bytes.
            queued = m_cutter.Feed(chunk, got, *m_queue) > 0 || queued;
            waiting -= got;
        }
        // One notice can stand for several queued frames.
        if (queued) {
            NotifyReceived();
        }
    }
}
