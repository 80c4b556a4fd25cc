// The music-file deck's writes cut after each of their writes with the
// database's write limit, as a program killed there leaves vrmedia.2db, and
// then a start: every album lists each of its files whole (name, path and
// length), numbered 1 to n under a key that adds them up, as it stood before
// the write or after it; no empty row. A write that failed is never told as
// done: an operation that reports success has written all of it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "model/disc_database.h"
#include "tests/files/deck_test_support.h"
#include "tests/model/disc_db_helpers.h"

namespace {

using filetest::DeckTest;
using filetest::KeyBytes;
using Deck = CAudioFileDeck;
namespace fs = std::filesystem;

// Every album of the top-level list by its name, with its rows as the file
// names of their paths.
using Listing = std::map<std::string, std::vector<std::string>>;

struct KnownFile {
    std::string name;  // the row's name: the file's, or its tag's title
    int seconds;
};

class FileDeckCut;

struct CutCase {
    const char* name;
    // What the albums hold before, made by the fixture's deck.
    std::function<void(FileDeckCut&)> setUp;
    // The cut write, on a deck started over the copy.
    std::function<int(FileDeckCut&, Deck&, CDiscDatabase&)> op;
    // The listings a start may find: before, after, and where the write
    // goes in steps, each step's; the last is the one after it.
    std::vector<Listing> allowed;
};

class FileDeckCut : public DeckTest {
protected:
    static const std::vector<CutCase>& Cases();

    // A file the test registers and then expects whole in the rows.
    std::string Known(const std::string& name, long ms, const std::string& rowName = "",
                      const std::string& bytes = "x") {
        const std::string path = File(name, ms, bytes);
        known[path] = {rowName.empty() ? name : rowName, static_cast<int>((ms + 500) / 1000)};
        return path;
    }
    void Register(int to, const std::vector<std::pair<std::string, long>>& files) {
        for (const auto& [name, ms] : files) {
            ASSERT_EQ(deck->AddFileToAlbum(Known(name, ms), to), 0) << name;
        }
    }
    int AlbumNamed(CDiscDatabase& db, const std::string& name) {
        DiscRecord rec;
        for (int i = db.GetHeader().firstTop; i >= 0 && db.ReadRecordHead(i, rec) == 0;
             i = rec.next) {
            std::string a, b;
            db.GetDiscTitles(i, a, b);
            if (rec.type == kRecAlbum && b == name) {
                return i;
            }
        }
        return -1;
    }
    // The albums as the file holds them; each fault found goes to faults.
    Listing List(CDiscDatabase& db, std::string& faults) {
        Listing out;
        DiscRecord rec;
        for (int i = db.GetHeader().firstTop; i >= 0 && db.ReadRecordHead(i, rec) == 0;
             i = rec.next) {
            if (rec.type != kRecAlbum) {
                continue;
            }
            std::string a, album;
            db.GetDiscTitles(i, a, album);
            std::vector<std::string>& rows = out[album.empty() ? "(no name)" : album];
            int seconds = 0;
            const int count = db.GetTrackCount(i);
            for (int t = 1; t <= count; ++t) {
                std::string title, name, path;
                db.GetTrackTitles(i, t, title, name);
                db.GetTrackText340(i, t, path);
                const int length = db.GetTrackLength(i, t);
                seconds += length;
                const auto it = known.find(path);
                if (it == known.end() || it->second.name != name || it->second.seconds != length) {
                    faults += album + " row " + std::to_string(t) + ": \"" + name + "\" \"" + path +
                              "\" " + std::to_string(length) + " s\n";
                }
                rows.push_back(folders::BaseName(path));
            }
            DiscKey key;
            db.GetDiscKey(i, &key);
            const int keySeconds = key.bytes[2] * 3600 + key.bytes[3] * 60 + key.bytes[4];
            if (key.bytes[1] != count || keySeconds != seconds) {
                faults += album + ": key of " + std::to_string(key.bytes[1]) + " files, " +
                          std::to_string(keySeconds) + " s over " + std::to_string(count) +
                          " rows of " + std::to_string(seconds) + " s\n";
            }
        }
        return out;
    }

    std::map<std::string, KnownFile> known;
};

Listing Mine(std::vector<std::string> rows) {
    return {{"My Album", std::move(rows)}};
}

const std::vector<CutCase>& FileDeckCut::Cases() {
    static const std::vector<CutCase> cases = {
        {"a first file registered",
         [](FileDeckCut&) {},
         [](FileDeckCut& t, Deck& d, CDiscDatabase&) {
             return d.AddFileToAlbum(t.Known("one.wav", 61'000), d.GetCurrentDisc());
         },
         {Mine({}), Mine({"one.wav"})}},
        {"a second file registered",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}});
         },
         [](FileDeckCut& t, Deck& d, CDiscDatabase&) {
             return d.AddFileToAlbum(t.Known("two.wav", 3'000), d.GetCurrentDisc());
         },
         {Mine({"one.wav"}), Mine({"one.wav", "two.wav"})}},
        {"a file registered into the record a delete freed",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}, {"two.wav", 3'000}});
             const int first[] = {1, 0};
             ASSERT_EQ(t.deck->DeleteTracks(first), 0);
         },
         [](FileDeckCut& t, Deck& d, CDiscDatabase&) {
             return d.AddFileToAlbum(t.Known("three.wav", 5'000), d.GetCurrentDisc());
         },
         {Mine({"two.wav"}), Mine({"two.wav", "three.wav"})}},
        {"an MP3 registered with its tag",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}});
         },
         [](FileDeckCut& t, Deck& d, CDiscDatabase&) {
             const std::string mp3 = filetest::ReadBytes(filetest::Fixture("tone.mp3"));
             const std::string path = t.Known("tagged.mp3", 2'000, "Song Title",
                                              mp3 + filetest::Id3v1("Song Title", "Artist", 17));
             return d.AddFileToAlbum(path, d.GetCurrentDisc());
         },
         {Mine({"one.wav"}), Mine({"one.wav", "tagged.mp3"})}},
        {"the first of two files deleted",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}, {"two.wav", 3'000}});
         },
         [](FileDeckCut&, Deck& d, CDiscDatabase&) {
             const int first[] = {1, 0};
             return d.DeleteTracks(first);
         },
         {Mine({"one.wav", "two.wav"}), Mine({"two.wav"})}},
        {"every file of the album deleted",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}, {"two.wav", 3'000}});
         },
         [](FileDeckCut&, Deck& d, CDiscDatabase&) { return d.DeleteTracks(nullptr); },
         {Mine({"one.wav", "two.wav"}), Mine({"one.wav"}), Mine({})}},
        {"a file moved to another album",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}, {"two.wav", 3'000}});
             const int other = t.deck->AddFileAlbum(t.album);
             ASSERT_GE(other, 0);
             t.Register(other, {{"three.wav", 5'000}});
         },
         [](FileDeckCut& t, Deck& d, CDiscDatabase& db) {
             d.SetTrackWord(2, CComponent::kTrackSelected, 0);
             return d.CopySelectedToAlbum(t.AlbumNamed(db, "File Album"));
         },
         {{{"My Album", {"one.wav", "two.wav"}}, {"File Album", {"three.wav"}}},
          {{"My Album", {"one.wav"}}, {"File Album", {"three.wav", "two.wav"}}}}},
        {"an album made",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}});
         },
         [](FileDeckCut&, Deck& d, CDiscDatabase&) {
             const int made = d.AddFileAlbum(d.GetCurrentDisc());
             return made < 0 ? made : 0;
         },
         {Mine({"one.wav"}), {{"My Album", {"one.wav"}}, {"File Album", {}}}}},
        {"an album renamed",
         [](FileDeckCut& t) {
             t.Register(t.album, {{"one.wav", 61'000}});
         },
         [](FileDeckCut&, Deck& d, CDiscDatabase&) {
             std::string name = "Renamed";
             return d.SetAlbumTitles(name, d.GetCurrentDisc());
         },
         {Mine({"one.wav"}), {{"Renamed", {"one.wav"}}}}},
    };
    return cases;
}

std::string Show(const Listing& listing) {
    std::string out;
    for (const auto& [album, rows] : listing) {
        out += album + ":";
        for (const std::string& row : rows) {
            out += " " + row;
        }
        out += "; ";
    }
    return out;
}

TEST_F(FileDeckCut, EachCutLeavesEveryAlbumWithItsFilesWholeAndNoEmptyRow) {
    const fs::path base = db->db.GetPath().parent_path() / "cut-base.2db";
    const fs::path work = db->db.GetPath().parent_path() / "cut-work.2db";
    for (const CutCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each case from its own fresh database, made by the fixture's deck.
        deck.reset();
        db.reset();
        db = std::make_unique<doctest::TestDb>("vrmedia.2db", kDbKindFiles);
        deck =
            std::make_unique<Deck>(Deck::kAddress, nullptr, &rig, nullptr, &db->db, rig.Handle());
        ASSERT_EQ(deck->Init(), 0);
        album = deck->GetCurrentDisc();
        known.clear();
        c.setUp(*this);
        if (HasFatalFailure()) {
            return;
        }
        fs::copy_file(db->db.GetPath(), base, fs::copy_options::overwrite_existing);
        bool done = false;
        for (long n = 0; n < 60 && !done; ++n) {
            SCOPED_TRACE("cut after " + std::to_string(n) + " writes");
            fs::copy_file(base, work, fs::copy_options::overwrite_existing);
            fs::remove(work.string() + ".bad");
            int rc;
            {
                CDiscDatabase cut;
                ASSERT_EQ(cut.Open(work), 0);
                Deck files(Deck::kAddress, nullptr, &rig, nullptr, &cut, rig.Handle());
                ASSERT_EQ(files.Init(), 0);
                cut.SetWriteLimit(n);
                rc = c.op(*this, files, cut);
                // The process ends here: no close, no further writes.
            }
            CDiscDatabase next;
            ASSERT_EQ(next.Open(work), 0);
            EXPECT_EQ(dbtest::CheckFile(work), "");
            EXPECT_FALSE(fs::exists(work.string() + ".bad"));
            std::string faults;
            if (rc == 0) {
                // Told as done: the file holds all of it before any start
                // puts anything right.
                done = true;
                const Listing listing = List(next, faults);
                EXPECT_EQ(faults, "");
                EXPECT_EQ(Show(listing), Show(c.allowed.back()));
                continue;
            }
            Deck files(Deck::kAddress, nullptr, &rig, nullptr, &next, rig.Handle());
            ASSERT_EQ(files.Init(), 0);
            const Listing listing = List(next, faults);
            EXPECT_EQ(faults, "");
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), listing), c.allowed.end())
                << Show(listing);
            // The deck shows each row as the file holds it.
            const int shown = files.GetCurrentDisc();
            EXPECT_EQ(files.GetDiscKey(0).bytes[1], files.GetTrackCount(shown));
            EXPECT_EQ(files.GetShownMissingFlags(),
                      std::vector<WORD>(static_cast<std::size_t>(files.GetTrackCount(shown)), 0));
        }
        EXPECT_TRUE(done) << "never done within 60 writes";
    }
}

// What a registration cut by an older build left: a row linked in before its
// file was written. The next start shows the album as it stood; a row the
// owner has typed a title on stays.
TEST_F(FileDeckCut, AStartDropsAnEmptyRowACutRegistrationLeftAndKeepsATitledOne) {
    Register(album, {{"one.wav", 61'000}});
    ASSERT_GE(db->db.InsertBlankTrack(album, 1), 0);
    ASSERT_GE(db->db.InsertBlankTrack(album, 2), 0);
    ASSERT_EQ(db->db.SetTrackTitle(album, 3, 1, "Typed"), 0);
    ASSERT_GE(db->db.InsertBlankTrack(album, 3), 0);
    ASSERT_EQ(db->db.GetTrackCount(album), 4);

    Deck next(Deck::kAddress, nullptr, &rig, nullptr, &db->db, rig.Handle());
    ASSERT_EQ(next.Init(), 0);
    ASSERT_EQ(next.GetTrackCount(album), 2);
    EXPECT_EQ(TitleB(album, 1), "one.wav");
    EXPECT_EQ(TitleB(album, 2), "Typed");
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>{1, 2, 0, 1, 1, 0}));
    EXPECT_EQ(KeyBytes(next.GetDiscKey(0)), KeyBytes(Key(album)));
}

}  // namespace
