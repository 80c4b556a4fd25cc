// MD titles between PC text and the deck: the title A filter, the length a
// text takes on the deck and title B's device codes both ways, as tables.
#include "model/md_title_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the bytes as numbers because a literal such as "\xB6a" would read the letter as part of
// the hex escape.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// The filter swaps bytes one for one, so the length holds up to the cap: 300 letters come out as
// 255. Some bytes turn into a blank, as 0x5C and 0x5E do, others into '*', as 0x7B does, while
// 0x5F between them stays.
TEST(MdTitleText, TitleAKeepsWhatTheDeckCanShow) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"a[b]~", "a b *"},
        {"Hello World 09", "Hello World 09"},
        {B({0x82, 0xA0, 'x'}), "**x"},  // each byte of a double-byte character
        {B({0x09, 0x5C, 0x5E, 0x5F, 0x7A, 0x7B}), B({' ', ' ', ' ', 0x5F, 0x7A, '*'})},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        std::string out;
        MakeAsciiTitle(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// A kana takes 2, a letter 1, and a run of kana 1 more to open and 1 to close, whether a letter or
// the end of the text follows.
TEST(MdTitleText, DeviceLengths) {
    struct Case {
        std::string text;
        int length;
    } const cases[] = {
        {"ab", 2},
        {B({0xB6}), 4},              // a kana: 3 + 1 at the end
        {B({'a', 0xB6}), 5},         // 1 + 3 + 1
        {B({0xB6, 'a'}), 5},         // 3 + 2
        {B({0xB6, 0xB7, 0xB8}), 8},  // 3 + 2 + 2 + 1
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTitleDeviceLength(c.text), c.length) << c.text;
    }
    // The 76th run opens with 5 instead of 3.
    std::string runs;
    // Each pair is a run of its own, since the letter closes it. 76 pairs are the fewest that
    // reach the dearer opening: 75 * 5 + 7 = 382.
    for (int i = 0; i < 76; ++i) {
        runs += B({0xB6, 'a'});
    }
    EXPECT_EQ(GetTitleDeviceLength(runs), 75 * 5 + 5 + 2);
}

// A voice mark merges into the kana before it, so two bytes become one code; where no merged form
// exists the mark is lost. Letters move up by 0x20, and by 0x21 from '_' on, which steps over
// 0x7F: 'A' 0x41 gives 0x61, '_' 0x5F gives 0x80.
TEST(MdTitleText, PcTextToDeviceCodes) {
    struct Case {
        const char* name;
        std::string in, out;
    } const cases[] = {
        {"ka, voiced mark", B({0xB6, 0xDE}), B({0xF9, 0xA2})},
        {"a leading mark is dropped", B({0xDE, 0xB6}), B({0xF9, 0xA1})},
        {"ha, semi-voiced mark", B({0xCA, 0xDF}), B({0xF9, 0xC7})},
        {"a has no voiced form", B({0xB1, 0xDE}), B({0xF9, 0x98})},
        {"u, voiced mark", B({0xB3, 0xDE}), B({0xF9, 0xEA})},
        {"small a and n", B({0xA7, 0xDD}), B({0xF9, 0x97, 0xF9, 0xE9})},
        {"prolonged mark", B({0xB0}), B({0xF8, 0x40})},
        {"letters", "A_~", B({0xF8, 0x61, 0xF8, 0x80, 0xF8, 0x9F})},
        {"double-byte ranges", B({0x87, 0x54, 0x87, 0x40, 0x87, 0x87}),
         B({0xF6, 0xBF, 0xF6, 0xC9, 0xF6, 0xE7})},
        {"other double-byte", B({0x82, 0xA0}), B({0x82, 0xA0})},
        {"control bytes dropped", B({0x09, 'a', 0xA1}), B({0xF8, 0x82})},
    };
    for (const Case& c : cases) {
        std::string out;
        FilterTitleCharsB(c.in, out);
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// A merged code splits into kana and mark again. A byte that leads no code ends the text, so the
// valid 0xF862 after 0x41 is not read.
TEST(MdTitleText, DeviceCodesToPcText) {
    struct Case {
        const char* name;
        std::string in, out;
    } const cases[] = {
        {"voiced ka", B({0xF9, 0xA2}), B({0xB6, 0xDE})},
        {"semi-voiced ha", B({0xF9, 0xC7}), B({0xCA, 0xDF})},
        {"vu", B({0xF9, 0xEA}), B({0xB3, 0xDE})},
        {"0xF87F reads as a blank", B({0xF8, 0x7F}), " "},
        {"small wa stays", B({0xF9, 0xE4}), B({0xF9, 0xE4})},
        {"letters", B({0xF8, 0x61, 0xF8, 0x80, 0xF8, 0x40}), "A_ "},
        {"double-byte ranges", B({0xF6, 0xC3, 0xF6, 0xDC, 0xF6, 0xE5}),
         B({0x87, 0x58, 0x87, 0x53, 0x87, 0x85})},
        {"ends at a byte that leads nothing", B({0xF8, 0x61, 0x41, 0xF8, 0x62}), "A"},
    };
    for (const Case& c : cases) {
        std::string out;
        FilterTitleCharsA(c.in, out);
        EXPECT_EQ(out, c.out) << c.name;
    }
    // Every single byte and half-width kana goes to the deck and back.
    for (int b = 0x20; b <= 0xDD; ++b) {
        // Leaves out the bytes between '~' and the first kana tried. The loop ends before the
        // marks 0xDE and 0xDF, which are dropped when they stand alone.
        if (b > 0x7E && b < 0xA6) {
            continue;
        }
        const std::string in(1, static_cast<char>(b));
        std::string device, back;
        FilterTitleCharsB(in, device);
        FilterTitleCharsA(device, back);
        // 0xB0 is the exception because it goes out as 0xF840, which reads back as a blank.
        EXPECT_EQ(back, b == 0xB0 ? " " : in) << b;
    }
}

}  // namespace
