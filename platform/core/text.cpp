/*
 * Converts text between code page 932, UTF-8 and UTF-16, and cuts, searches and compares code page
 * bytes without splitting a double-byte character. Both directions run through a per-thread iconv
 * converter; where it stops at a sequence it cannot convert, the caller writes a substitute, steps
 * over the sequence and runs it again. UTF-16 goes by way of UTF-8, so the same substitutes apply
 * there. The byte functions at the end need no converter, but they walk from the start of the
 * text, since a byte alone does not tell whether it is a lead or a trail byte.
 */
#include "platform/core/text.h"

#include <iconv.h>
#include <string.h>

#include <cerrno>

namespace cp932 {
namespace {

constexpr char kReplacement8[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One conversion descriptor per direction and thread: iconv_t keeps shift
// state and is not safe to share between threads.
class Converter {
public:
    Converter(const char* to, const char* from) {
        m_cd = iconv_open(to, from);
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            // Older or trimmed gconv sets know the code page only by this name.
            const bool toCp = std::string_view(to) == "CP932";
            // Only the code page side is renamed, whichever side that is. If this open fails as
            // well, m_cd keeps the error value, Ok() is false and the callers take their
            // ASCII-only path.
            m_cd = iconv_open(toCp ? "WINDOWS-31J" : to, toCp ? from : "WINDOWS-31J");
        }
    }
    ~Converter() {
        if (Ok()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false on a bad or unmappable
    // sequence at *in (left there), true when everything was consumed.
    // incomplete is set when the input ends inside a sequence.
    bool Run(const char*& in, std::size_t& inLeft, std::string& out, bool& incomplete) {
        incomplete = false;
        // Puts the descriptor back in its initial state: it outlives the call, and the previous
        // run may have stopped at a bad sequence.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buf[256];
        while (inLeft > 0) {
            char* o = buf;
            std::size_t oLeft = sizeof buf;
            char* i = const_cast<char*>(in);
            // iconv moves i and inLeft past what it converted even when it fails, so the caller
            // finds the offending sequence at in.
            std::size_t r = iconv(m_cd, &i, &inLeft, &o, &oLeft);
            in = i;
            // Comes before the result is checked, because buf also holds the characters converted
            // ahead of a failure.
            out.append(buf, static_cast<std::size_t>(o - buf));
            if (r != static_cast<std::size_t>(-1)) {
                continue;
            }
            // The buffer is full, which is no fault of the input: the next turn goes on with an
            // empty one, so text of any length passes through 256 bytes.
            if (errno == E2BIG) {
                continue;
            }
            // EINVAL means the input ends inside a sequence; more bytes could have completed it,
            // unlike a sequence that is wrong in itself.
            incomplete = errno == EINVAL;
            return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Converter& ToCp() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}
Converter& FromCp() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Length of the well-formed UTF-8 sequence at s, or 0 when it is not one.
std::size_t Utf8SeqLength(const unsigned char* s, std::size_t left) {
    // Reads s[0] unchecked, so left must be at least 1.
    unsigned char c = s[0];
    std::size_t n;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
        // character.
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
    } else {
        return 0;
    }
    if (left < n) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

// Puts the top bits in the lead byte and six bits in each byte after it: U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The single bytes the code page leaves unassigned travel as these code
// points, as the system's own converter carries them, so that they survive
// a round trip through Unicode.
struct LoneByte {
    unsigned char byte;
    char32_t codePoint;
};
// Searched by code point in FromUtf8 and by byte in ToUtf8, so one entry serves both directions.
constexpr LoneByte kLoneBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

char32_t DecodeUtf8(const unsigned char* s, std::size_t n) {
    // Needs a non-zero n from Utf8SeqLength. The mask keeps the lead byte's payload, 0x0F for n =
    // 3: E3 81 82 gives 3, then 0xC1, then 0x3042.
    char32_t cp = n == 1 ? s[0] : (s[0] & (0x7F >> n));
    for (std::size_t k = 1; k < n; ++k) {
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return cp;
}

bool IsTrailByte(unsigned char c) {
    // The range overlaps ASCII letters as well as lead bytes; 0x7F is the gap in it.
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Converter& conv = ToCp();
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    if (!conv.Ok()) {
        // Without a converter only ASCII survives; the rest is unrepresentable.
        for (std::size_t i = 0; i < left;) {
            auto* s = reinterpret_cast<const unsigned char*>(in + i);
            std::size_t n = Utf8SeqLength(s, left - i);
            out += n == 1 ? static_cast<char>(*s) : '?';
            // A whole sequence yields one "?", a malformed byte one of its own; stepping by at
            // least 1 keeps the loop moving.
            i += n ? n : 1;
        }
        return out;
    }
    bool incomplete = false;
    while (!conv.Run(in, left, out, incomplete)) {
        if (incomplete) {
            out += '?';
            break;
        }
        auto* s = reinterpret_cast<const unsigned char*>(in);
        std::size_t n = Utf8SeqLength(s, left);
        char c = '?';
        if (n > 0) {
            const char32_t cp = DecodeUtf8(s, n);
            // Reached only for a character iconv refused, so a mapping of the converter's own
            // takes precedence over the table.
            for (const LoneByte& b : kLoneBytes) {
                if (b.codePoint == cp) {
                    c = static_cast<char>(b.byte);
                }
            }
        }
        out += c;
        n = n ? n : 1;
        in += n;
        left -= n;
    }
    return out;
}

std::string ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Converter& conv = FromCp();
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    if (!conv.Ok()) {
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += kReplacement8;
            }
        }
        return out;
    }
    bool incomplete = false;
    while (!conv.Run(in, left, out, incomplete)) {
        if (incomplete) {
            out += kReplacement8;
            break;
        }
        auto* s = reinterpret_cast<const unsigned char*>(in);
        // An unmapped double-byte character is one character, not two.
        std::size_t n = (left >= 2 && IsLeadByte(s[0]) && IsTrailByte(s[1])) ? 2 : 1;
        // A lead byte followed by something outside the trail range is replaced alone, so the next
        // byte is kept: 81 20 gives U+FFFD and a space.
        char32_t cp = 0xFFFD;
        for (const LoneByte& b : kLoneBytes) {
            if (n == 1 && b.byte == s[0]) {
                cp = b.codePoint;
            }
        }
        AppendUtf8(out, cp);
        in += n;
        left -= n;
    }
    return out;
}

std::u16string ToUtf16(std::string_view bytes) {
    std::string utf8 = ToUtf8(bytes);
    std::u16string out;
    // An upper bound: a UTF-16 unit never takes less than one UTF-8 byte.
    out.reserve(utf8.size());
    auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        std::size_t n = Utf8SeqLength(s + i, size - i);
        if (n == 0) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = DecodeUtf8(s + i, n);
        i += n;
        if (cp >= 0x10000) {
            // Splits the 20 bits left into two halves of ten: U+1F600 leaves 0xF600 and becomes
            // D83D DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view utf16) {
    std::string utf8;
    utf8.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // The length test must precede the reads of utf16[i + 1]; a high surrogate at the very end
        // falls through to the lone case.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            utf8 += '?';  // a lone surrogate is no character at all
            continue;
        }
        AppendUtf8(utf8, c);
    }
    return FromUtf8(utf8);
}

std::size_t CutLength(std::string_view bytes, std::size_t maxBytes) {
    if (maxBytes >= bytes.size()) {
        return bytes.size();
    }
    std::size_t i = 0;
    while (i < maxBytes) {
        // With 41 82 A0 and maxBytes 2, the first byte fits, the pair would end at 3, and the
        // result is 1.
        std::size_t n = IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + n > maxBytes) {
            break;
        }
        i += n;
    }
    return i;
}

std::string Cut(std::string_view bytes, std::size_t maxBytes) {
    return std::string(bytes.substr(0, CutLength(bytes, maxBytes)));
}

std::size_t Find(std::string_view bytes, std::string_view what) {
    if (what.empty()) {
        return 0;
    }
    // The characters are walked only up to a byte match, and only once over
    // the whole text: a text without the bytes costs the byte search alone.
    std::size_t boundary = 0;
    // from is where the byte search resumes, boundary the start of a character; neither moves
    // back.
    std::size_t from = 0;
    while (from + what.size() <= bytes.size()) {
        const void* hit =
            ::memmem(bytes.data() + from, bytes.size() - from, what.data(), what.size());
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
        // Searching 83 41 41 for 41 first hits at 1, but boundary jumps from 0 to 2, so that hit
        // is a trail byte; the next one, at 2, matches. A stray lead byte at the end can push
        // boundary past the text, which is harmless as it is then only compared.
        while (boundary < at) {
            boundary += IsLeadByte(static_cast<unsigned char>(bytes[boundary])) ? 2 : 1;
        }
        if (boundary == at) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        const bool leadA = IsLeadByte(ca);
        const bool leadB = IsLeadByte(cb);
        if (!leadA) {
            ca = FoldAscii(ca);
        }
        if (!leadB) {
            cb = FoldAscii(cb);
        }
        // Past this test both bytes are equal, so both are lead bytes or neither is, and testing
        // leadA alone is enough below.
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
        if (leadA) {
            // Same lead byte on both sides: the trail bytes compare unfolded.
            if (i < a.size() && j < b.size()) {
                auto ta = static_cast<unsigned char>(a[i]);
                auto tb = static_cast<unsigned char>(b[j]);
                if (ta != tb) {
                    return ta < tb ? -1 : 1;
                }
                ++i;
                ++j;
            }
        }
    }
    // With all compared characters equal, the shorter text sorts first.
    if (i < a.size()) {
        return 1;
    }
    if (j < b.size()) {
        return -1;
    }
    return 0;
}

}  // namespace cp932
