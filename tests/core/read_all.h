#pragma once
// A whole file's bytes, for tests that check what was written; empty when
// the file cannot be read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace coretest {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace coretest
