#pragma once
// Genre ids and their names, from the text file "genre.ini" in the program
// folder: section "ID3" names the standard genres by id ("ID_<id>") and
// lists the ids in use ("ID_RANGE": "a..b" items), section "USER" holds six
// genres the user names himself ("USERID_<n>", "USER_<n>", n = 1 to 6).
#include <array>
#include <filesystem>
#include <string>

class CGenreTable {
public:
    static constexpr int kUserGenres = 6;
    static constexpr int kMaxRanges = 10;

    // The table over "genre.ini" in folder; nothing is read yet.
    explicit CGenreTable(const std::filesystem::path& folder);
    virtual ~CGenreTable();

    // 0 with the name of id, or -1 (name empty) when the id is neither a
    // standard nor a user genre.
    int GetGenreName(int id, std::string& name);
    int GetMaxId();
    // User genre n (0-5): its name, and its id (0 when none is stored), or
    // -1 when the name is empty.
    int GetUserGenre(int n, std::string& name);
    // 0, or -1 when the file cannot be written. The id is not written.
    int SetUserGenre(int n, const std::string& name);
    // The index-th genre over the ranges in their order; -1 past the ranges.
    int GetGenreByIndex(int index, std::string& name);
    // The id of the genre of exactly that name, standard genres first; -1.
    int FindGenreId(const std::string& name);

    const std::filesystem::path& GetPath() const { return m_path; }

    // Writes the program's own "genre.ini" into folder when it has none: the
    // standard genres of the string table, ids 0 to 147, and six unnamed
    // user genres.
    static bool SeedDefaultFile(const std::filesystem::path& folder);

private:
    struct Range {
        int first = -1;
        int last = -1;
    };
    void ReadRanges();

    std::filesystem::path m_path;
    std::array<Range, kMaxRanges> m_ranges{};
    int m_rangeCount = 0;  // 0: not read yet
};
