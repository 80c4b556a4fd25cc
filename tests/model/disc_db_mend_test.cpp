// What an open puts right: a disc read in cut off at any write, a file cut
// inside a record, a damaged header. After the open (itself cut off at any
// write, then opened again) and the next disc read in, every stored disc is
// listed with all its tracks, no record is in two chains and the file is
// consistent by its bytes.
#include <map>

#include "model/orvalis_doc.h"
#include "platform/core/log.h"
#include "tests/model/disc_db_helpers.h"

using namespace dbtest;

namespace {

// A disc read in as the CD changer reads one: the disc record, then each
// track inserted blank and given its texts and length.
int ReadDiscIn(CDiscDatabase& db, const std::string& title, int tracks, BYTE keyByte) {
    const int d = db.AddDisc(Disc(title, "", "", keyByte));
    if (d < 0) {
        return d;
    }
    if (db.SetDiscText340(d, {}) != 0) {
        return -1;
    }
    db.SetCurrentRecord(d);
    for (int t = 1; t <= tracks; ++t) {
        if (db.InsertBlankTrack(-1, t - 1) < 0) {
            return -1;
        }
        TrackInfo track;
        CopyText(track.titleA, title + " t" + std::to_string(t));
        track.length = WORD(100 + t);
        track.attrC = 1;
        if (db.SetTrackInfo(-1, t, &track, 1) != 0) {
            return -1;
        }
    }
    return d;
}

// A stored disc as the lists show it: its title and its tracks' titles.
struct Listed {
    std::string title;
    std::vector<std::string> tracks;
    bool operator==(const Listed&) const = default;
    friend void PrintTo(const Listed& l, std::ostream* os) {
        *os << '"' << l.title << "\" with";
        for (const auto& t : l.tracks) {
            *os << " \"" << t << '"';
        }
    }
};

std::map<int, Listed> ListAll(CDiscDbFile& db) {
    std::map<int, Listed> out;
    for (int d : Children(db, -1)) {
        Listed& l = out[d];
        l.title = Rec(db, d).textA;
        for (int t : Children(db, d)) {
            l.tracks.push_back(Rec(db, t).textA);
        }
    }
    return out;
}

class DiscDbMend : public ::testing::Test {
protected:
    void SetUp() override {
        logs::SetSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override { logs::SetSink(nullptr); }

    TempDir m_dir;
    std::vector<std::string> m_log;
};

// Every cut of a disc read in, CD and MD: the next open leaves the file
// consistent, the discs stored before stay whole, and the next read adds.
TEST_F(DiscDbMend, ADiscReadCutAtAnyWriteLeavesAConsistentFile) {
    for (int kind : {int(kDbKindCd), int(kDbKindMd)}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const fs::path base = m_dir / "base.2db";
        const fs::path work = m_dir / "work.2db";
        fs::remove(base);
        std::map<int, Listed> stored;
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Create(base, kind), 0);
            ASSERT_EQ(db.Open(base, kind), 0);
            BuildFixture(db);  // two freed records: the read takes them first
            stored = ListAll(db);
            ASSERT_EQ(db.Close(), 0);
        }
        int cuts = 0;
        for (long n = 0; n < 200; ++n, ++cuts) {
            SCOPED_TRACE("cut after " + std::to_string(n) + " writes");
            fs::copy_file(base, work, fs::copy_options::overwrite_existing);
            int rc;
            {
                CDiscDatabase db;
                ASSERT_EQ(db.Open(work, kind), 0);
                db.SetWriteLimit(n);
                rc = ReadDiscIn(db, "read", 4, 9);
                // Killed here: no close.
            }
            CDiscDatabase db;
            ASSERT_EQ(db.Open(work, kind), 0);
            ASSERT_EQ(CheckFile(work, kind), "");
            auto listed = ListAll(db);
            for (const auto& [d, disc] : stored) {
                EXPECT_EQ(listed[d], disc) << "disc " << d;
            }
            // A disc record found by its key is listed too.
            const DiscKey key = Disc("", "", "", 9).key;
            const int found = db.FindDiscByKey(&key);
            if (found >= 0) {
                EXPECT_TRUE(listed.count(found)) << "disc " << found;
            }
            ASSERT_GE(ReadDiscIn(db, "next", 2, 10), 0);
            ASSERT_EQ(db.Close(), 0);
            ASSERT_EQ(CheckFile(work, kind), "");
            if (rc >= 0) {
                break;
            }
        }
        EXPECT_GT(cuts, 10);
        EXPECT_LT(cuts, 200);
    }
}

// The damages: a file cut inside a record, or header bytes 16-35 (record
// count, kind, first and last top-level, free head) overwritten.
struct Damage {
    const char* name;
    int kind;
    bool emptyDiscLast;                        // the fixture ends with a disc of no tracks
    long cutAt;                                // the file's new size; 0: not cut
    int fill;                                  // the byte put over 16-35; -1: none
    std::int32_t firstTop = -2, lastTop = -2;  // -2: as filled
};

// The fixture: discs 0 (3 tracks: 1-3), 4 (2 tracks: 5-6) and 7 (4 tracks:
// 8-11), then with emptyDiscLast disc 12 with none.
const Damage kDamages[] = {
    {"cut inside the last track", kDbKindCd, false, long(RecAt(11) + 300), -1},
    {"cut inside the last disc", kDbKindCd, true, long(RecAt(12) + 40), -1},
    {"header links all -1", kDbKindCd, false, 0, 0xFF},
    {"header all zero", kDbKindCd, false, 0, 0x00},
    {"header garbage", kDbKindCd, true, 0, 0xA5},
    {"top-level links on tracks", kDbKindCd, false, 0, -1, 5, 9},
    {"first top-level on the second disc", kDbKindCd, false, 0, -1, 4, 7},
    {"MD header all zero", kDbKindMd, false, 0, 0x00},
    {"MD header garbage", kDbKindMd, true, 0, 0x5A},
};

TEST_F(DiscDbMend, ADamagedFileKeepsEveryStoredDiscAfterTheNextRead) {
    for (const Damage& dmg : kDamages) {
        SCOPED_TRACE(dmg.name);
        const fs::path base = m_dir / "cd.2db";
        const fs::path work = m_dir / "work.2db";
        fs::remove(base);
        std::map<int, Listed> stored;
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Create(base, dmg.kind), 0);
            ASSERT_EQ(db.Open(base, dmg.kind), 0);
            ASSERT_EQ(AddDiscWithTracks(db, "a", 3), 0);
            ASSERT_EQ(AddDiscWithTracks(db, "b", 2), 4);
            ASSERT_EQ(AddDiscWithTracks(db, "c", 4), 7);
            if (dmg.emptyDiscLast) {
                ASSERT_EQ(db.AddDisc(Disc("e")), 12);
            }
            stored = ListAll(db);
            ASSERT_EQ(db.Close(), 0);
        }
        auto bytes = FileBytes(base);
        if (dmg.cutAt > 0) {
            bytes.resize(std::size_t(dmg.cutAt));
            // What the cut takes: the records it reaches into.
            const int whole = int((bytes.size() - 128) / 640);
            if (whole <= 11) {
                stored[7].tracks.resize(std::size_t(whole - 8));
            }
            stored.erase(stored.lower_bound(whole), stored.end());
        }
        if (dmg.fill >= 0) {
            std::fill(bytes.begin() + 16, bytes.begin() + 36, BYTE(dmg.fill));
        }
        auto put = [&bytes](std::size_t off, std::int32_t v) {
            for (int i = 0; i < 4; ++i) {
                bytes[off + std::size_t(i)] = BYTE(std::uint32_t(v) >> (8 * i));
            }
        };
        if (dmg.firstTop != -2) {
            put(24, dmg.firstTop);
            put(28, dmg.lastTop);
        }
        // The mend cut off at each write, then opened again whole.
        WriteBytes(work, bytes);
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Open(work, dmg.kind), 0);
        }
        const auto mended = FileBytes(work);
        for (long n = 0; n < 100; ++n) {
            SCOPED_TRACE("open cut after " + std::to_string(n) + " writes");
            WriteBytes(work, bytes);
            {
                CDiscDatabase db;
                db.SetWriteLimit(n);
                ASSERT_EQ(db.Open(work, dmg.kind), 0);
            }
            const bool whole = FileBytes(work) == mended;
            m_log.clear();
            // As the program opens it, with the kind it made it with.
            CDiscDatabase db;
            COrvalisDoc::OpenOrCreateDiscDatabase(work, db, dmg.kind);
            ASSERT_TRUE(db.IsOpen());
            EXPECT_EQ(db.HasJournal(), dmg.kind == kDbKindMd);
            ASSERT_EQ(CheckFile(work, dmg.kind), "");
            const int added = ReadDiscIn(db, "new", 3, 0x33);
            ASSERT_GE(added, 0);
            auto listed = ListAll(db);
            for (const auto& [d, disc] : stored) {
                EXPECT_EQ(listed[d], disc) << "disc " << d;
            }
            EXPECT_EQ(listed[added].tracks.size(), 3u);
            EXPECT_EQ(listed.size(), stored.size() + 1);
            ASSERT_EQ(db.Close(), 0);
            ASSERT_EQ(CheckFile(work, dmg.kind), "");
            if (whole) {
                break;
            }
        }
        // The damage was told once, at the first open.
        WriteBytes(work, bytes);
        m_log.clear();
        CDiscDatabase db;
        ASSERT_EQ(db.Open(work, dmg.kind), 0);
        EXPECT_EQ(m_log.size(), 1u);
        db.Close();
    }
}

}  // namespace
