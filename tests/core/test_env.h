#pragma once
// Every test of an executable that links tessaly_test_env runs with the
// program, Windows, data, hive and temporary folders inside one fresh
// temporary folder per process (removed at the end), never the user's own.
#include <cstddef>
#include <filesystem>

namespace coretest {

// The per-process root that the folder variables point into.
const std::filesystem::path& Root();

// A second fresh folder per process, of a length known here whatever the
// machine's temporary folder: paths that must come near a record's limit are
// built in it, so that they fit (or do not) by the test's own count.
// Removed at the end as Root() is.
inline constexpr std::size_t kShortRootLength = 19;  // "/tmp/tessaly-XXXXXX"
const std::filesystem::path& ShortRoot();

}  // namespace coretest
