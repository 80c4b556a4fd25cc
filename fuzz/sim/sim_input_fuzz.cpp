// What the simulator reads from outside: the program's byte stream (cut
// into requests and answered by the bus), its USB packets, scenario files
// and its state file. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/bus.h"
#include "sim/frame_cutter.h"
#include "sim/scenario.h"
#include "sim/state_file.h"

namespace {

// The state file's lines are read only under a whole header and a matching
// end check: the input is the lines between them, sealed as WriteState seals
// a file, so that the fuzzer reaches the line reader.
std::string Sealed(const std::string& fingerprint, std::string lines) {
    if (!lines.empty() && lines.back() != '\n') {
        lines += '\n';
    }
    const std::string text = "tessaly-sim state 1\nscenario " + fingerprint + "\nsaved 0\n" + lines;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char check[17];
    std::snprintf(check, sizeof check, "%016llx", static_cast<unsigned long long>(h));
    return text + "end " + check + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    sim::Scenario state = sim::Builtin("QX-A230");
    state.units = 0x3FF;
    sim::CBus bus(state);
    std::vector<sim::Outgoing> out;
    if (mode == 0) {
        // The stream in pieces of varying size, time moving on between them.
        sim::CFrameCutter cutter;
        std::vector<sim::CutPiece> pieces;
        std::uint64_t now = 0;
        for (std::size_t i = 0; i < size;) {
            std::size_t n = 1 + data[i] % 7;
            n = std::min(n, size - i);
            cutter.Feed(data + i, n, now, pieces);
            now += data[i] % 3 == 0 ? sim::CFrameCutter::kStaleMs : 1;
            cutter.Tick(now, pieces);
            i += n;
        }
        cutter.Tick(now + sim::CFrameCutter::kStaleMs, pieces);
        for (const sim::CutPiece& p : pieces) {
            if (p.frame) {
                bus.OnFrame(p.bytes, out);
            }
        }
    } else if (mode == 1) {
        std::vector<std::uint8_t> packet(data, data + std::min<std::size_t>(size, 64));
        if (!packet.empty() && packet[0] == 0x00) {
            bus.OnKitControl(packet, out);
        } else {
            bus.OnFrame(packet, out);
        }
    } else if (mode == 2) {
        std::string error;
        sim::ParseScenario(std::string(reinterpret_cast<const char*>(data), size), state, &error);
    } else {
        const std::string input(reinterpret_cast<const char*>(data), size);
        const std::string fingerprint = sim::ScenarioFingerprint(state);
        std::string why;
        sim::ReadState(input, fingerprint, 0, state, &why);
        sim::ReadState(Sealed(fingerprint, input), fingerprint, 1 << 20, state, &why);
    }
    return 0;
}
