#pragma once
// The station lists that come with the program (FM.INF, AM.INF, AREA.INF).
#include <filesystem>

// Puts them into folder when it holds none of them; a folder that has any
// of its own keeps what it has. true when the folder was seeded.
bool SeedStationFiles(const std::filesystem::path& folder);
