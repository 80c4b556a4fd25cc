// The tuner's frequency spin against the simulated tuner: single steps, the
// seek repeated about every second while the arrow is held, the seek stop
// rule and the frequency it shows; the preset spin's arrows.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "model/tuner_unit.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "ui/freq_spin.h"
#include "ui/tuner_spin.h"

namespace {

using Bytes = std::vector<BYTE>;

class NoDocument : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint&) override {}
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
};

class Parent : public Wnd {
public:
    Parent() { Create(nullptr, {0, 0, 300, 100}, WS_POPUP | WS_VISIBLE); }
};

// A tuner on the simulated bus, offered its reports as the main frame does,
// and a frequency spin on it.
struct Rig : simtest::SimLink {
    Rig()
        : SimLink(sim::Builtin("QX-A230"), 10.0), main([this](UINT m, WPARAM w, LPARAM l) {
              if (m == WM_USER) {
                  tuner.OnNotify(w, l);
              }
              return LRESULT{0};
          }) {
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        EXPECT_EQ(tuner.Initialize(), 0);
        driver.SetNotifyMode(1);
        spin.Create({10, 10, 130, 38}, &parent, 0xFFFFFF, 0xB06F66);
        spin.SetTuner(&tuner);
    }
    ~Rig() { driver.Close(); }
    std::size_t Sent(BYTE opcode, std::size_t from) {
        return simulator.Log().Count(sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC1, opcode}), from);
    }
    // Sent, once `count` of them came: the spin's steps and seeks await no
    // answer.
    std::size_t SentOnce(BYTE opcode, std::size_t from, std::size_t count) {
        realwait::WaitLoggedCount(simulator.Log(),
                                  sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC1, opcode}), count,
                                  20000, from);
        return Sent(opcode, from);
    }

    NoDocument doc;
    msg::QueueTarget main;
    CTunerUnit tuner{CTunerUnit::kAddress, &driver, &doc};
    Parent parent;
    CFreqSpin spin;
};

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(FreqSpinSim, AClickTunesOneStepEachWay) {
    Rig rig;
    const std::size_t mark = rig.simulator.Log().Size();
    const POINT up = Middle(rig.spin.GetUpArrowRect());
    const POINT down = Middle(rig.spin.GetDownArrowRect());
    gui::test::Click(&rig.spin, up.x, up.y);
    gui::test::Click(&rig.spin, down.x, down.y);
    ASSERT_GE(
        realwait::WaitLogged(rig.simulator.Log(),
                             sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC1, 0x05}), 20000, mark),
        0);
    EXPECT_EQ(rig.Sent(0x04, mark), 1u);
    EXPECT_EQ(rig.Sent(0x05, mark), 1u);
    EXPECT_EQ(rig.Sent(0x06, mark) + rig.Sent(0x07, mark), 0u);
}

TEST(FreqSpinSim, HoldingTheArrowSeeksAboutEverySecond) {
    Rig rig;
    const std::size_t mark = rig.simulator.Log().Size();
    const POINT up = Middle(rig.spin.GetUpArrowRect());
    // Held until two seeks came: each a second on, on a loaded machine
    // later, never sooner.
    const auto pressed = std::chrono::steady_clock::now();
    gui::test::MouseDown(&rig.spin, up.x, up.y);
    EXPECT_TRUE(realwait::PumpUntil([&] { return rig.Sent(0x06, mark) >= 2; }, 20000));
    const auto held = std::chrono::steady_clock::now() - pressed;
    gui::test::MouseUp(&rig.spin, up.x, up.y);
    msg::PumpFor(200);
    EXPECT_EQ(rig.SentOnce(0x04, mark, 1), 1u);
    EXPECT_GE(held, clk::Get().RealDuration(2 * CFreqSpin::kSeekRepeatMs));
}

TEST(FreqSpinSim, TwoUpdatesThatFindTheSeekWhereItStartedStopIt) {
    Rig rig;
    rig.spin.UpdateText();
    const std::string shown = rig.spin.GetText();
    EXPECT_NE(shown.find("MHz"), std::string::npos);
    EXPECT_NE(shown, "--- MHz");
    const std::size_t mark = rig.simulator.Log().Size();
    // The seek has not moved yet when the window looks twice.
    rig.spin.SeekUp();
    EXPECT_EQ(rig.spin.GetSeekFrequency(), rig.tuner.GetFrequency());
    rig.spin.UpdateText();
    EXPECT_TRUE(rig.spin.GetSeekStop());
    rig.spin.UpdateText();
    EXPECT_FALSE(rig.spin.GetSeekStop());
    EXPECT_EQ(rig.spin.GetSeekFrequency(), 0);
    EXPECT_GE(
        realwait::WaitLogged(rig.simulator.Log(),
                             sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC1, 0x0C}), 20000, mark),
        0);
    // A seek that moves is left alone.
    const std::size_t later = rig.simulator.Log().Size();
    const int before = rig.tuner.GetFrequency();
    rig.spin.SeekUp();
    ASSERT_TRUE(realwait::PumpUntil([&] { return rig.tuner.GetFrequency() != before; }, 10000));
    rig.spin.UpdateText();
    rig.spin.UpdateText();
    msg::PumpFor(300);
    EXPECT_EQ(rig.Sent(0x0C, later), 0u);
}

TEST(TunerSpinSim, TheArrowsStepTheTunersPresetAndLeaveTheText) {
    Rig rig;
    CTunerSpin presets;
    presets.Create({10, 50, 130, 78}, &rig.parent, 0xFFFFFF, 0xB06F66);
    presets.SetMax(rig.tuner.GetPresetCount(CTunerUnit::kBandFm));
    presets.ShowValue(3);
    // Without a tuner the arrows send nothing.
    const std::size_t mark = rig.simulator.Log().Size();
    presets.StepUp();
    presets.SetTuner(&rig.tuner);
    const POINT up = Middle(presets.GetUpArrowRect());
    const POINT down = Middle(presets.GetDownArrowRect());
    gui::test::Click(&presets, up.x, up.y);
    gui::test::Click(&presets, up.x, up.y);
    gui::test::Click(&presets, down.x, down.y);
    ASSERT_GE(
        realwait::WaitLogged(rig.simulator.Log(),
                             sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC1, 0x09}), 20000, mark),
        0);
    EXPECT_EQ(rig.Sent(0x08, mark), 2u);
    EXPECT_EQ(rig.Sent(0x09, mark), 1u);
    EXPECT_EQ(presets.GetText(), "3");
    // The tuner ends on its first preset: it started on none.
    EXPECT_TRUE(
        msg::GetPump().WaitWhilePumping([&] { return rig.tuner.GetPresetNumber() == 1; }, 5000));
    for (int n : {255, 0, 21}) {
        presets.ShowValue(n);
        EXPECT_EQ(presets.GetText(), "   ") << n;
    }
}

}  // namespace
