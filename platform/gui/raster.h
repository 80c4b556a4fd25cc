#pragma once
// The ternary raster operations, applied bitwise to 24-bit pixels.
#include <cstdint>

namespace raster {

// Bit i of code is the result for pattern, source and destination bits
// (i = P*4 + S*2 + D); every bit of the pixels is combined that way.
inline std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (code & (1u << i)) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r & 0x00FFFFFFu;
}

// Whether the code reads the source, the pattern.
inline bool UsesSource(std::uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool UsesPattern(std::uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

}  // namespace raster
