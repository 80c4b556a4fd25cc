#pragma once
// What an MD deck keeps of the S.F Edits and the divide point: the range it
// rehearses, the edit it carries out with its progress, and the level
// reports (0xC2) it sends while the program asks for them.
#include <cstdint>

#include "sim/unit.h"

namespace sim {

struct MdRangeState {
    bool rehearsed = false;  // a range was answered and not cancelled since
    int percent = -1;        // the edit being carried out; -1 none
    std::uint8_t kind = 0;
    std::uint8_t track = 0;
    std::uint64_t progressDueMs = kNever;
    std::uint64_t levelDueMs = kNever;  // the next level report while asked
    std::uint32_t levelTick = 0;
};

}  // namespace sim
