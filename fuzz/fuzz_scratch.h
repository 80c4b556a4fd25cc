#pragma once
// Where a fuzz target keeps the files it makes: a folder of its own under
// $TESSALY_FUZZ_SCRATCH when that is set (the seed tests set it, to see that
// nothing is left), else in memory (/dev/shm) where the system has it, else
// in the temporary folder. Every target runs each input as a file or a
// profile written and read, which on a disk file system costs more than the
// reading itself.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzscratch {

inline std::filesystem::path Base() {
    if (const char* base = std::getenv("TESSALY_FUZZ_SCRATCH"); base != nullptr && *base != 0) {
        return base;
    }
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path(ec);
}

// A new folder "<prefix>-XXXXXX" under Base(), removed with all it holds
// when the process exits normally. Empty when none could be made.
inline std::string MakeFolder(const char* prefix) {
    std::string pattern = (Base() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    // Never destroyed, so that the exit handler still finds the names: a
    // static made after the handler was registered is gone before it runs.
    static std::vector<std::string>* const folders = [] {
        auto* list = new std::vector<std::string>;
        std::atexit([] {
            for (const std::string& folder : *folders) {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        });
        return list;
    }();
    folders->push_back(pattern);
    return pattern;
}

}  // namespace fuzzscratch
