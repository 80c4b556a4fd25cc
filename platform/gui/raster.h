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

// The same, with the codes the system uses most written out.
inline std::uint32_t Rop3Fast(std::uint8_t code, std::uint32_t p, std::uint32_t s,
                              std::uint32_t d) {
    switch (code) {
        case 0xCC:  // SRCCOPY
            return s & 0x00FFFFFFu;
        case 0x88:  // SRCAND
            return s & d & 0x00FFFFFFu;
        case 0x66:  // SRCINVERT
            return (s ^ d) & 0x00FFFFFFu;
        case 0xEE:  // SRCPAINT
            return (s | d) & 0x00FFFFFFu;
        case 0x33:  // NOTSRCCOPY
            return ~s & 0x00FFFFFFu;
        case 0x44:  // SRCERASE
            return s & ~d & 0x00FFFFFFu;
        case 0xBB:  // MERGEPAINT
            return (~s | d) & 0x00FFFFFFu;
        case 0x55:  // DSTINVERT
            return ~d & 0x00FFFFFFu;
        case 0xF0:  // PATCOPY
            return p & 0x00FFFFFFu;
        case 0x5A:  // PATINVERT
            return (p ^ d) & 0x00FFFFFFu;
        default:
            return Rop3(code, p, s, d);
    }
}

// Whether the code reads the source, the pattern.
inline bool UsesSource(std::uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool UsesPattern(std::uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

}  // namespace raster
