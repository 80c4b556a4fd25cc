// The system unit end to end: the real link driver over the simulator's
// pseudo-terminal. Init for every model and for unlisted systems, switching
// functions in each configuration with the frames and hints that follow,
// the unit's reports, the destination code and the power-off sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "sysunit_support.h"
#include "tests/sim/sim_link.h"

namespace {

using namespace sysunit;
using sim::Builtin;
using Bytes = std::vector<BYTE>;
using HintList = std::vector<std::vector<int>>;

constexpr double kFast = 10.0;  // the system's time runs ten times faster

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A system on the simulated bus, a driver connected to it, and the system
// unit on a recording document. The main window offers the notifications
// to the system unit as the main frame does, and plays MD deck A's part for
// its status report.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario, double speed = kFast)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        doc.selectMd = [this](int input) {
            return CDeviceCmd(0xB0, &driver).SetInputSource(input, 0) == 0;
        };
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
    }
    ~Rig() {
        unit.reset();
        driver.Close();  // before the notify window goes
    }
    // Init, then the notifications flow as after the program's start-up.
    int Init() {
        const int result = unit->Init();
        driver.SetNotifyMode(1);
        return result;
    }
    void Pump(int ms) { msg::PumpFor(ms); }
    // Waits end when their condition holds; without a bound of their own
    // they give it kRoomRealMs of real time, however fast the clock runs.
    bool PumpUntil(const std::function<bool()>& done, int ms = -1) {
        return msg::GetPump().WaitWhilePumping(done, ms < 0 ? RealMs(kRoomRealMs) : ms);
    }
    bool WaitHints(std::size_t n, int ms = -1) {
        return PumpUntil([&] { return doc.hints.size() >= n; }, ms);
    }
    // The frames the program wrote since `from` that begin with prefix.
    std::size_t Sent(const Bytes& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    bool WaitSent(const Bytes& prefix, std::size_t from = 0, int ms = -1) {
        return simulator.Log().WaitFor(sim::FromProgram(prefix),
                                       static_cast<std::uint32_t>(ms < 0 ? RealMs(kRoomRealMs) : ms),
                                       from) >= 0;
    }
    std::size_t Mark() { return simulator.Log().Size(); }
    std::vector<UINT> Messages(UINT from = WM_USER + 1) const {
        std::vector<UINT> out;
        for (const Posted& p : posted) {
            if (p.message >= from) {
                out.push_back(p.message);
            }
        }
        return out;
    }

    RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::vector<Posted> posted;
    std::vector<int> mdPowerOffResults;

private:
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        posted.push_back({m, w, l});
        if (m != WM_USER || !unit) {
            return 0;
        }
        if (w == 0xB870) {
            BYTE data[DeviceEvent::kMaxData] = {};
            const int n = driver.GetEventData(static_cast<WORD>(l), data);
            mdPowerOffResults.push_back(unit->OnMdPowerOffStatus(data, n));
            return 0;
        }
        unit->OnNotify(w, l);
        return 0;
    }
};

// One function switch and what the unit asked of the document for it.
struct SwitchStep {
    int function;
    std::vector<DeviceSlot> stops;  // the components of the function left
    std::vector<int> deckInputs;    // handed to MD deck A
};

template <std::size_t N>
void ExpectSwitchSteps(Rig& rig, const SwitchStep (&steps)[N]) {
    for (const SwitchStep& step : steps) {
        SCOPED_TRACE(step.function);
        rig.doc.stops.clear();
        rig.doc.mdInputs.clear();
        rig.doc.hints.clear();
        EXPECT_EQ(rig.unit->SelectFunction(step.function), 0);
        EXPECT_EQ(rig.doc.stops, step.stops);
        EXPECT_EQ(rig.doc.mdInputs, step.deckInputs);
        EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 22, step.function}}));
    }
}

sim::Scenario Unlisted(std::uint32_t units) {
    sim::Scenario s;
    s.model = "QX-Z900";
    s.units = units;
    return s;
}

std::vector<int> Inputs(const CSystemUnit& unit) {
    std::vector<int> out;
    for (int f = 0; f < CSystemUnit::kFunctionCount; ++f) {
        out.push_back(unit.GetCurrentInput(f));
    }
    return out;
}

std::vector<int> Codes(const CSystemUnit& unit) {
    std::vector<int> out;
    for (int f = 0; f < CSystemUnit::kFunctionCount; ++f) {
        out.push_back(unit.GetInputCode(f));
    }
    return out;
}

std::vector<std::string> Names(const CSystemUnit& unit) {
    std::vector<std::string> out;
    for (int f = 0; f < CSystemUnit::kFunctionCount; ++f) {
        std::string text;
        EXPECT_EQ(unit.GetFunctionName(f, text), 0);
        out.push_back(text);
    }
    return out;
}

constexpr int N = 255;

// ---- Init ------------------------------------------------------------------

struct ListedCase {
    const char* model;
    int row;
    int configuration;
    DWORD flags;
    std::vector<int> codes;  // the second table
    int current;
    const char* name10;  // the name of function 7 (OPTICAL IN and friends)
};

TEST(SystemUnitInit, EachListedModelTakesItsRow) {
    const ListedCase cases[] = {
        {"QX-A230", 0, 2, 0x7020A1B, {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
        {"QX-A220", 1, 2, 0x7020A1B, {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
        {"QX-A210", 2, 2, 0x7020A1B, {0, 1, 2, 6, N, 13, N, 10, N, N, 10, 3, 4}, 0, "OPTICAL IN"},
        {"QX-A200", 3, 1, 0x20903, {0, 1, N, N, 12, N, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
        {"QX-A190", 4, 0, 0x31D02, {0, 1, N, N, 12, N, 9, 10, 11, 10, 10, N, N}, 1, "OPTICAL2 IN"},
        {"QX-A180", 5, 0, 0x31D02, {0, 1, N, N, 12, N, 9, 10, 11, 10, 10, N, N}, 1, "OPTICAL2 IN"},
        {"QX-A170", 6, 0, 0x30502, {0, 1, N, N, 12, N, 9, N, N, 9, 9, N, N}, 1, ""},
        {"QX-A160", 7, 0, 0x30502, {0, 1, N, N, 12, N, 9, N, N, 9, 9, N, N}, 1, "OPTICAL2 IN"},
        {"QX-A150", 8, 0, 0x30D02, {0, 1, N, N, 12, N, 9, 10, N, 10, 10, N, N}, 1, "OPTICAL2 IN"},
        {"QX-A140", 9, 2, 0x7020A1B, {0, 1, 2, 6, N, 13, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
        {"QX-A130", 10, 1, 0x20903, {0, 1, N, N, 12, N, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
        {"QX-A120", 11, 2, 0x702081B, {0, 1, 2, 6, N, N, N, 10, N, N, 10, N, N}, 0, "OPTICAL IN"},
    };
    for (const ListedCase& c : cases) {
        SCOPED_TRACE(c.model);
        Rig rig(Builtin(c.model));
        ASSERT_EQ(rig.Init(), 0);
        const CSystemUnit& unit = *rig.unit;
        EXPECT_FALSE(unit.IsUnlisted());
        EXPECT_EQ(unit.GetModelIndex(), c.row);
        EXPECT_EQ(unit.GetConfiguration(), c.configuration);
        EXPECT_EQ(unit.GetFlags(), c.flags);
        EXPECT_EQ(Codes(unit), c.codes);
        // The PC functions have no input until they are switched to.
        std::vector<int> inputs = c.codes;
        inputs[9] = inputs[10] = N;
        EXPECT_EQ(Inputs(unit), inputs);
        int current = -1;
        unit.GetCurrentFunction(current);
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(rig.driver.GetConfiguration(), c.configuration);
        EXPECT_EQ(rig.driver.GetModelIndex(), c.row);
        std::string text;
        EXPECT_EQ(rig.unit->GetModelName(text), 0);
        EXPECT_EQ(text, c.model);
        EXPECT_EQ(unit.GetFunctionName(7, text), 0);
        EXPECT_EQ(text, c.name10);
        // Without a system unit the name comes from MD deck A.
        const Bytes askName = {0x04, 0x00, 0x60,
                               static_cast<BYTE>(c.configuration == 0 ? 0xB0 : 0xC0), 0x6A};
        EXPECT_EQ(rig.Sent(askName), 1u);
    }
}

TEST(SystemUnitInit, TheQxA210AddsDvdAndVideoAsItsStatusSays) {
    struct Case {
        BYTE d2, d3;
        DWORD added;
    } cases[] = {{0x00, 0x00, 0},
                 {0x01, 0x00, 0x4000},
                 {0x00, 0x02, 0x2000},
                 {0x01, 0x02, 0x6000},
                 {0xFE, 0xFD, 0}};
    for (const Case& c : cases) {
        sim::Scenario s = Builtin("QX-A210");
        s.system.status[2] = c.d2;
        s.system.status[3] = c.d3;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        EXPECT_EQ(rig.unit->GetFlags(), 0x7020A1Bu | c.added) << int(c.d2) << " " << int(c.d3);
    }
    // A status the unit refuses leaves the row's flags.
    sim::Scenario s = Builtin("QX-A210");
    s.system.status[2] = 0x01;
    s.controls[0xC0].refusals[0x22] = 0x0E;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.unit->GetFlags(), 0x7020A1Bu);
}

TEST(SystemUnitInit, TheCurrentFunctionIsReadFromTheUnit) {
    struct Case {
        const char* model;
        BYTE code;  // the unit's current input code
        int current;
    } cases[] = {
        {"QX-A230", 0x00, 2}, {"QX-A230", 0x05, 3}, {"QX-A230", 0x08, 7},  {"QX-A230", 0x0B, 5},
        {"QX-A230", 0x0C, N}, {"QX-A230", 0x33, N}, {"QX-A210", 0x19, 11}, {"QX-A210", 0x10, 12},
        {"QX-A200", 0x02, 0}, {"QX-A200", 0x04, 1}, {"QX-A130", 0x0C, 1},  {"QX-A190", 0x02, 1},
    };
    for (const Case& c : cases) {
        sim::Scenario s = Builtin(c.model);
        s.system.state[0] = c.code;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        int current = -1;
        rig.unit->GetCurrentFunction(current);
        EXPECT_EQ(current, c.current) << c.model << " code " << int(c.code);
    }
}

TEST(SystemUnitInit, AnUnlistedModelWithASystemUnitReadsItsInputsFromTheStatus) {
    constexpr std::uint32_t kSystem =
        sim::kUnitCd | sim::kUnitMdA | sim::kUnitSystem | sim::kUnitTuner | sim::kUnitTimer;
    struct Case {
        std::uint32_t units;
        std::array<BYTE, 4> status;
        DWORD flags;
        std::vector<int> codes;
    } cases[] = {
        // The built-in answer: tuner, CD and MD.
        {kSystem, {0x15, 0, 0, 0}, 0x7020013, {0, 1, 2, N, N, N, N, N, N, N, N, N, N}},
        // Every input; the music files go on input 10.
        {kSystem,
         {0xB5, 0x0F, 0x01, 0x02},
         0x7027F1B,
         {0, 1, 2, 6, 12, 13, 9, 10, 11, N, 10, 3, 4}},
        // Without the optical input 10 the music files take input 9, else 11.
        {kSystem, {0x80, 0x02, 0, 0}, 0x7021400, {N, N, N, N, N, N, 9, N, 11, N, 9, N, N}},
        {kSystem, {0x00, 0x02, 0, 0}, 0x7021000, {N, N, N, N, N, N, N, N, 11, N, 11, N, N}},
        // No timer unit: its status goes unanswered.
        {kSystem & ~sim::kUnitTimer,
         {0x15, 0, 0, 0},
         0x3020013,
         {0, 1, 2, N, N, N, N, N, N, N, N, N, N}},
        // A tuner but no CD changer still has the system unit switch.
        {sim::kUnitMdA | sim::kUnitSystem | sim::kUnitTuner,
         {0x11, 0, 0, 0},
         0x3020012,
         {N, 1, 2, N, N, N, N, N, N, N, N, N, N}},
    };
    for (const Case& c : cases) {
        sim::Scenario s = Unlisted(c.units);
        std::copy(c.status.begin(), c.status.end(), s.system.status.begin());
        Rig rig(s, 40.0);
        ASSERT_EQ(rig.Init(), 0);
        const CSystemUnit& unit = *rig.unit;
        SCOPED_TRACE(testing::Message() << std::hex << int(c.status[0]) << " units " << c.units);
        EXPECT_TRUE(unit.IsUnlisted());
        EXPECT_EQ(unit.GetModelIndex(), -1);
        EXPECT_EQ(unit.GetConfiguration(), 2);
        EXPECT_EQ(unit.GetFlags(), c.flags);
        EXPECT_EQ(Codes(unit), c.codes);
        std::vector<int> inputs = c.codes;
        inputs[10] = N;
        EXPECT_EQ(Inputs(unit), inputs);
        std::string text;
        EXPECT_EQ(rig.unit->GetModelName(text), 0);
        EXPECT_EQ(text, "QX-Z900");
        EXPECT_EQ(rig.driver.GetModelIndex(), -1);
        // A timer that did not answer attention is not asked for its status.
        const std::size_t timerAsked = rig.Sent({0x04, 0x00, 0x60, 0xC2, 0x22});
        EXPECT_EQ(timerAsked, c.units & sim::kUnitTimer ? 1u : 0u);
    }
    Rig rig(Unlisted(kSystem));
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(Names(*rig.unit),
              (std::vector<std::string>{"CD", "MD", "TUNER", "TAPE", "", "ANALOG IN", "CS/BS",
                                        "OPTICAL IN", "", "PC-CD", "AudioFile", "DVD", "VIDEO"}));
}

TEST(SystemUnitInit, AnUnlistedModelWithoutATunerIsSwitchedThroughMdDeckA) {
    // MD deck A's record: d6, d9, d12, d15, d18 name its inputs.
    for (const bool systemUnit : {true, false}) {
        SCOPED_TRACE(systemUnit ? "with a system unit" : "without a system unit");
        sim::Scenario s =
            Unlisted(sim::kUnitCd | sim::kUnitMdA | (systemUnit ? sim::kUnitSystem : 0u));
        s.mdA.info[6] = 0x93;
        s.mdA.info[12] = 0x11;
        s.mdA.info[15] = 0x12;
        Rig rig(s);
        const std::size_t from = rig.Mark();
        ASSERT_EQ(rig.Init(), 0);
        const CSystemUnit& unit = *rig.unit;
        EXPECT_EQ(unit.GetConfiguration(), 1);
        EXPECT_EQ(unit.GetFlags(), 0x1020003u | 0x100 | 0x1000 | 0x400);
        // Only File Media takes a digital input, the first of 10, 11, 9.
        EXPECT_EQ(Codes(unit), (std::vector<int>{0, 1, N, N, 12, N, 9, N, 11, N, 11, N, N}));
        int current = -1;
        unit.GetCurrentFunction(current);
        EXPECT_EQ(current, systemUnit ? 0 : 1);
        EXPECT_EQ(Names(unit),
                  (std::vector<std::string>{"CD", "MD", "", "", "ANALOG2 IN", "", "DIGITAL3 IN", "",
                                            "OPTICAL1 IN", "PC-CD", "AudioFile", "", ""}));
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x22}, from), 1u);
        // The state is asked only of a system unit that is there.
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC0, 0x0F}, from), systemUnit ? 1u : 0u);
    }
}

TEST(SystemUnitInit, AnUnlistedHubDeckNamesItsInputs) {
    struct Case {
        BYTE d6, d9, d12, d15, d18;
        DWORD flags;
        std::vector<int> codes;
        std::vector<std::string> names;
    } cases[] = {
        {0,
         0,
         0,
         0,
         0,
         0x30002,
         {N, 1, N, N, N, N, N, N, N, N, N, N, N},
         {"", "MD", "", "", "", "", "", "", "", "PC-CD", "AudioFile", "", ""}},
        {0x21,
         0x10,
         0x80,
         0x10,
         0x12,
         0x31F02,
         {N, 1, N, N, 12, 13, 9, 10, 11, 10, 10, N, N},
         {"", "MD", "", "", "ANALOG IN", "ANALOG2 IN", "COAXIAL1 IN", "OPTICAL IN", "DIGITAL IN",
          "PC-CD", "AudioFile", "", ""}},
        {0x93,
         0,
         0x35,
         0,
         0,
         0x31402,
         {N, 1, N, N, N, N, 9, N, 11, 11, 11, N, N},
         {"", "MD", "", "", "", "", "DIGITAL3 IN", "", "", "PC-CD", "AudioFile", "", ""}},
        {0x05,
         0,
         0,
         0,
         0,
         0x30402,
         {N, 1, N, N, N, N, 9, N, N, 9, 9, N, N},
         {"", "MD", "", "", "", "", "", "", "", "PC-CD", "AudioFile", "", ""}},
    };
    for (const Case& c : cases) {
        sim::Scenario s = Unlisted(sim::kUnitMdA | sim::kUnitTuner);
        s.mdA.info[6] = c.d6;
        s.mdA.info[9] = c.d9;
        s.mdA.info[12] = c.d12;
        s.mdA.info[15] = c.d15;
        s.mdA.info[18] = c.d18;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        const CSystemUnit& unit = *rig.unit;
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.d6) << " " << int(c.d9) << " " << int(c.d12));
        EXPECT_EQ(unit.GetConfiguration(), 0);
        EXPECT_EQ(unit.GetFlags(), c.flags);
        EXPECT_EQ(Codes(unit), c.codes);
        EXPECT_EQ(Names(unit), c.names);
        int current = -1;
        unit.GetCurrentFunction(current);
        EXPECT_EQ(current, 1);
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x6A}), 1u);
    }
}

TEST(SystemUnitInit, ReadErrorsAreReturned) {
    {  // the model name
        sim::Scenario s = Builtin("QX-A230");
        s.controls[0xC0].refusals[0x6A] = 0x0F;
        Rig rig(s);
        EXPECT_EQ(rig.Init(), -10001);
    }
    {  // MD deck A's record of an unlisted hub
        sim::Scenario s = Unlisted(sim::kUnitMdA);
        s.controls[0xB0].refusals[0x22] = 0x0E;
        Rig rig(s);
        EXPECT_EQ(rig.Init(), -10001);
    }
    {  // the status of an unlisted system unit
        sim::Scenario s =
            Unlisted(sim::kUnitCd | sim::kUnitMdA | sim::kUnitSystem | sim::kUnitTuner);
        s.controls[0xC0].refusals[0x22] = 0x0E;
        Rig rig(s, 40.0);
        EXPECT_EQ(rig.Init(), -10001);
    }
}

TEST(SystemUnitInit, AStationDirectlyQueriedOnCode0x07IsFoundOnInput9) {
    // Code 0x07 reads as input 5 when asked, but the unit's input 9 (CS/BS)
    // is what the switch sends as 0x07.
    sim::Scenario s = Unlisted(sim::kUnitCd | sim::kUnitMdA | sim::kUnitSystem | sim::kUnitTuner |
                               sim::kUnitTimer);
    s.system.status[0] = 0x95;
    s.system.state[0] = 0x07;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    int current = -1;
    rig.unit->GetCurrentFunction(current);
    EXPECT_EQ(current, 6);
    int out = -1;
    EXPECT_EQ(rig.unit->SelectFunctionAndWait(0, out), 0);
    EXPECT_EQ(rig.unit->SelectFunctionAndWait(6, out), 0);
    EXPECT_EQ(out, 6);
}

// ---- Switching -------------------------------------------------------------

TEST(SystemUnitSwitch, TheSystemUnitSwitchesItsInputAndReportsIt) {
    Rig rig(Builtin("QX-A230"));
    rig.doc.devices = {DeviceSlot::kCdChanger, DeviceSlot::kMdDeckA, DeviceSlot::kAudioFileDeck};
    ASSERT_EQ(rig.Init(), 0);
    std::size_t from = rig.Mark();
    EXPECT_EQ(rig.unit->SelectFunction(2), 0);
    EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 22, 2}}));
    EXPECT_TRUE(rig.WaitSent({0x07, 0x00, 0x60, 0xC0, 0x50, 0x00, 0xFF, 0x00}, from));
    // The unit's report of the new function follows, and is a hint too.
    ASSERT_TRUE(rig.WaitHints(2));
    EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 22, 2}, {20, 22, 2}}));
    // Leaving CD for another input stops the music-file deck, whose input
    // may be the one the system now plays.
    EXPECT_EQ(rig.doc.stops, std::vector<DeviceSlot>{DeviceSlot::kAudioFileDeck});
    EXPECT_TRUE(rig.doc.mdInputs.empty());

    // File Media takes input 10 away from OPTICAL IN.
    rig.doc.stops.clear();
    from = rig.Mark();
    EXPECT_EQ(rig.unit->SelectFunction(10), 0);
    EXPECT_TRUE(rig.WaitSent({0x07, 0x00, 0x60, 0xC0, 0x50, 0x08, 0xFF, 0x00}, from));
    EXPECT_EQ(rig.unit->GetCurrentInput(10), 10);
    EXPECT_EQ(rig.unit->GetCurrentInput(7), N);
    EXPECT_EQ(rig.doc.stops, std::vector<DeviceSlot>{DeviceSlot::kAudioFileDeck});
    ASSERT_TRUE(rig.WaitHints(4));
    EXPECT_EQ(rig.doc.hints[3].value, 10);

    // A function the model lacks sends nothing and is current all the same.
    from = rig.Mark();
    EXPECT_EQ(rig.unit->SelectFunction(4), 0);
    rig.Pump(300);
    EXPECT_EQ(rig.Sent({0x07, 0x00, 0x60, 0xC0, 0x50}, from), 0u);
    int current = -1;
    rig.unit->GetCurrentFunction(current);
    EXPECT_EQ(current, 4);
}

TEST(SystemUnitSwitch, ASwitchThatCannotBeSentReportsItsErrorAndNoHint) {
    Rig rig(Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    int before = -1;
    rig.unit->GetCurrentFunction(before);
    rig.driver.Close();
    EXPECT_LT(rig.unit->SelectFunction(2), 0);
    EXPECT_TRUE(rig.doc.hints.empty());
    int current = -1;
    rig.unit->GetCurrentFunction(current);
    EXPECT_EQ(current, before);
}

TEST(SystemUnitSwitch, SelectAndWaitChecksThatTheUnitFollowed) {
    {
        // Counted requests: on a fast clock a loaded machine can turn a late
        // answer into a re-send, so these run in real time, where an answer
        // has the whole reply time of ten seconds.
        Rig rig(Builtin("QX-A230"), 1.0);
        ASSERT_EQ(rig.Init(), 0);
        int out = -1;
        const std::uint64_t start = clk::Now();
        EXPECT_EQ(rig.unit->SelectFunctionAndWait(3, out), 0);
        EXPECT_GE(clk::Now() - start, 200u);
        EXPECT_EQ(out, 3);
        EXPECT_EQ(rig.simulator.GetState().system.state[0], 0x05);

        // A unit that refuses the switch keeps its input: four answers, -10000.
        rig.simulator.SetRefusal(0xC0, 0x50, 0x0F);
        const std::size_t from = rig.Mark();
        EXPECT_EQ(rig.unit->SelectFunctionAndWait(2, out), -10000);
        EXPECT_EQ(out, 3);
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC0, 0x0F}, from), 4u);
    }
    // A unit that does not answer the question: its error, after the reply
    // time, which the fast clock shortens.
    Rig rig(Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    rig.simulator.SetSilent(0xC0, true);
    int out = -1;
    EXPECT_EQ(rig.unit->SelectFunctionAndWait(0, out), -10000);
}

TEST(SystemUnitSwitch, MdDeckASwitchesForTheModelsWithACdChanger) {
    Rig rig(Builtin("QX-A200"));
    rig.doc.devices = {DeviceSlot::kCdChanger, DeviceSlot::kMdDeckA, DeviceSlot::kAudioFileDeck};
    ASSERT_EQ(rig.Init(), 0);
    const SwitchStep steps[] = {
        {1, {DeviceSlot::kCdChanger, DeviceSlot::kAudioFileDeck}, {}},
        {0, {DeviceSlot::kMdDeckA, DeviceSlot::kAudioFileDeck}, {0}},
        {0, {}, {0}},  // already current: nothing stops
        {10, {DeviceSlot::kCdChanger, DeviceSlot::kMdDeckA}, {1}},
        {4, {}, {8}},
        {7, {}, {1}},  // input 10 goes back from File Media to OPTICAL IN
        {2, {}, {}},   // no input: nothing for the deck
    };
    ExpectSwitchSteps(rig, steps);
    EXPECT_EQ(rig.unit->GetCurrentInput(10), N);
    EXPECT_EQ(rig.unit->GetCurrentInput(7), 10);
    EXPECT_EQ(rig.unit->GetCurrentInput(4), 12);
    // The deck's input command went out for each value it was handed. The
    // commands are only sent: once the last has reached the deck, all have.
    const Bytes opticalIn{0x06, 0x00, 0x60, 0xB0, 0xCD, 0x01, 0x00};
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.Sent(opticalIn) >= 2; }));
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xB0, 0xCD, 0x00, 0x00}), 2u);
    EXPECT_EQ(rig.Sent(opticalIn), 2u);
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xB0, 0xCD, 0x08, 0x00}), 1u);
    EXPECT_EQ(rig.Sent({0x07, 0x00, 0x60, 0xC0, 0x50}), 0u);
    // Waiting only checks that the function is current.
    int out = -1;
    EXPECT_EQ(rig.unit->SelectFunctionAndWait(1, out), 0);
    EXPECT_EQ(out, 1);
}

TEST(SystemUnitSwitch, MdDeckAAsTheHubSwitchesTheInputs) {
    Rig rig(Builtin("QX-A190"));
    rig.doc.devices = {DeviceSlot::kMdDeckA, DeviceSlot::kPcCdDrive, DeviceSlot::kAudioFileDeck};
    ASSERT_EQ(rig.Init(), 0);
    const SwitchStep steps[] = {
        {10, {DeviceSlot::kMdDeckA}, {1}},
        {9, {DeviceSlot::kAudioFileDeck}, {1}},
        {8, {DeviceSlot::kPcCdDrive}, {2}},
        {4, {}, {8}},
        {1, {}, {}},
        {6, {DeviceSlot::kMdDeckA}, {0}},
        {0, {}, {9}},  // input 0 is none of the hub's: the previous function's input
    };
    ExpectSwitchSteps(rig, steps);
    EXPECT_TRUE(rig.WaitSent({0x06, 0x00, 0x60, 0xB0, 0xCD, 0x02, 0x00}));
    EXPECT_TRUE(rig.WaitSent({0x06, 0x00, 0x60, 0xB0, 0xCD, 0x09, 0x00}));
    EXPECT_TRUE(rig.WaitSent({0x06, 0x00, 0x60, 0xB0, 0xCD, 0x00, 0x00}));
    // The deck takes the last input it was handed.
    EXPECT_TRUE(
        rig.PumpUntil([&] { return (rig.simulator.GetState().mdA.status[10] & 0x0F) == 0x09; }));
    // Without MD deck A nothing is handed on.
    rig.doc.devices.clear();
    rig.doc.mdInputs.clear();
    EXPECT_EQ(rig.unit->SelectFunction(10), 0);
    EXPECT_TRUE(rig.doc.mdInputs.empty());
}

// ---- Notifications -----------------------------------------------------------

TEST(SystemUnitNotify, AFunctionReportChangesTheCurrentFunctionOnce) {
    Rig rig(Builtin("QX-A230"));
    rig.doc.devices = {DeviceSlot::kAudioFileDeck};
    ASSERT_EQ(rig.Init(), 0);
    std::size_t from = rig.Mark();
    rig.simulator.SendReport(0xC8, 0x70, {0x00, 0x01, 0x02, 0x03});
    ASSERT_TRUE(rig.WaitHints(1));
    EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 22, 2}}));
    EXPECT_EQ(rig.doc.stops, std::vector<DeviceSlot>{DeviceSlot::kAudioFileDeck});
    // The same input again, other bytes: nothing.
    rig.simulator.SendReport(0xC8, 0x70, {0x00, 0x09, 0x09, 0x09});
    rig.Pump(300);
    EXPECT_EQ(rig.doc.hints.size(), 1u);
    // Back to CD: the CD changer is asked for its status.
    rig.simulator.SendReport(0xC8, 0x70, {0x02, 0x00, 0x00, 0x00});
    ASSERT_TRUE(rig.WaitHints(2));
    EXPECT_EQ(rig.doc.hints[1].value, 0);
    EXPECT_TRUE(rig.WaitSent({0x04, 0x00, 0x60, 0x90, 0x0F}, from));
    // A code that names no input: no function is current.
    rig.simulator.SendReport(0xC8, 0x70, {0x3C, 0x00, 0x00, 0x00});
    ASSERT_TRUE(rig.WaitHints(3));
    EXPECT_EQ(rig.doc.hints[2].value, N);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x0F}, from), 1u);
}

TEST(SystemUnitNotify, InConfiguration1Input13CountsAsInput12) {
    Rig rig(Builtin("QX-A200"));
    ASSERT_EQ(rig.Init(), 0);
    rig.simulator.SendReport(0xC8, 0x70, {0x0B, 0x00, 0x00, 0x00});
    ASSERT_TRUE(rig.WaitHints(1));
    EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 22, 4}}));
    rig.Pump(200);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x0F}), 0u);
}

TEST(SystemUnitNotify, InputSettingsChangeDvdAndVideo) {
    struct Case {
        const char* model;
        BYTE d2, d3;
        DWORD flagsAfter;  // of the DVD and VIDEO bits
        int dvdInput, videoInput;
    } cases[] = {
        {"QX-Z900", 0x00, 0x02, 0x2000, 3, N},
        {"QX-Z900", 0x01, 0x00, 0x4000, N, 4},
        {"QX-Z900", 0x01, 0x02, 0x4000, 3, 4},  // VIDEO is decided last
        {"QX-A210", 0x00, 0x02, 0x2000, 3, 4},  // the row's tables stay
        {"QX-A210", 0x01, 0x00, 0x4000, 3, 4},
        {"QX-A230", 0x01, 0x02, 0x0000, N, N},  // other models ignore it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << int(c.d2) << " " << int(c.d3));
        sim::Scenario s = Builtin(c.model);
        s.system.status = {0x15, 0x00, 0x00, 0x00, 0x00, 0x00};
        if (std::string(c.model) == "QX-A210") {
            s.system.status[3] = 0x02;  // starts with DVD
        }
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        const std::size_t before = rig.posted.size();
        rig.simulator.SendReport(0xC8, 0x61, {0x00, 0x00, c.d2, c.d3, 0x00, 0x00});
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.posted.size() > before; }));
        EXPECT_EQ(rig.posted.back().wParam, 0xC861u);
        EXPECT_EQ(rig.unit->GetFlags() & 0x6000, c.flagsAfter);
        EXPECT_EQ(rig.unit->GetCurrentInput(11), c.dvdInput);
        EXPECT_EQ(rig.unit->GetCurrentInput(12), c.videoInput);
        EXPECT_EQ(rig.unit->GetInputCode(11), c.dvdInput);
    }
}

TEST(SystemUnitNotify, VolumeReportsBecomeSignedHints) {
    Rig rig(Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    CDeviceCmd(0xC0, &rig.driver).SetVolume(25);
    ASSERT_TRUE(rig.WaitHints(1));
    rig.simulator.SendReport(0xC8, 0xC7, {0xF6});
    ASSERT_TRUE(rig.WaitHints(2));
    EXPECT_EQ(Hints(rig.doc.hints), (HintList{{20, 27, 25}, {20, 27, -10}}));
}

TEST(SystemUnitNotify, TheDestinationCodeComesFromTheSystemUnitOnly) {
    for (const BYTE code : {0x00, 0x03, 0xFF}) {
        sim::Scenario s = Builtin("QX-A230");
        s.system.destination = code;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        int out = -1;
        EXPECT_EQ(rig.unit->GetDestinationCode(out), 0);
        EXPECT_EQ(out, code);
    }
    Rig rig(Builtin("QX-A200"));
    ASSERT_EQ(rig.Init(), 0);
    int out = -1;
    EXPECT_EQ(rig.unit->GetDestinationCode(out), -10001);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xC0, 0x6B}), 0u);
}

// ---- Power-off ---------------------------------------------------------------

// Slow enough that the program is waiting before MD deck A's 0xD8 arrives.
constexpr double kPowerOffSpeed = 2.0;

TEST(SystemUnitPowerOff, ThePowerOffRequestAndItsAcknowledgement) {
    struct Case {
        const char* label;
        sim::Scenario scenario;
        BYTE address;  // where 0x2F goes
    } cases[] = {
        {"QX-A230", Builtin("QX-A230"), 0xC0},
        {"QX-A200", Builtin("QX-A200"), 0xC0},
        {"QX-A190", Builtin("QX-A190"), 0xB0},
        // Switched through MD deck A without a system unit: the deck is the hub.
        {"unlisted CD and MD", Unlisted(sim::kUnitCd | sim::kUnitMdA), 0xB0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig(c.scenario, kPowerOffSpeed);
        ASSERT_EQ(rig.Init(), 0);
        const std::size_t from = rig.Mark();
        rig.unit->PowerOff();
        EXPECT_TRUE(rig.unit->IsPowerOffStarted());
        EXPECT_EQ(rig.unit->WaitForPowerOffAck(), 0);
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, c.address, 0x2F}, from), 1u);
        // The system's own report of going off follows; the sequence that
        // runs already does not start again.
        rig.Pump(600);
        EXPECT_EQ(rig.Messages(), std::vector<UINT>{});
        // The hub deck's report that it is off is the echo of this request.
        EXPECT_EQ(rig.mdPowerOffResults,
                  c.address == 0xB0 ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST(SystemUnitPowerOff, WithoutTheAcknowledgementTheWaitTimesOut) {
    Rig rig(Builtin("QX-A230"), 40.0);
    ASSERT_EQ(rig.Init(), 0);
    rig.simulator.SetSilent(0xB0, true);
    const std::uint64_t start = clk::Now();
    rig.unit->PowerOff();
    EXPECT_EQ(rig.unit->WaitForPowerOffAck(), -10000);
    EXPECT_GE(clk::Now() - start, 10000u);
}

TEST(SystemUnitPowerOff, TheSystemSwitchedOffAtTheUnitEndsTheProgram) {
    Rig rig(Builtin("QX-A230"), kPowerOffSpeed);
    ASSERT_EQ(rig.Init(), 0);
    rig.simulator.SwitchOff();
    // End the active dialog, wait for deck A, then quit at the next idle time.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Messages(WM_USER).size() >= 3; }));
    EXPECT_EQ(rig.Messages(WM_USER), (std::vector<UINT>{WM_USER, WM_USER + 15, WM_USER + 13}));
    EXPECT_EQ(rig.posted[0].wParam, 0xC82Fu);
    EXPECT_TRUE(rig.unit->IsPowerOffStarted());
    // A second report while it runs does nothing.
    rig.unit->OnNotify(0xC82F, 0);
    rig.Pump(100);
    EXPECT_EQ(rig.Messages(WM_USER).size(), 3u);
}

TEST(SystemUnitPowerOff, TheHubDeckReportingItselfOffEndsTheProgram) {
    Rig rig(Builtin("QX-A190"), kPowerOffSpeed);
    ASSERT_EQ(rig.Init(), 0);
    // A deck that plays is not off.
    BYTE playing[13] = {0x00, 0x01, 0x01, 0x00, 17};
    EXPECT_EQ(rig.unit->OnMdPowerOffStatus(playing, 13), 0);
    rig.simulator.SwitchOff();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Messages().size() >= 2; }));
    EXPECT_EQ(rig.mdPowerOffResults, std::vector<int>{1});
    EXPECT_EQ(rig.Messages(), (std::vector<UINT>{WM_USER + 15, WM_USER + 13}));
    EXPECT_TRUE(rig.unit->IsPowerOffStarted());
}

TEST(SystemUnitPowerOff, WithASystemUnitTheDecksStatusIsNotAPowerOff) {
    Rig rig(Builtin("QX-A230"));
    ASSERT_EQ(rig.Init(), 0);
    BYTE off[13] = {};
    EXPECT_EQ(rig.unit->OnMdPowerOffStatus(off, 13), 0);
    EXPECT_EQ(rig.unit->OnMdPowerOffStatus(off, 3), 0);
    rig.Pump(100);
    EXPECT_TRUE(rig.Messages().empty());
}

}  // namespace
