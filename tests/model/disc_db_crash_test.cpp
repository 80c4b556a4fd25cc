// Every operation is cut after each of its writes, as if the process had been
// killed there; the file must then open and still reach every record that was
// reachable before the operation (and is meant to stay), with no record both
// linked and free and no chain that loops or joins another.
#include <functional>

#include "platform/core/log.h"
#include "tests/model/disc_db_helpers.h"

using namespace dbtest;

namespace {

struct Walk {
    std::set<int> reached;
    std::string fault;  // empty when the structure is sound
};

Walk Reach(CDiscDbFile& db) {
    Walk w;
    const int allocated = db.GetHeader().allocated;
    std::vector<int> todo;
    auto follow = [&](int first, const char* what) {
        for (int cur = first, steps = 0; cur != -1; ++steps) {
            if (cur < 0 || cur >= allocated || steps > allocated) {
                w.fault = std::string("bad link in ") + what;
                return;
            }
            // One set serves the top level and the child chains together, so a failed insert
            // catches both a chain that loops back and two chains that share a tail.
            if (!w.reached.insert(cur).second) {
                w.fault = std::string("record reached twice in ") + what;
                return;
            }
            DiscRecord r;
            if (db.ReadRecord(cur, r) != 0 || !r.IsLive()) {
                w.fault = std::string("free or unreadable record linked in ") + what;
                return;
            }
            todo.push_back(cur);
            cur = r.next;
        }
    };
    follow(db.GetHeader().firstTop, "the top level");
    while (!todo.empty() && w.fault.empty()) {
        int i = todo.back();
        todo.pop_back();
        DiscRecord r;
        db.ReadRecord(i, r);
        follow(r.firstChild, "a child chain");
    }
    // The free list, as far as it holds free records, names no linked one.
    int cur = db.GetHeader().freeHead;
    // The walk ends without a fault at a record that is not free or a link out of range; only a
    // record that reads as free and is also linked counts against the file. The step bound ends a
    // list that loops.
    for (int steps = 0; cur >= 0 && cur < allocated && steps <= allocated; ++steps) {
        DiscRecord r;
        if (db.ReadRecord(cur, r) != 0 || r.type != kRecFree) {
            break;
        }
        if (w.reached.count(cur)) {
            w.fault = "a linked record is on the free list";
        }
        cur = r.next;
    }
    return w;
}

struct CutCase {
    const char* name;
    std::function<int(CDiscDatabase&, const Fixture&)> op;
};

const int kTracks24[] = {2, 4, 0};

// The test takes a result of 0 or more as completed, so an operation must return a negative code
// when its writes run out. The names become test names and must stay distinct once spaces turn
// into underscores.
const CutCase kCases[] = {
    {"add a disc on a free record", [](auto& db, auto&) { return db.AddDisc(Disc("n")); }},
    {"add discs past the free list",
     [](auto& db, auto&) {
         // The fixture leaves two free records, 6 and 7. The first two discs use them up, and the
         // third has to lengthen the file with record 16.
         db.AddDisc(Disc("a"));
         db.AddDisc(Disc("b"));
         return db.AddDisc(Disc("c"));
     }},
    {"add a folder in a folder",
     [](auto& db, auto& f) { return db.AddChildRecord(f.folder, "s"); }},
    {"add an album at the top", [](auto& db, auto&) { return db.AddDisc2(-1, AlbumInfo()); }},
    {"insert a blank track", [](auto& db, auto& f) { return db.InsertBlankTrack(f.d1, 2); }},
    {"insert track 1", [](auto& db, auto& f) { return db.InsertBlankTrack(f.d2, 0); }},
    {"append a track", [](auto& db, auto& f) { return db.InsertBlankTrack(f.d2, 3); }},
    {"set track info",
     [](auto& db, auto& f) {
         TrackInfo t;
         CopyText(t.titleA, "new");
         return db.SetTrackInfo(f.d1, 2, &t, 1);
     }},
    {"delete a disc", [](auto& db, auto& f) { return db.DeleteRecord(f.d1); }},
    {"delete the folder tree at the end",
     [](auto& db, auto& f) { return db.DeleteRecord(f.folder); }},
    {"delete tracks", [](auto& db, auto& f) { return db.DeleteTracks(f.d1, kTracks24); }},
    {"clear a disc", [](auto& db, auto& f) { return db.ClearDisc(f.d1); }},
    {"move a track down", [](auto& db, auto& f) { return db.MoveTrack(f.d1, 2, 4); }},
    {"move a track up", [](auto& db, auto& f) { return db.MoveTrack(f.d1, 4, 2); }},
    {"move the last track first", [](auto& db, auto& f) { return db.MoveTrack(f.d1, 5, 1); }},
    {"move the first track last", [](auto& db, auto& f) { return db.MoveTrack(f.d1, 1, 5); }},
    {"move a track to a disc",
     [](auto& db, auto& f) { return db.MoveTrackToDisc(f.d1, 3, f.d2, 2); }},
    {"move an album to the top", [](auto& db, auto& f) { return db.MoveDisc(f.album, -1); }},
    {"move a disc into a folder", [](auto& db, auto& f) { return db.MoveDisc(f.d1, f.folder); }},
};

class CutWrite : public ::testing::TestWithParam<std::tuple<int, bool>> {
protected:
    void SetUp() override {
        logs::SetSink([](const std::string&) {});
    }
    void TearDown() override { logs::SetSink(nullptr); }
};

// Builds one base file, learns from a full run which records must survive, then repeats the
// operation with limits of 0, 1, 2 and more writes until it completes. After each run a new object
// opens the file and the links are examined.
TEST_P(CutWrite, EveryCutLeavesEveryRecordReachable) {
    const CutCase& c = kCases[std::get<0>(GetParam())];
    const bool undo = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(c.name) + (undo ? " (its undo)" : ""));
    TempDir dir;
    const fs::path base = dir / "base.2db";
    const fs::path work = dir / "md1.2db";
    Fixture f;
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(base, kDbKindMd), 0);
        ASSERT_EQ(db.Open(base), 0);
        f = BuildFixture(db);
        ASSERT_EQ(db.Close(), 0);
    }
    // Runs the operation (or its undo) with a write limit on a fresh copy.
    auto run = [&](CDiscDatabase& db, long limit) {
        // Starting from the base bytes keeps the damage of one cut out of the next run.
        fs::copy_file(base, work, fs::copy_options::overwrite_existing);
        EXPECT_EQ(db.Open(work), 0);
        int rc;
        if (undo) {
            // For an undo the operation itself runs in full first; the limit is set afterwards and
            // so counts only the writes of Undo.
            EXPECT_GE(c.op(db, f), 0);
            db.SetWriteLimit(limit);
            rc = db.Undo();
        } else {
            db.SetWriteLimit(limit);
            rc = c.op(db, f);
        }
        return rc;
    };
    std::set<int> before, after;
    {
        CDiscDatabase db;
        fs::copy_file(base, work, fs::copy_options::overwrite_existing);
        ASSERT_EQ(db.Open(work), 0);
        if (undo) {
            ASSERT_GE(c.op(db, f), 0);
        }
        before = Reach(db).reached;
        db.Close();
        CDiscDatabase full;
        ASSERT_GE(run(full, -1), 0);
        Walk w = Reach(full);
        ASSERT_EQ(w.fault, "");
        after = w.reached;
        full.Close();
    }
    // Deleted records drop out because after lacks them, added ones because before does. Deleting
    // d1, records 0 to 5, leaves 8 to 15 to be kept, as 6 and 7 were free already.
    std::set<int> kept;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                          std::inserter(kept, kept.begin()));
    ASSERT_FALSE(kept.empty());
    int cuts = 0;
    // 400 is a ceiling for an operation that never completes. Leaving by the break keeps cuts
    // below it, which is what the check after the loop relies on.
    for (long n = 0; n < 400; ++n, ++cuts) {
        int rc;
        {
            CDiscDatabase db;
            rc = run(db, n);
            // The process ends here: no close, no further writes.
        }
        SCOPED_TRACE("cut after " + std::to_string(n) + " writes");
        CDiscDatabase db;
        ASSERT_EQ(db.Open(work), 0);
        // The open finished any interrupted move, on disk too, and put every
        // chain right.
        ASSERT_EQ(I32At(FileBytes(work), 36), -1);
        ASSERT_EQ(CheckFile(work), "");
        // A write cut short is no damage: nothing is kept aside for it.
        ASSERT_FALSE(fs::exists(work.string() + ".bad"));
        Walk w = Reach(db);
        ASSERT_EQ(w.fault, "");
        // Records that the operation adds or deletes are not asked for here, since the cut decides
        // whether they are linked.
        for (int i : kept) {
            ASSERT_TRUE(w.reached.count(i)) << "record " << i << " lost";
        }
        // And the database goes on working.
        int added = db.AddDisc(Disc("later"));
        ASSERT_GE(added, 0);
        Walk later = Reach(db);
        ASSERT_EQ(later.fault, "");
        EXPECT_TRUE(later.reached.count(added));
        // Adding a disc must not drop a record that was reachable before it. std::includes needs
        // sorted ranges, which std::set gives.
        EXPECT_TRUE(std::includes(later.reached.begin(), later.reached.end(), w.reached.begin(),
                                  w.reached.end()));
        db.Close();
        ASSERT_EQ(CheckFile(work), "");
        // The break stands after the checks, so the run that completes is examined like the cut
        // ones.
        if (rc >= 0) {
            break;  // the whole operation fitted into n writes
        }
    }
    EXPECT_LT(cuts, 400);
    RecordProperty("cuts", cuts + 1);
}

// Pairs the 19 operations with false and true: 38 tests, half cutting the operation and half its
// undo.
INSTANTIATE_TEST_SUITE_P(Operations, CutWrite,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = kCases[std::get<0>(info.param)].name;
                             for (char& ch : name) {
                                 // GoogleTest takes only letters, digits and underscores here, so
                                 // "insert track 1" becomes insert_track_1. The cast keeps
                                 // negative char values away from isalnum, where they are
                                 // undefined.
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name + (std::get<1>(info.param) ? "_undo" : "");
                         });

}  // namespace
