// The main bar after dubbing runs that did not go their whole way: a
// synchro dub to a blank MD stopped while the deck refused its read-back,
// three ADDs refused, then an ADD and a Rec run to the end; and a run that a
// refusal ended before it recorded. The bar's right-click menu opens, and
// its close button asks the power question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "platform/gui/menu.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/app/app_test_support.h"
#include "tests/windows/recording_rig.h"
#include "ui/skin_part.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"

namespace {

using apptest::Text;

constexpr int kAdd = wintest::kTargetAdd;
constexpr int kRec = wintest::kTargetRec;
constexpr int kStop = wintest::kTargetStop;
constexpr UINT kPowerQuestion = 115;

// The changer's CD of three tracks and a blank MD.
sim::Scenario CdAndBlankMd() {
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;  // the CD input
    sim::Disc cd;
    cd.slot = 1;
    cd.seconds = {8, 9, 10};
    cd.hasText1 = true;
    cd.text1.title = "Harbour Lights";
    cd.text1.tracks = {"One", "Two", "Three"};
    s.cdDiscs = {cd};
    sim::MdDisc md;
    md.slot = 1;
    md.recordableS = 600;
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    return s;
}

using wintest::Middle;

struct Program : wintest::RecordingProgram {
    Program() : RecordingProgram(CdAndBlankMd()) {}
    explicit Program(const sim::Scenario& s) : RecordingProgram(s) {}

    std::size_t DeckTracks() { return Deck().tracks.size(); }
    CDubbingWin* OpenRecording() { return RecordingProgram::OpenRecording(3); }
    // The bar's right-click menu opens (no quit request has ended menus),
    // and its close button asks the power question, answered Stay.
    void ExpectMenuAndQuestion() {
        EXPECT_FALSE(gui::ModalsEnded());
        EXPECT_EQ(BarMenus(), 1) << "the bar's menu did not open: busy " << int(bar->IsBusy())
                                 << ", transport lock " << bar->m_transportLock
                                 << ", a window busy " << bar->IsSubWindowBusy();
        answers.dialogs.clear();
        CSkinPart* close = bar->GetPart(COrvalisView::kPartClose);
        ASSERT_NE(close, nullptr);
        const POINT at = Middle(close->GetRect());
        ASSERT_TRUE(gui::test::UserClicks(bar, at.x, at.y, 1));
        ASSERT_TRUE(PumpUntil([&] { return !answers.dialogs.empty(); }, 20000))
            << "the close button asked nothing";
        EXPECT_EQ(answers.dialogs, std::vector<UINT>{kPowerQuestion});
        EXPECT_FALSE(app.IsMainWindowClosed());
    }
    // Right-clicks on the bar's input field: the menus it opened.
    int BarMenus() {
        int menus = 0;
        gui::SetMenuScript([&](const gui::MenuTrackCall&) -> UINT {
            ++menus;
            return 0;
        });
        const POINT at = Middle(bar->GetPartRect(COrvalisView::kPartInput));
        gui::test::Click(bar, at.x, at.y, true);
        Settle();
        gui::SetMenuScript(nullptr);
        return menus;
    }
};

}  // namespace

TEST(BarAfterReadBackSim, TheMenuOpensAndCloseAsksAfterARefusedReadBackAndTheNextRun) {
    sim::Scenario s = CdAndBlankMd();
    // The third track long enough that the run is still recording it when
    // Stop is pressed, however slow the machine.
    s.cdDiscs[0].seconds = {8, 9, 400};
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);

    // Three tracks dubbed onto the blank MD, stopped during the third while
    // the deck refuses its TOC.
    ASSERT_TRUE(p.Add(view, {1, 2, 3}).empty());
    ASSERT_EQ(p.Reg()->GetState(), CRecRegistration::kStateRegistered);
    p.PressTarget(view, kRec);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil(
        [&] {
            const sim::MdDisc d = p.system.simulator.GetState().mdA.discs[0];
            return p.Reg()->GetState() == CRecRegistration::kStateRecording &&
                   md->GetCurrentTrack() == 3 && d.tracks.size() == 3 &&
                   d.tracks.back().seconds >= 3;
        },
        120000))
        << "the program never showed the third track recording a few seconds in";
    // The read-back must fail: the deck refuses its TOC, and its own TOC
    // report at the recording's end, which would answer it, is lost.
    p.system.simulator.SetRefusal(0xB0, 0x0E, 0x0F);
    p.system.simulator.Modify([](sim::Scenario& st) { st.mdA.endTocReport = false; });
    p.PressTarget(view, kStop);
    ASSERT_TRUE(p.PumpUntil([&] { return p.Reg()->GetState() == 0; }, 30000))
        << "the run did not end at the stop";
    p.Settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(p.Add(view, {1}).empty()) << "ADD " << i + 1 << " was not refused";
    }
    EXPECT_EQ(p.Reg()->GetState(), CRecRegistration::kStateIdle);

    // The deck answers again: ADD and Rec, run to the end.
    p.system.simulator.SetRefusal(0xB0, 0x0E, 0);
    p.system.simulator.Modify([](sim::Scenario& st) { st.mdA.endTocReport = true; });
    EXPECT_TRUE(p.Add(view, {1}).empty());
    ASSERT_EQ(p.Reg()->GetState(), CRecRegistration::kStateRegistered);
    p.PressTarget(view, kRec);
    ASSERT_TRUE(
        p.PumpUntil([&] { return p.Reg()->GetState() == 0 && p.DeckTracks() == 4; }, 120000))
        << "the second run did not record its track";
    p.Settle();

    ASSERT_NO_FATAL_FAILURE(p.ExpectMenuAndQuestion());
}

// A run that a refusal ends before it records (the changer refuses its
// program): the bar is not left locked for its readying.
TEST(BarAfterReadBackSim, TheMenuOpensAndCloseAsksAfterARunEndedBeforeItRecorded) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.Add(view, {1, 2, 3}).empty());
    p.system.simulator.SetRefusal(0x90, 0xDD, 0x0F);  // the changer's program step
    p.answers.boxes.clear();
    p.answers.box = {IDOK};
    p.PressTarget(view, kRec);
    ASSERT_TRUE(p.PumpUntil([&] { return p.Reg()->GetState() == 0; }, 30000))
        << "the refused run did not end";
    p.Settle();
    EXPECT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.DeckTracks(), 0u);
    ASSERT_NO_FATAL_FAILURE(p.ExpectMenuAndQuestion());
}
