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
