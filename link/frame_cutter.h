#pragma once
// Cuts link frames out of a serial byte stream: [L][0x00 or 0x60][L-1 bytes].
// Garbage is dropped a byte or two at a time until a plausible length byte
// and second byte are seen; a frame is pushed only once all of it is there.
#include "platform/core/types.h"

class CPacketQueue;

class CFrameCutter {
public:
    // Longest frame: a length byte of at most 0x40 and the bytes it counts.
    static constexpr int kMaxFrame = 65;

    // Takes the bytes in arrival order; each complete frame is pushed into
    // queue whole. Bytes may come in any pieces: the result depends only on
    // the stream. Returns how many frames were pushed.
    int Feed(const BYTE* bytes, int count, CPacketQueue& queue);
    // Forgets a frame in hand.
    void Reset() { m_collected = 0; }
    int Collected() const { return m_collected; }

private:
    BYTE m_frame[kMaxFrame] = {};
    int m_collected = 0;
};
