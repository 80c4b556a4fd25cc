#pragma once
// The one link object of the application: opens the transport, frames the
// requests, and on its receive thread sorts what the units send: attention
// answers set attendance bits, replies wait in the frame queue for the
// command object that asked, reports become WM_USER messages to the notify
// window, their long payloads kept in the event store under a key.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "link/event_store.h"
#include "link/link_transport.h"
#include "link/packet_queue.h"
#include "link/worker_thread.h"
#include "platform/core/sync.h"
#include "platform/core/types.h"

class CSerialLogDlg;

class CommDriver {
public:
    static constexpr int kErrNoTransport = -10101;
    static constexpr int kErrOpen = -10102;
    static constexpr int kErrThread = -10103;
    static constexpr int kErrNoUnit = -10105;
    static constexpr int kErrNotOpen = -10106;

    static constexpr int kPortUsb = 10;
    static constexpr int kThreadStartTimeoutMs = 5000;
    static constexpr int kPassMs = 10;
    static constexpr int kDispatchPerPass = 10;
    static constexpr int kPresenceBeforeMs = 500;
    static constexpr int kPresenceAfterMs = 1500;
    static constexpr int kAttentionDelayMs = 500;
    static constexpr int kKitVersionTimeoutMs = 5000;
    static constexpr int kKeyModulus = 32000;
    // Receive() buffers: the length byte and the longest payload.
    static constexpr int kReceiveBufferSize = 1 + CPacketQueue::kEntrySize;

    // Makes the transport for a port: 1 to 4 serial, 10 USB. Sets *result to
    // 0 or the transport's code; nullptr when there is none for the port.
    using TransportFactory = std::function<std::unique_ptr<CLinkTransport>(int port, int* result)>;
    // Tests put a transport of their own in place; an empty one restores the
    // real ports.
    static void SetTransportFactory(TransportFactory factory);

    // logLevel: 0 no logging, 1 "SerialLog.txt", 2 the file and the window.
    explicit CommDriver(int logLevel);
    virtual ~CommDriver();
    CommDriver(const CommDriver&) = delete;
    CommDriver& operator=(const CommDriver&) = delete;

    int Open(int port);
    // Opens on a transport at hand, without a receive thread: whoever
    // attaches runs the thread's steps (HandleReceived, DispatchQueued)
    // itself. The components' fuzz target drives the link this way, with no
    // thread to wait for.
    void Attach(std::unique_ptr<CLinkTransport> transport);
    int CheckPresence();
    int SendAttention();
    int Close();
    // request: [count][address][opcode][arguments], length = count + 1.
    int Send(const BYTE* request, int length);
    // buffer (kReceiveBufferSize): [payload length][address][code][data...].
    int Receive(BYTE* buffer, BYTE key1, BYTE key2);
    // Virtual so that a test can make a receive pass land wherever the
    // counter rises.
    virtual void EnterWait(int phase);
    // buffer holds DeviceEvent::kMaxData bytes.
    int GetEventData(WORD key, BYTE* buffer);
    // Removes a payload that nobody fetched; quietly nothing when it has been
    // fetched already. Whether it was still stored.
    bool DropEventData(WORD key);
    int GetAttendFlags() const { return m_attendFlags; }
    void SetNotifyMode(int mode) { m_notifyMode = mode; }
    void SetNotifyClasses(BYTE mask) { m_notifyClasses = mask; }
    void SetNotifyWindow(HWND window) { m_notifyWindow = window; }
    void ResetLink();
    void SetUsbFlag(int flag);
    int GetKitVersion(WORD* out);
    int OnDeviceChange(UINT event, std::uintptr_t data);
    int IsOpen() const { return m_linkOpen; }
    int MarkClosed();
    void LogFrame(const BYTE* bytes, int length);

    // Read by the command objects and the device objects.
    int IsAborted() const { return m_aborted; }
    int GetWaitCounter() const { return m_waitCounter; }
    int GetLogLevel() const { return m_logLevel; }
    CSerialLogDlg* GetMonitor() const { return m_monitor.get(); }
    int GetModelIndex() const { return m_modelIndex; }
    void SetModelIndex(int index) { m_modelIndex = index; }
    int GetConfiguration() const { return m_configuration; }
    void SetConfiguration(int configuration) { m_configuration = configuration; }
    int GetPort() const { return m_port; }
    bool HasTransport() const { return m_transport != nullptr; }

    // The receive thread's steps, public so that tests and the fuzzer can
    // drive them without a line. One received frame or USB packet: strips it
    // and queues or dispatches the payload. false when the pass must stop
    // taking from this transport (an MD 0xD8 handled at once).
    bool HandleReceived(const BYTE* frame, int length);
    // The transport's read thread has queued frames. While a command object
    // waits, each frame that only goes into the frame queue is put there at
    // once and the waiting pump woken, so that a reply does not also wait for
    // the receive thread to wake; the first frame handled otherwise (an
    // attention answer, a report dispatched at once) and all behind it are
    // left to the receive thread, in order.
    void OnFramesQueued();
    // Takes the oldest queued payload of any address and dispatches it; the
    // reports a reply wait held back go first.
    void DispatchQueued();
    // Whether payloads wait for DispatchQueued.
    bool HasQueued();
    // A report of the unit a reply wait took from the queue but does not
    // want: kept apart, so that no later wait takes it for its reply, and
    // dispatched once no wait holds the link.
    void HoldForDispatch(const BYTE* payload, int length);
    // A frame a wait nested in another one took but does not want: back at
    // the head of the queue, for the enclosing wait.
    void Requeue(const BYTE* payload, int length);
    // payload: [address][code][data...].
    void Dispatch(const BYTE* payload, int length);

private:
    // A fresh link on the transport: no attendance, open, nothing queued.
    void BeginReceiving();
    void ReceiveThread();
    // The next frame from the transport, the one the read thread left first;
    // under m_takeLock.
    int TakeFrame(BYTE* frame);
    // Whether HandleReceived would only queue the frame (or drop it).
    bool OnlyQueues(const BYTE* frame, int length) const;
    // [length + 1][0x00][0x60][address...]; returns the frame length.
    static int BuildFrame(const BYTE* request, int length, BYTE* frame);
    // The payload of a frame ([address][code][data]): its length, 0 when the
    // frame carries none.
    static int StripFrame(const BYTE* frame, int length, const BYTE** payload);
    void OnClassEvent(const BYTE* payload, int length, BYTE classBit);
    void OnCdEvent(const BYTE* payload, int length);
    void OnMdEvent(const BYTE* payload, int length);
    void OnAuxEvent(const BYTE* payload, int length);
    void OnSystemEvent(const BYTE* payload, int length);
    void OnTunerEvent(const BYTE* payload, int length);
    void OnTimerEvent(const BYTE* payload, int length);
    void OnAttend(const BYTE* payload, int length);
    // data holds the bytes the frame carried (available); the report's
    // table length says how many travel, missing ones as 0.
    void PostNotification(BYTE address, BYTE code, const BYTE* data, int available, int length);

    std::atomic<int> m_aborted{0};
    int m_modelIndex = -1;
    const int m_logLevel;
    std::unique_ptr<CSerialLogDlg> m_monitor;
    int m_configuration = 0;
    std::atomic<int> m_waitCounter{1};
    std::unique_ptr<CLinkTransport> m_transport;
    CPacketQueue m_queue;
    CPacketQueue m_held;
    // One thread at a time takes frames from the transport and handles them,
    // so they are handled in the order they came; the receive thread also
    // dispatches the queue under it, so that it never takes for a report a
    // reply the read thread has just queued for a wait.
    std::mutex m_takeLock;
    // A frame the read thread took but left to the receive thread.
    BYTE m_left[CPacketQueue::kEntrySize] = {};
    int m_leftLength = 0;
    std::atomic<int> m_notifyMode{0};
    std::atomic<BYTE> m_notifyClasses{0};
    int m_port = 0;
    short m_nextKey = 0;
    EventStore m_events;
    CWorkerThread m_receiver;
    // Wakes the receive thread: set by the transport's read thread, by the
    // end of a wait and by closing.
    synch::NamedEvent m_wake;
    std::atomic<int> m_attendFlags{0};
    std::atomic<HWND> m_notifyWindow{nullptr};
    std::atomic<int> m_linkOpen{0};
};
