// The registration controller end to end: the real link driver over the
// simulator's pseudo-terminal, the system unit, the CD changer and MD deck A
// read from the simulated units, tracks of the changer registered onto the
// deck within the capacity the deck reports, and a recording after the last
// track that the deck's own record standby starts.
#include <gtest/gtest.h>

#include <memory>

#include "link/comm_driver.h"
#include "model/cd_player.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/mddeck/stored_tracks.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

sim::Scenario System(std::uint32_t recordable) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::Disc cd;
    cd.slot = 1;
    cd.seconds = {200, 300, 250};
    cd.hasText1 = true;
    cd.text1 = {"Album", "Band", {"One", "Two", "Three"}};
    s.cdDiscs = {cd};
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Mine";
    md.tracks = {{100, 0, "Old", {}}};
    md.recordableS = recordable;
    s.mdA.discs = {md};
    return s;
}

// The units read, the controller attached; the main window offers every
// notification to the system unit, the controller and then the components,
// as the main frame does.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario)
        : SimLink(scenario, 10.0),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        reg = std::make_unique<CRecRegistration>(unit.get(), &doc);
        cd = std::make_unique<CCdPlayer>(CCdPlayer::kAddress, &driver, &doc, unit.get(), &cdDb.db);
        md = std::make_unique<CMdDeck>(CMdDeck::kAddressA, &driver, &doc, unit.get(), &mdDb.db,
                                       reg.get());
        EXPECT_EQ(cd->Init(), 0);
        EXPECT_EQ(md->Init(), 0);
        reg->Attach(cd.get(), md.get(), nullptr, nullptr);
        msg::PumpFor(300);
        doc.hints.clear();
    }
    ~Rig() {
        md.reset();
        cd.reset();
        reg.reset();
        unit.reset();
        driver.Close();
    }
    void Select(std::initializer_list<int> tracks) {
        for (int t = 1; t <= cd->GetTrackCount(1); ++t) {
            const WORD w = cd->GetTrackWord(t, 1) & ~CComponent::kTrackSelected;
            cd->SetTrackWord(t, w, 1);
        }
        for (int t : tracks) {
            cd->SetTrackWord(t, cd->GetTrackWord(t, 1) | CComponent::kTrackSelected, 1);
        }
    }
    std::string MdTitle(int track) {
        std::string out;
        md->GetTrackTitle(CComponent::kTitleA, track, out, 0);
        return out;
    }
    bool HasHint(int target, int code, int value) const {
        return sysunit::HasHint(doc.hints, target, code, value);
    }

    doctest::TestDb cdDb{"reg-sim-cd.2db", kDbKindCd};
    doctest::TestDb mdDb{"reg-sim-md.2db", kDbKindMd};
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CRecRegistration> reg;
    std::unique_ptr<CCdPlayer> cd;
    std::unique_ptr<CMdDeck> md;

private:
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (m == WM_USER && unit && reg && cd && md) {
            unit->OnNotify(w, l);
            if (reg->OnNotify(w, l) == 0) {
                cd->OnNotify(w, l);
                md->OnNotify(w, l);
            }
        }
        return 0;
    }
};

TEST(RecRegistrationSim, ChangerTracksAreRegisteredWithinTheDecksCapacity) {
    Rig rig(System(600));
    ASSERT_EQ(rig.md->GetRecordableSeconds(1), 600);
    ASSERT_EQ(rig.md->GetTrackCount(0), 1);
    ASSERT_EQ(rig.cd->GetTrackCount(1), 3);

    rig.Select({1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd.get(), FALSE, 1, 1), 0);
    EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(rig.reg->GetMode(), CRecRegistration::kModeCdSynchro);
    EXPECT_EQ(rig.reg->GetUnitNumber(), 2);  // a single deck: its slot count + 1
    // The deck shows the registered tracks after its recorded one.
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.MdTitle(1), "Old");
    EXPECT_EQ(rig.MdTitle(2), "One");
    EXPECT_EQ(rig.MdTitle(3), "Two");
    EXPECT_EQ(rig.md->GetTrackLength(0, 3), 300);
    EXPECT_EQ(rig.md->GetRegisteredSeconds(1), 500);
    EXPECT_EQ(rig.md->GetTimeDisplayMode(), CMdDeck::kTimesRegistration);
    EXPECT_TRUE(rig.HasHint(3, hint::kDeckTimes, rig.md->GetTime(1, 2)));

    // 250 more seconds do not fit the 600 the deck reported.
    rig.Select({3});
    EXPECT_EQ(rig.reg->Register(rig.cd.get(), FALSE, 1, 1), -8013);
    EXPECT_EQ(rig.reg->Register(rig.cd.get(), TRUE, 1, 1), -8013);
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);

    EXPECT_EQ(rig.reg->RemoveTracks(0, 1), 0);
    EXPECT_EQ(rig.reg->GetState(), 0);
    EXPECT_EQ(rig.md->GetTrackCount(0), 1);
    EXPECT_TRUE(rig.HasHint(20, hint::kRegistrationEnded, 1));

    // A disc with room takes a whole CD.
    Rig roomy(System(3000));
    ASSERT_EQ(roomy.reg->Register(roomy.cd.get(), TRUE, 1, 1), 0);
    EXPECT_EQ(roomy.md->GetTrackCount(0), 4);
    EXPECT_EQ(roomy.MdTitle(4), "Three");
    EXPECT_EQ(roomy.reg->GetList(1)->GetWord(CRegTrackList::kColTrackWord, 4), 0x03AC);
}

TEST(RecRegistrationSim, ARecordModeThatLeavesNoRoomEndsTheRegistration) {
    Rig rig(System(600));
    rig.Select({1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd.get(), FALSE, 1, 1), 0);
    // The deck answers the new mode with less time than is registered.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.discs[0].recordableS = 400; });
    rig.doc.hints.clear();
    EXPECT_EQ(rig.md->SetRecordMode(1), 0);
    EXPECT_EQ(rig.md->GetRecordableSeconds(1), 400);
    EXPECT_TRUE(rig.HasHint(20, hint::kError, -8013));
    EXPECT_TRUE(rig.HasHint(20, hint::kRegistrationEnded, 1));
    EXPECT_EQ(rig.reg->GetState(), 0);
    EXPECT_EQ(rig.md->GetTrackCount(0), 1);
}

TEST(RecRegistrationSim, RecordStandbyAfterTheLastTrackKeepsTheTypedTitle) {
    Rig rig(System(600));
    ASSERT_EQ(rig.reg->PrepareRecording(1, "New song"), 0);
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return rig.reg->GetState() == CRecRegistration::kStateAfterLastPause; }, 5000));
    EXPECT_EQ(rig.simulator.GetState().mdA.status[4], 22);
    EXPECT_EQ(rig.reg->GetAfterLastTitle(1), "New song");
    EXPECT_EQ(rig.reg->GetFirstNewTrack(), 2);
    EXPECT_TRUE(rig.HasHint(20, hint::kDubbingStep, 1));
    // The deck's new track answers with the title typed before.
    std::string title;
    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "Mine");
    rig.reg->GetTrackText(1, 2, title, 1);
    EXPECT_EQ(title, "New song");
}

// REC pressed at the deck, then STOP: the run after the last track ends on
// the disc as the deck left it, and the record holds one track per track of
// its new key, each as long as the deck holds it.
TEST(RecRegistrationSim, AStandbyStoppedAtTheDeckLeavesTheRecordHoldingTheTracksOfItsKey) {
    Rig rig(System(600));
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_TRUE(rig.simulator.MdRecordButton(0xB0));
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return rig.reg->GetState() == CRecRegistration::kStateAfterLastPause; }, 20000))
        << "the deck's standby did not start the run after the last track";
    // REC again records on a new track, and STOP at once ends it.
    ASSERT_TRUE(rig.simulator.MdRecordButton(0xB0));
    ASSERT_TRUE(rig.simulator.MdStopButton(0xB0));
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return rig.reg->GetState() == CRecRegistration::kStateIdle; }, 20000))
        << "the run did not end at the deck's stop";
    msg::PumpFor(300);
    const std::vector<sim::MdTrack> held = rig.simulator.GetState().mdA.discs.at(0).tracks;
    ASSERT_EQ(held.size(), 2U);
    DiscKey key;
    ASSERT_EQ(rig.mdDb.db.GetDiscKey(record, &key), 0);
    EXPECT_EQ(key.bytes[1], held.size());
    // The take's time is read back by the next look-up of the disc, which
    // finds it untimed.
    const std::vector<mdtest::Stored> stored = mdtest::StoredTracks(rig.mdDb.db, record);
    ASSERT_EQ(stored.size(), held.size());
    EXPECT_EQ(stored[0], (mdtest::Stored{1, 100, "Old"}));
    EXPECT_EQ(stored[1].number, 2);
}

}  // namespace
