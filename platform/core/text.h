#pragma once
// Text inside the system is bytes in code page 932; conversion to Unicode
// happens only where text meets Qt, and only through these functions.
#include <cstddef>
#include <string>
#include <string_view>

namespace cp932 {

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsLeadByte(unsigned char c);

// UTF-8 to code page 932; a character the code page cannot hold becomes "?".
std::string FromUtf8(std::string_view utf8);
// Code page 932 to UTF-8; a byte sequence that is not valid becomes U+FFFD.
std::string ToUtf8(std::string_view bytes);
std::u16string ToUtf16(std::string_view bytes);
std::string FromUtf16(std::u16string_view utf16);

// The longest prefix of at most maxBytes bytes that ends on a whole character.
// A text that fits is left whole, even one that ends in a stray lead byte.
std::size_t CutLength(std::string_view bytes, std::size_t maxBytes);
std::string Cut(std::string_view bytes, std::size_t maxBytes);

// Where `what` first stands in `bytes` starting on a character boundary (a
// lead byte and the byte after it are one character), npos when nowhere: the
// "A" of a search does not stand in the second byte of a double-byte
// character. An empty `what` stands at 0.
std::size_t Find(std::string_view bytes, std::string_view what);

// Case-insensitive comparison of names (ASCII letters fold, trail bytes of
// double-byte characters compare as they are). <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
// Folding keeps every byte a byte: names of other lengths differ.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace cp932
