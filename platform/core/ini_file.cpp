#include "platform/core/ini_file.h"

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
// whatever is not changed is written back byte for byte.
struct Line {
    std::string text;
    std::string eol;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;            // section or key name, trimmed
    std::string value;           // key value, trimmed
    std::size_t valueStart = 0;  // where the value begins in the line, after blanks
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return std::string(s.substr(b, e - b));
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

Parsed Parse(const std::string& text) {
    Parsed p;
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b == text.size() || text[b] == ';') {
        return p;
    }
    if (text[b] == '[') {
        std::string_view rest(text);
        rest.remove_prefix(b + 1);
        std::size_t close = FindChar(rest, ']');
        p.kind = Kind::Section;
        p.name = Trim(close == std::string_view::npos ? rest : rest.substr(0, close));
        return p;
    }
    std::size_t eq = FindChar(text, '=');
    if (eq == std::string::npos) {
        return p;
    }
    p.kind = Kind::Key;
    p.name = Trim(std::string_view(text).substr(0, eq));
    p.valueStart = eq + 1;
    while (p.valueStart < text.size() && IsBlank(text[p.valueStart])) {
        ++p.valueStart;
    }
    p.value = Trim(std::string_view(text).substr(eq + 1));
    // A value in matching quotes is read without them.
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front()) {
        p.value = p.value.substr(1, p.value.size() - 2);
    }
    return p;
}

struct File {
    std::vector<Line> lines;
    std::string eol = "\r\n";  // what new lines end with: the file's own ending
};

File Read(const fs::path& path) {
    File f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return f;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t nl = bytes.find('\n', i);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(i);
            i = bytes.size();
        } else {
            std::size_t end = nl;
            if (end > i && bytes[end - 1] == '\r') {
                --end;
            }
            line.text = bytes.substr(i, end - i);
            line.eol = bytes.substr(end, nl + 1 - end);
            i = nl + 1;
        }
        f.lines.push_back(std::move(line));
    }
    if (!f.lines.empty() && !f.lines.front().eol.empty()) {
        f.eol = f.lines.front().eol;
    }
    return f;
}

bool Write(const File& f, const fs::path& path) {
    std::string bytes;
    for (const Line& l : f.lines) {
        bytes += l.text;
        bytes += l.eol;
    }
    return folders::WriteFileAtomic(path, bytes);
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
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names) {
        if (cp932::EqualNoCase(n, name)) {
            return;
        }
    }
    names.push_back(name);
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const fs::path& file) {
    File f = Read(file);
    auto r = FindSection(f, section);
    if (!r) {
        return defaultValue;
    }
    auto k = FindKey(f, *r, key);
    if (!k) {
        return defaultValue;
    }
    return Parse(f.lines[*k].text).value;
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
    File f = Read(file);
    auto r = FindSection(f, section);
    if (r) {
        if (auto k = FindKey(f, *r, key)) {
            Line& line = f.lines[*k];
            line.text = line.text.substr(0, Parse(line.text).valueStart) + stored;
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
                       Line{key + "=" + stored, f.eol});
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
    f.lines.push_back(Line{"[" + section + "]", f.eol});
    f.lines.push_back(Line{key + "=" + stored, f.eol});
    return Write(f, file);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const fs::path& file) {
    std::lock_guard lock(g_writeMutex);
    File f = Read(file);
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
    File f = Read(file);
    auto r = FindSection(f, section);
    if (!r) {
        return keys;
    }
    for (std::size_t i = r->begin + 1; i < r->end; ++i) {
        Parsed p = Parse(f.lines[i].text);
        if (p.kind != Kind::Key) {
            continue;
        }
        AddOnce(keys, p.name);
    }
    return keys;
}

std::vector<std::string> GetPrivateProfileSections(const fs::path& file) {
    std::vector<std::string> sections;
    File f = Read(file);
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
