#pragma once
// Text typed as a user types it into the field that has the keyboard: the
// old text selected with Ctrl+A, each character's key with what it types,
// and Return.
#include <cctype>
#include <string>

#include <QWidget>

#include "platform/gui/gui_defs.h"
#include "platform/gui/test_input.h"

namespace typing {

// The key of a character on a US keyboard where the tests need one (letters,
// digits, space); 0 for the others, whose text alone is typed.
inline int KeyOf(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
        return std::toupper(u);
    }
    if (std::isdigit(u) != 0 || c == ' ') {
        return u;
    }
    return 0;
}

// ASCII text typed over what the field holds.
inline void TypeOver(QWidget* field, const std::string& text) {
    gui::test::Key(field, 'A', nullptr, Qt::ControlModifier);
    for (const char c : text) {
        const char typed[2] = {c, 0};
        gui::test::Key(field, KeyOf(c), typed);
    }
}

inline void TypeOverAndReturn(QWidget* field, const std::string& text) {
    TypeOver(field, text);
    gui::test::Key(field, VK_RETURN, "\r");
}

}  // namespace typing
