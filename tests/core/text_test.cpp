#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTrip {
    const char* utf8;
    const char* cp932;
};

// Each UTF-8 text and its code-page bytes, both ways.
const RoundTrip kRoundTrips[] = {
    {"", ""},
    {"Track 01", "Track 01"},
    {"\xE3\x81\x82", "\x82\xA0"},                      // hiragana a
    {"\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},  // nihon (trail byte 0x7B)
    {"\xEF\xBD\xB1", "\xB1"},                          // half-width katakana a
    {"A\xE8\xA1\xA8"
     "B",
     "A\x95\x5C"
     "B"},                         // hyou: trail byte is '\'
    {"\xE2\x91\xA0", "\x87\x40"},  // circled one (NEC row 13)
    {"\xE2\x85\xB0", "\xFA\x40"},  // small roman one (IBM extension)
    {"\xEF\xBD\x9E", "\x81\x60"},  // full-width tilde
    {"\\~", "\\~"},
    // Bytes the code page leaves unassigned keep their place.
    {"\xC2\x80", "\x80"},
    {"\xEF\xA3\xB0|\xEF\xA3\xB1|\xEF\xA3\xB3", "\xA0|\xFD|\xFF"},
};

TEST(Text, RoundTrips) {
    for (const auto& c : kRoundTrips) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(cp932::FromUtf8(c.utf8), c.cp932);
        EXPECT_EQ(cp932::ToUtf8(c.cp932), c.utf8);
        std::u16string wide = cp932::ToUtf16(c.cp932);
        EXPECT_EQ(cp932::FromUtf16(wide), c.cp932);
    }
}

TEST(Text, UnrepresentableBecomesQuestionMark) {
    struct Case {
        const char* utf8;
        const char* cp932;
    } cases[] = {
        {"a\xC3\xA9z", "a?z"},                      // e acute
        {"\xF0\x9F\x8E\xB5!", "?!"},                // musical note emoji, 4 bytes
        {"\xED\x95\x9C\xE3\x81\x82", "?\x82\xA0"},  // hangul, then hiragana
        {"x\xFFy", "x?y"},                          // not UTF-8 at all
        {"end\xE3\x81", "end?"},                    // cut inside a sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(cp932::FromUtf8(c.utf8), c.cp932);
    }
    EXPECT_EQ(cp932::FromUtf16(u"\u00E9\U0001F3B5\xD800z"), "???z");
}

TEST(Text, InvalidBytesBecomeReplacementCharacter) {
    // A lead byte at the end, and a lead byte followed by a byte no trail can be.
    EXPECT_EQ(cp932::ToUtf8("ab\x82"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(cp932::ToUtf8("\x82"
                            "\x0A"
                            "c"),
              "\xEF\xBF\xBD\nc");
    EXPECT_EQ(cp932::ToUtf16("ab\x82"), u"ab\uFFFD");
}

TEST(Text, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(cp932::IsLeadByte(static_cast<unsigned char>(c)), lead) << c;
    }
}

TEST(Text, CutsFallOnWholeCharacters) {
    const std::string mixed =
        "A\x82\xA0"
        "B\x93\xFA";  // A, hiragana a, B, nichi
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t expected;
    } cases[] = {
        {mixed, 0, 0},
        {mixed, 1, 1},
        {mixed, 2, 1},  // would split the hiragana
        {mixed, 3, 3},
        {mixed, 4, 4},
        {mixed, 5, 4},  // would split nichi
        {mixed, 6, 6},
        {mixed, 99, 6},
        // A trail byte in the lead range ('\x95\x9F' etc.) must not start a new character.
        {"\x95\x9F\x95\x9F", 3, 2},
        {"\x81\x81\x81\x81", 3, 2},
        {"\xB1\xB2\xB3", 2, 2},  // half-width katakana are single bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max << " of " << c.text.size());
        EXPECT_EQ(cp932::CutLength(c.text, c.max), c.expected);
        EXPECT_EQ(cp932::Cut(c.text, c.max), c.text.substr(0, c.expected));
    }
}

TEST(Text, CompareNoCase) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"MainBar", "mainbar", 0},
        {"Sound", "SOUNDS", -1},
        {"abc", "ABD", -1},
        {"b", "A", 1},
        {"", "", 0},
        // Full-width A (0x82 0x60) and full-width a (0x82 0x81) stay distinct...
        {"\x82\x60", "\x82\x81", -1},
        // ...and a trail byte that looks like an ASCII letter is not folded.
        {"\x83\x41", "\x83\x61", -1},
        {"x\x83\x41Y", "X\x83\x41y", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        int r = cp932::CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(cp932::EqualNoCase(c.a, c.b), c.sign == 0);
    }
}

}  // namespace
