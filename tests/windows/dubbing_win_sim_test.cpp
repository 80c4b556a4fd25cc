// The Recording Window over the simulated system: the main bar's Rec button
// opens it with the changer on the left and MD deck A on the right; its
// geometry, the routing of hints, clicks and drops by side; three changer
// tracks dropped on the deck's track list and recorded from the window's
// Rec while the window follows the run; the record-mode box and its
// refusals; the disc modes; the close questions; copy and paste; pictures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QImage>

#include "link/device_cmd.h"
#include "model/cd_player.h"
#include "model/doc_view.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "tests/windows/recording_rig.h"
#include "tests/windows/shown_picture.h"
#include "ui/track_list_pane.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/dubbing_win.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

class RecRegistrationTestAccess {
public:
    static void SetState(CRecRegistration& r, int state) { r.m_state = state; }
};

namespace {

using apptest::Text;

sim::Scenario CdAndBlankMd() {
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;  // the CD input
    sim::Disc cd;
    cd.slot = 1;
    cd.seconds = {6, 5, 7, 4};
    cd.hasText1 = true;
    cd.text1.title = "Harbour Lights";
    cd.text1.tracks = {"One", "Two", "Three", "Four"};
    s.cdDiscs = {cd};
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Blank";
    md.recordableS = 600;
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    return s;
}

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Deck A refuses its TOC, and its own TOC report at a recording's end is
// lost, so that the program can learn the disc only from a read-back the
// deck answers; false: both as usual again.
void RefuseToc(sim::CSimulator& simulator, bool refused) {
    simulator.SetRefusal(0xB0, 0x0E, refused ? 0x0F : 0);
    simulator.Modify([refused](sim::Scenario& s) { s.mdA.endTocReport = !refused; });
}

struct Program : wintest::Program {
    explicit Program(sim::Scenario s = CdAndBlankMd()) : wintest::Program(std::move(s)) {}

    // The Rec button of the main bar; the dubbing window's view.
    CDubbingWin* OpenRecording() {
        PressToolbar(COrvalisView::kRowRecWindow);
        CDiscWinBase* rec = app.m_pRecWindow;
        return rec != nullptr ? dynamic_cast<CDubbingWin*>(rec->m_pView) : nullptr;
    }
    void Resize(int cx, int cy) {
        CDiscWinBase* rec = app.m_pRecWindow;
        RECT r;
        rec->GetWindowRect(&r);
        rec->MoveWindow(r.left, r.top, cx, cy);
        Settle();
    }
    void Broadcast(int target, int code, int value) {
        CUpdateHint h;
        h.target = target;
        h.code = code;
        h.value = value;
        app.GetDocument()->UpdateAllViews(nullptr, 1, &h);
    }
    void Select(CComponent* c, int disc, std::initializer_list<int> tracks) {
        for (int t = 1; t <= c->GetTrackCount(disc); ++t) {
            WORD w = static_cast<WORD>(c->GetTrackWord(t, disc) & ~CComponent::kTrackSelected);
            for (int s : tracks) {
                if (s == t) {
                    w |= CComponent::kTrackSelected;
                }
            }
            c->SetTrackWord(t, w, disc);
        }
    }
    // A press and release on a shown button of the target side's transport
    // panel.
    void PressTarget(CDubbingWin* view, int code) {
        CTransportPanel* buttons = view->GetTargetTransportPanel();
        ASSERT_EQ(buttons->IsButtonShown(code), 1) << code;
        const POINT m = Middle(buttons->GetButton(code).GetRect());
        ASSERT_TRUE(gui::test::UserClicks(view, m.x, m.y, 1));
        Settle();
    }
    // A press and release on the window's close button.
    void PressClose(CDubbingWin* view) {
        const POINT close = Middle(view->GetCloseRect());
        ASSERT_TRUE(gui::test::UserClicks(view, close.x, close.y, 1));
        Settle();
    }
    // Where a row of a track list is taken to drag it: its number.
    static POINT RowGrip(CTrackListPane* list, int row) {
        RECT r{};
        list->GetRowIconRect(row, &r);
        return Middle(r);
    }
    bool CdRead() {
        CComponent* cd = app.GetDocument()->GetCdPlayer();
        return PumpUntil([&] { return cd->GetTrackCount(1) == 4; }, 15000);
    }
};

TEST(DubbingWinSim, TheRecButtonOpensItAndItsSidesShareTheWidth) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(p.app.m_pRecWindow->IsWindowVisible());
    EXPECT_EQ(p.app.GetDubbingView(), static_cast<CDubbingView*>(view));
    EXPECT_EQ(view->GetKind(), 0);
    EXPECT_EQ(view->GetTargetKind(), 1);
    EXPECT_EQ(view->GetTargetViewCode(), 3);
    ASSERT_NE(view->GetTargetSourcePanel(), nullptr);
    ASSERT_NE(view->GetTargetDisplayPanel(), nullptr);
    ASSERT_NE(view->GetTargetTransportPanel(), nullptr);

    p.Resize(800, 373);
    const int cy = view->GetClientRect().bottom;
    EXPECT_EQ(view->GetSideRect(), (RECT{0, 0, 371, cy}));
    EXPECT_EQ(view->GetDividerRect(), (RECT{371, 0, 429, cy}));
    EXPECT_EQ(view->GetTargetRect(), (RECT{429, 0, 800, cy}));
    EXPECT_EQ(view->GetRecButtonRect(), (RECT{504, cy - 25, 517, cy - 14}));
    // Each side keeps its panels within itself.
    EXPECT_LE(view->GetDisplayPanel()->GetRect().right, 371);
    EXPECT_GE(view->GetTargetSourcePanel()->GetRect().left, 429);
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetDisplayArea().right, 800 - 1);
    // The registration buttons stand in the divider.
    ASSERT_EQ(view->GetTargetTransportPanel()->IsButtonShown(19), 1);
    const RECT add = view->GetTargetTransportPanel()->GetButton(19).GetRect();
    EXPECT_GE(add.left, 371);
    EXPECT_LE(add.right, 429);
    // Hit tests by side.
    const RECT targetColumn = view->GetTargetSourcePanel()->GetListFrameRect();
    EXPECT_EQ(view->HitTest(Middle(targetColumn)), CDiscWin::kAreaSource);
    const RECT targetList = view->GetTargetDisplayPanel()->GetListRect();
    EXPECT_EQ(view->HitTest(Middle(targetList)), CDiscWin::kAreaDisplay | 2);
    EXPECT_EQ(view->GetActiveComponent(Middle(targetList)), p.app.GetDocument()->GetMdDeckA());
    const RECT sourceList = view->GetDisplayPanel()->GetListRect();
    EXPECT_EQ(view->HitTest(Middle(sourceList)), CDiscWin::kAreaDisplay | 2);
    EXPECT_EQ(view->GetActiveComponent(Middle(sourceList)), p.app.GetDocument()->GetCdPlayer());

    // The close hint of the other windows leaves it open.
    p.Broadcast(CUpdateHint::kSystem, 19, 0);
    EXPECT_TRUE(p.app.m_pRecWindow->IsWindowVisible());

    // Pictures at two sizes.
    for (const auto& [cx, cy2, name] : {std::tuple{800, 373, "dubbing-win-800x373"},
                                        std::tuple{960, 469, "dubbing-win-960x469"}}) {
        p.Resize(cx, cy2);
        view->RedrawWindow();
        p.Settle();
        const QImage shot = view->BackBuffer().copy(view->rect());
        EXPECT_FALSE(testpictures::Save(shot, QString::fromUtf8(name)).isEmpty());
        EXPECT_EQ(shot.pixel(view->GetRecTextRect().left + 1, view->GetRecTextRect().top + 1),
                  qRgb(0xCC, 0xCC, 0xCC));
    }
}

TEST(DubbingWinSim, HintsReachTheSidesTheirTargetNames) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    p.Settle();
    struct Case {
        int target;
        int disc;
        bool source;
        bool targetSide;
    };
    // Code 7 shows a disc: the side the hint names takes it.
    const Case cases[] = {
        {3, 1, false, true},
        {CUpdateHint::kSystem, 1, true, true},
        {1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        view->SetCurrentDisc(-1, CDiscWin::kDubbingSource);
        view->SetCurrentDisc(-1, CDubbingWin::kDubbingTarget);
        ASSERT_EQ(view->GetTargetCurrentDisc(), -1);
        p.Broadcast(c.target, 7, c.disc);
        EXPECT_EQ(view->GetCurrentDisc() == c.disc, c.source);
        EXPECT_EQ(view->GetTargetCurrentDisc() == c.disc, c.targetSide);
    }

    // Hint 25 with 0 holds the clicks until hint 15 with 1, or timer 11.
    p.Broadcast(3, 25, 0);
    EXPECT_EQ(view->IsRecordingIdle(), 0);
    p.Broadcast(3, 15, 1);
    EXPECT_EQ(view->IsRecordingIdle(), 1);
    p.Broadcast(3, 25, 0);
    view->SendMessage(WM_TIMER, CDubbingWin::kTimerRecordStart, 0);
    EXPECT_EQ(view->IsRecordingIdle(), 1);
    // While the start is pending a click on the target list does nothing.
    view->BeginRecordStart();
    CTrackListPane* targetTracks = view->GetTargetDisplayPanel()->GetTrackList();
    view->GetTargetDisplayPanel()->SetTimeMenuFlags(CDubbingWin::kTargetFlags);
    const POINT inList = Middle(view->GetTargetDisplayPanel()->GetListRect());
    ASSERT_TRUE(gui::test::UserClicks(view, inList.x, inList.y, 1));
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetTimeMenuFlags(), CDubbingWin::kTargetFlags);
    view->SendMessage(WM_TIMER, CDubbingWin::kTimerRecordStart, 0);
    ASSERT_TRUE(gui::test::UserClicks(view, inList.x, inList.y, 1));
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetTimeMenuFlags(), 0);
    (void)targetTracks;
    // The erase pause holds them for 5.5 s.
    view->BeginErasePause();
    EXPECT_EQ(view->IsErasePauseOver(), 0);
    view->GetTargetDisplayPanel()->SetTimeMenuFlags(CDubbingWin::kTargetFlags);
    ASSERT_TRUE(gui::test::UserClicks(view, inList.x, inList.y, 1));
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetTimeMenuFlags(), CDubbingWin::kTargetFlags);
    EXPECT_TRUE(p.PumpUntil([&] { return view->IsErasePauseOver() != 0; }, 8000));
    // Hint 26 turns the mouse off and on.
    p.Broadcast(3, 26, 0);
    EXPECT_EQ(view->IsInputEnabled(), 0);
    p.Broadcast(3, 26, 1);
    EXPECT_EQ(view->IsInputEnabled(), 1);
}

TEST(DubbingWinSim, ThreeChangerTracksDroppedOnTheDeckAreRecordedFromTheWindowsRec) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    p.Settle();
    view->SyncCurrentDiscs();

    // The drag host answers for the target list under the point.
    const RECT targetList = view->GetTargetDisplayPanel()->GetListRect();
    const POINT drop{targetList.left + 20, targetList.top + 4};
    CDragHost* host = view;
    EXPECT_EQ(host->HitTest(drop.x, drop.y), CDragTracker::kZoneTrackList);
    EXPECT_TRUE(host->AcceptsDrop(drop.x, drop.y));
    EXPECT_EQ(host->GetComponentAt(drop.x, drop.y), md);

    p.Select(cd, 1, {1, 2, 3});
    CTrackListPane* sourceTracks = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(sourceTracks, nullptr);
    ASSERT_EQ(sourceTracks->GetDisc(), 1);
    p.answers.box = {IDOK};  // the synchro recording's announcement
    ASSERT_TRUE(gui::test::UserDrag(view, p.RowGrip(sourceTracks, 1), drop));
    ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == CRecRegistration::kStateRegistered; }));
    EXPECT_EQ(md->GetTrackCount(1), 3);
    EXPECT_TRUE(view->IsSynchroAnnounced());
    p.Settle();

    // The record-mode button reacts while only registered.
    view->SetRecModeButtonState(CDubbingWin::kButtonHover);
    EXPECT_EQ(view->GetRecModeButtonBitmap(), 621);
    view->SetRecModeButtonState(CDubbingWin::kButtonNormal);

    // The window's Rec starts the run; clicks wait for the deck's report.
    CTransportPanel* buttons = view->GetTargetTransportPanel();
    ASSERT_EQ(buttons->IsButtonShown(19), 1);
    const RECT rec = buttons->GetButton(19).GetRect();
    ASSERT_TRUE(gui::test::UserClicks(view, Middle(rec).x, Middle(rec).y, 1));
    EXPECT_GE(reg->GetState(), CRecRegistration::kStateStarting);
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetTimeDisplay() != nullptr, true);
    ASSERT_TRUE(p.PumpUntil([&] { return view->IsAnimationRunning(); }, 30000));
    EXPECT_EQ(view->IsRecordingIdle(), 1);
    // Locked while the run lasts: neither hover nor the menu.
    view->SetRecModeButtonState(CDubbingWin::kButtonHover);
    EXPECT_EQ(view->GetRecModeButtonBitmap(), 736);
    EXPECT_EQ(view->IsRecModeButtonLocked(), 1);
    {
        const QImage shot = view->BackBuffer().copy(view->rect());
        EXPECT_FALSE(testpictures::Save(shot, "dubbing-win-run").isEmpty());
    }
    ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == 0; }, 120000));
    p.Settle();
    EXPECT_FALSE(view->IsAnimationRunning());
    const sim::Scenario after = p.system.simulator.GetState();
    ASSERT_EQ(after.dubbing.received.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after.dubbing.received[static_cast<std::size_t>(i)].track, i + 1);
    }
    ASSERT_EQ(after.mdA.discs[0].tracks.size(), 3u);
    EXPECT_EQ(after.mdA.discs[0].tracks[2].titleA, "Three");
    // Idle again: the next hover shows.
    view->SetRecModeButtonState(CDubbingWin::kButtonHover);
    EXPECT_EQ(view->GetRecModeButtonBitmap(), 621);
    EXPECT_EQ(view->IsRecModeButtonLocked(), 0);
}

// "Changing to Synchro-recording mode." comes only with a registration that
// changes the target side from its manual page to its synchro page.
TEST(DubbingWinSim, OnlyADropThatChangesToSynchroModeIsAnnounced) {
    sim::Scenario s = CdAndBlankMd();
    s.mdA.discs[0].recordableS = 12;
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    p.Settle();
    view->SyncCurrentDiscs();
    CTransportPanel* buttons = view->GetTargetTransportPanel();
    CTrackListPane* sourceTracks = view->GetDisplayPanel()->GetTrackList();
    const RECT targetList = view->GetTargetDisplayPanel()->GetListRect();
    const POINT at{targetList.left + 20, targetList.top + 4};
    // The selected tracks dragged by the first of them onto the deck's list.
    auto drop = [&](std::initializer_list<int> tracks) {
        p.Select(cd, 1, tracks);
        ASSERT_TRUE(gui::test::UserDrag(view, p.RowGrip(sourceTracks, *tracks.begin()), at));
        p.Settle();
    };
    auto press = [&](int code) { p.PressTarget(view, code); };
    auto announced = [&] {
        int n = 0;
        for (const auto& b : p.answers.boxes) {
            n += b.text == Text(63163) ? 1 : 0;
        }
        return n;
    };
    p.answers.box = {IDOK, IDOK, IDOK, IDOK};
    // The manual page, then a drop the capacity refuses: its message alone.
    ASSERT_EQ(buttons->GetRecordingPage(), 1);
    press(21);
    ASSERT_EQ(buttons->GetRecordingPage(), 0);
    drop({1, 2, 3});
    EXPECT_EQ(md->GetTrackCount(1), 0);
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    std::string capacity;
    md->GetErrorText(CRecRegistration::kErrCapacity, capacity);
    EXPECT_EQ(p.answers.boxes[0].text, capacity);
    EXPECT_EQ(buttons->GetRecordingPage(), 0);
    // A drop that is registered changes the mode, and says so once.
    drop({4});
    EXPECT_EQ(md->GetTrackCount(1), 1);
    EXPECT_EQ(announced(), 1);
    EXPECT_EQ(buttons->GetRecordingPage(), 1);
    EXPECT_EQ(buttons->IsButtonShown(23), 1);  // Add, on the synchro page
    // Already in synchro mode: registered without the notice.
    drop({2});
    EXPECT_EQ(md->GetTrackCount(1), 2);
    EXPECT_EQ(announced(), 1);
    EXPECT_EQ(p.answers.boxes.size(), 2u);
    doc->GetRecRegistration()->EndRegistration();
}

// The source's marks are its tracks registered as the registration stands:
// UNDO takes the mark of the track it removes, STOP every mark, and ADD
// then registers nothing twice.
TEST(DubbingWinSim, TheSourcesMarksFollowTheRegistrationAfterEachRemoval) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    p.Settle();
    view->SyncCurrentDiscs();
    auto press = [&](int code) { p.PressTarget(view, code); };
    auto marked = [&] {
        std::vector<int> out;
        for (int t = 1; t <= cd->GetTrackCount(1); ++t) {
            if ((cd->GetTrackWord(t, 1) & CComponent::kTrackSelected) != 0) {
                out.push_back(t);
            }
        }
        return out;
    };
    p.Select(cd, 1, {1, 2});
    press(23);  // ADD
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    ASSERT_EQ(md->GetTrackCount(1), 2);
    EXPECT_EQ(marked(), (std::vector<int>{1, 2}));
    // UNDO of the second registered track.
    p.Select(md, 1, {2});
    press(24);
    ASSERT_EQ(md->GetTrackCount(1), 1);
    EXPECT_EQ(marked(), (std::vector<int>{1}));
    // STOP ends the registration: no mark is left, and ADD adds nothing.
    press(4);
    ASSERT_EQ(reg->GetState(), 0);
    EXPECT_EQ(marked(), std::vector<int>{});
    press(23);
    EXPECT_EQ(reg->GetState(), 0);
    EXPECT_EQ(md->GetTrackCount(1), 0);
    // Registered again, the one track is there once.
    p.Select(cd, 1, {3});
    press(23);
    ASSERT_EQ(md->GetTrackCount(1), 1);
    std::string title;
    md->GetTrackTitle(CComponent::kTitleA, 1, title, 1);
    EXPECT_EQ(title, "Three");
    reg->EndRegistration();
}

// Another MD of deck A's changer chosen in the target side's tree is read,
// and the changer's tracks are added onto it with ADD.
TEST(DubbingWinSim, AnotherMdOfTheChangerChosenInTheTreeIsReadAndTakesTheTracksOfAdd) {
    sim::Scenario s = CdAndBlankMd();
    sim::MdDisc two;
    two.slot = 2;
    two.titleA = "Two";
    two.tracks.push_back({100, 0, "Old", {}});
    two.recordableS = 500;
    sim::MdDisc four;
    four.slot = 4;
    four.titleA = "Four";
    four.recordableS = 700;
    s.mdA.discs.push_back(two);
    s.mdA.discs.push_back(four);
    s.mdA.info[1] = 5;
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    ASSERT_EQ(md->GetSlotState(4), CComponent::kSlotUnread);
    p.Settle();

    // A double click on MD4 in the target side's tree.
    CComponentList* tree = view->GetTargetSourcePanel()->GetComponentList();
    ASSERT_NE(tree, nullptr);
    const POINT pt = wintest::RowPoint(tree, "MD4");
    ASSERT_GE(pt.x, 0);
    ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 2));
    ASSERT_TRUE(p.PumpUntil(
        [&] {
            return md->GetCurrentDisc() == 4 && md->GetSlotState(4) == CComponent::kSlotRead &&
                   md->IsDiscChangePending() == 0 && md->GetBusyState() == 0 &&
                   md->GetRecordableSeconds(4) == 700;
        },
        15000));
    p.Settle();
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetDisc(), 4);
    std::string title;
    md->GetDiscTitle(1, title, 4);
    EXPECT_EQ(title, "Four");
    // The tree marks the disc that came; the bar stays on the changer.
    EXPECT_TRUE(wintest::TreeRowsShownAsDrawn(view, tree, "MD"));
    EXPECT_EQ(p.bar->InputFieldText(), "CD1");
    EXPECT_TRUE(wintest::BarShownAsDrawn(p.bar));

    // Two of the changer's tracks, then ADD on the target side.
    p.Select(cd, 1, {1, 2});
    CTransportPanel* buttons = view->GetTargetTransportPanel();
    ASSERT_EQ(buttons->IsButtonShown(23), 1);
    const RECT add = buttons->GetButton(23).GetRect();
    ASSERT_TRUE(gui::test::UserClicks(view, Middle(add).x, Middle(add).y, 1));
    p.Settle();
    EXPECT_TRUE(p.answers.boxes.empty()) << p.answers.boxes.front().text;
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(md->GetTrackCount(4), 2);
    reg->EndRegistration();

    // MD1, read at start-up, chosen again: the side and its tree follow.
    const POINT one = wintest::RowPoint(tree, "MD1");
    ASSERT_GE(one.x, 0);
    ASSERT_TRUE(gui::test::UserClicks(view, one.x, one.y, 2));
    ASSERT_TRUE(p.PumpUntil(
        [&] {
            return md->GetCurrentDisc() == 1 && md->IsDiscChangePending() == 0 &&
                   md->GetBusyState() == 0 && p.system.simulator.GetState().mdA.status[1] == 1;
        },
        15000));
    p.Settle();
    EXPECT_EQ(view->GetTargetDisplayPanel()->GetDisc(), 1);
    EXPECT_TRUE(wintest::TreeRowsShownAsDrawn(view, tree, "MD"));
    EXPECT_EQ(p.bar->InputFieldText(), "CD1");
    EXPECT_TRUE(wintest::BarShownAsDrawn(p.bar));
}

TEST(DubbingWinSim, TheRecordModeBoxAsksTheDeckAndShowsItsRefusals) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    COrvalisDoc* doc = p.app.GetDocument();
    CMdDeck* md = doc->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Settle();
    auto& log = p.system.simulator.Log();
    // The menu: its current mode checked, the chosen one requested.
    UINT checked = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        for (UINT id : {32818u, 32819u, 32829u, 32830u}) {
            if ((call.menu->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0) {
                checked = id;
            }
        }
        return 32829u;
    });
    const POINT button = Middle(view->GetRecButtonRect());
    ASSERT_TRUE(gui::test::UserClicks(view, button.x, button.y, 1));
    gui::SetMenuScript(nullptr);
    // A mode chosen from the same menu.
    const auto choose = [&](UINT id) {
        gui::SetMenuScript([id](const gui::MenuTrackCall&) { return id; });
        ASSERT_TRUE(gui::test::UserClicks(view, button.x, button.y, 1));
        gui::SetMenuScript(nullptr);
    };
    EXPECT_EQ(checked, 32818u);
    EXPECT_TRUE(p.PumpUntil([&] { return (view->GetRecMode() & 0x0F) == 2; }));
    EXPECT_EQ(view->GetRecModeButtonState(), CDubbingWin::kButtonNormal);

    // LP2 again: no request, and the windows are told nothing changed.
    struct HintLog : CDocView {
        void OnUpdate(CDocView*, LPARAM, const CUpdateHint* h) override {
            if (h != nullptr && h->code == 10) {
                values.push_back({h->target, h->value});
            }
        }
        std::vector<std::pair<int, int>> values;
    } hints;
    doc->AddView(&hints);
    const std::size_t before = log.Records().size();
    choose(CDubbingWin::kCmdLp2);
    p.Settle();
    doc->RemoveView(&hints);
    EXPECT_EQ(hints.values, (std::vector<std::pair<int, int>>{{3, -1}}));
    const std::size_t fromProgram = log.Count(
        [](const sim::FrameRecord& r) { return r.direction == sim::Direction::kFromProgram; },
        before);
    EXPECT_EQ(fromProgram, 0u);
    EXPECT_EQ(view->GetRecMode() & 0x0F, 2);

    // In a record pause the deck refuses: MONO names the recording, STEREO
    // has the deck's text.
    p.system.simulator.Modify([](sim::Scenario& s) { s.mdA.status[4] = 22; });
    p.answers.boxes.clear();
    p.answers.box = {IDOK, IDOK};
    choose(CDubbingWin::kCmdMono);
    p.PumpUntil([&] { return !p.answers.boxes.empty(); });
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(61335));
    choose(CDubbingWin::kCmdStereo);
    p.PumpUntil([&] { return p.answers.boxes.size() >= 2; });
    ASSERT_EQ(p.answers.boxes.size(), 2u);
    std::string refused;
    md->GetErrorText(CDeviceCmd::kErrRefused, refused);
    EXPECT_EQ(p.answers.boxes[1].text, refused);
    EXPECT_EQ(view->GetRecMode() & 0x0F, 2);
    p.system.simulator.Modify([](sim::Scenario& s) { s.mdA.status[4] = 16; });

    // The disc modes of the recording deck (bit 3 of its options).
    const bool allDiscs = (md->GetRecordOptions() & 0x08) != 0;
    view->MarkTargetPlayModeMenu();
    view->SendMessage(WM_COMMAND, allDiscs ? CDiscWin::kCmdOneDisc : CDiscWin::kCmdAllDiscs, 0);
    EXPECT_TRUE(p.PumpUntil([&] { return ((md->GetRecordOptions() & 0x08) != 0) != allDiscs; }));
    EXPECT_EQ((view->GetRecMode() & CDubbingWin::kOneDiscBit) != 0, allDiscs);
}

TEST(DubbingWinSim, ClosingAsksByTheRegistrationState) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    CDiscWinBase* frame = p.app.m_pRecWindow;
    CRecRegistration* reg = p.app.GetDocument()->GetRecRegistration();
    struct Case {
        int state;
        UINT question;  // 0 none
        int answer;
        bool closes;
    };
    const Case cases[] = {
        {0, 0, 0, true},          {2, 61328, IDNO, false},  {3, 61328, IDYES, true},
        {-1, 61328, IDNO, false}, {-2, 61329, IDNO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        frame->ShowWindow(SW_SHOW);
        p.Settle();
        RecRegistrationTestAccess::SetState(*reg, c.state);
        p.answers.boxes.clear();
        p.answers.box = {c.answer};
        p.PressClose(view);
        RecRegistrationTestAccess::SetState(*reg, 0);
        ASSERT_EQ(p.answers.boxes.size(), c.question != 0 ? 1u : 0u);
        if (c.question != 0) {
            EXPECT_EQ(p.answers.boxes[0].text, Text(c.question));
        }
        EXPECT_EQ(!frame->IsWindowVisible(), c.closes);
    }
    // The function changed under a registration: told, then closed.
    frame->ShowWindow(SW_SHOW);
    p.Settle();
    RecRegistrationTestAccess::SetState(*reg, 1);
    p.answers.boxes.clear();
    p.answers.box = {IDOK};
    p.Broadcast(CUpdateHint::kSystem, CUpdateHint::kFunctionChanged, 2);
    RecRegistrationTestAccess::SetState(*reg, 0);
    ASSERT_GE(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(61279));
    EXPECT_FALSE(frame->IsWindowVisible());
}

TEST(DubbingWinSim, ClosingWhileRegisteredAndAnsweringYesEndsTheRegistration) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Select(doc->GetCdPlayer(), 1, {2});
    ASSERT_EQ(reg->Register(doc->GetCdPlayer(), FALSE, 1, 1), 0);
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    p.answers.boxes.clear();
    p.answers.box = {IDNO};
    p.PressClose(view);
    EXPECT_TRUE(p.app.m_pRecWindow->IsWindowVisible());
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    p.answers.box = {IDYES};
    p.PressClose(view);
    ASSERT_EQ(p.answers.boxes.size(), 2u);
    EXPECT_EQ(p.answers.boxes[1].text, Text(61329));
    EXPECT_EQ(reg->GetState(), 0);
    EXPECT_FALSE(p.app.m_pRecWindow->IsWindowVisible());
    EXPECT_EQ(md->GetTrackCount(1), 0);
}

TEST(DubbingWinSim, ItsCloseButtonPressedAndReleasedAsksAndClosesTheWindow) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    p.Resize(800, 373);
    COrvalisDoc* doc = p.app.GetDocument();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    CDiscWinBase* frame = p.app.m_pRecWindow;
    // The button sits on the target side, at the top right.
    const POINT close = Middle(view->GetCloseRect());
    ASSERT_TRUE(PtInRect(view->GetTargetRect(), close));
    struct Case {
        bool registered;
        int answer;  // 0 no question
        bool closes;
    };
    const Case cases[] = {{true, IDNO, false}, {true, IDYES, true}, {false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.registered << " " << c.answer);
        frame->ShowWindow(SW_SHOW);
        p.Settle();
        if (c.registered && reg->GetState() == 0) {
            p.Select(doc->GetCdPlayer(), 1, {2});
            ASSERT_EQ(reg->Register(doc->GetCdPlayer(), FALSE, 1, 1), 0);
        }
        p.answers.boxes.clear();
        p.answers.box = {c.answer};
        ASSERT_TRUE(gui::test::UserClicks(view, close.x, close.y, 1));
        p.Settle();
        if (c.answer != 0) {
            ASSERT_EQ(p.answers.boxes.size(), 1u);
            EXPECT_EQ(p.answers.boxes[0].text, Text(61329));
        } else {
            EXPECT_TRUE(p.answers.boxes.empty());
        }
        EXPECT_EQ(!frame->IsWindowVisible(), c.closes);
        EXPECT_EQ(reg->GetState(), c.closes ? 0 : CRecRegistration::kStateRegistered);
    }
}

TEST(DubbingWinSim, AddRegistersTheSelectedTracksOfTheShownDisc) {
    sim::Scenario s = CdAndBlankMd();
    sim::Disc second;
    second.slot = 2;
    second.seconds = {9, 8, 11};
    s.cdDiscs.push_back(second);
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    CComponentList* list = view->GetSourcePanel()->GetComponentList();
    ASSERT_NE(list, nullptr);
    auto clickAt = [&](POINT pt, int clicks) {
        ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, clicks));
        p.Settle();
    };
    auto trackPoint = [&](int row) {
        RECT r;
        tracks->GetRowRect(row, &r);
        return POINT{r.left + 20, (r.top + r.bottom) / 2};
    };
    auto discPoint = [&](int disc) {
        int row = 0;
        for (std::size_t i = 0; i < list->GetRows().size(); ++i) {
            const CComponentList::Row& r = list->GetRows()[i];
            if (r.kind == CComponentPane::kKindCd && r.sub == disc) {
                row = static_cast<int>(i) + 1;
            }
        }
        EXPECT_GT(row, 0) << disc;
        RECT r;
        list->GetRowRect(row, &r);
        return POINT{r.left + 40, (r.top + r.bottom) / 2};
    };
    // CD2 played from its row, then stopped: the changer's current disc.
    clickAt(discPoint(2), 2);
    ASSERT_TRUE(
        p.PumpUntil([&] { return cd->GetCurrentDisc() == 2 && cd->GetTrackCount(2) == 3; }, 15000));
    p.Settle();
    clickAt(Middle(view->GetTransportPanel()->GetButton(4).GetRect()), 1);
    ASSERT_TRUE(
        p.PumpUntil([&] { return cd->GetPlayState() == CComponent::kStateStopped; }, 15000));
    ASSERT_EQ(view->GetCurrentDisc(), 2);
    // Its track 3 picked; then CD1 shown and its track 2 picked.
    clickAt(trackPoint(3), 1);
    ASSERT_NE(cd->GetTrackWord(3, 2) & CComponent::kTrackSelected, 0);
    clickAt(discPoint(1), 1);
    ASSERT_EQ(view->GetCurrentDisc(), 1);
    ASSERT_EQ(tracks->GetDisc(), 1);
    EXPECT_EQ(cd->GetCurrentDisc(), 2);
    clickAt(trackPoint(2), 1);
    ASSERT_NE(cd->GetTrackWord(2, 1) & CComponent::kTrackSelected, 0);

    // ADD on the synchro page of the target side: the shown disc's track.
    CTransportPanel* buttons = view->GetTargetTransportPanel();
    ASSERT_EQ(buttons->IsButtonShown(23), 1);
    p.answers.box = {IDOK};
    clickAt(Middle(buttons->GetButton(23).GetRect()), 1);
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    std::vector<int> discs;
    reg->GetRegisteredSourceDiscs(cd, discs);
    EXPECT_EQ(discs, std::vector<int>{1});
    EXPECT_EQ(reg->GetPendingCount(1), 1);
    EXPECT_EQ(md->GetTrackCount(1), 1);
}

// A run ends early (the changer refuses its program) while the deck
// refuses its TOC: the read-back of the disc is kept, and an ADD is refused
// with the deck's reading message until the disc is read back.
TEST(DubbingWinSim, AnAddAfterAnEarlyEndWhoseReadBackFailedWaitsForTheDiscsTracks) {
    Program p;
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    view->SyncCurrentDiscs();
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    CTransportPanel* buttons = view->GetTargetTransportPanel();
    auto clickAt = [&](POINT pt) {
        ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 1));
        p.Settle();
    };
    auto pick = [&](int row) {
        RECT r;
        tracks->GetRowRect(row, &r);
        clickAt({r.left + 20, (r.top + r.bottom) / 2});
    };
    auto add = [&] { clickAt(Middle(buttons->GetButton(23).GetRect())); };
    ASSERT_EQ(buttons->IsButtonShown(23), 1);
    pick(2);
    p.answers.box = {IDOK};  // the synchro recording's announcement
    add();
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);

    p.system.simulator.SetRefusal(0x90, 0xDD, 0x0F);  // the changer's program step
    RefuseToc(p.system.simulator, true);
    p.answers.boxes.clear();
    clickAt(Middle(buttons->GetButton(19).GetRect()));  // Rec
    ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == 0 && !p.answers.boxes.empty(); }));
    p.Settle();
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.system.simulator.GetState().mdA.status[4], CComponent::kStateStopped);
    EXPECT_EQ(cd->IsDubbingActive(), 0);

    p.answers.boxes.clear();
    pick(2);
    p.answers.box = {IDOK};
    add();
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(63237));  // "The TOC information is being read."
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateIdle);

    RefuseToc(p.system.simulator, false);
    p.system.simulator.SetRefusal(0x90, 0xDD, 0);
    p.answers.boxes.clear();
    if ((cd->GetTrackWord(2, 1) & CComponent::kTrackSelected) == 0) {
        pick(2);
    }
    p.answers.box = {IDOK};
    add();
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(md->GetTrackCount(1), 1);
    EXPECT_EQ(reg->GetFirstNewTrack(), 1);
}

// No click reaches this: the Rec button leaves a run waiting after the
// last track alone (and the lists keep their discs meanwhile), so the
// operation itself is asked.
TEST(DubbingWinSim, RecordingWhileWaitingAfterTheLastTrackShowsTheCurrentDiscsFirst) {
    sim::Scenario s = CdAndBlankMd();
    sim::Disc second;
    second.slot = 2;
    second.seconds = {9, 8, 11};
    s.cdDiscs.push_back(second);
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CMdDeck* md = doc->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Settle();
    view->SyncCurrentDiscs();
    ASSERT_EQ(doc->GetCdPlayer()->GetCurrentDisc(), 1);
    view->SetCurrentDisc(2, CDiscWin::kDubbingSource);
    ASSERT_EQ(view->GetCurrentDisc(), 2);
    CRecRegistration* reg = doc->GetRecRegistration();
    RecRegistrationTestAccess::SetState(*reg, CRecRegistration::kStateAfterLastPause);
    view->GetTargetTransportPanel()->StartRecording(CRecRegistration::kStateAfterLastPause);
    RecRegistrationTestAccess::SetState(*reg, 0);
    EXPECT_EQ(view->GetCurrentDisc(), 1);
}

// The Recording Window's Rec on its manual page, after deck A played a
// track and was stopped there: the stop before the record standby makes the
// deck leave its track, so the first press stands by after the last track
// and Play records a new track there.
TEST(DubbingWinSim, TheFirstManualRecAfterPlayAndStopRecordsAfterTheLastTrack) {
    sim::Scenario s = CdAndBlankMd();
    s.mdA.discs[0].tracks = {{40, 0, "Morning", {}}, {50, 0, "Noon", {}}};
    s.mdA.discs[0].recordableS = 600;
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    view->SyncCurrentDiscs();
    auto press = [&](int code) { p.PressTarget(view, code); };
    auto deckIn = [&](int state) {
        return p.PumpUntil([&] { return md->GetPlayState() == state; }, 15000);
    };
    press(21);  // Manual
    press(2);   // Play
    ASSERT_TRUE(deckIn(CComponent::kStatePlaying));
    press(4);  // Stop
    ASSERT_TRUE(deckIn(CComponent::kStateStopped));
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetCurrentTrack() == 1; }));
    p.answers.boxes.clear();
    press(19);
    ASSERT_TRUE(deckIn(CComponent::kStateRecordPause));
    p.Settle();
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(md->GetPlayState(), CComponent::kStateRecordPause);
    EXPECT_EQ(md->GetCurrentTrack(), 0);
    press(2);  // Play releases the record standby
    ASSERT_TRUE(deckIn(CComponent::kStateRecording));
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetCurrentTrack() == 3; }));
    const sim::Scenario now = p.system.simulator.GetState();
    ASSERT_EQ(now.mdA.discs[0].tracks.size(), 3u);
    EXPECT_EQ(now.mdA.discs[0].tracks[0].seconds, 40u);
    EXPECT_EQ(now.mdA.discs[0].tracks[1].seconds, 50u);
    EXPECT_TRUE(p.answers.boxes.empty());
}

TEST(DubbingWinSim, TheTargetsCopyIsPastedInTheSingleWindow) {
    sim::Scenario s = CdAndBlankMd();
    s.mdA.discs[0].tracks.push_back({30, 0, "Morning", {}});
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    p.app.CreateSubWindow(0x104);
    ASSERT_NE(p.app.m_pSubWindow, nullptr);
    CDiscWin* single = p.app.m_pSubWindow->m_pView;
    ASSERT_NE(single, nullptr);
    COrvalisDoc* doc = p.app.GetDocument();
    CMdDeck* md = doc->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Settle();
    view->SyncCurrentDiscs();
    ASSERT_EQ(view->GetTargetCurrentDisc(), 1);
    // The target list's context menu, its Copy All chosen.
    const RECT list = view->GetTargetDisplayPanel()->GetListRect();
    int shown = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        ++shown;
        const UINT state = call.menu->GetMenuState(CDiscWin::kCmdCopyAllText, MF_BYCOMMAND);
        return (state & (MF_GRAYED | MF_DISABLED)) != 0 ? 0u : CDiscWin::kCmdCopyAllText;
    });
    gui::test::Click(view, Middle(list).x, Middle(list).y, true);
    gui::SetMenuScript(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->GetPopupSide(), 1);
    ASSERT_TRUE(p.PumpUntil([&] { return view->IsCopiedDiscValid(); }));
    EXPECT_TRUE(view->IsCopiedDiscValid());
    EXPECT_EQ(single->GetCopiedDisc().record, md->GetDiscDbIndex(1));
    EXPECT_TRUE(single->IsCopiedDiscValid());
}

// A run the user stops with Stop while the deck refuses its TOC: once the
// read-back is given up the deck's disc is shown as not read, and each ADD
// is refused with its message, so Rec records no registered track; once the
// TOC answers, ADD records after the run's tracks.
TEST(DubbingWinSim, AfterAStoppedRunWhoseReadBackWasGivenUpAddIsRefusedUntilTheDiscIsRead) {
    sim::Scenario s = CdAndBlankMd();
    // The second track long enough that the run is still recording it when
    // Stop is pressed, however slow the machine.
    s.cdDiscs[0].seconds = {8, 400, 6, 4};
    for (const char* title : {"Old 1", "Old 2", "Old 3"}) {
        s.mdA.discs[0].tracks.push_back({30, 0, title, {}});
    }
    Program p(s);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = p.OpenRecording();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.CdRead());
    COrvalisDoc* doc = p.app.GetDocument();
    CCdPlayer* cd = doc->GetCdPlayer();
    CMdDeck* md = doc->GetMdDeckA();
    CRecRegistration* reg = doc->GetRecRegistration();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetSlotEntry(1) != 0; }, 15000));
    p.Resize(800, 405);
    view->SyncCurrentDiscs();
    auto press = [&](int code) { p.PressTarget(view, code); };
    auto deck = [&] { return p.system.simulator.GetState().mdA.discs[0]; };
    auto titles = [&] {
        std::vector<std::string> out;
        for (const sim::MdTrack& t : deck().tracks) {
            out.push_back(t.titleA);
        }
        return out;
    };
    auto sent = [&] { return p.system.simulator.GetState().dubbing.received; };
    // The changer's tracks picked and ADD pressed; the texts of the boxes.
    auto add = [&](std::initializer_list<int> picked) {
        p.Select(cd, 1, picked);
        p.answers.boxes.clear();
        p.answers.box = {IDOK, IDOK};
        press(23);
        std::vector<std::string> texts;
        for (const auto& box : p.answers.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    };

    add({1, 2});
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    press(19);  // Rec
    ASSERT_TRUE(p.PumpUntil(
        [&] {
            return reg->GetState() == CRecRegistration::kStateRecording &&
                   md->GetCurrentTrack() == 5 && deck().tracks.size() == 5 &&
                   deck().tracks.back().seconds >= 3;
        },
        120000))
        << "the window never showed the second track recording a few seconds in";
    RefuseToc(p.system.simulator, true);
    p.answers.boxes.clear();
    ASSERT_TRUE(wintest::PressStopDuringRun(p, view)) << "Stop was never taken";
    ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == 0; }, 30000))
        << "the registration did not end at Stop";
    p.Settle();
    const std::vector<std::string> stopped = titles();
    ASSERT_EQ(stopped.size(), 5u);
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(reg->GetList(1), nullptr);
    const std::size_t steps = sent().size();

    const std::vector<std::vector<std::string>> boxes = {add({3}), add({3}), add({3})};
    // The ADD that gives the read-back up says so once.
    EXPECT_EQ(boxes,
              (std::vector<std::vector<std::string>>{{Text(63237)}, {Text(63218)}, {Text(63243)}}));
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateIdle);
    EXPECT_EQ(reg->GetList(1), nullptr);
    EXPECT_EQ(md->GetSlotState(1), CComponent::kSlotUnread);
    EXPECT_EQ(md->GetTrackCount(1), 0);
    // Rec without a registration only puts the deck into record standby.
    press(19);
    p.Settle();
    press(4);
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetPlayState() == CComponent::kStateStopped; }));
    p.Settle();
    EXPECT_EQ(titles(), stopped);
    EXPECT_EQ(sent().size(), steps);

    RefuseToc(p.system.simulator, false);
    EXPECT_TRUE(add({3}).empty());
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(md->GetSlotState(1), CComponent::kSlotRead);
    EXPECT_EQ(reg->GetFirstNewTrack(), 6);
    press(19);
    ASSERT_TRUE(p.PumpUntil([&] { return reg->GetState() == 0; }, 120000));
    p.Settle();
    std::vector<std::string> expected = stopped;
    expected.push_back("Three");
    EXPECT_EQ(titles(), expected);
    ASSERT_EQ(sent().size(), steps + 1);
    EXPECT_EQ(sent().back().track, 3);
    EXPECT_EQ(md->GetTrackCount(1), 6);
}

}  // namespace
