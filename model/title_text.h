#pragma once
// Helpers for disc and track titles: which texts the units can hold, and the
// folding of Latin-1 accented letters that CD text brings.
#include <string>

#include "platform/core/types.h"

// TRUE when some byte of the text starts a double-byte character.
BOOL TitleHasDbcs(const std::string& text);
// Copies the text (at most 255 bytes), bytes 0xA0-0xFF turned into their
// unaccented ASCII letter or a blank.
void FoldLatin1Title(const std::string& text, std::string& out);
