/*
 * Turns a chosen popup item into the field's text. OnChoice gets the index from the item's id,
 * shortens the text and posts the message last, so the parent finds the selection and text already
 * set.
 */
#include "ui/drop_down_edit.h"

#include "platform/core/text.h"

namespace {

// "全国" (nationwide) in code page 932.
constexpr char kNationwide[] = "\x91\x53\x8D\x91";

// Up to the first ideographic space (81 40), found on whole characters.
std::string BeforeIdeographicSpace(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Pairs are skipped whole: in 8A 81 40 the 81 is a trail byte and 40 a plain character,
        // not an ideographic space. A lead byte at the very end counts as a single byte.
        if (cp932::IsLeadByte(c) && i + 1 < text.size()) {
            if (c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40) {
                return text.substr(0, i);
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return text;
}

}  // namespace

void CDropDownEdit::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    const std::string text = ItemText(id);
    SetText(text == kNationwide ? text : BeforeIdeographicSpace(text));
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 10, 0, 0);
    }
}
