// What the program changes outside itself while it runs: the event sounds of
// the user's default scheme (saved as a registry export, silenced, given
// back at exit), and through mp3_alias.h the backups of the Windows INI
// files and the MP3 alias in System.ini and Win.ini. None of it shows a
// message: a key or file that cannot be used only skips that step.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/orvalis_app.h"
#include "app/mp3_alias.h"
#include "platform/core/folders.h"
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
        if (registry.QueryValue(reg::Hive::CurrentUser, key, "")) {
            // Muting deleted the value: one there now is a sound the user set
            // while the program ran (or "none", an empty one), and it stays.
            profile::WriteProfileInt(kSound, flag, 0);
            profile::WriteProfileString(kSound, event, "");
            continue;
        }
        if (registry.SetValue(reg::Hive::CurrentUser, key, "", reg::Value::String(sound))) {
            profile::WriteProfileInt(kSound, flag, 0);
            profile::WriteProfileString(kSound, event, "");
        }
    }
}

void COrvalisApp::BackupIniFiles() {
    mp3alias::BackupIniFiles(folders::PathFromText(m_appPath));
}

void COrvalisApp::RegisterMp3MciDriver() {
    mp3alias::RegisterMciDriver();
}

void COrvalisApp::RegisterMp3Extension() {
    mp3alias::RegisterExtension();
}

void COrvalisApp::RestoreWinIni() {
    mp3alias::RestoreWinIni();
}
