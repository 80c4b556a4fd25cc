#pragma once
// The program's windows and dialogs as the soak names them
// (tools/soak_windows.txt), and which of them a run did not reach.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/soak_driver/screen.h"

namespace soak {

struct KnownWindow {
    std::string pattern;  // a part of the name it is reached under
    std::string what;
    std::string never;  // why the program never shows it; empty: it does
};

// Lines "PATTERN | WHAT" or "PATTERN | WHAT | never: WHY"; '#' starts a
// comment. Empty with error set when the file cannot be read or a line has
// no WHAT.
std::vector<KnownWindow> ReadWindowList(const std::filesystem::path& file, std::string& error);
std::vector<KnownWindow> ParseWindowList(const std::string& text, std::string& error);

// Those of the list that no reached name matches, in the list's order.
std::vector<const KnownWindow*> Unreached(const std::vector<KnownWindow>& list,
                                          const std::set<std::string>& reached);

// The further names a window is reached under: a Sub Window names the view
// it shows (CD, MD, Tuner, PC CD, File Media, Disc Library), which decides
// what its input can change.
std::vector<std::string> ViewNames(const Window& w);
// What a component window shows: "MD", "CD", "Tuner", "PC CD", "File
// Media", or "Disc Library " and the function whose discs it lists; empty
// for any other window.
std::string ViewShown(const Window& w);

}  // namespace soak
