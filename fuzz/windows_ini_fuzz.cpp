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
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/mp3_alias.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/text.h"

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

std::optional<std::string> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out), "cannot write an input file");
}

// Whether a line, spaces and line break aside, is the program's own.
bool IsOwnLine(std::string_view line, const char* own) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    const auto last = line.find_last_not_of(" \t\r\n");
    return cp932::EqualNoCase(std::string(line.substr(first, last - first + 1)), own);
}

// The text without the program's own lines, and how many there were.
std::string WithoutOwnLines(const std::string& text, const char* own, int* count = nullptr) {
    std::string kept;
    int n = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (IsOwnLine(line, own)) {
            ++n;
        } else {
            kept += line;
        }
        at = end;
    }
    if (count != nullptr) {
        *count = n;
    }
    return kept;
}

// after holds what before held, give or take the program's own lines and
// the line break a last header line gains when a line goes after it.
void CheckOnlyOwnLines(const std::optional<std::string>& before,
                       const std::optional<std::string>& after, const char* own, const char* what) {
    Check(before.has_value() == after.has_value(), what);
    if (!before) {
        return;
    }
    const std::string a = WithoutOwnLines(*before, own);
    const std::string b = WithoutOwnLines(*after, own);
    const bool brokenLast = !a.empty() && a.back() != '\n' && b == a + "\r\n";
    Check(b == a || brokenLast, what);
}

struct Folders {
    fs::path windows, program;
};

const Folders& UseTemporaryFolders() {
    static const Folders folders = [] {
        std::error_code ec;
        char tmpl[] = "/dev/shm/tessaly-fuzz-XXXXXX";
        if (!fs::is_directory("/dev/shm", ec)) {
            std::strcpy(tmpl, "/tmp/tessaly-fuzz-XXXXXX");
        }
        Check(mkdtemp(tmpl) != nullptr, "no temporary folder");
        static std::string root = tmpl;
        std::atexit([] {
            std::error_code e;
            fs::remove_all(root, e);
        });
        setenv("TESSALY_HOME", (root + "/home").c_str(), 1);
        setenv("TESSALY_WINDIR", (root + "/windows").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        logs::SetSink([](const std::string&) {});
        profile::SetRoot(profile::kTessalyRoot);
        Folders f{root + "/windows", root + "/program"};
        fs::create_directories(f.windows);
        fs::create_directories(f.program);
        return f;
    }();
    return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Folders& f = UseTemporaryFolders();
    const unsigned flags = data[0];
    const std::size_t split = std::min<std::size_t>(size - 3, std::size_t(data[1]) << 8 | data[2]);
    const std::string systemBytes(reinterpret_cast<const char*>(data) + 3, split);
    const std::string winBytes(reinterpret_cast<const char*>(data) + 3 + split, size - 3 - split);

    // Each input starts from its own files alone.
    std::error_code ec;
    for (const fs::path& folder : {f.windows, f.program}) {
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            fs::remove(e.path(), ec);
        }
    }
    const fs::path systemIni = f.windows / "System.ini";
    const fs::path winIni = f.windows / "Win.ini";
    std::optional<std::string> system, win;
    if (!(flags & 4)) {
        Write(systemIni, systemBytes);
        system = systemBytes;
    }
    if (!(flags & 8)) {
        Write(winIni, winBytes);
        win = winBytes;
    }
    static constexpr int kFound[] = {-1, 1, 2, 255};
    const int found = kFound[flags & 3];
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, "Software");
    if (found >= 0) {
        profile::WriteProfileInt("Sound", "INI_FILE", found);
    }

    const std::optional<std::string> originalWin = win;
    int aliasesBefore = 0;
    if (system) {
        WithoutOwnLines(*system, kAliasLine, &aliasesBefore);
    }
    for (int start = 0; start < 2; ++start) {
        const std::optional<std::string> winAtStart = Read(winIni);
        mp3alias::BackupIniFiles(f.program);
        mp3alias::RegisterMciDriver();
        mp3alias::RegisterExtension();
        const int decided = profile::GetProfileInt("Sound", "INI_FILE", 255);
        Check(decided == 1 || decided == 2 || decided == 255, "INI_FILE undecided");

        const std::optional<std::string> systemNow = Read(systemIni);
        CheckOnlyOwnLines(system, systemNow, kAliasLine, "System.ini changed beyond the alias");
        if (systemNow) {
            int aliases = 0;
            WithoutOwnLines(*systemNow, kAliasLine, &aliases);
            // Decided once: one line at most over both starts.
            Check(aliases <= aliasesBefore + 1, "the alias line added twice");
            Check(aliases == aliasesBefore || decided == 2, "an alias line without INI_FILE 2");
        }
        const std::optional<std::string> winNow = Read(winIni);
        CheckOnlyOwnLines(win, winNow, kExtensionLine, "Win.ini changed beyond the extension");
        if (system && win) {
            Check(Read(f.program / "System.ini") == system, "System.ini backup differs");
            Check(Read(f.program / "Win0.ini") == originalWin, "Win0.ini backup differs");
            const int n = std::max(1, profile::GetProfileInt("Sound", "regbkup", 1));
            Check(Read(f.program / ("Win" + std::to_string(n) + ".ini")) == winAtStart,
                  "Win<n>.ini backup differs");
        }

        mp3alias::RestoreWinIni();
        const std::optional<std::string> winAfter = Read(winIni);
        CheckOnlyOwnLines(win, winAfter, kExtensionLine, "Win.ini changed at exit");
        if (winAfter && decided == 2) {
            int left = 0;
            WithoutOwnLines(*winAfter, kExtensionLine, &left);
            Check(left == 0, "the extension line left after the exit");
        }
        win = winAfter;
    }
    return 0;
}
