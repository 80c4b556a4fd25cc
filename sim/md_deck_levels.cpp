// The MD deck's recording level, one signed 16-bit value per input in
// tenths of a dB: read (0xC4), written (0xCE, answered with the level the
// deck keeps), and reported (0xCE) when it is turned at the deck.
#include "sim/md_deck.h"

namespace sim {

namespace {

constexpr std::uint8_t kLevelCode = 0xCE;

}  // namespace

Bytes CMdDeck::LevelAnswer(int input) {
    const auto level =
        static_cast<std::uint16_t>(Deck().inputLevels[static_cast<std::size_t>(input & 0x0F)]);
    return {static_cast<std::uint8_t>(input & 0x0F), static_cast<std::uint8_t>(level >> 8),
            static_cast<std::uint8_t>(level & 0xFF), 0x00, 0x00};
}

bool CMdDeck::LevelRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    switch (op) {
        case 0xC4:  // [input] -> 0xCE [input][hi][lo][0][0]
            if (args.empty()) {
                Refuse(op, out);
                return true;
            }
            Answer(kLevelCode, LevelAnswer(args[0]), 0, out);
            return true;
        case 0xCE:  // [input][hi][lo][0][0]
            if (args.size() < 3) {
                Refuse(op, out);
                return true;
            }
            Deck().inputLevels[args[0] & 0x0F] = static_cast<std::int16_t>(args[1] << 8 | args[2]);
            Answer(kLevelCode, LevelAnswer(args[0]), 0, out);
            return true;
        default:
            return false;
    }
}

bool CMdDeck::TurnInputLevel(int input, std::int16_t level, std::vector<Outgoing>& out) {
    if (input < 0 || input > 15) {
        return false;
    }
    Deck().inputLevels[static_cast<std::size_t>(input)] = level;
    if ((Deck().status[10] & 0x0F) == input) {
        Report(kLevelCode, LevelAnswer(input), out);
    }
    return true;
}

}  // namespace sim
