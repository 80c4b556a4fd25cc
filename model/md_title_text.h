#pragma once
// MD titles between PC text (code page 932 bytes) and the deck: the
// single-byte filter of title A, title B's two-byte device codes both ways,
// and the length a text takes on the deck.
#include <string>

#include "platform/core/types.h"

// Title A as the deck holds it: 0x20-0x5A and 0x5F-0x7A kept, 0x7B-0xFF
// as "*", any other byte as a blank; at most 255 bytes.
void MakeAsciiTitle(const std::string& text, std::string& out);
// The units a text takes in the deck's title space.
WORD GetTitleDeviceLength(const std::string& text);
// Device codes of title B to PC text.
void FilterTitleCharsA(const std::string& device, std::string& out);
// PC text to title B's device codes.
void FilterTitleCharsB(const std::string& text, std::string& out);
