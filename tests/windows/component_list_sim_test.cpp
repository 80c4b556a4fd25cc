// The component list against the simulated component system: its rows and
// texts for the system, the window's side and the configuration; the marks
// of the dubbing target side and of a tuner band; a row click switching the function, with the
// registration question and a deck that keeps its input; a double click
// playing another disc; the turning icon of a disc change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cd_player.h"
#include "model/md_deck.h"
#include "model/rec_registration.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/gui/message_box.h"
#include "sim/frame_log.h"
#include "tests/support/real_wait.h"
#include "tests/windows/source_rig.h"
#include "ui/error_box.h"
#include "ui/showing_name.h"

// Puts the registration into the states of a run.
class RecRegistrationTestAccess {
public:
    static void SetState(CRecRegistration& r, int state) { r.m_state = state; }
};

namespace {

using sourcerig::EveryInput;
using sourcerig::Hint;
using sourcerig::Host;
using sourcerig::System;

constexpr std::uint8_t kSelectFunction = 0x50;

// The rows as "text" for a top-level row and ".text" for a row under its
// header, joined by "|".
std::string Outline(const CComponentList& list) {
    std::string out;
    for (int row = 1; row <= list.GetCount(); ++row) {
        if (row > 1) {
            out += "|";
        }
        if (list.GetItemLevel(row) > 1) {
            out += ".";
        }
        out += list.GetItemText(row);
    }
    return out;
}

// The function selections the simulator has seen; with `awaited`, once
// that many have come (or a while has passed).
size_t FunctionRequests(System& system, size_t awaited = 0) {
    const sim::FrameMatch select = sim::FromProgram({0x07, 0x00, 0x60, 0xC0, kSelectFunction});
    if (awaited > 0) {
        realwait::PumpUntil([&] { return system.simulator.Log().Count(select) >= awaited; }, 20000);
    } else {
        msg::PumpFor(100);  // what is on its way arrives
    }
    return system.simulator.Log().Count(select);
}

// Pumps until the link has been still for a while (at most 3 s): the
// reports of a selection made before the test's own clicks have all been
// taken, so none of them arrives after a click on a busy machine.
void Quiet(System& system) {
    size_t frames = system.simulator.Log().Size();
    for (int round = 0; round < 15; ++round) {
        msg::PumpFor(200);
        const size_t now = system.simulator.Log().Size();
        if (now == frames) {
            return;
        }
        frames = now;
    }
}

// A PC CD-ROM drive with a disc, for the systems that list it.
struct PcDrive {
    PcDrive() {
        drive->InsertDisc({{200 * cdaudio::kFramesPerSecond, false}}, false);
        cdaudio::SetDriveSource([d = drive] { return d; });
    }
    ~PcDrive() { cdaudio::SetDriveSource(nullptr); }
    std::shared_ptr<cdaudio::SimulatedDrive> drive = std::make_shared<cdaudio::SimulatedDrive>(4);
};

TEST(ComponentListSim, RowsAndTextsFollowTheSystemTheSideAndTheConfiguration) {
    constexpr int kWindow = 0x104;
    constexpr int kSource = 0x10204;
    constexpr int kTarget = 0x20204;
    const std::string cd = "CD|.CD1|.CD2|.CD3|.CD4|.CD5";
    const std::string md = "MD|.MD1|.MD2|.MD3|.MD4|.MD5";
    const std::string tuner = "TUNER|.FM|.AM|.MW";
    // The model the program does not know names inputs 4 and 8 with nothing.
    const std::string inputs = "|ANALOG IN|CS/BS|OPTICAL IN||TAPE|DVD|VIDEO";

    sim::Scenario hub = EveryInput();
    hub.units &= ~sim::kUnitSystem;  // MD deck A switches: configuration 0
    sim::Scenario single = sim::Builtin("QX-A230");
    single.cd.slotCount = 1;
    single.tuner.info = {0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00};  // FM only

    struct Case {
        const char* name;
        sim::Scenario scenario;
        int configuration;
        std::vector<std::pair<int, std::string>> sides;
    };
    const Case cases[] = {
        {"every input, system unit",
         EveryInput(),
         CSystemUnit::kConfigSystem,
         {{kWindow, cd + "|" + md + "|" + tuner + "|" + inputs},
          {kSource, cd + "|" + tuner + "|" + inputs},
          {kTarget, md}}},
        // Without the system unit the component window lists no inputs; the
        // dubbing source side still does.
        {"every input, MD deck A switching",
         hub,
         CSystemUnit::kConfigMdHub,
         {{kWindow, md + "|PC-CD"},
          {kSource, "ANALOG1 IN|ANALOG2 IN|OPTICAL1 IN|OPTICAL2 IN|COAXIAL1 IN|PC-CD"},
          {kTarget, md}}},
        // One slot: no header; one band.
        {"single slots",
         single,
         CSystemUnit::kConfigSystem,
         {{kWindow, "CD|MD|TUNER|.FM|ANALOG IN|OPTICAL IN|TAPE"},
          {kSource, "CD|TUNER|.FM|ANALOG IN|OPTICAL IN|TAPE"},
          {kTarget, "MD"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcDrive pc;
        System system(c.scenario);
        ASSERT_EQ(system.doc.GetSystemUnit()->GetConfiguration(), c.configuration);
        for (const auto& [flags, expected] : c.sides) {
            SCOPED_TRACE(flags);
            Host host(flags == kTarget ? 1 : 0, flags);
            EXPECT_EQ(Outline(*host.List()), expected);
            EXPECT_EQ(host.List()->GetRows().size(), static_cast<size_t>(host.List()->GetCount()));
        }
    }
}

TEST(ComponentListSim, DvdAndVideoRowsFollowTheInputSetting) {
    sim::Scenario s = EveryInput();
    s.system.status[2] = 0x00;  // DVD only
    System system(s);
    Host host(0);
    CComponentList* list = host.List();
    const int row = host.RowOf(11, 0);
    EXPECT_EQ(list->GetItemText(row), "DVD");
    EXPECT_FALSE(list->HasRowOfKind(12));
    // The unit reports VIDEO in place of DVD; the rows follow when asked.
    system.simulator.SendReport(0xC8, 0x61, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return (system.doc.GetSystemUnit()->GetFlags() & CSystemUnit::kFlagVideo) != 0; },
        4000));
    host.panel->SelectSource(12);
    EXPECT_EQ(list->GetRows()[static_cast<size_t>(row - 1)].kind, 12);
    EXPECT_EQ(list->GetItemText(row), "VIDEO");
    EXPECT_FALSE(list->HasRowOfKind(11));
    EXPECT_EQ(list->GetRowFlags(row), CComponentList::kFlagCurrent);
    // And back.
    system.simulator.SendReport(0xC8, 0x61, {0x00, 0x00, 0x00, 0x02, 0x00, 0x00});
    ASSERT_TRUE(realwait::PumpUntil(
        [&] { return (system.doc.GetSystemUnit()->GetFlags() & CSystemUnit::kFlagDvd) != 0; },
        4000));
    list->RefreshRows();
    EXPECT_EQ(list->GetItemText(row), "DVD");
}

TEST(ComponentListSim, TheTargetSideMarksFollowTheRegistration) {
    System system(EveryInput());
    CRecRegistration* reg = system.doc.GetRecRegistration();
    CMdDeck* deck = system.doc.GetMdDeckA();
    ASSERT_TRUE(reg != nullptr && deck != nullptr);
    // CD 1's tracks registered for MD 1, the deck's loaded disc.
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    ASSERT_EQ(reg->Register(system.doc.GetCdPlayer(), TRUE, 1, 1), 0);
    ASSERT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);

    Host host(1, 0x20204);
    CComponentList* list = host.List();
    list->SetDisc(2);  // the target side shows MD 2
    constexpr int C = CComponentList::kFlagCurrent;
    constexpr int M = CComponentList::kFlagTargetMark;
    struct Case {
        int state;
        std::vector<int> flags;  // MD header, MD1 .. MD5
    };
    const Case cases[] = {
        {1, {0, M, C, 0, 0, 0}}, {3, {0, M, C, 0, 0, 0}},  {0, {0, 0, C, 0, 0, 0}},
        {4, {0, 0, C, 0, 0, 0}}, {-1, {0, 0, M, 0, 0, 0}}, {6, {0, 0, M, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RecRegistrationTestAccess::SetState(*reg, c.state);
        list->UpdateRowFlags(1);
        EXPECT_EQ(host.Flags(), c.flags);
    }
    RecRegistrationTestAccess::SetState(*reg, CRecRegistration::kStateRegistered);
    reg->EndRegistration();
}

TEST(ComponentListSim, ARowClickSwitchesTheFunction) {
    System system(EveryInput());
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    Host host(0);
    const int cd1 = host.RowOf(0, 1);
    const int tape = host.RowOf(3, 0);
    EXPECT_EQ(host.List()->GetRowFlags(cd1), CComponentList::kFlagCurrent);

    const size_t before = FunctionRequests(system);
    system.hints.clear();
    host.Click(tape);
    EXPECT_EQ(FunctionRequests(system, before + 1), before + 1);
    realwait::PumpUntil([&] { return system.CurrentFunction() == 3; }, 20000);
    EXPECT_EQ(system.CurrentFunction(), 3);
    EXPECT_TRUE(system.HasHint({20, 22, 3}));
    // The window follows the function and the list marks the TAPE row.
    host.panel->SelectSource(3);
    EXPECT_EQ(host.List()->GetRowFlags(tape), CComponentList::kFlagCurrent);
    EXPECT_EQ(host.List()->GetRowFlags(cd1), 0);
    // The current function's row again: asked once more, nothing changes.
    host.Click(tape);
    EXPECT_EQ(system.CurrentFunction(), 3);

    // A band row while the tuner is not the function: the tuner is chosen.
    host.Click(host.RowOf(2, 2));
    realwait::PumpUntil([&] { return system.CurrentFunction() == 2; }, 20000);
    EXPECT_EQ(system.CurrentFunction(), 2);
}

TEST(ComponentListSim, TheTunersBandMarksItsRowOrTheTunerWhenItHasNone) {
    struct Case {
        int band;
        int sub;  // the row marked after hint 23
    };
    // SW has presets but no row (three bands are listed): the tuner's own row.
    for (const Case& c : {Case{1, 2}, Case{4, -1}}) {
        SCOPED_TRACE(c.band);
        sim::Scenario s = EveryInput();
        s.tuner.band = static_cast<std::uint8_t>(c.band);
        System system(s);
        ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(2), 0);
        Host host(2);
        CUpdateHint hint;
        hint.target = 6;
        hint.code = 23;
        hint.value = 1;
        host.panel->OnComponentEvent(nullptr, 1, &hint);
        std::vector<int> expected(host.List()->GetRows().size(), 0);
        expected[static_cast<size_t>(host.RowOf(2, c.sub) - 1)] = CComponentList::kFlagCurrent;
        EXPECT_EQ(host.Flags(), expected);
    }
}

TEST(ComponentListSim, ChoosingAnotherFunctionDuringARegistrationAsks) {
    System system(EveryInput());
    CRecRegistration* reg = system.doc.GetRecRegistration();
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    ASSERT_EQ(reg->Register(system.doc.GetCdPlayer(), TRUE, 1, 1), 0);
    Host host(0);
    const int optical = host.RowOf(7, 0);
    std::vector<std::string> asked;
    int answer = IDCANCEL;
    gui::SetMessageBoxScript([&](const gui::MessageBoxCall& call) {
        asked.push_back(call.text);
        return answer;
    });
    const std::string question =
        "The recording will be stopped if you change the function. Continue?";

    // Cancel leaves everything as it was.
    const size_t before = FunctionRequests(system);
    host.Click(optical);
    EXPECT_EQ(asked, std::vector<std::string>{question});
    EXPECT_EQ(FunctionRequests(system), before);
    EXPECT_EQ(system.CurrentFunction(), 0);
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);

    // A question that cannot be shown (another box is up) is no OK either.
    {
        CShowingName showing(CErrorBox::kShowingName);
        host.Click(optical);
    }
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(system.CurrentFunction(), 0);
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateRegistered);

    // OK ends the registration, then switches.
    answer = IDOK;
    host.Click(optical);
    EXPECT_EQ(FunctionRequests(system, before + 1), before + 1);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(reg->GetState(), CRecRegistration::kStateIdle);
    EXPECT_EQ(system.CurrentFunction(), 7);
    gui::SetMessageBoxScript(nullptr);
}

TEST(ComponentListSim, ADeckThatKeepsItsInputOnlyTellsTheWindows) {
    sim::Scenario s = EveryInput();
    s.mdA.info[6] |= 0x04;  // the deck's input cannot be switched from the PC
    System system(s);
    ASSERT_EQ(system.doc.GetMdDeckA()->CanSelectInput(), FALSE);
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    Host host(0);
    const size_t before = FunctionRequests(system);
    system.hints.clear();
    host.Click(host.RowOf(3, 0));
    EXPECT_EQ(FunctionRequests(system), before);
    EXPECT_EQ(system.CurrentFunction(), 0);
    EXPECT_EQ(system.hints, (std::vector<Hint>{{20, 22, 3}}));
}

TEST(ComponentListSim, ADoubleClickOnAnotherDiscPlaysItFromTheFirstTrack) {
    System system(EveryInput());
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    CCdPlayer* cd = system.doc.GetCdPlayer();
    ASSERT_EQ(cd->PlayTrack(1, 3), 0);
    ASSERT_TRUE(
        realwait::PumpUntil([&] { return cd->GetPlayState() == CComponent::kStatePlaying; }, 4000));
    Host host(0);
    const int cd2 = host.RowOf(0, 2);

    // The click makes disc 2 the window's disc; the double click plays it.
    system.hints.clear();
    host.DoubleClick(cd2);
    EXPECT_TRUE(system.HasHint({1, 7, 2}));
    ASSERT_TRUE(realwait::PumpUntil(
        [&] {
            return cd->GetCurrentDisc() == 2 && cd->GetPlayState() == CComponent::kStatePlaying;
        },
        6000));
    EXPECT_EQ(cd->GetCurrentTrack(), 1);

    // The disc that plays: a double click does nothing more.
    const size_t frames = system.simulator.Log().Size();
    host.DoubleClick(cd2);
    const auto toChanger = [](const sim::FrameRecord& r) {
        return r.direction == sim::Direction::kFromProgram && r.bytes.size() > 3 &&
               r.bytes[3] == 0x90;
    };
    EXPECT_EQ(system.simulator.Log().Count(toChanger, frames), 0u);
}

TEST(ComponentListSim, TheTurningIconEndsWithTheDiscChangeOrAfterThirtySeconds) {
    // The system's 30 s pass in a third of a second.
    System system(EveryInput(), 100.0);
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Quiet(system);
    Host host(0);
    CComponentList* list = host.List();
    auto hint = [&](int code, int value) {
        CUpdateHint h;
        h.target = 1;
        h.code = code;
        h.value = value;
        host.panel->OnComponentEvent(nullptr, 1, &h);
    };

    // Disc 3 loads: its row turns, with the wait cursor and timer 14.
    hint(6, 3);
    EXPECT_EQ(list->GetChangingDisc(), 3);
    EXPECT_EQ(list->IsAnimating(), TRUE);
    EXPECT_EQ(list->GetAnimatedRow(), host.RowOf(0, 3));
    EXPECT_EQ(list->IsChanging(), TRUE);
    // While it turns a click chooses nothing.
    const size_t before = FunctionRequests(system);
    host.Click(host.RowOf(3, 0));
    EXPECT_EQ(FunctionRequests(system), before);
    // The changer reports the new disc.
    hint(7, 3);
    EXPECT_EQ(list->IsAnimating(), FALSE);
    EXPECT_EQ(list->GetChangingDisc(), 0);
    EXPECT_EQ(host.List()->GetRowFlags(host.RowOf(0, 3)), CComponentList::kFlagCurrent);

    // No report comes: the icon stops after 30 s and does not start again.
    hint(6, 4);
    ASSERT_EQ(list->IsAnimating(), TRUE);
    auto timedOut = [&] { return host.changeTimeouts > 0; };
    EXPECT_FALSE(msg::GetPump().WaitWhilePumping(timedOut, 25000));
    EXPECT_EQ(list->IsAnimating(), TRUE);
    ASSERT_TRUE(realwait::PumpUntil(timedOut, 60000));
    EXPECT_EQ(list->IsAnimating(), FALSE);
    EXPECT_EQ(list->GetChangingDisc(), 0);
    host.RedrawWindow();
    EXPECT_EQ(list->IsAnimating(), FALSE);
}

}  // namespace
