// What the program changes outside itself while it runs: the event sounds of
// the user's default scheme (saved as a registry export, silenced, given
// back at exit), the backups of the Windows INI files, and the MP3 alias in
// System.ini and Win.ini. None of it shows a message: a key or file that
// cannot be used only skips that step.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/orvalis_app.h"
#include "platform/core/folders.h"
#include "platform/core/ini_file.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSound[] = "Sound";
constexpr std::array<const char*, 16> kEvents = {
    ".Default",          "AppGPFault", "Close",
    "MailBeep",          "Maximize",   "MenuCommand",
    "MenuPopup",         "Minimize",   "Open",
    "RestoreDown",       "RestoreUp",  "SystemAsterisk",
    "SystemExclamation", "SystemHand", "SystemQuestion",
    "SystemStart"};
constexpr char kSchemeKey[] = "AppEvents\\Schemes\\Apps\\.Default\\";
constexpr char kSiblingKey[] = "Software\\Corvane Corporation\\Halvard\\Sound";
// An export with more events than this is complete enough to advance the
// rotation; a scheme already mostly silent never overwrites older exports.
constexpr int kEventsToRotate = 12;
constexpr int kLastBackup = 3;
// The sound path a key's default value may hold.
constexpr std::size_t kMaxSoundPath = 511;
constexpr int kIniUndecided = 255;
constexpr int kIniSystemPlaysMp3 = 1;
constexpr int kIniAliasAdded = 2;
constexpr char kAliasLine[] = "TessalyMPEG3=mciqtz.drv";
constexpr char kExtensionLine[] = "mp3=TessalyMPEG3";

std::string CurrentKey(const char* event) {
    return std::string(kSchemeKey) + event + "\\.Current";
}

std::string FlagName(const char* event) {
    return std::string(event) + "_Flag";
}

// The sound of an event: the key's default value when it is a path that
// can be read.
std::optional<std::string> ReadSound(const char* event) {
    auto value =
        reg::Registry::Instance().QueryValue(reg::Hive::CurrentUser, CurrentKey(event), "");
    if (!value || value->type != reg::Value::Type::String || value->str.size() > kMaxSoundPath) {
        return std::nullopt;
    }
    return value->str;
}

std::optional<std::string> ReadFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool CopyFile(const fs::path& from, const fs::path& to, bool overwrite) {
    std::error_code ec;
    return fs::copy_file(
        from, to, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
}

std::string Trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = line.find_last_not_of(" \t\r\n");
    return std::string(line.substr(first, last - first + 1));
}

using cp932::EqualNoCase;

// ASCII letters folded to lower case; the trail byte of a double-byte
// character stays as it is.
std::string Folded(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (cp932::IsLeadByte(c)) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool ContainsNoCase(const std::string& text, std::string_view what) {
    return Folded(text).find(Folded(what)) != std::string::npos;
}

// Calls each(start, end) for every line; end includes its line break.
template <class Each>
void ForEachLine(const std::string& text, Each each) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        if (!each(at, end)) {
            return;
        }
        at = end;
    }
}

// The text with line inserted right after the first header line "[section]";
// nullopt when there is none.
std::optional<std::string> InsertAfterHeader(const std::string& text, const std::string& section,
                                             const std::string& line) {
    std::optional<std::string> result;
    ForEachLine(text, [&](std::size_t start, std::size_t end) {
        if (!EqualNoCase(Trimmed(std::string_view(text).substr(start, end - start)),
                         "[" + section + "]")) {
            return true;
        }
        std::string head = text.substr(0, end);
        if (head.back() != '\n') {
            head += "\r\n";
        }
        result = head + line + "\r\n" + text.substr(end);
        return false;
    });
    return result;
}

int BackupNumber() {
    const int n = profile::GetProfileInt(kSound, "regbkup", 1);
    return n <= 0 ? 1 : n;
}

}  // namespace

void COrvalisApp::BackupSoundScheme() {
    const int n = profile::GetProfileInt(kSound, "regbkup", 0);
    std::string text = "REGEDIT4\r\n\r\n";
    int written = 0;
    for (const char* event : kEvents) {
        const std::optional<std::string> sound = ReadSound(event);
        if (!sound) {
            continue;
        }
        // The export's own escapes: a backslash doubled, and a quote escaped
        // so that the value stays one string.
        std::string escaped;
        for (char c : *sound) {
            if (c == '\\' || c == '"') {
                escaped += '\\';
            }
            escaped += c;
        }
        text += "[HKEY_CURRENT_USER\\" + CurrentKey(event) + "]\r\n@=\"" + escaped + "\"\r\n\r\n";
        ++written;
    }
    const fs::path file = folders::PathFromText(m_appPath) / ("reg" + std::to_string(n) + ".reg");
    if (!folders::WriteFileAtomic(file, text)) {
        return;
    }
    if (written > kEventsToRotate) {
        profile::WriteProfileInt(kSound, "regbkup", n + 1 > kLastBackup ? 1 : n + 1);
    }
}

void COrvalisApp::MuteSystemSounds() {
    auto& registry = reg::Registry::Instance();
    const bool sibling = registry.KeyExists(reg::Hive::CurrentUser, kSiblingKey);
    for (const char* event : kEvents) {
        const std::string key = CurrentKey(event);
        if (!registry.KeyExists(reg::Hive::CurrentUser, key)) {
            continue;
        }
        // An event the sibling program handles is ours only when our own flag
        // says we have not taken it yet; only the presence of its value counts.
        int f = 0;
        if (sibling && registry.QueryValue(reg::Hive::CurrentUser, kSiblingKey, FlagName(event))) {
            f = profile::GetProfileInt(kSound, FlagName(event), 2);
        }
        const std::optional<std::string> sound = ReadSound(event);
        if (!sound || f != 0 || sound->empty()) {
            continue;
        }
        if (profile::WriteProfileString(kSound, event, *sound) &&
            profile::WriteProfileInt(kSound, FlagName(event), 1)) {
            registry.DeleteValue(reg::Hive::CurrentUser, key, "");
        }
    }
}

// Every event the program silenced and remembers is given back, whatever the
// switch says now: a run that ended without its exit, followed by a switch
// turned off, must not keep the user's sounds away.
void COrvalisApp::RestoreSystemSounds() {
    auto& registry = reg::Registry::Instance();
    for (const char* event : kEvents) {
        const std::string flag = FlagName(event);
        if (profile::GetProfileInt(kSound, flag, 0) == 0) {
            continue;
        }
        const std::string sound = profile::GetProfileString(kSound, event);
        if (sound.empty()) {
            profile::WriteProfileInt(kSound, flag, 0);
            continue;
        }
        const std::string key = CurrentKey(event);
        if (!registry.KeyExists(reg::Hive::CurrentUser, key)) {
            continue;  // kept for the next exit
        }
        if (registry.SetValue(reg::Hive::CurrentUser, key, "", reg::Value::String(sound))) {
            profile::WriteProfileInt(kSound, flag, 0);
            profile::WriteProfileString(kSound, event, "");
        }
    }
}

void COrvalisApp::BackupIniFiles() {
    const fs::path program = folders::PathFromText(m_appPath);
    std::error_code ec;
    if (!fs::is_directory(program, ec)) {
        return;
    }
    const fs::path windows = folders::WindowsFolder();
    const fs::path systemIni = windows / "System.ini";
    const fs::path winIni = windows / "Win.ini";
    if (!fs::exists(systemIni, ec) || !fs::exists(winIni, ec)) {
        return;
    }
    CopyFile(systemIni, program / "System.ini", false);
    CopyFile(winIni, program / "Win0.ini", false);
    CopyFile(winIni, program / ("Win" + std::to_string(BackupNumber()) + ".ini"), true);
}

void COrvalisApp::RegisterMp3MciDriver() {
    const int decided = profile::GetProfileInt(kSound, "INI_FILE", kIniUndecided);
    if (decided == kIniSystemPlaysMp3 || decided == kIniAliasAdded) {
        return;
    }
    profile::WriteProfileInt(kSound, "INI_FILE", kIniUndecided);
    const fs::path windows = folders::WindowsFolder();
    const fs::path systemIni = windows / "System.ini";
    const std::optional<std::string> system = ReadFile(systemIni);
    if (!system) {
        return;
    }
    if (ContainsNoCase(*system, "MPEGVideo=mciqtz.drv") || ContainsNoCase(*system, kAliasLine)) {
        const fs::path winIni = windows / "Win.ini";
        std::error_code ec;
        if (!fs::exists(winIni, ec)) {
            return;
        }
        const std::string mp3 = cp932::Cut(
            ini::GetPrivateProfileString("mci extensions", "mp3", "Nothing", winIni), 15);
        if (EqualNoCase(mp3, "MPEGVideo") || EqualNoCase(mp3, "TessalyMPEG3")) {
            profile::WriteProfileInt(kSound, "INI_FILE", kIniSystemPlaysMp3);
            return;
        }
    }
    // Without an [mci] section the file stays as it is and the decision is
    // tried again at the next start.
    const std::optional<std::string> changed = InsertAfterHeader(*system, "mci", kAliasLine);
    if (changed && folders::WriteFileAtomic(systemIni, *changed)) {
        profile::WriteProfileInt(kSound, "INI_FILE", kIniAliasAdded);
    }
}

void COrvalisApp::RegisterMp3Extension() {
    if (profile::GetProfileInt(kSound, "INI_FILE", kIniUndecided) != kIniAliasAdded) {
        return;
    }
    const fs::path winIni = folders::WindowsFolder() / "Win.ini";
    const std::optional<std::string> win = ReadFile(winIni);
    if (!win || ContainsNoCase(*win, kExtensionLine)) {
        return;
    }
    if (const auto changed = InsertAfterHeader(*win, "mci extensions", kExtensionLine)) {
        folders::WriteFileAtomic(winIni, *changed);
    }
}

// Takes back only the program's own extension line: whatever another program
// wrote into Win.ini while this one ran stays.
void COrvalisApp::RestoreWinIni() {
    if (profile::GetProfileInt(kSound, "INI_FILE", kIniUndecided) != kIniAliasAdded) {
        return;
    }
    const fs::path winIni = folders::WindowsFolder() / "Win.ini";
    const std::optional<std::string> win = ReadFile(winIni);
    if (!win) {
        return;
    }
    std::string kept;
    bool removed = false;
    ForEachLine(*win, [&](std::size_t start, std::size_t end) {
        const std::string_view line = std::string_view(*win).substr(start, end - start);
        if (EqualNoCase(Trimmed(line), kExtensionLine)) {
            removed = true;
        } else {
            kept += line;
        }
        return true;
    });
    if (removed) {
        folders::WriteFileAtomic(winIni, kept);
    }
}
