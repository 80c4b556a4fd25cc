// The MD recording settings dialog in the started program against the
// simulated MD deck A: the settings read at the opening, OK sending only
// what differs (nothing after two Smart Space toggles), the fader's knobs
// and arrows within 1.0-15.0 s, an arrow held long making one step, a knob
// press that drags the knob and not the dialog, and its picture.
#include <gtest/gtest.h>

#include <QTimer>

#include "mdedit/rec_options_dlg.h"
#include "platform/gui/key_state.h"
#include "tests/mdedit/md_edit_rig.h"
#include "tests/support/test_pictures.h"

namespace {

using namespace mdtest;

// Smart Space on, Level Sync off, -20 dB, fades of 7.5 s and 4.0 s.
sim::Scenario OptionsScenario() {
    sim::Scenario s = MdScenario(FourTracks());
    s.mdA.status[8] = 0x01;
    s.mdA.level = static_cast<std::uint8_t>(-20);
    s.mdA.fadeIn = 75;
    s.mdA.fadeOut = 40;
    return s;
}

POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickAt(Dialog& d, POINT at) {
    gui::test::Click(&d, at.x, at.y);
    gui::test::Pump();
}

// The settings requests to the deck from `from` on.
std::size_t SettingsSent(Program& p, std::size_t from) {
    return p.CountSent({0xA0}, from) + p.CountSent({0x57}, from) + p.CountSent({0x74}, from);
}

// Holds an arrow down for ms, then lets it go.
void HoldArrow(Dialog& d, CRecOptionsDlg::Part part, int ms) {
    auto& r = static_cast<CRecOptionsDlg&>(d);
    const POINT at = Centre(r.GetPartRect(part));
    QTimer::singleShot(ms, &d, [&d, at] {
        gui::SetKeyDown(VK_LBUTTON, false);
        gui::test::MouseUp(&d, at.x, at.y);
    });
    gui::SetKeyDown(VK_LBUTTON, true);
    gui::test::MouseDown(&d, at.x, at.y);
    gui::test::Pump();
}

void DragKnob(Dialog& d, CRecOptionsDlg::Part knob, int dx) {
    auto& r = static_cast<CRecOptionsDlg&>(d);
    const POINT at = Centre(r.GetPartRect(knob));
    gui::SetKeyDown(VK_LBUTTON, true);
    gui::test::MouseDown(&d, at.x, at.y);
    gui::test::MouseMove(&d, at.x + dx / 2, at.y, true);
    gui::test::MouseMove(&d, at.x + dx, at.y, true);
    gui::SetKeyDown(VK_LBUTTON, false);
    gui::test::MouseUp(&d, at.x + dx, at.y);
    gui::test::Pump();
}

TEST(RecOptionsDlgSim, OkWithoutChangesOrAfterTwoTogglesSendsNothing) {
    Program p(OptionsScenario(), 4);
    ASSERT_TRUE(p.started);
    for (const bool toggle : {false, true}) {
        SCOPED_TRACE(toggle);
        const std::size_t from = p.Mark();
        CRecOptionsDlg dlg(nullptr);
        const int result = p.Run(dlg, [&](Dialog& d) {
            auto& r = static_cast<CRecOptionsDlg&>(d);
            gui::test::Pump();
            EXPECT_EQ(r.GetSmartSpace(), 1);
            EXPECT_EQ(r.GetLevelSync(), 0);
            EXPECT_EQ(r.GetFadeIn(), 75);
            EXPECT_EQ(r.GetFadeInX(), 37);
            EXPECT_EQ(r.GetFadeOut(), 40);
            EXPECT_EQ(r.GetFadeOutX(), 175);
            EXPECT_EQ(r.GetLevelSpin().GetValue(), -20);
            if (toggle) {
                ClickAt(d, Centre(r.GetPartRect(CRecOptionsDlg::kSmartOff)));
                EXPECT_EQ(r.GetSmartSpace(), 0);
                ClickAt(d, Centre(r.GetPartRect(CRecOptionsDlg::kSmartOn)));
                EXPECT_EQ(r.GetSmartSpace(), 1);
            } else {
                const QImage shot = d.grab().toImage();
                EXPECT_FALSE(testpictures::Save(shot, "rec-options-dialog").isEmpty());
                // "Smart Space" keeps the descender of its "p" below its
                // 11-pixel box.
                int inks = 0;
                for (int y = 55; y < 58; ++y) {
                    for (int x = 16; x < 90; ++x) {
                        inks += (shot.pixel(x, y) & 0xFFFFFF) == 0x324395u ? 1 : 0;
                    }
                }
                EXPECT_GT(inks, 1);
            }
            Press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        p.PumpFor(200);
        EXPECT_EQ(SettingsSent(p, from), 0u);
    }
}

TEST(RecOptionsDlgSim, OkSendsWhatChangedAndTheDeckKeepsIt) {
    Program p(OptionsScenario(), 4);
    ASSERT_TRUE(p.started);
    const std::size_t from = p.Mark();
    CRecOptionsDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecOptionsDlg&>(d);
        gui::test::Pump();
        ClickAt(d, Centre(r.GetPartRect(CRecOptionsDlg::kSyncOn)));
        EXPECT_EQ(r.GetLevelSync(), 1);
        // A click on the chosen cell changes nothing.
        ClickAt(d, Centre(r.GetPartRect(CRecOptionsDlg::kSyncOn)));
        EXPECT_EQ(r.GetLevelSync(), 1);
        HoldArrow(d, CRecOptionsDlg::kFadeInUp, 50);
        EXPECT_EQ(r.GetFadeIn(), 76);
        EXPECT_EQ(r.GetFadeInX(), 38);
        DragKnob(d, CRecOptionsDlg::kFadeOutKnob, -10);
        EXPECT_EQ(r.GetFadeOutX(), 165);
        EXPECT_EQ(r.GetFadeOut(), 60);
        CTmlsLevelSpin& spin = r.GetLevelSpin();
        const POINT down = Centre(spin.GetDownArrowRect());
        gui::test::Click(&spin, down.x, down.y);
        gui::test::Pump();
        EXPECT_EQ(spin.GetValue(), -22);
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(p.CountSent({0xA0}, from), 1u);
    EXPECT_EQ(p.CountSent({0x57, 0x01, static_cast<std::uint8_t>(-22)}, from), 1u);
    EXPECT_EQ(p.CountSent({0x74, 0x01, 0x01, 76}, from), 1u);
    EXPECT_EQ(p.CountSent({0x74, 0x01, 0x02, 60}, from), 1u);
    const sim::Scenario state = p.Sim().GetState();
    EXPECT_EQ(state.mdA.status[8], 0x03);
    EXPECT_EQ(state.mdA.level, static_cast<std::uint8_t>(-22));
    EXPECT_EQ(state.mdA.fadeIn, 76);
    EXPECT_EQ(state.mdA.fadeOut, 60);
    EXPECT_EQ(p.md->GetRecordOptions() & 0x03, 0x03);
    EXPECT_EQ(p.md->GetFadeTime(1), 76);
}

TEST(RecOptionsDlgSim, ARefusedSettingStaysAsTheDeckHasIt) {
    sim::Scenario s = OptionsScenario();
    s.controls[0xB0].refusals[0x74] = 0x0F;
    Program p(s, 4);
    ASSERT_TRUE(p.started);
    // The fades were not read at the start either.
    const int before = p.md->GetFadeTime(1);
    const std::size_t from = p.Mark();
    CRecOptionsDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecOptionsDlg&>(d);
        gui::test::Pump();
        HoldArrow(d, CRecOptionsDlg::kFadeInUp, 50);
        ClickAt(d, Centre(r.GetPartRect(CRecOptionsDlg::kSmartOff)));
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const sim::Scenario state = p.Sim().GetState();
    EXPECT_EQ(p.CountSent({0x74, 0x01, 0x01}, from), 1u);
    EXPECT_EQ(state.mdA.fadeIn, 75);
    EXPECT_EQ(p.md->GetFadeTime(1), before);
    // What the deck took, it keeps.
    EXPECT_EQ(state.mdA.status[8], 0x00);
}

TEST(RecOptionsDlgSim, TheFaderStaysWithinItsTimesAndArrowsStepOnce) {
    Program p(OptionsScenario(), 4);
    ASSERT_TRUE(p.started);
    const std::size_t from = p.Mark();
    CRecOptionsDlg dlg(nullptr);
    const int result = p.Run(dlg, [&](Dialog& d) {
        auto& r = static_cast<CRecOptionsDlg&>(d);
        gui::test::Pump();
        RECT before;
        d.GetWindowRect(&before);
        // The knob drags in steps of 0.2 s, to its ends and no further.
        DragKnob(d, CRecOptionsDlg::kFadeInKnob, 3);
        EXPECT_EQ(r.GetFadeIn(), 80);
        DragKnob(d, CRecOptionsDlg::kFadeInKnob, -200);
        EXPECT_EQ(r.GetFadeInX(), 5);
        EXPECT_EQ(r.GetFadeIn(), 10);
        HoldArrow(d, CRecOptionsDlg::kFadeInDown, 50);
        EXPECT_EQ(r.GetFadeIn(), 10);
        DragKnob(d, CRecOptionsDlg::kFadeInKnob, 200);
        EXPECT_EQ(r.GetFadeIn(), 150);
        HoldArrow(d, CRecOptionsDlg::kFadeInUp, 50);
        EXPECT_EQ(r.GetFadeIn(), 150);
        // Held long, an arrow still makes one step.
        HoldArrow(d, CRecOptionsDlg::kFadeInDown, 700);
        EXPECT_EQ(r.GetFadeIn(), 149);
        EXPECT_EQ(r.GetFadeInX(), 74);
        DragKnob(d, CRecOptionsDlg::kFadeOutKnob, -200);
        EXPECT_EQ(r.GetFadeOutX(), 120);
        EXPECT_EQ(r.GetFadeOut(), 150);
        HoldArrow(d, CRecOptionsDlg::kFadeOutUp, 50);
        EXPECT_EQ(r.GetFadeOut(), 150);
        DragKnob(d, CRecOptionsDlg::kFadeOutKnob, 200);
        EXPECT_EQ(r.GetFadeOutX(), 190);
        EXPECT_EQ(r.GetFadeOut(), 10);
        HoldArrow(d, CRecOptionsDlg::kFadeOutDown, 50);
        EXPECT_EQ(r.GetFadeOut(), 10);
        HoldArrow(d, CRecOptionsDlg::kFadeOutUp, 50);
        EXPECT_EQ(r.GetFadeOut(), 11);
        // The knobs moved; the dialog did not.
        RECT after;
        d.GetWindowRect(&after);
        EXPECT_EQ(after, before);
        gui::test::Pump();
        EXPECT_FALSE(testpictures::Save(d.grab().toImage(), "rec-options-dialog-ends").isEmpty());
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    p.PumpFor(200);
    EXPECT_EQ(SettingsSent(p, from), 0u);
    EXPECT_EQ(p.Sim().GetState().mdA.fadeIn, 75);
}

}  // namespace
