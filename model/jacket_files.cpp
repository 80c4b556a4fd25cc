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

bool CopyWhole(const fs::path& from, const fs::path& to) {
    std::string bytes;
    if (!ReadWhole(from, bytes)) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    return folders::WriteFileAtomic(to, bytes);
}

bool CopyIntoFolder(const std::string& path, const fs::path& folder, std::string& stored) {
    const fs::path source = folders::PathFromText(path);
    const fs::path target = folders::InFolder(folder, folders::BaseName(path));
    if (target.empty()) {
        return false;
    }
    std::error_code ec;
    if (fs::equivalent(source.parent_path(), folder, ec)) {
        if (!fs::is_regular_file(source, ec)) {
            return false;
        }
        stored = folders::TextFromPath(target);
        return true;
    }
    std::string bytes;
    if (!ReadWhole(source, bytes)) {
        return false;
    }
    const fs::path stem = target.stem();
    const fs::path extension = target.extension();
    for (int i = 1; i < 1000; ++i) {
        const fs::path candidate =
            i == 1 ? target
                   : folder / (stem.string() + "(" + std::to_string(i) + ")" + extension.string());
        std::string existing;
        if (fs::exists(candidate, ec)) {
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
