#pragma once
// The ring of received frames between the link's threads: a transport's read
// thread pushes what it cut from the line, the link driver takes it.
#include <mutex>

#include "platform/core/types.h"

class CPacketQueue {
public:
    // The largest entry: a length byte of at most 64 and the bytes it counts.
    static constexpr int kEntrySize = 65;
    static constexpr int kSlots = 256;
    // Pop with this as either key takes the oldest entry whatever its key.
    static constexpr BYTE kAnyKey = 0xFF;

    CPacketQueue();
    virtual ~CPacketQueue() = default;
    CPacketQueue(const CPacketQueue&) = delete;
    CPacketQueue& operator=(const CPacketQueue&) = delete;

    // Appends a copy of length (1 to 65) bytes; a full ring drops its oldest
    // entry. Other lengths are refused, so a slot is never overrun.
    void Push(const BYTE* data, int length);
    // Puts an entry back before the oldest one; a full ring keeps what it
    // holds instead.
    void PushFront(const BYTE* data, int length);
    // Takes the oldest entry (a key is 0xFF) or the oldest whose first byte is
    // key1 or key2 into buffer (kEntrySize bytes); its length, 0 when none.
    int Pop(BYTE* buffer, BYTE key1, BYTE key2);
    void Clear();
    BOOL IsEmpty();
    // Entries held; for tests and the monitor.
    int Count();

private:
    std::mutex m_lock;
    int m_write = 0;
    int m_read = 0;
    BYTE m_lengths[kSlots];
    BYTE m_slots[kSlots][kEntrySize];
    // Entries held for each first byte: a keyed Pop with none of its keys
    // held answers at once instead of looking through the others.
    int m_keyed[256] = {};
};
