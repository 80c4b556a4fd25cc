#include "platform/core/ini_file.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/core/folders.h"
#include "platform/core/text.h"

namespace ini {
namespace {

namespace fs = std::filesystem;

// One line of the file as it stands, with its own line ending, so that
// whatever is not changed is written back byte for byte. Both are views into
// the file's bytes or into the texts an edit added (see File).
struct Line {
    std::string_view text;
    std::string_view eol;
};

enum class Kind { Other, Section, Key };

// Views into the line parsed: each lookup parses every line of the file, so
// nothing is copied until a caller keeps it.
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;       // section or key name, trimmed
    std::string_view value;      // key value, trimmed
    std::size_t valueStart = 0;  // where the value begins in the line, after blanks
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// Position of the first c that is a character of its own, not the trail
// byte of a double-byte character.
std::size_t FindChar(std::string_view s, char c) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == c) {
            return i;
        }
        if (cp932::IsLeadByte(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
    }
    return std::string_view::npos;
}

Parsed Parse(std::string_view text) {
    Parsed p;
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b == text.size() || text[b] == ';') {
        return p;
    }
    if (text[b] == '[') {
        std::string_view rest = text.substr(b + 1);
        std::size_t close = FindChar(rest, ']');
        p.kind = Kind::Section;
        p.name = Trim(close == std::string_view::npos ? rest : rest.substr(0, close));
        return p;
    }
    std::size_t eq = FindChar(text, '=');
    if (eq == std::string_view::npos) {
        return p;
    }
    p.kind = Kind::Key;
    p.name = Trim(text.substr(0, eq));
    p.valueStart = eq + 1;
    while (p.valueStart < text.size() && IsBlank(text[p.valueStart])) {
        ++p.valueStart;
    }
    p.value = Trim(text.substr(eq + 1));
    // A value in matching quotes is read without them.
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front()) {
        p.value = p.value.substr(1, p.value.size() - 2);
    }
    return p;
}

// The file as read, split into lines without copying them: every lookup
// reads the whole file. Lines an edit changes or adds keep their text in
// `added`, whose elements never move, so the views stay valid; for the same
// reason a File is neither copied nor moved.
struct File {
    explicit File(const fs::path& path);
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::string_view Keep(std::string text) { return added.emplace_back(std::move(text)); }

    std::string bytes;
    std::deque<std::string> added;
    std::vector<Line> lines;
    std::string_view eol = "\r\n";  // what new lines end with: the file's own ending
};

std::optional<std::string> ReadFromDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const Storage kDisk{ReadFromDisk, folders::WriteFileAtomic};
std::atomic<const Storage*> g_storage{&kDisk};

// Calls each(line) for the lines of the bytes in order, each with its own
// ending (CR LF, LF, or none for a last line without one), until each
// returns false.
template <class Each>
void ForEachLine(std::string_view all, Each each) {
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t nl = all.find('\n', i);
        if (nl == std::string_view::npos) {
            each(Line{all.substr(i), {}});
            return;
        }
        std::size_t end = nl;
        if (end > i && all[end - 1] == '\r') {
            --end;
        }
        if (!each(Line{all.substr(i, end - i), all.substr(end, nl + 1 - end)})) {
            return;
        }
        i = nl + 1;
    }
}

std::optional<std::string> ReadFile(const fs::path& path) {
    return g_storage.load(std::memory_order_relaxed)->read(path);
}

File::File(const fs::path& path) {
    std::optional<std::string> read = ReadFile(path);
    if (!read) {
        return;
    }
    bytes = std::move(*read);
    const std::string_view all = bytes;
    lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    ForEachLine(all, [&](const Line& line) {
        lines.push_back(line);
        return true;
    });
    if (!lines.empty() && !lines.front().eol.empty()) {
        eol = lines.front().eol;
    }
}

// The lines of the first section of that name, header left out, as the
// lookups that only read see them: walked where they lie, not split first.
template <class Each>
void ForEachLineOfSection(std::string_view all, const std::string& section, Each each) {
    bool inside = false;
    ForEachLine(all, [&](const Line& line) {
        const Parsed p = Parse(line.text);
        if (p.kind == Kind::Section) {
            if (inside) {
                return false;  // the section ends at the next header
            }
            inside = cp932::EqualNoCase(p.name, section);
            return true;
        }
        return !inside || each(p);
    });
}

bool Write(const File& f, const fs::path& path) {
    std::size_t size = 0;
    for (const Line& l : f.lines) {
        size += l.text.size() + l.eol.size();
    }
    std::string bytes;
    bytes.reserve(size);
    for (const Line& l : f.lines) {
        bytes += l.text;
        bytes += l.eol;
    }
    return g_storage.load(std::memory_order_relaxed)->write(path, bytes);
}

// The lines [begin, end) of the first section of that name; begin is the
// header. nullopt when the file has no such section.
struct Range {
    std::size_t begin;
    std::size_t end;
};

std::optional<Range> FindSection(const File& f, const std::string& section) {
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        Parsed p = Parse(f.lines[i].text);
        if (p.kind != Kind::Section || !cp932::EqualNoCase(p.name, section)) {
            continue;
        }
        std::size_t j = i + 1;
        while (j < f.lines.size() && Parse(f.lines[j].text).kind != Kind::Section) {
            ++j;
        }
        return Range{i, j};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const File& f, Range r, const std::string& key) {
    for (std::size_t i = r.begin + 1; i < r.end; ++i) {
        Parsed p = Parse(f.lines[i].text);
        if (p.kind == Kind::Key && cp932::EqualNoCase(p.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

// Writes are serialised inside the process; each one reads the file afresh.
std::mutex g_writeMutex;

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// Names compare without case; the first spelling stays.
void AddOnce(std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names) {
        if (cp932::EqualNoCase(n, name)) {
            return;
        }
    }
    names.emplace_back(name);
}

}  // namespace

void SetStorage(const Storage* storage) {
    g_storage.store(storage ? storage : &kDisk, std::memory_order_relaxed);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const fs::path& file) {
    const std::optional<std::string> bytes = ReadFile(file);
    if (!bytes) {
        return defaultValue;
    }
    std::optional<std::string> value;
    ForEachLineOfSection(*bytes, section, [&](const Parsed& p) {
        if (p.kind == Kind::Key && cp932::EqualNoCase(p.name, key)) {
            value.emplace(p.value);
            return false;
        }
        return true;
    });
    return value ? *value : defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const fs::path& file) {
    // A missing key and an empty value both give the default.
    const std::string text = GetPrivateProfileString(section, key, std::string(), file);
    if (text.empty()) {
        return defaultValue;
    }
    const std::string_view value(text);
    // As Windows reads it: an optional sign and the digits that follow;
    // text without digits reads as 0.
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '-' || value[i] == '+') {
        negative = value[i] == '-';
        ++i;
    }
    std::uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + static_cast<std::uint32_t>(value[i] - '0');
    }
    return static_cast<int>(negative ? 0u - n : n);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const fs::path& file) {
    // A name or value that would break the line structure is refused or cut,
    // so a stored text can never add lines of its own to the file.
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        FindChar(section, ']') != std::string::npos || FindChar(key, '=') != std::string::npos ||
        Trim(key) != key || key.front() == '[' || key.front() == ';') {
        return false;
    }
    const std::string stored = value.substr(0, value.find_first_of("\r\n"));

    std::lock_guard lock(g_writeMutex);
    File f(file);
    auto r = FindSection(f, section);
    if (r) {
        if (auto k = FindKey(f, *r, key)) {
            Line& line = f.lines[*k];
            line.text =
                f.Keep(std::string(line.text.substr(0, Parse(line.text).valueStart)) + stored);
            return Write(f, file);
        }
        // After the section's last key, or right after its header.
        std::size_t at = r->begin;
        for (std::size_t i = r->begin + 1; i < r->end; ++i) {
            if (Parse(f.lines[i].text).kind == Kind::Key) {
                at = i;
            }
        }
        if (f.lines[at].eol.empty()) {
            f.lines[at].eol = f.eol;
        }
        f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       Line{f.Keep(key + "=" + stored), f.eol});
        return Write(f, file);
    }
    if (!f.lines.empty()) {
        if (f.lines.back().eol.empty()) {
            f.lines.back().eol = f.eol;
        }
        if (!Trim(f.lines.back().text).empty()) {
            f.lines.push_back(Line{"", f.eol});
        }
    }
    f.lines.push_back(Line{f.Keep("[" + section + "]"), f.eol});
    f.lines.push_back(Line{f.Keep(key + "=" + stored), f.eol});
    return Write(f, file);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const fs::path& file) {
    std::lock_guard lock(g_writeMutex);
    File f(file);
    auto r = FindSection(f, section);
    if (!r) {
        return true;
    }
    if (key.empty()) {
        f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(r->begin),
                      f.lines.begin() + static_cast<std::ptrdiff_t>(r->end));
        return Write(f, file);
    }
    auto k = FindKey(f, *r, key);
    if (!k) {
        return true;
    }
    f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(*k));
    return Write(f, file);
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const fs::path& file) {
    std::vector<std::string> keys;
    const std::optional<std::string> bytes = ReadFile(file);
    if (!bytes) {
        return keys;
    }
    ForEachLineOfSection(*bytes, section, [&](const Parsed& p) {
        if (p.kind == Kind::Key) {
            AddOnce(keys, p.name);
        }
        return true;
    });
    return keys;
}

std::vector<std::string> GetPrivateProfileSections(const fs::path& file) {
    std::vector<std::string> sections;
    const File f(file);
    for (const Line& l : f.lines) {
        Parsed p = Parse(l.text);
        if (p.kind != Kind::Section) {
            continue;
        }
        AddOnce(sections, p.name);
    }
    return sections;
}

}  // namespace ini
