#include "platform/core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/folders.h"
#include "platform/core/text.h"

namespace ini {
namespace {

namespace fs = std::filesystem;

// One line of the file as it stands, with its own line ending: views into
// the file's bytes.
struct Line {
    std::string_view text;
    std::string_view eol;
};

enum class Kind { Other, Section, Key };

// Views into the line parsed: nothing is copied until a caller keeps it.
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

bool ReadFromDisk(const fs::path& path, std::string& bytes) {
    bytes.clear();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    std::size_t got = 0;
    bytes.resize(ok && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
    while (ok) {
        if (got == bytes.size()) {
            bytes.resize(got + 4096);  // a file that grew since the look
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n >= 0;
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return ok;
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

bool ReadFile(const fs::path& path, std::string& bytes) {
    return g_storage.load(std::memory_order_relaxed)->read(path, bytes);
}

// A name's case-folded hash: names equal without case hash alike (trail
// bytes of double-byte characters are taken as they are, as they compare).
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        h = (h ^ c) * 16777619u;
        if (cp932::IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
            h = (h ^ static_cast<unsigned char>(name[++i])) * 16777619u;
        }
    }
    return h;
}

// The sections and keys of a file's bytes. Every lookup reads the file, but
// parses it only when its bytes are not those of an index made before, so a
// reader asking for key after key (the genre table, the shell's steps)
// parses its file once; an edit changes the index with the bytes, parsing
// only the lines it writes.
class Index {
public:
    // A section header or a key line below one. Only `begin` is a position
    // in the bytes, the rest counts from it, so an edit moves a line by
    // moving its `begin`.
    struct Entry {
        Kind kind;
        std::uint32_t hash;  // of the name
        std::size_t begin;   // the line's first byte
        std::size_t text;    // the line's length, without its line ending
        std::size_t line;    // with it
        std::size_t nameAt;  // the name, trimmed
        std::size_t nameSize;
        std::size_t valueAt;  // a key's value, trimmed and unquoted
        std::size_t valueSize;
        std::size_t valueStart;  // where a key's value begins, after blanks
        std::size_t End() const { return begin + text; }
        std::size_t Next() const { return begin + line; }
    };
    // Where a section stands, as found.
    struct Section {
        std::size_t header;  // in entries; its keys follow it up to keysEnd
        std::size_t keysEnd;
        std::size_t end;  // where its lines end: the next header, or the end of the file
    };

    explicit Index(std::string text) : m_bytes(std::move(text)) {
        AddLines(0, m_bytes.size(), m_entries);
        Rebuild();
    }

    // Replaces the whole lines [from, to) of the bytes by text, whole lines
    // too, and the index with them: the lines written are parsed, the others
    // move.
    void Edit(std::size_t from, std::size_t to, std::string_view text) {
        const auto starts = [](const Entry& e, std::size_t at) { return e.begin < at; };
        const auto keptEnd = std::lower_bound(m_entries.begin(), m_entries.end(), from, starts);
        const auto movedBegin = std::lower_bound(keptEnd, m_entries.end(), to, starts);
        const auto kept = static_cast<std::size_t>(keptEnd - m_entries.begin());
        const auto dropped = static_cast<std::size_t>(movedBegin - keptEnd);
        const auto isHeader = [](const Entry& e) { return e.kind == Kind::Section; };
        bool headers = std::any_of(keptEnd, movedBegin, isHeader);

        m_bytes.replace(from, to - from, text);
        std::vector<Entry> added;
        AddLines(from, from + text.size(), added);
        headers = headers || std::any_of(added.begin(), added.end(), isHeader);
        const auto at = m_entries.erase(keptEnd, movedBegin);
        const auto moved = m_entries.insert(at, added.begin(), added.end()) +
                           static_cast<std::ptrdiff_t>(added.size());
        for (auto e = moved; e != m_entries.end(); ++e) {
            e->begin = e->begin - to + from + text.size();
        }
        if (headers || (!m_entries.empty() && m_entries.front().kind == Kind::Key)) {
            Rebuild();
            return;
        }
        // No header came or went: those after the lines written move.
        for (auto h = std::lower_bound(m_headers.begin(), m_headers.end(), kept);
             h != m_headers.end(); ++h) {
            *h = *h - dropped + added.size();
        }
        FindEol();
    }

    const std::string& Bytes() const { return m_bytes; }
    std::string_view Eol() const {
        return m_crlf ? std::string_view("\r\n") : std::string_view("\n");
    }
    std::size_t SectionCount() const { return m_headers.size(); }
    Section SectionAt(std::size_t n) const {
        const bool last = n + 1 == m_headers.size();
        return Section{m_headers[n], last ? m_entries.size() : m_headers[n + 1],
                       last ? m_bytes.size() : m_entries[m_headers[n + 1]].begin};
    }
    const Entry& At(std::size_t i) const { return m_entries[i]; }
    std::string_view Name(const Entry& e) const {
        return std::string_view(m_bytes).substr(e.begin + e.nameAt, e.nameSize);
    }
    std::string_view Value(const Entry& e) const {
        return std::string_view(m_bytes).substr(e.begin + e.valueAt, e.valueSize);
    }

    // The first section of that name.
    std::optional<Section> Find(std::string_view section) const {
        const std::uint32_t hash = NameHash(section);
        for (auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(),
                                        std::pair(hash, std::size_t(0)));
             it != m_byHash.end() && it->first == hash; ++it) {
            if (cp932::EqualNoCase(Name(m_entries[m_headers[it->second]]), section)) {
                return SectionAt(it->second);
            }
        }
        return std::nullopt;
    }
    const Entry* FindKey(const Section& s, std::string_view key) const {
        const std::uint32_t hash = NameHash(key);
        for (std::size_t i = s.header + 1; i < s.keysEnd; ++i) {
            const Entry& k = m_entries[i];
            if (k.hash == hash && cp932::EqualNoCase(Name(k), key)) {
                return &k;
            }
        }
        return nullptr;
    }

private:
    // The headers and keys of the whole lines in [from, to).
    void AddLines(std::size_t from, std::size_t to, std::vector<Entry>& out) const {
        const std::string_view all = m_bytes;
        ForEachLine(all.substr(from, to - from), [&](const Line& line) {
            const Parsed p = Parse(line.text);
            if (p.kind == Kind::Other) {
                return true;
            }
            const auto at = [&](std::string_view part) {
                return static_cast<std::size_t>(part.data() - line.text.data());
            };
            Entry e{};
            e.kind = p.kind;
            e.hash = NameHash(p.name);
            e.begin = static_cast<std::size_t>(line.text.data() - all.data());
            e.text = line.text.size();
            e.line = line.text.size() + line.eol.size();
            e.nameAt = at(p.name);
            e.nameSize = p.name.size();
            if (p.kind == Kind::Key) {
                e.valueAt = at(p.value);
                e.valueSize = p.value.size();
                e.valueStart = p.valueStart;
            }
            out.push_back(e);
            return true;
        });
    }
    // Drops the keys above the first header, which belong to no section and
    // no lookup sees, and finds the sections again.
    void Rebuild() {
        std::size_t first = 0;
        while (first < m_entries.size() && m_entries[first].kind == Kind::Key) {
            ++first;
        }
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(first));
        m_headers.clear();
        m_byHash.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].kind == Kind::Section) {
                m_byHash.emplace_back(m_entries[i].hash, m_headers.size());
                m_headers.push_back(i);
            }
        }
        std::sort(m_byHash.begin(), m_byHash.end());
        FindEol();
    }
    // New lines end as the file's first line does; CR LF in a file without one.
    void FindEol() {
        const std::size_t nl = m_bytes.find('\n');
        m_crlf = nl == std::string::npos || (nl > 0 && m_bytes[nl - 1] == '\r');
    }

    std::string m_bytes;
    std::vector<Entry> m_entries;        // headers and keys, in file order
    std::vector<std::size_t> m_headers;  // the sections: where their headers are in entries
    std::vector<std::pair<std::uint32_t, std::size_t>> m_byHash;  // (name hash, section), sorted
    bool m_crlf = true;
};

// The indexes made last, newest first: few files are read at a time.
constexpr std::size_t kIndexesKept = 4;
std::mutex g_indexMutex;
std::vector<std::shared_ptr<Index>> g_indexes;

void Remember(std::shared_ptr<Index> index) {
    std::lock_guard lock(g_indexMutex);
    g_indexes.insert(g_indexes.begin(), std::move(index));
    if (g_indexes.size() > kIndexesKept) {
        g_indexes.pop_back();
    }
}

// The index of the file as it is now; nullptr when it cannot be read, or an
// empty one when asked for (a file to be written). The bytes are read into
// room kept for the thread, so a lookup of a file parsed before allocates
// nothing.
std::shared_ptr<const Index> IndexOf(const fs::path& file, bool missingAsEmpty = false) {
    thread_local std::string read;
    if (!ReadFile(file, read)) {
        if (!missingAsEmpty) {
            return nullptr;
        }
        read.clear();
    }
    {
        std::lock_guard lock(g_indexMutex);
        for (auto it = g_indexes.begin(); it != g_indexes.end(); ++it) {
            if ((*it)->Bytes() == read) {
                std::shared_ptr<const Index> found = *it;
                std::rotate(g_indexes.begin(), it, it + 1);
                return found;
            }
        }
    }
    auto made = std::make_shared<Index>(read);
    Remember(made);
    return made;
}

// Writes the file with its whole lines [from, to) replaced by the text (whole
// lines too), and remembers the index of what was written. The index is
// changed where it is when no reader holds it, else a copy.
bool WriteEdited(const fs::path& file, const std::shared_ptr<const Index>& index, std::size_t from,
                 std::size_t to, std::string_view text) {
    std::shared_ptr<Index> edited;
    {
        std::lock_guard lock(g_indexMutex);
        for (auto it = g_indexes.begin(); it != g_indexes.end(); ++it) {
            // Held by the list and the caller only (who uses it no more):
            // nobody else can reach it once it leaves the list.
            if (*it == index && it->use_count() == 2) {
                edited = std::move(*it);
                g_indexes.erase(it);
                break;
            }
        }
    }
    if (!edited) {
        edited = std::make_shared<Index>(*index);
    }
    edited->Edit(from, to, text);
    if (!g_storage.load(std::memory_order_relaxed)->write(file, edited->Bytes())) {
        return false;
    }
    Remember(std::move(edited));
    return true;
}

// Writes are serialised inside the process; each one reads the file afresh.
std::mutex g_writeMutex;

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// The names of the entries in file order, each once: names compare without
// case and the first spelling stays. Found through their hashes, so that a
// file of many names is not compared name by name.
template <class EntryAt>
std::vector<std::string> Distinct(const Index& index, std::size_t count, const EntryAt& entryAt) {
    std::size_t size = 16;
    while (size < 2 * count) {
        size *= 2;
    }
    constexpr std::size_t kFree = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slots(size, kFree);  // the first entry of each name kept
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const Index::Entry& e = entryAt(i);
        std::size_t at = e.hash & (size - 1);
        bool seen = false;
        while (!seen && slots[at] != kFree) {
            const Index::Entry& o = entryAt(slots[at]);
            seen = o.hash == e.hash && cp932::EqualNoCase(index.Name(o), index.Name(e));
            at = seen ? at : (at + 1) & (size - 1);
        }
        if (!seen) {
            slots[at] = i;
            names.emplace_back(index.Name(e));
        }
    }
    return names;
}

}  // namespace

void SetStorage(const Storage* storage) {
    g_storage.store(storage ? storage : &kDisk, std::memory_order_relaxed);
}

void ForgetParsedFiles() {
    std::lock_guard lock(g_indexMutex);
    g_indexes.clear();
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const fs::path& file) {
    const std::shared_ptr<const Index> index = IndexOf(file);
    const std::optional<Index::Section> s = index ? index->Find(section) : std::nullopt;
    const Index::Entry* k = s ? index->FindKey(*s, key) : nullptr;
    return k ? std::string(index->Value(*k)) : defaultValue;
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
    const std::string_view stored = std::string_view(value).substr(0, value.find_first_of("\r\n"));

    std::lock_guard lock(g_writeMutex);
    // A file that cannot be read is written as a new one.
    const std::shared_ptr<const Index> index = IndexOf(file, true);
    const std::string_view bytes = index->Bytes();
    const std::string_view eol = index->Eol();
    std::string text;
    if (const std::optional<Index::Section> s = index->Find(section)) {
        if (const Index::Entry* k = index->FindKey(*s, key)) {
            // The line up to its value stays, and so does its line ending.
            text.append(bytes.substr(k->begin, k->valueStart)).append(stored);
            text.append(bytes.substr(k->End(), k->line - k->text));
            return WriteEdited(file, index, k->begin, k->Next(), text);
        }
        // After the section's last key, or right after its header; a last
        // line without a line break gets one.
        const Index::Entry& after = index->At(s->keysEnd - 1);
        std::size_t from = after.Next();
        if (after.line == after.text) {
            from = after.begin;
            text.append(bytes.substr(after.begin, after.text)).append(eol);
        }
        text.append(key).append("=").append(stored).append(eol);
        return WriteEdited(file, index, from, after.Next(), text);
    }
    // At the end of the file, after a blank line unless the last line is
    // blank; a last line without a line break gets one.
    std::size_t from = bytes.size();
    if (!bytes.empty()) {
        const bool ended = bytes.back() == '\n';
        const std::string_view body = ended ? bytes.substr(0, bytes.size() - 1) : bytes;
        const std::size_t nl = body.rfind('\n');
        from = nl == std::string_view::npos ? 0 : nl + 1;
        std::string_view last = body.substr(from);
        text.append(bytes.substr(from));
        if (!ended) {
            text.append(eol);
        } else if (!last.empty() && last.back() == '\r') {
            last.remove_suffix(1);
        }
        if (!Trim(last).empty()) {
            text.append(eol);
        }
    }
    text.append("[").append(section).append("]").append(eol);
    text.append(key).append("=").append(stored).append(eol);
    return WriteEdited(file, index, from, bytes.size(), text);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const fs::path& file) {
    std::lock_guard lock(g_writeMutex);
    const std::shared_ptr<const Index> index = IndexOf(file);
    const std::optional<Index::Section> s = index ? index->Find(section) : std::nullopt;
    if (!s) {
        return true;
    }
    if (key.empty()) {
        return WriteEdited(file, index, index->At(s->header).begin, s->end, {});
    }
    const Index::Entry* k = index->FindKey(*s, key);
    if (!k) {
        return true;
    }
    return WriteEdited(file, index, k->begin, k->Next(), {});
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const fs::path& file) {
    const std::shared_ptr<const Index> index = IndexOf(file);
    const std::optional<Index::Section> s = index ? index->Find(section) : std::nullopt;
    if (!s) {
        return {};
    }
    return Distinct(*index, s->keysEnd - s->header - 1, [&](std::size_t i) -> const Index::Entry& {
        return index->At(s->header + 1 + i);
    });
}

std::vector<std::string> GetPrivateProfileSections(const fs::path& file) {
    const std::shared_ptr<const Index> index = IndexOf(file);
    if (!index) {
        return {};
    }
    return Distinct(*index, index->SectionCount(), [&](std::size_t i) -> const Index::Entry& {
        return index->At(index->SectionAt(i).header);
    });
}

}  // namespace ini
