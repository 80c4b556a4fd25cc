/*
 * Carries requests to the audio units over a serial or USB transport and sorts what comes back.
 * Send wraps a request in a frame; the receive notice and the receive thread strip incoming frames
 * and put most of them in m_queue. From there a waiting command takes its reply through Receive,
 * or, when no wait runs, the thread dispatches them at a set pace as messages to the notify
 * window. m_waitCounter decides between the two: above 0 the thread may dispatch, at 0 or below a
 * wait owns the queue. m_takeLock keeps frames in order between the two readers.
 */
#include "link/comm_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "link/link_ui.h"
#include "link/notify_table.h"
#include "link/serial_log_dlg.h"
#include "link/serial_port.h"
#include "link/usb_port.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"

namespace {

constexpr UINT kMsgNotify = WM_USER;
constexpr UINT kMsgQuit = WM_USER + 13;
constexpr UINT kMsgEndDialog = WM_USER + 15;
constexpr UINT kDeviceTreeChanged = 7;
constexpr BYTE kTimerProgramReport = 0xD3;
constexpr int kTimerProgramBytes = 12;
constexpr int kMaxRequest = 63;  // so that the frame's length byte stays within 0x40

// Guards g_factory, which may be set on one thread while another opens a port.
std::mutex g_factoryLock;
CommDriver::TransportFactory g_factory;

// A null return has two meanings: with a nonzero result the port failed to open, with result 0 the
// number names no port. Open refuses only the first; in the second case it goes on without a
// transport, and Send answers kErrNoTransport.
std::unique_ptr<CLinkTransport> MakeRealTransport(int port, int* result) {
    *result = 0;
    if (port >= 1 && port <= 4) {
        auto serial = std::make_unique<CSerialPort>();
        *result = serial->Open(port);
        if (*result != 0) {
            return nullptr;
        }
        return serial;
    }
    if (port == CommDriver::kPortUsb) {
        auto usb = std::make_unique<CUsbPort>();
        *result = usb->Open();
        if (*result != 0) {
            return nullptr;
        }
        return usb;
    }
    return nullptr;
}

std::unique_ptr<CLinkTransport> MakeTransport(int port, int* result) {
    CommDriver::TransportFactory factory;
    {
        // The factory is copied out under the lock and called after it is released, so a slow open
        // does not block SetTransportFactory.
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(port, result) : MakeRealTransport(port, result);
}

// The condition is constantly false, so the wait lasts the full time while messages are still
// handled.
void PumpFor(int ms) {
    msg::GetPump().WaitWhilePumping([] { return false; }, ms);
}

struct AttendBit {
    BYTE address;
    int bit;
};
// One bit per answering address, gathered in m_attendFlags: answers from 0x98 and 0xC8 leave
// 0x011.
constexpr AttendBit kAttendBits[] = {
    {0x98, 0x001}, {0xB8, 0x002}, {0xB9, 0x004}, {0xAC, 0x008}, {0xC8, 0x010},
    {0xCB, 0x020}, {0xC9, 0x040}, {0xCA, 0x080}, {0x48, 0x100}, {0x58, 0x200},
};

}  // namespace

// Takes effect at the next Open; an empty factory brings back the real ports.
void CommDriver::SetTransportFactory(TransportFactory factory) {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

CommDriver::CommDriver(int logLevel) : m_logLevel(logLevel) {
    if (m_logLevel != 0) {
        m_monitor = std::make_unique<CSerialLogDlg>();
        m_monitor->Show();
    }
}

CommDriver::~CommDriver() {
    if (m_receiver.IsStarted()) {
        Close();
    }
    // A transport without a thread (a failed thread start) still closes.
    m_receiver.Stop([this] { m_wake.Set(); });
    // The transport goes before the monitor: its receive notice can reach LogFrame, which writes
    // to the monitor.
    m_transport.reset();
    m_monitor.reset();
}

int CommDriver::Open(int port) {
    // A retry of the connection step: the exclusive port must not be opened
    // twice, so the old transport and its thread go first.
    if (m_transport || m_receiver.IsStarted()) {
        Close();
    }
    m_port = port;
    int result = 0;
    std::unique_ptr<CLinkTransport> transport = MakeTransport(port, &result);
    if (!transport && result != 0) {
        return kErrOpen;
    }
    m_transport = std::move(transport);
    // Cleared before the notice is set and the thread starts, since both fill these queues;
    // clearing later could throw away frames that had already arrived.
    BeginReceiving();
    if (m_transport) {
        m_transport->SetReceiveNotify([this] { OnFramesQueued(); });
    }
    if (m_receiver.Start(
            "Comm Thead Start", [this] { ReceiveThread(); }, kThreadStartTimeoutMs)) {
        return 0;
    }
    LinkMessageBox(cp932::FromUtf8("Comm通信スレッドが起動できません"), kLinkBoxStop);
    return kErrThread;
}

// Takes over a transport that is already made. Unlike Open it sets no receive notice and starts no
// thread. Whatever is not USB, a null transport included, is recorded as port 1.
void CommDriver::Attach(std::unique_ptr<CLinkTransport> transport) {
    if (m_transport || m_receiver.IsStarted()) {
        Close();
    }
    m_transport = std::move(transport);
    m_port = m_transport && m_transport->IsUsb() ? kPortUsb : 1;
    BeginReceiving();
}

void CommDriver::BeginReceiving() {
    m_attendFlags = 0;
    m_linkOpen = 1;
    m_queue.Clear();
    m_held.Clear();
    // Zero marks m_left as empty, so a frame parked on the previous link is not handled on this
    // one.
    m_leftLength = 0;
}

// Nonzero flags mean that at least one address of kAttendBits has answered since BeginReceiving,
// so an answer that came before this call counts as well.
int CommDriver::CheckPresence() {
    PumpFor(kPresenceBeforeMs);
    SendAttention();
    PumpFor(kPresenceAfterMs);
    return m_attendFlags != 0 ? 0 : kErrNoUnit;
}

int CommDriver::SendAttention() {
    clk::Sleep(kAttentionDelayMs);
    // Only a serial link is asked this way; over USB nothing is sent. Send drops the first byte
    // and frames the rest, so kFirst goes out as 04 00 60 0A F0, the same bytes as kAgain in
    // OnAttend.
    if (m_transport && !m_transport->IsUsb()) {
        static constexpr BYTE kFirst[] = {0x03, 0x0A, 0xF0};
        static constexpr BYTE kSecond[] = {0x03, 0xCF, 0xF0};
        Send(kFirst, sizeof kFirst);
        Send(kSecond, sizeof kSecond);
    }
    return 0;
}

// The order matters. Notifications are switched off first, then waits are released and the stop is
// requested. The USB closing frame needs the transport still open, and the transport is closed
// only after the thread has been stopped, because the thread uses it.
int CommDriver::Close() {
    m_notifyMode = 0;
    MarkClosed();
    m_receiver.RequestStop();
    if (m_transport && m_transport->IsUsb()) {
        static constexpr BYTE kClosing[] = {0x00, 0x60, 0x02};
        m_transport->Send(kClosing, sizeof kClosing);
    }
    // The thread may be asleep in m_wake.Wait without a time limit, so stopping it needs this
    // wake.
    m_receiver.Stop([this] { m_wake.Set(); });
    if (m_transport) {
        m_transport->Close();
        m_transport.reset();
    }
    return 0;
}

// The request's first byte is replaced by the header, whose length byte counts everything after
// itself. A request of 3 bytes gives length byte 4 and a frame of 5 bytes, so frame must have room
// for length + 2.
int CommDriver::BuildFrame(const BYTE* request, int length, BYTE* frame) {
    frame[0] = static_cast<BYTE>(length + 1);
    frame[1] = 0x00;
    frame[2] = 0x60;
    std::memcpy(frame + 3, request + 1, static_cast<size_t>(length - 1));
    return length + 2;
}

int CommDriver::Send(const BYTE* request, int length) {
    // At least 2 bytes, as BuildFrame discards the first; the upper limit also keeps the frame
    // within the local buffer.
    if (request == nullptr || length < 2 || length > kMaxRequest) {
        logs::Write("link: request of " + std::to_string(length) + " bytes not sent");
        return m_transport ? m_transport->WriteError() : kErrNoTransport;
    }
    BYTE frame[kMaxRequest + 2];
    const int frameLength = BuildFrame(request, length, frame);
    // Logged before the transport is looked at, so the monitor also shows requests made without
    // one.
    LogFrame(frame, frameLength);
    if (!m_transport) {
        return kErrNoTransport;
    }
    return m_transport->Send(frame, frameLength);
}

// The payload starts at buffer[1] and buffer[0] holds its length, so the buffer needs one byte
// more than the longest entry. Once the link is marked closed, frames still queued are no longer
// handed out.
int CommDriver::Receive(BYTE* buffer, BYTE key1, BYTE key2) {
    if (!m_linkOpen) {
        return kErrNotOpen;
    }
    const int length = m_queue.Pop(buffer + 1, key1, key2);
    buffer[0] = static_cast<BYTE>(length);
    return length;
}

// Waits nest: from 1, two begins lead to 0 and -1, and two ends back to 0 and 1, and only the last
// end wakes the thread. An end that finds the counter already above 0, because MarkClosed reset it
// during the wait, changes nothing.
void CommDriver::EnterWait(int phase) {
    if (phase == 0) {
        --m_waitCounter;
    } else if (m_waitCounter <= 0) {
        if (++m_waitCounter > 0) {
            m_wake.Set();  // what queued up during the wait is dispatched now
        }
    }
}

// The key is the lParam of a notification with more than four data bytes. Taking the data removes
// it, so a key can be redeemed once.
int CommDriver::GetEventData(WORD key, BYTE* buffer) {
    const int length = m_events.Take(key, buffer);
    if (length < 0) {
        LinkMessageBox(cp932::FromUtf8("デバイスイベントが見つからない"), kLinkBoxPlain);
        return -1;
    }
    return length;
}

// Discards the data of a notification that the caller will not read, without the message box of
// GetEventData.
bool CommDriver::DropEventData(WORD key) {
    BYTE buffer[DeviceEvent::kMaxData];
    return m_events.Take(key, buffer) >= 0;
}

void CommDriver::ResetLink() {
    if (m_transport) {
        m_transport->ResetLink();
    }
}

void CommDriver::SetUsbFlag(int flag) {
    if (m_transport && m_transport->IsUsb()) {
        // A first byte of 0 marks a control frame for the kit itself. It goes straight to the
        // transport, without BuildFrame's header; StripFrame likewise ignores such frames on the
        // way in.
        const BYTE frame[] = {0x00, 0x60, 0x17, static_cast<BYTE>(flag != 0 ? 1 : 0)};
        m_transport->Send(frame, sizeof frame);
    }
}

int CommDriver::GetKitVersion(WORD* out) {
    if (!m_transport || !m_transport->IsUsb()) {
        return -1;
    }
    // Begun after the early return above, so that each begin has its end; until then the thread
    // dispatches nothing queued.
    EnterWait(0);
    // A reply to an earlier request that came too late is not this one's.
    WORD stale = 0;
    m_transport->TakeKitVersion(&stale);
    static constexpr BYTE kAsk[] = {0x00, 0x60, 0x12};
    m_transport->Send(kAsk, sizeof kAsk);
    // The transport keeps the reply apart from the frames, so the receive
    // thread cannot take it and nothing else is taken from the queue here.
    bool got = false;
    msg::GetPump().WaitWhilePumping(
        [&] {
            // A handler run during the wait may have closed the link.
            if (!m_transport) {
                return true;
            }
            got = m_transport->TakeKitVersion(out);
            return got;
        },
        kKitVersionTimeoutMs);
    EnterWait(1);
    return got ? 0 : -1;
}

// Returns 1 only when the change is taken as the loss of the USB link, which here means pipe state
// 2.
int CommDriver::OnDeviceChange(UINT event, std::uintptr_t /*data*/) {
    if (!m_transport || !m_transport->IsUsb() || event != kDeviceTreeChanged) {
        return 0;
    }
    if (m_transport->GetPipeState() != 2) {
        return 0;
    }
    // Marked closed first, so that waits are released and Receive refuses before the window
    // handles the quit message.
    MarkClosed();
    msg::SendMessage(m_notifyWindow, kMsgQuit, 0, 0);
    return 1;
}

// Setting the counter to 1 ends all nested waits at once. The transport and the thread stay until
// Close.
int CommDriver::MarkClosed() {
    m_linkOpen = 0;
    m_waitCounter = 1;
    m_wake.Set();
    return 0;
}

void CommDriver::LogFrame(const BYTE* bytes, int length) {
    if (m_logLevel == 0 || !m_monitor) {
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(static_cast<size_t>(length) * 2 + 2);
    for (int i = 0; i < length; ++i) {
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    line += "\r\n";
    m_monitor->AddLog(line, m_logLevel);
}

void CommDriver::ReceiveThread() {
    BYTE frame[CPacketQueue::kEntrySize];
    bool lossReported = false;
    // The pass that last dispatched, so that passes under load stay kPassMs
    // apart however often frames wake the thread.
    std::uint64_t lastDispatch = clk::Now() - kPassMs;
    for (;;) {
        // Reset before looking, so that a notice arriving meanwhile makes the
        // wait below return at once.
        m_wake.Reset();
        if (m_transport) {
            const bool usb = m_transport->IsUsb();
            bool stopped = false;
            for (;;) {
                if (m_receiver.StopRequested()) {
                    stopped = true;
                    break;
                }
                // Taken anew for each frame and held over both taking and handling it, so
                // OnFramesQueued cannot slip a later frame in between.
                std::lock_guard<std::mutex> guard(m_takeLock);
                const int length = TakeFrame(frame);
                if (length <= 0 || !HandleReceived(frame, length)) {
                    break;
                }
            }
            if (stopped && !usb) {
                break;
            }
            if (!lossReported && m_transport->IsLineLost()) {
                // The line went away under the program, as an unplugged kit does.
                lossReported = true;
                // This also sets m_wake, so the wait at the bottom returns at once for another
                // look.
                MarkClosed();
                msg::WakePump();  // a command object's wait ends now
                if (const HWND window = m_notifyWindow; window != nullptr) {
                    msg::PostMessage(window, kMsgQuit, 0, 0);
                }
            }
        }
        if (m_receiver.StopRequested()) {
            break;
        }
        // No time limit is needed while a wait holds the queue: new frames, the wait's end and a
        // close all set m_wake.
        int waitMs = synch::kInfinite;
        if (m_waitCounter > 0 && (!m_queue.IsEmpty() || !m_held.IsEmpty())) {
            const std::uint64_t since = clk::Now() - lastDispatch;
            if (since >= static_cast<std::uint64_t>(kPassMs)) {
                for (int i = 0; i < kDispatchPerPass; ++i) {
                    // A wait may have begun since the look above, and the read
                    // thread may have queued its reply: looked at again with
                    // the read thread held off, so that no reply is
                    // dispatched as a report.
                    std::lock_guard<std::mutex> guard(m_takeLock);
                    if (m_waitCounter <= 0) {
                        break;
                    }
                    DispatchQueued();
                }
                lastDispatch = clk::Now();
                if (!m_queue.IsEmpty() || !m_held.IsEmpty()) {
                    waitMs = kPassMs;
                }
            } else {
                // Only the rest of the interval: were kPassMs 100 with 30 ms gone, the thread
                // would sleep 70.
                waitMs = kPassMs - static_cast<int>(since);
            }
        }
        // Asleep until a frame comes, a wait ends with frames queued, the
        // link closes or the next paced pass is due.
        m_wake.Wait(waitMs);
    }
}

// Called by the transport when frames arrive. During a wait it queues replies right here instead
// of leaving them to the receive thread; outside a wait it only wakes that thread.
void CommDriver::OnFramesQueued() {
    if (m_waitCounter <= 0 && m_transport) {
        std::lock_guard<std::mutex> guard(m_takeLock);
        BYTE frame[CPacketQueue::kEntrySize];
        // The counter is checked again under the lock, since the wait may have ended meanwhile. A
        // parked frame stops the loop, because later frames must not overtake it.
        while (m_leftLength == 0 && m_waitCounter <= 0) {
            const int length = m_transport->Receive(frame);
            if (length <= 0) {
                break;
            }
            if (!OnlyQueues(frame, length)) {
                std::memcpy(m_left, frame, static_cast<size_t>(length));
                m_leftLength = length;
                break;
            }
            HandleReceived(frame, length);
        }
    }
    // The receive thread still looks: at what was left, at a lost line, and
    // at the queue once no wait holds it.
    m_wake.Set();
}

// Call with m_takeLock held. A parked frame is older than anything still in the transport, so it
// goes first.
int CommDriver::TakeFrame(BYTE* frame) {
    if (m_leftLength > 0) {
        const int length = m_leftLength;
        std::memcpy(frame, m_left, static_cast<size_t>(length));
        m_leftLength = 0;
        return length;
    }
    return m_transport->Receive(frame);
}

// Tells whether HandleReceived would do no more than log or queue this frame during a wait. Attend
// answers and the two frames dispatched at once can send or post, so they are left to the receive
// thread. Keep the two methods in step.
bool CommDriver::OnlyQueues(const BYTE* frame, int length) const {
    const BYTE* payload = nullptr;
    const int size = StripFrame(frame, length, &payload);
    if (size == 0) {
        return true;
    }
    if (payload[1] == 0xF0) {
        return false;
    }
    return !(payload[0] == 0xB8 && payload[1] == 0xD8) &&
           !(payload[0] == 0x98 && payload[1] == 0xCD);
}

// The length byte counts two header bytes besides the payload. For 04 00 60 0A F0 the size is 2
// and the payload starts at 0A; with the last byte missing it would be 1, which counts as nothing.
// When 0 is returned, payload is not set.
int CommDriver::StripFrame(const BYTE* frame, int length, const BYTE** payload) {
    if (length < 1 || frame[0] <= 2) {
        return 0;  // kit control frames and empty frames carry nothing
    }
    // Never past the bytes that were received, whatever the length byte says.
    const int size = std::min<int>(frame[0] - 2, length - 3);
    if (size < 2) {
        return 0;  // shorter than [address][code]
    }
    *payload = frame + 3;
    return size;
}

// Returns false to make the receive thread stop taking frames for this pass. The caller holds
// m_takeLock.
bool CommDriver::HandleReceived(const BYTE* frame, int length) {
    LogFrame(frame, length);
    const BYTE* payload = nullptr;
    const int size = StripFrame(frame, length, &payload);
    if (size == 0) {
        return true;
    }
    // Attend answers skip the queue, so CheckPresence sees them whether or not a wait is running.
    if (payload[1] == 0xF0) {
        OnAttend(payload, size);
        return true;
    }
    if (m_waitCounter != 0) {
        m_queue.Push(payload, size);
        // A command object's wait looks at the queue when the pump wakes.
        msg::WakePump();
        return true;
    }
    // A command object waits: these two cannot wait for it.
    if (!m_notifyMode && payload[0] == 0xB8 && payload[1] == 0xD8) {
        Dispatch(payload, size);
        return false;
    }
    if (payload[0] == 0x98 && payload[1] == 0xCD) {
        Dispatch(payload, size);
        return true;
    }
    m_queue.Push(payload, size);
    msg::WakePump();
    return true;
}

void CommDriver::DispatchQueued() {
    BYTE payload[CPacketQueue::kEntrySize];
    // What a wait held back arrived before anything of its unit still queued.
    int length = m_held.Pop(payload, CPacketQueue::kAnyKey, CPacketQueue::kAnyKey);
    if (length <= 0) {
        length = m_queue.Pop(payload, CPacketQueue::kAnyKey, CPacketQueue::kAnyKey);
    }
    if (length > 0) {
        Dispatch(payload, length);
    }
}

bool CommDriver::HasQueued() {
    return !m_held.IsEmpty() || !m_queue.IsEmpty();
}

// For a frame that a wait took but that was not its reply: DispatchQueued empties m_held before it
// turns to m_queue.
void CommDriver::HoldForDispatch(const BYTE* payload, int length) {
    m_held.Push(payload, length);
}

// Back at the front, so the frame keeps its place before those that came later.
void CommDriver::Requeue(const BYTE* payload, int length) {
    m_queue.PushFront(payload, length);
}

void CommDriver::Dispatch(const BYTE* payload, int length) {
    if (length < 2) {
        return;
    }
    if (payload[1] == 0xF0) {
        OnAttend(payload, length);
        return;
    }
    // Bit 0x08 is dropped only for choosing the class: 0x98 and 0x90 both give 0x90. The handlers
    // get the full address, because they test that bit themselves. A class without a branch is
    // ignored.
    const BYTE cls = payload[0] & ~0x08;
    if (cls == 0x02) {
        if (payload[1] == 0xC0) {
            PostNotification(payload[0], payload[1], payload + 2, length - 2, 1);
        }
    } else if (cls >= 0x90 && cls <= 0x95) {
        OnCdEvent(payload, length);
    } else if (cls == 0xA4) {
        OnAuxEvent(payload, length);
    } else if (cls == 0xB0 || cls == 0xB1) {
        OnMdEvent(payload, length);
    } else if (cls == 0xC0) {
        OnSystemEvent(payload, length);
    } else if (cls == 0xC1) {
        OnTunerEvent(payload, length);
    } else if (cls == 0xC2) {
        OnTimerEvent(payload, length);
    }
}

// Passes on only addresses with bit 0x08 set, in classes the program has asked for. The data
// length comes from the notify table rather than the frame, and a negative one means that this
// code is not reported.
void CommDriver::OnClassEvent(const BYTE* payload, int length, BYTE classBit) {
    if ((payload[0] & 0x08) == 0 || (m_notifyClasses & classBit) == 0) {
        return;
    }
    const int dataLength = NotifyDataLength(payload[0], payload[1]);
    if (dataLength >= 0) {
        PostNotification(payload[0], payload[1], payload + 2, length - 2, dataLength);
    }
}

void CommDriver::OnCdEvent(const BYTE* payload, int length) {
    OnClassEvent(payload, length, kNotifyCd);
}

void CommDriver::OnMdEvent(const BYTE* payload, int length) {
    if ((payload[0] & 0x08) == 0) {
        return;
    }
    // Handled before the class filter, so it works even when kNotifyMd is not asked for. In notify
    // mode the dialog message is sent and the quit message posted, so the dialog has been dealt
    // with before the quit is read. Otherwise a USB link gets the code echoed.
    if (payload[1] == 0xD8) {
        const HWND window = m_notifyWindow;
        if (m_notifyMode) {
            if (window != nullptr) {
                msg::SendMessage(window, kMsgEndDialog, 0, 0);
                msg::PostMessage(window, kMsgQuit, 0, 0);
            }
        } else if (m_transport && m_transport->IsUsb()) {
            const BYTE echo[] = {payload[0], payload[1],
                                 static_cast<BYTE>(length > 2 ? payload[2] : 0)};
            m_transport->Send(echo, sizeof echo);
        }
        return;
    }
    OnClassEvent(payload, length, kNotifyMd);
}

void CommDriver::OnAuxEvent(const BYTE* payload, int length) {
    OnClassEvent(payload, length, kNotifyAux);
}

void CommDriver::OnSystemEvent(const BYTE* payload, int length) {
    // Must come before m_aborted is set, or PostNotification would drop this very notice.
    OnClassEvent(payload, length, kNotifySystem);
    if (payload[1] == 0x2F && (payload[0] & 0x08) != 0 && (m_notifyClasses & kNotifySystem) != 0) {
        // The system is switching off: nothing more is posted, waits end.
        m_aborted = 1;
        msg::WakePump();
    }
}

void CommDriver::OnTunerEvent(const BYTE* payload, int length) {
    OnClassEvent(payload, length, kNotifyTuner);
}

void CommDriver::OnTimerEvent(const BYTE* payload, int length) {
    // A program report short of its twelve bytes would be stored with made-up
    // zeros over the unit's program.
    if ((payload[0] & 0x08) != 0 && (m_notifyClasses & kNotifyTimer) != 0 &&
        payload[1] == kTimerProgramReport && length - 2 < kTimerProgramBytes) {
        logs::Write("link: timer program report of " + std::to_string(length - 2) +
                    " bytes dropped, it carries twelve");
        return;
    }
    OnClassEvent(payload, length, kNotifyTimer);
}

void CommDriver::OnAttend(const BYTE* payload, int /*length*/) {
    const BYTE address = payload[0];
    // This address sets no flag; on a serial link it is answered with the first attention frame
    // again. The bytes are already framed, so they bypass Send.
    if (address == 0xCF) {
        if (m_transport && !m_transport->IsUsb()) {
            static constexpr BYTE kAgain[] = {0x04, 0x00, 0x60, 0x0A, 0xF0};
            m_transport->Send(kAgain, sizeof kAgain);
        }
        return;
    }
    for (const AttendBit& entry : kAttendBits) {
        if (entry.address == address) {
            m_attendFlags |= entry.bit;
        }
    }
    if (m_logLevel != 0 && m_monitor) {
        char line[32];
        std::snprintf(line, sizeof line, "### Attend %02x ###\r\n", address);
        m_monitor->AddLog(line, m_logLevel);
    }
}

void CommDriver::PostNotification(BYTE address, BYTE code, const BYTE* data, int available,
                                  int length) {
    if (m_aborted || !m_notifyMode) {
        return;
    }
    // A short frame: the bytes it lacks count as 0.
    BYTE bytes[DeviceEvent::kMaxData] = {};
    // First the length is held to the buffer, then the copy to that length, so neither a long
    // table entry nor a long frame can overrun bytes.
    length = std::clamp(length, 0, DeviceEvent::kMaxData);
    std::memcpy(bytes, data, static_cast<size_t>(std::clamp(available, 0, length)));
    // Address 0xC8 with code 0x2F becomes 0xC82F.
    const WPARAM wParam = static_cast<WPARAM>(address) * 256 + code;
    LPARAM lParam = 0;
    // Up to four bytes travel in lParam itself, lowest byte first: 01 02 becomes 0x0201. Longer
    // data is stored in m_events and lParam carries its key, so the receiver must know from the
    // address and code which of the two it got.
    if (length <= 4) {
        DWORD value = 0;
        for (int i = length - 1; i >= 0; --i) {
            value = (value << 8) | bytes[i];
        }
        lParam = static_cast<LPARAM>(value);
    } else {
        const short key = m_nextKey;
        m_nextKey = static_cast<short>((key + 1) % kKeyModulus);
        // Stored before the message is posted, so the window finds the data however soon it asks.
        m_events.Add(bytes, length, static_cast<WORD>(key));
        lParam = key;
    }
    if (const HWND window = m_notifyWindow; window != nullptr) {
        msg::PostMessage(window, kMsgNotify, wParam, lParam);
    }
}
