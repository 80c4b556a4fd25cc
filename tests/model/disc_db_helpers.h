#pragma once
// Shared by the disc database tests: a private folder per test, file bytes,
// chain walks, and the small fixture database.
#include <gtest/gtest.h>

#include <algorithm>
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

// Checks a database file from its bytes alone, without the code under test:
// each chain (top level, children, free list) stays in the slots the header
// counts, ends, and holds no record another chain holds; each container's
// child count and last-child link and the header's last top-level link match
// their chains; top-level records are discs, albums or folders whose parent
// is -1, children name their parent; a disc holds only tracks of a disc, and
// those stand under discs only; the tracks of one record are numbered 1 to
// n in chain order; every live record is reached, every free one
// is on the free list and the free count is its length; the reserved header
// field at 22 is 0. kind >= 0: the header's kind is that one. The problems
// found, one a line; empty when the file is consistent.
inline std::string CheckFile(const fs::path& path, int kind = -1) {
    const std::vector<BYTE> b = FileBytes(path);
    std::string out;
    auto fault = [&out](const std::string& line) { out += line + "\n"; };
    if (b.size() < 128) {
        return "the file is shorter than its header\n";
    }
    const std::int64_t slots = std::int64_t(b.size() - 128) / 640;
    const std::int32_t allocated = I32At(b, 16);
    if (allocated < 0 || allocated > slots) {
        fault("the record count " + std::to_string(allocated) + " does not match the " +
              std::to_string(slots) + " slot(s) the file holds");
        return out;
    }
    if (kind >= 0 && U16At(b, 20) != kind) {
        fault("the kind is " + std::to_string(U16At(b, 20)) + ", not " + std::to_string(kind));
    }
    if (U16At(b, 22) != 0) {
        fault("the reserved header field at 22 is " + std::to_string(U16At(b, 22)) + ", not 0");
    }
    auto type = [&](int i) { return b[RecAt(i)]; };
    auto next = [&](int i) { return I32At(b, RecAt(i) + 8); };
    auto live = [&](int i) { return type(i) >= 1 && type(i) <= 5; };
    auto container = [&](int i) { return type(i) >= 1 && type(i) <= 3; };
    auto track = [&](int i) { return type(i) == 4 || type(i) == 5; };
    // The chain each record is in: -1 the top level, -2 the free list,
    // otherwise the owning container; -3 none.
    std::vector<int> in(std::size_t(allocated), -3);
    auto name = [](int owner) {
        return owner == -1   ? std::string("the top-level chain")
               : owner == -2 ? std::string("the free list")
                             : "the child chain of record " + std::to_string(owner);
    };
    // Walks one chain; returns its length and sets its last record.
    auto walk = [&](int owner, int first, int& last) {
        int length = 0;
        last = -1;
        int lastTrack = 0;  // the number of the last track passed
        for (int cur = first; cur != -1; cur = next(cur)) {
            if (cur < 0 || cur >= allocated) {
                fault(name(owner) + " links to " + std::to_string(cur) + ", outside the " +
                      std::to_string(allocated) + " record(s)");
                break;
            }
            if (in[std::size_t(cur)] != -3) {
                fault("record " + std::to_string(cur) + " is in " + name(owner) + " and in " +
                      name(in[std::size_t(cur)]));
                break;
            }
            in[std::size_t(cur)] = owner;
            if (owner == -2 ? type(cur) != 0 : !live(cur)) {
                fault("record " + std::to_string(cur) + " of type " + std::to_string(type(cur)) +
                      " is in " + name(owner));
            } else if (owner == -1 && !container(cur)) {
                fault("record " + std::to_string(cur) + ", a track, is in the top-level chain");
            } else if (owner >= 0 && (type(owner) == 1) != (type(cur) == 4)) {
                fault("record " + std::to_string(cur) + " of type " + std::to_string(type(cur)) +
                      " is in " + name(owner) + ", of type " + std::to_string(type(owner)));
            }
            if (owner >= 0 && track(cur)) {
                const int number = U16At(b, RecAt(cur) + 30);
                if (number != lastTrack + 1) {
                    fault("record " + std::to_string(cur) + " in " + name(owner) + " is numbered " +
                          std::to_string(number) +
                          (lastTrack == 0 ? std::string(" as the first track")
                                          : " after track " + std::to_string(lastTrack)));
                }
                lastTrack = number;
            }
            if (owner != -2 && I32At(b, RecAt(cur) + 20) != owner) {
                fault("record " + std::to_string(cur) + " is in " + name(owner) +
                      " but names parent " + std::to_string(I32At(b, RecAt(cur) + 20)));
            }
            if (owner != -2 && I32At(b, RecAt(cur) + 4) != cur) {
                fault("the own index of record " + std::to_string(cur) + " says " +
                      std::to_string(I32At(b, RecAt(cur) + 4)));
            }
            ++length;
            last = cur;
        }
        return length;
    };
    int last = -1;
    const int freeLength = walk(-2, I32At(b, 32), last);
    if (freeLength != I32At(b, 120)) {
        fault("the free count is " + std::to_string(I32At(b, 120)) + ", but the free list holds " +
              std::to_string(freeLength) + " record(s)");
    }
    walk(-1, I32At(b, 24), last);
    if (I32At(b, 28) != last) {
        fault("the last top-level link names record " + std::to_string(I32At(b, 28)) +
              ", which is not the end of the chain (" + std::to_string(last) + ")");
    }
    // Containers in the order they are reached.
    std::vector<int> todo;
    for (int i = 0; i < allocated; ++i) {
        if (in[std::size_t(i)] == -1) {
            todo.push_back(i);
        }
    }
    for (std::size_t k = 0; k < todo.size(); ++k) {
        const int c = todo[k];
        if (!container(c)) {
            continue;
        }
        const int length = walk(c, I32At(b, RecAt(c) + 12), last);
        if (I32At(b, RecAt(c) + 16) != last) {
            fault("the last-child link of record " + std::to_string(c) + " names record " +
                  std::to_string(I32At(b, RecAt(c) + 16)) +
                  ", which is not the end of the chain (" + std::to_string(last) + ")");
        }
        if (U16At(b, RecAt(c) + 28) != std::min(length, 0xFFFF)) {
            fault("the child count of record " + std::to_string(c) + " is " +
                  std::to_string(U16At(b, RecAt(c) + 28)) + ", but its child chain holds " +
                  std::to_string(length) + " record(s)");
        }
        for (int cur = I32At(b, RecAt(c) + 12), n = 0; cur >= 0 && cur < allocated && n < length;
             cur = next(cur), ++n) {
            if (in[std::size_t(cur)] == c) {
                todo.push_back(cur);
            }
        }
    }
    for (int i = 0; i < allocated; ++i) {
        if (live(i) && in[std::size_t(i)] == -3) {
            fault("live record " + std::to_string(i) + " is in no chain");
        }
        if (type(i) == 0 && in[std::size_t(i)] == -3) {
            fault("free record " + std::to_string(i) + " is not on the free list");
        }
    }
    return out;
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
