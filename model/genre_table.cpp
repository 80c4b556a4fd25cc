/*
 * Answers genre queries from an ini file through one read helper, and keeps only the file's path
 * and the parsed id ranges in the object. Lookups by index or by name load the ranges first, then
 * resolve ids through the same lookup that a direct query uses, so they agree on the names. Once
 * at least one range has been read, the ranges stay for the object's life. Seeding needs no object
 * and does nothing when the file exists.
 */
#include "model/genre_table.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/core/folders.h"
#include "platform/core/ini_file.h"
#include "platform/core/message_box.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFileName[] = "genre.ini";
constexpr char kId3[] = "ID3";
constexpr char kUser[] = "USER";
constexpr std::size_t kValueWidth = 127;
// Genre ids are one byte in every record: a range reaching further names
// nothing more, and must not make a lookup walk billions of ids.
constexpr int kHighestId = 255;
constexpr int kStandardGenres = 148;
constexpr unsigned kFirstGenreString = 63000;
constexpr int kFirstDefaultUserId = 148;

std::string Key(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// Values are read as the profile functions of the system give them: at most
// 127 bytes, cut on a whole character.
std::string Read(const fs::path& file, const char* section, const std::string& key) {
    return cp932::Cut(ini::GetPrivateProfileString(section, key, "", file), kValueWidth);
}

}  // namespace

CGenreTable::CGenreTable(const fs::path& folder) : m_path(folder / kFileName) {}

CGenreTable::~CGenreTable() = default;

// A standard name wins over a user one. A user slot whose id matches but whose name is empty is
// passed over, so a later slot with the same id can still answer.
int CGenreTable::GetGenreName(int id, std::string& name) {
    name = Read(m_path, kId3, Key("ID_", id));
    if (!name.empty()) {
        return 0;
    }
    for (int n = 1; n <= kUserGenres; ++n) {
        if (ini::GetPrivateProfileInt(kUser, Key("USERID_", n), -1, m_path) != id) {
            continue;
        }
        name = Read(m_path, kUser, Key("USER_", n));
        if (!name.empty()) {
            return 0;
        }
    }
    return -1;
}

int CGenreTable::GetMaxId() {
    return ini::GetPrivateProfileInt(kId3, "ID_MAX", 0, m_path);
}

int CGenreTable::GetUserGenre(int n, std::string& name) {
    name.clear();
    if (n < 0 || n >= kUserGenres) {
        return -1;
    }
    // Callers count from 0, the file from 1: n = 0 reads USER_1 and USERID_1.
    name = Read(m_path, kUser, Key("USER_", n + 1));
    if (name.empty()) {
        return -1;
    }
    return ini::GetPrivateProfileInt(kUser, Key("USERID_", n + 1), 0, m_path);
}

int CGenreTable::SetUserGenre(int n, const std::string& name) {
    if (n < 0 || n >= kUserGenres) {
        return -1;
    }
    return ini::WritePrivateProfileString(kUser, Key("USER_", n + 1), name, m_path) ? 0 : -1;
}

void CGenreTable::ReadRanges() {
    m_ranges.fill(Range{});
    m_rangeCount = 0;
    const std::string list = Read(m_path, kId3, "ID_RANGE");
    std::size_t at = 0;
    while (at < list.size() && m_rangeCount < kMaxRanges) {
        // The last piece runs to the end of the list; the position then lands past it and ends the
        // loop.
        const std::size_t end = std::min(list.find_first_of(",\r\n", at), list.size());
        const std::string piece = list.substr(at, end - at);
        at = end + 1;
        int first = 0;
        int last = 0;
        if (piece.empty() || std::sscanf(piece.c_str(), "%d..%d", &first, &last) != 2) {
            continue;  // an empty or unreadable piece names no range
        }
        // Clamping to one past the valid ids keeps a range that lies wholly outside them empty:
        // 300..400 becomes 256..255 and -5..-2 becomes 0..-1, both of count 0.
        m_ranges[static_cast<std::size_t>(m_rangeCount++)] = {std::clamp(first, 0, kHighestId + 1),
                                                              std::clamp(last, -1, kHighestId)};
    }
}

// Subtracts the size of each range passed until the index falls inside one. With ranges 0..9 and
// 20..29, index 12 leaves 2 after the first range and gives id 22.
int CGenreTable::GetGenreByIndex(int index, std::string& name) {
    name.clear();
    if (m_rangeCount == 0) {
        ReadRanges();
    }
    if (index < 0) {
        return -1;
    }
    for (int r = 0; r < m_rangeCount; ++r) {
        const Range& range = m_ranges[static_cast<std::size_t>(r)];
        const int count = std::max(0, range.last - range.first + 1);
        if (index < count) {
            return GetGenreName(range.first + index, name);
        }
        index -= count;
    }
    return -1;
}

int CGenreTable::FindGenreId(const std::string& name) {
    if (m_rangeCount == 0) {
        ReadRanges();
    }
    if (name.empty()) {
        return -1;
    }
    std::string candidate;
    for (int r = 0; r < m_rangeCount; ++r) {
        const Range& range = m_ranges[static_cast<std::size_t>(r)];
        for (int id = range.first; id <= range.last; ++id) {
            if (GetGenreName(id, candidate) == 0 && candidate == name) {
                return id;
            }
        }
    }
    // The ranges need not cover the user ids: the seeded file lists 0..147, while its user ids run
    // from 148 to 153.
    for (int n = 0; n < kUserGenres; ++n) {
        const int id = GetUserGenre(n, candidate);
        if (id >= 0 && candidate == name) {
            return id;
        }
    }
    return -1;
}

bool CGenreTable::SeedDefaultFile(const fs::path& folder) {
    const fs::path file = folder / kFileName;
    std::error_code ec;
    // An error in the check counts as a file being there, so nothing is written over a file that
    // could not be examined.
    if (fs::exists(file, ec) || ec) {
        return true;
    }
    std::string text = "[ID3]\r\n";
    for (int id = 0; id < kStandardGenres; ++id) {
        text +=
            Key("ID_", id) + "=" + msgbox::LoadString(kFirstGenreString + unsigned(id)) + "\r\n";
    }
    text += "ID_MAX=" + std::to_string(kStandardGenres - 1) + "\r\n";
    text += "ID_RANGE=0.." + std::to_string(kStandardGenres - 1) + "\r\n";
    text += "\r\n[USER]\r\n";
    for (int n = 1; n <= kUserGenres; ++n) {
        text += Key("USERID_", n) + "=" + std::to_string(kFirstDefaultUserId + n - 1) + "\r\n";
        text += Key("USER_", n) + "=\r\n";
    }
    return folders::WriteFileAtomic(file, text);
}
