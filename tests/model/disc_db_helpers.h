#pragma once
// Shared by the disc database tests: a private folder per test, file bytes,
// chain walks, and the small fixture database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "model/disc_database.h"

namespace dbtest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "tessaly-db-test-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::vector<BYTE> FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& p, const std::vector<BYTE>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::int32_t I32At(const std::vector<BYTE>& b, std::size_t off) {
    return std::int32_t(std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 |
                        std::uint32_t(b[off + 2]) << 16 | std::uint32_t(b[off + 3]) << 24);
}
inline int U16At(const std::vector<BYTE>& b, std::size_t off) {
    return b[off] | b[off + 1] << 8;
}
inline std::size_t RecAt(int index) {
    return 128 + 640 * std::size_t(index);
}

inline DiscRecord Rec(CDiscDbFile& db, int index) {
    DiscRecord r;
    EXPECT_EQ(db.ReadRecord(index, r), 0) << "record " << index;
    return r;
}

// Indexes of a record's children (or of the top level for -1) in chain order.
inline std::vector<int> Children(CDiscDbFile& db, int parent) {
    std::vector<int> out;
    int cur = parent < 0 ? db.GetHeader().firstTop : Rec(db, parent).firstChild;
    while (cur != -1 && out.size() < 10000) {
        out.push_back(cur);
        cur = Rec(db, cur).next;
    }
    return out;
}

inline std::vector<int> TrackNumbers(CDiscDbFile& db, int disc) {
    std::vector<int> out;
    for (int i : Children(db, disc)) {
        out.push_back(Rec(db, i).trackNumber);
    }
    return out;
}

inline DiscInfo Disc(const std::string& a, const std::string& b = "", const std::string& c = "",
                     BYTE keyByte = 0) {
    DiscInfo info;
    CopyText(info.titleA, a);
    CopyText(info.titleB, b);
    CopyText(info.textC, c);
    info.attribute = 1;
    info.key.bytes[0] = 1;
    info.key.bytes[5] = keyByte;
    return info;
}

// Adds a disc with tracks 1..n titled "<title> t<k>".
inline int AddDiscWithTracks(CDiscDatabase& db, const std::string& title, int n) {
    int d = db.AddDisc(Disc(title));
    EXPECT_GE(d, 0);
    for (int k = 1; k <= n; ++k) {
        EXPECT_GE(db.InsertBlankTrack(d, k - 1), 0);
        TrackInfo t;
        CopyText(t.titleA, title + " t" + std::to_string(k));
        t.length = WORD(60 * k);
        EXPECT_EQ(db.SetTrackInfo(d, k, &t, 0), 0);
    }
    return d;
}

// The fixture: two discs with tracks, a folder holding an album with two
// music files, and two freed records (a deleted disc with one track).
struct Fixture {
    int d1 = -1, d2 = -1, folder = -1, album = -1, gone = -1;
};

inline Fixture BuildFixture(CDiscDatabase& db) {
    Fixture f;
    f.d1 = AddDiscWithTracks(db, "one", 5);
    f.gone = AddDiscWithTracks(db, "gone", 1);
    f.d2 = AddDiscWithTracks(db, "two", 3);
    f.folder = db.AddChildRecord(-1, "folder");
    AlbumInfo album;
    CopyText(album.name, "album");
    f.album = db.AddDisc2(f.folder, album);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(db.InsertBlankTrack(f.album, k), 0);
    }
    EXPECT_EQ(db.DeleteRecord(f.gone), 0);
    return f;
}

}  // namespace dbtest
