#include "sim/tuner.h"

namespace sim {

bool CTuner::Request(std::uint8_t, std::uint8_t, const Bytes&, std::vector<Outgoing>&) {
    return false;
}

}  // namespace sim
