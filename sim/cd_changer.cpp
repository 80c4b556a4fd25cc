#include "sim/cd_changer.h"

namespace sim {

bool CCdChanger::Request(std::uint8_t, std::uint8_t, const Bytes&, std::vector<Outgoing>&) {
    return false;
}

}  // namespace sim
