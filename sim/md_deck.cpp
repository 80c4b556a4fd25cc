#include "sim/md_deck.h"

namespace sim {

namespace {

constexpr std::uint8_t kCodeEf = 0xEF;
constexpr std::uint8_t kCodePowerOffAck = 0xD8;
constexpr std::uint8_t kStopped = 16;

}  // namespace

MdDeckState& CMdDeck::Deck() {
    return IsA() ? State().mdA : State().mdB;
}

Bytes CMdDeck::Status() {
    return Bytes(Deck().status.begin(), Deck().status.end());
}

void CMdDeck::SendEf(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    if (deck.sendsEf && !deck.efSent) {
        deck.efSent = Answer(kCodeEf, {}, delayMs, out);
    }
}

void CMdDeck::AckPowerOff(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    Answer(kCodePowerOffAck, {0x00}, delayMs, out);
}

void CMdDeck::ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out) {
    m_savedPlayState = Deck().status[4];
    Deck().status[4] = 0;
    Answer(0x70, Status(), delayMs, out);
}

void CMdDeck::PowerOn() {
    if (Deck().status[4] == 0) {
        Deck().status[4] = m_savedPlayState;
    }
}

bool CMdDeck::Request(std::uint8_t, std::uint8_t op, const Bytes& args,
                      std::vector<Outgoing>& out) {
    MdDeckState& deck = Deck();
    switch (op) {
        case 0x0F:
            Answer(0x70, Status(), 0, out);
            return true;
        case 0x22:
            Answer(0x61, {deck.info.begin(), deck.info.end()}, 0, out);
            return true;
        case 0x6A:
            if (!IsA()) {
                return false;
            }
            Answer(0x6A, ModelNameBytes(State()), 0, out);
            return true;
        case 0x01:  // stop
            if (deck.status[4] != kStopped) {
                deck.status[4] = kStopped;
                Answer(0x70, Status(), kReportDelayMs, out);
            }
            return true;
        case 0x2F:
            if (!IsA()) {
                return false;
            }
            m_host.PowerOff(out);
            return true;
        case 0x2E:
            return IsA();
        case 0xCD:  // input selection [a][b]: the recording input in the low nibble
            if (args.size() < 2) {
                Refuse(op, out);
                return true;
            }
            deck.status[10] =
                static_cast<std::uint8_t>((deck.status[10] & 0xF0) | (args[0] & 0x0F));
            Answer(0x70, Status(), kReportDelayMs, out);
            return true;
        default:
            return false;
    }
}

}  // namespace sim
