// The link's hot paths: cutting frames from a byte stream, the packet queue,
// and (with the simulator, in a process of its own) a request/reply round
// trip with its median and 99th percentile and the cost of an idle open
// link, over the serial line (a pty) and over USB (the kit's socket).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "link/frame_cutter.h"
#include "link/packet_queue.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"

#ifdef TESSALY_BENCH_SIM
#include "bench/link/round_trip_floor.h"
#include "sim/simulator.h"
#endif

namespace {

// Frames of every length with a little garbage between them.
std::vector<BYTE> MakeStream() {
    std::vector<BYTE> stream;
    for (int round = 0; round < 64; ++round) {
        const int length = 3 + round % 62;
        stream.push_back(static_cast<BYTE>(length));
        stream.push_back(round % 2 ? 0x60 : 0x00);
        stream.push_back(0x98);
        for (int i = 0; i < length - 2; ++i) {
            stream.push_back(static_cast<BYTE>(i));
        }
        if (round % 8 == 0) {
            stream.push_back(0xFF);  // garbage: dropped a byte at a time
            stream.push_back(0x05);
            stream.push_back(0x12);
        }
    }
    return stream;
}

void BM_CutFrames(benchmark::State& state) {
    const std::vector<BYTE> stream = MakeStream();
    const auto piece = static_cast<size_t>(state.range(0));
    CFrameCutter cutter;
    CPacketQueue queue;
    BYTE frame[CPacketQueue::kEntrySize];
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += piece) {
            cutter.Feed(stream.data() + at, static_cast<int>(std::min(piece, stream.size() - at)),
                        queue);
        }
        while (queue.Pop(frame, 0xFF, 0) > 0) {
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_CutFrames)->Arg(1)->Arg(16)->Arg(4096);

void BM_QueuePushPop(benchmark::State& state) {
    CPacketQueue queue;
    BYTE entry[16] = {0x98, 0x70};
    BYTE out[CPacketQueue::kEntrySize];
    for (auto _ : state) {
        queue.Push(entry, sizeof entry);
        benchmark::DoNotOptimize(queue.Pop(out, 0xFF, 0xFF));
    }
}
BENCHMARK(BM_QueuePushPop);

// A keyed pop out of a queue that holds n entries of other units, the
// waiting command object's case: the gap closes over the older entries.
void BM_QueueKeyedPop(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    CPacketQueue queue;
    BYTE other[16] = {0xB8, 0x70};
    BYTE mine[16] = {0x98, 0x70};
    BYTE out[CPacketQueue::kEntrySize];
    for (int i = 0; i < others; ++i) {
        queue.Push(other, sizeof other);
    }
    for (auto _ : state) {
        queue.Push(mine, sizeof mine);
        benchmark::DoNotOptimize(queue.Pop(out, 0x98, 0x00));
    }
}
BENCHMARK(BM_QueueKeyedPop)->Arg(1)->Arg(64)->Arg(250);

#ifdef TESSALY_BENCH_SIM

double ProcessCpuMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// The process's CPU time while fn runs, as a share of one core in percent.
template <typename Fn>
double CpuPercentOfCore(Fn fn) {
    const double cpu0 = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (ProcessCpuMs() - cpu0) / wall;
}

// The simulated system in a child process, so that its own work is not
// counted as the program's: it serves until the parent closes the pipe.
class SimProcess {
public:
    // exportPath: the device path goes into the environment, where the
    // link's open looks for it.
    explicit SimProcess(const sim::Scenario& scenario, bool exportPath = true) {
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) {
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            sim::CSimulator simulator(scenario);
            std::string answer;
            if (simulator.Start() == 0) {
                answer = simulator.GetEnvName() + "=" + simulator.GetDevicePath();
            }
            answer += '\n';
            [[maybe_unused]] ssize_t w = ::write(toParent[1], answer.data(), answer.size());
            char byte;
            while (::read(toChild[0], &byte, 1) > 0) {
            }
            simulator.Stop();
            _exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_control = toChild[1];
        std::string line;
        char c;
        while (::read(toParent[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(toParent[0]);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            m_path = line.substr(eq + 1);
            if (exportPath) {
                setenv(line.substr(0, eq).c_str(), m_path.c_str(), 1);
            }
            m_started = true;
        }
    }
    ~SimProcess() {
        if (m_control >= 0) {
            ::close(m_control);
        }
        if (m_child > 0) {
            waitpid(m_child, nullptr, 0);
        }
    }
    bool Started() const { return m_started; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_child = -1;
    int m_control = -1;
    bool m_started = false;
};

// The simulated system with the link open on it: range(0) 0 serial (COM1),
// 1 USB.
struct SimLink {
    explicit SimLink(const benchmark::State& state, sim::Scenario scenario = {})
        : usb(state.range(0) == 1),
          process((scenario.transport = usb ? sim::Transport::kUsb : sim::Transport::kSerial,
                   scenario)) {}

    // False, with the benchmark skipped, when either does not start.
    bool Open(benchmark::State& state) {
        if (!process.Started()) {
            state.SkipWithError("simulator did not start");
            return false;
        }
        if (driver.Open(usb ? CommDriver::kPortUsb : 1) != 0) {
            state.SkipWithError("link did not open");
            return false;
        }
        state.SetLabel(usb ? "usb" : "serial");
        return true;
    }
    ~SimLink() { driver.Close(); }

    bool usb;
    SimProcess process;
    CommDriver driver{0};
};

// One request and its reply as a command object makes it: send, then pump
// and look at the queue until the reply is there. The time includes the
// pause before each write (20 ms serial, 10 ms USB); what is above it is the
// link's own cost. Each round trip is followed by one of the floor (the same
// pause, write and reply with none of the program's code, against a peer
// that answers at once) and one against a second simulator with none of the
// program's code, so that all three see the same load.
void BM_RoundTrip(benchmark::State& state) {
    SimLink link(state);
    if (!link.Open(state)) {
        return;
    }
    CommDriver& driver = link.driver;
    const BYTE request[] = {0x02, 0xC0, 0x6A};  // the model name
    // The frames as they travel: [04 00 60 C0 6A] and the 14-byte name.
    RoundTripFloor floor(link.usb, 19);
    if (!floor.Ready()) {
        state.SkipWithError("floor peer did not start");
        return;
    }
    // A simulator of its own, since each takes one client.
    sim::Scenario scenario;
    scenario.transport = link.usb ? sim::Transport::kUsb : sim::Transport::kSerial;
    SimProcess simAlone(scenario, false);
    SimPeerFloor simFloor(link.usb, simAlone.Path());
    if (!simAlone.Started() || !simFloor.Ready()) {
        state.SkipWithError("second simulator did not start");
        return;
    }
    const BYTE frame[] = {0x04, 0x00, 0x60, 0xC0, 0x6A};
    const int pauseMs = link.usb ? 10 : 20;
    BYTE reply[CommDriver::kReceiveBufferSize];
    std::vector<double> ms, afterSend, floorMs, simFloorMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        driver.EnterWait(0);
        driver.Send(request, sizeof request);
        const auto sent = std::chrono::steady_clock::now();
        msg::GetPump().WaitWhilePumping([&] { return driver.Receive(reply, 0xC8, 0x00) > 0; },
                                        2000);
        driver.EnterWait(1);
        const auto done = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(done - start).count());
        afterSend.push_back(std::chrono::duration<double, std::milli>(done - sent).count());
        state.PauseTiming();
        const auto floorStart = std::chrono::steady_clock::now();
        if (!floor.RoundTrip(pauseMs, 5)) {
            state.SkipWithError("floor round trip failed");
            break;
        }
        floorMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - floorStart)
                .count());
        const auto simStart = std::chrono::steady_clock::now();
        if (!simFloor.RoundTrip(pauseMs, frame, sizeof frame, 0xC8)) {
            state.SkipWithError("round trip with the simulator alone failed");
            break;
        }
        simFloorMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - simStart)
                .count());
        state.ResumeTiming();
    }
    const auto percentile = [](std::vector<double>& v, std::size_t per100) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * per100 / 100)];
    };
    const double p99 = percentile(ms, 99);
    const double floorP99 = percentile(floorMs, 99);
    state.counters["median_ms"] = percentile(ms, 50);
    state.counters["p99_ms"] = p99;
    state.counters["min_ms"] = ms.empty() ? 0.0 : ms.front();
    state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    // From the written frame to the reply in hand: the link's own share,
    // without the pause (whose wake-up a loaded machine delays).
    state.counters["after_send_median_ms"] = percentile(afterSend, 50);
    state.counters["after_send_p99_ms"] = percentile(afterSend, 99);
    state.counters["floor_median_ms"] = percentile(floorMs, 50);
    state.counters["floor_p99_ms"] = floorP99;
    state.counters["p99_above_floor_ms"] = p99 - floorP99;
    // The simulated units answer with code of their own: what stands above
    // the floor with them as the peer and none of the program's code.
    const double simFloorP99 = percentile(simFloorMs, 99);
    state.counters["sim_floor_median_ms"] = percentile(simFloorMs, 50);
    state.counters["sim_floor_p99_ms"] = simFloorP99;
    state.counters["p99_above_sim_floor_ms"] = p99 - simFloorP99;
}
BENCHMARK(BM_RoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An open link with no traffic: whatever the link's threads do while they
// wait, as a share of one core.
void BM_IdleOpenLink(benchmark::State& state) {
    SimLink link(state);
    if (!link.Open(state)) {
        return;
    }
    // What follows the opening (the kit's first frames) is not idle yet.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (auto _ : state) {
        state.counters["cpu_percent_of_core"] =
            CpuPercentOfCore([] { std::this_thread::sleep_for(std::chrono::seconds(10)); });
    }
}
BENCHMARK(BM_IdleOpenLink)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A command object waiting for a unit that never answers: the wait sleeps
// until a frame, a message or its time-out, so it costs next to nothing.
void BM_WaitingForASilentUnit(benchmark::State& state) {
    sim::Scenario scenario;
    scenario.controls[0xC0].silent = true;
    SimLink link(state, scenario);
    if (!link.Open(state)) {
        return;
    }
    CDeviceCmd cmd(0xC0, &link.driver);
    cmd.SetTimeout(1500);  // two time-outs: 3 s of waiting
    for (auto _ : state) {
        state.counters["cpu_percent_of_core"] = CpuPercentOfCore([&] {
            int volume = 0;
            benchmark::DoNotOptimize(cmd.GetVolume(volume));
        });
    }
}
BENCHMARK(BM_WaitingForASilentUnit)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace

BENCHMARK_MAIN();
