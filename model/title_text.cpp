/*
 * Checks titles for double-byte text and folds accented Latin-1 letters to their base letters,
 * byte by byte.
 */
#include "model/title_text.h"

#include "platform/core/text.h"

// One lead byte is enough; the byte after it is not checked.
BOOL TitleHasDbcs(const std::string& text) {
    for (unsigned char c : text) {
        if (cp932::IsLeadByte(c)) {
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

char FoldByte(unsigned char c) {
    // Upper and lower half of Latin-1 share their pattern 0x20 apart.
    const bool lower = c >= 0xE0;
    // Lets one set of ranges serve both cases: 0xE9 becomes 0xC9, gives 'E' and returns as 'e'.
    const unsigned char u = lower ? static_cast<unsigned char>(c - 0x20) : c;
    char letter = ' ';
    if (u >= 0xC0 && u <= 0xC5) {
        letter = 'A';
    } else if (u == 0xC7) {
        letter = 'C';
    } else if (u >= 0xC8 && u <= 0xCB) {
        letter = 'E';
    } else if (u >= 0xCC && u <= 0xCF) {
        letter = 'I';
    } else if (u == 0xD0) {
        letter = 'D';
    } else if (u == 0xD1) {
        letter = 'N';
    } else if ((u >= 0xD2 && u <= 0xD6) || u == 0xD8) {
        letter = 'O';
    } else if (u >= 0xD9 && u <= 0xDC) {
        letter = 'U';
    } else if (u == 0xDD) {
        letter = 'Y';
    }
    // Needs its own case, since 0xFF - 0x20 is 0xDF, which has no letter above.
    if (c == 0xFF) {
        return 'y';
    }
    if (c < 0xC0) {
        return ' ';
    }
    return letter != ' ' && lower ? static_cast<char>(letter - 'A' + 'a') : letter;
}

}  // namespace

void FoldLatin1Title(const std::string& text, std::string& out) {
    constexpr std::size_t kMaxTitle = 255;
    // text must not be the same string as out, or it would be emptied here.
    out.clear();
    for (std::size_t i = 0; i < text.size() && i < kMaxTitle; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes below 0xA0 pass unchanged.
        out += c >= 0xA0 ? FoldByte(c) : static_cast<char>(c);
    }
}
