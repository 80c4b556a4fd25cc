#pragma once
// An MD disc record's track records as a test compares them with what the
// deck holds: number, length and title, in their chain order.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "model/disc_database.h"

namespace mdtest {

struct Stored {
    int number;
    int length;
    std::string title;
    bool operator==(const Stored&) const = default;
};

inline void PrintTo(const Stored& s, std::ostream* os) {
    *os << "{" << s.number << ", " << s.length << ", \"" << s.title << "\"}";
}

// The record's tracks in their chain order and its own count of them (-1
// when the record cannot be read); fit for a wait's condition.
inline std::vector<Stored> ReadStoredTracks(CDiscDatabase& db, int record, int* count) {
    std::vector<Stored> out;
    DiscRecord disc;
    *count = -1;
    if (db.ReadRecord(record, disc) != 0) {
        return out;
    }
    *count = static_cast<int>(disc.childCount);
    std::int32_t at = disc.firstChild;
    for (int steps = 0; at != kNoLink && steps < 300; ++steps) {
        DiscRecord track;
        if (db.ReadRecord(at, track) != 0) {
            break;
        }
        out.push_back({track.trackNumber, track.length,
                       std::string(track.textA, strnlen(track.textA, sizeof track.textA))});
        at = track.next;
    }
    return out;
}

// The same, failing the test where the record's count is not its chain's.
inline std::vector<Stored> StoredTracks(CDiscDatabase& db, int record) {
    int count = 0;
    std::vector<Stored> out = ReadStoredTracks(db, record, &count);
    EXPECT_EQ(count, static_cast<int>(out.size())) << "record " << record;
    return out;
}

}  // namespace mdtest
