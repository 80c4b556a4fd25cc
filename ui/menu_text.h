#pragma once
// Fitting run-time texts to popup menus: a length limit that follows the
// main window's width, a cut on a whole character with "...", and "&"
// doubled so that the menu shows it instead of underlining the next letter.
#include <string>
#include <string_view>

// The limit for the main window's present width (130 without one).
int GetMenuTextLimit();
// The limit for a main window of this width.
int GetMenuTextLimit(int mainWindowWidth);
// A text of limit bytes or more keeps its first limit bytes (fewer where the
// limit falls inside a double-byte character) and gets "..."; a shorter
// text is returned as it is.
std::string TruncateText(std::string_view text, int limit);
std::string DoubleAmpersands(std::string_view text);
// What a drop-down field shows in its popup for an item: cut, then doubled.
std::string FitMenuItemText(std::string_view text);
