#include "sim/timer_unit.h"

namespace sim {

bool CTimerUnit::Request(std::uint8_t, std::uint8_t op, const Bytes&, std::vector<Outgoing>& out) {
    if (op == 0x22) {
        Answer(0x61, {State().timerStatus.begin(), State().timerStatus.end()}, 0, out);
        return true;
    }
    return false;
}

}  // namespace sim
