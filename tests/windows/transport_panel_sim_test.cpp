// The transport panel over the simulated system: the MD window's button
// states, a held NEXT stepping every 500 ms, a fast search ended at the
// release, the reload's confirmation, the command dialogs (nothing opens on
// a slot that is not read, Cancel writes nothing back), a click whose panels
// are rebuilt while it pumps, the target-side page buttons, Erase opening
// its dialog, music files refused while playing, New folder and New album
// of the File Media window, FADE OUT of the MD window editing deck A with
// the progress box following deck A, and pictures of the MD window and the
// target-side pages.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <QTimer>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/audio_file_deck.h"
#include "model/doc_view.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/key_state.h"
#include "platform/gui/test_input.h"
#include "platform/gui/dialog.h"
#include "platform/devices/media_player.h"
#include "tests/files/deck_test_support.h"
#include "tests/files/music_fixtures.h"
#include "tests/app/app_test_support.h"
#include "tests/core/test_env.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "ui/skin_part.h"
#include "windows/component_list.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/disc_panel.h"
#include "windows/dubbing_win.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/track_list_pane.h"
#include "windows/entry_list_pane.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

#include "tests/sim/stamped_serial.h"

namespace {

using namespace apptest;

constexpr std::uint8_t kCodeMd = 0x04;
const Bytes kMdNext = {0x04, 0x00, 0x60, 0xB0, 0x08};
const Bytes kMdForward = {0x04, 0x00, 0x60, 0xB0, 0x12};
const Bytes kMdEndSearch = {0x04, 0x00, 0x60, 0xB0, 0x1F};
const Bytes kCdEndSearch = {0x04, 0x00, 0x60, 0x90, 0x1F};

sim::Scenario OnInput(std::uint8_t code) {
    sim::Scenario s = ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = code;
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200, 312};
    s.cdDiscs.push_back(cd);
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

struct Program : wintest::Program {
    explicit Program(std::uint8_t input = kCodeMd) : wintest::Program(OnInput(input)) {}
    explicit Program(sim::Scenario scenario) : wintest::Program(std::move(scenario)) {}
    // A user's press on a button of the panel, released at once or after
    // `holdMs` of the program's clock.
    void Press(CDiscWin* view, int code, int holdMs = 0) {
        PressUntil(view, code, holdMs, [] { return false; });
    }
    // The same press, released early once `done` holds.
    template <typename Done>
    void PressUntil(CDiscWin* view, int code, int holdMs, Done done) {
        CTransportPanel* panel = view->GetTransportPanel();
        ASSERT_NE(panel, nullptr);
        const RECT r = panel->GetButton(code).GetRect();
        const std::uint64_t start = clk::Now();
        const auto release = [&] {
            return done() || clk::Now() - start >= static_cast<std::uint64_t>(holdMs);
        };
        ASSERT_TRUE(gui::test::UserHolds(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                         release, kPatienceMs + holdMs))
            << code;
        Settle();
    }
};

// A user's click on a track's number in the window's track list, with Ctrl
// held to add it to the selection.
void ClickTrack(Program& p, CDiscWin* view, int track, bool ctrl = false) {
    CTrackListPane* list = view->GetDisplayPanel()->GetTrackList();
    ASSERT_NE(list, nullptr);
    RECT r{};
    list->GetRowRect(track, &r);
    ASSERT_LT(r.top, r.bottom) << track;
    ASSERT_TRUE(gui::test::UserClicks(view, r.left + 24, (r.top + r.bottom) / 2, 1, 120,
                                      ctrl ? Qt::ControlModifier : Qt::NoModifier));
    p.Settle();
}

bool Enabled(CTransportPanel* panel, int code) {
    return panel->IsButtonShown(code) && !panel->GetButton(code).IsDisabled() &&
           !panel->GetButton(code).IsHidden();
}

TEST(TransportPanelSim, TheMdWindowsButtonsFollowTheDeckAndTheSelection) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_NE(md, nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    CTransportPanel* panel = view->GetTransportPanel();
    ASSERT_NE(panel, nullptr);

    // Stopped with a disc: the transport row and the edits; Undo only with
    // something to undo.
    const int stopped[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 32, 37};
    EXPECT_TRUE(p.PumpUntil([&] {
        return std::all_of(std::begin(stopped), std::end(stopped),
                           [&](int c) { return Enabled(panel, c); }) &&
               Enabled(panel, 9) == (md->HasUndo() != 0);
    }));
    for (int c : stopped) {
        EXPECT_TRUE(Enabled(panel, c)) << c;
    }
    EXPECT_EQ(Enabled(panel, 9), md->HasUndo() != 0);
    const QImage shot = view->BackBuffer().copy(view->rect());
    EXPECT_FALSE(testpictures::Save(shot, "transport-panel-md").isEmpty());

    struct Case {
        int selected;
        bool move, divide, combine, abErase, fades;
    };
    // The tracks up to `selected` are chosen with a click and Ctrl clicks.
    // DIVIDE and A-B ERASE need the deck playing or paused.
    const Case cases[] = {
        {1, true, false, true, false, true},
        {2, false, false, true, false, false},
        {3, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        ClickTrack(p, view, c.selected, c.selected > 1);
        const auto shown = [&] {
            return Enabled(panel, 10) == c.move && Enabled(panel, 11) == c.divide &&
                   Enabled(panel, 12) == c.combine && Enabled(panel, 13) == c.abErase &&
                   Enabled(panel, 14) == c.fades && Enabled(panel, 15) == c.fades &&
                   Enabled(panel, 16) == c.fades;
        };
        EXPECT_TRUE(p.PumpUntil(shown));
        EXPECT_EQ(Enabled(panel, 10), c.move);
        EXPECT_EQ(Enabled(panel, 11), c.divide);
        EXPECT_EQ(Enabled(panel, 12), c.combine);
        EXPECT_EQ(Enabled(panel, 13), c.abErase);
        for (int f : {14, 15, 16}) {
            EXPECT_EQ(Enabled(panel, f), c.fades) << f;
        }
    }
}

// Requests of an op that went to a unit.
std::size_t RequestsTo(apptest::SimSystem& system, std::uint8_t address, std::uint8_t op) {
    std::size_t n = 0;
    for (const sim::FrameRecord& r : system.simulator.Log().Records()) {
        n += r.direction == sim::Direction::kFromProgram && r.kind == sim::RecordKind::kFrame &&
             r.bytes.size() > 4 && r.bytes[3] == address && r.bytes[4] == op;
    }
    return n;
}

// The fades and Level Shift are offered in the MD window only, which is MD
// deck A's even with deck B on the bus: FADE OUT and its OK edit deck A, and
// the S.F Edit progress box that follows runs with deck A's reports to their
// end, with no box and nothing told to deck B.
TEST(TransportPanelSim, TheMdWindowsFadeEditsDeckAAndItsProgressBoxFollowsDeckA) {
    sim::Scenario s = OnInput(kCodeMd);
    s.units |= sim::kUnitMdB;
    s.mdB.discs = s.mdA.discs;
    s.mdB.info[1] = 1;
    s.mdB.status[1] = 1;
    Program p(s);
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_NE(md, nullptr);
    ASSERT_NE(p.app.GetDocument()->GetMdDeckB(), nullptr);
    EXPECT_EQ(view->GetComponent(), md);
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    ClickTrack(p, view, 2);
    CTransportPanel* panel = view->GetTransportPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(panel, 15); }));
    std::vector<UINT> opened;
    Dialog::SetModalHook([&](Dialog& d) {
        opened.push_back(d.GetTemplateId());
        if (d.GetTemplateId() == 114) {
            gui::test::ClickItem(&d, IDOK);
        }
    });
    p.Press(view, 15);
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(opened, (std::vector<UINT>{114, 117}));
    // Deck A ran the fade out on track 2 to its end; the box took that end
    // and closed, without its watchdog's text or cancel.
    EXPECT_GE(p.system.simulator.Log().Find(
                  sim::ToProgram({0x07, 0x00, 0x60, 0xB8, 0x91, 0x02, 0x02, 0xFF})),
              0);
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(RequestsTo(p.system, 0xB0, 0x91), 1u);
    EXPECT_EQ(RequestsTo(p.system, 0xB0, 0x34), 0u);  // not cancelled by a watchdog
    for (const std::uint8_t op : {0x90, 0x91, 0x34}) {
        EXPECT_EQ(RequestsTo(p.system, 0xB1, op), 0u) << int{op};
    }
}

TEST(TransportPanelSim, HeldNextStepsAtThePressAndEvery500Ms) {
    simtest::StampedLink link;
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 6); }));
    const std::size_t from = p.system.simulator.Log().Records().size();
    const std::size_t sentBefore = link.sent.Times(kMdNext).size();
    const auto nextTimes = [&] { return link.sent.Times(kMdNext, sentBefore); };
    // Held until the third step (each step's own round trip comes on top of
    // the 500 ms, and a loaded machine stretches it), then released: no step
    // follows the release.
    p.PressUntil(view, 6, 5000, [&] { return nextTimes().size() >= 3; });
    const std::vector<std::uint64_t> times = nextTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_TRUE(p.PumpUntil(
        [&] { return p.system.simulator.Log().Count(sim::FromProgram(kMdNext), from) >= 3; }));
    EXPECT_EQ(p.system.simulator.Log().Count(sim::FromProgram(kMdNext), from), 3u);
    // At the press, then not before 500 ms and never a step skipped, on the
    // program's clock as it sent them.
    EXPECT_GE(times[1] - times[0], 500u);
    EXPECT_LT(times[1] - times[0], 1000u);
    EXPECT_GE(times[2] - times[1], 500u);
    EXPECT_LT(times[2] - times[1], 1000u);
    EXPECT_FALSE(view->GetTransportPanel()->GetButton(6).IsPressed());
}

TEST(TransportPanelSim, TenQuickClicksOnNextStepTenTimes) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 6); }));
    const std::size_t from = p.system.simulator.Log().Records().size();
    const RECT next = view->GetTransportPanel()->GetButton(6).GetRect();
    ASSERT_TRUE(gui::test::UserClicks(view, (next.left + next.right) / 2,
                                      (next.top + next.bottom) / 2, 10));
    const auto steps = [&] {
        return p.system.simulator.Log().Count(sim::FromProgram(kMdNext), from);
    };
    EXPECT_TRUE(p.PumpUntil([&] { return steps() >= 10; }));
    p.Settle();
    EXPECT_EQ(steps(), 10u);
    EXPECT_FALSE(view->GetTransportPanel()->GetButton(6).IsPressed());
}

TEST(TransportPanelSim, FastForwardEndsWithTheEndSearchAtTheRelease) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 1; }));
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 2); }));
    p.Press(view, 2);
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetPlayState() == CComponent::kStatePlaying; }));
    // PLAY lit as the deck reports it playing.
    EXPECT_TRUE(
        p.PumpUntil([&] { return view->GetTransportPanel()->GetButton(2).IsChecked() != 0; }));
    EXPECT_TRUE(view->GetTransportPanel()->GetButton(2).IsChecked());
    const std::size_t from = p.system.simulator.Log().Records().size();
    const long long pressed = static_cast<long long>(clk::Now());
    p.Press(view, 8, 300);
    const long long forward = p.system.AwaitTimeOf(kMdForward, from);
    const long long end = p.system.AwaitTimeOf(kMdEndSearch, from);
    ASSERT_GE(forward, 0);
    ASSERT_GE(end, 0);
    // The simulator stamps a frame when it reads it, never before it was
    // sent, and on a busy machine the forward's stamp may come late: the end
    // is measured from the press.
    EXPECT_LT(forward, end);
    EXPECT_GE(end - pressed, 300);
}

// Frames from the program to a unit's address after record `from`.
std::size_t FramesTo(SimSystem& system, std::uint8_t address, std::size_t from) {
    const auto& records = system.simulator.Log().Records();
    std::size_t n = 0;
    for (std::size_t i = from; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.direction == sim::Direction::kFromProgram && r.bytes.size() > 3 &&
            r.bytes[3] == address) {
            ++n;
        }
    }
    return n;
}

TEST(TransportPanelSim, CommandDialogsOpenOnlyOnAReadDiscAndReloadAsksFirst) {
    Program p(0x02);
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    CTransportPanel* panel = view->GetTransportPanel();
    ASSERT_NE(panel, nullptr);
    CComponent* cd = view->GetComponent();
    ASSERT_NE(cd, nullptr);
    // A user's click on a slot's row of the window's list.
    const auto chooseSlot = [&](const char* name) {
        const POINT at = wintest::RowPoint(view->GetSourcePanel()->GetComponentList(), name);
        ASSERT_GE(at.x, 0) << name;
        ASSERT_TRUE(gui::test::UserClicks(view, at.x, at.y, 1));
        p.Settle();
    };
    // A slot without a read disc: the disc information does not open.
    ASSERT_NE(cd->GetSlotState(5), CComponent::kSlotRead);
    chooseSlot("CD5");
    ASSERT_TRUE(p.PumpUntil([&] { return view->GetTransportPanel()->GetDisc() == 5; }));
    p.Press(view, 37);
    EXPECT_TRUE(p.answers.dialogs.empty());
    chooseSlot("CD1");
    panel = view->GetTransportPanel();
    ASSERT_TRUE(p.PumpUntil([&] {
        return panel->GetDisc() == 1 && cd->GetSlotState(1) == CComponent::kSlotRead &&
               Enabled(panel, 37);
    }));
    p.answers.dialog = {IDCANCEL};
    p.Press(view, 37);
    ASSERT_EQ(p.answers.dialogs, (std::vector<UINT>{909}));
    EXPECT_TRUE(view->IsWindowEnabled());
    // The Internet search button opens the web search.
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(panel, 32); }));
    p.Press(view, 32);
    ASSERT_EQ(p.answers.dialogs.size(), 2u);
    EXPECT_EQ(p.answers.dialogs[1], 908u);

    // Reload: asked first; Cancel (or a suppressed box) sends nothing to the
    // changer, OK reloads.
    ASSERT_TRUE(Enabled(panel, 0));
    std::size_t from = p.system.simulator.Log().Records().size();
    p.answers.box = {IDCANCEL};
    p.Press(view, 0);
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, Text(61337));
    EXPECT_EQ(FramesTo(p.system, 0x90, from), 0u);
    // A box another one suppressed answers -1: no consent either.
    from = p.system.simulator.Log().Records().size();
    p.answers.box = {-1};
    p.Press(view, 0);
    EXPECT_EQ(p.answers.boxes.size(), 2u);
    EXPECT_EQ(FramesTo(p.system, 0x90, from), 0u);
    from = p.system.simulator.Log().Records().size();
    p.answers.box = {IDOK};
    p.Press(view, 0);
    EXPECT_EQ(p.answers.boxes.size(), 3u);
    EXPECT_GT(FramesTo(p.system, 0x90, from), 0u);
}

// The panel's hints to the other views, by code.
struct HintLog : CDocView {
    explicit HintLog(COrvalisDoc* doc) : doc(doc) { doc->AddView(this); }
    ~HintLog() override { doc->RemoveView(this); }
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint != nullptr) {
            codes.push_back(hint->code);
        }
    }
    COrvalisDoc* doc;
    std::vector<int> codes;
};

void RebuildPanels(CDiscWin* view) {
    view->DeletePanels();
    view->SetComponent(0, CDiscWin::kNoKind);
}

TEST(TransportPanelSim, PanelsRebuiltWhileTheClickPumpsEndTheClickQuietly) {
    Program p(0x02);
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    CComponent* cd = view->GetComponent();
    ASSERT_NE(cd, nullptr);
    ASSERT_TRUE(p.PumpUntil(
        [&] { return cd->GetSlotState(cd->GetCurrentDisc()) == CComponent::kSlotRead; }));
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 0); }));

    // During the reload's box: OK then reloads nothing, the release hint stays.
    CTransportPanel* before = view->GetTransportPanel();
    std::size_t from = p.system.simulator.Log().Records().size();
    p.answers.box = {IDOK};
    p.answers.onBox = [&](std::size_t) { RebuildPanels(view); };
    {
        HintLog hints(p.app.GetDocument());
        p.Press(view, 0);
        EXPECT_EQ(std::count(hints.codes.begin(), hints.codes.end(), 21), 0);
    }
    p.answers.onBox = nullptr;
    EXPECT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(FramesTo(p.system, 0x90, from), 0u);
    ASSERT_NE(view->GetTransportPanel(), nullptr);
    EXPECT_NE(view->GetTransportPanel(), before);

    // During a held fast forward: the hold loop leaves, no release hint,
    // but the changer still gets its end of search at the release.
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 8); }));
    from = p.system.simulator.Log().Records().size();
    const std::uint64_t start = clk::Now();
    bool rebuilt = false;
    QTimer rebuild;
    QObject::connect(&rebuild, &QTimer::timeout, [&] {
        if (!rebuilt && clk::Now() - start >= 100) {
            rebuilt = true;
            RebuildPanels(view);
        }
    });
    rebuild.start(2);
    {
        HintLog hints(p.app.GetDocument());
        p.Press(view, 8, 400);
        EXPECT_TRUE(rebuilt);
        EXPECT_EQ(std::count(hints.codes.begin(), hints.codes.end(), 16), 0);
    }
    EXPECT_GE(p.system.AwaitTimeOf(kCdEndSearch, from), 0);
    EXPECT_GT(FramesTo(p.system, 0x90, from), 0u);
    EXPECT_FALSE(view->GetTransportPanel()->GetButton(8).IsPressed());
}

// The Recording Window opened with the bar's Rec button (which the MD input
// disables); its view.
CDubbingWin* OpenRecording(Program& p) {
    p.PressToolbar(COrvalisView::kRowRecWindow);
    CDiscWinBase* rec = p.app.m_pRecWindow;
    return rec != nullptr ? dynamic_cast<CDubbingWin*>(rec->m_pView) : nullptr;
}

// A user's click on a page button of the target side's registration column
// (20 synchro, 21 manual), waited out to the page's rows.
void SwitchPage(Program& p, CDubbingWin* view, int code) {
    CTransportPanel* panel = view->GetTargetTransportPanel();
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(panel, code); })) << code;
    const RECT r = panel->GetButton(code).GetRect();
    ASSERT_TRUE(gui::test::UserClicks(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
    const int page = code == 20 ? 1 : 0;
    EXPECT_TRUE(p.PumpUntil([&] {
        return panel->GetRecordingPage() == page &&
               (panel->IsButtonShown(23) != 0) == (page == 1) &&
               (panel->IsButtonShown(28) != 0) == (page == 0);
    })) << code;
    p.Settle();
}

TEST(TransportPanelSim, PicturesOfTheTargetSidesPages) {
    Program p(0x02);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = OpenRecording(p);
    ASSERT_NE(view, nullptr);
    CTransportPanel* panel = view->GetTargetTransportPanel();
    ASSERT_NE(panel, nullptr);
    for (int page : {1, 0}) {
        SwitchPage(p, view, page == 1 ? 20 : 21);
        view->RedrawWindow();
        const QImage shot = view->BackBuffer().copy(view->rect());
        EXPECT_FALSE(testpictures::Save(shot, page != 0 ? "transport-panel-target-synchro"
                                                        : "transport-panel-target-manual")
                         .isEmpty());
        EXPECT_EQ(panel->GetRecordingPage(), page);
        EXPECT_TRUE(panel->IsButtonShown(19));
        EXPECT_EQ(panel->IsButtonShown(23) != 0, page == 1);
        EXPECT_EQ(panel->IsButtonShown(28) != 0, page == 0);
    }
}

TEST(TransportPanelSim, TheTargetSidesPageButtonsSwitchTheRows) {
    Program p(0x02);
    ASSERT_TRUE(p.started);
    CDubbingWin* view = OpenRecording(p);
    ASSERT_NE(view, nullptr);
    CTransportPanel* panel = view->GetTargetTransportPanel();
    ASSERT_NE(panel, nullptr);
    SwitchPage(p, view, 20);
    // The page buttons switch between the synchro and the manual rows; the
    // manual row shows at its places in the registration column (58 px
    // left of the panel) without another layout.
    const RECT area = panel->GetRect();
    SwitchPage(p, view, 21);
    EXPECT_TRUE(panel->IsButtonShown(28));
    EXPECT_FALSE(panel->IsButtonShown(23));
    EXPECT_EQ(panel->GetButton(28).GetRect().left, area.left - 58 + 5 + 5);
    EXPECT_EQ(panel->GetButton(28).GetRect().top, area.top + 50);
    EXPECT_EQ(panel->GetButton(30).GetRect().left, area.left - 58 + 5 + 5);
    EXPECT_EQ(panel->GetButton(30).GetRect().top, area.bottom + 340 - 370);
    SwitchPage(p, view, 20);
    EXPECT_TRUE(panel->IsButtonShown(23));
    EXPECT_FALSE(panel->IsButtonShown(28));
}

TEST(TransportPanelSim, EraseOpensTheEraseDialogWhoseCancelErasesNothing) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowMd);
    ASSERT_NE(view, nullptr);
    CMdDeck* md = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return md->GetTrackCount(md->GetCurrentDisc()) >= 3; }));
    const int disc = md->GetCurrentDisc();
    ClickTrack(p, view, 1);
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 17); }));
    const std::size_t from = p.system.simulator.Log().Records().size();
    p.Press(view, 17);
    EXPECT_EQ(p.answers.dialogs, (std::vector<UINT>{104}));
    // The dialog puts the deck into its edit mode and back (0x3E), and
    // erases nothing on Cancel. The way back awaits no answer: it is waited for.
    p.system.AwaitTimeOf({0x05, 0x00, 0x60, 0xB0, 0x3E, 0x00}, from);
    const auto& records = p.system.simulator.Log().Records();
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t i = from; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
            r.bytes[3] == 0xB0) {
            sent.emplace_back(r.bytes.begin() + 4, r.bytes.end());
        }
    }
    EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{{0x3E, 2}, {0x3E, 0}}));
    EXPECT_EQ(md->GetTrackCount(disc), 3);
    EXPECT_TRUE(view->IsWindowEnabled());
}

}  // namespace

namespace {

// New folder and New album of the File Media window at the root: the entry
// goes into the database, and the shown list selects it, anchors it and
// scrolls it into view.
TEST(TransportPanelSim, NewFolderAndNewAlbumShowTheNewEntrySelected) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowFileMedia);
    ASSERT_NE(view, nullptr);
    auto* files = dynamic_cast<CAudioFileDeck*>(view->GetComponent());
    ASSERT_NE(files, nullptr);
    CSourcePanel* source = view->GetSourcePanel();
    ASSERT_NE(source, nullptr);
    CItemPane* tree = source->GetFileMediaTree();
    ASSERT_NE(tree, nullptr);
    const auto pressRow = [&](int row) {
        RECT r{};
        tree->GetRowRect(row, &r);
        ASSERT_TRUE(gui::test::UserClicks(view, r.left + 30, (r.top + r.bottom) / 2, 1));
        p.Settle();
    };
    // The root: New folder adds a top-level entry, which the disc list shows
    // selected as its last row.
    pressRow(1);
    ASSERT_EQ(tree->GetCurrentItemLevel(), 1);
    const int before = files->CountAlbumEntries(tree->GetCurrentRecord());
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 35); }));
    p.Press(view, 35);
    const int after = files->CountAlbumEntries(tree->GetCurrentRecord());
    ASSERT_EQ(after, before + 1);
    auto* list = dynamic_cast<CEntryListPane*>(view->GetDisplayPanel()->GetActiveList());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsRowSelected(after));
    EXPECT_EQ(list->GetSelectedCount(), 1);
    EXPECT_EQ(list->GetAnchorRow(), after);
    int first = 0;
    int last = 0;
    list->GetVisibleRange(&first, &last);
    EXPECT_LE(first, after);
    EXPECT_GE(last, after);

    // Still at the root: New album adds a top-level album behind it, shown
    // the same way.
    ASSERT_TRUE(p.PumpUntil([&] { return Enabled(view->GetTransportPanel(), 36); }));
    p.Press(view, 36);
    ASSERT_EQ(files->CountAlbumEntries(tree->GetCurrentRecord()), after + 1);
    list = dynamic_cast<CEntryListPane*>(view->GetDisplayPanel()->GetActiveList());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsRowSelected(after + 1));
    EXPECT_FALSE(list->IsRowSelected(after));
    EXPECT_EQ(list->GetAnchorRow(), after + 1);
}

}  // namespace

namespace {

// The Music Files add button of the File Media window: the album the user
// added to is listed with its files at once, in the tree and the list.
TEST(TransportPanelSim, MusicFilesAddedToAnAlbumAreListedAtOnce) {
    // Under the short root: the paths must fit the deck's records whatever
    // the machine's temporary folder.
    const std::filesystem::path folder = coretest::ShortRoot() / "added-music-files";
    filetest::FakeLibrary library;
    std::vector<std::string> chosen;
    for (const char* name : {"first.wav", "second.wav"}) {
        filetest::WriteWav(folder / name, 300);
        library.lengths[folder / name] = 65000;
        chosen.push_back((folder / name).string());
    }
    media::SetPlayerFactory([&library] { return std::make_unique<filetest::FakePlayer>(library); });
    struct Restore {
        ~Restore() {
            media::SetPlayerFactory({});
            gui::SetFileDialogScript(nullptr);
        }
    } restore;
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowFileMedia);
    ASSERT_NE(view, nullptr);
    auto* files = dynamic_cast<CAudioFileDeck*>(view->GetComponent());
    ASSERT_NE(files, nullptr);
    CItemPane* tree = view->GetSourcePanel()->GetFileMediaTree();
    ASSERT_NE(tree, nullptr);
    // A user's press and release at a place of the window.
    auto click = [&](POINT at) {
        ASSERT_TRUE(gui::test::UserClicks(view, at.x, at.y, 1));
        p.Settle();
    };
    // On a row of the tree, at its text.
    auto clickRow = [&](int row) {
        RECT r{};
        tree->GetRowRect(row, &r);
        ASSERT_LT(r.top, r.bottom) << row;
        click({r.left + 30, (r.top + r.bottom) / 2});
    };
    // On a button of the transport panel, which must be there to be pressed.
    auto clickButton = [&](int code) {
        CTransportPanel* panel = view->GetTransportPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(p.PumpUntil([&] { return Enabled(panel, code); })) << code;
        const RECT r = panel->GetButton(code).GetRect();
        click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    // A new album at the root, then its row of the tree pressed.
    clickRow(1);
    clickButton(36);
    int album = -1;
    int albumRow = 0;
    for (int row = 1; row <= tree->CountVisibleItems(); ++row) {
        const ListItem* item = tree->GetItem(tree->FindItemByRow(row));
        if (item != nullptr && item->record >= 0 && tree->GetItemDbState(item->record) == 2 &&
            files->GetTrackCount(item->record) == 0) {
            album = item->record;
            albumRow = row;
        }
    }
    ASSERT_GE(album, 0);
    clickRow(albumRow);
    ASSERT_EQ(tree->GetCurrentRecord(), album);
    CTransportPanel* panel = view->GetTransportPanel();
    ASSERT_EQ(panel->GetDisc(), album);
    CDiscPanel* display = view->GetDisplayPanel();
    ASSERT_NE(display->GetActiveList(), nullptr);
    EXPECT_EQ(display->GetActiveList()->GetItemCount(), 0);
    auto shot = [&] {
        view->RedrawWindow();
        return view->BackBuffer().copy(view->rect());
    };
    const QImage empty = shot();

    gui::SetFileDialogScript([&](const gui::FileDialogCall&) { return chosen; });
    clickButton(34);
    EXPECT_EQ(p.answers.boxes.size(), 0u);
    ASSERT_EQ(files->GetTrackCount(album), 2);
    // The album stays the tree's current one, and the list shows its files.
    EXPECT_EQ(tree->GetCurrentRecord(), album);
    EXPECT_EQ(display->GetDisc(), album);
    CListPane* list = display->GetActiveList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(view->GetTransportPanel()->GetDisc(), album);
    // In the picture: two rows drawn where the list was empty, the third
    // still empty.
    const QImage added = shot();
    EXPECT_FALSE(testpictures::Save(added, "file-media-files-added").isEmpty());
    auto rowOf = [&](const QImage& image, int row) {
        RECT r{};
        list->GetRowRect(row, &r);
        EXPECT_LT(r.top, r.bottom) << row;
        return image.copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    EXPECT_NE(rowOf(added, 1), rowOf(empty, 1));
    EXPECT_NE(rowOf(added, 2), rowOf(empty, 2));
    EXPECT_EQ(rowOf(added, 3), rowOf(empty, 3));
}

}  // namespace
