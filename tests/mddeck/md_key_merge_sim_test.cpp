// Two records under one key, the slot's own not holding the disc's tracks
// and the other holding them: the one record left holds the deck's tracks
// and the texts the owner set on either. And the record of a disc owed its
// read-back, which follows the key of the deck's reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
#include "platform/core/kept_aside.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/core/test_env.h"
#include "tests/doc/doc_test_support.h"
#include "tests/mddeck/stored_tracks.h"
#include "tests/mddeck/deck_rig.h"
#include "tests/sim/sim_link.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using mdtest::Stored;
using mdtest::StoredTracks;

namespace fs = std::filesystem;

// The deck's tracks of these lengths, each titled as the deck holds it:
// "Road Trip"'s own by their lengths, the part a divide at the deck made
// untitled, a take of under a second made at the deck titled "Take".
std::vector<sim::MdTrack> Tracks(const std::vector<std::uint32_t>& seconds) {
    const std::map<std::uint32_t, std::string> titles = {
        {252, "Leaving"}, {213, "Coast Road"}, {3, "Coast Road"}, {238, "Night Drive"},
        {280, "Home"},    {0, "Take"},         {1, "Take"}};
    std::vector<sim::MdTrack> out;
    for (const std::uint32_t s : seconds) {
        const auto title = titles.find(s);
        out.push_back({s, 0, title != titles.end() ? title->second : "", {}});
    }
    return out;
}

// "Road Trip" as the deck holds it after it divided track 2 at 3 s, and as
// it was before.
const std::vector<std::uint32_t> kDivided = {252, 3, 210, 238, 280};
const std::vector<std::uint32_t> kWhole = {252, 213, 238, 280};

sim::Scenario RoadTrip(const std::vector<std::uint32_t>& seconds) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Road Trip";
    d.recordableS = 600;
    d.tracks = Tracks(seconds);
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

using Rig = mdtest::DeckRig;
using mdtest::FreshFile;

// What the record must hold of the tracks the deck holds: numbered 1 to n,
// with their lengths and titles.
std::vector<Stored> AsHeld(const std::vector<sim::MdTrack>& held) {
    std::vector<Stored> out;
    for (std::size_t t = 0; t < held.size(); ++t) {
        out.push_back({static_cast<int>(t + 1), static_cast<int>(held[t].seconds), held[t].titleA});
    }
    return out;
}

void ExpectTexts(CDiscDatabase& db, int record, const std::string& artist, const std::string& url) {
    std::string a;
    std::string u;
    EXPECT_EQ(db.GetDiscTextC(record, a), 0);
    EXPECT_EQ(db.GetUrl(record, u), 0);
    EXPECT_EQ(a, artist);
    EXPECT_EQ(u, url);
}

// The whole disc's four tracks and a take of under a second recorded after
// them: five tracks of the divided disc's total.
std::vector<std::uint32_t> Taken() {
    std::vector<std::uint32_t> taken = kWhole;
    taken.push_back(0);
    return taken;
}

void HoldTheTake(Rig& r) {
    r.simulator.Modify([](sim::Scenario& s) { s.mdA.discs.at(0).tracks = Tracks(Taken()); });
}

// A read-back owed from track `from`, then an edit at the deck: the record
// takes the key of its TOC report, of `count` tracks. `writes`: how many
// writes from the edit on reach the file (-1: all).
void EditAtTheDeckWhileOwed(Rig& r, int from, const sim::MdEdit& edit, int count,
                            long writes = -1) {
    const int record = r.md->GetDiscDbIndex(0);
    r.md->OweReadBack(1, from);
    r.db.SetWriteLimit(writes);
    ASSERT_TRUE(r.simulator.MdEditOnDeck(0xB0, edit));
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            DiscKey key;
            return r.db.GetDiscKey(record, &key) == 0 && key.bytes[1] == count;
        },
        r.RealMs(5000)))
        << "the record did not take the key of the deck's report";
}

struct Case {
    const char* name;
    // Brings the deck's disc to five tracks of kDivided's total and the
    // record read back from the run's first track on, its key moved onto the
    // disc's.
    std::function<void(Rig&)> changeAndReadBack;
    // A kill at any of the read-back's writes leaves the next start the
    // deck's tracks.
    bool killSafe = true;
    // The read-back was owed: its end keeps the tracks it read, the slot's
    // own, and the other record goes with its tracks' texts.
    bool owed = false;
};

// An earlier run left a record of the divided disc, with the artist the
// owner typed; the disc came back whole and was read into a second record,
// given a URL. The deck divides track 2 again and the record is read back
// from track 3 on, as a run's end reads back what it recorded: its key moves
// onto the divided disc's key ahead of its tracks 1 and 2 (with a read-back
// owed, already at the deck's TOC report). Or a take of under a second is
// recorded at the deck after the whole disc's four tracks and read back:
// five tracks of the divided disc's total, under its key.
const std::vector<Case>& ReadBackCases() {
    static const std::vector<Case> cases = {
        {"a read-back after a run",
         [](Rig& r) {
             r.simulator.Modify(
                 [](sim::Scenario& s) { s.mdA.discs.at(0).tracks = Tracks(kDivided); });
             ASSERT_EQ(r.md->ReadBackRecorded(3), 0);
         }},
        {.name = "an owed read-back, the key moved at the deck's report",
         .changeAndReadBack =
             [](Rig& r) {
                 EditAtTheDeckWhileOwed(r, 3, {sim::MdEdit::Kind::kDivide, 2, 0, 3, {}}, 5);
                 ASSERT_EQ(r.md->ReadOwedBack(), 0);
             },
         .owed = true},
        // The other record's times add up to the disc's total, and a take
        // of under a second makes the slot's own look unfit: the tracks the
        // deck holds, not the other record's, are the disc's.
        {"a read-back of a take recorded at the deck, the other record's times adding up the same",
         [](Rig& r) {
             HoldTheTake(r);
             ASSERT_EQ(r.md->ReadBackRecorded(5), 0);
         },
         // Killed before the key moves, or once the merge is done and
         // before track 5 is read, it leaves the divided disc's record
         // alone under the key, its times adding up to the total: the next
         // start takes it as it stands (3 s and 210 s where the deck holds
         // 213 s and 238 s).
         false},
        {.name = "an owed read-back of a take recorded at the deck, the key moved at the deck's "
                 "report",
         .changeAndReadBack =
             [](Rig& r) {
                 HoldTheTake(r);
                 // A move of a track onto its own place: the deck reports its TOC.
                 EditAtTheDeckWhileOwed(r, 5, {sim::MdEdit::Kind::kMove, 1, 1, 0, {}}, 5);
                 ASSERT_EQ(r.md->ReadOwedBack(), 0);
             },
         .owed = true},
    };
    return cases;
}

// A title B the owner typed on the divided disc's first track, which no
// read-back reads from the deck.
constexpr const char* kFirstTrackNote = "Leaving, the live take";

// The divided disc's record, with the owner's artist and the note on its
// first track, left in the file.
void RecordTheDividedDisc(const fs::path& file) {
    Rig rig(RoadTrip(kDivided), file);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_EQ(rig.db.SetDiscTextC(record, "The Owner's Artist"), 0);
    ASSERT_EQ(rig.db.SetTrackTitle(record, 1, 1, kFirstTrackNote), 0);
}

// The disc's title B the owner typed on the whole disc's record.
constexpr const char* kDiscTitleB = "Summer, the whole trip";

// The whole disc read into its record, given a URL and a title B by the
// owner.
int ReadTheWholeDisc(Rig& rig) {
    const int record = rig.md->GetDiscDbIndex(0);
    EXPECT_GE(record, 0);
    EXPECT_EQ(rig.md->GetTrackCount(0), 4);
    EXPECT_EQ(rig.db.SetUrl(record, "http://road.example/trip"), 0);
    EXPECT_EQ(rig.db.SetDiscTitle(record, 1, kDiscTitleB), 0);
    return record;
}

// The record is the one under the disc's key, holding its five tracks as
// the deck holds them.
void ExpectTheDecksTracks(Rig& rig, int record) {
    const std::vector<sim::MdTrack> held = rig.DeckDisc().tracks;
    ASSERT_EQ(held.size(), 5U);
    const std::vector<Stored> expected = AsHeld(held);
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
    const DiscKey key = rig.md->GetDiscKey(0);
    ASSERT_EQ(key.bytes[1], expected.size());
    std::vector<int> under;
    ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
    EXPECT_EQ(under, std::vector<int>{record}) << "one record under the key, the slot's own";
    EXPECT_EQ(StoredTracks(rig.db, record), expected);
    for (const Stored& s : expected) {
        EXPECT_EQ(rig.md->GetTrackLength(0, s.number), s.length) << "track " << s.number;
        std::string title;
        rig.md->GetTrackTitle(CComponent::kTitleA, s.number, title, 0);
        EXPECT_EQ(title, s.title) << "track " << s.number;
    }
}

// The URL the owner set, on any record of the file.
bool FileHoldsUrl(CDiscDatabase& db, const std::string& url) {
    for (std::int32_t at = db.GetHeader().firstTop; at != kNoLink;) {
        DiscRecord disc;
        if (db.ReadRecord(at, disc) != 0) {
            return false;
        }
        if (url == disc.url) {
            return true;
        }
        at = disc.next;
    }
    return false;
}

TEST(MdKeyMerge, TheRecordLeftUnderTheKeyHoldsTheDecksTracks) {
    for (const Case& c : ReadBackCases()) {
        SCOPED_TRACE(c.name);
        const fs::path file = FreshFile("md-key-merge.2db");
        ASSERT_NO_FATAL_FAILURE(RecordTheDividedDisc(file));
        Rig rig(RoadTrip(kWhole), file);
        ReadTheWholeDisc(rig);
        c.changeAndReadBack(rig);
        msg::PumpFor(200);
        // The record kept may be either: the slot's, or the one that held
        // the disc's tracks. The slot follows it.
        const int kept = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(kept, 0);
        ExpectTheDecksTracks(rig, kept);
        ExpectTexts(rig.db, kept, "The Owner's Artist", "http://road.example/trip");
        std::string titleA;
        std::string titleB;
        EXPECT_EQ(rig.db.GetDiscTitles(kept, titleA, titleB), 0);
        EXPECT_EQ(titleB, kDiscTitleB) << "the owner's title B of the disc";
        // The record that held the disc's tracks is kept with their texts.
        if (!c.owed) {
            std::string a;
            std::string b;
            EXPECT_EQ(rig.db.GetTrackTitles(kept, 1, a, b), 0);
            EXPECT_EQ(b, kFirstTrackNote) << "the owner's title B of track 1";
        }
    }
}

// The same, the program killed at each write from the read-back's first:
// the next start finds the file sound (no copy kept aside, nothing told),
// lists the disc's record with the deck's tracks and the owner's artist,
// and the URL the owner set is still in the file.
TEST(MdKeyMerge, AReadBackCutAtAnyWriteLeavesTheDecksTracksToTheNextStart) {
    for (const Case& c : ReadBackCases()) {
        if (!c.killSafe) {
            continue;
        }
        SCOPED_TRACE(c.name);
        bool whole = false;
        long cut = 1;
        for (; cut < 80 && !whole; ++cut) {
            SCOPED_TRACE("cut after write " + std::to_string(cut));
            const fs::path file = FreshFile("md-key-merge-cut.2db");
            ASSERT_NO_FATAL_FAILURE(RecordTheDividedDisc(file));
            Rig rig(RoadTrip(kWhole), file);
            ReadTheWholeDisc(rig);
            rig.db.SetWriteLimit(cut);
            c.changeAndReadBack(rig);
            msg::PumpFor(200);
            // A write that still goes through: the read-back was stored whole.
            whole = rig.db.SetDiscText340(rig.md->GetDiscDbIndex(0), "whole") == 0;
            if (!whole) {
                rig.db.SetWriteLimit(0);
            }
            keptaside::Clear();
            rig.KillAndStart();
            EXPECT_TRUE(keptaside::Take().empty()) << "the next open took the file for damage";
            const int found = rig.md->GetDiscDbIndex(0);
            ASSERT_GE(found, 0);
            ExpectTheDecksTracks(rig, found);
            std::string artist;
            EXPECT_EQ(rig.db.GetDiscTextC(found, artist), 0);
            EXPECT_EQ(artist, "The Owner's Artist");
            EXPECT_TRUE(FileHoldsUrl(rig.db, "http://road.example/trip"));
        }
        EXPECT_TRUE(whole) << "the read-back took more writes than were cut";
    }
}

// A disc owed its read-back is edited at the deck: its record takes the
// key of each TOC report, and holds as many tracks as that key counts (those
// the edit added at 0'00") even before the read-back, as a program killed
// then leaves it. The next start lists the disc as the deck holds it, with
// the owner's artist.
TEST(MdKeyMerge, ARecordOwedItsReadBackHoldsTheTracksItsKeyCounts) {
    const struct {
        const char* name;
        sim::MdEdit edit;
        int count;
    } cases[] = {
        {"a divide", {sim::MdEdit::Kind::kDivide, 2, 0, 3, {}}, 5},
        {"an erase", {sim::MdEdit::Kind::kErase, 2, 0, 0, {}}, 3},
        {"a combine", {sim::MdEdit::Kind::kCombine, 3, 0, 0, {}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = FreshFile("md-owed-key.2db");
        Rig rig(RoadTrip(kWhole), file);
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        ASSERT_EQ(rig.db.SetDiscTextC(record, "The Owner's Artist"), 0);
        EditAtTheDeckWhileOwed(rig, 5, c.edit, c.count);
        const std::vector<Stored> before = StoredTracks(rig.db, record);
        ASSERT_EQ(before.size(), static_cast<std::size_t>(c.count));
        for (std::size_t t = 0; t < before.size(); ++t) {
            EXPECT_EQ(before[t].number, static_cast<int>(t + 1));
        }

        rig.KillAndStart();
        const std::vector<sim::MdTrack> held = rig.DeckDisc().tracks;
        ASSERT_EQ(held.size(), static_cast<std::size_t>(c.count));
        const std::vector<Stored> expected = AsHeld(held);
        const int found = rig.md->GetDiscDbIndex(0);
        EXPECT_EQ(found, record) << "the start found the record by its key";
        EXPECT_EQ(StoredTracks(rig.db, found), expected);
        ExpectTexts(rig.db, found, "The Owner's Artist", "");
    }
}

// The divided disc's record, with the owner's artist, and a second record
// under the same key holding the disc as the deck now holds it: its whole
// four tracks and a take of under a second, with a URL. The times of either
// add up to the disc's total, and the take makes the second look untimed:
// the start reads the disc back, so the one record left holds the deck's
// tracks and both texts. On a changer another slot not read yet leaves the
// merge to the start's last pass, where a further record of the divided
// disc still seems to fit.
TEST(MdKeyMerge, OfTwoRecordsUnderTheKeyTheOneLeftHoldsTheDecksTracks) {
    const std::vector<std::uint32_t> taken = Taken();
    const struct {
        const char* name;
        int slots;
        // Yet another record of the divided disc under the key: one whose
        // tracks seem to fit after the first is read back.
        bool twoDivided;
    } cases[] = {{"a single-disc deck", 1, false},
                 {"a changer with a second disc", 5, false},
                 {"a changer, two records of the divided disc", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = FreshFile("md-key-shared.2db");
        DiscKey key;
        {
            Rig first(RoadTrip(kDivided), file);
            const int divided = first.md->GetDiscDbIndex(0);
            ASSERT_GE(divided, 0);
            ASSERT_EQ(first.db.SetDiscTextC(divided, "The Owner's Artist"), 0);
            key = first.md->GetDiscKey(0);
        }
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Open(file), 0);
            const auto add = [&](const std::vector<std::uint32_t>& lengths, const char* url) {
                DiscInfo info;
                info.key = key;
                CopyText(info.titleA, "Road Trip");
                CopyText(info.url, url);
                const int record = db.AddDisc(info);
                ASSERT_GE(record, 0);
                for (std::size_t t = 0; t < lengths.size(); ++t) {
                    ASSERT_GE(db.InsertBlankTrack(record, static_cast<int>(t)), 0);
                    TrackInfo track;
                    track.attrC = CMdDeck::kMdMedium;
                    track.length = static_cast<WORD>(lengths[t]);
                    ASSERT_EQ(db.SetTrackInfo(record, static_cast<int>(t + 1), &track, 0), 0);
                }
            };
            if (c.twoDivided) {
                add(kDivided, "");
            }
            add(taken, "http://road.example/trip");
            db.Close();
        }
        sim::Scenario s = RoadTrip(taken);
        s.mdA.info[1] = static_cast<std::uint8_t>(c.slots);
        if (c.slots > 1) {
            sim::MdDisc other;
            other.slot = 2;
            other.recordableS = 600;
            other.tracks = Tracks({150, 150});
            s.mdA.discs.push_back(other);
        }
        Rig rig(s, file);
        ASSERT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        ASSERT_TRUE(rig.md->GetDiscKey(0) == key);
        std::vector<int> under;
        ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
        EXPECT_EQ(under, std::vector<int>{record}) << "one record under the key, the slot's own";
        EXPECT_EQ(StoredTracks(rig.db, record), AsHeld(Tracks(taken)));
        ExpectTexts(rig.db, record, "The Owner's Artist", "http://road.example/trip");
    }
}

// A take of a second at the disc's end, erased at the deck while the disc is
// owed its read-back: the record follows the key of the deck's report, and
// the program is killed before it drops the entry the key no longer counts.
// The entries' times still add up to the disc's total within a second a
// track; the next start reads the record back all the same, for its count.
TEST(MdKeyMerge, AnEntryTheKeyNoLongerCountsIsDroppedAtTheNextStart) {
    std::vector<std::uint32_t> taken = kWhole;
    taken.push_back(1);
    const fs::path file = FreshFile("md-owed-count.2db");
    Rig rig(RoadTrip(taken), file);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_EQ(rig.db.SetDiscTextC(record, "The Owner's Artist"), 0);
    // The key reaches the file, and nothing after it.
    EditAtTheDeckWhileOwed(rig, 6, {sim::MdEdit::Kind::kErase, 5, 0, 0, {}}, 4, 1);
    ASSERT_EQ(StoredTracks(rig.db, record).size(), 5U) << "the entry was dropped before the kill";
    rig.db.SetWriteLimit(0);

    rig.KillAndStart();
    const std::vector<sim::MdTrack> held = rig.DeckDisc().tracks;
    ASSERT_EQ(held.size(), 4U);
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record) << "the start found the record by its key";
    EXPECT_EQ(StoredTracks(rig.db, record), AsHeld(held));
    ExpectTexts(rig.db, record, "The Owner's Artist", "");
}

// A changer's loaded disc is ejected at the deck while the read-back it is
// owed waits for the deck's answers: the read-back fails with it, and the
// slot is shown empty, not holding a disc not read.
TEST(MdOwedReadBack, ADiscEjectedDuringTheReadBackLeavesTheSlotEmpty) {
    sim::Scenario s = RoadTrip(kWhole);
    s.mdA.info[1] = 5;
    sim::MdDisc other;
    other.slot = 2;
    other.recordableS = 600;
    other.tracks = Tracks({150, 150});
    s.mdA.discs.push_back(other);
    Rig rig(s, FreshFile("md-owed-eject.2db"));
    ASSERT_GE(rig.md->GetDiscDbIndex(0), 0);
    rig.md->OweReadBack(1, 3);
    ASSERT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
    sim::PartwaySwitch eject;
    eject.after = 0x0E;  // the read-back's TOC request
    eject.eject = 1;
    rig.simulator.AddSwitch(0xB0, eject);
    EXPECT_NE(rig.md->ReadOwedBack(), 0);
    ASSERT_EQ(rig.simulator.GetState().mdA.discs.size(), 1U) << "the deck did not eject the disc";
    msg::PumpFor(500);
    EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotEmpty);
}

// A Reload of a disc owed its read-back, made while the disk is full: the
// disc cannot be read into a record, so it stays shown as not read, with
// its read-back owed. Once space is back, the next Reload reads it whole.
TEST(MdOwedReadBack, AReloadThatCannotStoreTheDiscLeavesItShownNotRead) {
    Rig rig(RoadTrip(kWhole), FreshFile("md-owed-reload.2db"));
    ASSERT_GE(rig.md->GetDiscDbIndex(0), 0);
    HoldTheTake(rig);
    rig.md->OweReadBack(1, 5);
    ASSERT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
    rig.db.SetWriteLimit(0);
    rig.md->ReloadDisc();
    EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
    rig.db.SetWriteLimit(-1);
    rig.md->ReloadDisc();
    ASSERT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    EXPECT_EQ(StoredTracks(rig.db, record), AsHeld(rig.DeckDisc().tracks));
}

}  // namespace
