// A unit that stops answering or refuses while it is in use: the CD changer
// falls silent in the middle of play and the user goes on pressing; the
// changer refuses the TOC read of a disc it then plays.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTimer>

#include "link/device_cmd.h"

#include "app/orvalis_view.h"
#include "model/cd_player.h"
#include "model/orvalis_doc.h"
#include "platform/gui/test_input.h"
#include "sim/frame_log.h"
#include "tests/windows/program_rig.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

using namespace apptest;

sim::Scenario ChangerOnCd() {
    sim::Scenario s = ModelScenario("QX-A230", sim::Transport::kSerial);
    s.system.state[0] = 0x02;  // the CD input
    s.cdDiscs.clear();
    for (int slot = 1; slot <= 3; ++slot) {
        sim::Disc d;
        d.slot = slot;
        d.seconds = {300u + static_cast<std::uint32_t>(slot), 240, 200};
        s.cdDiscs.push_back(d);
    }
    s.cd.disc = 2;
    return s;
}

struct Program : wintest::Program {
    Program() : wintest::Program(ChangerOnCd()) {}
    // A press and release of a transport button, held holdMs of the
    // system's clock.
    void Press(CDiscWin* view, int code, int holdMs) {
        CTransportPanel* panel = view->GetTransportPanel();
        ASSERT_NE(panel, nullptr);
        const RECT r = panel->GetButton(code).GetRect();
        const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (holdMs == 0) {
            ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 1));
            return;
        }
        constexpr int kSteps = 10;
        const int stepMs = std::max(1, static_cast<int>(holdMs / apptest::kSpeed) / kSteps);
        ASSERT_TRUE(gui::test::UserDrag(view, pt, pt, kSteps, stepMs));
    }
    // A double click on a disc's row of the window's component list.
    void DoubleClick(CDiscWin* view, const std::string& text) {
        const POINT pt = wintest::RowPoint(view->GetSourcePanel()->GetComponentList(), text);
        ASSERT_GE(pt.x, 0) << text;
        ASSERT_TRUE(gui::test::UserClicks(view, pt.x, pt.y, 2));
    }
};

// The time of each Stop frame to the changer from `from` on.
std::vector<std::uint64_t> StopTimes(sim::CSimulator& simulator, std::size_t from) {
    std::vector<std::uint64_t> out;
    const auto records = simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        if (sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x01})(records[i])) {
            out.push_back(records[i].timeMs);
        }
    }
    return out;
}

TEST(SilentUnitSim, AChangerSilentInTheMiddleOfPlayTakesEveryPressAndIsToldOnce) {
    Program p;
    ASSERT_TRUE(p.started);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    CCdPlayer* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetSlotState(2) == CComponent::kSlotRead; }, 15000));
    p.Settle();
    p.Press(view, 2, 0);  // Play
    ASSERT_TRUE(
        p.PumpUntil([&] { return cd->GetPlayState() == CComponent::kStatePlaying; }, 15000));
    p.Settle();
    ASSERT_EQ(cd->GetSlotState(3), CComponent::kSlotUnread);

    // The changer falls silent; the user double-clicks CD3 and presses Stop
    // twice while the program waits for the changer, once holding it 0.3 s.
    p.system.simulator.SetSilent(0x90, true);
    const std::size_t mark = p.system.simulator.Log().Size();
    CComponentList* list = view->GetSourcePanel()->GetComponentList();
    ASSERT_NE(list, nullptr);
    const POINT pt = wintest::RowPoint(list, "CD3");
    ASSERT_GE(pt.x, 0);
    std::vector<std::uint64_t> presses;
    std::vector<std::string> shown;  // the window's and the bar's disc at each press
    const auto stopWithin = [&](int holdMs) {
        presses.push_back(clk::Now());
        shown.push_back("CD" + std::to_string(view->GetDisplayPanel()->GetDisc()) + " " +
                        p.bar->InputFieldText());
        p.Press(view, 4, holdMs);
    };
    QTimer::singleShot(300, [&] { stopWithin(0); });
    QTimer::singleShot(600, [&] { stopWithin(300); });
    const std::uint64_t clicked = clk::Now();
    p.DoubleClick(view, "CD3");
    ASSERT_TRUE(p.PumpUntil([&] { return presses.size() == 2; }, 60000));
    p.Settle();

    // The play request once, each Stop at once, and the changer's silence
    // told once, after its one request's own timeout. The silent changer
    // answers none of them: each is counted once it reached the simulator.
    const sim::FrameMatch play = sim::FromProgram({0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x03});
    EXPECT_EQ(p.system.AwaitCount(play, 1, mark), 1u);
    // The one request that waits, a status read, and its re-send, itself
    // again although Stop requests went out of the same object meanwhile.
    const sim::FrameMatch status = sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x0F});
    EXPECT_EQ(p.system.AwaitCount(status, 2, mark), 2u);
    p.system.AwaitCount(sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x01}), 2, mark);
    std::vector<std::uint64_t> stops = StopTimes(p.system.simulator, mark);
    ASSERT_EQ(stops.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_LT(stops[i] - presses[i], 1000u) << i;
        EXPECT_EQ(shown[i], "CD3 CD3") << i;  // the disc asked for, in both
    }
    const auto told = [&] {
        return std::count_if(p.answers.boxes.begin(), p.answers.boxes.end(),
                             [](const gui::MessageBoxCall& b) { return b.text == Text(63191); });
    };
    ASSERT_TRUE(p.PumpUntil([&] { return told() == 1; }, 60000));
    EXPECT_EQ(p.answers.boxes.size(), 1u);
    const std::uint64_t toldAt = p.answers.boxTimes.back();
    EXPECT_GE(toldAt - clicked, 2u * CDeviceCmd::kDefaultTimeoutMs);
    EXPECT_LT(toldAt - clicked, 3u * CDeviceCmd::kDefaultTimeoutMs);

    // The window and the bar show the disc the changer last named again,
    // and a Stop there is sent at once.
    EXPECT_EQ(view->GetDisplayPanel()->GetDisc(), 2);
    EXPECT_EQ(p.bar->InputFieldText(), "CD2");
    const std::uint64_t again = clk::Now();
    p.Press(view, 4, 0);
    p.PumpUntil([&] { return StopTimes(p.system.simulator, mark).size() >= 3; }, 5000);
    stops = StopTimes(p.system.simulator, mark);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_LT(stops[2] - again, 1000u);

    // Another disc asked for while it stays silent: not told a second time.
    p.DoubleClick(view, "CD3");
    p.Settle();
    EXPECT_EQ(p.system.AwaitCount(play, 2, mark), 2u);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(view->GetDisplayPanel()->GetDisc(), 2);
    EXPECT_EQ(cd->GetCurrentDisc(), 2);

    // Answering again, the changer takes the next request as usual.
    p.system.simulator.SetSilent(0x90, false);
    p.DoubleClick(view, "CD3");
    ASSERT_TRUE(p.PumpUntil(
        [&] {
            return cd->GetCurrentDisc() == 3 && cd->GetPlayState() == CComponent::kStatePlaying &&
                   cd->GetSlotState(3) == CComponent::kSlotRead;
        },
        30000));
    p.Settle();
    EXPECT_EQ(view->GetDisplayPanel()->GetDisc(), 3);
    EXPECT_EQ(p.bar->InputFieldText(), "CD3");
    EXPECT_EQ(told(), 1);
}

struct Played {
    Program p;
    CDiscWin* view = nullptr;
    CCdPlayer* cd = nullptr;
    // The Sub Window on the changer, disc 2 read and playing from its Play.
    bool Start() {
        if (!p.started) {
            return false;
        }
        view = p.PressToolbar(COrvalisView::kRowCd);
        cd = p.app.GetDocument()->GetCdPlayer();
        if (view == nullptr || cd == nullptr ||
            !p.PumpUntil([&] { return cd->GetSlotState(2) == CComponent::kSlotRead; }, 15000)) {
            return false;
        }
        p.Settle();
        p.Press(view, 2, 0);
        const bool playing =
            p.PumpUntil([&] { return cd->GetPlayState() == CComponent::kStatePlaying; }, 15000);
        p.Settle();
        return playing;
    }
    // A double click on a disc's row of the window's component list.
    void DoubleClick(const std::string& text) { p.DoubleClick(view, text); }
    std::string Title(int disc) {
        std::string out;
        cd->GetDiscTitle(0, out, disc);
        return out;
    }
};

TEST(SilentUnitSim, ADiscWhoseTocReadWasRefusedPlaysShownAsNotReadAndAReloadReadsIt) {
    Played s;
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.Title(3), "-Tray Open-");
    // The changer loads and plays CD3 but refuses to tell its TOC.
    s.p.system.simulator.SetRefusal(0x90, 0x0E, 0x0F);
    const std::size_t mark = s.p.system.simulator.Log().Size();
    s.DoubleClick("CD3");
    ASSERT_TRUE(s.p.PumpUntil(
        [&] {
            return s.cd->GetCurrentDisc() == 3 &&
                   s.cd->GetPlayState() == CComponent::kStatePlaying &&
                   s.p.system.simulator.Log().Count(
                       sim::ToProgram({0x05, 0x00, 0x60, 0x98, 0x0F, 0x0E}), mark) >= 1;
        },
        30000));
    s.p.Settle();
    // Shown as not read, in the window and on the bar, while it plays.
    EXPECT_EQ(s.cd->GetSlotState(3), CComponent::kSlotUnread);
    EXPECT_EQ(s.Title(3), "-Unloaded Disc-");
    EXPECT_EQ(s.view->GetDisplayPanel()->GetDisc(), 3);
    EXPECT_EQ(s.p.bar->InputFieldText(), "CD3");
    EXPECT_EQ(s.p.bar->DiscFieldText(), "-Unloaded Disc-");
    EXPECT_EQ(s.cd->GetTrackCount(3), 0);

    // Stopped, and once the changer tells its TOC again, Reload, confirmed.
    s.p.Press(s.view, 4, 0);
    ASSERT_TRUE(
        s.p.PumpUntil([&] { return s.cd->GetPlayState() == CComponent::kStateStopped; }, 15000));
    s.p.Settle();
    EXPECT_EQ(s.Title(3), "-Unloaded Disc-");
    s.p.system.simulator.SetRefusal(0x90, 0x0E, 0);
    s.p.answers.box = {IDOK};
    s.p.Press(s.view, 0, 0);
    ASSERT_EQ(s.p.answers.boxes.size(), 1u);
    EXPECT_EQ(s.p.answers.boxes[0].text, Text(61337));
    ASSERT_TRUE(s.p.PumpUntil(
        [&] {
            return s.cd->GetSlotState(3) == CComponent::kSlotRead && s.cd->GetTrackCount(3) == 3;
        },
        30000));
    s.p.Settle();
    EXPECT_NE(s.Title(3), "-Unloaded Disc-");
    EXPECT_NE(s.p.bar->DiscFieldText(), "-Unloaded Disc-");
    EXPECT_FALSE(s.p.bar->DiscFieldText().empty());
    EXPECT_GE(s.cd->GetDiscDbIndex(3), 0);
}

// Stop and Play pressed while the changer is silent: "playing" held from
// before the unanswered Stop is no reason to leave Play unsent; once the
// changer answers again, its state counts again.
TEST(SilentUnitSim, PlayAfterAnUnansweredStopIsSent) {
    Played s;
    ASSERT_TRUE(s.Start());
    s.p.system.simulator.SetSilent(0x90, true);
    const std::size_t mark = s.p.system.simulator.Log().Size();
    s.p.Press(s.view, 4, 0);  // Stop, unanswered
    s.p.Settle();
    s.p.system.AwaitCount(sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x01}), 1, mark);
    ASSERT_EQ(StopTimes(s.p.system.simulator, mark).size(), 1u);
    EXPECT_EQ(s.cd->GetPlayState(), CComponent::kStatePlaying);
    EXPECT_TRUE(s.cd->IsStateUnknown());
    // The changer's play requests: Play, or a disc and track to play.
    const sim::FrameMatch play = [](const sim::FrameRecord& r) {
        return r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
               r.bytes[3] == 0x90 && (r.bytes[4] == 0x00 || r.bytes[4] == 0x50);
    };
    const std::size_t before = s.p.system.simulator.Log().Count(play, mark);
    s.p.Press(s.view, 2, 0);  // Play
    s.p.Settle();
    EXPECT_EQ(s.p.system.AwaitCount(play, before + 1, mark), before + 1);
    // The changer, silent, played on; the window still offers every button.
    EXPECT_EQ(s.p.system.simulator.GetState().cd.playState, 17);
    EXPECT_TRUE(s.view->IsWindowEnabled());

    // Answering again: Stop stops it, and a Play of a changer known to be
    // playing is not sent twice.
    s.p.system.simulator.SetSilent(0x90, false);
    s.p.Press(s.view, 4, 0);
    ASSERT_TRUE(
        s.p.PumpUntil([&] { return s.cd->GetPlayState() == CComponent::kStateStopped; }, 15000));
    EXPECT_FALSE(s.cd->IsStateUnknown());
    s.p.Press(s.view, 2, 0);
    ASSERT_TRUE(
        s.p.PumpUntil([&] { return s.cd->GetPlayState() == CComponent::kStatePlaying; }, 15000));
    s.p.Settle();
    const std::size_t plays = s.p.system.simulator.Log().Count(play, mark);
    s.p.Press(s.view, 2, 0);
    s.p.Settle();
    EXPECT_EQ(s.p.system.simulator.Log().Count(play, mark), plays);
    EXPECT_EQ(s.p.system.simulator.GetState().cd.playState, 17);
}

}  // namespace
