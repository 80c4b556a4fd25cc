/*
 * Turns tab-separated text into lists of bitmap and cursor records that can then be looked up.
 * Each line is cut into fields, its numbers are range-checked, and for bitmaps the last field is
 * parsed further into a look word, key=value arguments and free text. The first malformed line
 * stops a parse with false and a message that counts lines from 1, skipped ones included. Records
 * accepted before that line stay in the table, so callers have to test the result before using the
 * lists.
 */
#include "resources/generator/bitmap_table.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace skin {

namespace {

// Empty fields are kept, so the callers' field counts are exact: "a\t\tb" gives three fields, and
// an empty line gives one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool ToInt(const std::string& s, int& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The whole string must be a number, so "12x" fails. strtol clamps on overflow, which the
    // range test then rejects; out is left untouched on failure.
    if (*end != '\0' || v < -100000 || v > 100000) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// "[look key=value key="quoted value"] rest" -> look, args, rest.
bool ParseLook(const std::string& text, BitmapEntry& e) {
    if (text.empty() || text[0] != '[') {
        return false;
    }
    // A bracket inside quotes does not end the block: [button text="a ] b" w=3] Play gives look
    // "button", text "a ] b", w "3" and what "Play".
    size_t close = std::string::npos;
    bool quoted = false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == ']' && !quoted) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) {
        return false;
    }
    std::string inner = text.substr(1, close - 1);
    e.what = text.substr(close + 1);
    if (!e.what.empty() && e.what[0] == ' ') {
        e.what.erase(0, 1);
    }
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < inner.size() && inner[i] == ' ') {
            ++i;
        }
    };
    skipSpaces();
    while (i < inner.size() && inner[i] != ' ') {
        e.look += inner[i++];
    }
    while (true) {
        skipSpaces();
        if (i >= inner.size()) {
            break;
        }
        std::string key;
        while (i < inner.size() && inner[i] != '=' && inner[i] != ' ') {
            key += inner[i++];
        }
        // A word without '=' makes the whole line malformed; there are no bare flags.
        if (i >= inner.size() || inner[i] != '=') {
            return false;
        }
        ++i;
        std::string value;
        if (i < inner.size() && inner[i] == '"') {
            ++i;
            while (i < inner.size() && inner[i] != '"') {
                value += inner[i++];
            }
            if (i >= inner.size()) {
                return false;
            }
            ++i;
        } else {
            while (i < inner.size() && inner[i] != ' ') {
                value += inner[i++];
            }
        }
        // A key given twice keeps its last value.
        e.args[key] = value;
    }
    return !e.look.empty();
}

}  // namespace

std::string BitmapEntry::Arg(const std::string& key, const std::string& fallback) const {
    auto it = args.find(key);
    return it == args.end() ? fallback : it->second;
}

int BitmapEntry::IntArg(const std::string& key, int fallback) const {
    int v = 0;
    // A missing key yields the empty string, which ToInt rejects, so missing and malformed values
    // both end in the fallback.
    return ToInt(Arg(key), v) ? v : fallback;
}

// Always returns false, so that a parser can record the error and leave in one statement.
bool BitmapTable::Fail(int line, const std::string& why) {
    std::ostringstream s;
    s << "line " << line << ": " << why;
    m_error = s.str();
    return false;
}

bool BitmapTable::ParseBitmaps(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::set<int> seen;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 5) {
            return Fail(n, "expected 5 tab-separated fields");
        }
        BitmapEntry e;
        if (!ToInt(f[0], e.id) || !ToInt(f[1], e.width) || !ToInt(f[2], e.height) || e.width <= 0 ||
            e.height <= 0) {
            return Fail(n, "bad id or size");
        }
        if (f[3] == "color") {
            e.kind = BitmapKind::kColor;
        } else if (f[3] == "mono") {
            e.kind = BitmapKind::kMono;
        } else if (f[3] == "skin") {
            e.kind = BitmapKind::kSkin;
            // An odd height such as 45 could not be split into two equal halves.
            if (e.height % 2 != 0) {
                return Fail(n, "a skin bitmap holds two equal halves");
            }
        } else {
            return Fail(n, "kind is not color, mono or skin");
        }
        if (!ParseLook(f[4], e)) {
            return Fail(n, "description does not start with a [look ...]");
        }
        if (!seen.insert(e.id).second) {
            return Fail(n, "duplicate id");
        }
        m_bitmaps.push_back(std::move(e));
    }
    return true;
}

bool BitmapTable::ParseCursors(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> f = SplitTabs(line);
        CursorEntry c;
        if (f.size() != 4 || !ToInt(f[0], c.id) || !ToInt(f[1], c.hotX) || !ToInt(f[2], c.hotY)) {
            return Fail(n, "expected id, hot x, hot y, text");
        }
        c.what = f[3];
        m_cursors.push_back(c);
    }
    return true;
}

// The pointer goes straight into the vector, so parsing more bitmaps may invalidate it. An unknown
// id gives nullptr.
const BitmapEntry* BitmapTable::Find(int id) const {
    for (const BitmapEntry& e : m_bitmaps) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace skin
