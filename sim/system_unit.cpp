/*
 * Answers requests to the amplifier by reading and changing the system part of the shared
 * simulator state. Plain reads are answered with no delay, while a new input or volume is written
 * to the state first and then reported after kReportDelayMs, so the report holds the new value.
 * Request returns true for an op it handles, refused ones included, and false for an op it does
 * not know. Switching off goes through the host.
 */
#include "sim/system_unit.h"

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

// Input codes the unit accepts with 0x50 [code][FF][00].
constexpr std::uint8_t kInputCodes[] = {0x00, 0x02, 0x04, 0x05, 0x07, 0x08, 0x09,
                                        0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x10, 0x19};

}  // namespace

// Only sends the report, after the delay its caller picks; it changes no state. Op 0x2F in Request
// does not call it but hands over to the host's PowerOff.
void CSystemUnit::ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    Answer(0x2F, {}, delayMs, out);
}

bool CSystemUnit::Request(std::uint8_t, std::uint8_t op, const Bytes& args,
                          std::vector<Outgoing>& out) {
    SystemUnitState& s = State().system;
    switch (op) {
        case 0x6A:  // model name, 14 bytes
            Answer(0x6A, ModelNameBytes(State()), 0, out);
            return true;
        case 0x22:
            Answer(0x61, {s.status.begin(), s.status.end()}, 0, out);
            return true;
        case 0x0F:
            Answer(0x70, {s.state.begin(), s.state.end()}, 0, out);
            return true;
        case 0x6B:
            Answer(0x6B, {s.destination}, 0, out);
            return true;
        case 0x2F:
            m_host.PowerOff(out);
            return true;
        case 0x2E:
            return true;
        case 0x50: {  // select input [code][FF][00]; the unit reports the new function
            // The length test comes first, so args[0] is never read from a short request.
            if (args.size() < 3 || std::find(std::begin(kInputCodes), std::end(kInputCodes),
                                             args[0]) == std::end(kInputCodes)) {
                Refuse(op, out);
                return true;
            }
            s.state[0] = args[0];
            Answer(0x70, {s.state.begin(), s.state.end()}, kReportDelayMs, out);
            return true;
        }
        case 0xC7:
            Answer(0xC7, {s.volume}, 0, out);
            return true;
        case 0xC8:
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            s.volume = args[0];
            Answer(0xC7, {s.volume}, kReportDelayMs, out);
            return true;
        case 0x14:
        case 0x15:
            // The volume stays put at 0x7F going up and at 0 going down, but it is reported all
            // the same.
            if (op == 0x14 && s.volume < 0x7F) {
                ++s.volume;
            } else if (op == 0x15 && s.volume > 0) {
                --s.volume;
            }
            Answer(0xC7, {s.volume}, kReportDelayMs, out);
            return true;
        case 0x1F:
            return true;
        default:
            return false;
    }
}

}  // namespace sim
