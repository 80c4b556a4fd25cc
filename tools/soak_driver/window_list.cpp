/*
 * Parses a list of known windows from text, finds which of its entries match none of a set of
 * reached names, and works out from a window's controls which view it shows. ReadWindowList only
 * loads a file and hands the text to ParseWindowList, whose entries Unreached then compares with
 * the names. ViewNames builds on ViewShown to turn a window into such a name-like string. Nothing
 * is kept between calls.
 */
#include "tools/soak_driver/window_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace soak {

namespace {

std::string Trim(const std::string& s) {
    const std::size_t from = s.find_first_not_of(" \t");
    if (from == std::string::npos) {
        return {};
    }
    return s.substr(from, s.find_last_not_of(" \t\r") + 1 - from);
}

// The component window's control id ends in its view code.
const char* ViewOfCode(long code) {
    // Only the low four bits count: 0x2B gives 11, "File Media". Callers must handle the null for
    // other codes.
    switch (code & 0xF) {
        case 1:
            return "CD";
        case 3:
            return "MD";
        case 6:
            return "Tuner";
        case 10:
            return "PC CD";
        case 11:
            return "File Media";
        default:
            return nullptr;
    }
}

}  // namespace

// An empty list is also the result for text with no entries, so only the error tells failure
// apart. It is not cleared here: pass in an empty string.
std::vector<KnownWindow> ParseWindowList(const std::string& text, std::string& error) {
    std::vector<KnownWindow> list;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so errors give the line's place in the text.
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        if (Trim(line).empty()) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string f; std::getline(parts, f, '|');) {
            fields.push_back(Trim(f));
        }
        KnownWindow w;
        // The line is not blank here, so there is at least one field.
        w.pattern = fields[0];
        w.what = fields.size() > 1 ? fields[1] : "";
        if (fields.size() > 2) {
            const std::string& n = fields[2];
            // A missing prefix and a prefix without a reason both end up empty and get the same
            // error.
            w.never = n.compare(0, 6, "never:") == 0 ? Trim(n.substr(6)) : "";
            if (w.never.empty()) {
                error = "line " + std::to_string(number) + ": a third field is \"never: WHY\"";
                return {};
            }
        }
        if (w.pattern.empty() || w.what.empty() || fields.size() > 3) {
            error = "line " + std::to_string(number) + ": not \"PATTERN | WHAT [| never: WHY]\"";
            return {};
        }
        list.push_back(std::move(w));
    }
    return list;
}

std::vector<KnownWindow> ReadWindowList(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return ParseWindowList(s.str(), error);
}

std::vector<const KnownWindow*> Unreached(const std::vector<KnownWindow>& list,
                                          const std::set<std::string>& reached) {
    std::vector<const KnownWindow*> out;
    for (const KnownWindow& w : list) {
        // A whole word of the name: "tid=10" is not "tid=101".
        const bool hit = std::any_of(reached.begin(), reached.end(), [&](const std::string& n) {
            // A match that runs on into a longer word does not end the search: in "tid=101 tid=10"
            // the one at 0 fails, the one at 8 counts.
            for (std::size_t at = n.find(w.pattern); at != std::string::npos;
                 at = n.find(w.pattern, at + 1)) {
                const std::size_t end = at + w.pattern.size();
                if (end == n.size() || n[end] == ' ') {
                    return true;
                }
            }
            return false;
        });
        if (!hit) {
            // Points into the caller's list, which must outlive the result unchanged. Entries with
            // a never reason are returned too.
            out.push_back(&w);
        }
    }
    return out;
}

std::string ViewShown(const Window& w) {
    if (w.kind != "CDiscWinBase") {
        return {};
    }
    const auto view = std::find_if(w.controls.begin(), w.controls.end(), [](const Control& c) {
        return c.line == 'C' && c.kind == "CDiscWin";
    });
    if (view == w.controls.end()) {
        return {};
    }
    // The Disc Library shows the search button but no transport row (its
    // parts carry the command codes 1 to 8).
    bool transport = false, search = false;
    for (const Control& c : w.controls) {
        if (c.line == 'P' && c.kind == "Part" && c.text == "CDiscWin") {
            transport = transport || (c.id >= 1 && c.id <= 8);
            search = search || c.id == 31;
        }
    }
    const char* function = ViewOfCode(view->id);
    if (search && !transport) {
        // The library lists the discs of the function chosen.
        return function == nullptr ? "Disc Library" : std::string("Disc Library ") + function;
    }
    // A std::string must not be built from null, so an unknown code becomes an empty string, which
    // ViewNames takes as no view.
    return function == nullptr ? std::string() : function;
}

std::vector<std::string> ViewNames(const Window& w) {
    std::string shown = ViewShown(w);
    if (shown.empty()) {
        return {};
    }
    // Drops the function, so "Disc Library CD" and "Disc Library MD" give the same name.
    if (shown.rfind("Disc Library", 0) == 0) {
        shown = "Disc Library";
    }
    return {w.Name() + " view " + shown};
}

}  // namespace soak
