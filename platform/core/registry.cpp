#include "platform/core/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/folders.h"
#include "platform/core/kept_aside.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

// A hive file is text, one item a line, code-page bytes as they are except
// that "\", '"' and control bytes in names and strings are escaped:
//
//   tessaly-hive 1
//   [Software\\Corvane Corporation\\Tessaly\\MainBar]
//   "Left"=dword:00000010
//   "Title"="A \"quoted\" title"
//   "Data"=hex:0a0b0c
//   end
//
// A key line names the key's full path; the values below it belong to it. The
// closing "end" tells a whole file from a cut one.

namespace reg {
namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "tessaly-hive 1";
constexpr char kTrailer[] = "end";
// Damaged copies of a hive kept beside it, the newest ones.
constexpr std::size_t kDamagedCopiesKept = 5;

Value MakeString(std::string s) {
    Value v;
    v.type = Value::Type::String;
    v.str = std::move(s);
    return v;
}

struct Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> children;         // sorted, case-insensitively
    std::vector<std::pair<std::string, Value>> values;  // in creation order

    // Where a child of that name stands or would stand.
    std::vector<std::unique_ptr<Key>>::const_iterator Place(std::string_view n) const {
        return std::lower_bound(children.begin(), children.end(), n,
                                [](const std::unique_ptr<Key>& c, std::string_view name) {
                                    return cp932::CompareNoCase(c->name, name) < 0;
                                });
    }
    Key* Child(std::string_view n) const {
        auto it = Place(n);
        return it != children.end() && cp932::EqualNoCase((*it)->name, n) ? it->get() : nullptr;
    }
    Key* AddChild(std::string_view n) {
        auto it = Place(n);
        if (it != children.end() && cp932::EqualNoCase((*it)->name, n)) {
            return it->get();
        }
        auto k = std::make_unique<Key>();
        k->name = n;
        return children.insert(it, std::move(k))->get();
    }
    std::pair<std::string, Value>* FindValue(std::string_view n) {
        for (auto& v : values) {
            if (cp932::EqualNoCase(v.first, n)) {
                return &v;
            }
        }
        return nullptr;
    }
};

// Splits a key path at "\" on whole characters (a trail byte may be 0x5C);
// empty components are dropped. The parts are views into the path.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i > begin) {
                parts.push_back(path.substr(begin, i - begin));
            }
            begin = i + 1;
        }
    }
    if (path.size() > begin) {
        parts.push_back(path.substr(begin));
    }
    return parts;
}

// ---- Text form -------------------------------------------------------------

void AppendHex(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Appends s quoted: runs of plain bytes at once, the others escaped.
void AppendQuoted(std::string& out, std::string_view s, bool marks = true) {
    if (marks) {
        out += '"';
    }
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t plain = i;
        while (plain < s.size()) {
            const auto c = static_cast<unsigned char>(s[plain]);
            if (c == '\\' || c == '"' || c < 0x20 || c == 0x7F) {
                break;
            }
            ++plain;
        }
        out.append(s.substr(i, plain - i));
        if (plain == s.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(s[plain]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            AppendHex(out, c);
        }
        i = plain + 1;
    }
    if (marks) {
        out += '"';
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads escaped text from line[pos]: up to the closing quote, which pos then
// passes (quoted), or to the end of the line, where a quote is a fault (not
// quoted: the inside of a key line).
bool ReadEscaped(std::string_view line, std::size_t& pos, std::string& out, bool quoted) {
    out.clear();
    while (pos < line.size()) {
        // The plain run up to the next quote or escape, at once.
        const std::size_t stop = std::min(line.find_first_of("\"\\", pos), line.size());
        out.append(line.substr(pos, stop - pos));
        pos = stop;
        if (pos == line.size()) {
            break;
        }
        if (line[pos] == '"') {
            if (!quoted) {
                return false;
            }
            ++pos;
            return true;
        }
        if (++pos >= line.size()) {
            return false;
        }
        char e = line[pos];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'x' && pos + 2 < line.size() && HexDigit(line[pos + 1]) >= 0 &&
                   HexDigit(line[pos + 2]) >= 0) {
            out += static_cast<char>(HexDigit(line[pos + 1]) * 16 + HexDigit(line[pos + 2]));
            pos += 2;
        } else {
            return false;
        }
        ++pos;
    }
    return !quoted;
}

// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool Unquote(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    ++pos;
    return ReadEscaped(line, pos, out, true);
}

// Writes the key and its subkeys, each under its full path. A key with no
// values but subkeys gets no line of its own: the lines of its subkeys name
// it, and reading them makes it again. So a deep path is written once, not
// once for every key along it.
void WriteKey(const Key& k, std::string& path, std::string& out) {
    if (!path.empty() && (!k.values.empty() || k.children.empty())) {
        out += '[';
        AppendQuoted(out, path, false);
        out += "]\n";
        for (const auto& [name, v] : k.values) {
            AppendQuoted(out, name);
            out += '=';
            switch (v.type) {
                case Value::Type::String:
                    AppendQuoted(out, v.str);
                    break;
                case Value::Type::Dword: {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
                    out += buf;
                    break;
                }
                case Value::Type::Binary:
                    out += "hex:";
                    for (std::uint8_t b : v.bin) {
                        AppendHex(out, b);
                    }
                    break;
            }
            out += '\n';
        }
    }
    for (const auto& c : k.children) {
        const std::size_t at = path.size();
        if (!path.empty()) {
            path += '\\';
        }
        path += c->name;
        WriteKey(*c, path, out);
        path.resize(at);
    }
}

// Root values (a value on the hive's root key) are kept under the key line "[]".
std::string Serialise(const Key& root) {
    std::string out = std::string(kHeader) + "\n";
    if (!root.values.empty()) {
        Key copy;
        copy.values = root.values;
        std::string path = "\\";  // "[\\]" names the root
        WriteKey(copy, path, out);
    }
    std::string path;
    WriteKey(root, path, out);
    out += std::string(kTrailer) + "\n";
    return out;
}

// Returns the line number of the first fault, or 0 when the text is a whole hive.
int Deserialise(std::string_view text, Key& root) {
    int lineNo = 0;
    std::size_t i = 0;
    bool ended = false;
    Key* current = nullptr;
    while (i < text.size()) {
        std::size_t nl = text.find('\n', i);
        if (nl == std::string_view::npos) {
            return lineNo + 1;  // every line ends with a line break
        }
        const std::string_view line = text.substr(i, nl - i);
        i = nl + 1;
        ++lineNo;
        if (ended) {
            return lineNo;
        }
        if (lineNo == 1) {
            if (line != kHeader) {
                return lineNo;
            }
            continue;
        }
        if (line == kTrailer) {
            ended = true;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::size_t pos = 0;
            std::string path;
            if (!ReadEscaped(line.substr(1, line.size() - 2), pos, path, false)) {
                return lineNo;
            }
            current = &root;
            for (std::string_view part : SplitPath(path)) {
                current = current->AddChild(part);
            }
            continue;
        }
        if (!current || line.empty() || line.front() != '"') {
            return lineNo;
        }
        std::size_t pos = 0;
        std::string name;
        if (!Unquote(line, pos, name) || pos >= line.size() || line[pos] != '=') {
            return lineNo;
        }
        ++pos;
        Value v;
        if (line.compare(pos, 6, "dword:") == 0) {
            const std::string_view digits = line.substr(pos + 6);
            if (digits.size() != 8) {
                return lineNo;
            }
            std::uint32_t n = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) {
                    return lineNo;
                }
                n = n * 16 + static_cast<std::uint32_t>(d);
            }
            v = Value::Dword(n);
        } else if (line.compare(pos, 4, "hex:") == 0) {
            const std::string_view digits = line.substr(pos + 4);
            if (digits.size() % 2 != 0) {
                return lineNo;
            }
            std::vector<std::uint8_t> bytes;
            bytes.reserve(digits.size() / 2);
            for (std::size_t k = 0; k < digits.size(); k += 2) {
                int hi = HexDigit(digits[k]);
                int lo = HexDigit(digits[k + 1]);
                if (hi < 0 || lo < 0) {
                    return lineNo;
                }
                bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            v = Value::Binary(std::move(bytes));
        } else {
            std::string s;
            if (!Unquote(line, pos, s) || pos != line.size()) {
                return lineNo;
            }
            v = MakeString(std::move(s));
        }
        if (auto* existing = current->FindValue(name)) {
            existing->second = std::move(v);
        } else {
            current->values.emplace_back(std::move(name), std::move(v));
        }
    }
    return ended ? 0 : lineNo + 1;
}

// ---- Hives on disk ------------------------------------------------------------

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

FileStamp Stamp(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

// Reads the whole file with the stamp of what was read (not of a file put in
// its place meanwhile). False when it is there but cannot be read; a missing
// file reads as nothing, with a stamp that says so.
bool ReadStamped(const fs::path& p, std::string& text, FileStamp& stamp) {
    text.clear();
    stamp = FileStamp{};
    int fd;
    do {
        fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return true;
        }
        stamp = Stamp(p);  // looked at again only when it changes
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        stamp = StampOf(st);
        text.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0));
        std::size_t got = 0;
        for (;;) {
            if (got == text.size()) {
                text.resize(got + 4096);  // a file that grew after the look
            }
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return ok;
}

// Holds the hive's lock file, shared by every process that writes the hive.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            return;
        }
        int r;
        do {
            r = ::flock(m_fd, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct HiveState {
    bool loaded = false;
    fs::path file;
    FileStamp stamp;
    Key root;
};

const char* FileName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER.hive" : "HKEY_LOCAL_MACHINE.hive";
}

std::string TimeTag() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

fs::path LockPath(const fs::path& file) {
    fs::path p = file;
    p += ".lock";
    return p;
}

// The place of a damaged copy in time: its tag "<date>-<time>" and the
// number that keeps copies of one second apart (1 for the first).
std::pair<std::string, int> DamagedOrder(const std::string& suffix) {
    const std::size_t dash = suffix.find('-', suffix.find('-') + 1);
    if (dash == std::string::npos) {
        return {suffix, 1};
    }
    int n = 0;
    for (std::size_t i = dash + 1; i < suffix.size() && n < 100000; ++i) {
        if (suffix[i] < '0' || suffix[i] > '9') {
            return {suffix, 1};
        }
        n = n * 10 + (suffix[i] - '0');
    }
    return {suffix.substr(0, dash), n};
}

// Keeps the newest damaged copies of a hive file only: a hive damaged again
// and again must not fill its folder (each write lists the folder).
void RemoveOldDamagedCopies(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".damaged-";
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> copies;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            copies.emplace_back(DamagedOrder(name.substr(prefix.size())), e.path());
        }
    }
    if (copies.size() <= kDamagedCopiesKept) {
        return;
    }
    std::sort(copies.begin(), copies.end());
    for (std::size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i) {
        fs::remove(copies[i].second, ec);
    }
}

// Reads the hive file into state. A damaged one is renamed aside with a
// message and the hive starts empty; that happens under the hive's lock, so
// a good file that another process is just putting in place is never the one
// moved aside.
void Load(HiveState& h, bool locked = false) {
    h.root = Key{};
    std::string text;
    if (!ReadStamped(h.file, text, h.stamp)) {
        logs::Write("The registry file " + h.file.string() +
                    " cannot be read; the settings start empty.");
        return;
    }
    if (!h.stamp.exists) {
        return;
    }
    Key root;
    int fault = Deserialise(text, root);
    if (fault == 0) {
        h.root = std::move(root);
        return;
    }
    std::unique_ptr<FileLock> lock;
    if (!locked) {
        lock = std::make_unique<FileLock>(LockPath(h.file));
        // Read again only when another process put a new file in place
        // meanwhile: the same file is as damaged as it was.
        if (!(Stamp(h.file) == h.stamp)) {
            Load(h, true);
            return;
        }
    }
    // Never over an earlier damaged copy, and numbered after every copy of
    // the same second still kept, so that the newest is never taken for the
    // oldest when the old ones are trimmed.
    const std::string tag = TimeTag();
    const std::string prefix = h.file.filename().string() + ".damaged-";
    int last = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(h.file.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            const auto order = DamagedOrder(name.substr(prefix.size()));
            if (order.first == tag) {
                last = std::max(last, order.second);
            }
        }
    }
    fs::path aside = h.file;
    aside += ".damaged-" + tag;
    if (last > 0) {
        aside += "-" + std::to_string(last + 1);
    }
    fs::rename(h.file, aside, ec);
    logs::Write("The registry file " + h.file.string() + " is damaged (line " +
                std::to_string(fault) + "); it was kept as " + aside.string() +
                " and the settings start empty.");
    if (!ec) {
        keptaside::Note(h.file, aside);
    }
    h.stamp = Stamp(h.file);
    RemoveOldDamagedCopies(h.file);
}

// Removes what an interrupted write left behind. Only called under the
// hive's lock, when no writer can be halfway.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = folders::TemporaryPrefix(file);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(file.parent_path(), ec)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            fs::remove(e.path(), ec);
        }
    }
}

}  // namespace

Value Value::String(std::string s) {
    return MakeString(std::move(s));
}

Value Value::Dword(std::uint32_t v) {
    Value r;
    r.type = Type::Dword;
    r.dword = v;
    return r;
}

Value Value::Binary(std::vector<std::uint8_t> b) {
    Value r;
    r.type = Type::Binary;
    r.bin = std::move(b);
    return r;
}

// ---- Registry ----------------------------------------------------------------

namespace {

std::mutex g_mutex;
HiveState g_hives[2];

HiveState& Hold(Hive hive) {
    HiveState& h = g_hives[hive == Hive::CurrentUser ? 0 : 1];
    if (!h.loaded) {
        h.file = folders::HiveFolder() / FileName(hive);
        h.loaded = true;
        h.stamp = FileStamp{};
        h.stamp.exists = true;  // differs from any real file: the first look reads
        h.stamp.ino = static_cast<ino_t>(-1);
    }
    return h;
}

// The hive as it is on disk now: read again whenever the file changed.
HiveState& State(Hive hive) {
    HiveState& h = Hold(hive);
    if (!(Stamp(h.file) == h.stamp)) {
        Load(h);
    }
    return h;
}

Key* Find(Key& root, const std::string& path) {
    Key* k = &root;
    for (std::string_view part : SplitPath(path)) {
        k = k->Child(part);
        if (!k) {
            return nullptr;
        }
    }
    return k;
}

// Runs change on the hive under its lock, on the file as it stands now, and
// writes the file when change reports that it changed something.
template <typename Change>
bool Modify(Hive hive, Change change) {
    std::lock_guard lock(g_mutex);
    HiveState& h = Hold(hive);
    FileLock fileLock(LockPath(h.file));
    if (!fileLock.Held()) {
        logs::Write("The registry file " + h.file.string() + " cannot be locked.");
        return false;
    }
    RemoveStaleTemporaries(h.file);
    // Another process may have written since the last look.
    if (!(Stamp(h.file) == h.stamp)) {
        Load(h, true);
    }
    bool changed = false;
    bool ok = change(h.root, changed);
    if (!changed) {
        return ok;
    }
    if (!folders::WriteFileAtomic(h.file, Serialise(h.root))) {
        logs::Write("The registry file " + h.file.string() + " cannot be written.");
        Load(h, true);  // what is in memory is what is on disk; the lock is held
        return false;
    }
    h.stamp = Stamp(h.file);
    return ok;
}

}  // namespace

Registry& Registry::Instance() {
    static Registry r;
    return r;
}

bool Registry::KeyExists(Hive hive, const std::string& path) {
    std::lock_guard lock(g_mutex);
    return Find(State(hive).root, path) != nullptr;
}

bool Registry::CreateKey(Hive hive, const std::string& path) {
    return Modify(hive, [&](Key& root, bool& changed) {
        Key* k = &root;
        for (std::string_view part : SplitPath(path)) {
            Key* next = k->Child(part);
            if (!next) {
                next = k->AddChild(part);
                changed = true;
            }
            k = next;
        }
        return true;
    });
}

bool Registry::DeleteKey(Hive hive, const std::string& path) {
    const std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) {
        return false;  // the hive's root stays
    }
    return Modify(hive, [&](Key& root, bool& changed) {
        Key* parent = &root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->Child(parts[i]);
            if (!parent) {
                return false;
            }
        }
        for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
            if (cp932::EqualNoCase((*it)->name, parts.back())) {
                parent->children.erase(it);
                changed = true;
                return true;
            }
        }
        return false;
    });
}

std::optional<Value> Registry::QueryValue(Hive hive, const std::string& path,
                                          const std::string& name) {
    std::lock_guard lock(g_mutex);
    Key* k = Find(State(hive).root, path);
    if (!k) {
        return std::nullopt;
    }
    auto* v = k->FindValue(name);
    if (!v) {
        return std::nullopt;
    }
    return v->second;
}

bool Registry::SetValue(Hive hive, const std::string& path, const std::string& name,
                        const Value& value) {
    {
        // A value the hive holds already, as it is on disk now, changes
        // nothing: no lock, no write (the settings written back at exit are
        // mostly so).
        std::lock_guard lock(g_mutex);
        if (Key* k = Find(State(hive).root, path)) {
            if (const auto* v = k->FindValue(name); v && v->second == value) {
                return true;
            }
        }
    }
    return Modify(hive, [&](Key& root, bool& changed) {
        Key* k = &root;
        for (std::string_view part : SplitPath(path)) {
            k = k->AddChild(part);
        }
        if (auto* v = k->FindValue(name)) {
            changed = !(v->second == value);
            v->second = value;
        } else {
            k->values.emplace_back(name, value);
            changed = true;
        }
        return true;
    });
}

bool Registry::DeleteValue(Hive hive, const std::string& path, const std::string& name) {
    return Modify(hive, [&](Key& root, bool& changed) {
        Key* k = Find(root, path);
        if (!k) {
            return false;
        }
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (cp932::EqualNoCase(it->first, name)) {
                k->values.erase(it);
                changed = true;
                return true;
            }
        }
        return false;
    });
}

std::vector<std::string> Registry::EnumSubkeys(Hive hive, const std::string& path) {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> names;
    if (Key* k = Find(State(hive).root, path)) {
        for (const auto& c : k->children) {
            names.push_back(c->name);
        }
    }
    return names;
}

std::vector<std::string> Registry::EnumValues(Hive hive, const std::string& path) {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> names;
    if (Key* k = Find(State(hive).root, path)) {
        for (const auto& v : k->values) {
            names.push_back(v.first);
        }
    }
    return names;
}

void Registry::Reset() {
    std::lock_guard lock(g_mutex);
    for (HiveState& h : g_hives) {
        h = HiveState{};
    }
}

}  // namespace reg
