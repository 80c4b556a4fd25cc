#pragma once
// Private-profile INI files with the Windows semantics the system relies on:
// names are case-insensitive, every line not changed stays byte for byte, a
// new key goes to the end of its section, a new section to the end of the
// file, and all text is code-page bytes. Every call reads the file as it is
// now; a file is parsed again only when its bytes changed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ini {

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue,
                                    const std::filesystem::path& file);
// The leading decimal number of the value (as Windows reads it: an optional
// sign, then digits; a value with no digits reads as 0); the default when the
// key is missing or its value empty.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::filesystem::path& file);
// Writes the value; the file is replaced through a temporary file and a rename.
// A value is stored up to its first line break; a section or key name that
// cannot stand on an INI line (empty, a line break, "]" in a section, "=" in
// a key) is refused with false.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::filesystem::path& file);
// Removes a key, or a whole section when key is empty.
bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::filesystem::path& file);
// The keys of a section in file order, and the section names.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section,
                                               const std::filesystem::path& file);
std::vector<std::string> GetPrivateProfileSections(const std::filesystem::path& file);

// Where the files are read and replaced, whole. Without one (the program)
// they are on disk and each write goes through folders::WriteFileAtomic.
// The fuzz harness keeps its file in memory, so that each input does not
// wait on the file system. Set before any other call; nullptr: the disk.
struct Storage {
    // Reads the whole file into bytes, whose room is reused; false when it
    // cannot be read (as a missing file).
    bool (*read)(const std::filesystem::path& file, std::string& bytes);
    bool (*write)(const std::filesystem::path& file, const std::string& bytes);
};
void SetStorage(const Storage* storage);

// Forgets the files parsed, so that the next lookup parses its file anew
// (the fuzz harness, so that no input is read faster for the one before).
void ForgetParsedFiles();

}  // namespace ini
