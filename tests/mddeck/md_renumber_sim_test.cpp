// An edit of the program's own made after the disc was edited at the deck,
// whose record therefore no longer follows the disc: the record must end
// with one track record per track of the disc, numbered 1 to n in its chain,
// with the deck's lengths and titles and a key that counts n tracks.
#include <gtest/gtest.h>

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
#include "tests/mddeck/stored_tracks.h"
#include "tests/doc/doc_test_support.h"
#include "tests/doc/md_deck_access.h"
#include "tests/sim/sim_link.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using mdtest::Stored;
using mdtest::StoredTracks;

using Kind = sim::MdEdit::Kind;

// Deck A of a QX-A230 with one disc of two titled tracks, paused 3 s into
// its first track.
sim::Scenario TwoTracks() {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Disc";
    d.recordableS = 600;
    d.tracks = {{245, 0, "One", {}}, {200, 0, "Two", {}}};
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    s.mdA.status[2] = 1;
    s.mdA.status[4] = CComponent::kStatePaused;
    s.mdA.positionS = 3;
    return s;
}

class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario)
        : SimLink(scenario, 10.0), main([this](UINT m, WPARAM w, LPARAM l) {
              if (m == WM_USER && unit && md) {
                  unit->OnNotify(w, l);
                  md->OnNotify(w, l);
              }
              return LRESULT{0};
          }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        md = std::make_unique<CMdDeck>(CMdDeck::kAddressA, &driver, &doc, unit.get(), &db.db,
                                       nullptr);
        EXPECT_EQ(md->Init(), 0);
        msg::PumpFor(200);
    }
    ~Rig() {
        md.reset();
        unit.reset();
        driver.Close();
    }
    sim::MdDisc DeckDisc() { return simulator.GetState().mdA.discs.at(0); }
    // An edit at the deck, waited on until the program has its new TOC.
    void EditAtTheDeck(const sim::MdEdit& edit) {
        const std::size_t before = DeckDisc().tracks.size();
        ASSERT_TRUE(simulator.MdEditOnDeck(0xB0, edit));
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return md->GetToc(1).last != before; },
                                                    RealMs(5000)));
        msg::PumpFor(100);
    }
    // The deck paused `seconds` into track 1, as the program sees it.
    void PauseInTrackOne(std::uint32_t seconds) {
        simulator.Modify([&](sim::Scenario& s) {
            s.mdA.status[2] = 1;
            s.mdA.status[4] = CComponent::kStatePaused;
            s.mdA.positionS = seconds;
        });
        ASSERT_EQ(md->RereadStatus(1), 0);
    }

    doctest::TestDb db{"md-renumber.2db", kDbKindMd};
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CMdDeck> md;
};

struct Case {
    const char* name;
    std::vector<sim::MdEdit> atTheDeck;
    std::function<int(Rig&)> edit;  // the program's own edit, confirmed
};

TEST(MdRecordAfterDeckEdits, TheProgramsEditLeavesOneRecordPerTrackNumberedInOrder) {
    const auto divide = [](int track, std::uint32_t at) {
        return sim::MdEdit{Kind::kDivide, track, 0, at, {}};
    };
    const std::vector<Case> cases = {
        // The divide dialog open while the deck divides the disc twice; the
        // deck then divides at the point rehearsed before.
        {"a divide rehearsed before two divides at the deck",
         {},
         [&](Rig& r) {
             DividePoint point;
             EXPECT_EQ(r.md->BeginDivide(point), 0);
             r.EditAtTheDeck(divide(1, 63));
             r.EditAtTheDeck(divide(1, 31));
             return r.md->Divide();
         }},
        // STOP pressed twice at the deck leaves no track standing: which one
        // the deck divides then is not known to the program.
        {"a divide rehearsed before the deck left its track",
         {},
         [](Rig& r) {
             DividePoint point;
             EXPECT_EQ(r.md->BeginDivide(point), 0);
             EXPECT_TRUE(r.simulator.MdStopButton(0xB0));
             EXPECT_TRUE(r.simulator.MdStopButton(0xB0));
             EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
                 [&] { return r.md->GetMdStatus().track == 0; }, r.RealMs(5000)));
             return r.md->Divide();
         }},
        {"a divide after a divide at the deck",
         {divide(1, 63)},
         [](Rig& r) {
             r.PauseInTrackOne(10);
             DividePoint point;
             EXPECT_EQ(r.md->BeginDivide(point), 0);
             return r.md->Divide();
         }},
        {"an erase after a divide at the deck",
         {divide(1, 63)},
         [](Rig& r) { return r.md->EraseTrack(3, 0); }},
        {"a combine after a divide at the deck",
         {divide(2, 50)},
         [](Rig& r) {
             EXPECT_EQ(r.md->BeginCombine(1, 2), 0);
             return r.md->Combine(1, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(TwoTracks());
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        ASSERT_EQ(StoredTracks(rig.db.db, record).size(), 2u);
        for (const sim::MdEdit& e : c.atTheDeck) {
            rig.EditAtTheDeck(e);
        }
        ASSERT_EQ(c.edit(rig), 0);
        msg::PumpFor(300);

        const sim::MdDisc disc = rig.DeckDisc();
        std::vector<Stored> expected;
        for (std::size_t t = 0; t < disc.tracks.size(); ++t) {
            expected.push_back({static_cast<int>(t + 1), static_cast<int>(disc.tracks[t].seconds),
                                disc.tracks[t].titleA});
        }
        ASSERT_EQ(rig.md->GetDiscDbIndex(0), record);
        EXPECT_EQ(StoredTracks(rig.db.db, record), expected);
        DiscKey key;
        ASSERT_EQ(rig.db.db.GetDiscKey(record, &key), 0);
        EXPECT_EQ(key.bytes[1], disc.tracks.size());
        EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(disc.tracks.size()));
        EXPECT_EQ(MdDeckTestAccess::WordCount(*rig.md, 1), disc.tracks.size() + 1);
        // The record is found by its key when the disc is read again.
        EXPECT_EQ(rig.db.db.FindDiscByKey(&key), record);
    }
}

}  // namespace
