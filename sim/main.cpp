// tessaly-sim: plays the interface kit and the component system, alone or
// with the program attached.
//
//   tessaly-sim [--scenario FILE | --model NAME] [--usb] [--log FILE] [--run [PROGRAM [ARGS...]]]
//
// Without --run it prints the variable and path that point the program at it
// and serves until interrupted. With --run it starts PROGRAM (the program
// built next to it when none is named) with that variable set, and ends with
// the program's exit status.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulator.h"

extern char** environ;

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Usage() {
    std::cerr << "usage: tessaly-sim [--scenario FILE | --model NAME] [--usb] [--log FILE]\n"
                 "                   [--run [PROGRAM [ARGS...]]]\n";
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

}  // namespace

int main(int argc, char** argv) {
    sim::Scenario scenario;
    sim::BuiltinScenario("QX-A230", scenario);
    std::string logPath;
    bool usb = false;
    bool run = false;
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

    if (!run) {
        std::cout << env << std::endl;
        while (!g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        simulator.Stop();
        return 0;
    }

    if (command.empty()) {
        command.push_back(DefaultProgram());
    }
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

    pid_t child = 0;
    rc = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), envp.data());
    if (rc != 0) {
        std::cerr << "tessaly-sim: cannot start " << command[0] << ": " << std::strerror(rc)
                  << "\n";
        simulator.Stop();
        return 127;
    }
    std::cerr << "tessaly-sim: " << env << "\n";
    int status = 0;
    for (;;) {
        pid_t w = waitpid(child, &status, 0);
        if (w == child) {
            break;
        }
        if (w < 0 && errno == EINTR) {
            if (g_stop) {
                kill(child, SIGTERM);  // the child we started, by its id
                g_stop = 0;
            }
            continue;
        }
        status = 0;
        break;
    }
    simulator.Stop();
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
