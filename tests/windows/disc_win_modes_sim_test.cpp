// The Sub Window following the simulated system: view-mode hints switch the
// function only when asked to; the system's function switches rebind the
// window (an input without a component becomes the OTHERS input); the
// buttons follow the units' own reports; REPEAT chosen twice sends one
// request; the title editors' commands end, move on and cancel, and a paste
// into one outlives a switch to the tuner under it; titles
// copied from one disc paste into another, but not once the copied record
// was deleted; pictures before and after a switch to the File Media view.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/doc_view.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/app/app_test_support.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "ui/frame_animation.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_track_panel.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/jacket_view.h"
#include "windows/source_panel.h"
#include "windows/source_tree_pane.h"
#include "ui/tips_wnd.h"
#include "platform/gui/font.h"
#include "windows/transport_panel.h"

namespace {

using namespace apptest;

sim::Scenario OnCd() {
    sim::Scenario s = ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;
    for (int slot : {1, 2, 3}) {
        sim::Disc cd;
        cd.slot = slot;
        cd.title = slot == 1 ? "Harbour Lights" : "Night Train";
        cd.seconds = slot == 1   ? std::vector<unsigned>{185, 240, 200}
                     : slot == 2 ? std::vector<unsigned>{300, 210, 190}
                                 : std::vector<unsigned>(30, 100);
        s.cdDiscs.push_back(cd);
    }
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Morning Mix";
    md.recordableS = 600;
    for (const char* title : {"Sunrise", "Coffee", "Bus"}) {
        md.tracks.push_back({200, 0, title, {}});
    }
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// Requests of the program to a unit with an opcode, after record `from`.
std::size_t Requests(SimSystem& system, std::uint8_t address, std::uint8_t opcode,
                     std::size_t from) {
    const auto& records = system.simulator.Log().Records();
    std::size_t n = 0;
    for (std::size_t i = from; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
            r.bytes[3] == address && r.bytes[4] == opcode) {
            ++n;
        }
    }
    return n;
}

// Requests, once `count` of them came: the input selection awaits no answer.
std::size_t AwaitRequests(SimSystem& system, std::uint8_t address, std::uint8_t opcode,
                          std::size_t from, std::size_t count) {
    system.AwaitCount(
        [=](const sim::FrameRecord& r) {
            return r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
                   r.bytes[3] == address && r.bytes[4] == opcode;
        },
        count, from);
    return Requests(system, address, opcode, from);
}

struct Program : wintest::Program {
    Program() : wintest::Program(OnCd()) {}
    std::size_t Mark() { return system.simulator.Log().Records().size(); }
    void ViewMode(int mode, int extra) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = 100;
        hint.value = mode;
        hint.extra[0] = extra;
        app.GetDocument()->UpdateAllViews(nullptr, 1, &hint);
        Settle();
    }
    // A user's press on the repeat label's arrow, and the mode chosen from
    // the menu it opens; false when no menu opened.
    bool ChooseRepeat(CDiscWin* view, UINT command) {
        const RECT arrow = view->GetSourcePanel()->GetRepeatArrowRect();
        int menus = 0;
        gui::SetMenuScript([&](const gui::MenuTrackCall&) {
            ++menus;
            return command;
        });
        EXPECT_TRUE(gui::test::UserClicks(view, (arrow.left + arrow.right) / 2,
                                          (arrow.top + arrow.bottom) / 2, 1));
        gui::SetMenuScript(nullptr);
        return menus == 1;
    }
    // A user's right click on the window's list, and the command chosen from
    // the text popup it brings (0 none); what the popup offered, in the
    // order Save CSV, Copy, Paste, or nothing when no popup opened.
    // meanwhile runs while the popup is open.
    std::vector<bool> ChooseText(CDiscWin* view, UINT command,
                                 const std::function<void()>& meanwhile = {}) {
        const RECT list = view->GetDisplayPanel()->GetListRect();
        std::vector<bool> offered;
        gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
            for (UINT id :
                 {CDiscWin::kCmdSaveCsv, CDiscWin::kCmdCopyAllText, CDiscWin::kCmdPasteAllText}) {
                offered.push_back((call.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0);
            }
            if (meanwhile) {
                meanwhile();
            }
            return command;
        });
        gui::test::Click(view, (list.left + list.right) / 2, list.top + 8, true);
        gui::SetMenuScript(nullptr);
        return offered;
    }
    CDiscWin* OpenCd() {
        CDiscWin* view = PressToolbar(COrvalisView::kRowCd);
        EXPECT_NE(view, nullptr);
        CComponent* cd = app.GetDocument()->GetCdPlayer();
        EXPECT_TRUE(PumpUntil(
            [&] { return cd->GetSlotState(cd->GetCurrentDisc()) == CComponent::kSlotRead; }));
        return view;
    }
};

constexpr std::uint8_t kSelectInput = 0x50;

// In the default window every source list's name reads whole: a name too
// wide for the column is cut with an ellipsis, and the pointer resting on
// it shows it whole in the list's tip; a short name has no tip.
void ExpectNamesReadable(CDiscWin* view, CItemPane* list, CTipsWnd* (*tipsOf)(CItemPane*),
                         const char* picture, int* cutSeen) {
    Font font;
    font.CreateFont(14, 400, false, false, "Arial");
    int first = 0;
    int last = 0;
    list->GetVisibleRange(&first, &last);
    bool saved = false;
    for (int row = first; row <= last; ++row) {
        const ListItem* it = list->GetItem(list->FindItemByRow(row));
        if (it == nullptr || it->text.empty()) {
            continue;
        }
        SCOPED_TRACE(it->text);
        RECT r{};
        list->GetRowRect(row, &r);
        // Over the row's text, right of its icon and connectors.
        const int x = std::min(r.right - 4, r.left + 7 * it->level + 30);
        gui::test::MouseMove(view, x, (r.top + r.bottom) / 2, false);
        gui::test::Pump();
        const int width = font.Advance(QString::fromStdString(it->text));
        CTipsWnd* tips = tipsOf(list);
        const bool tipShown = tips != nullptr && tips->IsWindowVisible() && tips->GetHotTip() >= 0;
        if (width > 40) {
            ASSERT_TRUE(tipShown);
            EXPECT_EQ(tips->GetTipText(tips->GetHotTip()), it->text);
            ++*cutSeen;
            if (!saved) {
                saved = true;
                EXPECT_FALSE(testpictures::Save(view->grab().toImage(), picture).isEmpty());
            }
        } else if (width < 24) {
            EXPECT_FALSE(tipShown);
        }
    }
    gui::test::MouseMove(view, view->width() - 20, view->height() - 20, false);
    gui::test::Pump();
}

TEST(DiscWinModesSim, EverySourceListsNamesReadWholeOrInTheirTips) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    p.Settle();
    CSourcePanel* source = view->GetSourcePanel();
    ASSERT_NE(source, nullptr);
    int cut = 0;
    ExpectNamesReadable(
        view, source->GetComponentList(),
        [](CItemPane* l) { return static_cast<CComponentList*>(l)->GetTips(); },
        "component-list-tip", &cut);
    EXPECT_GE(cut, 3);  // TUNER, ANALOG, OPTICAL
    EXPECT_FALSE(testpictures::Save(view->BackBuffer().copy(view->rect()), "component-list-names")
                     .isEmpty());

    // The Disc Library's media list.
    p.ViewMode(2, 0);
    ASSERT_EQ(view->GetViewMode(), 2);
    p.Settle();
    cut = 0;
    ExpectNamesReadable(
        view, source->GetMediaList(),
        [](CItemPane* l) { return static_cast<CSourceTreePane*>(l)->GetNameTips(); },
        "media-list-tip", &cut);
    EXPECT_GE(cut, 1);
    EXPECT_FALSE(
        testpictures::Save(view->BackBuffer().copy(view->rect()), "media-list-names").isEmpty());

    // The File Media tree.
    p.ViewMode(1, 1);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 10; }));
    p.Settle();
    cut = 0;
    ExpectNamesReadable(
        view, source->GetFileMediaTree(),
        [](CItemPane* l) { return static_cast<CSourceTreePane*>(l)->GetNameTips(); },
        "file-media-tree-tip", &cut);
    EXPECT_GE(cut, 1);
    EXPECT_FALSE(testpictures::Save(view->BackBuffer().copy(view->rect()), "file-media-tree-names")
                     .isEmpty());
}

TEST(DiscWinModesSim, ViewModeHintsSwitchTheFunctionOnlyWhenAskedTo) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(
        testpictures::Save(view->BackBuffer().copy(view->rect()), "disc-win-component-view")
            .isEmpty());

    // Extra 0: only the view mode changes.
    std::size_t from = p.Mark();
    p.ViewMode(1, 0);
    EXPECT_EQ(view->GetViewMode(), 1);
    EXPECT_EQ(view->GetKind(), 0);
    EXPECT_EQ(Requests(p.system, 0xC0, kSelectInput, from), 0u);
    p.ViewMode(0, 0);
    EXPECT_EQ(view->GetViewMode(), 0);

    // Extra 1: the system selects File Media, and its report rebinds.
    from = p.Mark();
    p.ViewMode(1, 1);
    EXPECT_EQ(AwaitRequests(p.system, 0xC0, kSelectInput, from, 1), 1u);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 10; }));
    EXPECT_EQ(view->GetViewMode(), 1);
    EXPECT_EQ(view->GetViewCode(), 11);
    EXPECT_EQ(view->GetReturnKind(), 0);
    ASSERT_NE(view->GetTransportPanel(), nullptr);
    p.Settle();
    EXPECT_FALSE(
        testpictures::Save(view->BackBuffer().copy(view->rect()), "disc-win-file-media-view")
            .isEmpty());

    // Back with extra 1: to the return kind.
    from = p.Mark();
    p.ViewMode(0, 1);
    EXPECT_EQ(AwaitRequests(p.system, 0xC0, kSelectInput, from, 1), 1u);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 0; }));
    EXPECT_EQ(view->GetViewMode(), 0);

    // The Disc Library rebuilds the window with its own display panel; the
    // main bar's hint reaches the Sub Window alone.
    from = p.Mark();
    p.bar->SwitchViewMode(1);
    p.Settle();
    EXPECT_EQ(view->GetViewMode(), 2);
    EXPECT_NE(dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel()), nullptr);
    EXPECT_EQ(Requests(p.system, 0xC0, kSelectInput, from), 0u);
    p.ViewMode(0, 0);
    EXPECT_EQ(view->GetViewMode(), 0);
    EXPECT_EQ(dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel()), nullptr);
    EXPECT_EQ(view->GetKind(), 0);
}

TEST(DiscWinModesSim, FunctionSwitchesRebindTheWindowAndAnInputWithoutWindowIsTheOthers) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    CSystemUnit* unit = p.app.GetDocument()->GetSystemUnit();
    ASSERT_EQ(view->GetOtherInput(), CDiscWin::kNoKind);

    unit->SelectFunction(1);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 1; }));
    EXPECT_EQ(view->GetViewCode(), 3);
    ASSERT_NE(view->GetTransportPanel(), nullptr);

    // ANALOG has no window of its own: no buttons, and OTHERS opens it.
    unit->SelectFunction(5);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 5; }));
    EXPECT_EQ(view->GetViewCode(), CDiscWin::kViewCodeOther);
    EXPECT_EQ(view->GetOtherInput(), 5);
    EXPECT_EQ(view->GetTransportPanel(), nullptr);
    EXPECT_NE(view->GetDisplayPanel(), nullptr);
    EXPECT_EQ(p.bar->OthersInput(), 5);

    unit->SelectFunction(0);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 0; }));
    EXPECT_NE(view->GetTransportPanel(), nullptr);
    EXPECT_EQ(view->GetOtherInput(), 5);
}

TEST(DiscWinModesSim, TheButtonsFollowTheUnitsReportsAndRepeatTwiceSendsOneRequest) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    CComponent* cd = p.app.GetDocument()->GetCdPlayer();
    // Played from elsewhere: the PLAY button lights with the report alone.
    ASSERT_EQ(cd->Play(), 0);
    ASSERT_TRUE(p.PumpUntil([&] {
        return view->GetTransportPanel() != nullptr &&
               view->GetTransportPanel()->GetButton(2).IsChecked();
    }));
    ASSERT_EQ(cd->Stop(), 0);
    ASSERT_TRUE(p.PumpUntil([&] { return !view->GetTransportPanel()->GetButton(2).IsChecked(); }));

    ASSERT_EQ(cd->GetPlayModeBits02(), 0);
    std::size_t from = p.Mark();
    ASSERT_TRUE(p.ChooseRepeat(view, CDiscWin::kCmdRepeat));
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetPlayModeBits02() == 1; }));
    ASSERT_TRUE(p.ChooseRepeat(view, CDiscWin::kCmdRepeat));
    p.Settle();
    EXPECT_EQ(Requests(p.system, 0x90, 0xC7, from), 1u);
    // REPEAT OFF sends again.
    ASSERT_TRUE(p.ChooseRepeat(view, CDiscWin::kCmdRepeatOff));
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetPlayModeBits02() == 0; }));
    EXPECT_EQ(Requests(p.system, 0x90, 0xC7, from), 2u);
}

TEST(DiscWinModesSim, TheTitleEditorsCommandsEndMoveOnAndCancel) {
    Program p;
    ASSERT_TRUE(p.started);
    p.app.GetDocument()->GetSystemUnit()->SelectFunction(1);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 1; }));
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    p.Settle();
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(tracks, nullptr);
    auto title = [&](int track) {
        std::string text;
        md->GetTrackTitle(CComponent::kTitleA, track, text, md->GetCurrentDisc());
        return text;
    };
    ASSERT_EQ(title(1), "Sunrise");
    // A user's press on the first track's title opens its editor.
    const auto pressTitle = [&] {
        RECT r;
        tracks->GetRowTitleRect(1, &r);
        EXPECT_TRUE(gui::test::UserClicks(view, r.left + 10, (r.top + r.bottom) / 2, 1));
        return p.PumpUntil([&] { return tracks->GetEditor() != nullptr; });
    };
    const auto key = [&](int vk, const char* text, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(tracks->GetEditor(), nullptr);
        gui::test::Key(tracks->GetEditor(), vk, text, mods);
    };

    // Esc: the edit goes, nothing is written.
    ASSERT_TRUE(pressTitle());
    tracks->GetEditor()->SetWindowText("Dawn");
    key(VK_ESCAPE, "\x1b");
    EXPECT_TRUE(p.PumpUntil([&] { return tracks->GetEditor() == nullptr; }));
    p.Settle();
    EXPECT_EQ(title(1), "Sunrise");

    // Enter: stored, and the editor moves on to the next row.
    ASSERT_TRUE(pressTitle());
    tracks->GetEditor()->SetWindowText("Dawn");
    key(VK_RETURN, "\r");
    ASSERT_TRUE(p.PumpUntil([&] { return title(1) == "Dawn"; }));
    ASSERT_TRUE(
        p.PumpUntil([&] { return tracks->GetEditor() != nullptr && tracks->GetEditedRow() == 2; }));
    // Shift+Tab: back to the first row.
    key(VK_TAB, "\t", Qt::ShiftModifier);
    EXPECT_TRUE(
        p.PumpUntil([&] { return tracks->GetEditor() != nullptr && tracks->GetEditedRow() == 1; }));
    key(VK_ESCAPE, "\x1b");
    EXPECT_TRUE(p.PumpUntil([&] { return tracks->GetEditor() == nullptr; }));
}

// Lines pasted into an MD title editor are written to the following tracks
// one by one, each write waiting for the deck; the tuner chosen at the unit
// meanwhile ends the edit and rebuilds the window under the editor's paste.
// The track list and its editor stay until the paste has returned: the line
// being written reaches the deck, the paste ends with its editor, the window
// follows the tuner and the program runs on.
TEST(DiscWinModesSim, TheTunerChosenDuringATitlePasteKeepsTheEditorsListUntilItReturns) {
    Program p;
    ASSERT_TRUE(p.started);
    p.app.GetDocument()->GetSystemUnit()->SelectFunction(1);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 1; }));
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    p.Settle();
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(tracks, nullptr);
    tracks->OpenTitleEditor(1, 0, TRUE);
    CTitleEdit* editor = tracks->GetEditor();
    ASSERT_NE(editor, nullptr);
    editor->SetFocus();
    ASSERT_TRUE(gui::SetClipboardText("Dawn\r\nNoon\r\nDusk"));
    // The deck takes its time over each title; the unit reports the tuner
    // (its code 0x00) while the first is written.
    p.system.simulator.SetLate(0xB0, 1500);
    const sim::Scenario before = p.system.simulator.GetState();
    std::vector<std::uint8_t> function(before.system.state.begin(), before.system.state.end());
    function[0] = 0x00;
    p.system.simulator.SendReport(0xC8, 0x70, function, 300);
    gui::test::Key(editor, 'V', nullptr, Qt::ControlModifier);
    p.system.simulator.ClearControls(0xB0);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == CComponentPane::kKindTuner; }));
    p.Settle();
    const sim::Scenario after = p.system.simulator.GetState();
    ASSERT_GE(after.mdA.discs[0].tracks.size(), 3u);
    EXPECT_EQ(after.mdA.discs[0].tracks[1].titleA, "Noon");
    // The paste ends with its editor, which went with the switch.
    EXPECT_EQ(after.mdA.discs[0].tracks[2].titleA, "Bus");
    EXPECT_NE(view->GetTunerPanel(), nullptr);
    // What shows is the tuner's window alone: drawn anew it looks the same,
    // with no row of the MD's list left over it.
    const QImage shown = view->BackBuffer().copy(view->rect());
    EXPECT_FALSE(testpictures::Save(shown, "title-paste-then-tuner").isEmpty());
    view->RedrawWindow();
    EXPECT_EQ(shown, view->BackBuffer().copy(view->rect()));
    view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(p.PumpUntil([&] { return view->GetKind() == 1; }));
}

TEST(DiscWinModesSim, TitlesCopiedFromADiscPasteIntoAnotherButNotOnceTheRecordWent) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    CComponent* cd = p.app.GetDocument()->GetCdPlayer();
    CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetDiscDbIndex(1) >= 0; }));
    const int first = cd->GetDiscDbIndex(1);
    for (int t = 1; t <= 3; ++t) {
        ASSERT_EQ(db->SetTrackTitle(first, t, 0, "Copied " + std::to_string(t)), 0);
        ASSERT_EQ(db->SetTrackTitle(first, t, 1, "Copied " + std::to_string(t)), 0);
    }
    view->SetCurrentDisc(1, 0);
    // The text popup over the track list: nothing to paste yet; "Copy all
    // text data" chosen there.
    EXPECT_EQ(p.ChooseText(view, CDiscWin::kCmdCopyAllText),
              (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(p.PumpUntil([&] { return view->IsCopiedDiscValid(); }));
    EXPECT_EQ(p.ChooseText(view, 0), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(view->GetCopiedDisc().record, first);

    // Disc 2 takes them, after the overwrite question.
    ASSERT_EQ(cd->PlayTrack(2, 1), 0);
    ASSERT_TRUE(p.PumpUntil([&] {
        return cd->GetSlotState(2) == CComponent::kSlotRead && cd->GetDiscDbIndex(2) >= 0;
    }));
    cd->Stop();
    view->SetCurrentDisc(2, 0);
    p.Settle();
    ASSERT_EQ(view->GetDisplayPanel()->GetTrackList()->GetDisc(), 2);
    p.answers.box = {IDYES};
    EXPECT_EQ(p.ChooseText(view, CDiscWin::kCmdPasteAllText),
              (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(p.PumpUntil([&] { return p.answers.boxes.size() == 1; }));
    auto trackTitle = [&](int disc, int track) {
        std::string text;
        cd->GetTrackTitle(CComponent::kTitleA, track, text, disc);
        return text;
    };
    ASSERT_TRUE(p.PumpUntil([&] { return trackTitle(2, 3) == "Copied 3"; }));
    EXPECT_EQ(trackTitle(2, 1), "Copied 1");

    // The copied record deleted while the popup is open: the paste chosen
    // asks nothing, writes nothing and forgets the copy; the next popup
    // offers no paste.
    const std::size_t boxes = p.answers.boxes.size();
    p.answers.box = {IDYES};
    EXPECT_EQ(p.ChooseText(view, CDiscWin::kCmdPasteAllText,
                           [&] { EXPECT_EQ(db->DeleteRecord(first), 0); }),
              (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(p.PumpUntil([&] { return view->GetCopiedDisc().record == -1; }));
    EXPECT_EQ(p.answers.boxes.size(), boxes);
    EXPECT_EQ(p.ChooseText(view, 0), (std::vector<bool>{true, true, false}));
}

TEST(DiscWinModesSim, ARecordShownOnRequestSwitchesToItsView) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    COrvalisDoc* doc = p.app.GetDocument();
    CAudioFileDeck* files = doc->GetAudioFileDeck();
    ASSERT_NE(files, nullptr);
    const int album = files->AddFileAlbum(files->GetCurrentDisc());
    ASSERT_GE(album, 0);
    auto show = [&](int medium, int record) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = 101;
        hint.value = medium;
        hint.extra[0] = record;
        doc->UpdateAllViews(nullptr, 1, &hint);
        p.Settle();
    };
    // A music-file album: the File Media view, and every window hears that
    // the album is current.
    struct AlbumHints : CDocView {
        explicit AlbumHints(COrvalisDoc* doc) : doc(doc) { doc->AddView(this); }
        ~AlbumHints() override { doc->RemoveView(this); }
        void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
            if (hint != nullptr && hint->target == CUpdateHint::kAudioFileDeck && hint->code == 7) {
                albums.push_back(hint->value);
            }
        }
        COrvalisDoc* doc;
        std::vector<int> albums;
    } hints(doc);
    const std::size_t from = p.Mark();
    show(3, album);
    EXPECT_EQ(view->GetViewMode(), 1);
    EXPECT_EQ(hints.albums, (std::vector<int>{album}));
    EXPECT_EQ(AwaitRequests(p.system, 0xC0, kSelectInput, from, 1), 1u);
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetKind() == 10; }));
    // A CD record: the Disc Library view of the single window.
    show(1, doc->GetCdPlayer()->GetDiscDbIndex(1));
    EXPECT_EQ(view->GetViewMode(), 2);
    EXPECT_NE(dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel()), nullptr);
}

TEST(DiscWinModesSim, TheWheelScrollsTheListUnderItAndThePlayingRowAnimates) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    CComponent* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_EQ(cd->PlayTrack(3, 1), 0);
    ASSERT_TRUE(
        p.PumpUntil([&] { return cd->GetTrackCount(3) == 30 && cd->GetCurrentDisc() == 3; }));
    view->SetCurrentDisc(3, 1);
    p.Settle();
    CTrackListPane* tracks = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->GetTrackCount(), 30);
    RECT list{};
    tracks->GetListRect(&list);
    const int y = (list.top + list.bottom) / 2;
    const int top = tracks->GetTopRow();
    // On the scroll bar's strip the list does not take the wheel, nor while
    // the system is busy.
    gui::test::Wheel(view, list.right - 5, y, -120);
    EXPECT_EQ(tracks->GetTopRow(), top);
    CUpdateHint busy;
    busy.target = CUpdateHint::kSystem;
    busy.code = 30;
    busy.value = 1;
    p.app.GetDocument()->UpdateAllViews(nullptr, 1, &busy);
    gui::test::Wheel(view, list.left + 20, y, -120);
    EXPECT_EQ(tracks->GetTopRow(), top);
    busy.value = 0;
    p.app.GetDocument()->UpdateAllViews(nullptr, 1, &busy);
    gui::test::Wheel(view, list.left + 20, y, -120);
    EXPECT_GT(tracks->GetTopRow(), top);

    // The playing row's animation runs on the view's timer.
    ASSERT_TRUE(p.PumpUntil([&] { return tracks->GetAnimation() != nullptr; }));
    const int frame = tracks->GetAnimation()->GetFrame();
    EXPECT_TRUE(p.PumpUntil([&] {
        return tracks->GetAnimation() == nullptr || tracks->GetAnimation()->GetFrame() != frame;
    }));
    cd->Stop();
}

TEST(DiscWinModesSim, APictureDroppedOnTheJacketIsTakenOutsideTheDiscLibrary) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.OpenCd();
    ASSERT_NE(view, nullptr);
    CComponent* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetTrackCount(0) > 0; }));
    auto* jacket = dynamic_cast<CJacketView*>(view->GetSourcePanel()->GetJacketPane());
    ASSERT_NE(jacket, nullptr);
    const RECT r = jacket->GetPictureRect();
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Upper case and spaces: the picture is found by the name it was
    // dropped with.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "h55 Cover Art.BMP";
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "BMP"));
    std::string name;

    // In the Disc Library view the window takes no files.
    p.bar->SwitchViewMode(1);
    p.Settle();
    ASSERT_EQ(view->GetViewMode(), 2);
    gui::test::DropFiles(view, {folders::TextFromPath(file)}, at);
    cd->GetJacketName(name, 0, true);
    EXPECT_TRUE(name.empty()) << name;
    p.ViewMode(0, 0);
    ASSERT_EQ(view->GetViewMode(), 0);
    jacket = dynamic_cast<CJacketView*>(view->GetSourcePanel()->GetJacketPane());
    ASSERT_NE(jacket, nullptr);

    CComponentList* list = view->GetSourcePanel()->GetComponentList();
    ASSERT_NE(list, nullptr);
    list->SetCurrentRow(list->FindRowByKind(0) + 1);
    view->GetDisplayPanel()->SelectActiveList();
    ASSERT_EQ(view->GetDisplayPanel()->GetListMode(), CDiscPanel::kTrackList);
    gui::test::DropFiles(view, {folders::TextFromPath(file)}, at);
    cd->GetJacketName(name, 0, true);
    EXPECT_FALSE(name.empty());
    std::filesystem::remove(file);
}

}  // namespace
