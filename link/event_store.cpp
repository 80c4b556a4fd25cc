/*
 * Keeps payloads packed at the front of one array in arrival order, so index 0 is the oldest; one
 * mutex guards both array and count.
 */
#include "link/event_store.h"

#include <algorithm>
#include <cstring>

void EventStore::Add(const BYTE* data, int length, WORD key) {
    // A negative length becomes 0, since the size_t cast below would turn it huge.
    length = std::clamp(length, 0, DeviceEvent::kMaxData);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count == kCapacity) {
        std::move(m_entries + 1, m_entries + kCapacity, m_entries);
        --m_count;
    }
    DeviceEvent& entry = m_entries[m_count++];
    entry = DeviceEvent{};
    entry.key = key;
    entry.length = static_cast<BYTE>(length);
    if (length > 0) {
        std::memcpy(entry.data, data, static_cast<size_t>(length));
    }
}

int EventStore::Take(WORD key, BYTE* buffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Add accepts duplicate keys, so scanning from the front hands out the oldest match first.
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].key != key) {
            continue;
        }
        const int length = m_entries[i].length;
        std::memcpy(buffer, m_entries[i].data, static_cast<size_t>(length));
        // Closing the gap keeps arrival order: taking index 1 of 3 moves entry 2 down and blanks
        // slot 2.
        std::move(m_entries + i + 1, m_entries + m_count, m_entries + i);
        m_entries[--m_count] = DeviceEvent{};
        return length;
    }
    return -1;
}

void EventStore::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_count = 0;
    std::fill(m_entries, m_entries + kCapacity, DeviceEvent{});
}

int EventStore::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}
