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

}  // namespace mp3alias
