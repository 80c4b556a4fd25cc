/*
 * Finds the picture folder from the profile and copies pictures into it. A copy reads the whole
 * source into memory before it touches the target, so an unreadable source leaves nothing behind.
 * The bytes held in memory also serve to recognise a picture that was copied earlier.
 */
#include "model/jacket_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace jacket {
namespace {

constexpr std::size_t kJacketPathMax = 256;

bool ReadWhole(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

fs::path Folder() {
    std::string value = profile::GetProfileString("MainBar", "JacketPath");
    if (value.size() > kJacketPathMax) {
        value = cp932::Cut(value, kJacketPathMax);
    }
    if (value.empty()) {
        return folders::ProgramFolder() / "Jacket";
    }
    return folders::PathFromText(value);
}

// The error from creating the folder is not looked at; the result is that of the write that
// follows.
bool CopyWhole(const fs::path& from, const fs::path& to) {
    std::string bytes;
    if (!ReadWhole(from, bytes)) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    return folders::WriteFileAtomic(to, bytes);
}

bool CopyIntoFolder(const std::string& path, const fs::path& folder, std::string& stored,
                    std::size_t maxName) {
    const std::string base = folders::BaseName(path);
    const fs::path source = folders::PathFromText(path);
    std::error_code ec;
    // A failed comparison, for example because the folder does not exist yet, gives false and
    // leads to the copy below. So does a picture already in the folder whose name is too long for
    // maxName.
    if (fs::equivalent(source.parent_path(), folder, ec) &&
        (maxName == 0 || base.size() <= maxName)) {
        if (!fs::is_regular_file(source, ec)) {
            return false;
        }
        stored = folders::TextFromPath(folders::InFolder(folder, base));
        return !stored.empty();
    }
    std::string bytes;
    if (!ReadWhole(source, bytes)) {
        return false;
    }
    // Names as code-page text, so that a cut falls on whole characters.
    const std::size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string extension = stem.size() == base.size() ? std::string() : base.substr(dot);
    for (int i = 1; i < 1000; ++i) {
        const std::string suffix = (i == 1 ? std::string() : "(" + std::to_string(i) + ")") +
                                   extension;
        std::string name = stem;
        if (maxName != 0) {
            if (suffix.size() >= maxName) {
                return false;
            }
            // The suffix is kept whole and the stem gives way: with maxName 12, "longpicture.bmp"
            // on the second try has the 7-byte suffix "(2).bmp" and becomes "longp(2).bmp".
            name = cp932::Cut(stem, maxName - suffix.size());
        }
        const fs::path candidate = folders::InFolder(folder, name + suffix);
        if (candidate.empty()) {
            return false;
        }
        std::string existing;
        // exists() follows links and misses one whose target is gone; the second test keeps such a
        // name from being taken as free.
        if (fs::exists(candidate, ec) || fs::is_symlink(candidate, ec)) {
            if (ReadWhole(candidate, existing) && existing == bytes) {
                stored = folders::TextFromPath(candidate);
                return true;
            }
            continue;
        }
        fs::create_directories(folder, ec);
        if (!folders::WriteFileAtomic(candidate, bytes)) {
            return false;
        }
        stored = folders::TextFromPath(candidate);
        return true;
    }
    return false;
}

}  // namespace jacket
