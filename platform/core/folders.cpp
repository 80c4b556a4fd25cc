#include "platform/core/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace folders {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path Home() {
    std::string home = Env("HOME");
    if (!home.empty()) {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/tmp";
}

// An XDG base directory: the variable when it holds an absolute path (as
// XDG asks; a relative one is ignored), else the fallback below home.
fs::path XdgBase(const char* variable, const char* fallback) {
    fs::path p = Env(variable);
    if (p.empty() || !p.is_absolute()) {
        p = Home() / fallback;
    }
    return p;
}

fs::path Ensure(fs::path p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    return p;
}

std::mutex g_hookMutex;
std::function<void(const fs::path&)> g_beforeRename;

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

fs::path ProgramFolder() {
    fs::path p = Env("TESSALY_HOME");
    if (p.empty()) {
        p = XdgBase("XDG_DATA_HOME", ".local/share") / "tessaly";
    }
    return Ensure(p);
}

fs::path WindowsFolder() {
    fs::path p = Env("TESSALY_WINDIR");
    if (p.empty()) {
        p = ProgramFolder() / "windows";
    }
    return Ensure(p);
}

fs::path HiveFolder() {
    return Ensure(XdgBase("XDG_CONFIG_HOME", ".config") / "tessaly");
}

fs::path TempFolder() {
    fs::path base = Env("TMPDIR");
    if (base.empty() || !base.is_absolute()) {
        base = "/tmp";
    }
    const uid_t uid = getuid();
    fs::path p = base / ("tessaly-" + std::to_string(uid));
    ::mkdir(p.c_str(), 0700);
    // The name is predictable in a shared folder: use it only when it is our
    // own real folder, not one another user placed there (nor a link to one).
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & 0022) == 0) {
        return p;
    }
    static std::once_flag warned;
    std::call_once(warned, [&] {
        logs::Write("The temporary folder " + p.string() +
                    " is not a private folder of this user; using the hive folder instead.");
    });
    return Ensure(HiveFolder() / "tmp");
}

std::string BaseName(const std::string& windowsPath) {
    // "\" may be the trail byte of a double-byte character, so the scan
    // walks whole characters; "/" never is.
    std::size_t start = 0;
    for (std::size_t i = 0; i < windowsPath.size();) {
        auto c = static_cast<unsigned char>(windowsPath[i]);
        if (cp932::IsLeadByte(c) && i + 1 < windowsPath.size()) {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/' || (c == ':' && i == 2)) {
            start = i;
        }
    }
    return windowsPath.substr(start);
}

fs::path InFolder(const fs::path& folder, const std::string& name) {
    std::string base = BaseName(name);
    if (base.empty() || base == "." || base == ".." || base.find('\0') != std::string::npos) {
        return {};
    }
    // Names are code-page bytes; the file system holds UTF-8 names.
    return folder / PathFromText(base);
}

std::string TemporaryPrefix(const fs::path& file) {
    std::string prefix(1, '.');
    prefix.append(file.filename().string()).append(".tmp-");
    return prefix;
}

fs::path PathFromText(const std::string& bytes) {
    return fs::path(cp932::ToUtf8(bytes));
}

std::string TextFromPath(const fs::path& path) {
    return cp932::FromUtf8(path.string());
}

bool WriteFileAtomic(const fs::path& file, const std::string& bytes) {
    fs::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string tmpl = (folder / TemporaryPrefix(file)).string() + "XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        return false;
    }
    // The new file keeps the mode of the one it replaces; a new one gets the
    // usual mode for a data file.
    struct stat st {};
    mode_t mode;
    if (::stat(file.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        std::function<void(const fs::path&)> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_beforeRename;
        }
        if (hook) {
            hook(tmpl);
        }
        ok = ::rename(tmpl.c_str(), file.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void SetBeforeRenameHook(std::function<void(const std::filesystem::path& temporary)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_beforeRename = std::move(hook);
}

}  // namespace folders
