/*
 * Stateless helpers that build log-only notes, two-digit hex text and the fixed-width model name.
 */
#include "sim/unit.h"

#include <algorithm>
#include <cstdio>

namespace sim {

Outgoing Event(std::string note, std::uint32_t delayMs) {
    Outgoing o;
    o.delayMs = delayMs;
    o.kind = RecordKind::kEvent;
    o.note = std::move(note);
    return o;
}

std::string HexByte(std::uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

Bytes ModelNameBytes(const Scenario& s) {
    Bytes name(14, 0x00);
    // The min cuts a longer name at 14 bytes; a 7-character one leaves seven zeros behind it.
    std::copy_n(s.model.begin(), std::min<std::size_t>(14, s.model.size()), name.begin());
    return name;
}

}  // namespace sim
