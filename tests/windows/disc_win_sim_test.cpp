// The Sub Window over the simulated system: the main bar opens it, it is
// bound again to the system's function, hidden and shown; the changer's and
// deck A's selection owners follow its showing and hiding but not a
// minimise of the main window; its placement is stored when it goes; the
// dubbing side's showing switches deck A's remote edit mode; and pictures of
// a bound window at two sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QImage>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/system_unit.h"
#include "platform/gui/cursor.h"
#include "platform/devices/cd_audio.h"
#include "sim/scenario.h"
#include "tests/app/app_test_support.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "model/rec_registration.h"
#include "platform/gui/test_input.h"
#include "windows/dubbing_win.h"
#include "windows/transport_panel.h"
#include "ui/skin_part.h"
#include "ui/track_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/source_panel.h"

namespace {

using namespace apptest;

constexpr std::uint8_t kSystemReply = 0xC8;
constexpr std::uint8_t kReportFunction = 0x70;
constexpr std::uint8_t kCodeMd = 0x04;

// The full system, on the CD input; the windows show no disc yet.
sim::Scenario OnCd() {
    sim::Scenario s = ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;
    return s;
}

struct Program : wintest::Program {
    Program() : wintest::Program(OnCd()) {}
    int Owners(CComponent* c) const { return c != nullptr ? c->GetSelectionOwners() : -1; }
};

TEST(DiscWinSim, TheMainBarOpensHidesAndShowsTheSubWindow) {
    Program p;
    ASSERT_TRUE(p.started);
    COrvalisDoc* doc = p.app.GetDocument();
    CComponent* cd = doc->GetCdPlayer();
    CComponent* md = doc->GetMdDeckA();
    ASSERT_TRUE(cd && md);
    EXPECT_EQ(p.app.m_pSubWindow, nullptr);

    p.PressToolbar(COrvalisView::kRowCd);
    CDiscWinBase* sub = p.app.m_pSubWindow;
    ASSERT_NE(sub, nullptr);
    CDiscWin* view = p.View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 0);
    EXPECT_EQ(view->GetKind(), 0);
    EXPECT_EQ(view->GetViewCode(), 1);
    EXPECT_EQ(view->GetViewMode(), 0);
    EXPECT_NE(view->GetTransportPanel(), nullptr);
    EXPECT_EQ(p.Owners(cd) & 0x100, 0x100);
    EXPECT_EQ(p.Owners(md) & 0x100, 0x100);

    // The system switched to MD: bound again to the current function.
    p.system.simulator.Modify([](sim::Scenario& s) { s.system.state[0] = kCodeMd; });
    p.system.simulator.SendReport(kSystemReply, kReportFunction, {kCodeMd, 0x00, 0x00, 0x00});
    ASSERT_TRUE(p.PumpUntil([&] { return p.app.m_currentInput == CSystemUnit::kFunctionMd; }));
    view->DeletePanels();
    view->SetComponent(0, CDiscWin::kNoKind);
    EXPECT_EQ(view->GetKind(), 1);
    EXPECT_EQ(view->GetViewCode(), 3);
    ASSERT_NE(view->GetDisplayPanel(), nullptr);
    EXPECT_NE(view->GetTransportPanel(), nullptr);

    // Closed by a press and release on its button: hidden, and the
    // components are told.
    const RECT close = view->GetCloseRect();
    ASSERT_TRUE(gui::test::UserClicks(view, (close.left + close.right) / 2,
                                      (close.top + close.bottom) / 2, 1));
    p.Settle();
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 1);
    EXPECT_EQ(p.Owners(cd) & 0x100, 0);
    EXPECT_EQ(p.Owners(md) & 0x100, 0);

    // The main bar shows the same window again.
    p.PressToolbar(COrvalisView::kRowMd);
    EXPECT_EQ(p.app.m_pSubWindow, sub);
    EXPECT_EQ(p.View(), view);
    EXPECT_TRUE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 0);
    EXPECT_EQ(p.Owners(cd) & 0x100, 0x100);
    EXPECT_EQ(p.Owners(md) & 0x100, 0x100);

    // A minimise of the main window hides and restores it untold.
    p.app.GetMainFrame()->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 1);
    EXPECT_EQ(p.Owners(cd) & 0x100, 0x100);
    EXPECT_TRUE(p.app.GetMainFrame()->OnQueryOpen());
    EXPECT_TRUE(sub->IsWindowVisible());
    EXPECT_EQ(sub->IsViewHidden(), 0);
    EXPECT_EQ(p.Owners(md) & 0x100, 0x100);

    // Its place is stored when it goes with the program, after a move alone too.
    sub->MoveWindow(60, 80, 400, 405);
    sub->MoveWindow(70, 90, 400, 405);
    p.app.OnMainWindowClosed();
    EXPECT_EQ(profile::GetProfileString("SubWindow\\Position", "SingleWindow", ""),
              "70,90,470,495");
}

TEST(DiscWinSim, TheDubbingSideSwitchesDeckAsRemoteEditModeWithItsShowing) {
    Program p;
    ASSERT_TRUE(p.started);
    COrvalisDoc* doc = p.app.GetDocument();
    const Bytes editOn = {0x05, 0x00, 0x60, 0xB0, 0x3E, 0x01};
    const Bytes editOff = {0x05, 0x00, 0x60, 0xB0, 0x3E, 0x00};
    // The frame makes the dubbing view and shows itself.
    p.app.CreateSubWindow(0x204);
    CDiscWinBase* rec = p.app.m_pRecWindow;
    ASSERT_NE(rec, nullptr);
    CDiscWin* view = rec->m_pView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFlags() & 0x10000, 0x10000);
    EXPECT_TRUE(p.PumpUntil([&] { return p.system.CountFromProgram(editOn) == 1; }));
    rec->ShowWindow(SW_HIDE);
    EXPECT_TRUE(p.PumpUntil([&] { return p.system.CountFromProgram(editOff) == 1; }));
    rec->ShowWindow(SW_SHOW);
    EXPECT_TRUE(p.PumpUntil([&] { return p.system.CountFromProgram(editOn) == 2; }));
    EXPECT_EQ(p.Owners(doc->GetCdPlayer()) & 0x200, 0x200);
    rec->ShowWindow(SW_HIDE);
    EXPECT_TRUE(p.PumpUntil([&] { return p.system.CountFromProgram(editOff) == 2; }));
    EXPECT_EQ(p.Owners(doc->GetMdDeckA()) & 0x200, 0);

    // Hidden with its parent, then shown: the deck is left as it is.
    view->OnShowWindow(0, 1);
    view->OnShowWindow(1, 0);
    p.Settle();
    EXPECT_EQ(p.system.CountFromProgram(editOn), 2u);

    // A source without input code: the setting's message, once per showing.
    CSystemUnit* unit = doc->GetSystemUnit();
    unit->SetInputCode(CSystemUnit::kFunctionFileMedia, 255);
    view->DeletePanels();
    view->SetComponent(0, CSystemUnit::kFunctionFileMedia);
    view->OnShowWindow(0, 0);
    p.answers.boxes.clear();
    p.answers.box = {IDOK};
    view->OnShowWindow(1, 0);
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(63157));
}

TEST(DiscWinSim, PicturesOfABoundWindowAtTwoSizes) {
    Program p;
    ASSERT_TRUE(p.started);
    p.PressToolbar(COrvalisView::kRowCd);
    CDiscWinBase* sub = p.app.m_pSubWindow;
    ASSERT_TRUE(sub != nullptr && sub->m_pView != nullptr);
    CDiscWin* view = sub->m_pView;
    struct Size {
        int cx, cy;
        const char* name;
    };
    for (const Size& s :
         {Size{365, 373, "disc-win-cd-365x373"}, Size{600, 469, "disc-win-cd-600x469"}}) {
        SCOPED_TRACE(s.name);
        RECT r;
        sub->GetWindowRect(&r);
        sub->MoveWindow(r.left, r.top, s.cx, s.cy);
        view->RedrawWindow();
        p.Settle();
        ASSERT_EQ(view->GetClientRect(), (RECT{0, 0, s.cx, s.cy}));
        const QImage shot = view->BackBuffer().copy(view->rect());
        EXPECT_FALSE(testpictures::Save(shot, QString::fromUtf8(s.name)).isEmpty());
        // Grey body, the source column (its list's current row "CD1") and
        // the display area in their colours.
        const RECT column = view->GetSourcePanel()->GetRect();
        const RECT display = view->GetDisplayPanel()->GetDisplayArea();
        EXPECT_EQ(shot.pixel(column.left + 50, column.top + 100), qRgb(0x79, 0x83, 0xB0));
        // Between the caption row and the header bar.
        EXPECT_EQ(shot.pixel(display.left + 50, display.top + 55), qRgb(124, 132, 172));
        EXPECT_EQ(shot.pixel(s.cx / 2, 16), qRgb(0xCC, 0xCC, 0xCC));
        EXPECT_EQ(display.right, s.cx - 1);
        EXPECT_EQ(display.bottom, s.cy - 31);
    }
}

// The system tools/run offers for the PC's CD drive, with a simulated drive
// (short tracks): the bar's PC CD button opens the drive's window on its
// disc, and the Recording Window dubs a track of it picked with the mouse.
TEST(DiscWinSim, ThePcCdScenarioShowsThePcCdAndDubsATrackOfIt) {
    sim::Scenario s;
    std::string error;
    ASSERT_EQ(
        sim::LoadScenario(std::string(TESSALY_SOURCE_DIR) + "/sim/scenarios/pc-cd.txt", s, &error),
        0)
        << error;
    s.transport = sim::Transport::kSerial;
    const wintest::SimulatedPcCdDrive drive("sim:6,5,d600");
    {
        wintest::Program p(s);
        ASSERT_TRUE(p.started);
        COrvalisDoc* doc = p.app.GetDocument();
        CPcCdDrive* pc = doc->GetPcCdDrive();
        ASSERT_NE(pc, nullptr);
        CDiscWin* view = p.PressToolbar(COrvalisView::kRowPcCd);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetKind(), CComponentPane::kKindPcCd);
        ASSERT_TRUE(p.PumpUntil([&] { return pc->GetTrackCount(0) == 3; }));
        ASSERT_NE(view->GetDisplayPanel(), nullptr);
        EXPECT_EQ(view->GetDisplayPanel()->GetTrackList()->GetDisc(), 1);
        CMdDeck* md = doc->GetMdDeckA();
        ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));

        p.PressToolbar(COrvalisView::kRowRecWindow);
        auto* rec = p.app.m_pRecWindow != nullptr
                        ? dynamic_cast<CDubbingWin*>(p.app.m_pRecWindow->m_pView)
                        : nullptr;
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(rec->GetKind(), CComponentPane::kKindPcCd);
        RECT r;
        p.app.m_pRecWindow->GetWindowRect(&r);
        p.app.m_pRecWindow->MoveWindow(r.left, r.top, 800, 405);
        p.Settle();
        rec->SyncCurrentDiscs();
        auto click = [&](POINT pt) {
            ASSERT_TRUE(gui::test::UserClicks(rec, pt.x, pt.y, 1));
            p.Settle();
        };
        CTrackListPane* tracks = rec->GetDisplayPanel()->GetTrackList();
        tracks->GetRowRect(1, &r);
        click({r.left + 20, (r.top + r.bottom) / 2});
        ASSERT_NE(pc->GetTrackWord(1, 1) & CComponent::kTrackSelected, 0);
        CTransportPanel* buttons = rec->GetTargetTransportPanel();
        const RECT add = buttons->GetButton(23).GetRect();
        p.answers.box = {IDOK};
        click({(add.left + add.right) / 2, (add.top + add.bottom) / 2});
        CRecRegistration* reg = doc->GetRecRegistration();
        ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
        const RECT go = buttons->GetButton(19).GetRect();
        click({(go.left + go.right) / 2, (go.top + go.bottom) / 2});
        ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == 0; }, 120000));
        const sim::Scenario after = p.system.simulator.GetState();
        ASSERT_EQ(after.mdA.discs[0].tracks.size(), 1u);
        EXPECT_NEAR(after.mdA.discs[0].tracks[0].seconds, 6, 2);
    }
}

}  // namespace
