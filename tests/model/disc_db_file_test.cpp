/*
 * Checks the disc database against the bytes it leaves in its file, as well as through its own
 * calls. The tests share a fixture that gives each one a private folder, a database object and a
 * list of the log lines written meanwhile; a test creates and opens the file, works on it, then
 * reads the raw bytes or walks the chains. Several tests close the database, alter the bytes and
 * open it again to see how damage is met. The last test does without the fixture and runs the
 * database on a buffer in memory.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "model/orvalis_doc.h"
#include "platform/core/kept_aside.h"
#include "platform/core/log.h"
#include "tests/model/disc_db_helpers.h"

using namespace dbtest;

namespace {

// Each test gets a new object of this class, so the folder, the database and the collected log
// lines are not carried from one test to the next.
class DiscDbFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this object, so TearDown has to remove it before the object
        // goes. It does so after closing the database, which lets lines logged by the close still
        // arrive in m_log.
        logs::SetSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        if (m_db.IsOpen()) {
            m_db.Close();
        }
        logs::SetSink(nullptr);
    }
    void CreateOpen(int kind = kDbKindCd) {
        ASSERT_EQ(m_db.Create(m_file, kind), 0);
        ASSERT_EQ(m_db.Open(m_file), 0);
    }
    void Reopen() {
        ASSERT_EQ(m_db.Close(), 0);
        ASSERT_EQ(m_db.Open(m_file), 0);
    }

    // The order matters: m_file is built from m_dir, and as members are destroyed in reverse, m_db
    // is gone before the folder is deleted.
    TempDir m_dir;
    fs::path m_file = m_dir / "cd.2db";
    CDiscDatabase m_db;
    std::vector<std::string> m_log;
};

TEST_F(DiscDbFileTest, CreateWritesTheHeaderFieldByField) {
    // The clock is read before the create and again in the check, so the time stored at offset 12
    // has to lie between the two readings, whatever second the test runs in.
    const auto before = std::time(nullptr);
    ASSERT_EQ(m_db.Create(m_file, kDbKindMd), 0);
    const auto b = FileBytes(m_file);
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZKDB");
    EXPECT_EQ(I32At(b, 4), 128);
    EXPECT_EQ(I32At(b, 8), 0x10000);
    EXPECT_GE(I32At(b, 12), before);
    EXPECT_LE(I32At(b, 12), std::time(nullptr));
    EXPECT_EQ(I32At(b, 16), 0);
    EXPECT_EQ(U16At(b, 20), 1);
    EXPECT_EQ(U16At(b, 22), 0);
    // The four links, first and last top-level record, free head and the field at 36, hold -1 for
    // none, because 0 is a valid record index.
    for (int off : {24, 28, 32, 36}) {
        EXPECT_EQ(I32At(b, std::size_t(off)), -1) << off;
    }
    for (int off = 40; off < 120; ++off) {
        EXPECT_EQ(b[std::size_t(off)], 0xFF) << off;
    }
    EXPECT_EQ(I32At(b, 120), 0);
    EXPECT_EQ(I32At(b, 124), 0);
    // Create leaves the object closed; a second create while open is refused.
    EXPECT_FALSE(m_db.IsOpen());
    ASSERT_EQ(m_db.Open(m_file), 0);
    EXPECT_EQ(m_db.Open(m_file), kDbErrAlreadyOpen);
    EXPECT_EQ(m_db.Create(m_file, 0), kDbErrCreateWhileOpen);
}

TEST_F(DiscDbFileTest, FirstRecordBytesAndByteExactRoundTrip) {
    CreateOpen();
    DiscInfo info = Disc("Title A", "Title B", "Artist", 0x42);
    info.genre = 12;
    info.attribute = 2;
    CopyText(info.jacketSam, "s.bmp");
    CopyText(info.jacketOrg, "o.bmp");
    CopyText(info.url, "http://x");
    ASSERT_EQ(m_db.AddDisc(info), 0);
    const auto b = FileBytes(m_file);
    // One record makes the file 128 + 640 = 768 bytes long, so record 0 starts at offset 128.
    ASSERT_EQ(b.size(), 768u);
    EXPECT_EQ(I32At(b, 16), 1);   // allocated
    EXPECT_EQ(I32At(b, 24), 0);   // first top-level
    EXPECT_EQ(I32At(b, 28), 0);   // last top-level
    EXPECT_EQ(I32At(b, 32), -1);  // free head
    const std::size_t r = RecAt(0);
    EXPECT_EQ(b[r + 0], 1);
    EXPECT_EQ(b[r + 1], 0);
    EXPECT_EQ(I32At(b, r + 4), 0);
    // These are the next, first child, last child and parent links. A lone disc without tracks has
    // none of them, and a top-level record names -1 as its parent.
    for (int off : {8, 12, 16, 20}) {
        EXPECT_EQ(I32At(b, r + std::size_t(off)), -1) << off;
    }
    EXPECT_EQ(b[r + 24], 12);
    EXPECT_EQ(b[r + 26], 2);
    EXPECT_EQ(U16At(b, r + 28), 0);
    EXPECT_EQ(b[r + 34], 1);
    // The key starts at offset 34. Disc() sets its byte 0 to 1 and its byte 5 to the given 0x42,
    // which therefore lands at 34 + 5 = 39.
    EXPECT_EQ(b[r + 39], 0x42);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 40])), "Title A");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 140])), "Title B");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 240])), "Artist");
    EXPECT_EQ(b[r + 340], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 440])), "s.bmp");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 504])), "o.bmp");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 568])), "http://x");
    for (int off = 628; off < 640; ++off) {
        EXPECT_EQ(b[r + std::size_t(off)], 0);
    }

    // Every byte of a record survives read and write, reserved ones included.
    std::vector<BYTE> patched = b;
    // The values go in while the database is closed and are read back after a new open, so they
    // must come from the file and not from anything the object remembers.
    for (std::size_t off : {r + 1, r + 3, r + 27, r + 630, r + 639}) {
        patched[off] = 0xA5;
    }
    ASSERT_EQ(m_db.Close(), 0);
    WriteBytes(m_file, patched);
    ASSERT_EQ(m_db.Open(m_file), 0);
    DiscRecord rec = Rec(m_db, 0);
    BYTE encoded[kDiscRecordSize];
    EncodeRecord(rec, encoded);
    EXPECT_TRUE(std::equal(encoded, encoded + 640, patched.begin() + std::ptrdiff_t(r)));
    ASSERT_EQ(m_db.WriteRecord(0, rec), 0);
    ASSERT_EQ(m_db.Close(), 0);
    // The comparison covers the whole file: writing a record back unchanged must not disturb the
    // header either.
    EXPECT_EQ(FileBytes(m_file), patched);
}

TEST_F(DiscDbFileTest, DeleteFreesTheTreeAndReusesLastInFirstOut) {
    CreateOpen();
    int keep = AddDiscWithTracks(m_db, "keep", 1);
    int d = AddDiscWithTracks(m_db, "del", 3);
    const auto tracks = Children(m_db, d);
    const auto size = FileBytes(m_file).size();
    ASSERT_EQ(m_db.DeleteRecord(d), 0);
    // The disc and its three tracks make four free records. Of the six allocated, the disc "keep"
    // and its one track stay in use.
    EXPECT_EQ(m_db.GetHeader().freeCount, 4);
    EXPECT_EQ(m_db.GetHeader().freeHead, d);  // the disc is freed after its tracks
    EXPECT_EQ(m_db.GetUsedCount(), 2);
    EXPECT_EQ(Children(m_db, -1), std::vector<int>{keep});
    const auto b = FileBytes(m_file);
    for (int i : tracks) {
        for (int off = 0; off < 640; ++off) {
            // A freed record is zeroed except for bytes 4 to 11, which hold its own index and the
            // next link that now chains the free list.
            if (off < 4 || off >= 12) {
                ASSERT_EQ(b[RecAt(i) + std::size_t(off)], 0) << i << " " << off;
            }
        }
        EXPECT_EQ(I32At(b, RecAt(i) + 4), i);
    }
    // Free chain: disc, then the tracks from the last freed back to the first.
    EXPECT_EQ(I32At(b, RecAt(d) + 8), tracks[2]);
    EXPECT_EQ(I32At(b, RecAt(tracks[0]) + 8), -1);
    int a = m_db.AddDisc(Disc("a"));
    int b2 = m_db.AddDisc(Disc("b"));
    int c = m_db.AddDisc(Disc("c"));
    // The free list runs disc, third track, second track, first track, and each add takes its
    // head. Three adds leave only the first track's record free, and the file keeps its size.
    EXPECT_EQ(std::vector<int>({a, b2, c}), std::vector<int>({d, tracks[2], tracks[1]}));
    EXPECT_EQ(FileBytes(m_file).size(), size);
    EXPECT_EQ(m_db.GetHeader().freeCount, 1);
    // Deleting a record that is already free changes nothing.
    EXPECT_EQ(m_db.DeleteRecord(tracks[0]), 0);
    EXPECT_EQ(m_db.GetHeader().freeCount, 1);
}

TEST_F(DiscDbFileTest, TracksStandInNumberOrderAndEqualNumbersGoInFront) {
    CreateOpen();
    int d = m_db.AddDisc(Disc("d"));
    // Sets the parent that the -1 passed by add below stands for. With no current record the same
    // call is refused, as the end of the test shows.
    m_db.SetCurrentRecord(d);
    auto add = [&](int number) {
        DiscRecord r = ZeroedRecord();
        r.trackNumber = WORD(number);
        return m_db.AddRecord(kRecDiscTrack, -1, r);  // -1: the current record
    };
    int t1 = add(1), t2 = add(2), t4 = add(4);
    // Track 3 is added last but has to be linked between 2 and 4, so the place comes from the
    // number and not from the order of the calls.
    int t3 = add(3);
    EXPECT_EQ(Children(m_db, d), std::vector<int>({t1, t2, t3, t4}));
    int t3b = add(3);
    EXPECT_EQ(Children(m_db, d), std::vector<int>({t1, t2, t3b, t3, t4}));
    DiscRecord dr = Rec(m_db, d);
    EXPECT_EQ(dr.childCount, 5);
    // Neither insert in the middle may move the last-child link, which still names track 4.
    EXPECT_EQ(dr.lastChild, t4);
    EXPECT_EQ(Rec(m_db, t3b).parent, d);
    m_db.SetCurrentRecord(-1);
    DiscRecord r = ZeroedRecord();
    EXPECT_EQ(m_db.AddRecord(kRecDiscTrack, -1, r), kDbErrNoRecord);
}

TEST_F(DiscDbFileTest, OpenFailuresAndNotOpenCodes) {
    DiscRecord r;
    EXPECT_EQ(m_db.Open(m_dir / "missing.2db"), kDbErrCannotOpen);
    EXPECT_EQ(m_db.ReadRecord(0, r), kDbErrNotOpen);
    EXPECT_EQ(m_db.DeleteRecord(0), kDbErrNotOpen);
    EXPECT_EQ(m_db.AddRecord(kRecDisc, -1, r), kDbErrNotOpen);
    // A file of the right size but another magic opens: no field is checked.
    std::vector<BYTE> other(128, 0);
    WriteBytes(m_file, other);
    ASSERT_EQ(m_db.Open(m_file), 0);
    // The zeroed header opens, but nothing follows its 128 bytes, so reading record 0 fails as a
    // read. A negative index gets the other code, for no such record.
    EXPECT_EQ(m_db.ReadRecord(0, r), kDbErrRead);
    EXPECT_EQ(m_db.ReadRecord(-1, r), kDbErrNoRecord);
}

TEST_F(DiscDbFileTest, DamagedFileIsKeptAsideNotTruncated) {
    // Seven bytes that begin with the right magic but fall short of the 128-byte header, so the
    // open fails while reading it.
    const std::vector<BYTE> damaged = {'Z', 'K', 'D', 'B', 1, 2, 3};
    WriteBytes(m_file, damaged);
    EXPECT_EQ(m_db.Open(m_file), kDbErrRead);
    EXPECT_FALSE(m_db.IsOpen());
    ASSERT_EQ(m_db.Create(m_file, kDbKindCd), 0);
    EXPECT_EQ(FileBytes(m_dir / "cd.2db.bad"), damaged);
    EXPECT_EQ(FileBytes(m_file).size(), 128u);
    ASSERT_FALSE(m_log.empty());
    // The last log line must name the kept file, so that the log tells where the old bytes went.
    EXPECT_NE(m_log.back().find("cd.2db.bad"), std::string::npos);
    // A second damaged file does not overwrite the first one kept.
    WriteBytes(m_file, {1});
    ASSERT_EQ(m_db.Create(m_file, kDbKindCd), 0);
    EXPECT_EQ(FileBytes(m_dir / "cd.2db.bad"), damaged);
    EXPECT_EQ(FileBytes(m_dir / "cd.2db.1.bad"), std::vector<BYTE>{1});
}

// A start killed while it makes a database file leaves no empty file under
// the database's name, and an empty file, which held nothing, is made anew
// with nothing kept aside for it. The kill: the child's first write to a
// file is beyond its size limit, which ends it (SIGXFSZ) where it writes the
// header.
TEST_F(DiscDbFileTest, ANewFileTakesItsNameOnlyWhole) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test runner. If the create is not stopped by the
    // signal, _exit ends the child with status 0, and the WIFSIGNALED check in the parent fails.
    if (child == 0) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &none);
        CDiscDbFile db;
        db.Create(m_file, kDbKindCd);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_FALSE(fs::exists(m_file));
    // Empties the list of kept files, so that what Take returns at the end can only come from the
    // two opens below.
    keptaside::Clear();
    COrvalisDoc::OpenOrCreateDiscDatabase(m_file, m_db, kDbKindCd);
    ASSERT_TRUE(m_db.IsOpen());
    ASSERT_EQ(m_db.Close(), 0);
    EXPECT_EQ(CheckFile(m_file, kDbKindCd), "");

    WriteBytes(m_file, {});
    COrvalisDoc::OpenOrCreateDiscDatabase(m_file, m_db, kDbKindCd);
    ASSERT_TRUE(m_db.IsOpen());
    EXPECT_EQ(CheckFile(m_file, kDbKindCd), "");
    EXPECT_TRUE(keptaside::Take().empty());
    // The database must be the only file in the folder, so neither the killed create nor the later
    // ones may leave a temporary file behind.
    for (const auto& e : fs::directory_iterator(m_dir.path())) {
        EXPECT_EQ(e.path(), m_file) << "left beside it";
    }
}

// Hostile or damaged links: each walk ends, nothing live is overwritten and
// nothing is written past the end of the file.
TEST_F(DiscDbFileTest, DamagedLinksCannotLoopOrWriteOutside) {
    CreateOpen();
    // Disc a is record 0 with tracks 1 to 3, and disc b is record 4 with tracks 5 and 6. The table
    // below reaches them as a + 1, a + 3 and b + 1, and its plain offsets are header fields.
    int a = AddDiscWithTracks(m_db, "a", 3);
    int b = AddDiscWithTracks(m_db, "b", 2);
    ASSERT_EQ(m_db.Close(), 0);
    const auto good = FileBytes(m_file);
    // Writes the value low byte first, the order I32At reads. The shift is done unsigned, so -7
    // becomes F9 FF FF FF.
    auto put = [](std::vector<BYTE>& bytes, std::size_t off, std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[off + std::size_t(i)] = BYTE(std::uint32_t(v) >> (8 * i));
        }
    };
    struct Damage {
        const char* what;
        std::size_t offset;
        std::int32_t value;
        bool reported;
    };
    const Damage cases[] = {
        {"top-level loop", RecAt(b) + 8, a, true},
        {"child loop", RecAt(a + 3) + 8, a + 1, true},
        {"child link past the end", RecAt(a + 1) + 8, 1000000, true},
        {"first child negative", RecAt(a) + 12, -7, true},
        {"free head on a live record", 32, a + 1, true},
        {"huge record count", 16, 0x7FFFFFF0, true},
        {"negative record count", 16, -5, true},
        {"free count beyond the records", 120, 0x7FFFFFFE, true},
        {"first top-level past the end", 24, 99999, true},
        {"last top-level on a track", 28, b + 1, false},  // mended quietly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages one field of the sound file, so what one case changes does not reach
        // the next.
        auto bytes = good;
        put(bytes, c.offset, c.value);
        WriteBytes(m_file, bytes);
        CDiscDatabase db;
        ASSERT_EQ(db.Open(m_file), 0);
        EXPECT_EQ(CheckFile(m_file), "");  // put right at the open
        DiscRecord r;
        // Track 9 does not exist, so the search has to run through the whole chain of disc a. From
        // here on most results go unchecked: what counts is that the calls end and where they
        // write.
        db.FindTrack(a, 9, r);
        db.SearchText(kSearchDiscs | kSearchDiscTracks | kSearchContains, "t");
        int added = db.AddDisc(Disc("new"));
        ASSERT_GE(added, 0);
        EXPECT_NE(added, a + 1);  // never a live record
        db.InsertBlankTrack(a, 1);
        db.MoveTrack(a, 1, 2);
        db.DeleteRecord(b);
        db.DeleteRecord(a);
        // The sound file is 128 + 7 * 640 = 4608 bytes, which allows 6528 here. A write through
        // the link 1000000 would land about 640 MB into the file.
        EXPECT_LE(FileBytes(m_file).size(), good.size() + 3 * 640);
        std::string ta, tb;
        EXPECT_EQ(db.GetDiscTitles(added, ta, tb), 0);
        EXPECT_EQ(ta, "new");
        // The log must hold a line exactly when the case says so. It is cleared after each case,
        // or one report would count for the next.
        EXPECT_EQ(!m_log.empty(), c.reported);
        EXPECT_LE(db.GetUsedCount(), db.GetHeader().allocated);
        m_log.clear();
        db.Close();
    }
}

TEST_F(DiscDbFileTest, TrackCacheAnswersOnlyForTheAskedDisc) {
    CreateOpen();
    int a = AddDiscWithTracks(m_db, "a", 3);
    int b = AddDiscWithTracks(m_db, "b", 3);
    DiscRecord r;
    int a2 = m_db.FindTrack(a, 2, r);
    ASSERT_GE(a2, 0);
    // Both discs have a track 2, so a cache that compared the number alone would return the record
    // of disc a.
    EXPECT_EQ(m_db.FindTrack(b, 2, r), Children(m_db, b)[1]);
    EXPECT_EQ(m_db.FindTrack(a, 2, r), a2);
    EXPECT_EQ(m_db.FindTrack(a, 3, r), Children(m_db, a)[2]);  // from the cached track 2
    // The cached track moves to disc b: asking disc a again must not find it.
    ASSERT_EQ(m_db.FindTrack(a, 3, r), Children(m_db, a)[2]);
    int a3 = r.self;
    ASSERT_EQ(m_db.MoveTrackToDisc(a, 3, b, 9), 0);
    EXPECT_EQ(m_db.FindTrack(a, 3, r), kDbErrNotFound);
    // A stale cache entry would do more than find the wrong track: it would write the title into a
    // record that now belongs to disc b.
    EXPECT_EQ(m_db.SetTrackTitle(a, 3, 0, "wrong"), kDbErrNotFound);
    EXPECT_STRNE(Rec(m_db, a3).textA, "wrong");
    // A record rewritten behind the cache's back (now a free record).
    ASSERT_GE(m_db.FindTrack(b, 1, r), 0);
    int b1 = r.self;
    DiscRecord z = ZeroedRecord();
    z.self = b1;
    ASSERT_EQ(m_db.WriteRecord(b1, z), 0);
    EXPECT_EQ(m_db.SetTrackTitle(b, 1, 0, "x"), kDbErrNotFound);
    EXPECT_EQ(Rec(m_db, b1).type, kRecFree);
    EXPECT_EQ(m_db.FindTrack(a, 7, r), kDbErrNotFound);
}

TEST_F(DiscDbFileTest, JournalKeepsOldestImagesPerDatabase) {
    CDiscDatabase other;
    fs::path otherFile = m_dir / "md2.2db";
    ASSERT_EQ(other.Create(otherFile, kDbKindMd), 0);
    ASSERT_EQ(other.Open(otherFile), 0);
    CreateOpen(kDbKindMd);
    int d = AddDiscWithTracks(m_db, "md", 2);
    int e = AddDiscWithTracks(other, "other", 2);
    ASSERT_EQ(other.SetDiscTitle(e, 0, "other edited"), 0);
    ASSERT_EQ(m_db.SetDiscTitle(d, 0, "first"), 0);
    EXPECT_EQ(m_db.GetJournalCount(), 1);
    ASSERT_EQ(m_db.SetDiscTitle(d, 0, "second"), 0);
    // The undo goes back to "first" and not to "md": the journal covers the latest edit only,
    // although two were made.
    ASSERT_EQ(m_db.Undo(), 0);
    std::string ta, tb;
    m_db.GetDiscTitles(d, ta, tb);
    EXPECT_EQ(ta, "first");
    // The other database's undo is untouched.
    EXPECT_EQ(other.GetJournalCount(), 1);
    ASSERT_EQ(other.Undo(), 0);
    other.GetDiscTitles(e, ta, tb);
    EXPECT_EQ(ta, "other");
    other.Close();
    // A second undo finds nothing to take back.
    ASSERT_EQ(m_db.Undo(), 0);
    m_db.GetDiscTitles(d, ta, tb);
    EXPECT_EQ(ta, "first");
}

}  // namespace

TEST(DiscDbMemory, ADatabaseInMemoryWorksAsOnDiskWithItsJournal) {
    TempDir dir;
    const fs::path file = dir / "md1.2db";
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(file, kDbKindMd), 0);
    }
    // The buffer is shared, so it outlives the storage object handed to the database. The test can
    // look at its size after the close, open it again and shorten it under an open database.
    auto bytes = std::make_shared<CMemoryStorage::Bytes>(FileBytes(file));
    CDiscDatabase db;
    ASSERT_EQ(db.Open(std::make_unique<CMemoryStorage>(bytes), "md1.2db"), 0);
    EXPECT_TRUE(db.HasJournal());
    const int disc = AddDiscWithTracks(db, "mem", 3);
    ASSERT_EQ(db.RestartJournal(), 0);
    ASSERT_EQ(db.MoveTrack(disc, 1, 3), 0);
    EXPECT_EQ(TrackNumbers(db, disc), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(db.Undo(), 0);
    std::string a, b;
    // Track numbers read 1, 2, 3 before and after the move, so the title is what shows that the
    // undo put the first track back.
    db.GetTrackTitles(disc, 1, a, b);
    EXPECT_EQ(a, "mem t1");
    ASSERT_EQ(db.Close(), 0);
    EXPECT_EQ(bytes->size(), 128u + 4 * 640u);
    // The same bytes open again; a short buffer is a short file.
    ASSERT_EQ(db.Open(std::make_unique<CMemoryStorage>(bytes), "md1.2db"), 0);
    EXPECT_EQ(db.GetUsedCount(), 4);
    // A record cut short is unreadable, also when only its head is asked
    // for; the whole record before it still reads.
    const std::size_t whole = bytes->size();
    // Of 2688 bytes 2088 remain. Record 3 starts at 128 + 3 * 640 = 2048, so 40 of its bytes are
    // left, while record 2 ends just before it and is whole.
    bytes->resize(whole - 600);
    DiscRecord rec;
    EXPECT_EQ(db.ReadRecordHead(3, rec), kDbErrRead);
    EXPECT_EQ(db.ReadRecord(3, rec), kDbErrRead);
    EXPECT_EQ(db.ReadRecordHead(2, rec), 0);
    EXPECT_EQ(rec.self, 2);
    bytes->resize(whole);
    db.Close();
    auto shortBytes = std::make_shared<CMemoryStorage::Bytes>(bytes->begin(), bytes->begin() + 100);
    EXPECT_EQ(db.Open(std::make_unique<CMemoryStorage>(shortBytes), "md1.2db"), kDbErrRead);
    // The open fails because the 100 bytes are fewer than a header, not through a system error, so
    // there is no errno to report.
    EXPECT_EQ(db.GetOpenErrno(), 0);
}
