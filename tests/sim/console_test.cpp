// The simulator's commands as a user types them: each acts on the simulated
// system as the real one would, and a mistyped one changes nothing.
#include "sim/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulator.h"
#include "tests/sim/test_client.h"

namespace {

using simtest::Hex;

TEST(SimConsole, EachCommandActsAsAtTheRealSystem) {
    sim::Scenario s;
    ASSERT_TRUE(sim::BuiltinScenario("QX-A230", s));
    s.mdA.discs.push_back({1, "Disc", {}, {{60, 0, {}, {}}, {70, 0, {}, {}}}});
    sim::CSimulator simulator(s);
    ASSERT_EQ(simulator.Start(), 0);
    simtest::SerialClient client(simulator.GetDevicePath());
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(simulator.WaitLineOpen(100000));
    client.Drain(300);
    sim::CConsole console(simulator);

    const std::string help = console.Run("help");
    for (const char* command : {"off", "unplug", "report", "md A|B edit", "help"}) {
        EXPECT_NE(help.find(command), std::string::npos) << command;
    }
    EXPECT_EQ(console.Run("   "), "");

    // Mistyped: a message, and nothing reaches the program.
    std::string tooLong = "report 98 70";
    for (std::size_t i = 0; i <= sim::CConsole::kMaxReportData; ++i) {
        tooLong += " 00";
    }
    const std::vector<std::string> mistyped = {"report",
                                               "report 98",
                                               "report 98 7G",
                                               "report 198 70",
                                               "of",
                                               "off now",
                                               tooLong,
                                               "md",
                                               "md c rec",
                                               "md a edit erase",
                                               "md a edit erase x",
                                               "md a edit divide 1",
                                               "md a edit title",
                                               "md a disc 2 fly",
                                               "md a edit erase 3",  // no such track
                                               "md a disc 2"};       // a single deck
    for (const std::string& line : mistyped) {
        SCOPED_TRACE(line);
        const std::string said = console.Run(line);
        EXPECT_FALSE(said.empty());
        EXPECT_EQ(said.find("sent"), std::string::npos);
    }
    EXPECT_TRUE(client.Drain(200).empty());

    EXPECT_EQ(console.Run("report 98 70 01 0x2A ff"), "report sent\n");
    EXPECT_EQ(Hex(client.ReadFrame(1000)), "07 00 60 98 70 01 2A FF");
    // At the MD deck: its status in the first of its edit states.
    EXPECT_EQ(console.Run("md a edit combine 1"), "done at the deck\n");
    EXPECT_EQ(Hex(client.ReadFrame(1000)).substr(0, 30), "11 00 60 B8 70 00 01 00 00 30 ");
    EXPECT_EQ(console.Run("md A rec"), "the deck does not take that now\n");  // busy editing
    console.Run("off");
    EXPECT_EQ(Hex(client.ReadFrame(1000)), "04 00 60 C8 2F");
    console.Run("unplug");
    EXPECT_TRUE(client.HungUp(2000));
}

// What the soak does at the units: a refusal, a unit silent for a while that
// answers again by itself, a tray opened and closed.
TEST(SimConsole, UnitSwitchesAndTheChangersTray) {
    sim::Scenario s;
    ASSERT_TRUE(sim::BuiltinScenario("QX-A230", s));
    std::erase_if(s.cdDiscs, [](const sim::Disc& d) { return d.slot == 2; });
    sim::Disc cd;
    cd.slot = 2;
    cd.title = "Kept CD";
    cd.seconds = {200, 180};
    s.cdDiscs.push_back(cd);
    sim::CSimulator simulator(s);
    ASSERT_EQ(simulator.Start(), 0);
    simtest::SerialClient client(simulator.GetDevicePath());
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(simulator.WaitLineOpen(100000));
    client.Drain(300);
    sim::CConsole console(simulator);
    const simtest::Bytes askModel{0x04, 0x00, 0x60, 0xC0, 0x6A};
    auto ask = [&](int timeoutMs) {
        client.Write(askModel);
        return client.ReadFrame(timeoutMs);
    };

    for (const char* line : {"refuse", "refuse C0", "refuse C0 6A 0D", "silent C0", "silent C0 0",
                             "silent XY 3", "clear", "cd tray", "cd tray 9"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(console.Run(line).empty());
    }
    EXPECT_TRUE(client.Drain(200).empty());
    ASSERT_EQ(ask(2000).size(), 19u);

    EXPECT_EQ(console.Run("refuse C0 6A"), "the unit refuses 6A\n");
    EXPECT_EQ(Hex(ask(2000)), "05 00 60 C8 0F 6A");
    console.Run("refuse c0 6a 0e");
    EXPECT_EQ(Hex(ask(2000)), "05 00 60 C8 0E 6A");
    EXPECT_EQ(console.Run("clear C0"), "the unit answers as it should\n");
    EXPECT_EQ(ask(2000).size(), 19u);

    EXPECT_EQ(console.Run("silent C0 1"), "the unit is silent for 1 s\n");
    EXPECT_TRUE(ask(300).empty());
    // Past its second it answers again, without being told.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    client.Drain(100);
    EXPECT_EQ(ask(2000).size(), 19u);

    auto discIn = [&](int slot) -> std::optional<sim::Disc> {
        for (const sim::Disc& d : simulator.GetState().cdDiscs) {
            if (d.slot == slot) {
                return d;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(discIn(2));
    EXPECT_EQ(console.Run("cd tray 2"), "the disc of slot 2 is taken out\n");
    EXPECT_FALSE(discIn(2));
    EXPECT_EQ(console.Run("cd tray 2"), "the disc of slot 2 is put back\n");
    ASSERT_TRUE(discIn(2));
    EXPECT_EQ(discIn(2)->title, "Kept CD");
    EXPECT_EQ(console.Run("cd tray 2"), "the disc of slot 2 is taken out\n");
}

// A disc ejected (at an earlier run) is put in again as the scenario had
// it, only into its own empty slot, and the changer tells its new list.
TEST(SimConsole, AnEjectedMdIsPutInAgainAsTheScenarioHadIt) {
    sim::Scenario given;
    ASSERT_TRUE(sim::BuiltinScenario("QX-A230", given));
    given.mdA.info[1] = 5;    // a five-disc changer
    given.mdA.status[1] = 1;  // at slot 1
    given.mdA.discs = {{1, "One", {}, {{60, 0, {}, {}}}}, {2, "Two", {}, {{70, 0, {}, {}}}}};
    sim::Scenario kept = given;
    std::erase_if(kept.mdA.discs, [](const sim::MdDisc& d) { return d.slot == 2; });
    sim::CSimulator simulator(kept);
    ASSERT_EQ(simulator.Start(), 0);
    simtest::SerialClient client(simulator.GetDevicePath());
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(simulator.WaitLineOpen(100000));
    client.Drain(300);
    sim::CConsole console(simulator, given);

    for (const char* line : {"md A insert", "md A insert x", "md A insert 0"}) {
        EXPECT_EQ(console.Run(line), "md: see help for the deck's commands\n") << line;
    }
    EXPECT_EQ(console.Run("md A insert 3"), "md: the scenario has no disc in slot 3\n");
    EXPECT_EQ(console.Run("md B insert 1"), "md: the scenario has no disc in slot 1\n");
    EXPECT_EQ(console.Run("md A insert 1"), "the deck does not take that now\n");  // not empty
    EXPECT_TRUE(client.Drain(200).empty());

    EXPECT_EQ(console.Run("md A insert 2"), "done at the deck\n");
    const simtest::Bytes list = client.ReadFrame(1000);
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list[3], 0xB8);
    EXPECT_EQ(list[4], 0x72);
    const std::vector<sim::MdDisc> discs = simulator.GetState().mdA.discs;
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs.back().slot, 2);
    EXPECT_EQ(discs.back().titleA, "Two");
    EXPECT_EQ(console.Run("md A insert 2"), "the deck does not take that now\n");

    // Ejected at the deck, and put in again as it first was: into the slot
    // the deck stands at, it is read in (a status of its load, then stopped).
    EXPECT_EQ(console.Run("md A eject 3"), "the deck does not take that now\n");  // empty
    EXPECT_EQ(console.Run("md A eject 1"), "done at the deck\n");
    client.Drain(300);
    ASSERT_EQ(simulator.GetState().mdA.discs.size(), 1u);
    EXPECT_EQ(console.Run("md A insert 1"), "done at the deck\n");
    EXPECT_EQ(simulator.GetState().mdA.discs.size(), 2u);
    constexpr std::uint8_t kStopped = 16;  // the status's play state byte
    std::vector<std::uint8_t> loads;       // status byte 4 of each status report
    for (simtest::Bytes f = client.ReadFrame(5000); !f.empty(); f = client.ReadFrame(3000)) {
        if (f.size() > 9 && f[4] == 0x70) {
            loads.push_back(f[9]);
            if (f[9] == kStopped) {
                break;
            }
        }
    }
    ASSERT_GE(loads.size(), 2u);
    EXPECT_NE(loads.front(), kStopped);
    EXPECT_EQ(loads.back(), kStopped);
}

// A disc ejected and put in again is the disc as it went out, with what was
// written to it since; one exchanged in the loaded slot is read in anew, the
// same disc or one ejected before.
TEST(SimConsole, AnMdPutInAgainOrExchangedInPlaceIsTheDiscAsItWasTakenOut) {
    sim::Scenario given;
    ASSERT_TRUE(sim::BuiltinScenario("QX-A230", given));
    given.mdA.info[1] = 5;
    given.mdA.status[1] = 1;
    given.mdA.discs = {{1, "One", {}, {{60, 0, {}, {}}}}, {2, "Two", {}, {{70, 0, {}, {}}}}};
    sim::CSimulator simulator(given);
    ASSERT_EQ(simulator.Start(), 0);
    simtest::SerialClient client(simulator.GetDevicePath());
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(simulator.WaitLineOpen(100000));
    client.Drain(300);
    sim::CConsole console(simulator, given);
    const auto titleIn = [&](int slot) {
        for (const sim::MdDisc& d : simulator.GetState().mdA.discs) {
            if (d.slot == slot) {
                return d.titleA;
            }
        }
        return std::string("(none)");
    };
    // The disc-load byte (p12) of each status up to the one that stops.
    const auto loads = [&] {
        std::vector<int> seen;
        for (simtest::Bytes f = client.ReadFrame(5000); !f.empty(); f = client.ReadFrame(3000)) {
            if (f.size() >= 18 && f[3] == 0xB8 && f[4] == 0x70) {
                seen.push_back(f[17]);
                if (f[9] == 16 && f[17] == 1) {
                    break;
                }
            }
        }
        return seen;
    };

    simulator.Modify([](sim::Scenario& s) { s.mdA.discs[1].titleA = "Written"; });
    EXPECT_EQ(console.Run("md A eject 2"), "done at the deck\n");
    client.Drain(300);
    EXPECT_EQ(console.Run("md A insert 2"), "done at the deck\n");
    EXPECT_EQ(titleIn(2), "Written");

    for (const char* line : {"md A exchange x", "md A exchange 0", "md A exchange 1 2"}) {
        EXPECT_EQ(console.Run(line), "md: see help for the deck's commands\n") << line;
    }
    EXPECT_EQ(console.Run("md A exchange 3"), "md: the scenario has no disc in slot 3\n");
    client.Drain(300);

    // The same disc again: the deck reads it in (p12 4), then stops (p12 1).
    EXPECT_EQ(console.Run("md A exchange"), "done at the deck\n");
    std::vector<int> seen = loads();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 4);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_EQ(titleIn(1), "One");

    // Another disc in its place: the one ejected from slot 2, as it went out.
    EXPECT_EQ(console.Run("md A eject 2"), "done at the deck\n");
    client.Drain(300);
    EXPECT_EQ(console.Run("md A exchange 2"), "done at the deck\n");
    seen = loads();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 4);
    EXPECT_EQ(titleIn(1), "Written");
    EXPECT_EQ(titleIn(2), "(none)");
    // and the one it took the place of, back again.
    EXPECT_EQ(console.Run("md A exchange 1"), "done at the deck\n");
    loads();
    EXPECT_EQ(titleIn(1), "One");
    EXPECT_NE(sim::CConsole::Help().find("md A|B exchange [N]"), std::string::npos);
}

// What an owner leaves at the units between two runs of the program: a deck
// still in S.F Edit mode, a station stored at the tuner's own buttons.
TEST(SimConsole, TheDecksSfEditModeAndATunerPresetStoredAtTheUnit) {
    sim::Scenario s;
    ASSERT_TRUE(sim::BuiltinScenario("QX-A230", s));
    sim::CSimulator simulator(s);
    sim::CConsole console(simulator);
    const std::uint16_t fmBefore = simulator.GetState().tuner.bands[0].presets[1];

    EXPECT_EQ(console.Run("md A sfedit on"), "done at the deck\n");
    EXPECT_EQ(simulator.GetState().mdA.status[5], 4);
    EXPECT_EQ(simulator.GetState().mdB.status[5], 0);
    EXPECT_EQ(console.Run("md A sfedit off"), "done at the deck\n");
    EXPECT_EQ(simulator.GetState().mdA.status[5], 0);
    EXPECT_EQ(console.Run("md A sfedit"), "md: see help for the deck's commands\n");
    // A system without deck B has none to leave in that mode.
    ASSERT_EQ(simulator.GetState().units & sim::kUnitMdB, 0u);
    EXPECT_EQ(console.Run("md B sfedit on"), "the deck does not take that now\n");
    EXPECT_EQ(simulator.GetState().mdB.status[5], 0);

    EXPECT_EQ(console.Run("tuner preset 0 1 9800"), "stored at the tuner\n");
    EXPECT_EQ(simulator.GetState().tuner.bands[0].presets[0], 9800);
    for (const char* line :
         {"tuner preset 0 1 200", "tuner preset 0 99 9800", "tuner preset 2 1 200",
          "tuner preset 5 1 9800", "tuner preset 0 2", "tuner store 0 2 9800"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(console.Run(line), "stored at the tuner\n");
    }
    EXPECT_EQ(simulator.GetState().tuner.bands[0].presets[1], fmBefore);
    EXPECT_EQ(simulator.GetState().tuner.bands[0].presets[0], 9800);

    // The band button, until the band asked for; one the tuner lacks is not
    // reached.
    EXPECT_EQ(console.Run("tuner band 1"), "done at the tuner\n");
    EXPECT_EQ(simulator.GetState().tuner.band, 1);
    EXPECT_EQ(console.Run("tuner band 2"), "the tuner has no such band\n");
    EXPECT_EQ(console.Run("tuner band 9"), "tuner: tuner band BAND, or tuner preset BAND N FREQ\n");
    EXPECT_EQ(simulator.GetState().tuner.band, 1);
    EXPECT_EQ(console.Run("tuner band 0"), "done at the tuner\n");
    EXPECT_EQ(simulator.GetState().tuner.band, 0);
}

}  // namespace
