/*
 * Answers the status request 0x22 at once from the shared state and declines every other op.
 */
#include "sim/tape_deck.h"

namespace sim {

bool CTapeDeck::Request(std::uint8_t, std::uint8_t op, const Bytes&, std::vector<Outgoing>& out) {
    if (op != 0x22) {
        return false;
    }
    const auto& status = State().tape.status;
    Answer(0x61, {status.begin(), status.end()}, 0, out);
    return true;
}

}  // namespace sim
