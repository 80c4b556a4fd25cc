// What an open puts right: a disc read in cut off at any write, a file cut
// inside a record, a damaged header. After the open (itself cut off at any
// write, then opened again) and the next disc read in, every stored disc is
// listed with all its tracks, no record is in two chains and the file is
// consistent by its bytes.
#include <map>

#include "model/orvalis_doc.h"
#include "platform/core/folders.h"
#include "platform/core/kept_aside.h"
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
            // A write cut short is no damage: nothing is kept aside for it.
            ASSERT_FALSE(fs::exists(work.string() + ".bad"));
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

// The damages: a file cut inside a record, header bytes 16-35 (record
// count, kind, first and last top-level, free head) overwritten, or links
// and parent fields of records overwritten.
enum Last { kNoMore, kEmptyDisc, kFreedDisc };
struct Poke {
    std::size_t offset;
    std::int32_t value;
    int width = 4;  // bytes, from the lowest
};
struct Damage {
    const char* name;
    int kind;
    Last last;                // what the fixture ends with, at record 12
    long cutAt;               // the file's new size; 0: not cut
    int fill;                 // the byte put over 16-35; -1: none
    std::vector<Poke> pokes;  // 32-bit values put over the file's bytes
    // Damage no interrupted write leaves: the file is kept aside first.
    bool copied = true;
};

// The fixture: discs 0 (3 tracks: 1-3), 4 (2 tracks: 5-6) and 7 (4 tracks:
// 8-11), then disc 12 with no tracks, or freed. In a record the type at 0,
// its own index at 4, links at 8, parents at 20; the header's first and last
// top-level at 24 and 28, the record an interrupted move names at 36.
const Damage kDamages[] = {
    {"cut inside the last track", kDbKindCd, kNoMore, long(RecAt(11) + 300), -1, {}},
    {"cut inside the last disc", kDbKindCd, kEmptyDisc, long(RecAt(12) + 40), -1, {}},
    {"header links all -1", kDbKindCd, kNoMore, 0, 0xFF, {}},
    {"header all zero", kDbKindCd, kNoMore, 0, 0x00, {}},
    {"header garbage", kDbKindCd, kEmptyDisc, 0, 0xA5, {}},
    {"top-level links on tracks", kDbKindCd, kNoMore, 0, -1, {{24, 5}, {28, 9}}},
    // As a delete of the first disc cut short leaves it: it comes back.
    {"first top-level on the second disc", kDbKindCd, kNoMore, 0, -1, {{24, 4}, {28, 7}}, false},
    {"MD header all zero", kDbKindMd, kNoMore, 0, 0x00, {}},
    {"MD header garbage", kDbKindMd, kEmptyDisc, 0, 0x5A, {}},
    // Track 2 of the first disc names the second disc as its parent.
    {"a wrong parent field", kDbKindCd, kNoMore, 0, -1, {{RecAt(2) + 20, 4}}},
    // Track 1 of the third disc links on to track 2 of the first.
    {"a link into another disc's chain", kDbKindCd, kNoMore, 0, -1, {{RecAt(8) + 8, 2}}},
    // The empty disc is taken off the top level and linked on after the
    // third disc's last track.
    {"a disc linked in among tracks",
     kDbKindCd,
     kEmptyDisc,
     0,
     -1,
     {{RecAt(7) + 8, -1}, {RecAt(11) + 8, 12}}},
    // Track 2 of the first disc marked a music file.
    {"a disc's track of the other kind", kDbKindCd, kNoMore, 0, -1, {{RecAt(2), 5}}},
    // Track 2 of the second disc says it is record 3.
    {"a wrong own index", kDbKindCd, kNoMore, 0, -1, {{RecAt(6) + 4, 3}}},
    // Track 1 of the second disc links on to the freed record.
    {"a link into a free record", kDbKindCd, kFreedDisc, 0, -1, {{RecAt(5) + 8, 12}}},
    // Track 2 of the first disc names the second disc as its parent, and the
    // header names it as the record of an interrupted move.
    {"a moved record's wrong parent field",
     kDbKindCd,
     kNoMore,
     0,
     -1,
     {{RecAt(2) + 20, 4}, {36, 2}}},
    // The type byte of track 2 of the first disc reads "disc".
    {"a disc's track typed a disc", kDbKindCd, kNoMore, 0, -1, {{RecAt(2), kRecDisc, 1}}},
    {"an MD's track typed a disc", kDbKindMd, kNoMore, 0, -1, {{RecAt(6), kRecDisc, 1}}},
};

// The copies kept aside of work, and the notes for the owner, are taken.
std::vector<std::vector<BYTE>> TakeCopies(const fs::path& work) {
    std::vector<std::vector<BYTE>> copies;
    for (const auto& e : fs::directory_iterator(work.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(work.filename().string(), 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".bad") == 0) {
            copies.push_back(FileBytes(e.path()));
            fs::remove(e.path());
        }
    }
    keptaside::Clear();
    return copies;
}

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
            if (dmg.last != kNoMore) {
                ASSERT_EQ(db.AddDisc(Disc("e")), 12);
            }
            if (dmg.last == kFreedDisc) {
                ASSERT_EQ(db.DeleteRecord(12), 0);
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
        for (const Poke& poke : dmg.pokes) {
            for (std::size_t i = 0; i < std::size_t(poke.width); ++i) {
                bytes[poke.offset + i] = BYTE(std::uint32_t(poke.value) >> (8 * i));
            }
        }
        // The first open keeps the file as it was aside before it mends it,
        // and notes it for the owner.
        WriteBytes(work, bytes);
        keptaside::Clear();
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Open(work, dmg.kind), 0);
        }
        const auto mended = FileBytes(work);
        const std::vector<keptaside::Entry> notes = keptaside::Take();
        if (dmg.copied) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].file, work);
            EXPECT_EQ(notes[0].aside, work.string() + ".bad");
            EXPECT_TRUE(notes[0].mended);
            EXPECT_EQ(FileBytes(notes[0].aside), bytes);
            EXPECT_EQ(TakeCopies(work).size(), 1u);
        } else {
            EXPECT_TRUE(notes.empty());
            EXPECT_TRUE(TakeCopies(work).empty());
        }
        // What the run sees and the next read adds, then what the next start
        // sees: every stored disc whole, the new one listed.
        auto check = [&](CDiscDatabase& db, int added) {
            auto listed = ListAll(db);
            for (const auto& [d, disc] : stored) {
                EXPECT_EQ(listed[d], disc) << "disc " << d;
            }
            EXPECT_EQ(listed[added].tracks.size(), 3u);
            EXPECT_EQ(listed.size(), stored.size() + 1);
        };
        // The mend cut off at each write (killed there, then opened again
        // whole; or its write failed and the run went on).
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
            {
                // As the program opens it, with the kind it made it with.
                CDiscDatabase db;
                COrvalisDoc::OpenOrCreateDiscDatabase(work, db, dmg.kind);
                ASSERT_TRUE(db.IsOpen());
                EXPECT_EQ(db.HasJournal(), dmg.kind == kDbKindMd);
                ASSERT_EQ(CheckFile(work, dmg.kind), "");
                const int added = ReadDiscIn(db, "new", 3, 0x33);
                ASSERT_GE(added, 0);
                check(db, added);
                ASSERT_EQ(db.Close(), 0);
                ASSERT_EQ(CheckFile(work, dmg.kind), "");
            }
            // The run that goes on after a write of the mend failed reads
            // the file as it stands, with a header that goes with it, and
            // writes nothing more; the owner is told so, not that it was
            // mended, with the copy where one was kept. The next start
            // finishes the mend.
            TakeCopies(work);
            WriteBytes(work, bytes);
            {
                CDiscDatabase db;
                db.SetWriteLimit(n);
                ASSERT_EQ(db.Open(work, dmg.kind), 0);
                db.SetWriteLimit(-1);
                const std::vector<keptaside::Entry> told = keptaside::Take();
                if (!whole || dmg.copied) {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].file, work);
                    EXPECT_EQ(told[0].unmended, !whole);
                    EXPECT_EQ(told[0].mended, whole);
                    EXPECT_EQ(told[0].aside,
                              dmg.copied ? fs::path(work.string() + ".bad") : fs::path());
                } else {
                    EXPECT_TRUE(told.empty());
                }
                const auto stands = FileBytes(work);
                EXPECT_EQ(db.GetHeader().allocated, int((stands.size() - 128) / 640));
                const int added = ReadDiscIn(db, "new", 3, 0x33);
                if (whole) {
                    ASSERT_GE(added, 0);
                    check(db, added);
                } else {
                    EXPECT_LT(added, 0);
                }
                db.Close();
                if (!whole) {
                    EXPECT_EQ(FileBytes(work), stands);
                }
                CDiscDatabase next;
                COrvalisDoc::OpenOrCreateDiscDatabase(work, next, dmg.kind);
                ASSERT_TRUE(next.IsOpen());
                ASSERT_EQ(CheckFile(work, dmg.kind), "");
                check(next, whole ? added : ReadDiscIn(next, "new", 3, 0x33));
                ASSERT_EQ(next.Close(), 0);
                ASSERT_EQ(CheckFile(work, dmg.kind), "");
            }
            TakeCopies(work);
            if (whole) {
                break;
            }
        }
        // The damage was told once, at the first open, with the copy kept.
        WriteBytes(work, bytes);
        m_log.clear();
        CDiscDatabase db;
        ASSERT_EQ(db.Open(work, dmg.kind), 0);
        ASSERT_EQ(m_log.size(), dmg.copied ? 2u : 1u);
        EXPECT_NE(m_log[0].find("is damaged: "), std::string::npos) << m_log[0];
        if (dmg.copied) {
            EXPECT_NE(m_log[1].find(work.string() + ".bad"), std::string::npos) << m_log[1];
        }
        db.Close();
        TakeCopies(work);
    }
}

// Where no copy can be made (here its temporary name is taken by a folder;
// a full disk or a folder that refuses writes fail the same way), the
// damaged file is left as it is and the run goes without it; the next start
// that can keep the copy mends it. Also where the header names a moved
// record to finish, whose parent field is damaged.
TEST_F(DiscDbMend, ADamagedFileThatCannotBeCopiedIsLeftAsItIs) {
    const fs::path work = m_dir / "work.2db";
    const fs::path base = m_dir / "base.2db";
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(base, kDbKindCd), 0);
        ASSERT_EQ(db.Open(base, kDbKindCd), 0);
        ASSERT_EQ(AddDiscWithTracks(db, "a", 3), 0);
        ASSERT_EQ(AddDiscWithTracks(db, "b", 2), 4);
        ASSERT_EQ(db.Close(), 0);
    }
    struct Case {
        const char* name;
        std::vector<Poke> pokes;
    };
    const Case cases[] = {
        {"the header's counts and links lost", {{16, 0}, {20, 0}, {24, 0}, {28, 0}, {32, 0}}},
        // Track 2 of the first disc names the second as its parent, and the
        // header names it as the record of an interrupted move.
        {"a moved record's wrong parent field", {{RecAt(2) + 20, 4}, {36, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = FileBytes(base);
        for (const Poke& poke : c.pokes) {
            for (std::size_t i = 0; i < std::size_t(poke.width); ++i) {
                bytes[poke.offset + i] = BYTE(std::uint32_t(poke.value) >> (8 * i));
            }
        }
        WriteBytes(work, bytes);
        const fs::path copying = m_dir / (folders::TemporaryPrefix(work) + "copy");
        fs::create_directory(copying);
        keptaside::Clear();
        {
            CDiscDatabase db;
            EXPECT_EQ(db.Open(work, kDbKindCd), kDbErrCannotOpen);
            EXPECT_FALSE(db.IsOpen());
            EXPECT_EQ(db.GetOpenErrno(), EISDIR);
            COrvalisDoc::OpenOrCreateDiscDatabase(work, db, kDbKindCd);
            EXPECT_FALSE(db.IsOpen());
        }
        EXPECT_EQ(FileBytes(work), bytes);
        EXPECT_TRUE(TakeCopies(work).empty());
        fs::remove(copying);
        CDiscDatabase db;
        ASSERT_EQ(db.Open(work, kDbKindCd), 0);
        EXPECT_EQ(CheckFile(work, kDbKindCd), "");
        EXPECT_EQ(TrackNumbers(db, 0), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(TrackNumbers(db, 4), (std::vector<int>{1, 2}));
        EXPECT_EQ(TakeCopies(work), std::vector<std::vector<BYTE>>{bytes});
        db.Close();
    }
}

}  // namespace

namespace {

// The file check itself: each fault made by hand in a sound file is named.
TEST(DiscDbCheck, TheFileCheckSeesMisnumberedTracksMisplacedRecordsAndTheReservedField) {
    struct Put {
        std::size_t offset;
        int width;  // bytes
        std::int32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Put> puts;
        const char* told;
    };
    // Discs 0 (tracks 1-3), 4 (tracks 5-6) and 7 (tracks 8-11).
    const Case cases[] = {
        {"two tracks numbered 2", {{RecAt(3) + 30, 2, 2}}, "numbered 2 after track 2"},
        {"tracks out of order", {{RecAt(1) + 30, 2, 3}}, "numbered 2 after track 3"},
        {"a gap in the numbers",
         {{RecAt(6) + 30, 2, 3}},
         "record 6 in the child chain of record 4 is numbered 3 after track 1"},
        {"the first track numbered 2",
         {{RecAt(5) + 30, 2, 2}},
         "record 5 in the child chain of record 4 is numbered 2 as the first track"},
        {"a music file among a disc's tracks",
         {{RecAt(2), 1, 5}},
         "record 2 of type 5 is in the child chain of record 0, of type 1"},
        // Disc 4 taken from the top level into disc 0's chain after its
        // track 3, with every link and count to match.
        {"a disc in a disc's track chain",
         {{RecAt(0) + 8, 4, 7},
          {RecAt(3) + 8, 4, 4},
          {RecAt(4) + 8, 4, -1},
          {RecAt(4) + 20, 4, 0},
          {RecAt(0) + 16, 4, 4},
          {RecAt(0) + 28, 2, 4}},
         "record 4 of type 1 is in the child chain of record 0, of type 1"},
        {"the reserved header field", {{22, 2, 0xFFFF}}, "reserved header field at 22 is 65535"},
    };
    TempDir dir;
    const fs::path file = dir / "cd.2db";
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(file, kDbKindCd), 0);
        ASSERT_EQ(db.Open(file, kDbKindCd), 0);
        ASSERT_EQ(AddDiscWithTracks(db, "a", 3), 0);
        ASSERT_EQ(AddDiscWithTracks(db, "b", 2), 4);
        ASSERT_EQ(AddDiscWithTracks(db, "c", 4), 7);
        ASSERT_EQ(db.Close(), 0);
    }
    const std::vector<BYTE> sound = FileBytes(file);
    ASSERT_EQ(CheckFile(file, kDbKindCd), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = sound;
        for (const Put& put : c.puts) {
            for (int i = 0; i < put.width; ++i) {
                bytes[put.offset + std::size_t(i)] = BYTE(std::uint32_t(put.value) >> (8 * i));
            }
        }
        WriteBytes(file, bytes);
        const std::string told = CheckFile(file, kDbKindCd);
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
}

}  // namespace
