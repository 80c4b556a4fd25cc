#pragma once
// Every test of an executable that links tessaly_test_env runs with the
// program, Windows, data, hive and temporary folders inside one fresh
// temporary folder per process (removed at the end), never the user's own.
#include <filesystem>

namespace coretest {

// The per-process root that the folder variables point into.
const std::filesystem::path& Root();

}  // namespace coretest
