/*
 * Edits System.ini and Win.ini as whole byte strings: a step reads the file, builds the changed
 * text in memory and writes it back in one piece. The value "INI_FILE" links the steps:
 * RegisterMciDriver sets it, and RegisterExtension and RestoreWinIni do nothing unless it is 2, so
 * the driver step has to come first for the extension line to go in during the same start. File
 * contents and values pass through the Storage table behind g_storage, except the "mp3" entry,
 * which the INI reader fetches.
 */
#include "app/mp3_alias.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/folders.h"
#include "platform/core/ini_file.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSound[] = "Sound";
// Doubles as the default for a missing value. Whatever is neither 1 nor 2 counts as undecided as
// well.
constexpr int kIniUndecided = 255;
constexpr int kIniSystemPlaysMp3 = 1;
constexpr int kIniAliasAdded = 2;
constexpr char kAliasLine[] = "TessalyMPEG3=mciqtz.drv";
constexpr char kExtensionLine[] = "mp3=TessalyMPEG3";

// An empty file gives an empty string, not nullopt, so callers can tell it from a missing one. The
// error_code overload reports a failed lookup as "not a file" instead of throwing.
std::optional<std::string> ReadFromDisk(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    // Binary mode keeps CR LF pairs as they are, so that lines left alone go back byte for byte.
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

int GetSoundInt(const char* entry, int defaultValue) {
    return profile::GetProfileInt(kSound, entry, defaultValue);
}

bool WriteSoundInt(const char* entry, int value) {
    return profile::WriteProfileInt(kSound, entry, value);
}

const mp3alias::Storage kProgram{ReadFromDisk, folders::WriteFileAtomic, GetSoundInt,
                                 WriteSoundInt};
std::atomic<const mp3alias::Storage*> g_storage{&kProgram};

// The acquire load pairs with the release store in SetStorage: a thread that sees a new table also
// sees what was filled in before. Only the pointer is kept, so the table must outlive its use.
const mp3alias::Storage& Store() {
    return *g_storage.load(std::memory_order_acquire);
}

std::optional<std::string> ReadFile(const fs::path& file) {
    return Store().read(file);
}

bool WriteFile(const fs::path& file, const std::string& bytes) {
    return Store().write(file, bytes);
}

int GetInt(const char* entry, int defaultValue) {
    return Store().getInt(entry, defaultValue);
}

void WriteInt(const char* entry, int value) {
    Store().writeInt(entry, value);
}

// A copy written whole, as every other replaced file.
void CopyFile(const fs::path& from, const fs::path& to, bool overwrite) {
    if (!overwrite && ReadFile(to)) {
        return;
    }
    if (const std::optional<std::string> bytes = ReadFile(from)) {
        WriteFile(to, *bytes);
    }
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
        // The trail byte must be skipped because it can lie in the range of the capitals: in 0x83
        // 0x41 the second byte would turn into 0x61 and give another character.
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
        // A last line without a break ends at the text's size: "a\nb" gives (0, 2) and (2, 3).
        // Empty text gives no call, and a callback stops the walk by returning false.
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
        // Trimming drops the line break and outer blanks, so "  [MCI] \r\n" matches the section
        // "mci".
        if (!EqualNoCase(Trimmed(std::string_view(text).substr(start, end - start)),
                         "[" + section + "]")) {
            return true;
        }
        // The head is never empty, since a line has at least one character, so back() is valid. A
        // header ending the file without a break gets one first; otherwise the new line would be
        // glued to it.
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
    const int n = GetInt("regbkup", 1);
    // Zero must not get through: "Win0.ini" is the name of the first copy, which the overwriting
    // copy in BackupIniFiles would then replace.
    return n <= 0 ? 1 : n;
}

}  // namespace

namespace mp3alias {

void SetStorage(const Storage* storage) {
    g_storage.store(storage != nullptr ? storage : &kProgram, std::memory_order_release);
}

void BackupIniFiles(const fs::path& program) {
    std::error_code ec;
    if (!fs::is_directory(program, ec)) {
        return;
    }
    const fs::path windows = folders::WindowsFolder();
    const fs::path systemIni = windows / "System.ini";
    const fs::path winIni = windows / "Win.ini";
    // Both sources have to be readable before the first copy is made, so one missing file skips
    // the whole backup.
    if (!ReadFile(systemIni) || !ReadFile(winIni)) {
        return;
    }
    CopyFile(systemIni, program / "System.ini", false);
    CopyFile(winIni, program / "Win0.ini", false);
    CopyFile(winIni, program / ("Win" + std::to_string(BackupNumber()) + ".ini"), true);
}

void RegisterMciDriver() {
    const int decided = GetInt("INI_FILE", kIniUndecided);
    if (decided == kIniSystemPlaysMp3 || decided == kIniAliasAdded) {
        return;
    }
    // Stored before any file is touched, so that each early return below leaves the value
    // undecided and the next call tries again.
    WriteInt("INI_FILE", kIniUndecided);
    const fs::path windows = folders::WindowsFolder();
    const fs::path systemIni = windows / "System.ini";
    const std::optional<std::string> system = ReadFile(systemIni);
    if (!system) {
        return;
    }
    // A driver line in System.ini alone does not settle the matter: the "mp3" entry of Win.ini
    // must also name one of the two devices before 1 is stored.
    if (ContainsNoCase(*system, "MPEGVideo=mciqtz.drv") || ContainsNoCase(*system, kAliasLine)) {
        const fs::path winIni = windows / "Win.ini";
        if (!ReadFile(winIni)) {
            return;
        }
        const std::string mp3 = cp932::Cut(
            ini::GetPrivateProfileString("mci extensions", "mp3", "Nothing", winIni), 15);
        if (EqualNoCase(mp3, "MPEGVideo") || EqualNoCase(mp3, "TessalyMPEG3")) {
            WriteInt("INI_FILE", kIniSystemPlaysMp3);
            return;
        }
    }
    // Without an [mci] section the file stays as it is and the decision is
    // tried again at the next start.
    const std::optional<std::string> changed = InsertAfterHeader(*system, "mci", kAliasLine);
    // The value becomes 2 only after the write succeeded, because RegisterExtension and
    // RestoreWinIni take it as proof of the alias.
    if (changed && WriteFile(systemIni, *changed)) {
        WriteInt("INI_FILE", kIniAliasAdded);
    }
}

void RegisterExtension() {
    if (GetInt("INI_FILE", kIniUndecided) != kIniAliasAdded) {
        return;
    }
    const fs::path winIni = folders::WindowsFolder() / "Win.ini";
    const std::optional<std::string> win = ReadFile(winIni);
    // The line may still be there from a run that ended without RestoreWinIni; a second copy is
    // not added.
    if (!win || ContainsNoCase(*win, kExtensionLine)) {
        return;
    }
    if (const auto changed = InsertAfterHeader(*win, "mci extensions", kExtensionLine)) {
        WriteFile(winIni, *changed);
    }
}

// Takes back only the program's own extension line: whatever another program
// wrote into Win.ini while this one ran stays.
void RestoreWinIni() {
    if (GetInt("INI_FILE", kIniUndecided) != kIniAliasAdded) {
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
        // Compares the whole trimmed line, not a part of it, so "mp3=TessalyMPEG3x" is kept. A
        // matching line goes together with its break, and repeated ones all go.
        if (EqualNoCase(Trimmed(line), kExtensionLine)) {
            removed = true;
        } else {
            kept += line;
        }
        return true;
    });
    // Without a match the file is not rewritten at all.
    if (removed) {
        WriteFile(winIni, kept);
    }
}

}  // namespace mp3alias
