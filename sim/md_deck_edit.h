#pragma once
// What an MD deck keeps while it edits a disc: the edit being rehearsed with
// its points, the erase map gathered from the parts of a map erase, and the
// disc as it was before the last confirmed edit (the deck's one undo level).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/scenario.h"

namespace sim {

struct MdEditState {
    enum class Rehearsal { kNone, kDivide, kCombine, kAbPoints };
    Rehearsal rehearsal = Rehearsal::kNone;
    int track = 0;     // the track divided or A-B erased
    int combineA = 0;  // the pair a combine rehearses
    int combineB = 0;
    std::uint32_t divideAt = 0;  // sound groups from the track's start
    std::uint32_t pointA = 0;    // the A and B points, in sound groups
    std::uint32_t pointB = 0;
    bool pointAFixed = false;
    std::array<std::uint8_t, 32> eraseMap{};  // track n is bit (n-1) % 8 of byte (n-1) / 8
    std::optional<MdDisc> undo;               // the disc before the last confirmed edit
    int undoTrack = 0;                        // and the track the deck stood on
};

// Positions on a track in sound groups, and as the requests carry them.
// The first sound group at or after a second, so that it reads back as it.
std::uint32_t GroupsOf(std::uint32_t seconds);
std::uint32_t SecondsOf(std::uint32_t groups);
// (cluster, sector, group) as the requests carry a position.
std::uint32_t GroupsAt(int cluster, int sector, int group);
// [cluster hi][lo][sector][group].
std::vector<std::uint8_t> PositionBytes(std::uint32_t groups);

}  // namespace sim
