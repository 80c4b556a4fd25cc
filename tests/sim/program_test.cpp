#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

int RunSim(const std::string& args) {
    std::string command = std::string(TESSALY_SIM_PROGRAM) + " " + args + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, RunsTheProgramAttachedAndEndsWithItsStatus) {
    struct Case {
        const char* args;
        int status;
    } const cases[] = {
        {"--run /bin/sh -c 'exit 7'", 7},
        {"--run /bin/sh -c '[ -c \"$TESSALY_COM1\" ]'", 0},
        {"--usb --run /bin/sh -c '[ -S \"$TESSALY_USB_SOCKET\" ] && [ -z \"$TESSALY_COM1\" ]'", 0},
        {"--model QX-A190 --run /bin/true", 0},
        {"--scenario /nonexistent/scenario.txt --run /bin/true", 2},
        {"--bogus", 2},
        {"--run /nonexistent/program", 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunSim(c.args), c.status) << c.args;
    }
}

TEST(SimProgram, WritesTheFrameLog) {
    std::string log = ::testing::TempDir() + "/sim_program_log.txt";
    // The child sets its line up, asks for attention and keeps the line open
    // while the answers come.
    int status = RunSim("--model QX-A190 --log " + log +
                        " --run /bin/sh -c 'exec 3<>\"$TESSALY_COM1\"; stty raw -echo <&3; "
                        "printf \"\\004\\000\\140\\012\\360\" >&3; sleep 0.5'");
    EXPECT_EQ(status, 0);
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("P>S 04 00 60 0A F0"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("S>P 04 00 60 B8 F0"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("S>P 04 00 60 B8 EF"), std::string::npos) << text.str();
    std::remove(log.c_str());
}

}  // namespace
