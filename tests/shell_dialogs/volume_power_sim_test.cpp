// The volume bar's level and its two ways of changing the volume as the
// simulated system sees them, and the power-off dialog with and without the
// system's acknowledgement.
#include <gtest/gtest.h>

#include <vector>

#include <QTimer>

#include "app/power_off_dlg.h"
#include "app/volume_bar.h"
#include "model/system_unit.h"
#include "model/update_sink.h"
#include "platform/core/messages.h"
#include "platform/gui/message_box.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/test_input.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"

namespace {

using Bytes = std::vector<BYTE>;

// The main bar's part of the bar: it owns the control and hands it presses.
class Owner : public Wnd {
public:
    Owner() : bar(this, 10, 10, 104, 29) {
        Create(nullptr, {0, 0, 200, 40}, WS_POPUP | WS_VISIBLE);
    }
    CVolumeBar bar;

protected:
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (bar.HitTest(pt)) {
            bar.OnLButtonDown(flags, pt);
        }
    }
    void OnPaint() override {
        PaintDc dc(this);
        bar.Draw(&dc);
    }
};

POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Holds the point down for ms of the system's time, then lets go.
void Hold(Wnd& w, POINT p, int ms) {
    const int real =
        static_cast<int>(clk::Get().RealDuration(static_cast<std::uint64_t>(ms)).count() / 1000000);
    QTimer::singleShot(real, &w, [&w, p] { gui::test::MouseUp(&w, p.x, p.y); });
    gui::test::MouseDown(&w, p.x, p.y);
}

TEST(VolumeBar, LevelCellsForEachValue) {
    Owner owner;
    owner.bar.SetLinkForTest(nullptr, 0);  // maximum 248
    EXPECT_EQ(owner.bar.GetBarRect().Width(), 62);
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {8, 1}, {124, 15}, {248, 31}, {255, 31}};
    for (const auto& [value, lit] : cases) {
        EXPECT_EQ(owner.bar.LitCells(value), lit) << value;
    }
    owner.bar.SetLinkForTest(nullptr, 1);  // maximum 255
    EXPECT_EQ(owner.bar.LitCells(255), 31);
    EXPECT_EQ(owner.bar.LitCells(1), 1);
    // Drawn: lit cells from the left, then unlit ones.
    owner.bar.SetLinkForTest(nullptr, 0);
    owner.bar.SetValue(124, FALSE);
    Bitmap lit;
    Bitmap unlit;
    ASSERT_TRUE(lit.LoadBitmap(410));
    ASSERT_TRUE(unlit.LoadBitmap(411));
    owner.RedrawWindow();
    gui::test::Pump();
    const RECT& r = owner.bar.GetBarRect();
    EXPECT_EQ(owner.BackBuffer().pixel(r.left + 2 * 14, r.top + 3) | 0xFF000000u,
              lit.Image().pixel(0, 3) | 0xFF000000u);
    EXPECT_EQ(owner.BackBuffer().pixel(r.left + 2 * 15, r.top + 3) | 0xFF000000u,
              unlit.Image().pixel(0, 3) | 0xFF000000u);
}

struct Rig : simtest::SimLink {
    Rig() : SimLink(sim::Builtin("QX-A230"), 10.0) { EXPECT_EQ(driver.CheckPresence(), 0); }
    // The volume values the program set, in order.
    std::vector<int> Values(std::size_t from) {
        std::vector<int> out;
        const auto records = simulator.Log().Records();
        for (std::size_t i = from; i < records.size(); ++i) {
            const auto& b = records[i].bytes;
            if (records[i].direction == sim::Direction::kFromProgram && b.size() >= 6 &&
                b[3] == 0xC0 && b[4] == 0xC8) {
                out.push_back(b[5]);
            }
        }
        return out;
    }
    std::size_t Sent(BYTE opcode, std::size_t from) {
        return simulator.Log().Count(sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC0, opcode}), from);
    }
    // The bar's requests await no answer: they reach the log after the
    // release. The values, once the one the bar ends on came: then every
    // one before it has, and the next mark leaves none of them behind it.
    std::vector<int> ValuesOnceAt(std::size_t from, int last) {
        realwait::WaitLogged(
            simulator.Log(),
            sim::FromProgram(Bytes{0x05, 0x00, 0x60, 0xC0, 0xC8, static_cast<std::uint8_t>(last)}),
            kPatienceMs, from);
        return Values(from);
    }
    // Sent, once `count` of them came.
    std::size_t SentOnce(BYTE opcode, std::size_t from, std::size_t count) {
        realwait::WaitLoggedCount(simulator.Log(),
                                  sim::FromProgram(Bytes{0x04, 0x00, 0x60, 0xC0, opcode}), count,
                                  kPatienceMs, from);
        return Sent(opcode, from);
    }
    static constexpr int kPatienceMs = 20000;
};

TEST(VolumeBarSim, SetValueStepsByEightUpToTheMaximum) {
    Rig rig;
    Owner owner;
    owner.bar.SetLinkForTest(&rig.driver, 0);
    gui::test::Pump();
    std::size_t mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetRightArrowRect()), 1100);
    msg::PumpFor(300);
    // 8, 16, ... every 200 ms from the first pass (a loaded machine may
    // lose a step, never add one).
    std::vector<int> values = rig.ValuesOnceAt(mark, owner.bar.GetValue());
    ASSERT_GE(values.size(), 2u);
    ASSERT_LE(values.size(), 6u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], 8 * static_cast<int>(i + 1));
    }
    // Near the top: 240, 248, then no more requests however long it is held.
    owner.bar.SetValue(232, FALSE);
    mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetRightArrowRect()), 3000);
    msg::PumpFor(300);
    EXPECT_EQ(rig.ValuesOnceAt(mark, owner.bar.GetValue()), (std::vector<int>{240, 248}));
    // Down from 255: 248 first; from 5: 0, and nothing below.
    owner.bar.SetValue(255, FALSE);
    mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetLeftArrowRect()), 100);
    msg::PumpFor(300);
    values = rig.ValuesOnceAt(mark, owner.bar.GetValue());
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0], 248);
    owner.bar.SetValue(5, FALSE);
    mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetLeftArrowRect()), 1000);
    msg::PumpFor(300);
    EXPECT_EQ(rig.ValuesOnceAt(mark, owner.bar.GetValue()), std::vector<int>{0});
}

TEST(VolumeBarSim, StepRequestsRepeatWhileHeldAndStop) {
    Rig rig;
    Owner owner;
    owner.bar.SetLinkForTest(&rig.driver, 1);
    gui::test::Pump();
    std::size_t mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetRightArrowRect()), 40);  // shorter than 100 ms
    msg::PumpFor(300);
    EXPECT_GE(rig.SentOnce(0x14, mark, 1), 1u);
    EXPECT_LE(rig.Sent(0x14, mark), 2u);  // a loaded machine may hold it longer
    EXPECT_EQ(rig.SentOnce(0x1F, mark, 1), 1u);
    mark = rig.simulator.Log().Size();
    Hold(owner, Centre(owner.bar.GetLeftArrowRect()), 1000);
    msg::PumpFor(300);
    // At once, then about every 100 ms; one stop at the release.
    EXPECT_GE(rig.SentOnce(0x15, mark, 2), 2u);
    EXPECT_LE(rig.Sent(0x15, mark), 11u);
    EXPECT_EQ(rig.SentOnce(0x1F, mark, 1), 1u);
    EXPECT_EQ(rig.Sent(0x14, mark), 0u);
    // Disabled: a press does nothing.
    owner.bar.Enable(FALSE);
    mark = rig.simulator.Log().Size();
    gui::test::Click(&owner, Centre(owner.bar.GetRightArrowRect()).x,
                     Centre(owner.bar.GetRightArrowRect()).y);
    msg::PumpFor(200);
    EXPECT_EQ(rig.simulator.Log().Size(), mark);
}

TEST(VolumeBarSim, HeldOffTheArrowOneStopGoesOutAndStepsResumeOnIt) {
    Rig rig;
    Owner owner;
    owner.bar.SetLinkForTest(&rig.driver, 1);
    gui::test::Pump();
    const POINT on = Centre(owner.bar.GetRightArrowRect());
    const POINT off = {150, 20};
    auto real = [](int ms) {
        return static_cast<int>(clk::Get().RealDuration(static_cast<std::uint64_t>(ms)).count() /
                                1000000);
    };
    const std::size_t mark = rig.simulator.Log().Size();
    std::size_t away = 0;
    std::size_t back = 0;
    QTimer::singleShot(real(200), &owner, [&] {
        gui::test::MouseMove(&owner, off.x, off.y, true);
        away = rig.simulator.Log().Size();
    });
    QTimer::singleShot(real(1200), &owner, [&] {
        gui::test::MouseMove(&owner, on.x, on.y, true);
        back = rig.simulator.Log().Size();
    });
    QTimer::singleShot(real(1600), &owner, [&] { gui::test::MouseUp(&owner, on.x, on.y); });
    gui::test::MouseDown(&owner, on.x, on.y);
    msg::PumpFor(300);
    ASSERT_GT(back, away);
    // One stop when the cursor left, one at the release; no steps while off.
    EXPECT_EQ(rig.SentOnce(0x1F, mark, 2), 2u);
    EXPECT_LE(rig.Sent(0x14, away) - rig.Sent(0x14, back), 1u);  // one may be on its way
    EXPECT_GE(rig.SentOnce(0x14, back, 1), 1u);
}

class NoDocument : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint&) override {}
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
};

TEST(PowerOffDlgSim, ShutOffWaitsForTheSystemAndSaysWhenItDidNotConfirm) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "no acknowledgement" : "acknowledged");
        Rig rig;
        NoDocument doc;
        msg::QueueTarget main([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
        rig.driver.SetNotifyWindow(main.Handle());
        rig.driver.SetNotifyClasses(0xFF);
        CSystemUnit unit(&rig.driver, &doc);
        ASSERT_EQ(unit.Init(), 0);
        rig.driver.SetNotifyMode(1);
        if (silent) {
            rig.simulator.SetSilent(0xB0, true);
        }
        std::vector<std::string> boxes;
        gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        const std::size_t mark = rig.simulator.Log().Size();
        CPowerOffDlg dlg;
        dlg.SetDevices(&unit, nullptr, nullptr);
        Dialog::SetModalHook([](Dialog& d) { gui::test::ClickItem(&d, CPowerOffDlg::kShutOffId); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        Dialog::SetModalHook(nullptr);
        gui::SetMessageBoxScript(nullptr);
        EXPECT_EQ(rig.SentOnce(0x2F, mark, 1), 1u);
        if (silent) {
            EXPECT_EQ(boxes, std::vector<std::string>{
                                 "The system did not confirm that its power is off."});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST(PowerOffDlg, TheOtherButtonsQuitOrStay) {
    for (const auto& [button, result] : {std::pair<UINT, int>{CPowerOffDlg::kQuitId, IDOK},
                                         std::pair<UINT, int>{CPowerOffDlg::kStayId, IDCANCEL}}) {
        CPowerOffDlg dlg;
        dlg.SetDevices(nullptr, nullptr, nullptr);
        Dialog::SetModalHook([button = button](Dialog& d) {
            EXPECT_TRUE(d.GetDlgItem(CPowerOffDlg::kShutOffId)->IsWindowEnabled());
            gui::test::ClickItem(&d, button);
        });
        EXPECT_EQ(dlg.DoModal(), result);
        Dialog::SetModalHook(nullptr);
    }
}

}  // namespace
