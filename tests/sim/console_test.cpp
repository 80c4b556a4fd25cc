// The simulator's commands as a user types them: each acts on the simulated
// system as the real one would, and a mistyped one changes nothing.
#include "sim/console.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
