// tessaly-sim: plays the interface kit and the component system, alone or
// with the program attached.
//
//   tessaly-sim [--scenario FILE | --model NAME] [--usb] [--log FILE] [--fresh]
//               [--run [PROGRAM [ARGS...]]]
//
// The units' state (MD discs, tuner presets, timer programs and clock) is
// kept in a state file in the program folder and comes back at the next
// start of the same scenario; --fresh, or another scenario, starts from the
// scenario.
//
// Without --run it prints the variable and path that point the program at it
// and serves until interrupted. With --run it starts PROGRAM (the program
// built next to it when none is named) with that variable set and the
// profile's "Port" naming this kit (1 serial, 10 USB), and ends with the
// program's exit status; Ctrl+C reaches the program as one SIGTERM each
// time, so the first quits it in order and a second ends it at once.
//
// Either way it reads commands on its standard input (help lists them): the
// system switched off at the unit, the kit pulled out, a report sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/profile.h"
#include "sim/console.h"
#include "sim/simulator.h"
#include "sim/state_file.h"

extern char** environ;

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Usage() {
    std::cerr << "usage: tessaly-sim [--scenario FILE | --model NAME] [--usb] [--log FILE]\n"
                 "                   [--fresh] [--run [PROGRAM [ARGS...]]]\n";
}

std::string DefaultProgram() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "tessaly";
    }
    // build/<dir>/sim/tessaly-sim -> build/<dir>/app/tessaly
    return (self.parent_path().parent_path() / "app" / "tessaly").string();
}

// The program opens the port its profile names (no dialog of it sets one):
// the run is pointed at this kit, COM1 for the serial one, USB for the other.
void UsePortOfKit(sim::Transport transport) {
    constexpr int kPortCom1 = 1;
    constexpr int kPortUsb = 10;
    const int port = transport == sim::Transport::kSerial ? kPortCom1 : kPortUsb;
    profile::SetRoot(profile::kTessalyRoot);
    const int before = profile::GetProfileInt("MainBar", "Port", 0);
    if (before == port) {
        return;
    }
    if (profile::WriteProfileInt("MainBar", "Port", port)) {
        std::cerr << "tessaly-sim: the profile's \"Port\" is now " << port << " (it was " << before
                  << ")\n";
    } else {
        std::cerr << "tessaly-sim: cannot set the profile's \"Port\" to " << port << "\n";
    }
}

// Runs the commands typed on standard input until it ends or done is set.
void ServeCommands(sim::CSimulator& simulator, const sim::Scenario& given,
                   const std::atomic<bool>& done) {
    sim::CConsole console(simulator, given);
    std::string pending;
    while (!done) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            return;  // end of input: the simulator goes on serving
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::cout << console.Run(line) << std::flush;
        }
    }
}

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The state of the last run of this scenario, unless told to start afresh.
void LoadKeptState(sim::Scenario& scenario, const std::string& fingerprint, bool fresh) {
    const std::filesystem::path path = sim::StateFilePath();
    if (fresh) {
        std::cerr << "tessaly-sim: starting from the scenario (--fresh)\n";
        return;
    }
    std::string why;
    switch (sim::LoadStateFile(path, fingerprint, NowSeconds(), scenario, &why)) {
        case sim::StateRead::kLoaded:
            std::cerr << "tessaly-sim: the units are as the last run left them (" << path.string()
                      << "); --fresh starts from the scenario\n";
            break;
        case sim::StateRead::kNoFile:
            break;
        case sim::StateRead::kOtherScenario:
            std::cerr << "tessaly-sim: " << path.string()
                      << " holds the units of another scenario; starting from this one\n";
            break;
        case sim::StateRead::kDamaged: {
            // Kept aside, so that nothing of it is lost when this run saves.
            std::filesystem::path aside = path;
            aside += ".damaged";
            std::error_code ec;
            std::filesystem::rename(path, aside, ec);
            std::cerr << "tessaly-sim: " << path.string() << " is damaged (" << why << "); "
                      << (ec ? std::string("it is left as it is")
                             : "it is kept as " + aside.string())
                      << " and the scenario is used\n";
            break;
        }
    }
}

// Writes the units' state whenever it changed, every second until done, and
// once more at the end.
void KeepState(sim::CSimulator& simulator, const std::string& fingerprint,
               const std::atomic<bool>& done) {
    const std::filesystem::path path = sim::StateFilePath();
    std::string written;
    bool warned = false;
    auto save = [&] {
        const sim::Scenario state = simulator.GetState();
        const std::string now = sim::WriteState(state, fingerprint, 0);
        if (now == written) {
            return;
        }
        if (sim::SaveStateFile(path, state, fingerprint, NowSeconds())) {
            written = now;
        } else if (!warned) {
            warned = true;
            std::cerr << "tessaly-sim: cannot write " << path.string()
                      << "; the units' state is not kept\n";
        }
    };
    while (!done) {
        for (int i = 0; i < 10 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        save();
    }
    save();
}

}  // namespace

int main(int argc, char** argv) {
    sim::Scenario scenario;
    sim::BuiltinScenario("QX-A230", scenario);
    std::string logPath;
    bool usb = false;
    bool run = false;
    bool fresh = false;
    std::vector<std::string> command;
    std::string scenarioFile, model;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scenario" && i + 1 < argc) {
            scenarioFile = argv[++i];
        } else if (a == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (a == "--usb") {
            usb = true;
        } else if (a == "--fresh") {
            fresh = true;
        } else if (a == "--log" && i + 1 < argc) {
            logPath = argv[++i];
        } else if (a == "--run") {
            run = true;
            for (++i; i < argc; ++i) {
                command.push_back(argv[i]);
            }
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    if (!model.empty() && !sim::BuiltinScenario(model, scenario)) {
        std::cerr << "tessaly-sim: " << model << " is not a known model; playing it as unlisted\n";
    }
    if (!scenarioFile.empty()) {
        std::string error;
        if (sim::LoadScenario(scenarioFile, scenario, &error) != 0) {
            std::cerr << "tessaly-sim: " << error << "\n";
            return 2;
        }
    }
    if (usb) {
        scenario.transport = sim::Transport::kUsb;
    }
    // The scenario as given names the state; the kept state comes on top.
    const std::string fingerprint = sim::ScenarioFingerprint(scenario);
    const sim::Scenario given = scenario;
    LoadKeptState(scenario, fingerprint, fresh);

    sim::CSimulator simulator(scenario);
    std::ofstream logFile;
    std::mutex logMutex;
    if (!logPath.empty()) {
        logFile.open(logPath, std::ios::trunc);
        if (!logFile) {
            std::cerr << "tessaly-sim: cannot write " << logPath << "\n";
            return 2;
        }
        simulator.Log().SetSink([&](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logFile << line << '\n';
            logFile.flush();
        });
    }
    // Only the main thread takes SIGINT, SIGTERM and SIGHUP: every thread
    // started from here on has them blocked. With --run the main thread
    // keeps them blocked too and takes them in its wait for the program.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    int rc = simulator.Start();
    if (rc != 0) {
        std::cerr << "tessaly-sim: cannot start (" << rc << ")\n";
        return 1;
    }
    const std::string env = simulator.GetEnvName() + "=" + simulator.GetDevicePath();

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);  // the terminal went: the program is told to quit

    if (isatty(STDIN_FILENO)) {
        std::cerr << "tessaly-sim: type help for the commands\n";
    }
    std::atomic<bool> done{false};
    std::thread commands(ServeCommands, std::ref(simulator), std::cref(given), std::cref(done));
    std::thread keeper(KeepState, std::ref(simulator), std::cref(fingerprint), std::cref(done));
    auto finish = [&] {
        done = true;
        commands.join();
        simulator.Stop();
        keeper.join();
    };

    if (!run) {
        pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);
        std::cout << env << std::endl;
        while (!g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        finish();
        return 0;
    }

    if (command.empty()) {
        command.push_back(DefaultProgram());
    }
    UsePortOfKit(scenario.transport);
    // The child's environment: ours with the link variable set. The program
    // is started with an argument list, never through a shell.
    std::vector<std::string> envStrings;
    const std::string prefix = simulator.GetEnvName() + "=";
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            envStrings.push_back(*e);
        }
    }
    envStrings.push_back(env);
    std::vector<char*> envp, args;
    for (std::string& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    for (std::string& s : command) {
        args.push_back(s.data());
    }
    args.push_back(nullptr);

    // The program runs in a process group of its own, so that the terminal's
    // Ctrl+C reaches it only through us, and reads nothing of our input.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // It starts with no signal blocked: ours stay blocked while we wait.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    rc = posix_spawnp(&child, args[0], &files, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "tessaly-sim: cannot start " << command[0] << ": " << std::strerror(rc)
                  << "\n";
        finish();
        return 127;
    }
    std::cerr << "tessaly-sim: " << env << "\n";
    int status = 0;
    // The quit signals stay blocked and are taken here, between looks at the
    // program: one that came while it was being started, or between a look
    // and the wait, is still pending, not lost to a handler that ran before
    // the wait began.
    for (;;) {
        const pid_t w = waitpid(child, &status, WNOHANG);
        if (w == child) {
            break;
        }
        if (w < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        const timespec slice{0, 50 * 1000 * 1000};
        if (sigtimedwait(&quitSignals, nullptr, &slice) > 0) {
            kill(child, SIGTERM);  // the child we started, by its id
        }
    }
    finish();
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
