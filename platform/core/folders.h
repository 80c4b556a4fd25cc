#pragma once
// Where the system keeps its files; each folder is created when missing.
#include <filesystem>
#include <functional>
#include <string>

namespace folders {

// $TESSALY_HOME, else $XDG_DATA_HOME/tessaly (~/.local/share/tessaly).
std::filesystem::path ProgramFolder();
// $TESSALY_WINDIR, else "windows" in the program folder (Win.ini, System.ini).
std::filesystem::path WindowsFolder();
// $XDG_CONFIG_HOME/tessaly (~/.config/tessaly): one file per registry hive.
std::filesystem::path HiveFolder();
// $TMPDIR/tessaly-<uid>, else /tmp/tessaly-<uid>.
std::filesystem::path TempFolder();

// The last component of a stored Windows path ("C:\a\b.bmp" -> "b.bmp").
std::string BaseName(const std::string& windowsPath);
// folder / BaseName(name), or empty when the name has no usable base name
// ("", ".", ".."), so a stored name never leaves its folder. The name is
// code-page bytes; the path holds its UTF-8 form, as file names on disk do.
std::filesystem::path InFolder(const std::filesystem::path& folder, const std::string& name);

// A code-page text as a path on disk (file names there are UTF-8), and a
// path back as code-page text (what the code page cannot hold becomes "?").
std::filesystem::path PathFromText(const std::string& bytes);
std::string TextFromPath(const std::filesystem::path& path);

// Replaces a whole file: writes a temporary file in the same folder, flushes
// it and renames it over the old one. false (old file intact) on failure.
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes);

// What the temporary files of WriteFileAtomic(file) start with, in file's
// folder (".<name>.tmp-"); one left by a crash can be recognised by it.
std::string TemporaryPrefix(const std::filesystem::path& file);

// For tests: called with the temporary file's path after it was written and
// flushed, just before the rename (a test may end the process there to play
// a crash). nullptr removes it.
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& temporary)> hook);

}  // namespace folders
