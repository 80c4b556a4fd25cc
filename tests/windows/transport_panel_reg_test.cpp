// The dubbing target side's Add and Undo over the simulated system: Add
// registers the changer's selected tracks onto MD deck A's disc, Undo takes
// the selected registered tracks off again, and without a selection neither
// does anything.
#include <gtest/gtest.h>

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "platform/gui/wnd.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "ui/ui_app.h"
#include "windows/transport_panel.h"

namespace {

sim::Scenario CdAndMd() {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200, 312};
    s.cdDiscs.push_back(cd);
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Blank";
    md.recordableS = 4000;
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The document on the simulated bus, with a dubbing window whose source is
// the CD changer.
struct System : simtest::SimLink, CUiApp, CDubbingView {
    System() : SimLink(CdAndMd()) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        SetUiApp(this);
    }
    ~System() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return const_cast<System*>(this); }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    int GetKind() const override { return 0; }
    int GetTargetKind() const override { return 1; }

    COrvalisDoc doc;
};

void Select(CComponent* c, int disc, std::initializer_list<int> tracks, int count) {
    for (int t = 1; t <= count; ++t) {
        WORD w = static_cast<WORD>(c->GetTrackWord(t, disc) & ~CComponent::kTrackSelected);
        for (int s : tracks) {
            if (s == t) {
                w |= CComponent::kTrackSelected;
            }
        }
        c->SetTrackWord(t, w, disc);
    }
}

TEST(TransportPanelRegistration, AddRegistersTheSourceSelectionAndUndoTakesItOff) {
    System system;
    CCdPlayer* cd = system.doc.GetCdPlayer();
    CMdDeck* md = system.doc.GetMdDeckA();
    CRecRegistration* reg = system.doc.GetRecRegistration();
    ASSERT_TRUE(cd != nullptr && md != nullptr && reg != nullptr);
    ASSERT_TRUE(
        realwait::PumpUntil([&] { return cd->GetTrackCount(cd->GetCurrentDisc()) == 4; }, 8000));
    Wnd owner;
    owner.Create(nullptr, {0, 0, 420, 405}, WS_POPUP);
    CTransportPanel panel(CComponentPane::kKindMd, &owner, 0x20204);
    panel.Create();
    const int mdDisc = panel.GetDisc();
    const int before = md->GetTrackCount(mdDisc);

    // Nothing selected on the changer: nothing is registered.
    Select(cd, cd->GetCurrentDisc(), {}, 4);
    panel.AddToRegistration();
    EXPECT_EQ(reg->GetState(), 0);

    Select(cd, cd->GetCurrentDisc(), {2, 3}, 4);
    panel.AddToRegistration();
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(md->GetTrackCount(mdDisc), before + 2);

    // Undo with nothing selected on the MD keeps the registration.
    Select(md, mdDisc, {}, md->GetTrackCount(mdDisc));
    panel.UndoRegistration();
    EXPECT_EQ(md->GetTrackCount(mdDisc), before + 2);
    Select(md, mdDisc, {before + 2}, md->GetTrackCount(mdDisc));
    panel.UndoRegistration();
    EXPECT_EQ(md->GetTrackCount(mdDisc), before + 1);
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
}

}  // namespace
