// The caption row against the simulated component system: an MD disc
// title typed in the row reaches the deck; a disc the deck has not loaded,
// a pending undo answered No and the disc-name warning cancelled change
// nothing; a PC CD with a data track is refused for dubbing; a CD dropped
// on MD deck A registers its tracks, announcing synchro recording once; a
// disc dropped on MD deck B readies the recording and cues the source; and
// the disc dropped on the window's ERASE button opens the Erase dialog.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/core/messages.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/ui/ui_test_support.h"
#include "tests/windows/panel_rig.h"
#include "ui/list_pane_owner.h"
#include "ui/ui_app.h"
#include "windows/caption_pane.h"
#include "windows/disc_panel.h"
#include "windows/transport_panel.h"

namespace {

// MD deck A with one titled disc of three tracks.
sim::Scenario OneMd() {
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

// A changer CD of four tracks and a deck A disc with room for them.
sim::Scenario CdAndMd() {
    sim::Scenario s = OneMd();
    s.mdA.discs[0].recordableS = 4000;
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200, 312};
    s.cdDiscs.push_back(cd);
    return s;
}

// The program's document on the simulated bus, served to the rows; it
// keeps the hints, answers the disc-name warning and records the dialogs
// the windows ask for.
struct System : simtest::SimLink, CUiApp, CDocView {
    explicit System(sim::Scenario scenario) : SimLink(std::move(scenario)) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        doc.AddView(this);
        SetUiApp(this);
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            if (duringBox) {
                duringBox();
            }
            if (answers.empty()) {
                return static_cast<int>(IDOK);
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~System() override {
        gui::SetMessageBoxScript(nullptr);
        SetUiApp(nullptr);
        doc.RemoveView(this);
    }
    COrvalisDoc* GetDocument() const override { return const_cast<COrvalisDoc*>(&doc); }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    int RunDiscNameWarning() override {
        ++warnings;
        return warningAnswer;
    }
    int RunPanelDialog(UINT idd, const PanelDialogArgs& args) override {
        dialogs.push_back({static_cast<int>(idd), args.deckCode});
        return IDCANCEL;
    }
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint != nullptr) {
            hints.push_back({hint->target, hint->code, hint->value});
        }
    }
    // The units' reports reach the document as the main frame hands them on.
    void Listen() {
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        driver.SetNotifyMode(1);
    }
    bool HasHint(int target, int code, int value) const {
        for (const auto& h : hints) {
            if (h == std::vector<int>{target, code, value}) {
                return true;
            }
        }
        return false;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& b : boxes) {
            n += b == text ? 1 : 0;
        }
        return n;
    }

    COrvalisDoc doc;
    msg::QueueTarget main{[this](UINT m, WPARAM w, LPARAM l) {
        if (m == WM_USER) {
            COrvalisDoc::DispatchNotification([this] { return &doc; }, w, l);
        }
        return LRESULT{0};
    }};
    std::vector<std::vector<int>> hints;
    std::vector<std::string> boxes;
    std::deque<int> answers;
    // What the desktop does while a box is up.
    std::function<void()> duringBox;
    int warnings = 0;
    int warningAnswer = IDOK;
    std::vector<std::vector<int>> dialogs;
};

// The window around a row: what the row asks of it is recorded.
class Host : public uitest::Canvas, public CListPaneOwner {
public:
    Host() : uitest::Canvas(420, 80) {}
    BOOL IsViewHidden() const override { return FALSE; }
    UINT_PTR* AnimationTimerSlot(int) override { return &timer; }
    void SetListWriteFlag(BYTE) override {}
    void SetTitleWriteFlag(BYTE) override {}
    void SetDragCursorState(int) override {}
    void UpdateCursor() override {}
    void ResetLists(int, int) override {}
    int GetNameMode(int) override { return CCaptionPane::kNameSecond; }
    void UpdateTransportButtons(int side) override { transport.push_back(side); }
    BOOL IsSynchroAnnounced() const override { return announced; }
    void SetSynchroAnnounced(BOOL on) override { announced = on; }
    int GetTargetUnit() override { return targetUnit; }
    void OpenEraseDialog(int) override {}
    CItemPane* GetSourceItemPane() override { return nullptr; }
    void ShowDropFeedback(int, int, BOOL, int) override {}

    UINT_PTR timer = 0xFFFF;
    BOOL announced = FALSE;
    int targetUnit = 1;
    std::vector<int> transport;
};

struct Shown {
    explicit Shown(int kind, int flags = 0x104) : row(kind, &host, flags) {
        row.SetRect(10, 20, 400, 51);
        row.SetNameModeSecond();
    }
    void Click() {
        const RECT& t = row.GetTitleRect();
        row.OnRowPress(0, t.left + 20, t.top + 10);
    }
    Host host;
    CCaptionPane row;
};

std::string Text(UINT id) {
    return res::LoadString(id);
}

TEST(CaptionPaneSim, AnMdDiscTitleTypedInTheRowReachesTheDeck) {
    System system(OneMd());
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    Shown shown(CComponentPane::kKindMd);
    ASSERT_EQ(shown.row.GetDisc(), deck->GetCurrentDisc());
    shown.Click();
    ASSERT_NE(shown.row.GetEditor(), nullptr);
    EXPECT_TRUE(shown.row.GetEditor()->IsEditable());
    EXPECT_EQ(shown.row.GetEditor()->GetWindowText(), "Disc");
    shown.row.GetEditor()->SetWindowText("Renamed");
    system.hints.clear();
    shown.row.EndEdit(1, 0);
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(system.simulator.GetState().mdA.discs.at(0).titleA, "Renamed");
    std::string title;
    deck->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "Renamed");
    EXPECT_TRUE(system.HasHint(20, 105, 2));
    EXPECT_TRUE(system.HasHint(21, 21, 0));
    EXPECT_TRUE(system.boxes.empty());
}

TEST(CaptionPaneSim, APendingUndoIsKeptUnlessTheUserAgrees) {
    struct Case {
        int answer;
        bool edits;
    };
    // A suppressed box (-1) is no consent.
    const Case cases[] = {{IDNO, false}, {-1, false}, {IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        System system(OneMd());
        CMdDeck* deck = system.doc.GetMdDeckA();
        ASSERT_NE(deck, nullptr);
        ASSERT_EQ(deck->MoveTrack(1, 3), 0);
        ASSERT_NE(deck->HasUndo(), 0);
        const int undo = deck->HasUndo();
        Shown shown(CComponentPane::kKindMd);
        system.answers = {c.answer};
        shown.Click();
        ASSERT_EQ(system.boxes, std::vector<std::string>{Text(63262)});
        EXPECT_EQ(shown.row.GetEditor() != nullptr, c.edits);
        EXPECT_EQ(system.simulator.GetState().mdA.discs.at(0).titleA, "Disc");
        if (c.edits) {
            // The title went back unchanged, which ends the undo.
            EXPECT_EQ(deck->HasUndo(), 0);
            EXPECT_EQ(shown.host.transport, std::vector<int>{CListPaneOwner::kSourceSide});
        } else {
            EXPECT_EQ(deck->HasUndo(), undo);
            EXPECT_TRUE(shown.host.transport.empty());
        }
        shown.row.CancelEdit();
    }
}

// Yes to the undo question: the editor then has the keyboard, although the
// box handed the activation back to its own parent (the main bar) once it
// was gone.
TEST(CaptionPaneSim, AfterYesToTheUndoQuestionTheEditorHasTheKeyboard) {
    System system(OneMd());
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->MoveTrack(1, 3), 0);
    ASSERT_NE(deck->HasUndo(), 0);
    Shown shown(CComponentPane::kKindMd);
    shown.host.SetForegroundWindow();
    uitest::Canvas mainBar(120, 40);
    QPointer<Wnd> bar(&mainBar);
    system.duringBox = [bar] {
        // The box's parent takes the activation and its focus back after
        // the box closes.
        QTimer::singleShot(0, bar.data(), [bar] {
            if (bar) {
                bar->SetForegroundWindow();
                bar->SetFocus();
            }
        });
    };
    system.answers = {IDYES};
    shown.Click();
    ASSERT_EQ(system.boxes, std::vector<std::string>{Text(63262)});
    CTitleEdit* editor = shown.row.GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(
        realwait::PumpUntil([&] { return Wnd::GetFocus() == editor && editor->hasFocus(); }, 3000));
    system.duringBox = nullptr;
    // What is typed next is the title.
    editor->SetSel(0, -1);
    gui::test::Key(editor, 0, "Z");
    EXPECT_EQ(editor->GetWindowText(), "Z");
    shown.row.CancelEdit();
}

TEST(CaptionPaneSim, ADiscTheDeckHasNotLoadedIsNotEdited) {
    // A two-disc deck that has read disc 2, then loads disc 1 before the
    // row follows.
    sim::Scenario s = OneMd();
    s.mdA.info[1] = 2;
    s.mdA.status[1] = 2;
    sim::MdDisc first = s.mdA.discs[0];
    first.titleA = "First";
    s.mdA.discs[0].slot = 2;
    s.mdA.discs.push_back(first);
    System system(s);
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->GetCurrentDisc(), 2);
    Shown shown(CComponentPane::kKindMd);
    ASSERT_EQ(shown.row.GetDisc(), 2);
    system.Listen();
    ASSERT_TRUE(system.simulator.MdChangeDisc(0xB0, 1, sim::MdAfterChange::kStop));
    ASSERT_TRUE(realwait::PumpUntil([&] { return deck->GetCurrentDisc() == 1; }, 8000));
    std::string title;
    deck->GetDiscTitle(CComponent::kTitleA, title, 2);
    ASSERT_EQ(title, "Disc");
    system.boxes.clear();
    shown.Click();
    EXPECT_EQ(system.boxes, std::vector<std::string>{Text(61247)});
    EXPECT_EQ(shown.row.GetEditor(), nullptr);
    EXPECT_EQ(shown.row.GetEditLine(), CCaptionPane::kNoLine);
}

// Deck A changing its disc bars the window's caption row as it bars the
// lists: the open edit goes unwritten, and what was typed reaches neither
// the disc that left nor the one that came.
TEST(CaptionPaneSim, ADiscChangeBarsTheWindowsCaptionRowAsItBarsTheLists) {
    sim::Scenario slow = OneMd();
    slow.mdA.changeMs = 6000;
    System system(slow);
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    system.Listen();
    panelrig::TestSourceList source;
    panelrig::Rig rig(CComponentPane::kKindMd, 0x104, &source, false);
    // The window joins the document's views, as its frame has it do.
    rig.view->OnInitialUpdate();
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    ASSERT_NE(panel, nullptr);
    CCaptionPane* row = panel->GetCaptionPane();
    ASSERT_NE(row, nullptr);
    const RECT& t = row->GetTitleRect();
    const POINT at{t.left + 20, t.top + 10};
    ASSERT_TRUE(gui::test::UserClicks(rig.view, at.x, at.y, 1));
    ASSERT_TRUE(realwait::PumpUntil([&] { return row->GetEditor() != nullptr; }, 8000));
    ASSERT_TRUE(row->GetEditor()->IsEditable());
    row->GetEditor()->SetWindowText("Typed meanwhile");

    // Another disc into the one-disc deck, in the same slot: the edit open
    // when the change starts goes unwritten.
    sim::MdDisc arriving = system.simulator.GetState().mdA.discs.at(0);
    arriving.titleA = "Arrived";
    arriving.tracks = {{150, 0, "Elsewhere", {}}};
    ASSERT_TRUE(system.simulator.MdExchangeDisc(0xB0, arriving));
    ASSERT_TRUE(realwait::PumpUntil([&] { return system.HasHint(3, 24, 0); }, 8000));
    EXPECT_EQ(row->GetEditor(), nullptr);
    EXPECT_EQ(row->IsEditingAllowed(), 0);
    // A press meanwhile shows the title read-only at most.
    ASSERT_TRUE(gui::test::UserClicks(rig.view, at.x, at.y, 1));
    if (CTitleEdit* editor = row->GetEditor()) {
        EXPECT_FALSE(editor->IsEditable());
        gui::test::Key(editor, 0, "x");
        EXPECT_EQ(editor->GetWindowText().find('x'), std::string::npos);
    }
    ASSERT_TRUE(realwait::PumpUntil(
        [&] {
            return system.HasHint(3, 24, 1) && deck->GetSlotState(1) == CComponent::kSlotRead &&
                   deck->GetTrackCount(0) == 1;
        },
        8000));
    EXPECT_EQ(row->IsEditingAllowed(), 1);
    row->EndEdit(1, 0);
    EXPECT_EQ(system.simulator.GetState().mdA.discs.at(0).titleA, "Arrived");
    EXPECT_TRUE(system.boxes.empty());
}

TEST(CaptionPaneSim, TheDiscNameWarningComesUntilItIsSilenced) {
    struct Case {
        int flag;
        int answer;
        int warnings;
        bool edits;
    };
    const Case cases[] = {
        {0, IDCANCEL, 1, false}, {0, -1, 1, false}, {0, IDOK, 1, true}, {1, IDCANCEL, 0, true}};
    sim::Scenario s = OneMd();
    // A model the program does not list reads the deck's long record, which
    // tells of its group capability.
    s.model = "QX-Z900";
    s.mdA.info[6] |= 0x20;
    System system(s);
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(deck->IsSingleDeckIdle());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.answer);
        deck->SetDiscNameWarnFlag(c.flag);
        system.warnings = 0;
        system.warningAnswer = c.answer;
        Shown shown(CComponentPane::kKindMd);
        shown.Click();
        EXPECT_EQ(system.warnings, c.warnings);
        EXPECT_EQ(shown.row.GetEditor() != nullptr, c.edits);
        shown.row.CancelEdit();
    }
}

TEST(CaptionPaneSim, APcCdWithADataTrackIsNotRegistered) {
    constexpr int kFps = cdaudio::kFramesPerSecond;
    auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
    drive->InsertDisc({{20 * kFps, false}, {30 * kFps, true}}, false);
    cdaudio::SetDriveSource([drive] { return drive; });
    {
        sim::Scenario s = sim::Builtin("QX-A190");
        s.mdA = OneMd().mdA;
        System system(s);
        CPcCdDrive* pc = system.doc.GetPcCdDrive();
        CMdDeck* md = system.doc.GetMdDeckA();
        ASSERT_TRUE(pc != nullptr && md != nullptr);
        Shown shown(CComponentPane::kKindPcCd);
        const int tracks = md->GetTrackCount(0);
        shown.row.DropDisc(pc, md, pc->GetCurrentDisc(), md->GetCurrentDisc());
        EXPECT_EQ(system.boxes, std::vector<std::string>{Text(63182)});
        EXPECT_EQ(system.doc.GetRecRegistration()->GetState(), CRecRegistration::kStateIdle);
        EXPECT_EQ(md->GetTrackCount(0), tracks);
    }
    cdaudio::SetDriveSource({});
}

TEST(CaptionPaneSim, ACdDroppedOnDeckARegistersItsTracksAndAnnouncesSynchroOnce) {
    System system(CdAndMd());
    CCdPlayer* cd = system.doc.GetCdPlayer();
    CMdDeck* md = system.doc.GetMdDeckA();
    ASSERT_TRUE(cd != nullptr && md != nullptr);
    ASSERT_TRUE(
        realwait::PumpUntil([&] { return cd->GetTrackCount(cd->GetCurrentDisc()) == 4; }, 8000));
    Shown shown(CComponentPane::kKindCd);
    shown.host.targetUnit = md->GetCurrentDisc();
    const int before = md->GetTrackCount(0);

    // Drops that are no dubbing do nothing.
    shown.row.OnDiscDrop({CDragTracker::kZoneCaption, 0, md, {30, 30}});
    shown.row.OnDiscDrop({CDragTracker::kZoneTrackList, 3, cd, {30, 30}});
    EXPECT_TRUE(system.boxes.empty());
    EXPECT_FALSE(shown.host.announced);

    system.hints.clear();
    shown.row.OnDiscDrop({CDragTracker::kZoneCaption, 1, md, {30, 30}});
    EXPECT_EQ(system.Count(Text(63163)), 1);
    EXPECT_TRUE(shown.host.announced);
    EXPECT_EQ(shown.host.transport, std::vector<int>{CListPaneOwner::kTargetSide});
    ASSERT_EQ(system.doc.GetRecRegistration()->GetState(), CRecRegistration::kStateRegistered);
    EXPECT_EQ(md->GetTrackCount(0), before + 4);
    EXPECT_TRUE(system.HasHint(20, 10, 0));
    EXPECT_TRUE(system.HasHint(20, 1, 22));

    // Right after, the mark is still set: no second announcement.
    shown.row.OnDiscDrop({CDragTracker::kZoneTrackList, 2, md, {30, 30}});
    EXPECT_EQ(system.Count(Text(63163)), 1);

    // A target that takes no disc names code 1.
    system.boxes.clear();
    ASSERT_NE(system.doc.GetAudioFileDeck(), nullptr);
    shown.row.DropDisc(cd, system.doc.GetAudioFileDeck(), 1, 1);
    std::string refused;
    system.doc.GetAudioFileDeck()->GetErrorText(1, refused);
    EXPECT_EQ(system.boxes, std::vector<std::string>{refused});
}

TEST(CaptionPaneSim, ADiscDroppedOnDeckBReadiesTheRecordingAndCuesTheSource) {
    sim::Scenario s = CdAndMd();
    s.units |= sim::kUnitMdB;
    s.mdB = s.mdA;
    s.mdB.discs[0].titleA = "Deck B";
    System system(s);
    CCdPlayer* cd = system.doc.GetCdPlayer();
    CMdDeck* mdB = system.doc.GetMdDeckB();
    ASSERT_TRUE(cd != nullptr && mdB != nullptr);
    ASSERT_TRUE(
        realwait::PumpUntil([&] { return cd->GetTrackCount(cd->GetCurrentDisc()) == 4; }, 8000));
    system.Listen();
    int function = 255;
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunctionAndWait(0, function), 0);
    Shown shown(CComponentPane::kKindCd);
    system.hints.clear();
    shown.row.DropDisc(cd, mdB, cd->GetCurrentDisc(), system.doc.GetMdDeckA()->GetCurrentDisc());
    EXPECT_TRUE(system.boxes.empty()) << (system.boxes.empty() ? "" : system.boxes[0]);
    EXPECT_TRUE(
        realwait::PumpUntil([&] { return system.simulator.GetState().mdA.status[4] == 22; }, 5000));
    // The source stopped and cued to the disc's first track.
    EXPECT_TRUE(
        realwait::PumpUntil([&] { return system.simulator.GetState().cd.playState == 18; }, 5000));
    const sim::Scenario state = system.simulator.GetState();
    EXPECT_EQ(state.cd.playState, 18);
    EXPECT_EQ(state.cd.track, 1);
    EXPECT_TRUE(system.HasHint(4, 10, 0));
    EXPECT_TRUE(system.HasHint(4, 1, 22));
}

TEST(CaptionPaneSim, TheDiscDroppedOnTheErasingButtonsOpensTheEraseDialog) {
    System system(OneMd());
    CMdDeck* md = system.doc.GetMdDeckA();
    ASSERT_NE(md, nullptr);
    panelrig::Rig rig(CComponentPane::kKindMd);
    CDiscPanel* display = rig.view->GetDisplayPanel();
    CTransportPanel* transport = rig.view->GetTransportPanel();
    ASSERT_TRUE(display != nullptr && transport != nullptr);
    CCaptionPane* row = display->GetCaptionPane();
    ASSERT_NE(row, nullptr);
    const RECT erase = transport->GetButton(CTransportPanel::kCodeErase).GetRect();
    const POINT on{(erase.left + erase.right) / 2, (erase.top + erase.bottom) / 2};
    ASSERT_TRUE(transport->IsPointOnButton(on, CTransportPanel::kCodeErase));

    // Another component's button, or a point beside the buttons, opens nothing.
    row->OnDiscDrop({CDragTracker::kZoneTransport, 17, system.doc.GetCdPlayer(), on});
    row->OnDiscDrop({CDragTracker::kZoneTransport, 5, md, {2, 2}});
    EXPECT_TRUE(system.dialogs.empty());
    row->OnDiscDrop({CDragTracker::kZoneTransport, 17, md, on});
    EXPECT_EQ(system.dialogs, (std::vector<std::vector<int>>{{104, 3}}));
}

}  // namespace
