#pragma once
// What the link driver needs of a transport to the interface kit: the serial
// port or the USB kit. Each owns its read thread and its frame queue.
#include <functional>
#include <mutex>

#include "platform/core/types.h"

class CLinkTransport {
public:
    virtual ~CLinkTransport() = default;
    // Writes one frame; 0 or the transport's negative code.
    virtual int Send(const BYTE* frame, int length) = 0;
    // The transport's code for a write that failed, also given for a frame
    // refused before it was written.
    virtual int WriteError() const = 0;
    // Takes the oldest received frame (or kit packet) into buffer, which holds
    // CPacketQueue::kEntrySize bytes; its length, 0 when none, negative when
    // the transport is not open.
    virtual int Receive(BYTE* buffer) = 0;
    // Stops the read thread and closes the line; 0 or a negative code.
    virtual int Close() = 0;
    // Resets the link: a DTR pulse sequence on serial, the kit's reset frame
    // on USB.
    virtual void ResetLink() = 0;
    // The USB kit speaks its own control frames, answers no attention
    // request and can be unplugged; the driver treats it apart.
    virtual bool IsUsb() const { return false; }
    // USB: 1 invalid handle, 2 not ready (unplugged), 3 ready.
    virtual int GetPipeState() { return 3; }
    // USB: takes the kit's firmware version reply (00 60 13 hi lo), which the
    // read thread keeps apart from the frames; false while none has come.
    virtual bool TakeKitVersion(WORD* /*version*/) { return false; }
    // Serial: the line hung up (a USB-serial adapter pulled); nothing more
    // will come over it.
    virtual bool IsLineLost() const { return false; }

    // The link driver's receive thread sleeps until the read thread calls
    // this: a frame was queued, a kit reply kept, or the line was lost.
    void SetReceiveNotify(std::function<void()> notify) {
        std::lock_guard<std::mutex> guard(m_notifyLock);
        m_notify = std::move(notify);
    }

protected:
    void NotifyReceived() {
        std::lock_guard<std::mutex> guard(m_notifyLock);
        if (m_notify) {
            m_notify();
        }
    }

private:
    std::mutex m_notifyLock;
    std::function<void()> m_notify;
};
