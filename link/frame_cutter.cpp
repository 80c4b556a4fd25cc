#include "link/frame_cutter.h"

#include <algorithm>
#include <cstring>

#include "link/packet_queue.h"

int CFrameCutter::Feed(const BYTE* bytes, int count, CPacketQueue& queue) {
    int at = 0;
    int pushed = 0;
    while (at < count) {
        if (m_collected == 0) {
            const BYTE length = bytes[at++];
            if (length == 0 || length > 0x40) {
                continue;  // not a length byte: look again at the next one
            }
            m_frame[0] = length;
            m_collected = 1;
            continue;
        }
        if (m_collected == 1) {
            const BYTE second = bytes[at++];
            if (second != 0x00 && second != 0x60) {
                m_collected = 0;  // a bad second byte costs both bytes
                continue;
            }
            m_frame[1] = second;
            m_collected = 2;
        }
        const int total = m_frame[0] + 1;
        if (m_collected >= total) {
            m_collected = 0;  // L = 1: a frame with nothing after its header
            continue;
        }
        const int take = std::min(count - at, total - m_collected);
        std::memcpy(m_frame + m_collected, bytes + at, static_cast<size_t>(take));
        m_collected += take;
        at += take;
        if (m_collected == total) {
            queue.Push(m_frame, total);
            m_collected = 0;
            ++pushed;
        }
    }
    return pushed;
}
