// The display panel against the simulated component system: a click on an
// input picture switches the system's input, or only tells the windows when
// MD deck A cannot switch its input from the PC; the MD time menu during
// and after a dubbing run; and pictures of each kind's panel.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/gui/dc.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/panel_rig.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"

// Puts the registration into the states of a run.
class RecRegistrationTestAccess {
public:
    static void SetState(CRecRegistration& r, int state) { r.m_state = state; }
};

namespace {

using panelrig::Rig;
using panelrig::TestSourceList;

// The inputs of the system unit that have pictures.
constexpr int kPictureInputs[] = {3, 4, 5, 6, 7, 8, 11, 12};

sim::Scenario WithDiscs() {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::Disc cd;
    cd.slot = 1;
    cd.title = "Harbour Lights";
    cd.seconds = {185, 240, 200, 312};
    s.cdDiscs.push_back(cd);
    return s;
}

// The program's document on the simulated bus, served to the windows.
struct System : simtest::SimLink, CUiApp, CDocView {
    explicit System(sim::Scenario scenario = WithDiscs()) : SimLink(std::move(scenario)) {
        doctest::UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
        doc.SetConnection(&driver, driver.GetAttendFlags());
        EXPECT_EQ(doc.CreateComponents(), 0);
        doc.AddView(this);
        SetUiApp(this);
    }
    ~System() override {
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
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* hint) override {
        if (hint != nullptr) {
            hints.push_back({hint->target, hint->code, hint->value});
        }
    }
    int CurrentInput() {
        int current = 255;
        doc.GetSystemUnit()->GetCurrentFunction(current);
        return current;
    }
    // The first three picture inputs the model has (any, with `any`), as
    // plain inputs after the changer's and deck's rows.
    std::vector<CComponentList::Row> InputRows(bool any = false) {
        std::vector<CComponentList::Row> rows{{0, -1}, {0, 1}, {1, 1}};
        for (int input : kPictureInputs) {
            if (rows.size() < 6 && (any || doc.GetSystemUnit()->GetInputCode(input) != 255)) {
                rows.push_back({input, 0});
            }
        }
        return rows;
    }

    COrvalisDoc doc;
    std::vector<std::vector<int>> hints;
};

// The view drawn whole, as the window paints it.
QImage Shot(Rig& rig, const char* name) {
    rig.view->RedrawWindow();
    const QImage image = rig.view->BackBuffer().copy(rig.view->rect());
    EXPECT_FALSE(testpictures::Save(image, QString::fromUtf8(name)).isEmpty()) << name;
    return image;
}

QRgb Pixel(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(DiscPanelSim, APictureClickSwitchesTheInputOrOnlyTellsTheWindows) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        sim::Scenario s = WithDiscs();
        if (locked) {
            // The deck's input cannot be switched from the PC; a model the
            // program does not list reads the deck's long record, which has it.
            s.model = "QX-Z900";
            s.mdA.info[6] |= 0x04;
        }
        System system(s);
        ASSERT_EQ(system.doc.GetMdDeckA()->CanSelectInput(), locked ? FALSE : TRUE);
        TestSourceList source;
        source.SetRows(system.InputRows(locked));
        ASSERT_GE(source.GetRows().size(), 5u);
        const int first = source.GetRows()[3].kind;
        const int second = source.GetRows()[4].kind;
        if (!locked) {
            ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(first), 0);
        }
        const int before = system.CurrentInput();
        Rig rig(first, 0x104, &source, false);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        ASSERT_NE(panel, nullptr);
        Shot(rig, locked ? "display-panel-inputs-locked" : "display-panel-inputs");
        ASSERT_GE(panel->GetPictureCount(), 2);
        // A user's press and release on the window.
        const auto click = [&](int x, int y) {
            EXPECT_TRUE(gui::test::UserClicks(rig.view, x, y, 1)) << x << "," << y;
        };
        // A point beside the pictures hits none.
        const RECT box = panel->GetFirstPictureRect();
        click(box.right + 20, box.top + 5);
        EXPECT_TRUE(source.asked.empty());
        // The second picture: the list is asked, then the input switches.
        system.hints.clear();
        click(box.left + 10, box.top + 74 + 10);
        ASSERT_EQ(source.asked, std::vector<int>{second});
        if (locked) {
            EXPECT_EQ(system.CurrentInput(), before);
            EXPECT_EQ(system.hints, (std::vector<std::vector<int>>{{20, 22, second}}));
        } else {
            EXPECT_EQ(system.CurrentInput(), second);
            EXPECT_NE(std::find(system.hints.begin(), system.hints.end(),
                                std::vector<int>{20, 22, second}),
                      system.hints.end());
        }
        // A picture the component list refuses: nothing changes.
        source.refused = first;
        system.hints.clear();
        click(box.left + 10, box.top + 10);
        EXPECT_EQ(source.asked, (std::vector<int>{second, first}));
        EXPECT_TRUE(system.hints.empty());
    }
}

TEST(DiscPanelSim, TheMdTimeMenuFollowsTheDubbingRun) {
    System system;
    Rig rig(1, 0x104, nullptr, false);
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    CRecRegistration* reg = system.doc.GetRecRegistration();
    ASSERT_NE(reg, nullptr);
    struct Case {
        int state;
        bool menu;
        std::vector<UINT> greyed;
    };
    const Case cases[] = {
        {0, true, {}},
        {-1, true, {32788, 32844}},
        {-2, true, {32788, 32844}},
        // A run is going: no menu.
        {2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RecRegistrationTestAccess::SetState(*reg, c.state);
        int shown = 0;
        std::vector<UINT> greyed;
        gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
            ++shown;
            for (UINT id : {32788u, 32842u, 32843u, 32844u, 32845u}) {
                if ((call.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0) {
                    greyed.push_back(id);
                }
            }
            return 0u;
        });
        const RECT time = panel->GetTimeRect();
        EXPECT_TRUE(gui::test::UserClicks(rig.view, time.left + 2, time.top + 2, 1));
        gui::SetMenuScript(nullptr);
        EXPECT_EQ(shown, c.menu ? 1 : 0);
        EXPECT_EQ(greyed, c.greyed);
    }
    RecRegistrationTestAccess::SetState(*reg, 0);
}

TEST(DiscPanelSim, EachKindsPanelIsDrawnForTheSimulatedSystem) {
    System system;
    TestSourceList source;
    {  // A CD window: Disc No. and Disc Name, the track list with its
       // labels, no name-mode text, and the time.
        Rig rig(0, 0x104, &source, false);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        const QImage image = Shot(rig, "display-panel-cd");
        EXPECT_EQ(panel->GetListMode(), CDiscPanel::kTrackList);
        EXPECT_EQ(panel->GetTrackList()->GetTrackCount(), 4);
        const RECT d = panel->GetDisplayArea();
        // The Display label's place is background.
        const RECT display = panel->GetLabelRect(CDiscPanel::kLabelDisplay);
        EXPECT_EQ(image.pixel(display.left - 12 + 3, display.top + 3),
                  Pixel(CDiscPanel::kBackground));
        // The header bar is drawn, and the list's first row.
        EXPECT_EQ(image.pixel(panel->GetHeaderBar().left + 40, panel->GetHeaderBar().top + 4),
                  Pixel(CDiscPanel::kHeaderColour));
        EXPECT_NE(image.pixel(d.left + 60, panel->GetTrackList()->GetPaneRect().top + 4),
                  Pixel(CDiscPanel::kBackground));
        // The disc list shown instead: the header bar and caption row give
        // way to it.
        source.state = 0;
        source.level = 1;
        const QImage discs = Shot(rig, "display-panel-cd-discs");
        EXPECT_EQ(panel->GetListMode(), CDiscPanel::kDiscList);
        EXPECT_NE(discs.pixel(panel->GetHeaderBar().left + 40, panel->GetHeaderBar().top + 4),
                  Pixel(CDiscPanel::kHeaderColour));
        source.state = kRecDisc;
    }
    {  // File Media: file No., file Name, Display, the name-mode text and
       // its button.
        panelrig::ClearProfile();
        Rig rig(10, 0x104, &source, false);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        EXPECT_EQ(panel->GetTrackList()->GetNameMode(), 0x100000);
        const QImage image = Shot(rig, "display-panel-files");
        const RECT text = panel->GetNameTextRect();
        bool white = false;
        for (int x = text.left; x < text.right && !white; ++x) {
            for (int y = text.top; y < text.bottom && !white; ++y) {
                white = image.pixel(x, y) == qRgb(255, 255, 255);
            }
        }
        EXPECT_TRUE(white) << "the name-mode text";
        // "TitleName/FileName" whole: its ink clear of the ends of the box it
        // is written in (the text box widened 3 px to the left).
        int firstInk = text.right;
        int lastInk = text.left - 3;
        for (int x = text.left - 3; x < text.right; ++x) {
            for (int y = text.top; y < text.bottom; ++y) {
                if (image.pixel(x, y) == qRgb(255, 255, 255)) {
                    firstInk = std::min(firstInk, x);
                    lastInk = std::max(lastInk, x);
                }
            }
        }
        EXPECT_GT(firstInk, text.left - 3);
        EXPECT_LT(lastInk, text.right - 1);
        const RECT button = panel->GetNameButtonRect();
        EXPECT_NE(image.pixel(button.left + 5, button.top + 5), Pixel(CDiscPanel::kBackground));
    }
    {  // A tape window with three inputs, the current one in yellow, in the
       // single window and on the dubbing source side.
        source.SetRows(system.InputRows());
        const int current = source.GetRows()[4].kind;
        ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(current), 0);
        for (int flags : {0x104, 0x204}) {
            SCOPED_TRACE(flags);
            Rig rig(source.GetRows()[3].kind, flags, &source, false, flags == 0x104 ? 500 : 786,
                    405);
            CDiscPanel* panel = rig.view->GetDisplayPanel();
            const QImage image =
                Shot(rig, flags == 0x104 ? "display-panel-tape" : "display-panel-tape-dubbing");
            EXPECT_EQ(panel->GetPictureCount(), 3);
            const RECT box = panel->GetFirstPictureRect();
            // The frames just outside the pictures: blue-grey, yellow, blue-grey.
            const COLORREF frames[] = {CDiscPanel::kOtherInputFrame, CDiscPanel::kCurrentInputFrame,
                                       CDiscPanel::kOtherInputFrame};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(image.pixel(box.left + 30, box.top - 1 + 74 * i), Pixel(frames[i])) << i;
            }
            // Only the source side draws the bars towards the recording side.
            const int middle = (box.top + box.bottom) / 2;
            const bool bar = image.pixel(box.right + 30, middle) != Pixel(CDiscPanel::kBackground);
            EXPECT_EQ(bar, flags == 0x204);
        }
    }
}

TEST(DiscPanelSim, TheMdAndPcCdPanelsAreDrawnWithTheirTitles) {
    constexpr int kFps = cdaudio::kFramesPerSecond;
    auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
    drive->InsertDisc({{200 * kFps, false}, {180 * kFps, false}}, false);
    cdaudio::SetDriveSource([drive] { return drive; });
    {
        sim::Scenario s = sim::Builtin("QX-A190");
        sim::MdDisc d;
        d.slot = 1;
        d.titleA = "Morning Mix";
        d.recordableS = 600;
        for (const char* title : {"Sunrise", "Coffee", "Bus"}) {
            d.tracks.push_back({200, 0, title, {}});
        }
        s.mdA.discs = {d};
        s.mdA.info[1] = 1;
        s.mdA.status[1] = 1;
        System system(s);
        ASSERT_NE(system.doc.GetPcCdDrive(), nullptr);
        TestSourceList source;
        struct Case {
            int kind;
            int tracks;
            int nameMode;
            const char* picture;
        };
        for (const Case& c :
             {Case{1, 3, 0x80000, "display-panel-md"}, Case{9, 2, 0x40000, "display-panel-pccd"}}) {
            SCOPED_TRACE(c.kind);
            Rig rig(c.kind, 0x104, &source, false);
            CDiscPanel* panel = rig.view->GetDisplayPanel();
            Shot(rig, c.picture);
            EXPECT_EQ(panel->GetTrackList()->GetTrackCount(), c.tracks);
            EXPECT_EQ(panel->GetTrackList()->GetNameMode(), c.nameMode);
        }
    }
    cdaudio::SetDriveSource({});
}

}  // namespace
