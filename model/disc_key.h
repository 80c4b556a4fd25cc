#pragma once
// The identity of a disc: byte 0 first track, byte 1 last track, bytes 2-5 the
// total playing time as the unit reports it. A disc already in a database is
// found again by these six bytes.
#include <cstring>

#include "platform/core/types.h"

struct DiscKey {
    BYTE bytes[6] = {};

    friend bool operator==(const DiscKey& a, const DiscKey& b) {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    }
};

// The total playing time of a key's bytes (2-4: hours, minutes, seconds) in
// seconds; also of the bytes as a record stores them.
inline int KeySeconds(const BYTE* bytes) {
    return bytes[2] * 3600 + bytes[3] * 60 + bytes[4];
}
inline int KeySeconds(const DiscKey& key) {
    return KeySeconds(key.bytes);
}
