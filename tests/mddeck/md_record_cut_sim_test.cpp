// The program killed at each database write of an MD edit it makes: the
// deck holds the edited disc, the record only part of the edit. The next
// start must list the disc as the deck holds it (each track once, numbered 1
// to n, with the deck's length and title), and no two records may stand
// under one key.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/console.h"
#include "sim/simulator.h"
#include "tests/mddeck/stored_tracks.h"
#include "tests/core/test_env.h"
#include "tests/doc/doc_test_support.h"
#include "tests/mddeck/deck_rig.h"
#include "tests/sim/sim_link.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using mdtest::Stored;
using mdtest::StoredTracks;

namespace fs = std::filesystem;

// Deck A of a QX-A230 with one disc of three titled tracks, stopped, or
// paused `position` seconds into `track`. With `fractions`, the first two
// tracks last half a second and more past the seconds their times tell,
// which the disc's total counts.
sim::Scenario ThreeTracks(int track = 0, std::uint32_t position = 0, bool fractions = false) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Morning Mix";
    d.recordableS = 600;
    d.tracks = {{200, 0, "One", {}}, {245, 0, "Two", {}}, {178, 0, "Three", {}}};
    if (fractions) {
        d.tracks[0].hundredths = 50;
        d.tracks[1].hundredths = 60;
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    if (track != 0) {
        s.mdA.status[2] = static_cast<std::uint8_t>(track);
        s.mdA.status[4] = CComponent::kStatePaused;
        s.mdA.positionS = position;
    }
    return s;
}

// A position `seconds` into the current track, in the deck's addressing.
std::array<int, 3> PointAt(int seconds) {
    const int groups = (seconds * 100000 + 1160) / 1161;
    return {groups / 176, groups % 176 / 11 * 2, groups % 176 % 11};
}

using Rig = mdtest::DeckRig;
using mdtest::FreshFile;

// The disc in the deck as the program lists and stores it: each track once,
// numbered 1 to n, with the deck's length and title, its record the only
// one under its key.
void ExpectListedAsTheDeckHoldsIt(Rig& rig) {
    const sim::MdDisc disc = rig.DeckDisc();
    std::vector<Stored> expected;
    for (std::size_t t = 0; t < disc.tracks.size(); ++t) {
        expected.push_back({static_cast<int>(t + 1), static_cast<int>(disc.tracks[t].seconds),
                            disc.tracks[t].titleA});
    }
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    EXPECT_EQ(StoredTracks(rig.db, record), expected);
    ASSERT_EQ(rig.md->GetTrackCount(0), static_cast<int>(expected.size()));
    for (const Stored& s : expected) {
        SCOPED_TRACE(s.number);
        EXPECT_EQ(rig.md->GetTrackLength(0, s.number), s.length);
        std::string title;
        rig.md->GetTrackTitle(CComponent::kTitleA, s.number, title, 0);
        EXPECT_EQ(title, s.title);
    }
    const DiscKey key = rig.md->GetDiscKey(0);
    EXPECT_EQ(key.bytes[1], expected.size());
    std::vector<int> under;
    ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
    EXPECT_EQ(under, std::vector<int>{record});
}

struct Case {
    const char* name;
    int track;  // paused in this track (0: stopped)
    std::uint32_t position;
    std::function<void(Rig&)> before;  // made whole, before the cut one
    std::function<int(Rig&)> edit;     // the edit cut at each of its writes
};

// One run of the case: a start, `prepare`, the case's edits made whole
// before, then its edit with the file taking only `cut` writes from its
// first (`edited` sees its result and the deck's tracks before it), a kill
// and a start (`started` sees the rig).
// Whether the edit was made whole within the cut.
bool CutAndStart(const Case& c, const sim::Scenario& scenario, long cut,
                 const std::function<void(Rig&)>& prepare,
                 const std::function<void(Rig&, int, const std::vector<sim::MdTrack>&)>& edited,
                 const std::function<void(Rig&)>& started) {
    Rig rig(scenario, FreshFile("md-cut.2db"));
    const int record = rig.md->GetDiscDbIndex(0);
    EXPECT_GE(record, 0);
    if (record < 0) {
        return true;
    }
    if (prepare) {
        prepare(rig);
    }
    if (c.before) {
        c.before(rig);
        msg::PumpFor(300);
    }
    const std::vector<sim::MdTrack> tracks = rig.DeckDisc().tracks;
    rig.db.SetWriteLimit(cut);
    edited(rig, c.edit(rig), tracks);
    msg::PumpFor(300);
    // A write that still goes through: the edit was made whole.
    const bool whole = rig.db.SetDiscText340(record, "whole") == 0;
    if (!whole) {
        rig.db.SetWriteLimit(0);
    }
    rig.KillAndStart();
    started(rig);
    return whole;
}

TEST(MdEditCutOff, TheNextStartListsTheDiscAsTheDeckHoldsIt) {
    const std::vector<Case> cases = {
        {"divide",
         1,
         50,
         {},
         [](Rig& r) {
             DividePoint point;
             EXPECT_EQ(r.md->BeginDivide(point), 0);
             return r.md->Divide();
         }},
        {"combine of tracks 1 and 2",
         0,
         0,
         {},
         [](Rig& r) {
             EXPECT_EQ(r.md->BeginCombine(1, 2), 0);
             return r.md->Combine(1, 2);
         }},
        {"erase of track 2", 0, 0, {}, [](Rig& r) { return r.md->EraseTrack(2, 0); }},
        {"move of track 1 behind track 3", 0, 0, {}, [](Rig& r) { return r.md->MoveTrack(1, 3); }},
        {"A-B erase within track 2",
         2,
         60,
         {},
         [](Rig& r) {
             PointInfo point;
             EXPECT_EQ(r.md->ReadAbPoint(0, point), 0);
             EXPECT_EQ(r.md->ConfirmAbPoint(0), 0);
             EXPECT_EQ(r.md->ReadAbPoint(1, point), 0);
             const auto end = PointAt(120);
             EXPECT_EQ(r.md->SetAbPoint(1, end[0], end[1], end[2]), 0);
             return r.md->ConfirmAbPoint(1);
         }},
        {"undo of an erase of track 2", 0, 0, [](Rig& r) { ASSERT_EQ(r.md->EraseTrack(2, 0), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        // Counted from the erase's first write.
        {"erase of track 2 and its undo",
         0,
         0,
         {},
         [](Rig& r) {
             EXPECT_EQ(r.md->EraseTrack(2, 0), 0);
             msg::PumpFor(300);
             // An undo whose first write is cut is not asked of the deck.
             const int rc = r.md->Undo();
             return rc == kDbErrWrite ? 0 : rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool whole = false;
        // Cut after each of the edit's writes (a move whose first write
        // fails asks nothing of the deck).
        long cut = 1;
        for (; cut < 60 && !whole; ++cut) {
            SCOPED_TRACE("cut after write " + std::to_string(cut));
            whole = CutAndStart(
                c, ThreeTracks(c.track, c.position), cut, {},
                [](Rig&, int rc, const std::vector<sim::MdTrack>&) { ASSERT_EQ(rc, 0); },
                ExpectListedAsTheDeckHoldsIt);
        }
        EXPECT_TRUE(whole) << "the edit took more writes than were cut";
        EXPECT_GT(cut, 2);
    }
}

// What the owner set on the disc's record, which no cut may lose.
struct OwnersTexts {
    std::string artist;
    std::string url;
    int genre;
    bool operator==(const OwnersTexts&) const = default;
};

void PrintTo(const OwnersTexts& t, std::ostream* os) {
    *os << "{\"" << t.artist << "\", \"" << t.url << "\", " << t.genre << "}";
}

const OwnersTexts kOwners{"The Owner's Artist", "http://example.org/mix", 12};

void SetOwnersTexts(CDiscDatabase& db, int record) {
    ASSERT_EQ(db.SetDiscTextC(record, kOwners.artist), 0);
    ASSERT_EQ(db.SetUrl(record, kOwners.url), 0);
    ASSERT_EQ(db.SetDiscGenre(record, kOwners.genre), 0);
}

OwnersTexts StoredOwnersTexts(CDiscDatabase& db, int record) {
    OwnersTexts t{{}, {}, db.GetDiscGenre(record)};
    db.GetDiscTextC(record, t.artist);
    db.GetUrl(record, t.url);
    return t;
}

// The discs the file lists.
int ListedDiscs(CDiscDatabase& db) {
    int n = 0;
    for (std::int32_t at = db.GetHeader().firstTop; at != kNoLink && n < 100; ++n) {
        DiscRecord disc;
        if (db.ReadRecord(at, disc) != 0) {
            break;
        }
        at = disc.next;
    }
    return n;
}

// The A-B erase of the current track from `from` to `to` seconds.
int AbErase(Rig& r, int from, int to) {
    PointInfo point;
    EXPECT_EQ(r.md->ReadAbPoint(0, point), 0);
    if (from != 0) {
        const auto a = PointAt(from);
        EXPECT_EQ(r.md->SetAbPoint(0, a[0], a[1], a[2]), 0);
    }
    EXPECT_EQ(r.md->ConfirmAbPoint(0), 0);
    EXPECT_EQ(r.md->ReadAbPoint(1, point), 0);
    const auto b = PointAt(to);
    EXPECT_EQ(r.md->SetAbPoint(1, b[0], b[1], b[2]), 0);
    return r.md->ConfirmAbPoint(1);
}

int DivideTrack(Rig& r) {
    DividePoint point;
    EXPECT_EQ(r.md->BeginDivide(point), 0);
    return r.md->Divide();
}

int CombineOneAndTwo(Rig& r) {
    EXPECT_EQ(r.md->BeginCombine(1, 2), 0);
    return r.md->Combine(1, 2);
}

int EraseTwoAndThree(Rig& r) {
    EraseList map;
    map.first = 2;
    map.map[0] = 0x06;
    return r.md->EraseSelected(map);
}

// Each edit cut at each of its writes from the first (0: none reach the
// file), then a start: the disc listed as the deck holds it, with the
// owner's texts, the only disc of the file.
void ExpectTheOwnersTextsKeptAtEveryCut(const std::vector<Case>& cases, bool fractions) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool whole = false;
        for (long cut = 0; cut < 60 && !whole; ++cut) {
            SCOPED_TRACE("cut after write " + std::to_string(cut));
            whole = CutAndStart(
                c, ThreeTracks(c.track, c.position, fractions), cut,
                [](Rig& rig) { SetOwnersTexts(rig.db, rig.md->GetDiscDbIndex(0)); },
                [&](Rig& rig, int rc, const std::vector<sim::MdTrack>& before) {
                    if (cut != 0) {
                        ASSERT_EQ(rc, 0);
                        return;
                    }
                    // Nothing could be written: the deck was not asked (or
                    // asked for what makes nothing of the disc).
                    if (rc != 0) {
                        EXPECT_EQ(rc, kDbErrWrite);
                    }
                    ASSERT_EQ(rig.DeckDisc().tracks.size(), before.size());
                    for (std::size_t t = 0; t < before.size(); ++t) {
                        EXPECT_EQ(rig.DeckDisc().tracks[t].titleA, before[t].titleA);
                        EXPECT_EQ(rig.DeckDisc().tracks[t].seconds, before[t].seconds);
                    }
                },
                [](Rig& rig) {
                    ExpectListedAsTheDeckHoldsIt(rig);
                    EXPECT_EQ(StoredOwnersTexts(rig.db, rig.md->GetDiscDbIndex(0)), kOwners);
                    EXPECT_EQ(ListedDiscs(rig.db), 1);
                });
        }
        EXPECT_TRUE(whole) << "the edit took more writes than were cut";
    }
}

// Edits of an MD whose owner set an artist, a URL and a genre, the program
// killed with the file holding only the first `cut` writes from the edit's
// first (0: none). What the program writes before it asks the deck lets the
// next start give the disc its own record back, the deck having made the
// edit; a cut within it leaves the deck unasked.
TEST(MdEditCutOff, TheOwnersTextsStayWithTheDiscAtEveryCut) {
    const std::vector<Case> cases = {
        {"divide", 1, 50, {}, DivideTrack},
        {"divide at the start of track 2, of which the deck makes no track", 2, 0, {}, DivideTrack},
        {"combine of tracks 1 and 2", 0, 0, {}, CombineOneAndTwo},
        {"erase of track 1", 0, 0, {}, [](Rig& r) { return r.md->EraseTrack(1, 0); }},
        {"erase of tracks 2 and 3", 0, 0, {}, EraseTwoAndThree},
        {"A-B erase within track 2", 2, 60, {}, [](Rig& r) { return AbErase(r, 0, 120); }},
        {"A-B erase of the whole of track 3", 3, 0, {}, [](Rig& r) { return AbErase(r, 0, 178); }},
        {"move of track 1 behind track 3", 0, 0, {}, [](Rig& r) { return r.md->MoveTrack(1, 3); }},
        {"undo of an erase of track 1", 0, 0, [](Rig& r) { ASSERT_EQ(r.md->EraseTrack(1, 0), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        {"undo of a combine", 0, 0, [](Rig& r) { ASSERT_EQ(CombineOneAndTwo(r), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        {"undo of a divide", 1, 50, [](Rig& r) { ASSERT_EQ(DivideTrack(r), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        {"undo of an A-B erase", 2, 60, [](Rig& r) { ASSERT_EQ(AbErase(r, 0, 120), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        {"undo of a move", 0, 0, [](Rig& r) { ASSERT_EQ(r.md->MoveTrack(1, 3), 0); },
         [](Rig& r) { return r.md->Undo(); }},
    };
    ExpectTheOwnersTextsKeptAtEveryCut(cases, false);
}

// A deck whose total counts the parts of a second its tracks' times leave
// out gives an erase another total than the program guessed ahead: the next
// start finds the record under the guess all the same.
TEST(MdEditCutOff, ARecordKeyedAheadByAGuessOffBySecondsIsFound) {
    const std::vector<Case> cases = {
        {"erase of track 1", 0, 0, {}, [](Rig& r) { return r.md->EraseTrack(1, 0); }},
        {"erase of tracks 2 and 3", 0, 0, {}, EraseTwoAndThree},
    };
    ExpectTheOwnersTextsKeptAtEveryCut(cases, true);
}

// The deck refuses an edit the record was keyed ahead for: the record is
// left as it was, the refusal told, and the next start finds the disc's own.
// Killed before the record's key went back (as after the mark, before the
// deck made the edit), the next start finds it too, tracks and texts.
TEST(MdEditCutOff, AnEditTheDeckRefusesLeavesTheRecordAsItWas) {
    struct Refused {
        const char* name;
        BYTE opcode;
        int track;
        std::uint32_t position;
        std::function<void(Rig&)> before;
        std::function<int(Rig&)> edit;
    };
    const std::vector<Refused> cases = {
        {"divide", 0x33, 1, 50, {}, DivideTrack},
        {"combine", 0x33, 0, 0, {}, CombineOneAndTwo},
        {"erase", 0x33, 0, 0, {}, [](Rig& r) { return r.md->EraseTrack(1, 0); }},
        {"erase of a selection", 0xCF, 0, 0, {}, EraseTwoAndThree},
        {"A-B erase", 0x39, 2, 60, {}, [](Rig& r) { return AbErase(r, 0, 120); }},
        {"undo of an erase", 0x35, 0, 0, [](Rig& r) { ASSERT_EQ(r.md->EraseTrack(1, 0), 0); },
         [](Rig& r) { return r.md->Undo(); }},
        {"undo of a move", 0x35, 0, 0, [](Rig& r) { ASSERT_EQ(r.md->MoveTrack(1, 3), 0); },
         [](Rig& r) { return r.md->Undo(); }},
    };
    for (const bool killedAfterTheMark : {false, true})
        for (const Refused& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(killedAfterTheMark ? "killed after the mark" : "run on");
            Rig rig(ThreeTracks(c.track, c.position), FreshFile("md-refused.2db"));
            const int record = rig.md->GetDiscDbIndex(0);
            ASSERT_GE(record, 0);
            SetOwnersTexts(rig.db, record);
            if (c.before) {
                c.before(rig);
                msg::PumpFor(300);
            }
            DiscKey key;
            ASSERT_EQ(rig.db.GetDiscKey(record, &key), 0);
            const std::vector<Stored> tracks = StoredTracks(rig.db, record);
            if (c.opcode == 0x39) {
                // Point A is confirmed first: only the erase from A is refused.
                rig.simulator.AddSwitch(0xB0, [] {
                    sim::PartwaySwitch partway;
                    partway.after = 0x39;
                    partway.count = 1;
                    partway.refuse = {{0x39, 0x0F}};
                    return partway;
                }());
            } else {
                rig.simulator.SetRefusal(0xB0, c.opcode, 0x0F);
            }
            if (killedAfterTheMark) {
                rig.db.SetWriteLimit(1);  // the mark, and nothing after it
                EXPECT_NE(c.edit(rig), 0);
            } else {
                EXPECT_EQ(c.edit(rig), CDeviceCmd::kErrRefused);
                msg::PumpFor(300);
                DiscKey after;
                ASSERT_EQ(rig.db.GetDiscKey(record, &after), 0);
                EXPECT_TRUE(after == key);
                EXPECT_EQ(StoredTracks(rig.db, record), tracks);
            }
            rig.KillAndStart();
            EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
            ExpectListedAsTheDeckHoldsIt(rig);
            EXPECT_EQ(StoredOwnersTexts(rig.db, record), kOwners);
            EXPECT_EQ(ListedDiscs(rig.db), 1);
        }
}

// An undo cut off leaves the record under the erased disc's key; the disc
// (back as it was) is read in anew. The same erase made again moves the new
// record onto that key: the next start finds the disc's own.
TEST(MdEditCutOff, AnEraseMadeAgainAfterACutUndoIsFoundByItsKey) {
    const fs::path file = FreshFile("md-stale-key.2db");
    Rig rig(ThreeTracks(), file);
    ASSERT_EQ(rig.md->EraseTrack(2, 0), 0);
    msg::PumpFor(300);
    rig.db.SetWriteLimit(1);  // cut at its second write
    ASSERT_EQ(rig.md->Undo(), 0);
    msg::PumpFor(300);
    rig.db.SetWriteLimit(0);
    rig.KillAndStart();
    ExpectListedAsTheDeckHoldsIt(rig);
    ASSERT_EQ(rig.md->EraseTrack(2, 0), 0);
    msg::PumpFor(300);
    ExpectListedAsTheDeckHoldsIt(rig);
    rig.KillAndStart();
    ExpectListedAsTheDeckHoldsIt(rig);
}

// The moved track stands untimed until the record follows the move; its
// undo gives the track its length back where it stands again.
TEST(MdEditCutOff, AMoveAndItsUndoLeaveEveryTrackTimed) {
    Rig rig(ThreeTracks(), FreshFile("md-move.2db"));
    ASSERT_EQ(rig.md->MoveTrack(1, 3), 0);
    msg::PumpFor(300);
    ExpectListedAsTheDeckHoldsIt(rig);
    ASSERT_EQ(rig.md->Undo(), 0);
    msg::PumpFor(300);
    ASSERT_EQ(rig.DeckDisc().tracks.at(0).titleA, "One");
    ExpectListedAsTheDeckHoldsIt(rig);
}

// The stale record under the erased key goes within the erase that moves
// the disc's record there: the erase's undo stays whole.
TEST(MdEditCutOff, AnEraseThatDropsAStaleRecordCanStillBeUndone) {
    const fs::path file = FreshFile("md-stale-undo.2db");
    Rig rig(ThreeTracks(), file);
    ASSERT_EQ(rig.md->EraseTrack(2, 0), 0);
    msg::PumpFor(300);
    rig.db.SetWriteLimit(1);
    ASSERT_EQ(rig.md->Undo(), 0);
    msg::PumpFor(300);
    rig.db.SetWriteLimit(0);
    rig.KillAndStart();
    ASSERT_EQ(rig.md->EraseTrack(2, 0), 0);
    msg::PumpFor(300);
    ExpectListedAsTheDeckHoldsIt(rig);
    ASSERT_EQ(rig.md->Undo(), 0);
    msg::PumpFor(300);
    ASSERT_EQ(rig.DeckDisc().tracks.size(), 3u);
    ExpectListedAsTheDeckHoldsIt(rig);
    rig.KillAndStart();
    ExpectListedAsTheDeckHoldsIt(rig);
}

// A file a long run of the program left: two records of "Road Trip" under
// the key of its five tracks, the first holding four track records (of the
// disc before the deck divided its second track), the second the disc's
// five with the artist the owner typed. A start with the disc in the deck
// leaves one record per key, holding the tracks its key counts.
TEST(MdEditCutOff, TwoRecordsUnderTheKeyOfTheDiscInTheDeckBecomeOne) {
    const fs::path file = coretest::Root() / "dbs" / "two-records-one-key.2db";
    fs::create_directories(file.parent_path());
    fs::copy_file(fs::path(TESSALY_SOURCE_DIR) / "tests/mddeck/fixtures/two-records-one-key.2db",
                  file, fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Road Trip";
    d.recordableS = 600;
    for (const std::uint32_t seconds : {252u, 3u, 210u, 238u, 280u}) {
        d.tracks.push_back({seconds, 0, "", {}});
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    Rig rig(s, file);
    ExpectListedAsTheDeckHoldsIt(rig);
    std::string artist;
    ASSERT_EQ(rig.db.GetDiscTextC(rig.md->GetDiscDbIndex(0), artist), 0);
    EXPECT_EQ(artist, "soak 7x y z 9 8 7");
    // Every key of the file: one record, holding the tracks its key counts.
    for (std::int32_t at = rig.db.GetHeader().firstTop; at != kNoLink;) {
        DiscRecord disc;
        ASSERT_EQ(rig.db.ReadRecord(at, disc), 0);
        SCOPED_TRACE(disc.textA);
        std::vector<int> under;
        ASSERT_EQ(rig.db.FindDiscsByKey(&disc.key, under), 0);
        EXPECT_EQ(under, std::vector<int>{at});
        EXPECT_EQ(StoredTracks(rig.db, at).size(), disc.key.bytes[1]);
        at = disc.next;
    }
}

// Two discs of a changer whose keys are alike, each with its record: they
// are two discs, not two records of one, and each keeps its own.
TEST(MdEditCutOff, TwoDiscsOfOneKeyInAChangerKeepTheirRecords) {
    const fs::path file = FreshFile("md-alike.2db");
    std::vector<int> records;
    {
        CDiscDatabase db;
        ASSERT_EQ(db.Open(file), 0);
        for (const char* artist : {"First artist", "Second artist"}) {
            DiscInfo info;
            info.key.bytes[0] = 1;
            info.key.bytes[1] = 2;
            info.key.bytes[3] = 5;  // 0:05:00
            CopyText(info.textC, artist);
            const int record = db.AddDisc(info);
            ASSERT_GE(record, 0);
            for (int t = 1; t <= 2; ++t) {
                ASSERT_GE(db.InsertBlankTrack(record, t - 1), 0);
                ASSERT_EQ(db.SetTrackLength(record, t, 150, 0), 0);
            }
            records.push_back(record);
        }
        db.Close();
    }
    sim::Scenario s = sim::Builtin("QX-A230");
    s.mdA.info[1] = 5;
    s.mdA.status[1] = 1;
    for (int slot = 1; slot <= 2; ++slot) {
        sim::MdDisc d;
        d.slot = slot;
        d.recordableS = 600;
        d.tracks = {{150, 0, "", {}}, {150, 0, "", {}}};
        s.mdA.discs.push_back(d);
    }
    Rig rig(s, file);
    ASSERT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
    std::vector<int> under;
    const DiscKey key = rig.md->GetDiscKey(1);
    ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
    EXPECT_EQ(under, records);
    ASSERT_EQ(rig.md->PlayTrack(2, 0), 0);
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            return rig.md->GetCurrentDisc() == 2 && rig.md->GetSlotState(2) == 2 &&
                   rig.md->GetDiscDbIndex(0) >= 0;
        },
        rig.RealMs(5000)))
        << "the changer did not load disc 2";
    msg::PumpFor(200);
    EXPECT_NE(rig.md->GetDiscDbIndex(2), rig.md->GetDiscDbIndex(1));
    ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
    EXPECT_EQ(under, records);
    std::string first;
    std::string second;
    EXPECT_EQ(rig.db.GetDiscTextC(records[0], first), 0);
    EXPECT_EQ(rig.db.GetDiscTextC(records[1], second), 0);
    EXPECT_EQ(first, "First artist");
    EXPECT_EQ(second, "Second artist");
}

// Two MDs whose keys are alike (two tracks of 7:00 in all, cut 3:00 + 4:00
// and 3:30 + 3:30), each given its artist and genre by the owner, one taken
// out of the changer and the program started again: the other is shown as
// itself, and the one put back as itself, each with its own record. The
// deck's disc titles tell them apart, or where they hold none, the lengths.
TEST(MdEditCutOff, TwinDiscsOfOneKeyKeepTheirOwnRecordsWhenOneWasOut) {
    struct Case {
        const char* name;
        const char* titleA;
        const char* titleB;
    } const cases[] = {
        {"each titled by the owner", "Twin A", "Twin B"},
        {"neither titled", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = sim::Builtin("QX-A230");
        s.mdA.info[1] = 5;
        s.mdA.status[1] = 1;
        s.mdA.discs = {{1, "", "", {{180, 0, "", {}}, {240, 0, "", {}}}, 0, 600},
                       {2, "", "", {{210, 0, "", {}}, {210, 0, "", {}}}, 0, 600}};
        Rig rig(s, FreshFile("md-twins.2db"));
        sim::CConsole console(rig.simulator, s);
        const auto shown = [&](int slot, const std::string& title) {
            return msg::GetPump().WaitWhilePumping(
                [&] {
                    std::string now;
                    rig.md->GetDiscTitle(CComponent::kTitleA, now, 0);
                    return rig.md->GetCurrentDisc() == slot && rig.md->IsDiscChangePending() == 0 &&
                           rig.md->GetSlotState(slot) == CComponent::kSlotRead &&
                           rig.md->GetDiscDbIndex(0) >= 0 && now == title;
                },
                rig.RealMs(5000));
        };
        const auto load = [&](int slot, const std::string& title) {
            ASSERT_TRUE(rig.simulator.MdChangeDisc(0xB0, slot, sim::MdAfterChange::kStop));
            ASSERT_TRUE(shown(slot, title)) << "the changer did not load disc " << slot;
        };
        struct Owned {
            int record;
            std::string title;
            std::string artist;
            int genre;
        };
        const auto own = [&](const std::string& title, const char* artist, int genre) {
            const int record = rig.md->GetDiscDbIndex(0);
            if (!title.empty()) {
                EXPECT_EQ(rig.md->SetDiscTitle(CComponent::kTitleA, title, 0), 0);
            }
            EXPECT_EQ(rig.db.SetDiscTextC(record, artist), 0);
            EXPECT_EQ(rig.db.SetDiscGenre(record, genre), 0);
            return Owned{record, title, artist, genre};
        };
        const auto expectItsOwn = [&](const Owned& disc, int firstLength) {
            std::string a;
            std::string b;
            EXPECT_EQ(rig.db.GetDiscTitles(disc.record, a, b), 0);
            EXPECT_EQ(a, disc.title);
            EXPECT_EQ(rig.db.GetDiscTextC(disc.record, a), 0);
            EXPECT_EQ(a, disc.artist);
            EXPECT_EQ(rig.db.GetDiscGenre(disc.record), disc.genre);
            EXPECT_EQ(rig.db.GetTrackLength(disc.record, 1), firstLength);
        };
        ASSERT_TRUE(shown(1, ""));
        const Owned twinA = own(c.titleA, "Artist A", 3);
        load(2, "");
        const Owned twinB = own(c.titleB, "Artist B", 5);
        ASSERT_NE(twinA.record, twinB.record);
        const DiscKey key = rig.md->GetDiscKey(0);

        ASSERT_EQ(console.Run("md A eject 1"), "done at the deck\n");
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] { return rig.md->GetSlotState(1) == CComponent::kSlotEmpty; }, rig.RealMs(5000)));
        rig.KillAndStart();
        ASSERT_TRUE(shown(2, c.titleB));
        EXPECT_EQ(rig.md->GetDiscDbIndex(0), twinB.record);
        expectItsOwn(twinB, 210);
        expectItsOwn(twinA, 180);

        ASSERT_EQ(console.Run("md A insert 1"), "done at the deck\n");
        load(1, c.titleA);
        EXPECT_EQ(rig.md->GetDiscDbIndex(0), twinA.record);
        expectItsOwn(twinA, 180);
        expectItsOwn(twinB, 210);
        std::vector<int> under;
        ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
        EXPECT_EQ(under, (std::vector<int>{twinA.record, twinB.record}));
    }
}

// A record read back from the deck because it does not hold the disc's
// tracks takes the disc's title the deck holds, where it held another.
TEST(MdEditCutOff, ARecordReadBackTakesTheDecksDiscTitle) {
    Rig rig(ThreeTracks(), FreshFile("md-retitled.2db"));
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    // Untimed, as a cut read leaves a track: the record does not fit.
    ASSERT_EQ(rig.db.SetTrackLength(record, 2, 0, 0), 0);
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.discs[0].titleA = "Renamed at the deck"; });
    rig.KillAndStart();
    ASSERT_EQ(rig.md->GetDiscDbIndex(0), record);
    std::string title;
    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "Renamed at the deck");
    ExpectListedAsTheDeckHoldsIt(rig);
}

// The three tracks' disc in slot 1 of a changer, another disc in slot 2.
sim::Scenario ThreeTracksInAChanger() {
    sim::Scenario s = ThreeTracks();
    s.mdA.info[1] = 5;
    sim::MdDisc other;
    other.slot = 2;
    other.titleA = "Other";
    other.recordableS = 600;
    other.tracks = {{100, 0, "Else", {}}};
    s.mdA.discs.push_back(other);
    return s;
}

// The changer loads disc 2 and then disc 1 again, each read.
void LoadTheOtherDiscAndBack(Rig& rig) {
    const auto loaded = [&](int disc) {
        return msg::GetPump().WaitWhilePumping(
            [&] {
                return rig.md->GetCurrentDisc() == disc && rig.md->GetMdStatus().discLoad != 3 &&
                       rig.md->GetMdStatus().discLoad != 4 && rig.md->GetSlotState(disc) == 2 &&
                       rig.md->GetDiscDbIndex(0) >= 0;
            },
            rig.RealMs(5000));
    };
    ASSERT_EQ(rig.md->PlayTrack(2, 0), 0);
    ASSERT_TRUE(loaded(2)) << "the changer did not load disc 2";
    ASSERT_EQ(rig.md->PlayTrack(1, 0), 0);
    ASSERT_TRUE(loaded(1)) << "the changer did not load disc 1 again";
}

// An MD of a changer read in while the disk was full keeps only part of its
// record. Once space is back, the changer loading it again in the same run
// completes it.
TEST(MdDiskFull, ADiscReadInPartIsCompletedWhenTheChangerLoadsItAgain) {
    const sim::Scenario s = ThreeTracksInAChanger();
    Rig rig(s, FreshFile("md-full.2db"), 9);  // the disc record and its first track
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_NE(rig.md->GetTrackLength(0, 3), 178);  // read in part
    rig.db.SetWriteLimit(-1);

    ASSERT_NO_FATAL_FAILURE(LoadTheOtherDiscAndBack(rig));
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return rig.md->GetTrackLength(0, 3) == 178; },
                                                rig.RealMs(3000)))
        << "the disc's third track was not stored";
    msg::PumpFor(200);
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
    ExpectListedAsTheDeckHoldsIt(rig);
}

// A record that writes failing during the run left out of step with its
// own chain, every track in it timed and titled. When the changer loads the
// disc again the record is read back as its chain stands: it holds the
// disc's tracks once each, numbered 1 to n with their titles.
TEST(MdDiskFull, ARecordOutOfStepWithItsChainIsReadBackAsItStands) {
    const struct {
        const char* name;
        std::function<void(CDiscDatabase&, int)> spoil;
    } cases[] = {
        {"its count short of its chain",
         [](CDiscDatabase& db, int record) {
             DiscRecord disc;
             ASSERT_EQ(db.ReadRecord(record, disc), 0);
             ASSERT_EQ(disc.childCount, 3);
             disc.childCount = 2;
             ASSERT_EQ(db.WriteRecord(record, disc), 0);
         }},
        // A renumbering that did not follow a relink: the first two tracks
        // keep each other's numbers.
        {"its numbers out of its chain's order",
         [](CDiscDatabase& db, int record) {
             DiscRecord disc;
             ASSERT_EQ(db.ReadRecord(record, disc), 0);
             DiscRecord first;
             DiscRecord second;
             ASSERT_EQ(db.ReadRecord(disc.firstChild, first), 0);
             ASSERT_EQ(db.ReadRecord(first.next, second), 0);
             std::swap(first.trackNumber, second.trackNumber);
             ASSERT_EQ(db.WriteRecord(first.self, first), 0);
             ASSERT_EQ(db.WriteRecord(second.self, second), 0);
         }},
    };
    const sim::Scenario s = ThreeTracksInAChanger();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(s, FreshFile("md-out-of-step.2db"));
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        ASSERT_NO_FATAL_FAILURE(c.spoil(rig.db, record));
        ASSERT_NO_FATAL_FAILURE(LoadTheOtherDiscAndBack(rig));
        // The read-back's last request is the third track's title.
        EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] {
                int count = 0;
                const std::vector<Stored> tracks = mdtest::ReadStoredTracks(rig.db, record, &count);
                return count == 3 && tracks.size() == 3 && tracks[0].number == 1 &&
                       tracks[1].number == 2;
            },
            rig.RealMs(3000)))
            << "the record was not read back";
        msg::PumpFor(200);
        EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
        ExpectListedAsTheDeckHoldsIt(rig);
    }
}

}  // namespace
