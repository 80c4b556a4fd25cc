#pragma once
// The program's own lines in the Windows INI files: the MP3 alias in the
// "[mci]" section of System.ini (added once, when the system offers no MP3
// device) and its extension line in "[mci extensions]" of Win.ini (added at
// each start, taken out at exit), with the copies of both files kept in the
// program folder. Plain steps on the files of the Windows folder and the
// "Sound" profile values, so that the fuzz target runs them as the
// application does; none shows a message, a file that cannot be used only
// skips its step.
#include <filesystem>
#include <optional>
#include <string>

namespace mp3alias {

// Copies System.ini and Win.ini into the program folder (the first copies
// never overwritten, Win<n>.ini each start).
void BackupIniFiles(const std::filesystem::path& programFolder);
// Decides "INI_FILE" once: 1 the system plays MP3 files already, 2 the alias
// line was added after the first "[mci]" header.
void RegisterMciDriver();
// With the alias added: the extension line after the first
// "[mci extensions]" header, unless Win.ini holds it already.
void RegisterExtension();
// With the alias added: every extension line of Win.ini taken out, nothing
// else.
void RestoreWinIni();

// Where the files and the "Sound" values are kept. Without one (the program)
// the files are on disk, each replaced through folders::WriteFileAtomic, and
// the values in the profile. The fuzz target keeps both in memory, so that
// an input does not wait on the file system (Win.ini's "mp3" entry is read
// through the INI reader, whose own storage it sets as well). Set before any
// other call; nullptr: the program's.
struct Storage {
    // The whole file; nullopt when it is missing or cannot be read.
    std::optional<std::string> (*read)(const std::filesystem::path& file);
    bool (*write)(const std::filesystem::path& file, const std::string& bytes);
    int (*getInt)(const char* entry, int defaultValue);
    bool (*writeInt)(const char* entry, int value);
};
void SetStorage(const Storage* storage);

}  // namespace mp3alias
