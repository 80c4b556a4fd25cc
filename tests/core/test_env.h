#pragma once
// Every core test runs with the program, Windows, hive and temporary folders
// inside one fresh temporary folder, never the user's own.
#include <filesystem>

namespace coretest {

// The per-process root that the folder variables point into.
const std::filesystem::path& Root();

}  // namespace coretest
