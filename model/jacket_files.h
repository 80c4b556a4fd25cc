#pragma once
// The jacket folder and the copies of pictures made into it.
#include <cstddef>
#include <filesystem>
#include <string>

namespace jacket {

// The folder the "JacketPath" value of "MainBar" names; until start-up has
// filled it in, "Jacket" in the program folder.
std::filesystem::path Folder();

// Copies whole or not at all: the copy is written beside its target and
// renamed over it.
bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the picture at path (code-page text) into folder and gives the full
// path of the copy as code-page text. A picture already in the folder is
// not copied. A different file of the same name there is left alone: the
// copy takes a free name ("name(2).bmp" ...); the same picture copied
// before is found again by its contents. With maxName the copy's name takes
// at most that many bytes (cut on whole characters). false when nothing
// could be copied.
bool CopyIntoFolder(const std::string& path, const std::filesystem::path& folder,
                    std::string& stored, std::size_t maxName = 0);

}  // namespace jacket
