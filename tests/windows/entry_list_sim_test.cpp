// The disc list against the simulated component system: a changer's five
// slots in their states, a slot retitled in the changer's database, an MD
// disc title typed in place reaching the deck, a press on "-Tray Open-"
// opening nothing, and the undo question answered No keeping the deck's
// undo record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/core/messages.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/ui/ui_test_support.h"
#include "ui/title_edit.h"
#include "ui/ui_app.h"
#include "windows/disc_list_pane.h"

namespace {

// A changer with discs in slots 1, 3, 4 and 5, the disc of slot 4 not read
// yet; deck A holding one disc of two tracks.
sim::Scenario Changer() {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.cdDiscs.clear();
    for (int slot : {1, 3, 4, 5}) {
        sim::Disc d;
        d.slot = slot;
        d.title = "Disc " + std::to_string(slot);
        d.seconds = {200, 180};
        s.cdDiscs.push_back(d);
    }
    s.cd.unread = 0x08;
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Minidisc";
    md.recordableS = 600;
    md.tracks = {{100, 0, "One", {}}, {120, 0, "Two", {}}};
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The program's document on the simulated bus; its main window hands the
// units' reports to the document as the main frame does.
struct Rig : simtest::SimLink, CUiApp {
    Rig()
        : SimLink(Changer()), main([this](UINT m, WPARAM w, LPARAM l) {
              if (m == WM_USER) {
                  COrvalisDoc::DispatchNotification([this] { return &doc; }, w, l);
              }
              return LRESULT{0};
          }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(driver.CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        driver.SetNotifyMode(1);
        SetUiApp(this);
    }
    ~Rig() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }

    COrvalisDoc doc;
    msg::QueueTarget main;
};

// A disc list of the kind on its own canvas.
struct ShownList {
    explicit ShownList(int kind) : pane(kind, &owner, 0x104) {
        owner.list = &pane;
        pane.SetKind(kind);
        pane.Create();
        pane.SetListRect(20, 20, 420, 212);
        pane.Rebind(1, FALSE);
    }
    // A user's press and release on a row's title.
    void PressTitle(int row) {
        RECT r;
        pane.GetRowRect(row, &r);
        EXPECT_TRUE(gui::test::UserClicks(&owner, r.left + 80, r.top + 8, 1)) << row;
    }
    uitest::ListCanvas owner;
    CDiscListPane pane;
};

TEST(DiscListSim, TheChangersSlotsShowTheirStatesAndARetitledSlotReachesTheDatabase) {
    Rig rig;
    CCdPlayer* cd = rig.doc.GetCdPlayer();
    ASSERT_NE(cd, nullptr);
    // Slot 3's tray opened at the changer.
    ASSERT_EQ(cd->Eject(3), 0);
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return cd->GetSlotState(3) == CComponent::kSlotTrayOpen; }, 8000));
    ShownList list(CComponentPane::kKindCd);
    CDiscListPane& pane = list.pane;
    ASSERT_EQ(pane.GetRowCount(), 5);
    std::vector<std::string> titles;
    for (int row = 1; row <= 5; ++row) {
        std::string first;
        std::string second;
        pane.GetRowTitles(row, &first, &second);
        titles.push_back(first);
    }
    EXPECT_EQ(titles[1], "-No Disc-");
    EXPECT_EQ(titles[2], "-Tray Open-");
    EXPECT_EQ(titles[3], "-Unloaded Disc-");
    for (int row : {1, 5}) {
        EXPECT_NE(titles[static_cast<std::size_t>(row - 1)].rfind('-', 0), 0u) << row;
    }

    // A press on the open tray's title opens nothing.
    list.PressTitle(3);
    EXPECT_FALSE(pane.IsEditing());
    list.PressTitle(4);
    EXPECT_FALSE(pane.IsEditing());

    // Slot 5 retitled: the changer's database keeps it.
    list.PressTitle(5);
    ASSERT_TRUE(pane.IsEditing());
    pane.GetEditor()->SetWindowText("Kind of Blue");
    pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_FALSE(pane.IsEditing());
    const int record = cd->GetDiscDbIndex(5);
    ASSERT_GE(record, 0);
    std::string a;
    std::string b;
    rig.doc.GetDiscDatabase(COrvalisDoc::kDbCd)->GetDiscTitles(record, a, b);
    EXPECT_EQ(b, "Kind of Blue");
    std::string shown;
    pane.GetRowTitles(5, &shown, &a);
    EXPECT_EQ(shown, "Kind of Blue");
}

TEST(DiscListSim, AnMdDiscTitleTypedInPlaceReachesTheDeckAndNoToTheUndoQuestionKeepsIt) {
    Rig rig;
    CMdDeck* deck = rig.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ShownList list(CComponentPane::kKindMd);
    CDiscListPane& pane = list.pane;
    pane.SetNameModeSecond();
    ASSERT_EQ(pane.GetRowCount(), 1);
    list.PressTitle(1);
    ASSERT_TRUE(pane.IsEditing());
    EXPECT_EQ(pane.GetEditor()->GetWindowText(), "Minidisc");
    pane.GetEditor()->SetWindowText("Mixtape");
    pane.EndTitleEdit(TRUE, FALSE);
    EXPECT_EQ(rig.simulator.GetState().mdA.discs.at(0).titleA, "Mixtape");

    // An edit the deck could undo: No keeps it and opens no editor.
    ASSERT_EQ(deck->MoveTrack(1, 2), 0);
    const int undo = deck->HasUndo();
    ASSERT_NE(undo, 0);
    std::vector<std::string> boxes;
    gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
        boxes.push_back(call.text);
        return IDNO;
    });
    list.PressTitle(1);
    gui::SetMessageBoxScript(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{res::LoadString(63262)});
    EXPECT_FALSE(pane.IsEditing());
    EXPECT_EQ(deck->HasUndo(), undo);
    EXPECT_EQ(rig.simulator.GetState().mdA.discs.at(0).titleA, "Mixtape");
}

}  // namespace
