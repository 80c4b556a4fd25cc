/*
 * Title text goes from PC bytes to the deck's two-byte codes and back, with an ASCII fallback and
 * a length count beside them. Both directions share the same range table, katakana tables and mark
 * rule, so a change to one of these moves both. The codes follow the Unicode katakana row in
 * order, so each kana passes through its Unicode value on the way. A half-width kana with its
 * voiced or semi-voiced mark is two PC bytes but one device code, which is why one direction looks
 * back and the other splits. The converters clear the output before they read the input, so the
 * two must be different strings.
 */
#include "model/md_title_text.h"

#include <cstdint>

namespace {

constexpr std::size_t kAsciiMax = 255;
constexpr std::size_t kDeviceCodesMax = 127;
constexpr std::size_t kPcTextMax = 254;
// Tested before each addition, and each adds two bytes: at 252 one more code goes in, so the
// output ends at 254 bytes at most, the same 127 codes the way back reads.
constexpr std::size_t kDeviceTextMax = 253;

// The run count at which a run's first byte costs 5 instead of 3.
constexpr int kRunsPerBlock = 75;

// Code pc + k stands for device + k while k is below count: 0x8756 is two past 0x8754 and becomes
// 0xF6C1. The ranges overlap on neither side, so a code matches one at most.
struct Range {
    std::uint16_t pc;
    std::uint16_t device;
    std::uint16_t count;
};

// Double-byte PC characters and the device codes at the same offset.
constexpr Range kDoubleByte[] = {
    {0x8754, 0xF6BF, 5},
    {0x8740, 0xF6C9, 20},
    {0x8785, 0xF6E5, 3},
};

constexpr std::uint16_t kDeviceBlank = 0xF840;
constexpr std::uint16_t kKanaFirst = 0xF997;  // ァ; the codes follow the katakana row
constexpr std::uint16_t kKanaLast = 0xF9EA;   // ヴ
constexpr std::uint16_t kSmallA = 0x30A1;     // ァ, the first katakana of the row
constexpr std::uint16_t kVu = 0x30F4;
constexpr std::uint16_t kU = 0x30A6;
constexpr BYTE kVoiced = 0xDE;
constexpr BYTE kSemiVoiced = 0xDF;
constexpr BYTE kProlonged = 0xB0;

// The full-width katakana of each half-width one, 0xA6 to 0xDD (0xB0, the
// prolonged sound mark, becomes the device blank).
constexpr std::uint16_t kFullOfHalf[] = {
    0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3,  // ｦ-ｯ
    0x30FC,                                                                          // ｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA,                                          // ｱ-ｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,                                          // ｶ-ｺ
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,                                          // ｻ-ｿ
    0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,                                          // ﾀ-ﾄ
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,                                          // ﾅ-ﾉ
    0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,                                          // ﾊ-ﾎ
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,                                          // ﾏ-ﾓ
    0x30E4, 0x30E6, 0x30E8,                                                          // ﾔ-ﾖ
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,                                          // ﾗ-ﾛ
    0x30EF, 0x30F3,                                                                  // ﾜ ﾝ
};
constexpr BYTE kHalfFirst = 0xA6;
constexpr BYTE kHalfLast = 0xDD;

// The gap from 0xA0 to 0xDF is where the half-width kana and their marks lie, so these are read as
// single bytes and not as the start of a pair.
bool IsLead(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Takes a value from 0x30A1 to 0x30F4: 0x30AB is ten past the first and gives 0xF9A1.
std::uint16_t KanaCode(std::uint16_t full) {
    return static_cast<std::uint16_t>(kKanaFirst + (full - kSmallA));
}

// The voiced (2nd) or semi-voiced (3rd) form of a full-width kana; 0 none.
std::uint16_t Marked(std::uint16_t full, BYTE mark) {
    // The voiced form of ウ does not stand next to it in the row, so the plus one below cannot
    // reach it.
    if (full == kU) {
        return mark == kVoiced ? kVu : 0;
    }
    // The input must be a kana that has a half-width byte. An already voiced one, such as 0x30AC,
    // would also pass this range and give the next kana, 0x30AD. The small ッ at 0x30C3 is left out
    // as it takes no mark.
    const bool kaToTo = full >= 0x30AB && full <= 0x30C8 && full != 0x30C3;
    // This row runs in threes of plain, voiced and semi-voiced, so only every third value is a
    // base: 0x30CF gives 0x30D0 or 0x30D1.
    const bool haToHo = full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0;
    if (mark == kVoiced && (kaToTo || haToHo)) {
        return static_cast<std::uint16_t>(full + 1);
    }
    if (mark == kSemiVoiced && haToHo) {
        return static_cast<std::uint16_t>(full + 2);
    }
    return 0;
}

// The half-width byte of a full-width kana; 0 none.
BYTE HalfOf(std::uint16_t full) {
    for (BYTE b = kHalfFirst; b <= kHalfLast; ++b) {
        if (b != kProlonged && kFullOfHalf[b - kHalfFirst] == full) {
            return b;
        }
    }
    return 0;
}

void Put(std::string& out, std::uint16_t code) {
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

void MakeAsciiTitle(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size() && i < kAsciiMax; ++i) {
        const BYTE b = static_cast<BYTE>(text[i]);
        if ((b >= 0x20 && b <= 0x5A) || (b >= 0x5F && b <= 0x7A)) {
            out.push_back(static_cast<char>(b));
        } else if (b >= 0x7B) {
            // The text is taken byte by byte, so a double-byte character leaves two characters:
            // 0x83 0x41 becomes "*A".
            out.push_back('*');
        } else {
            out.push_back(' ');
        }
    }
}

// A run is a stretch of bytes from 0xA6 up. Its first byte costs 3 and each further one 2, and
// leaving it costs 1 more, charged to the next byte or at the end of the text. One plain letter,
// two such bytes and another letter make 1 + 3 + 2 + 2 = 8.
WORD GetTitleDeviceLength(const std::string& text) {
    unsigned length = 0;
    int runs = 0;
    bool inRun = false;
    for (char c : text) {
        const BYTE b = static_cast<BYTE>(c);
        if (b >= 0xA6) {
            if (!inRun) {
                ++runs;
                // The dearer start falls on the 76th run, the 152nd and so on.
                length += runs % (kRunsPerBlock + 1) == 0 ? 5 : 3;
                inRun = true;
            } else {
                length += 2;
            }
        } else {
            length += inRun ? 2 : 1;
            inRun = false;
        }
    }
    if (inRun) {
        ++length;
    }
    return static_cast<WORD>(length);
}

// Reads whole pairs and leaves an odd last byte out. The text ends at the first pair whose high
// byte is no lead byte, a zero for one.
void FilterTitleCharsA(const std::string& device, std::string& out) {
    out.clear();
    for (std::size_t i = 0, codes = 0; i + 1 < device.size() && codes < kDeviceCodesMax;
         i += 2, ++codes) {
        const BYTE hi = static_cast<BYTE>(device[i]);
        if (!IsLead(hi)) {
            break;
        }
        const auto code = static_cast<std::uint16_t>(hi << 8 | static_cast<BYTE>(device[i + 1]));
        std::string piece;
        bool mapped = false;
        for (const Range& r : kDoubleByte) {
            if (code >= r.device && code < r.device + r.count) {
                Put(piece, static_cast<std::uint16_t>(r.pc + (code - r.device)));
                mapped = true;
            }
        }
        if (!mapped && code >= 0xF840 && code <= 0xF87E) {
            // 0xF861 becomes 0x41, the letter A. From 0x5F on the offset is one more, because
            // 0xF87F stands between the two stretches.
            piece.push_back(static_cast<char>(code - 0xF820));
            mapped = true;
        } else if (!mapped && code == 0xF87F) {
            piece.push_back(' ');
            mapped = true;
        } else if (!mapped && code >= 0xF880 && code <= 0xF89F) {
            piece.push_back(static_cast<char>(code - 0xF821));
            mapped = true;
        } else if (!mapped && code >= kKanaFirst && code <= kKanaLast) {
            const auto full = static_cast<std::uint16_t>(kSmallA + (code - kKanaFirst));
            if (const BYTE half = HalfOf(full); half != 0) {
                piece.push_back(static_cast<char>(half));
                mapped = true;
            } else if (full == kVu) {
                piece = {static_cast<char>(HalfOf(kU)), static_cast<char>(kVoiced)};
                mapped = true;
            } else if (const BYTE base1 = HalfOf(static_cast<std::uint16_t>(full - 1));
                       base1 != 0 &&
                       Marked(static_cast<std::uint16_t>(full - 1), kVoiced) == full) {
                // 0xF9A2 is 0x30AC, which has no half-width byte; the kana before it has, and its
                // voiced form is this one, so 0xB6 0xDE comes out. Without the check of the form,
                // ヰ would pass as a marked ワ.
                piece = {static_cast<char>(base1), static_cast<char>(kVoiced)};
                mapped = true;
            } else if (const BYTE base2 = HalfOf(static_cast<std::uint16_t>(full - 2));
                       base2 != 0 &&
                       Marked(static_cast<std::uint16_t>(full - 2), kSemiVoiced) == full) {
                // Two back for the semi-voiced form: 0x30D1 comes from 0x30CF and gives 0xCA 0xDF.
                piece = {static_cast<char>(base2), static_cast<char>(kSemiVoiced)};
                mapped = true;
            }
        }
        if (!mapped) {
            Put(piece, code);  // ヮ, ヰ, ヱ and codes of no range stay as they are
        }
        if (out.size() + piece.size() > kPcTextMax) {
            break;
        }
        out += piece;
    }
}

void FilterTitleCharsB(const std::string& text, std::string& out) {
    out.clear();
    std::uint16_t lastFull = 0;  // the full-width kana just put, for a mark that follows
    for (std::size_t i = 0; i < text.size() && out.size() < kDeviceTextMax; ++i) {
        const BYTE b = static_cast<BYTE>(text[i]);
        if (IsLead(b) && i + 1 < text.size()) {
            const auto pc = static_cast<std::uint16_t>(b << 8 | static_cast<BYTE>(text[i + 1]));
            std::uint16_t code = pc;
            for (const Range& r : kDoubleByte) {
                if (pc >= r.pc && pc < r.pc + r.count) {
                    code = static_cast<std::uint16_t>(r.device + (pc - r.pc));
                }
            }
            Put(out, code);
            lastFull = 0;
            ++i;
        } else if (b >= 0x20 && b <= 0x5E) {
            Put(out, static_cast<std::uint16_t>(0xF820 + b));
            lastFull = 0;
        } else if (b >= 0x5F && b <= 0x7E) {
            Put(out, static_cast<std::uint16_t>(0xF821 + b));
            lastFull = 0;
        } else if (b == kProlonged) {
            Put(out, kDeviceBlank);
            lastFull = 0;
        } else if (b >= kHalfFirst && b <= kHalfLast) {
            // The prolonged mark 0xB0 lies within this range too and must be tested before it, or
            // its table entry would give a code past the last kana.
            lastFull = kFullOfHalf[b - kHalfFirst];
            Put(out, KanaCode(lastFull));
        } else if ((b == kVoiced || b == kSemiVoiced) && lastFull != 0) {
            if (const std::uint16_t marked = Marked(lastFull, b); marked != 0) {
                // The mark has no code of its own: the two bytes of the plain kana are taken back
                // and the marked one put, so 0xB6 0xDE ends as 0xF9A2 alone. A kana without such a
                // form stays, and the mark is dropped.
                out.resize(out.size() - 2);
                Put(out, KanaCode(marked));
            }
            // Cleared so that a second mark in a row does not act on the same kana.
            lastFull = 0;
        } else {
            lastFull = 0;  // every other single byte is dropped
        }
    }
}
