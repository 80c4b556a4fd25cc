// Arbitrary bytes as the Windows System.ini and Win.ini, then what the
// program does to them: two starts (the backups, the MP3 alias decided once,
// the extension line) and an exit after each. Whatever the files hold, the
// program changes only its own lines: the alias line in System.ini, the
// extension line in Win.ini (gone again after the exit), a header line that
// ended the file given its line break; the backups are the files as they
// were.
//
// Input: [flags][n hi][n lo][System.ini: n bytes][Win.ini: the rest]. Flags:
// bits 0-1 the "INI_FILE" value found (none, 1, 2, 255), bit 2 no
// System.ini, bit 3 no Win.ini.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/mp3_alias.h"
#include "fuzz/fuzz_scratch.h"
#include "platform/core/folders.h"
#include "platform/core/ini_file.h"

namespace {

namespace fs = std::filesystem;

constexpr char kAliasLine[] = "TessalyMPEG3=mciqtz.drv";
constexpr char kExtensionLine[] = "mp3=TessalyMPEG3";

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "windows_ini_fuzz: %s\n", what);
        std::abort();
    }
}

// The files and the "Sound" values in memory: every step reads and replaces
// whole files and reads or writes a value, which on disk would each be a
// flushed file and a rename.
std::map<fs::path, std::string> g_files;
std::map<std::string, int> g_values;

std::optional<std::string> Read(const fs::path& file) {
    auto it = g_files.find(file);
    return it == g_files.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool Write(const fs::path& file, const std::string& bytes) {
    g_files[file] = bytes;
    return true;
}

const mp3alias::Storage kInMemory{Read, Write,
                                  [](const char* entry, int defaultValue) {
                                      auto it = g_values.find(entry);
                                      return it == g_values.end() ? defaultValue : it->second;
                                  },
                                  [](const char* entry, int value) {
                                      g_values[entry] = value;
                                      return true;
                                  }};

const ini::Storage kIniInMemory{[](const fs::path& file, std::string& bytes) {
                                    auto it = g_files.find(file);
                                    if (it == g_files.end()) {
                                        return false;
                                    }
                                    bytes = it->second;
                                    return true;
                                },
                                Write};

// The checks below are the oracle, not the program: their branches would
// only steer the fuzzer towards inputs that differ in ways the program never
// looks at, and instrumented they cost more than the steps they check. They
// walk the bytes with plain loops, so that nothing of the string library is
// drawn in with its instrumentation.
#if defined(__clang__) && __has_attribute(no_sanitize_coverage)
#define TESSALY_ORACLE __attribute__((no_sanitize_coverage))
#else
#define TESSALY_ORACLE
#endif

// Whether a line, spaces and line break aside, is the program's own. Its
// own lines are ASCII, so no line with a double-byte character is one.
TESSALY_ORACLE bool IsOwnLine(const char* line, std::size_t n, std::string_view own) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    while (first < n && blank(line[first])) {
        ++first;
    }
    std::size_t last = n;
    while (last > first && blank(line[last - 1])) {
        --last;
    }
    if (last - first != own.size() || own.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        char c = line[first + i];
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        char o = own[i];
        o = o >= 'A' && o <= 'Z' ? char(o - 'A' + 'a') : o;
        if (c != o) {
            return false;
        }
    }
    return true;
}

// A file's text without the program's own lines, and how many there were.
struct Stripped {
    bool present = false;  // false: no file
    std::string kept;
    int own = 0;
};

// Runs of lines that are not the program's go over in one piece.
TESSALY_ORACLE void Strip(const std::string* text, std::string_view own, Stripped& out) {
    out.present = text != nullptr;
    out.kept.clear();
    out.own = 0;
    if (text == nullptr) {
        return;
    }
    const char* bytes = text->data();
    const std::size_t size = text->size();
    std::size_t run = 0;
    for (std::size_t at = 0; at < size;) {
        const void* nl = std::memchr(bytes + at, '\n', size - at);
        const std::size_t end =
            nl == nullptr ? size : std::size_t(static_cast<const char*>(nl) - bytes) + 1;
        if (IsOwnLine(bytes + at, end - at, own)) {
            out.kept.append(bytes + run, at - run);
            run = end;
            ++out.own;
        }
        at = end;
    }
    out.kept.append(bytes + run, size - run);
}

// after holds what before held, give or take the program's own lines and
// the line break a last header line gains when a line goes after it.
TESSALY_ORACLE void CheckOnlyOwnLines(const Stripped& before, const Stripped& after,
                                      const char* what) {
    Check(before.present == after.present, what);
    if (!before.present) {
        return;
    }
    const std::string& a = before.kept;
    const std::string& b = after.kept;
    if (b.size() == a.size()) {
        Check(std::memcmp(a.data(), b.data(), a.size()) == 0, what);
        return;
    }
    const bool brokenLast = !a.empty() && a.back() != '\n' && b.size() == a.size() + 2 &&
                            std::memcmp(a.data(), b.data(), a.size()) == 0 && b[a.size()] == '\r' &&
                            b[a.size() + 1] == '\n';
    Check(brokenLast, what);
}

// The stored file, or nullptr.
const std::string* Peek(const fs::path& file) {
    auto it = g_files.find(file);
    return it == g_files.end() ? nullptr : &it->second;
}

TESSALY_ORACLE bool SameFile(const std::string* stored,
                             const std::optional<std::string>& expected) {
    if (stored == nullptr || !expected) {
        return stored == nullptr && !expected;
    }
    return stored->size() == expected->size() &&
           std::memcmp(stored->data(), expected->data(), stored->size()) == 0;
}

struct Folders {
    fs::path windows, program;
    fs::path systemIni, winIni, systemCopy, firstWinCopy;
};

const Folders& UseMemoryFolders() {
    static const Folders folders = [] {
        // Only the program folder must be there on disk; nothing is written
        // to it.
        std::error_code ec;
        const std::string root = fuzzscratch::MakeFolder("tessaly-fuzz");
        Check(!root.empty(), "no temporary folder");
        setenv("TESSALY_WINDIR", (root + "/windows").c_str(), 1);
        mp3alias::SetStorage(&kInMemory);
        ini::SetStorage(&kIniInMemory);
        Folders f;
        f.windows = folders::WindowsFolder();
        f.program = root + "/program";
        f.systemIni = f.windows / "System.ini";
        f.winIni = f.windows / "Win.ini";
        f.systemCopy = f.program / "System.ini";
        f.firstWinCopy = f.program / "Win0.ini";
        fs::create_directories(f.program, ec);
        return f;
    }();
    return folders;
}

// What an input left behind goes with it: libFuzzer takes a run that
// allocates more than it frees for a leak and runs it again to look.
void Forget() {
    g_files.clear();
    g_values.clear();
    ini::ForgetParsedFiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Folders& f = UseMemoryFolders();
    const unsigned flags = data[0];
    const std::size_t split = std::min<std::size_t>(size - 3, std::size_t(data[1]) << 8 | data[2]);
    const char* const systemBytes = reinterpret_cast<const char*>(data) + 3;
    const char* const winBytes = systemBytes + split;
    const std::size_t winSize = size - 3 - split;

    // Each input starts from its own files alone, parsed afresh.
    Forget();
    std::optional<std::string> system, win;
    if (!(flags & 4)) {
        system.emplace(systemBytes, split);
        g_files[f.systemIni] = *system;
    }
    if (!(flags & 8)) {
        win.emplace(winBytes, winSize);
        g_files[f.winIni] = *win;
    }
    static constexpr int kFound[] = {-1, 1, 2, 255};
    const int found = kFound[flags & 3];
    if (found >= 0) {
        g_values["INI_FILE"] = found;
    }

    Stripped systemBefore, winBefore, now;
    Strip(system ? &*system : nullptr, kAliasLine, systemBefore);
    Strip(win ? &*win : nullptr, kExtensionLine, winBefore);
    for (int start = 0; start < 2; ++start) {
        const std::optional<std::string> winAtStart = Read(f.winIni);
        mp3alias::BackupIniFiles(f.program);
        mp3alias::RegisterMciDriver();
        mp3alias::RegisterExtension();
        const int decided = kInMemory.getInt("INI_FILE", 255);
        Check(decided == 1 || decided == 2 || decided == 255, "INI_FILE undecided");

        Strip(Peek(f.systemIni), kAliasLine, now);
        CheckOnlyOwnLines(systemBefore, now, "System.ini changed beyond the alias");
        // Decided once: one line at most over both starts.
        Check(now.own <= systemBefore.own + 1, "the alias line added twice");
        Check(now.own == systemBefore.own || decided == 2, "an alias line without INI_FILE 2");
        Strip(Peek(f.winIni), kExtensionLine, now);
        CheckOnlyOwnLines(winBefore, now, "Win.ini changed beyond the extension");
        if (system && win) {
            Check(SameFile(Peek(f.systemCopy), system), "System.ini backup differs");
            Check(SameFile(Peek(f.firstWinCopy), win), "Win0.ini backup differs");
            const int n = std::max(1, kInMemory.getInt("regbkup", 1));
            Check(SameFile(Peek(f.program / ("Win" + std::to_string(n) + ".ini")), winAtStart),
                  "Win<n>.ini backup differs");
        }

        mp3alias::RestoreWinIni();
        Strip(Peek(f.winIni), kExtensionLine, now);
        CheckOnlyOwnLines(winBefore, now, "Win.ini changed at exit");
        Check(decided != 2 || now.own == 0, "the extension line left after the exit");
        std::swap(winBefore, now);
    }
    Forget();
    return 0;
}
