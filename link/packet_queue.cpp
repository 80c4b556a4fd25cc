/*
 * A ring of fixed slots under one mutex. m_read is the oldest entry and m_write the next free
 * slot; when they are equal the ring is empty, so it holds at most 255 entries. m_keyed mirrors
 * the first bytes of the entries held, and whatever adds or removes an entry must adjust it too.
 */
#include "link/packet_queue.h"

#include <cstring>

CPacketQueue::CPacketQueue() {
    std::memset(m_lengths, 0, sizeof m_lengths);
    std::memset(m_slots, 0, sizeof m_slots);
}

void CPacketQueue::Push(const BYTE* data, int length) {
    if (data == nullptr || length < 1 || length > kEntrySize) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(m_slots[m_write], data, static_cast<size_t>(length));
    m_lengths[m_write] = static_cast<BYTE>(length);
    ++m_keyed[data[0]];
    m_write = (m_write + 1) % kSlots;
    // With m_read at 0 and m_write at 255, the push wraps m_write to 0; entry 0 is dropped and 255
    // remain.
    if (m_write == m_read) {
        // The ring keeps one slot free: the oldest entry makes room.
        --m_keyed[m_slots[m_read][0]];
        m_read = (m_read + 1) % kSlots;
    }
}

void CPacketQueue::PushFront(const BYTE* data, int length) {
    if (data == nullptr || length < 1 || length > kEntrySize) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Adding kSlots first keeps the index from going negative: m_read 0 gives slot 255.
    const int before = (m_read + kSlots - 1) % kSlots;
    if (before == m_write) {
        return;
    }
    std::memcpy(m_slots[before], data, static_cast<size_t>(length));
    m_lengths[before] = static_cast<BYTE>(length);
    ++m_keyed[data[0]];
    m_read = before;
}

int CPacketQueue::Pop(BYTE* buffer, BYTE key1, BYTE key2) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_read == m_write) {
        return 0;
    }
    int found = m_read;
    if (key1 != kAnyKey && key2 != kAnyKey) {
        if (m_keyed[key1] == 0 && m_keyed[key2] == 0) {
            return 0;
        }
        while (found != m_write && m_slots[found][0] != key1 && m_slots[found][0] != key2) {
            found = (found + 1) % kSlots;
        }
        if (found == m_write) {
            return 0;
        }
    }
    const int length = m_lengths[found];
    std::memcpy(buffer, m_slots[found], static_cast<size_t>(length));
    --m_keyed[m_slots[found][0]];
    // Close the gap: the older entries move one slot towards the found one,
    // so the rest keep their order.
    for (int slot = found; slot != m_read;) {
        const int older = (slot + kSlots - 1) % kSlots;
        std::memcpy(m_slots[slot], m_slots[older], kEntrySize);
        m_lengths[slot] = m_lengths[older];
        slot = older;
    }
    // With m_read 3 and the entry found in slot 5, slot 4 has moved to 5 and 3 to 4, so reading
    // goes on from 4.
    m_read = (m_read + 1) % kSlots;
    return length;
}

void CPacketQueue::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_write = 0;
    m_read = 0;
    std::memset(m_keyed, 0, sizeof m_keyed);
    std::memset(m_lengths, 0, sizeof m_lengths);
    std::memset(m_slots, 0, sizeof m_slots);
}

BOOL CPacketQueue::IsEmpty() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_read == m_write ? TRUE : FALSE;
}

int CPacketQueue::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    // The added kSlots covers a wrapped ring: m_write 2 and m_read 250 give 8.
    return (m_write - m_read + kSlots) % kSlots;
}
