// The track list against the simulated component system: a title typed
// into an MD track in place reaches the deck, and a track dragged within
// the list is moved on the deck, and a data track of the PC's CD drive is
// refused for dubbing.
#include <gtest/gtest.h>

#include <memory>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "platform/core/messages.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/ui/ui_test_support.h"
#include "ui/list_pane_owner.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"

namespace {

// A deck A holding one disc of three titled tracks.
sim::Scenario OneDisc() {
    // The built-in scenario supplies the rest of the system; deck A's discs are replaced outright,
    // so the tests depend on this one disc alone. The index 1 set in info and status below is the
    // same number as d.slot, and the three must be changed together.
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Disc";
    d.recordableS = 600;
    for (const char* title : {"One", "Two", "Three"}) {
        d.tracks.push_back({100, 0, title, {}});
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The program's own document on the simulated bus, served as the panes see it.
struct Rig : simtest::SimLink, CUiApp {
    // SimLink is a base, so its driver exists before doc is built and is destroyed after it, which
    // keeps the pointer given to SetConnection valid for the document's whole life. The order in
    // the body matters too: CheckPresence runs before GetAttendFlags is read, and the components
    // are created only once the document has its connection.
    explicit Rig(sim::Scenario scenario = OneDisc()) : SimLink(std::move(scenario)) {
        doctest::UseProgramProfile();
        EXPECT_EQ(driver.CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
    }
    // Runs before doc is destroyed, so the global application pointer never refers to a rig whose
    // document is gone.
    ~Rig() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    COrvalisDoc doc;
};

// A track list of the kind shown on its own canvas, bound to the disc.
struct ShownList {
    ShownList(int kind, int disc) : pane(kind, &owner, 0x104) {
        // Without this link the canvas drops its presses and releases, since ListCanvas forwards
        // them only while list is set.
        owner.list = &pane;
        pane.Create();
        pane.SetListRect(20, 20, 420, 212);
        pane.Rebind(disc, FALSE);
    }
    // Declared before pane so that it is already constructed when the pane's constructor takes its
    // address.
    uitest::ListCanvas owner;
    CTrackListPane pane;
};

TEST(TrackListSim, ATitleTypedIntoAnMdTrackReachesTheDeck) {
    Rig rig;
    CMdDeck* deck = rig.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ShownList list(CComponentPane::kKindMd, deck->GetCurrentDisc());
    CTrackListPane& pane = list.pane;
    ASSERT_EQ(pane.GetTrackCount(), 3);
    RECT title;
    // Rows and the deck's tracks count from 1, the simulator's vector from 0: row 2 is "Two", held
    // in tracks[1].
    pane.GetRowTitleRect(2, &title);
    // The click goes to the canvas, not to the pane; ListCanvas passes the point on unchanged, so
    // the row's rectangle is used in the canvas's own coordinates.
    ASSERT_TRUE(gui::test::UserClicks(&list.owner, title.left + 10, title.top + 5, 1));
    ASSERT_TRUE(pane.IsEditing());
    EXPECT_EQ(pane.GetEditor()->GetWindowText(), "Two");
    pane.GetEditor()->SetWindowText("Second");
    // The text was put straight into the editor, so ending the edit is what sends it. No pumping
    // or waiting follows, so the exchange with the deck has to be finished when this call returns.
    pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_FALSE(pane.IsEditing());
    EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].tracks[1].titleA, "Second");
    std::string shown;
    deck->GetTrackTitle(CComponent::kTitleA, 2, shown, 0);
    EXPECT_EQ(shown, "Second");
}

TEST(TrackListSim, AnMdTrackDroppedOnAnotherRowIsMovedOnTheDeck) {
    Rig rig;
    CMdDeck* deck = rig.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ShownList list(CComponentPane::kKindMd, deck->GetCurrentDisc());
    CTrackListPane& pane = list.pane;
    ASSERT_EQ(pane.GetTrackCount(), 3);
    RECT row;
    // OnDrop is called directly, with no mouse drag. Its point lies two pixels above the bottom of
    // row 3, so the track lands after that row and One, Two, Three becomes Two, Three, One.
    pane.GetRowTitleRect(3, &row);
    // Track 1 dropped onto the lower half of row 3.
    pane.OnDrop(1, {CTrackListPane::kZoneTrackList, 3, deck, {row.left + 10, row.bottom - 2}});
    // Held in a local because tracks below is a reference into it.
    const sim::Scenario state = rig.simulator.GetState();
    const auto& tracks = state.mdA.discs.at(0).tracks;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].titleA, "Two");
    EXPECT_EQ(tracks[1].titleA, "Three");
    EXPECT_EQ(tracks[2].titleA, "One");
    std::string shown;
    deck->GetTrackTitle(CComponent::kTitleA, 3, shown, 0);
    EXPECT_EQ(shown, "One");
    // Compared with the exact value 2, so an answer of plain TRUE would fail here.
    EXPECT_EQ(deck->HasUndo(), 2);
}

TEST(TrackListSim, APcCdDataTrackIsRefusedForDubbing) {
    constexpr int kFps = cdaudio::kFramesPerSecond;
    auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
    // Lengths are in frames, so 20 * kFps is twenty seconds. The flag is true for the audio track
    // and false for the data track, which makes track 2 the one to be refused.
    drive->InsertDisc({{20 * kFps, true}, {30 * kFps, false}}, false);
    // Installed before the rig exists, because the rig's constructor creates the document's
    // components, the PC CD drive among them. The lambda shares ownership of the drive.
    cdaudio::SetDriveSource([drive] { return drive; });
    {
        Rig rig(sim::Builtin("QX-A190"));
        CPcCdDrive* pc = rig.doc.GetPcCdDrive();
        ASSERT_NE(pc, nullptr);
        ShownList list(CComponentPane::kKindPcCd, pc->GetCurrentDisc());
        CTrackListPane& pane = list.pane;
        ASSERT_EQ(pane.GetTrackCount(), 2);
        std::vector<std::string> boxes;
        // Answers each box with IDOK and keeps its text. It holds boxes by reference, so the
        // script is removed before that vector goes out of scope.
        gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        const int disc = pc->GetCurrentDisc();
        // The selected bit is OR-ed into the current word so that the track's other bits survive;
        // the cast is needed because the OR yields an int.
        pc->SetTrackWord(
            1, static_cast<WORD>(pc->GetTrackWord(1, disc) | CComponent::kTrackSelected), disc);
        EXPECT_EQ(pane.CheckSelectedForDubbing(disc), 0);
        EXPECT_TRUE(boxes.empty());
        pc->SetTrackWord(
            2, static_cast<WORD>(pc->GetTrackWord(2, disc) | CComponent::kTrackSelected), disc);
        // Track 1 is still selected, so one data track among the selected ones is enough to refuse
        // them, with a single box.
        EXPECT_EQ(pane.CheckSelectedForDubbing(disc), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "The track cannot be registered because it contains a data track.");
        gui::SetMessageBoxScript(nullptr);
    }
    // Reached after the inner block has destroyed the rig, so no document is left using the drive
    // when the source goes.
    cdaudio::SetDriveSource({});
}

}  // namespace
