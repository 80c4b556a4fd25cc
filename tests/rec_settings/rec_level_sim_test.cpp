// The recording level dialog in the started program against the simulated
// MD deck A: the level read at the opening and the level reports asked for
// while it is open, "+" and "-" written at once, the knob drag's requests,
// Cancel sending the opening level back and OK nothing more, the deck's own
// level report changing the text and not the knob, the graph, the range
// that each model gets, and its picture.
#include <gtest/gtest.h>

#include "mdedit/rec_level_dlg.h"
#include "model/system_unit.h"
#include "platform/gui/key_state.h"
#include "tests/mdedit/md_edit_rig.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace mdtest;

constexpr int kInput = 0;

sim::Scenario LevelScenario(std::int16_t level, const std::string& model = "QX-A230",
                            int input = kInput) {
    sim::Scenario s = MdScenario(FourTracks());
    if (model != "QX-A230") {
        sim::Scenario m = apptest::ModelScenario(model, sim::Transport::kSerial);
        s.model = m.model;
        s.units = m.units;
        s.system = m.system;
        s.system.state[0] = 0x04;
    }
    s.mdA.status[10] = static_cast<std::uint8_t>(input);
    s.mdA.inputLevels[static_cast<std::size_t>(input)] = level;
    return s;
}

std::int16_t DeckLevel(Program& p, int input = kInput) {
    return p.Sim().GetState().mdA.inputLevels[static_cast<std::size_t>(input)];
}

// The level writes to the deck from `from` on, as levels.
std::vector<int> LevelWrites(Program& p, std::size_t from) {
    std::vector<int> out;
    for (const Bytes& b : p.SentToDeck(from)) {
        if (b.size() >= 4 && b[0] == 0xCE) {
            out.push_back(static_cast<std::int16_t>(b[2] << 8 | b[3]));
        }
    }
    return out;
}

void Drag(Dialog& d, POINT from, std::initializer_list<int> ys) {
    gui::SetKeyDown(VK_LBUTTON, true);
    gui::test::MouseDown(&d, from.x, from.y);
    for (int y : ys) {
        gui::test::MouseMove(&d, from.x, y, true);
        gui::test::Pump();
    }
    gui::SetKeyDown(VK_LBUTTON, false);
    gui::test::MouseUp(&d, from.x, *(ys.end() - 1));
    gui::test::Pump();
}

TEST(RecLevelDlgSim, ButtonsWriteAtOnceAndCancelSendsTheOpeningLevel) {
    Program p(LevelScenario(-60), 4);
    ASSERT_TRUE(p.started);
    const std::size_t open = p.Mark();
    CRecLevelDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecLevelDlg&>(d);
        EXPECT_TRUE(p.WaitSent({0xC2, 17, 255}, open));
        EXPECT_EQ(p.CountSent({0xC4, kInput}, open), 1u);
        EXPECT_EQ(r.GetLevel(), -60);
        EXPECT_EQ(r.GetStartingLevel(), -60);
        EXPECT_EQ(r.GetRange().maximum, 180);
        EXPECT_EQ(&d, GetUiApp()->GetActiveDialog());
        const std::size_t from = p.Mark();
        Press(d, CRecLevelDlg::kPlusId);
        EXPECT_EQ(r.GetLevel(), -59);
        Press(d, CRecLevelDlg::kPlusId);
        Press(d, CRecLevelDlg::kMinusId);
        Press(d, CRecLevelDlg::kMinusId);
        Press(d, CRecLevelDlg::kMinusId);
        EXPECT_EQ(r.GetLevel(), -61);
        EXPECT_EQ(LevelWrites(p, from), (std::vector<int>{-59, -58, -59, -60, -61}));
        EXPECT_EQ(DeckLevel(p), -61);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(DeckLevel(p), -60);
    EXPECT_EQ(LevelWrites(p, open).back(), -60);
    EXPECT_TRUE(p.WaitSent({0xC2, 0, 0}, open));
    EXPECT_EQ(GetUiApp()->GetActiveDialog(), nullptr);
    EXPECT_EQ(p.md->SetEditFlagA(0), 0);
    EXPECT_EQ(p.md->SetEditFlagB(0), 0);
}

TEST(RecLevelDlgSim, OkSendsNothingMoreAndTheDeckKeepsTheLevel) {
    Program p(LevelScenario(0), 4);
    ASSERT_TRUE(p.started);
    CRecLevelDlg dlg(nullptr);
    std::size_t before = 0;
    const int result = p.Run(dlg, [&](Dialog& d) {
        Press(d, CRecLevelDlg::kPlusId);
        EXPECT_EQ(DeckLevel(p), 1);
        before = p.Mark();
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    p.PumpFor(300);
    EXPECT_TRUE(LevelWrites(p, before).empty());
    EXPECT_EQ(DeckLevel(p), 1);
}

TEST(RecLevelDlgSim, TheKnobDragWritesEachNewLevel) {
    Program p(LevelScenario(0), 4);
    ASSERT_TRUE(p.started);
    CRecLevelDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecLevelDlg&>(d);
        gui::test::Pump();
        const RECT knob = r.GetKnobRect();
        EXPECT_EQ(knob.top, CRecLevelDlg::kSliderRect.top + 54);
        const std::size_t from = p.Mark();
        // To the top, back to 0 dB, to the bottom (and past it).
        const int top = CRecLevelDlg::kSliderRect.top;
        Drag(d, {knob.left + 7, knob.top + 2}, {top - 20, top + 54, top + 120});
        EXPECT_EQ(r.GetLevel(), CRecLevelDlg::kNoSignal);
        EXPECT_EQ(LevelWrites(p, from), (std::vector<int>{180, 0, CRecLevelDlg::kNoSignal}));
        EXPECT_EQ(DeckLevel(p), CRecLevelDlg::kNoSignal);
        EXPECT_EQ(r.GetKnobRect().top, CRecLevelDlg::kSliderRect.bottom);
        // A press beside the knob inside the slider drags nothing.
        const std::size_t beside = p.Mark();
        Drag(d, {knob.left + 7, top + 10}, {top + 30});
        EXPECT_TRUE(LevelWrites(p, beside).empty());
        gui::test::Pump();
        EXPECT_FALSE(
            testpictures::Save(d.grab().toImage(), "rec-level-dialog-no-signal").isEmpty());
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(RecLevelDlgSim, TheDecksReportsChangeTheTextAndTheGraphNotTheKnob) {
    Program p(LevelScenario(-765), 4);
    ASSERT_TRUE(p.started);
    CRecLevelDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecLevelDlg&>(d);
        // The deck's lowest level: the knob at the bottom, the text as it is.
        EXPECT_EQ(r.GetLevel(), -765);
        EXPECT_EQ(r.GetKnobRect().top, CRecLevelDlg::kSliderRect.bottom);
        EXPECT_TRUE(p.PumpUntil([&] { return r.GetGraph().GetPeakLine() != 0; }));
        const RECT knob = r.GetKnobRect();
        ASSERT_TRUE(p.Sim().MdTurnInputLevel(0xB0, kInput, -120));
        EXPECT_TRUE(p.PumpUntil([&] { return r.GetLevel() == -120; }));
        EXPECT_EQ(r.GetKnobRect(), knob);
        // Another input's level is not the recording level.
        ASSERT_TRUE(p.Sim().MdTurnInputLevel(0xB0, 3, -200));
        p.PumpFor(300);
        EXPECT_EQ(r.GetLevel(), -120);
        // "+" steps from the reported level.
        Press(d, CRecLevelDlg::kPlusId);
        EXPECT_EQ(DeckLevel(p), CRecLevelDlg::StepLevel(r.GetRange(), -120, true));
        gui::test::Pump();
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(testpictures::Save(shot, "rec-level-dialog").isEmpty());
        // The level text's box ends above the graph's frame: the frame's top
        // edge runs unbroken over the whole graph.
        const POINT graph = CRecLevelDlg::kGraphOrigin;
        const int graphRight = r.GetGraph().GetRect().right;
        int broken = 0;
        for (int y = graph.y - 6; y < graph.y - 4; ++y) {
            const QRgb edge = shot.pixel(graph.x, y);
            for (int x = graph.x; x < graphRight; ++x) {
                broken += shot.pixel(x, y) != edge ? 1 : 0;
            }
        }
        EXPECT_EQ(broken, 0);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(DeckLevel(p), -765);
}

TEST(RecLevelDlgSim, ARefusedWriteLeavesTheLevelAsSetAndTheNextStillGoes) {
    sim::Scenario s = LevelScenario(-60);
    s.controls[0xB0].refusals[0xCE] = 0x0F;
    Program p(s, 4);
    ASSERT_TRUE(p.started);
    const std::size_t open = p.Mark();
    CRecLevelDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecLevelDlg&>(d);
        Press(d, CRecLevelDlg::kPlusId);
        EXPECT_EQ(r.GetLevel(), -59);
        Press(d, CRecLevelDlg::kPlusId);
        EXPECT_EQ(r.GetLevel(), -58);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Both steps and the level of the opening went out; the deck kept its own.
    EXPECT_EQ(LevelWrites(p, open), (std::vector<int>{-59, -58, -60}));
    EXPECT_EQ(DeckLevel(p), -60);
    EXPECT_EQ(GetUiApp()->GetActiveDialog(), nullptr);
}

TEST(RecLevelDlgSim, EachModelGetsItsRange) {
    struct Case {
        const char* model;
        const char* name;  // an unlisted model's name, else ""
        int input;
        int count;
        int maximum;
    } const cases[] = {
        {"QX-A230", "", 0, 481, 180},
        {"QX-A200", "", 0, 422, 120},
        {"QX-A150", "", 8, 160, 120},
        {"QX-A190", "", 9, 160, 120},  // no system unit: the deck is the hub
        {"QX-A150", "", 0, 481, 180},
        {"QX-A230", "QX-A110", 0, 481, 180},
        {"QX-A230", "QX-B100", 0, 422, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.name);
        sim::Scenario s = LevelScenario(-100, c.model, c.input);
        if (*c.name != 0) {
            s.model = c.name;
            s.system.status = {0x15, 0, 0, 0, 0, 0};
        }
        Program p(s, 4);
        ASSERT_TRUE(p.started);
        CSystemUnit* unit = p.app.GetDocument()->GetSystemUnit();
        EXPECT_EQ(unit->IsUnlisted(), *c.name != 0);
        CRecLevelDlg dlg(nullptr);
        p.Run(dlg, [&](Dialog& d) {
            auto& r = static_cast<CRecLevelDlg&>(d);
            EXPECT_EQ(r.GetRange().count, c.count);
            EXPECT_EQ(r.GetRange().maximum, c.maximum);
            EXPECT_EQ(r.GetLevel(), -100);
            Press(d, IDOK);
        });
    }
}

}  // namespace
