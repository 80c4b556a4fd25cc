// The Erase dialog during a dubbing registration onto MD deck A, against
// the simulated system: the selected registered tracks leave the
// registration from the highest down, and a recorded track among them
// refuses the whole request.
#include <gtest/gtest.h>

#include <vector>

#include "mdedit/erase_dlg.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/mdedit/test_ui_app.h"
#include "tests/support/real_wait.h"

namespace {

// Builds a simulated system with a seven-track CD and an MD holding a chosen number of recorded
// tracks, then drives the Erase dialog over a registration of that CD. A test constructs System,
// calls RegisterAll, marks tracks with SelectMd and presses OK through RunOk. The outcome is read
// from MdTimes, the captured message boxes, the simulator's log and its disc state. Track lengths
// double as identities: 100 to 106 come from the CD, 300 and up were already on the MD.
sim::Scenario CdAndMd(int recordedMdTracks) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {100, 101, 102, 103, 104, 105, 106};
    s.cdDiscs.push_back(cd);
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Blank";
    // The seven CD tracks total 721 seconds, so the whole disc fits in this recordable time.
    md.recordableS = 4000;
    for (int i = 0; i < recordedMdTracks; ++i) {
        md.tracks.push_back({static_cast<std::uint32_t>(300 + i), 0, "Old", {}});
    }
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The document on the simulated bus, as the application object.
struct System : simtest::SimLink, mdtest::TestUiApp {
    // The address of doc goes to TestUiApp before doc itself is constructed; that base just stores
    // the pointer. Members are destroyed before bases, so doc goes while the application object
    // and the simulated link still exist.
    explicit System(int recordedMdTracks) : SimLink(CdAndMd(recordedMdTracks)), TestUiApp(&doc) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        // Answers message boxes with OK and keeps them for the test to inspect. The script
        // captures this, so the destructor has to remove it.
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call);
            return static_cast<int>(IDOK);
        });
    }
    ~System() override { gui::SetMessageBoxScript(nullptr); }

    bool PumpUntil(const std::function<bool()>& done) { return realwait::PumpUntil(done, 20000); }
    // Registers every track of the changer's disc after the MD's own.
    void RegisterAll() {
        CCdPlayer* cd = doc.GetCdPlayer();
        CMdDeck* md = doc.GetMdDeckA();
        // The track count has to arrive before the loop below can mark tracks 1 to 7.
        ASSERT_TRUE(PumpUntil([&] { return cd->GetTrackCount(cd->GetCurrentDisc()) == 7; }));
        const int disc = cd->GetCurrentDisc();
        for (int t = 1; t <= 7; ++t) {
            cd->SetTrackWord(
                t, static_cast<WORD>(cd->GetTrackWord(t, disc) | CComponent::kTrackSelected), disc);
        }
        ASSERT_EQ(doc.GetRecRegistration()->Register(cd, FALSE, disc, md->GetCurrentDisc()), 0);
        ASSERT_EQ(doc.GetRecRegistration()->GetState(), CRecRegistration::kStateRegistered);
    }
    // Makes the selection exactly the given numbers: unlisted tracks lose the selected bit, and
    // the other bits of the word are kept. Numbers run through recorded tracks first, then
    // registered ones.
    void SelectMd(std::initializer_list<int> tracks) {
        CMdDeck* md = doc.GetMdDeckA();
        const int disc = md->GetCurrentDisc();
        for (int t = 1; t <= md->GetTrackCount(disc); ++t) {
            WORD w = static_cast<WORD>(md->GetTrackWord(t, disc) & ~CComponent::kTrackSelected);
            for (int s : tracks) {
                w = static_cast<WORD>(s == t ? w | CComponent::kTrackSelected : w);
            }
            md->SetTrackWord(t, w, disc);
        }
    }
    int RunOk() {
        // DoModal blocks until the dialog ends, so the OK click is hooked in beforehand and runs
        // from inside the modal loop.
        Dialog::SetModalHook([](Dialog& d) { gui::test::ClickItem(&d, IDOK); });
        CEraseDlg dlg(3, nullptr, nullptr, 0);
        const int result = dlg.DoModal();
        Dialog::SetModalHook(nullptr);
        return result;
    }
    // The times of the MD's tracks, recorded and registered.
    std::vector<int> MdTimes() {
        CMdDeck* md = doc.GetMdDeckA();
        const int disc = md->GetCurrentDisc();
        std::vector<int> out;
        for (int t = 1; t <= md->GetTrackCount(disc); ++t) {
            int mode = 0;
            // The length is the return value; mode is a required output that is ignored here.
            out.push_back(md->GetTrackLengthAndAttr(disc, t, mode));
        }
        return out;
    }

    COrvalisDoc doc;
    std::vector<gui::MessageBoxCall> boxes;
};

TEST(EraseDlgRegistration, RegisteredTracksLeaveFromTheHighestDown) {
    System system(0);
    system.RegisterAll();
    ASSERT_EQ(system.MdTimes(), (std::vector<int>{100, 101, 102, 103, 104, 105, 106}));
    // With nothing recorded, numbers 5 and 7 are the tracks of 104 and 106 seconds.
    system.SelectMd({5, 7});
    // Marks the log's end so that the count below covers what is sent from the OK press on.
    const std::size_t from = system.simulator.Log().Size();
    EXPECT_EQ(system.RunOk(), IDOK);
    EXPECT_TRUE(system.boxes.empty());
    // 7 first, then 5: numbering from the top leaves the lower ones in place.
    EXPECT_EQ(system.MdTimes(), (std::vector<int>{100, 101, 102, 103, 105}));
    EXPECT_EQ(system.doc.GetRecRegistration()->GetState(), CRecRegistration::kStateRegistered);
    // Registered tracks go without a word to the deck.
    EXPECT_EQ(system.simulator.Log().Count(sim::FromProgram({0x06, 0x00, 0x60, 0xB0, 0x33}), from),
              0u);
    // The registration lives in the program, so the simulated disc is still empty.
    EXPECT_EQ(system.simulator.GetState().mdA.discs.at(0).tracks.size(), 0u);
}

TEST(EraseDlgRegistration, ARecordedTrackAmongThemRefusesTheWholeRequest) {
    System system(2);
    system.RegisterAll();
    ASSERT_EQ(system.MdTimes(), (std::vector<int>{300, 301, 100, 101, 102, 103, 104, 105, 106}));
    // Track 2 is recorded (301 seconds), track 4 is registered (101 seconds).
    system.SelectMd({2, 4});
    // The dialog returns IDOK on a refusal too, so the message box and the unchanged list are what
    // show it.
    EXPECT_EQ(system.RunOk(), IDOK);
    ASSERT_EQ(system.boxes.size(), 1u);
    EXPECT_EQ(system.boxes[0].text, "You cannot delete recorded tracks in recording standby mode.");
    EXPECT_NE(system.boxes[0].type & MB_SYSTEMMODAL, 0u);
    // Registered track 4 must survive as well, though going from the highest down would reach it
    // before track 2.
    EXPECT_EQ(system.MdTimes(), (std::vector<int>{300, 301, 100, 101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(system.simulator.GetState().mdA.discs.at(0).tracks.size(), 2u);
}

}  // namespace
