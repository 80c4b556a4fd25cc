#pragma once
// The genre.ini the program writes into a new program folder (the standard
// genres 0 to 147 of the string table, "ID_MAX" 147), with the first user
// genre named, for the tests that choose and look up genres.
#include <filesystem>
#include <string>
#include <system_error>

#include "model/genre_table.h"
#include "tests/core/string_table.h"

namespace genretest {

constexpr int kJazz = 8;
constexpr int kRock = 17;
constexpr int kSynthpop = 147;  // the highest id
constexpr char kUserName[] = "Field Recordings";
constexpr int kUserId = 148;  // the first user genre's id in the program's file

inline void SeedGenres(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove(folder / "genre.ini", ec);
    {
        coretest::StringTable strings;
        CGenreTable::SeedDefaultFile(folder);
    }
    CGenreTable(folder).SetUserGenre(0, kUserName);
}

}  // namespace genretest
