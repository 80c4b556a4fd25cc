#include "platform/core/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/folders.h"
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

    Key* Child(const std::string& n) const {
        for (const auto& c : children) {
            if (cp932::EqualNoCase(c->name, n)) {
                return c.get();
            }
        }
        return nullptr;
    }
    Key* AddChild(const std::string& n) {
        if (Key* c = Child(n)) {
            return c;
        }
        auto it = children.begin();
        while (it != children.end() && cp932::CompareNoCase((*it)->name, n) < 0) {
            ++it;
        }
        auto k = std::make_unique<Key>();
        k->name = n;
        return children.insert(it, std::move(k))->get();
    }
    std::pair<std::string, Value>* FindValue(const std::string& n) {
        for (auto& v : values) {
            if (cp932::EqualNoCase(v.first, n)) {
                return &v;
            }
        }
        return nullptr;
    }
};

// Splits a key path at "\" on whole characters (a trail byte may be 0x5C);
// empty components are dropped.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
            cur += path[i];
            cur += path[++i];
            continue;
        }
        if (c == '\\') {
            if (!cur.empty()) {
                parts.push_back(std::move(cur));
            }
            cur.clear();
            continue;
        }
        cur += path[i];
    }
    if (!cur.empty()) {
        parts.push_back(std::move(cur));
    }
    return parts;
}

// ---- Text form -------------------------------------------------------------

void AppendHex(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            AppendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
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

// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool Unquote(const std::string& line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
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
    }
    return false;
}

void WriteKey(const Key& k, const std::string& path, std::string& out) {
    if (!path.empty()) {
        std::string q = Quote(path);
        out += '[';
        out.append(q, 1, q.size() - 2);
        out += "]\n";
        for (const auto& [name, v] : k.values) {
            out += Quote(name) + "=";
            switch (v.type) {
                case Value::Type::String:
                    out += Quote(v.str);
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
        WriteKey(*c, path.empty() ? c->name : path + "\\" + c->name, out);
    }
}

// Root values (a value on the hive's root key) are kept under the key line "[]".
std::string Serialise(const Key& root) {
    std::string out = std::string(kHeader) + "\n";
    if (!root.values.empty()) {
        Key copy;
        copy.values = root.values;
        std::string part;
        WriteKey(copy, "\\", part);  // "[\\]" names the root
        out += part;
    }
    WriteKey(root, "", out);
    out += std::string(kTrailer) + "\n";
    return out;
}

// Returns the line number of the first fault, or 0 when the text is a whole hive.
int Deserialise(const std::string& text, Key& root) {
    int lineNo = 0;
    std::size_t i = 0;
    bool ended = false;
    Key* current = nullptr;
    while (i < text.size()) {
        std::size_t nl = text.find('\n', i);
        if (nl == std::string::npos) {
            return lineNo + 1;  // every line ends with a line break
        }
        std::string line = text.substr(i, nl - i);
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
            std::string quoted = "\"" + line.substr(1, line.size() - 2) + "\"";
            std::size_t pos = 0;
            std::string path;
            if (!Unquote(quoted, pos, path) || pos != quoted.size()) {
                return lineNo;
            }
            current = &root;
            for (const std::string& part : SplitPath(path)) {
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
            std::string digits = line.substr(pos + 6);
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
            std::string digits = line.substr(pos + 4);
            if (digits.size() % 2 != 0) {
                return lineNo;
            }
            std::vector<std::uint8_t> bytes;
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

FileStamp Stamp(const fs::path& p) {
    FileStamp s;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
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
    h.stamp = Stamp(h.file);
    if (!h.stamp.exists) {
        return;
    }
    std::ifstream in(h.file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        logs::Write("The registry file " + h.file.string() +
                    " cannot be read; the settings start empty.");
        return;
    }
    Key root;
    int fault = Deserialise(text, root);
    if (fault == 0) {
        h.root = std::move(root);
        return;
    }
    if (!locked) {
        FileLock lock(LockPath(h.file));
        Load(h, true);
        return;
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
    for (const std::string& part : SplitPath(path)) {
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
        Load(h);  // what is in memory is what is on disk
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
        for (const std::string& part : SplitPath(path)) {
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
    std::vector<std::string> parts = SplitPath(path);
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
    return Modify(hive, [&](Key& root, bool& changed) {
        Key* k = &root;
        for (const std::string& part : SplitPath(path)) {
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
