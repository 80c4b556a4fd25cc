#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/profile.h"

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

TEST(SimProgram, PointsTheProgramsProfileAtItsKit) {
    profile::SetRoot(profile::kTessalyRoot);
    profile::WriteProfileInt("MainBar", "Port", 3);
    EXPECT_EQ(RunSim("--run /bin/true"), 0);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "Port", 0), 1);  // COM1
    EXPECT_EQ(RunSim("--usb --run /bin/true"), 0);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "Port", 0), 10);  // USB
    // Arguments it refuses leave the profile alone.
    profile::WriteProfileInt("MainBar", "Port", 2);
    EXPECT_EQ(RunSim("--bogus"), 2);
    EXPECT_EQ(profile::GetProfileInt("MainBar", "Port", 0), 2);
}

TEST(SimProgram, TakesTheUsersCommandsOnItsInput) {
    const std::string log = ::testing::TempDir() + "/sim_program_commands.txt";
    const std::string out = ::testing::TempDir() + "/sim_program_commands_out.txt";
    const std::string ready = ::testing::TempDir() + "/sim_program_commands_ready";
    std::remove(log.c_str());
    std::remove(ready.c_str());
    // The commands come once the program has its line open, and the program
    // keeps it open until the last command's frame is logged (at most 20 s),
    // so a slow machine changes nothing but the time taken.
    const std::string command =
        "(i=0; while [ ! -e " + ready +
        " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
        "printf 'help\\nreport C8 61 01 02\\noff\\n') | " +
        std::string(TESSALY_SIM_PROGRAM) + " --model QX-A230 --log " + log +
        " --run /bin/sh -c 'exec 3<>\"$TESSALY_COM1\"; stty raw -echo <&3; : > " + ready +
        "; i=0; until grep -q \"S>P 04 00 60 C8 2F\" " + log +
        " || [ $i -ge 400 ]; do sleep 0.05; i=$((i+1)); done' >" + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::stringstream said, frames;
    said << std::ifstream(out).rdbuf();
    frames << std::ifstream(log).rdbuf();
    EXPECT_NE(said.str().find("unplug"), std::string::npos) << said.str();
    EXPECT_NE(said.str().find("report sent"), std::string::npos) << said.str();
    EXPECT_NE(frames.str().find("S>P 06 00 60 C8 61 01 02"), std::string::npos) << frames.str();
    EXPECT_NE(frames.str().find("S>P 04 00 60 C8 2F"), std::string::npos) << frames.str();
    std::remove(log.c_str());
    std::remove(out.c_str());
    std::remove(ready.c_str());
}

TEST(SimProgram, CtrlCReachesTheProgramAsOneTerminateRequest) {
    const std::string out = ::testing::TempDir() + "/sim_program_signals.txt";
    std::remove(out.c_str());
    const std::string script = "trap 'echo int >> " + out + "' INT; trap 'echo term >> " + out +
                               "; exit 5' TERM; echo up > " + out +
                               "; while :; do sleep 0.05; done";
    const pid_t sim = fork();
    ASSERT_GE(sim, 0);
    if (sim == 0) {
        // A terminal's foreground job of its own, as tools/run makes it.
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        execl(TESSALY_SIM_PROGRAM, TESSALY_SIM_PROGRAM, "--run", "/bin/sh", "-c", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(sim, sim);
    auto text = [&] {
        std::stringstream s;
        s << std::ifstream(out).rdbuf();
        return s.str();
    };
    for (int i = 0; i < 100 && text().empty(); ++i) {
        usleep(20000);
    }
    ASSERT_EQ(text(), "up\n");
    kill(-sim, SIGINT);  // what Ctrl+C does: the whole foreground group
    int status = 0;
    ASSERT_EQ(waitpid(sim, &status, 0), sim);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    EXPECT_EQ(text(), "up\nterm\n");
    std::remove(out.c_str());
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
