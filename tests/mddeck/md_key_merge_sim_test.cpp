// Two records under one key, the slot's own not holding the disc's tracks
// and the other holding them: the one record left holds the deck's tracks
// and the texts the owner set on either.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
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

std::vector<sim::MdTrack> Tracks(const std::vector<std::uint32_t>& seconds) {
    std::vector<sim::MdTrack> out;
    for (const std::uint32_t s : seconds) {
        out.push_back({s, 0, "", {}});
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

fs::path FreshFile(const std::string& name) {
    const fs::path file = coretest::Root() / "dbs" / name;
    fs::create_directories(file.parent_path());
    fs::remove(file);
    CDiscDatabase db;
    EXPECT_EQ(db.Create(file, kDbKindMd), 0);
    return file;
}

struct Case {
    const char* name;
    // Brings the deck's disc to kDivided and the record read back from
    // track 3 on, its key moved onto the divided disc's.
    std::function<void(Rig&)> divideAndReadBack;
};

// An earlier run left a record of the divided disc, with the artist the
// owner typed; the disc came back whole and was read into a second record,
// given a URL. The deck divides track 2 again and the record is read back
// from track 3 on, as a run's end reads back what it recorded: its key moves
// onto the divided disc's key ahead of its tracks 1 and 2 (with a read-back
// owed, already at the deck's TOC report).
TEST(MdKeyMerge, TheRecordLeftUnderTheKeyHoldsTheDecksTracks) {
    const std::vector<Case> cases = {
        {"a read-back after a run",
         [](Rig& r) {
             r.simulator.Modify(
                 [](sim::Scenario& s) { s.mdA.discs.at(0).tracks = Tracks(kDivided); });
             ASSERT_EQ(r.md->ReadBackRecorded(3), 0);
         }},
        {"an owed read-back, the key moved at the deck's report",
         [](Rig& r) {
             const int record = r.md->GetDiscDbIndex(0);
             r.md->OweReadBack(1, 3);
             ASSERT_TRUE(r.simulator.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kDivide, 2, 0, 3, {}}));
             ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
                 [&] {
                     DiscKey key;
                     return r.db.GetDiscKey(record, &key) == 0 && key.bytes[1] == 5;
                 },
                 r.RealMs(5000)))
                 << "the record did not take the key of the deck's report";
             ASSERT_EQ(r.md->ReadOwedBack(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = FreshFile("md-key-merge.2db");
        {
            Rig rig(RoadTrip(kDivided), file);
            const int record = rig.md->GetDiscDbIndex(0);
            ASSERT_GE(record, 0);
            ASSERT_EQ(rig.db.SetDiscTextC(record, "The Owner's Artist"), 0);
        }
        Rig rig(RoadTrip(kWhole), file);
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        ASSERT_EQ(rig.md->GetTrackCount(0), 4);
        ASSERT_EQ(rig.db.SetUrl(record, "http://road.example/trip"), 0);
        c.divideAndReadBack(rig);
        msg::PumpFor(200);
        std::vector<sim::MdTrack> held = rig.simulator.GetState().mdA.discs.at(0).tracks;
        ASSERT_EQ(held.size(), kDivided.size());
        std::vector<Stored> expected;
        for (std::size_t t = 0; t < held.size(); ++t) {
            expected.push_back({static_cast<int>(t + 1), static_cast<int>(held[t].seconds), ""});
        }

        const DiscKey key = rig.md->GetDiscKey(0);
        ASSERT_EQ(key.bytes[1], expected.size());
        std::vector<int> under;
        ASSERT_EQ(rig.db.FindDiscsByKey(&key, under), 0);
        EXPECT_EQ(under, std::vector<int>{record}) << "one record under the key, the slot's own";
        EXPECT_EQ(StoredTracks(rig.db, record), expected);
        for (const Stored& s : expected) {
            EXPECT_EQ(rig.md->GetTrackLength(0, s.number), s.length) << "track " << s.number;
        }
        std::string artist;
        std::string url;
        EXPECT_EQ(rig.db.GetDiscTextC(record, artist), 0);
        EXPECT_EQ(rig.db.GetUrl(record, url), 0);
        EXPECT_EQ(artist, "The Owner's Artist");
        EXPECT_EQ(url, "http://road.example/trip");
    }
}

}  // namespace
