// The tuner window against the simulated system: the preset list's
// frequency texts, tuning by a click, the name editor's walk and paste, the
// band list's double click, the tuner buttons (the shown ones, a press left
// before its release, BAND building the window again on the next band,
// grey during a registration, Reload's comparison), one scroll bar per list,
// and pictures of both lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "link/device_cmd.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/station_database.h"
#include "model/station_prompts.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/sim/stamped_serial.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/program_rig.h"
#include "ui/scroll_bar_ex.h"
#include "ui/time_display.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/dubbing_win.h"
#include "windows/source_panel.h"
#include "windows/tuner_band_pane.h"
#include "windows/tuner_disc_panel.h"
#include "windows/tuner_panel.h"
#include "windows/tuner_preset_pane.h"
#include "windows/transport_panel.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kFm = CTunerUnit::kBandFm;
constexpr int kSw = CTunerUnit::kBandSw;

// The QX-A230 with an SW band of six presets beside FM and AM.
sim::Scenario WithShortWave() {
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    s.tuner.info[2] = 0x03;
    sim::TunerBand& sw = s.tuner.bands[kSw];
    sw.low = 2300;
    sw.high = 26100;
    sw.step = 5;
    sw.frequency = 9580;
    sw.stations = {9580, 11735};
    sw.presets = {9580, 11735, 0, 0, 0, 0};
    // A recordable MD in deck A for the drag onto the dubbing target.
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Radio Mix";
    md.recordableS = 600;
    md.tracks.push_back({200, 0, "Sunrise", {}});
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The same with deck A a changer holding a second, recorded MD.
sim::Scenario WithMdChanger() {
    sim::Scenario s = WithShortWave();
    sim::MdDisc other;
    other.slot = 2;
    other.titleA = "Old Tapes";
    other.tracks.push_back({180, 0, "Attic", {}});
    s.mdA.discs.push_back(other);
    s.mdA.info[1] = 0x05;
    return s;
}

Bytes TunerFrame(std::initializer_list<std::uint8_t> request) {
    Bytes frame{static_cast<std::uint8_t>(request.size() + 3), 0x00, 0x60, 0xC1};
    frame.insert(frame.end(), request);
    return frame;
}

struct Tuner : wintest::Program {
    explicit Tuner(sim::Scenario s = WithShortWave()) : wintest::Program(std::move(s)) {
        if (!started) {
            return;
        }
        tuner = app.GetDocument()->GetTuner();
        stations = app.GetDocument()->GetStationDatabase();
        unit = app.GetDocument()->GetSystemUnit();
        view = PressToolbar(COrvalisView::kRowTuner);
    }
    CTunerDiscPanel* Display() const {
        return view != nullptr ? view->GetTunerDisplayPanel() : nullptr;
    }
    CTunerPresetPane* Presets() const {
        return Display() != nullptr ? Display()->GetPresetPane() : nullptr;
    }
    CTunerBandPane* Bands() const {
        return Display() != nullptr ? Display()->GetBandPane() : nullptr;
    }
    CTunerPanel* Buttons() const { return view != nullptr ? view->GetTunerPanel() : nullptr; }
    CComponentList* List() const {
        return view != nullptr && view->GetSourcePanel() != nullptr
                   ? view->GetSourcePanel()->GetComponentList()
                   : nullptr;
    }
    std::size_t Mark() { return system.simulator.Log().Size(); }
    std::size_t Sent(std::initializer_list<std::uint8_t> request, std::size_t from) {
        return system.simulator.Log().Count(sim::FromProgram(TunerFrame(request)), from);
    }
    // Sent, once `count` of them came: the requests the tuner's panes make
    // await no answer, so they reach the log after the press.
    std::size_t AwaitSent(std::initializer_list<std::uint8_t> request, std::size_t from,
                          std::size_t count = 1) {
        return system.AwaitCount(sim::FromProgram(TunerFrame(request)), count, from);
    }
    // The system unit's function as its last report gave it.
    int Function() const {
        int function = -1;
        unit->GetCurrentFunction(function);
        return function;
    }
    // Waits for the tuner to report band and preset.
    bool TunedTo(int band, int preset) {
        return PumpUntil(
            [&] { return tuner->GetBand() == band && tuner->GetPresetNumber() == preset; });
    }
    POINT PresetPoint(int row, int column) { return ColumnPoint(Presets(), row, column); }
    // The point of a column of a preset row: 0 number, 1 name, 2 frequency.
    static POINT ColumnPoint(CTunerPresetPane* pane, int row, int column) {
        RECT r;
        pane->GetRowRect(row, &r);
        const int y = (r.top + r.bottom) / 2;
        if (column == 0) {
            return {r.left + 20, y};
        }
        if (column == 2) {
            const RECT f = pane->GetFrequencyRect(r);
            return {(f.left + f.right) / 2, y};
        }
        return {r.left + 80, y};
    }
    // A click on the component list's tuner row.
    void ShowBands() {
        const int row = List()->FindRowByKind(CComponentPane::kKindTuner);
        List()->SetTopRow(row, FALSE);
        RECT r;
        List()->GetRowRect(row, &r);
        EXPECT_TRUE(gui::test::UserClicks(view, r.left + 30, (r.top + r.bottom) / 2, 1));
        EXPECT_TRUE(
            PumpUntil([&] { return Display()->GetListMode() == CTunerDiscPanel::kShownBands; }));
    }

    CTunerUnit* tuner = nullptr;
    CStationDatabase* stations = nullptr;
    CSystemUnit* unit = nullptr;
    CDiscWin* view = nullptr;
};

// A window of the test's own; it hands its presses and releases to the pane
// on it, when one is set, as the Sub Window hands them to its panes.
class Owner : public Wnd {
public:
    Owner() { Create(nullptr, {0, 0, 500, 405}, WS_POPUP | WS_VISIBLE); }
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (press) {
            press(flags, pt);
        }
    }
    void OnLButtonUp(UINT flags, POINT pt) override {
        if (release) {
            release(flags, pt);
        }
    }
    std::function<void(UINT, POINT)> press;
    std::function<void(UINT, POINT)> release;
};

int VisibleBars(CListPane* list) {
    auto* bar = list != nullptr ? list->GetScrollBar() : nullptr;
    return bar != nullptr && bar->IsWindowVisible() ? 1 : 0;
}

TEST(TunerPresetPane, FrequencyTextsByBandAndAreaCode) {
    struct Case {
        int band;
        int frequency;
        int area;
        const char* text;
    };
    const Case cases[] = {
        {kFm, 8750, 0, "87.5"},  {kFm, 8750, 1, "87.5"}, {kFm, 8750, 7, "87.5"},
        {kFm, 8750, 2, "87.50"}, {kFm, 0, 7, "--- "},    {kSw, 9580, 7, "9.580"},
        {kSw, 0, 7, "---"},      {1, 1242, 7, "1242"},   {1, 0, 2, "---"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTunerPresetPane::FrequencyText(c.band, c.frequency, c.area), c.text)
            << c.band << " " << c.frequency << " " << c.area;
    }
}

TEST(TunerWindowSim, ShowsTheBandsPresetsAndTheShownButtons) {
    Tuner p;
    ASSERT_NE(p.view, nullptr);
    ASSERT_NE(p.Presets(), nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kFm; }));
    EXPECT_EQ(p.Presets()->GetPresetCount(), 20);
    EXPECT_EQ(p.Presets()->GetAreaCode(), p.app.m_destinationCode);
    EXPECT_EQ(p.Bands()->GetRowCount(), 3);
    EXPECT_EQ(p.Bands()->GetBandCode(3), kSw);

    // Exactly Reload, Edit, BAND, the preset arrows and the Internet search.
    CTunerPanel* buttons = p.Buttons();
    ASSERT_NE(buttons, nullptr);
    for (int code = 0; code < CTunerPanel::kButtonCount; ++code) {
        const RECT r = buttons->GetButtonRect(code);
        const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const bool shown = code <= 4 || code == 6;
        EXPECT_EQ(buttons->IsButtonShown(code) != FALSE, shown) << code;
        EXPECT_EQ(buttons->HitTest(middle), shown ? code + 1 : 0) << code;
    }
    std::string tip;
    EXPECT_TRUE(buttons->GetToolText(3, tip));
    EXPECT_EQ(tip, "BAND button");

    p.stations->SetPresetName(1, kFm, "Radio Harbour");
    p.stations->SetPresetFrequency(1, kFm, 8800);
    p.stations->SetPresetName(2, kFm, "Coast FM");
    p.stations->SetPresetFrequency(2, kFm, 9450);
    p.tuner->SendCommand51(kFm, 2);
    ASSERT_TRUE(p.TunedTo(kFm, 2));
    p.Settle();
    p.view->RedrawWindow();
    p.Settle();
    EXPECT_FALSE(
        testpictures::Save(p.view->BackBuffer().copy(p.view->rect()), "tuner-presets").isEmpty());
    p.ShowBands();
    p.view->RedrawWindow();
    p.Settle();
    EXPECT_EQ(p.Display()->GetListMode(), CTunerDiscPanel::kShownBands);
    EXPECT_FALSE(
        testpictures::Save(p.view->BackBuffer().copy(p.view->rect()), "tuner-bands").isEmpty());
}

TEST(TunerWindowSim, AClickOnTheNumberOrFrequencyTunesByFunctionPresetAndMode) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    // The Sub Window follows the system's function away from the tuner: the
    // clicks go to a preset list of a window of the test's own.
    Owner owner;
    CTunerPresetPane pane(CComponentPane::kKindTuner, &owner, CComponentPane::kSingleWindow);
    owner.press = [&](UINT flags, POINT pt) { pane.OnLButtonDown(flags, pt.x, pt.y); };
    owner.release = [&](UINT flags, POINT pt) { pane.OnLButtonUp(flags, pt.x, pt.y); };
    pane.Create();
    ASSERT_EQ(pane.GetTuner(), p.tuner);
    struct Case {
        bool tunerFunction;
        int current;  // the tuner's preset before the click
        int mode;     // 2 preset mode
        int row;
        int column;
        std::size_t band, mode2, recall;
    };
    const Case cases[] = {
        // Another function: the function, the band, then the preset.
        {false, 1, 2, 3, 0, 1, 0, 1},
        // The current preset in preset mode: nothing.
        {true, 2, 2, 2, 0, 0, 0, 0},
        // The current preset in another mode: the mode, then the preset.
        {true, 2, 0, 2, 2, 0, 1, 1},
        // Another preset in preset mode: the preset.
        {true, 2, 2, 4, 2, 0, 0, 1},
        // Another preset in another mode: the mode, then the preset.
        {true, 2, 1, 4, 0, 0, 1, 1},
        // The name column tunes nothing.
        {true, 2, 2, 5, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tunerFunction << " " << c.current << " " << c.mode
                                        << " " << c.row << " " << c.column);
        pane.CancelTitleEdit();
        pane.Create();
        p.unit->SelectFunction(CTunerPresetPane::kFunctionTuner);
        const std::size_t setup = p.Mark();
        p.tuner->SendCommand51(kFm, c.current);
        p.tuner->SendCommandDE(c.mode);
        // The requests are not answered: they are in once the unit saw them.
        ASSERT_GE(realwait::WaitLogged(
                      p.system.simulator.Log(),
                      sim::FromProgram(TunerFrame({0xDE, static_cast<std::uint8_t>(c.mode)})),
                      20000, setup),
                  0);
        ASSERT_TRUE(p.TunedTo(kFm, c.current));
        ASSERT_TRUE(p.PumpUntil([&] {
            TunerStatus s;
            p.tuner->GetStatus(&s);
            return ((s.modeFlags >> 5) & 3) == c.mode;
        }));
        if (!c.tunerFunction) {
            p.unit->SelectFunction(0);
            // The unit's report of the switch comes first.
            p.Settle();
            ASSERT_TRUE(
                p.PumpUntil([&] { return p.Function() != CTunerPresetPane::kFunctionTuner; }));
        }
        ASSERT_EQ(p.Function() == CTunerPresetPane::kFunctionTuner, c.tunerFunction);
        const std::size_t mark = p.Mark();
        const POINT pt = Tuner::ColumnPoint(&pane, c.row, c.column);
        ASSERT_TRUE(gui::test::UserClicks(&owner, pt.x, pt.y, 1));
        p.Settle();
        EXPECT_TRUE(p.PumpUntil([&] { return p.Function() == CTunerPresetPane::kFunctionTuner; }));
        EXPECT_EQ(p.AwaitSent({0x03, kFm}, mark, c.band), c.band);
        EXPECT_EQ(p.AwaitSent({0xDE, 0x02}, mark, c.mode2), c.mode2);
        EXPECT_EQ(p.AwaitSent({0x51, 0x80, static_cast<std::uint8_t>(c.row)}, mark, c.recall),
                  c.recall);
    }
}

TEST(TunerWindowSim, TheNameEditorStoresAndWalksThePresetsAndTheLastOneCloses) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    // Down to the SW band of six presets.
    p.tuner->SendCommand51(kSw, 1);
    ASSERT_TRUE(p.TunedTo(kSw, 1));
    p.Settle();
    CTunerPresetPane* presets = p.Presets();
    ASSERT_EQ(presets->GetPresetCount(), 6);
    p.stations->SetPresetName(5, kSw, "World Service");

    POINT pt = p.PresetPoint(5, 1);
    ASSERT_TRUE(gui::test::UserClicks(p.view, pt.x, pt.y, 1));
    ASSERT_TRUE(p.PumpUntil([&] { return presets->GetEditor() != nullptr; }));
    EXPECT_EQ(presets->GetEditedRow(), 5);
    EXPECT_EQ(presets->GetEditor()->GetWindowText(), "World Service");
    // Enter: stored, and the next preset's name is open.
    presets->GetEditor()->SetWindowText("Relay East");
    const auto key = [&](int vk, const char* text, int row) {
        ASSERT_NE(presets->GetEditor(), nullptr);
        gui::test::Key(presets->GetEditor(), vk, text);
        ASSERT_TRUE(p.PumpUntil([&] {
            return presets->GetEditedRow() == row &&
                   (row == 0) == (presets->GetEditor() == nullptr);
        })) << vk
            << " " << row;
    };
    key(VK_RETURN, "\r", 6);
    std::string name;
    p.stations->GetPresetName(name, 5, kSw);
    EXPECT_EQ(name, "Relay East");
    // Up goes back; Down again, and from the last preset the editor closes.
    key(VK_UP, nullptr, 5);
    key(VK_DOWN, nullptr, 6);
    presets->GetEditor()->SetWindowText("Night Owl");
    key(VK_RETURN, "\r", 0);
    EXPECT_EQ(presets->GetEditor(), nullptr);
    EXPECT_EQ(presets->GetEditedRow(), 0);
    p.stations->GetPresetName(name, 6, kSw);
    EXPECT_EQ(name, "Night Owl");
    // Esc closes without storing.
    pt = p.PresetPoint(2, 1);
    ASSERT_TRUE(gui::test::UserClicks(p.view, pt.x, pt.y, 1));
    ASSERT_TRUE(p.PumpUntil([&] { return presets->GetEditor() != nullptr; }));
    presets->GetEditor()->SetWindowText("Dropped");
    gui::test::Key(presets->GetEditor(), VK_ESCAPE, "\x1b");
    EXPECT_TRUE(p.PumpUntil([&] { return presets->GetEditor() == nullptr; }));
    p.stations->GetPresetName(name, 2, kSw);
    EXPECT_NE(name, "Dropped");
    // The row is drawn as it is without an editor at once, not left in the
    // editing colours until something else paints it.
    RECT row{};
    presets->GetRowRect(2, &row);
    const QRect rowArea(row.left, row.top, row.right - row.left, row.bottom - row.top);
    const QImage afterEsc = p.view->BackBuffer().copy(rowArea);
    p.view->Invalidate();
    p.view->UpdateWindow();
    gui::test::Pump();
    EXPECT_EQ(afterEsc, p.view->BackBuffer().copy(rowArea));
    // The names reached the preset file.
    p.stations->LoadFiles();
    p.stations->GetPresetName(name, 6, kSw);
    EXPECT_EQ(name, "Night Owl");
}

// A preset the PC's file keeps no frequency for: a name typed in place is
// stored with the frequency the tuner reports for it, not with 0.
TEST(TunerWindowSim, ANameTypedForAPresetThePcHasNoFrequencyForTakesTheTunersFrequency) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    p.tuner->SendCommand51(kSw, 1);
    ASSERT_TRUE(p.TunedTo(kSw, 1));
    p.Settle();
    CTunerPresetPane* presets = p.Presets();
    ASSERT_EQ(p.tuner->GetPresetFrequency(kSw, 2), 11735);
    p.stations->SetPresetFrequency(2, kSw, 0);
    p.stations->WritePresetFiles();

    const POINT pt = p.PresetPoint(2, 1);
    ASSERT_TRUE(gui::test::UserClicks(p.view, pt.x, pt.y, 1));
    ASSERT_TRUE(p.PumpUntil([&] { return presets->GetEditor() != nullptr; }));
    CTitleEdit* editor = presets->GetEditor();
    ASSERT_EQ(presets->GetEditedRow(), 2);
    editor->SetWindowText({});
    for (const char* c : {"C", "o", "a", "s", "t"}) {
        gui::test::Key(editor, 0, c);
    }
    gui::test::Key(editor, VK_RETURN, "\r");
    p.Settle();
    std::string name;
    p.stations->GetPresetName(name, 2, kSw);
    EXPECT_EQ(name, "Coast");
    EXPECT_EQ(p.stations->GetPresetFrequency(2, kSw), 11735);
    // So the file says, read anew.
    p.stations->LoadFiles();
    EXPECT_EQ(p.stations->GetPresetFrequency(2, kSw), 11735);
    p.stations->GetPresetName(name, 2, kSw);
    EXPECT_EQ(name, "Coast");
}

// A name typed while the preset file cannot be replaced (a folder stands in
// its place, which stops root as well): one box says so, the list keeps the
// name, and the next write once the way is free stores it.
TEST(TunerWindowSim, ANameThatCannotBeWrittenIsToldOnceAndStoredByTheNextWrite) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kFm; }));
    p.Settle();
    const fs::path file = p.stations->GetFolder() / CStationDatabase::kFmPresetFile;
    const fs::path kept = fs::path(file) += ".kept";
    fs::rename(file, kept);
    fs::create_directory(file);
    auto typeName = [&](int row, const std::string& name) {
        const POINT pt = p.PresetPoint(row, 1);
        gui::test::Click(p.view, pt.x, pt.y);
        EXPECT_TRUE(p.PumpUntil([&] {
            return p.Presets()->GetEditor() != nullptr && p.Presets()->GetEditedRow() == row;
        }));
        CTitleEdit* editor = p.Presets()->GetEditor();
        if (editor == nullptr) {
            return;
        }
        // The name opens selected: what is typed replaces it.
        for (char c : name) {
            gui::test::Key(editor, 0, std::string(1, c).c_str());
        }
        gui::test::Key(editor, VK_RETURN, "\r");
    };
    p.answers.boxes.clear();
    typeName(2, "Coast");
    ASSERT_TRUE(p.PumpUntil([&] { return !p.answers.boxes.empty(); }));
    p.Settle();
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, apptest::Text(CComponent::kTextDatabaseFailed));
    std::string name;
    p.stations->GetPresetName(name, 2, kFm);
    EXPECT_EQ(name, "Coast");
    // The edit ends there rather than walking on as if it were stored.
    EXPECT_EQ(p.Presets()->GetEditor(), nullptr);

    // The way free again: the next name typed writes both.
    fs::remove(file);
    fs::rename(kept, file);
    p.answers.boxes.clear();
    typeName(3, "Valley");
    p.Settle();
    EXPECT_TRUE(p.answers.boxes.empty());
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Coast"), std::string::npos);
    EXPECT_NE(text.find("Valley"), std::string::npos);
}

TEST(TunerWindowSim, ThreeLinesPastedIntoPresetFiveOfSixFillSixAndDropTheRest) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    p.tuner->SendCommand51(kSw, 1);
    ASSERT_TRUE(p.TunedTo(kSw, 1));
    p.Settle();
    CTunerPresetPane* presets = p.Presets();
    const POINT pt = p.PresetPoint(5, 1);
    ASSERT_TRUE(gui::test::UserClicks(p.view, pt.x, pt.y, 1));
    ASSERT_TRUE(p.PumpUntil([&] { return presets->GetEditor() != nullptr; }));
    presets->PasteFollowingTitles({"Five", "Six", "Seven"});
    std::string name;
    p.stations->GetPresetName(name, 6, kSw);
    EXPECT_EQ(name, "Six");
    EXPECT_TRUE(p.answers.boxes.empty());
    // A line over 255 bytes is refused with a message, the next goes on.
    presets->OpenTitleEditor(4, 0, TRUE);
    presets->PasteFollowingTitles({"Four", std::string(256, 'x'), "Six again"});
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, apptest::Text(CTunerPresetPane::kTextTooLong));
    p.stations->GetPresetName(name, 5, kSw);
    EXPECT_NE(name.size(), 256u);
    p.stations->GetPresetName(name, 6, kSw);
    EXPECT_EQ(name, "Six again");
}

TEST(TunerWindowSim, ADoubleClickOnTheThirdBandSelectsShortWave) {
    Tuner p;
    ASSERT_NE(p.Bands(), nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kFm; }));
    p.ShowBands();
    ASSERT_EQ(p.Display()->GetListMode(), CTunerDiscPanel::kShownBands);
    RECT r;
    p.Bands()->GetRowRect(3, &r);
    const std::size_t mark = p.Mark();
    ASSERT_TRUE(gui::test::UserClicks(p.view, r.left + 60, (r.top + r.bottom) / 2, 2));
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kSw; }));
    EXPECT_EQ(p.Sent({0x03, kSw}, mark), 1u);
    EXPECT_EQ(p.AwaitSent({0x0F}, mark), 1u);
    p.Settle();
    // The band row is current now: the list shows the band's presets.
    EXPECT_EQ(p.Display()->GetListMode(), CTunerDiscPanel::kShownPresets);
    EXPECT_EQ(p.Presets()->GetPresetCount(), 6);
}

// A press on a button of the panel; released at once, or moved off the
// button while held and released there.
void PressButton(Tuner& p, int code, bool leave) {
    CTunerPanel* panel = p.Buttons();
    ASSERT_NE(panel, nullptr);
    const RECT r = panel->GetButtonRect(code);
    const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (leave) {
        ASSERT_TRUE(gui::test::UserDrag(p.view, pt, {pt.x + 200, pt.y + 200}));
    } else {
        ASSERT_TRUE(gui::test::UserClicks(p.view, pt.x, pt.y, 1));
    }
    p.Settle();
}

TEST(TunerWindowSim, APressLeftBeforeItsReleaseDoesNothingAndArrowsStepThePreset) {
    Tuner p;
    ASSERT_NE(p.Buttons(), nullptr);
    std::size_t mark = p.Mark();
    PressButton(p, CTunerPanel::kPresetUp, true);
    EXPECT_EQ(p.Sent({0x08}, mark), 0u);
    EXPECT_FALSE(p.Buttons()->GetButton(CTunerPanel::kPresetUp).IsPressed());
    mark = p.Mark();
    PressButton(p, CTunerPanel::kPresetUp, false);
    PressButton(p, CTunerPanel::kPresetDown, false);
    EXPECT_EQ(p.AwaitSent({0x08}, mark), 1u);
    EXPECT_EQ(p.AwaitSent({0x09}, mark), 1u);
}

TEST(TunerWindowSim, PresetUpFromAnotherFunctionSwitchesToTheTunerFirst) {
    simtest::StampedLink link;
    Tuner p;
    ASSERT_NE(p.Buttons(), nullptr);
    // The Sub Window follows the function to the CD: a panel of the test's
    // own window is pressed.
    p.unit->SelectFunction(0);
    p.Settle();
    Owner owner;
    CTunerPanel panel(CComponentPane::kKindTuner, &owner, CComponentPane::kSingleWindow);
    panel.SetRect({0, 0, 250, 405});
    panel.Init();
    owner.press = [&](UINT flags, POINT pt) { panel.OnLButtonDown(flags, pt.x, pt.y); };
    const RECT r = panel.GetButtonRect(CTunerPanel::kPresetUp);
    const std::size_t mark = p.Mark();
    const Bytes select{0x07, 0x00, 0x60, 0xC0, 0x50};
    const std::size_t selectsBefore = link.sent.Times(select).size();
    const std::size_t upsBefore = link.sent.Times(TunerFrame({0x08})).size();
    ASSERT_TRUE(gui::test::UserClicks(&owner, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
    p.Settle();
    EXPECT_TRUE(p.PumpUntil([&] { return p.Function() == CTunerPanel::kFunctionTuner; }));
    const long up = p.system.AwaitFind(sim::FromProgram(TunerFrame({0x08})), mark);
    ASSERT_GE(up, 0);
    // The system unit was told first, 100 ms of the program's time before,
    // as the program sent them.
    const long input = p.system.simulator.Log().Find(sim::FromProgram(select), mark);
    ASSERT_GE(input, 0);
    EXPECT_LT(input, up);
    const std::vector<std::uint64_t> selects = link.sent.Times(select, selectsBefore);
    const std::vector<std::uint64_t> ups = link.sent.Times(TunerFrame({0x08}), upsBefore);
    ASSERT_FALSE(selects.empty());
    ASSERT_FALSE(ups.empty());
    EXPECT_GE(ups[0] - selects[0], 100u);
}

TEST(TunerWindowSim, BandStepsToTheNextBandAndBuildsTheWindowAgain) {
    Tuner p;
    ASSERT_NE(p.Buttons(), nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kFm; }));
    const CTunerPanel* before = p.Buttons();
    const std::size_t mark = p.Mark();
    PressButton(p, CTunerPanel::kBand, false);
    EXPECT_EQ(p.AwaitSent({0x03, 0xFF}, mark), 1u);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == CTunerUnit::kBandAm; }));
    p.Settle();
    ASSERT_NE(p.Buttons(), nullptr);
    EXPECT_NE(p.Buttons(), before);
    ASSERT_NE(p.Presets(), nullptr);
    EXPECT_EQ(p.Presets()->GetPresetCount(), 10);
    // And on to SW, then round to FM.
    PressButton(p, CTunerPanel::kBand, false);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kSw; }));
    p.Settle();
    EXPECT_EQ(p.Presets()->GetPresetCount(), 6);
}

// The tuner's report of a new band builds the window again. When it comes
// while the name editor's menu is open, the preset list under the menu and
// its editor live until the menu's handler returns (its Paste still runs),
// and the window then stands on the new band.
TEST(TunerWindowSim, ABandReportWhileTheNameEditorsMenuIsOpenLeavesTheListUnderItUntilItCloses) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return p.tuner->GetBand() == kFm; }));
    p.Settle();
    const CTunerPresetPane* fm = p.Presets();
    const POINT name = p.PresetPoint(2, 1);
    std::string fmSecond;
    std::string fmThird;
    p.stations->GetPresetName(fmSecond, 2, kFm);
    p.stations->GetPresetName(fmThird, 3, kFm);
    gui::test::Click(p.view, name.x, name.y);
    ASSERT_TRUE(p.PumpUntil([&] { return p.Presets()->GetEditor() != nullptr; }));
    CTitleEdit* editor = p.Presets()->GetEditor();
    gui::SetClipboardText("Harbour\r\nValley");
    const QPointer<CTitleEdit> watched(editor);
    bool rebuilt = false;
    bool keptUnderMenu = false;
    bool picked = false;
    int looks = 0;
    std::function<void()> pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            // Not open yet: looks again, for a bounded while.
            if (++looks < 500) {
                QTimer::singleShot(10, pick);
            }
            return;
        }
        // The tuner goes over to SW meanwhile; its report rebuilds the window.
        p.tuner->SendCommand51(kSw, 1);
        rebuilt = p.PumpUntil([&] { return p.Presets() != nullptr && p.Presets() != fm; });
        // Its menu runs inside the editor's handler: the editor is still there.
        keptUnderMenu = !watched.isNull();
        for (QAction* action : menu->actions()) {
            if (action->text().remove('&').startsWith(QLatin1String("Paste"))) {
                const QRect r = menu->actionGeometry(action);
                picked = true;
                gui::test::Click(menu, r.center().x(), r.center().y());
                return;
            }
        }
        menu->close();
    };
    QTimer::singleShot(0, pick);
    // The desktop's menu request, from the event loop.
    QWidget* inner = editor->Inner();
    const QPoint at(10, 5);
    QCoreApplication::postEvent(
        inner, new QContextMenuEvent(QContextMenuEvent::Mouse, at, inner->mapToGlobal(at)));
    ASSERT_TRUE(p.PumpUntil([&] { return picked; }));
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(keptUnderMenu);
    p.Settle();
    // Once the menu's handler has returned, the old editor is gone.
    EXPECT_TRUE(watched.isNull());
    // The window stands on SW with its own list, no editor open.
    ASSERT_TRUE(p.TunedTo(kSw, 1));
    ASSERT_NE(p.Presets(), nullptr);
    EXPECT_EQ(p.Presets()->GetPresetCount(), 6);
    EXPECT_EQ(p.Presets()->GetEditor(), nullptr);
    // The paste was meant for FM's presets: it lands on no preset of SW, and
    // FM's names stay as they were.
    for (int preset = 1; preset <= 6; ++preset) {
        std::string sw;
        p.stations->GetPresetName(sw, preset, kSw);
        EXPECT_NE(sw, "Harbour") << preset;
        EXPECT_NE(sw, "Valley") << preset;
    }
    std::string now;
    p.stations->GetPresetName(now, 2, kFm);
    EXPECT_EQ(now, fmSecond);
    p.stations->GetPresetName(now, 3, kFm);
    EXPECT_EQ(now, fmThird);
}

TEST(TunerWindowSim, HintTwentyThreeTwiceLeavesOneScrollBarPerList) {
    Tuner p;
    ASSERT_NE(p.Display(), nullptr);
    for (bool bands : {false, true}) {
        SCOPED_TRACE(bands);
        if (bands) {
            p.ShowBands();
        }
        const RECT placed = p.Presets()->GetPaneRect();
        for (int i = 0; i < 2; ++i) {
            p.app.GetDocument()->Broadcast(CUpdateHint::kTuner, 23, 0);
            p.Settle();
        }
        // Both lists stay where the panel placed them.
        for (CListPane* list :
             {static_cast<CListPane*>(p.Presets()), static_cast<CListPane*>(p.Bands())}) {
            const RECT r = list->GetPaneRect();
            EXPECT_EQ(r.left, placed.left);
            EXPECT_EQ(r.top, placed.top);
            EXPECT_EQ(r.right, placed.right);
            EXPECT_EQ(r.bottom, placed.bottom);
        }
        // The status marks the tuner's band row again: its presets show.
        const bool shownBands = p.Display()->GetListMode() == CTunerDiscPanel::kShownBands;
        EXPECT_EQ(VisibleBars(p.Presets()), shownBands ? 0 : 1);
        EXPECT_EQ(VisibleBars(p.Bands()), shownBands ? 1 : 0);
        // The panes' own bars only: no other bar of theirs is left over.
        int owned = 0;
        for (QObject* child : p.view->children()) {
            auto* bar = dynamic_cast<CScrollBarEx*>(child);
            owned += bar != nullptr && bar->IsWindowVisible() &&
                     (bar == p.Presets()->GetScrollBar() || bar == p.Bands()->GetScrollBar());
        }
        EXPECT_EQ(owned, 1);
    }
}

TEST(TunerWindowSim, ButtonsGreyWhileARegistrationRunsAndComeBackAtItsEnd) {
    Tuner p;
    CTunerPanel* panel = p.Buttons();
    ASSERT_NE(panel, nullptr);
    auto grey = [&] {
        std::vector<int> codes;
        for (int c = 0; c < CTunerPanel::kButtonCount; ++c) {
            if (panel->IsButtonShown(c) && panel->GetButton(c).IsDisabled()) {
                codes.push_back(c);
            }
        }
        return codes;
    };
    const std::vector<int> none;
    const std::vector<int> five{0, 1, 2, 3, 4};
    for (int code : {10, 15, 20}) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = code;
        panel->OnHint(nullptr, 1, &hint);
        EXPECT_EQ(grey(), five) << code;
        hint.code = 25;
        panel->OnHint(nullptr, 1, &hint);
        EXPECT_EQ(grey(), none) << code;
    }
}

class ScriptedPrompts : public CStationPrompts {
public:
    ScriptedPrompts() : m_previous(GetStationPrompts()) { SetStationPrompts(this); }
    ~ScriptedPrompts() override { SetStationPrompts(m_previous); }
    int AskFreqMismatch(const std::string& text) override {
        asked.push_back(text);
        const int a = answers.empty() ? kAnswerNone : answers.front();
        if (!answers.empty()) {
            answers.erase(answers.begin());
        }
        return a;
    }
    void OpenProgress(int, int) override {}
    void StepProgress(const std::string&) override {}
    void CloseProgress() override {}
    std::vector<int> answers;
    std::vector<std::string> asked;

private:
    CStationPrompts* m_previous;
};

TEST(TunerWindowSim, ReloadAsksAboutEachDifferenceAndWritesWhatTheAnswersSay) {
    Tuner p;
    ASSERT_NE(p.Buttons(), nullptr);
    // The PC knows other stations for FM 1 and 2 than the tuner holds.
    p.stations->SetPresetFrequency(1, kFm, 9000);
    p.stations->SetPresetName(1, kFm, "Keep me");
    p.stations->SetPresetFrequency(2, kFm, 9100);
    p.stations->SetPresetName(2, kFm, "Clear me");
    ScriptedPrompts prompts;
    prompts.answers = {kAnswerYes, kAnswerNo};
    const std::size_t mark = p.Mark();
    PressButton(p, CTunerPanel::kReload, false);
    EXPECT_EQ(prompts.asked.size(), 2u);
    // Yes: the PC's 90.0 MHz written into preset 1; No: preset 2 cleared.
    EXPECT_EQ(p.Sent({0x50, kFm, 9000 >> 8, 9000 & 0xFF}, mark), 1u);
    EXPECT_EQ(p.Sent({0xD5, 0x80, 1}, mark), 1u);
    EXPECT_EQ(p.stations->GetPresetFrequency(2, kFm), 0);
    EXPECT_EQ(p.tuner->GetPresetFrequency(kFm, 1), 9000);
    // The buttons are back.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_FALSE(p.Buttons()->GetButton(c).IsDisabled()) << c;
    }
}

TEST(TunerWindowSim, EditAndInternetSearchRunTheirDialogs) {
    Tuner p;
    ASSERT_NE(p.Buttons(), nullptr);
    p.answers.dialogs.clear();
    PressButton(p, CTunerPanel::kEdit, false);
    PressButton(p, CTunerPanel::kWebSearch, false);
    // The preset memory dialog (until it is built it only cancels) and the
    // web search.
    EXPECT_EQ(p.answers.dialogs, (std::vector<UINT>{113, CTunerPanel::kWebSearchDialog}));
}

// A preset list whose drag ends where the test says, and whose registration
// answers as the test says.
class DragPane : public CTunerPresetPane {
public:
    using CTunerPresetPane::CTunerPresetPane;
    BOOL TrackDrag(const RECT&, UINT, int, int, DropOutcome* out) override {
        *out = drop;
        return TRUE;
    }
    int GetRegistrationState() override { return state; }
    int PrepareRecording(int disc, const std::string& title) override {
        prepared.emplace_back(disc, title);
        // The preset the tuner remembered by now.
        rememberedBefore = GetTuner()->GetRememberedPreset();
        return result;
    }
    DropOutcome drop;
    int state = 0;
    int result = 0;
    int rememberedBefore = -1;
    std::vector<std::pair<int, std::string>> prepared;
};

TEST(TunerWindowSim, APresetDraggedOntoTheDubbingTargetPreparesTheRecording) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    p.tuner->SendCommand51(kFm, 2);
    ASSERT_TRUE(p.TunedTo(kFm, 2));
    p.stations->SetPresetName(2, kFm, "Coast FM");
    CMdDeck* deck = p.app.GetDocument()->GetMdDeckA();
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(p.PumpUntil([&] { return deck->IsDiscPresent(0) == 1; }));
    CComponent noDisc(0x00, nullptr, nullptr, nullptr, nullptr);
    Owner owner;
    struct Case {
        int zone;
        CComponent* target;
        int state;
        int result;
        std::size_t prepared;
        UINT message;    // 0 none, 1 the deck's error text
        int remembered;  // the tuner's remembered preset before the request, -1 none made
        bool hints;
    };
    constexpr int kCaption = CTrackListPane::kZoneCaption;
    constexpr int kTrackList = CTrackListPane::kZoneTrackList;
    const Case cases[] = {
        // Elsewhere, or onto no component: nothing.
        {CTrackListPane::kZoneSourcePanel, deck, 0, 0, 0, 0, -1, false},
        {kTrackList, nullptr, 0, 0, 0, 0, -1, false},
        // A target without a disc.
        {kTrackList, &noDisc, 0, 0, 0, CTunerPresetPane::kTextNoDisc, -1, false},
        // While the deck records.
        {kCaption, deck, -1, 0, 0, CTunerPresetPane::kTextRecording, -1, false},
        // Onto the caption the preset is remembered first, onto the list after.
        {kCaption, deck, 0, 0, 1, 0, 2, true},
        {kTrackList, deck, 0, 0, 1, 0, 0, true},
        // A refused request: the deck's text for it.
        {kTrackList, deck, 0, CRecRegistration::kErrNotLoaded, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.state << " " << c.result);
        DragPane pane(CComponentPane::kKindTuner, &owner, CComponentPane::kSingleWindow);
        pane.Create();
        pane.drop.zone = c.zone;
        pane.drop.target = c.target;
        pane.state = c.state;
        pane.result = c.result;
        p.tuner->ForgetRememberedPreset();
        p.answers.boxes.clear();
        const POINT pt = Tuner::ColumnPoint(&pane, 2, 0);
        pane.StartDrag(MK_LBUTTON, pt.x, pt.y);
        ASSERT_EQ(pane.prepared.size(), c.prepared);
        if (c.prepared > 0) {
            EXPECT_EQ(pane.prepared[0].second, "Coast FM");
            EXPECT_EQ(pane.rememberedBefore, c.remembered);
        }
        if (c.message == 0) {
            EXPECT_TRUE(p.answers.boxes.empty());
        } else {
            ASSERT_EQ(p.answers.boxes.size(), 1u);
            std::string text = apptest::Text(c.message);
            if (c.message == 1) {
                deck->GetErrorText(CRecRegistration::kErrNotLoaded, text);
            }
            EXPECT_EQ(p.answers.boxes[0].text, text);
        }
        // A made registration leaves the tuner's preset remembered.
        EXPECT_EQ(p.tuner->GetRememberedPreset(), c.hints || c.zone == kCaption ? 2 : 0);
    }
}

TEST(TunerWindowSim, APresetDroppedOnTheRecordingWindowsDeckPutsItInRecordStandby) {
    Tuner p;
    ASSERT_NE(p.Presets(), nullptr);
    p.tuner->SendCommand51(kFm, 2);
    ASSERT_TRUE(p.TunedTo(kFm, 2));
    p.stations->SetPresetName(2, kFm, "Coast FM");
    CMdDeck* deck = p.app.GetDocument()->GetMdDeckA();
    ASSERT_TRUE(p.PumpUntil([&] { return deck->GetSlotEntry(1) != 0; }, 15000));
    // The Rec button: the Recording Window with the tuner on its source side.
    p.PressToolbar(COrvalisView::kRowRecWindow);
    auto* view = p.app.m_pRecWindow != nullptr
                     ? dynamic_cast<CDubbingWin*>(p.app.m_pRecWindow->m_pView)
                     : nullptr;
    ASSERT_NE(view, nullptr);
    RECT r;
    p.app.m_pRecWindow->GetWindowRect(&r);
    p.app.m_pRecWindow->MoveWindow(r.left, r.top, 800, 405);
    p.Settle();
    view->SyncCurrentDiscs();
    CTunerDiscPanel* display = view->GetTunerDisplayPanel();
    ASSERT_NE(display, nullptr);
    CTunerPresetPane* presets = display->GetPresetPane();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->GetFlags() & CComponentPane::kDubbingWindow, CComponentPane::kDubbingWindow);

    const RECT targetList = view->GetTargetDisplayPanel()->GetListRect();
    const POINT drop{targetList.left + 20, targetList.top + 4};
    CDragHost* host = view;
    ASSERT_EQ(host->HitTest(drop.x, drop.y), CDragTracker::kZoneTrackList);
    ASSERT_EQ(host->GetComponentAt(drop.x, drop.y), deck);
    p.tuner->ForgetRememberedPreset();
    p.answers.boxes.clear();
    // The current preset's row dragged by its number onto the deck's list.
    ASSERT_TRUE(gui::test::UserDrag(view, Tuner::ColumnPoint(presets, 2, 0), drop));
    EXPECT_TRUE(p.answers.boxes.empty());
    // The deck waits in record standby for the tuner, whose preset is kept.
    ASSERT_TRUE(
        p.PumpUntil([&] { return deck->GetPlayState() == CComponent::kStateRecordPause; }, 15000));
    EXPECT_EQ(p.tuner->GetRememberedPreset(), 2);
    EXPECT_EQ(p.tuner->GetRememberedBand() & 0x0F, kFm);
}

// Requests of a unit by its code, whatever their data.
sim::FrameMatch Request(std::uint8_t address, std::uint8_t code) {
    return [address, code](const sim::FrameRecord& r) {
        return r.direction == sim::Direction::kFromProgram && r.kind == sim::RecordKind::kFrame &&
               r.bytes.size() >= 5 && r.bytes[3] == address && r.bytes[4] == code;
    };
}

// The Recording Window with the tuner on its source side, the deck's disc
// read, and a press of its target side's buttons by code.
struct TunerRecording : Tuner {
    TunerRecording() : Tuner(WithMdChanger()) {
        deck = app.GetDocument()->GetMdDeckA();
        tuner->SendCommand51(kFm, 2);
        EXPECT_TRUE(TunedTo(kFm, 2));
        EXPECT_TRUE(PumpUntil([&] { return deck->GetSlotEntry(1) != 0; }, 15000));
        PressToolbar(COrvalisView::kRowRecWindow);
        rec = app.m_pRecWindow != nullptr ? dynamic_cast<CDubbingWin*>(app.m_pRecWindow->m_pView)
                                          : nullptr;
        if (rec == nullptr) {
            return;
        }
        RECT r;
        app.m_pRecWindow->GetWindowRect(&r);
        app.m_pRecWindow->MoveWindow(r.left, r.top, 800, 405);
        Settle();
        rec->SyncCurrentDiscs();
    }
    void Press(int code) {
        CTransportPanel* buttons = rec->GetTargetTransportPanel();
        ASSERT_EQ(buttons->IsButtonShown(code), 1) << code;
        const RECT r = buttons->GetButton(code).GetRect();
        ASSERT_TRUE(gui::test::UserClicks(rec, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1));
        Settle();
    }
    std::size_t Count(std::uint8_t address, std::uint8_t code, std::size_t from) {
        return system.simulator.Log().Count(Request(address, code), from);
    }
    bool DeckIn(int state) {
        return PumpUntil([&] { return deck->GetPlayState() == state; }, 15000);
    }
    // The current preset's row dragged by its number onto the deck's track
    // list.
    void DropPresetOnTheDeck() {
        CTunerPresetPane* presets = rec->GetTunerDisplayPanel()->GetPresetPane();
        ASSERT_NE(presets, nullptr);
        const RECT list = rec->GetTargetDisplayPanel()->GetListRect();
        const POINT drop{list.left + 20, list.top + 4};
        answers.boxes.clear();
        ASSERT_TRUE(
            gui::test::UserDrag(rec, ColumnPoint(presets, tuner->GetPresetNumber(), 0), drop));
    }
    CMdDeck* deck = nullptr;
    CDubbingWin* rec = nullptr;
};

TEST(TunerWindowSim, RecOnTheManualPageRecordsTheTunerWithoutARecallOrAPlay) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    ASSERT_EQ(p.rec->GetKind(), CComponentPane::kKindTuner);
    p.Press(21);  // Manual
    ASSERT_EQ(p.rec->GetTargetTransportPanel()->GetRecordingPage(), 0);
    const std::size_t from = p.Mark();
    p.answers.boxes.clear();
    // The first Rec readies the deck on the tuner's input, the second
    // starts the recording.
    p.Press(19);
    ASSERT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
    p.Press(19);
    ASSERT_TRUE(p.DeckIn(CComponent::kStateRecording));
    EXPECT_EQ(p.Count(0xC1, 0x51, from), 0u);
    EXPECT_EQ(p.Count(0xB0, 0x50, from), 0u);
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(p.system.simulator.GetState().mdA.status[4], CComponent::kStateRecording);
}

// Deck A played and stopped stands on its track; the first Rec stops it
// again, and a deck that then leaves the track takes the take after its
// last one. A deck that stays on its track would record over it: refused.
TEST(TunerWindowSim, RecAfterThePlayedDeckWasStoppedRecordsAfterTheLastTrackAtTheFirstPress) {
    for (const bool keepsTrack : {false, true}) {
        SCOPED_TRACE(keepsTrack);
        TunerRecording p;
        ASSERT_NE(p.rec, nullptr);
        p.system.simulator.Modify(
            [&](sim::Scenario& s) { s.mdA.keepsTrackWhenStopped = keepsTrack; });
        p.Press(21);  // Manual
        p.Press(2);   // Play
        ASSERT_TRUE(p.DeckIn(CComponent::kStatePlaying));
        p.Press(4);  // Stop
        ASSERT_TRUE(p.DeckIn(CComponent::kStateStopped));
        ASSERT_TRUE(p.PumpUntil([&] { return p.deck->GetCurrentTrack() == 1; }));
        const std::size_t from = p.Mark();
        p.answers.boxes.clear();
        p.Press(19);
        const long stop = p.system.AwaitFind(Request(0xB0, 0x01), from);
        const long standby = p.system.AwaitFind(Request(0xB0, 0x07), from);
        ASSERT_GE(stop, 0);
        EXPECT_GT(standby, stop);
        if (keepsTrack) {
            ASSERT_TRUE(p.PumpUntil([&] { return !p.answers.boxes.empty(); }));
            EXPECT_EQ(p.answers.boxes[0].text, apptest::Text(63254));
            ASSERT_TRUE(p.DeckIn(CComponent::kStateStopped));
            p.Settle();
            EXPECT_EQ(p.answers.boxes.size(), 1u);
            EXPECT_EQ(p.system.simulator.GetState().mdA.status[4], CComponent::kStateStopped);
            EXPECT_EQ(p.system.simulator.GetState().mdA.discs[0].tracks.size(), 1u);
            EXPECT_EQ(p.deck->GetTrackCount(1), 1);
            continue;
        }
        ASSERT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
        p.Settle();
        EXPECT_TRUE(p.answers.boxes.empty());
        EXPECT_EQ(p.deck->GetCurrentTrack(), 0);
        EXPECT_EQ(p.system.simulator.GetState().mdA.status[2], 0);
        p.Press(19);
        ASSERT_TRUE(p.DeckIn(CComponent::kStateRecording));
        ASSERT_TRUE(p.PumpUntil([&] { return p.deck->GetCurrentTrack() == 2; }));
        const sim::Scenario now = p.system.simulator.GetState();
        ASSERT_EQ(now.mdA.discs[0].tracks.size(), 2u);
        EXPECT_EQ(now.mdA.discs[0].tracks[0].seconds, 200u);
        EXPECT_TRUE(p.answers.boxes.empty());
    }
}

// A preset dropped on the deck that played and was stopped: the deck is
// stopped again, leaves its track and stands by after its last one.
TEST(TunerWindowSim, APresetDroppedOnTheStoppedDeckAfterPlayStandsByAfterTheLastTrack) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    p.Press(21);  // Manual
    p.Press(2);   // Play
    ASSERT_TRUE(p.DeckIn(CComponent::kStatePlaying));
    p.Press(4);  // Stop
    ASSERT_TRUE(p.DeckIn(CComponent::kStateStopped));
    ASSERT_TRUE(p.PumpUntil([&] { return p.deck->GetCurrentTrack() == 1; }));
    p.DropPresetOnTheDeck();
    ASSERT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
    p.Settle();
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(p.deck->GetPlayState(), CComponent::kStateRecordPause);
    EXPECT_EQ(p.system.simulator.GetState().mdA.status[2], 0);
}

// The seconds of a track of the deck's first MD as the deck holds them.
std::uint32_t DeckTrackSeconds(TunerRecording& p, std::size_t track) {
    for (const sim::MdDisc& d : p.system.simulator.GetState().mdA.discs) {
        if (d.slot == 1 && track >= 1 && track <= d.tracks.size()) {
            return d.tracks[track - 1].seconds;
        }
    }
    return 0;
}

// Two takes on the manual page, each stopped at the Recording Window's
// Stop: while one records, its row and the footer follow the deck's time
// reports; once it ends its row holds its length on the disc.
TEST(TunerWindowSim, TwoManualTakesAreListedWithTheirLengthsAndFollowTheDecksTimeMeanwhile) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    p.Press(21);  // Manual
    CDiscPanel* display = p.rec->GetTargetDisplayPanel();
    CTrackListPane* tracks = display->GetTrackList();
    CTimeDisplay* footer = display->GetTimeDisplay();
    CRecRegistration* reg = p.app.GetDocument()->GetRecRegistration();
    const std::size_t from = p.Mark();
    p.answers.boxes.clear();
    auto rowTime = [&](int row) {
        RECT r;
        tracks->GetRowTimeRect(row, &r);
        return p.rec->BackBuffer().copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    for (int row = 2; row <= 3; ++row) {
        SCOPED_TRACE(row);
        p.Press(19);
        ASSERT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
        p.Press(19);
        ASSERT_TRUE(p.DeckIn(CComponent::kStateRecording));
        const auto row2 = static_cast<std::size_t>(row);
        ASSERT_TRUE(p.PumpUntil([&] { return DeckTrackSeconds(p, row2) >= 2; }));
        EXPECT_TRUE(p.PumpUntil([&] { return tracks->GetTrackLength(row) >= 2; }));
        p.Settle();
        const QImage early = rowTime(row);
        const std::string earlyTime = footer->GetShownTime();
        EXPECT_EQ(footer->GetShownCaption(), "Elapsed Time:");
        EXPECT_GE(tracks->GetTrackLength(row), 2);
        ASSERT_TRUE(p.PumpUntil([&] { return DeckTrackSeconds(p, row2) >= 4; }));
        // The list follows the deck's next time reports.
        EXPECT_TRUE(p.PumpUntil([&] {
            return tracks->GetTrackLength(row) >= 4 && footer->GetShownTime() != earlyTime &&
                   rowTime(row) != early;
        }));
        EXPECT_GE(tracks->GetTrackLength(row), 4);
        EXPECT_NE(footer->GetShownTime(), earlyTime);
        EXPECT_NE(rowTime(row), early);  // drawn again as the time went on
        if (row == 3) {
            EXPECT_FALSE(
                testpictures::Save(p.rec->BackBuffer().copy(p.rec->rect()), "tuner-second-take")
                    .isEmpty());
        }
        p.Press(4);  // Stop
        ASSERT_TRUE(p.PumpUntil([&] {
            return reg->GetState() == CRecRegistration::kStateIdle &&
                   p.deck->GetPlayState() == CComponent::kStateStopped;
        }));
        // The take's length comes with the deck's answers after the stop.
        EXPECT_TRUE(p.PumpUntil([&] {
            const int seconds = static_cast<int>(DeckTrackSeconds(p, row2));
            return p.deck->GetTrackCount(1) == row && p.deck->GetTrackLength(1, row) == seconds &&
                   tracks->GetTrackLength(row) == seconds;
        }));
        ASSERT_EQ(p.deck->GetTrackCount(1), row);
        EXPECT_GT(DeckTrackSeconds(p, row2), 0u);
        EXPECT_EQ(p.deck->GetTrackLength(1, row), static_cast<int>(DeckTrackSeconds(p, row2)));
        EXPECT_EQ(tracks->GetTrackLength(row), static_cast<int>(DeckTrackSeconds(p, row2)));
    }
    // Every length asked was one the deck has.
    EXPECT_EQ(
        p.system.simulator.Log().Count(sim::ToProgram({0x05, 0x00, 0x60, 0xB8, 0x0F, 0x45}), from),
        0u);
    EXPECT_TRUE(p.answers.boxes.empty());
}

TEST(TunerWindowSim, APresetDroppedOnTheDeckThenRecRecordsTheTuner) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    p.DropPresetOnTheDeck();
    ASSERT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
    ASSERT_EQ(p.tuner->GetRememberedPreset(), 2);
    const std::size_t from = p.Mark();
    p.Press(19);
    ASSERT_TRUE(p.DeckIn(CComponent::kStateRecording));
    // The remembered preset recalled, then forgotten; the deck not played.
    EXPECT_EQ(p.Count(0xB0, 0x50, from), 0u);
    EXPECT_EQ(p.tuner->GetRememberedPreset(), 0);
    EXPECT_TRUE(p.answers.boxes.empty());
}

TEST(TunerWindowSim, ARefusedRecallEndsRecWithTheTunersMessage) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    // Remembered on preset 2, then tuned to preset 3: Rec recalls 2, which
    // the tuner refuses.
    int band = 0;
    int preset = 0;
    p.tuner->RememberCurrentPreset(band, preset);
    p.tuner->SendCommand51(kFm, 3);
    ASSERT_TRUE(p.TunedTo(kFm, 3));
    p.system.simulator.SetRefusal(0xC1, 0x51, 0x0F);
    const std::size_t from = p.Mark();
    p.answers.boxes.clear();
    p.Press(19);
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    std::string text;
    p.tuner->GetErrorText(CDeviceCmd::kErrRefused, text);
    EXPECT_EQ(p.answers.boxes[0].text, text);
    EXPECT_EQ(p.Count(0xC1, 0x51, from), 1u);
    p.Settle();
    EXPECT_EQ(p.Count(0xB0, 0x50, from), 0u);
    EXPECT_EQ(p.Count(0xB0, 0x07, from), 0u);
    EXPECT_EQ(p.deck->GetPlayState(), CComponent::kStateStopped);
}

TEST(TunerWindowSim, ARecallWhoseReportComesAfterThePauseIsJudgedByTheTunersStatus) {
    TunerRecording p;
    ASSERT_NE(p.rec, nullptr);
    // Remembered on preset 2, then tuned to preset 3: Rec recalls 2. The
    // tuner takes it, but answers and reports 800 ms late, past the pause.
    int band = 0;
    int preset = 0;
    p.tuner->RememberCurrentPreset(band, preset);
    p.tuner->SendCommand51(kFm, 3);
    ASSERT_TRUE(p.TunedTo(kFm, 3));
    p.system.simulator.SetLate(0xC1, 800);
    const std::size_t from = p.Mark();
    p.answers.boxes.clear();
    p.Press(19);
    EXPECT_TRUE(p.answers.boxes.empty());
    EXPECT_EQ(p.Count(0xC1, 0x51, from), 1u);
    // The status read after the pause.
    const long recall = p.system.simulator.Log().Find(Request(0xC1, 0x51), from);
    ASSERT_GE(recall, 0);
    EXPECT_GE(p.Count(0xC1, 0x0F, static_cast<std::size_t>(recall)), 1u);
    EXPECT_EQ(p.tuner->GetPresetNumber(), 2);
    EXPECT_EQ(p.tuner->GetRememberedPreset(), 0);
    // The recording goes on: the deck stands by on the tuner's input.
    EXPECT_TRUE(p.DeckIn(CComponent::kStateRecordPause));
    EXPECT_TRUE(p.answers.boxes.empty());
}

}  // namespace
