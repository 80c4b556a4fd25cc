#pragma once
// Long notification payloads waiting for the device object that handles the
// notification to fetch them by key.
#include <mutex>

#include "platform/core/types.h"

struct DeviceEvent {
    static constexpr int kMaxData = 33;
    WORD key = 0;
    BYTE length = 0;
    BYTE data[kMaxData] = {};
};

class EventStore {
public:
    static constexpr int kCapacity = 256;

    // Appends {key, data}; when every entry is taken the oldest payload makes
    // room (some units' payloads are never fetched, and without this the
    // store would fill for good). length is cut to DeviceEvent::kMaxData.
    void Add(const BYTE* data, int length, WORD key);
    // Copies the payload with that key into buffer (kMaxData bytes) and
    // removes it; its length, -1 when no entry has the key.
    int Take(WORD key, BYTE* buffer);
    void Clear();
    int Count();

private:
    std::mutex m_lock;
    int m_count = 0;
    DeviceEvent m_entries[kCapacity];
};
