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
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/mp3_alias.h"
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

// Whether a line, spaces and line break aside, is the program's own. Its
// own lines are ASCII, so no line with a double-byte character is one.
bool IsOwnLine(std::string_view line, std::string_view own) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    const auto last = line.find_last_not_of(" \t\r\n");
    if (last - first + 1 != own.size()) {
        return false;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(line[first + i]) != fold(own[i])) {
            return false;
        }
    }
    return true;
}

// A file's text without the program's own lines, and how many there were.
struct Stripped {
    std::optional<std::string> kept;  // nullopt: no file
    int own = 0;
};

Stripped Strip(const std::optional<std::string>& text, std::string_view own) {
    Stripped out;
    if (!text) {
        return out;
    }
    out.kept.emplace();
    for (std::size_t at = 0; at < text->size();) {
        const std::size_t nl = text->find('\n', at);
        const std::size_t end = nl == std::string::npos ? text->size() : nl + 1;
        const std::string_view line = std::string_view(*text).substr(at, end - at);
        if (IsOwnLine(line, own)) {
            ++out.own;
        } else {
            *out.kept += line;
        }
        at = end;
    }
    return out;
}

// after holds what before held, give or take the program's own lines and
// the line break a last header line gains when a line goes after it.
void CheckOnlyOwnLines(const Stripped& before, const Stripped& after, const char* what) {
    Check(before.kept.has_value() == after.kept.has_value(), what);
    if (!before.kept) {
        return;
    }
    const std::string& a = *before.kept;
    const std::string& b = *after.kept;
    const bool brokenLast = !a.empty() && a.back() != '\n' && b.size() == a.size() + 2 &&
                            b.compare(0, a.size(), a) == 0 && b.compare(a.size(), 2, "\r\n") == 0;
    Check(b == a || brokenLast, what);
}

struct Folders {
    fs::path windows, program;
};

const Folders& UseMemoryFolders() {
    static const Folders folders = [] {
        // Only the program folder must be there on disk; nothing is written
        // to it.
        std::error_code ec;
        char tmpl[] = "/tmp/tessaly-fuzz-XXXXXX";
        Check(mkdtemp(tmpl) != nullptr, "no temporary folder");
        static std::string root = tmpl;
        std::atexit([] {
            std::error_code e;
            fs::remove_all(root, e);
        });
        setenv("TESSALY_WINDIR", (root + "/windows").c_str(), 1);
        mp3alias::SetStorage(&kInMemory);
        ini::SetStorage(&kIniInMemory);
        Folders f{folders::WindowsFolder(), root + "/program"};
        fs::create_directories(f.program, ec);
        return f;
    }();
    return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Folders& f = UseMemoryFolders();
    const unsigned flags = data[0];
    const std::size_t split = std::min<std::size_t>(size - 3, std::size_t(data[1]) << 8 | data[2]);
    const std::string systemBytes(reinterpret_cast<const char*>(data) + 3, split);
    const std::string winBytes(reinterpret_cast<const char*>(data) + 3 + split, size - 3 - split);

    // Each input starts from its own files alone, parsed afresh.
    g_files.clear();
    g_values.clear();
    ini::ForgetParsedFiles();
    const fs::path systemIni = f.windows / "System.ini";
    const fs::path winIni = f.windows / "Win.ini";
    std::optional<std::string> system, win;
    if (!(flags & 4)) {
        g_files[systemIni] = systemBytes;
        system = systemBytes;
    }
    if (!(flags & 8)) {
        g_files[winIni] = winBytes;
        win = winBytes;
    }
    static constexpr int kFound[] = {-1, 1, 2, 255};
    const int found = kFound[flags & 3];
    if (found >= 0) {
        g_values["INI_FILE"] = found;
    }

    const std::optional<std::string> originalWin = win;
    const Stripped systemBefore = Strip(system, kAliasLine);
    Stripped winBefore = Strip(win, kExtensionLine);
    for (int start = 0; start < 2; ++start) {
        const std::optional<std::string> winAtStart = Read(winIni);
        mp3alias::BackupIniFiles(f.program);
        mp3alias::RegisterMciDriver();
        mp3alias::RegisterExtension();
        const int decided = kInMemory.getInt("INI_FILE", 255);
        Check(decided == 1 || decided == 2 || decided == 255, "INI_FILE undecided");

        const Stripped systemNow = Strip(Read(systemIni), kAliasLine);
        CheckOnlyOwnLines(systemBefore, systemNow, "System.ini changed beyond the alias");
        // Decided once: one line at most over both starts.
        Check(systemNow.own <= systemBefore.own + 1, "the alias line added twice");
        Check(systemNow.own == systemBefore.own || decided == 2,
              "an alias line without INI_FILE 2");
        CheckOnlyOwnLines(winBefore, Strip(Read(winIni), kExtensionLine),
                          "Win.ini changed beyond the extension");
        if (system && originalWin) {
            Check(Read(f.program / "System.ini") == system, "System.ini backup differs");
            Check(Read(f.program / "Win0.ini") == originalWin, "Win0.ini backup differs");
            const int n = std::max(1, kInMemory.getInt("regbkup", 1));
            Check(Read(f.program / ("Win" + std::to_string(n) + ".ini")) == winAtStart,
                  "Win<n>.ini backup differs");
        }

        mp3alias::RestoreWinIni();
        const Stripped winAfter = Strip(Read(winIni), kExtensionLine);
        CheckOnlyOwnLines(winBefore, winAfter, "Win.ini changed at exit");
        Check(decided != 2 || winAfter.own == 0, "the extension line left after the exit");
        winBefore = winAfter;
    }
    return 0;
}
