#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "sim/scenario.h"
#include "sim/state_file.h"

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

// The simulator runs a shell that notes each INT and TERM it gets, and a
// Ctrl+C is sent to the simulator's foreground group once the shell is up.
// held: the simulator's error output is a pipe with room for what it says
// before it starts the program and not for its next line (the one naming the
// pseudo-terminal), so that it is still starting when the Ctrl+C comes, not
// yet waiting for the program; the pipe is emptied once the Ctrl+C is sent.
void ExpectCtrlCReachesTheProgramOnce(bool held) {
    const std::string out = ::testing::TempDir() + "/sim_program_signals.txt";
    const std::string pidFile = ::testing::TempDir() + "/sim_program_signals.pid";
    std::remove(out.c_str());
    std::remove(pidFile.c_str());
    const std::string script = "echo $$ > " + pidFile + "; trap 'echo int >> " + out +
                               "' INT; trap 'echo term >> " + out + "; exit 5' TERM; echo up > " +
                               out + "; while :; do sleep 0.05; done";
    int said[2] = {-1, -1};
    if (held) {
        // What it says before it starts the program: --fresh, and the
        // profile's port already the kit's, keep that the same each run.
        profile::SetRoot(profile::kTessalyRoot);
        profile::WriteProfileInt("MainBar", "Port", 1);
        const std::string dry = ::testing::TempDir() + "/sim_program_said.txt";
        ASSERT_EQ(std::system((std::string(TESSALY_SIM_PROGRAM) + " --fresh --run /bin/true 2>" +
                               dry + " </dev/null")
                                  .c_str()),
                  0);
        std::stringstream text;
        text << std::ifstream(dry).rdbuf();
        std::remove(dry.c_str());
        const std::string before = text.str();
        const std::size_t last = before.rfind("tessaly-sim: TESSALY_COM1=");
        ASSERT_NE(last, std::string::npos) << before;
        ASSERT_EQ(pipe(said), 0);
        constexpr int kPipeBytes = 4096;  // one page: a write that does not fit waits
        ASSERT_EQ(fcntl(said[1], F_SETPIPE_SZ, kPipeBytes), kPipeBytes);
        const std::string fill(static_cast<std::size_t>(kPipeBytes) - last, 'x');
        ASSERT_EQ(write(said[1], fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
        fcntl(said[0], F_SETFL, O_NONBLOCK);
    }
    const pid_t sim = fork();
    ASSERT_GE(sim, 0);
    if (sim == 0) {
        // A terminal's foreground job of its own, as tools/run makes it.
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        if (held) {
            dup2(said[1], STDERR_FILENO);
            close(said[0]);
            execl(TESSALY_SIM_PROGRAM, TESSALY_SIM_PROGRAM, "--fresh", "--run", "/bin/sh", "-c",
                  script.c_str(), static_cast<char*>(nullptr));
        }
        execl(TESSALY_SIM_PROGRAM, TESSALY_SIM_PROGRAM, "--run", "/bin/sh", "-c", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(sim, sim);
    if (held) {
        close(said[1]);
    }
    auto read = [](const std::string& path) {
        std::stringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    };
    auto text = [&] { return read(out); };
    // However the test ends, neither the simulator nor its program outlives
    // it: they would hold the test's output open.
    bool ended = false;
    struct Reaper {
        std::function<void()> reap;
        ~Reaper() { reap(); }
    } reaper{[&] {
        if (!ended) {
            kill(sim, SIGKILL);
            waitpid(sim, nullptr, 0);
        }
        if (const pid_t program = std::atoi(read(pidFile).c_str()); program > 0) {
            kill(program, SIGKILL);
        }
        if (held) {
            close(said[0]);
        }
        std::remove(out.c_str());
        std::remove(pidFile.c_str());
    }};
    // Far above what a loaded machine needs, in real time: two programs start.
    constexpr int kBoundMs = 60000;
    constexpr int kStepMs = 20;
    for (int i = 0; i < kBoundMs / kStepMs && text().empty(); ++i) {
        usleep(kStepMs * 1000);
    }
    ASSERT_EQ(text(), "up\n") << "the program did not start within " << kBoundMs << " ms";
    kill(-sim, SIGINT);  // what Ctrl+C does: the whole foreground group
    int status = 0;
    for (int i = 0; i < kBoundMs / kStepMs && !ended; ++i) {
        if (held) {
            char drain[4096];
            while (::read(said[0], drain, sizeof drain) > 0) {
            }
        }
        ended = waitpid(sim, &status, WNOHANG) == sim;
        if (!ended) {
            usleep(kStepMs * 1000);
        }
    }
    ASSERT_TRUE(ended) << "the simulator did not end within " << kBoundMs
                       << " ms of the Ctrl+C; the program wrote: " << text();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    EXPECT_EQ(text(), "up\nterm\n");
}

TEST(SimProgram, CtrlCReachesTheProgramAsOneTerminateRequest) {
    ExpectCtrlCReachesTheProgramOnce(false);
}

// The Ctrl+C comes before the simulator waits for the program it started.
TEST(SimProgram, ACtrlCWhileTheProgramIsBeingStartedStillReachesIt) {
    ExpectCtrlCReachesTheProgramOnce(true);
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

namespace {

std::string Slurp(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// One run of the simulator on the home scenario's serial kit with its data in
// home: the commands go to its input, and the attached child writes the
// frames (octal escapes for sh's printf) and stays until the log holds each
// of `until` (at most 20 s). Returns what the simulator said on its error
// output.
std::string RunHome(const std::string& home, const std::string& options, const std::string& input,
                    const std::string& frames, const std::vector<std::string>& until,
                    std::string* log) {
    const std::string logPath = home + "/frames.txt";
    const std::string said = home + "/said.txt";
    std::remove(logPath.c_str());
    // A console command's report can be logged before the line is open: the
    // answers to the frames are waited for too, or the child leaves first.
    std::string logged;
    for (const std::string& line : until) {
        logged += (logged.empty() ? "" : " && ") + ("grep -q \"" + line + "\" " + logPath);
    }
    const std::string command =
        "printf '" + input + "' | TESSALY_HOME=" + home + " " + TESSALY_SIM_PROGRAM +
        " --scenario " + TESSALY_SIM_SCENARIOS + "/home.txt " + options + " --log " + logPath +
        " --run /bin/sh -c 'exec 3<>\"$TESSALY_COM1\"; stty raw -echo <&3; sleep 0.2; printf \"" +
        frames + "\" >&3; i=0; until { " + logged +
        "; } || [ $i -ge 400 ]; do sleep 0.05; i=$((i+1)); done' 2>" + said;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    *log = Slurp(logPath);
    return Slurp(said);
}

// Program 4 written: WEEKLY, MON 22:00 to 23:00, AM 3 to MD in LP2.
constexpr char kWriteProgram4[] =
    "\\020\\000\\140\\302\\324\\004\\002\\001\\026\\000\\001\\027\\000\\000\\043\\004\\101";
constexpr char kProgram4Written[] = "S>P 10 00 60 CA D3 04 02 01 16 00 01 17 00 00 23 04 41";
// Program 4 and the title A of MD 1 read.
constexpr char kReadBack[] =
    "\\005\\000\\140\\302\\323\\004\\011\\000\\140\\260\\110\\000\\001\\000\\000\\001";
constexpr char kTitleRead[] = "S>P 19 00 60 B8 48 00 01 00 00 01";
constexpr char kKeptTitle[] = "B8 48 00 01 00 00 01 4B 65 70 74 20 4D 69 78 00";  // "Kept Mix"
constexpr char kHomeTitle[] = "B8 48 00 01 00 00 01 4D 6F 72 6E 69 6E 67 20 4D 69 78";

}  // namespace

TEST(SimProgram, KeepsTheUnitsStateForItsNextRunOfTheScenario) {
    const std::string home = ::testing::TempDir() + "/sim_program_state";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string stateFile = home + "/tessaly-sim-state.txt";
    std::string log;
    // A run: a timer program written by the program, a disc title edited at the deck.
    RunHome(home, "", "md A edit title Kept Mix\\n", kWriteProgram4,
            {"S>P 05 00 60 B8 C7 01", kProgram4Written}, &log);
    ASSERT_NE(log.find(kProgram4Written), std::string::npos) << log;
    ASSERT_TRUE(std::filesystem::exists(stateFile));
    // Quit and started again: both are there.
    std::string said = RunHome(home, "", "", kReadBack, {kTitleRead}, &log);
    EXPECT_NE(said.find("as the last run left them"), std::string::npos) << said;
    EXPECT_NE(log.find(kProgram4Written), std::string::npos) << log;
    EXPECT_NE(log.find(kKeptTitle), std::string::npos) << log;
    // --fresh starts from the scenario (and keeps that from then on).
    said = RunHome(home, "--fresh", "", kReadBack, {kTitleRead}, &log);
    EXPECT_NE(log.find("S>P 10 00 60 CA D3 04 00 00 00 00"), std::string::npos) << log;
    EXPECT_NE(log.find(kHomeTitle), std::string::npos) << log;
    // Another scenario does not take this one's state.
    RunHome(home, "", "md A edit title Kept Mix\\n", kWriteProgram4,
            {"S>P 05 00 60 B8 C7 01", kProgram4Written}, &log);
    const std::string other = home + "/other.txt";
    std::ofstream(other) << "builtin = QX-A230\nmd_a.disc = 1 \"Other\" 3:00\n";
    const std::string command = "TESSALY_HOME=" + home + " " + TESSALY_SIM_PROGRAM +
                                " --scenario " + other + " --run /bin/true 2>" + home + "/said.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(Slurp(home + "/said.txt").find("another scenario"), std::string::npos);
    // That run saved its own; the home scenario starts from itself again.
    said = RunHome(home, "", "", kReadBack, {kTitleRead}, &log);
    EXPECT_NE(said.find("another scenario"), std::string::npos) << said;
    EXPECT_NE(log.find(kHomeTitle), std::string::npos) << log;
    std::filesystem::remove_all(home);
}

TEST(SimProgram, ADamagedStateFileIsKeptAsideAndTheScenarioUsed) {
    const std::string home = ::testing::TempDir() + "/sim_program_damaged";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string stateFile = home + "/tessaly-sim-state.txt";
    std::string log;
    RunHome(home, "", "md A edit title Kept Mix\\n", kWriteProgram4,
            {"S>P 05 00 60 B8 C7 01", kProgram4Written}, &log);
    // Cut short, as a crash in the middle of a write by hand would leave it.
    const std::string whole = Slurp(stateFile);
    ASSERT_GT(whole.size(), 100u);
    std::ofstream(stateFile, std::ios::trunc) << whole.substr(0, whole.size() / 2);
    const std::string said = RunHome(home, "", "", kReadBack, {kTitleRead}, &log);
    EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
    EXPECT_NE(log.find(kHomeTitle), std::string::npos) << log;
    EXPECT_EQ(Slurp(stateFile + ".damaged"), whole.substr(0, whole.size() / 2));
    // The run wrote a whole state of its own.
    sim::Scenario s;
    std::string error;
    ASSERT_EQ(sim::LoadScenario(std::string(TESSALY_SIM_SCENARIOS) + "/home.txt", s, &error), 0);
    EXPECT_EQ(sim::LoadStateFile(stateFile, sim::ScenarioFingerprint(s), 0, s, &error),
              sim::StateRead::kLoaded)
        << error;
    std::filesystem::remove_all(home);
}
