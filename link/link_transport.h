#pragma once
// What the link driver needs of a transport to the interface kit: the serial
// port or the USB kit. Each owns its read thread and its frame queue.
#include "platform/core/types.h"

class CLinkTransport {
public:
    virtual ~CLinkTransport() = default;
    // Writes one frame; 0 or the transport's negative code.
    virtual int Send(const BYTE* frame, int length) = 0;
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
};
