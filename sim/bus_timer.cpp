// The timer unit's programs carried out on the bus: the timer switches the
// system on and sends the other units their requests, as the program would;
// at a program's end it stops them and switches the system off.
#include "sim/bus.h"

namespace sim {

namespace {

// The fields of a program's twelve bytes.
constexpr std::size_t kSource = 8;
constexpr std::size_t kSourceDetail = 9;
constexpr std::size_t kDestination = 10;
constexpr std::size_t kDestinationDetail = 11;

// Timer source and destination codes, which are the system unit's input codes.
constexpr std::uint8_t kSourceTuner = 0;
constexpr std::uint8_t kSourceCd = 2;
constexpr std::uint8_t kSourceMd = 4;
constexpr std::uint8_t kNoPreset = 31;
constexpr std::uint8_t kAllDecks = 15;

constexpr std::uint8_t kRecordPause = 22;
// How long a timer recording waits for its deck to stand by after a disc change.
constexpr std::uint64_t kRecordWaitMs = 60000;
// After a program's end the system goes off: a played source once it has
// stopped, a recording once the deck has written its TOC (1 s after it stops).
constexpr std::uint64_t kOffAfterPlayMs = 1000;
constexpr std::uint64_t kOffAfterRecordingMs = 3000;

}  // namespace

void CBus::TimerRequest(std::uint8_t address, std::uint8_t op, const Bytes& args,
                        std::vector<Outgoing>& out) {
    const std::uint32_t bit = UnitBit(address);
    if (bit == 0 || !Present(bit)) {
        return;
    }
    std::vector<Outgoing> answers;
    if (!UnitAt(bit)->Request(address, op, args, answers)) {
        out.push_back(Event("timer: " + HexByte(address) + " has no " + HexByte(op)));
        return;
    }
    for (Outgoing& o : answers) {
        // [L][00][marker][reply][code]: a refusal is the timer's business.
        if (o.kind == RecordKind::kFrame && o.bytes.size() >= 5 &&
            (o.bytes[4] == kCodeNoFunction || o.bytes[4] == kCodeImpracticable)) {
            out.push_back(Event("timer: " + HexByte(address) + " refused " + HexByte(op)));
            continue;
        }
        out.push_back(std::move(o));
    }
}

std::uint8_t CBus::TimerRecordDeck() const {
    // The system unit names deck B as the system's MD where it is the second deck.
    if ((m_s.system.status[1] & 0x20) != 0 && Present(kUnitMdB)) {
        return CMdDeck::kAddressB;
    }
    return Present(kUnitMdA) ? CMdDeck::kAddressA : 0;
}

void CBus::StartTimerPlay(std::uint8_t source, std::uint8_t detail, std::vector<Outgoing>& out) {
    switch (source) {
        case kSourceTuner: {
            const std::uint8_t band = static_cast<std::uint8_t>(detail >> 5);
            const std::uint8_t preset = detail & 0x1F;
            if (preset == kNoPreset) {
                TimerRequest(CTuner::kAddress, 0x03, {band}, out);
            } else {
                TimerRequest(CTuner::kAddress, 0x51,
                             {static_cast<std::uint8_t>(band | 0x80), preset}, out);
            }
            break;
        }
        case kSourceCd:
            if (detail != 0) {
                TimerRequest(CCdChanger::kAddress, 0x50, {0x00, detail, 0x00, 0x00, 0x00}, out);
            } else {
                TimerRequest(CCdChanger::kAddress, 0x00, {}, out);
            }
            break;
        case kSourceMd: {
            const std::uint8_t deck = TimerRecordDeck();
            const std::uint8_t disc = detail & 0x0F;
            if (deck == 0) {
                break;
            }
            if (disc != 0 && disc != kAllDecks) {
                TimerRequest(deck, 0x50, {0x00, disc, 0x01, 0x00}, out);
            } else {
                TimerRequest(deck, 0x00, {}, out);
            }
            break;
        }
        default:
            // The other inputs play by themselves once selected.
            break;
    }
}

void CBus::StartTimerRecording(std::uint8_t detail, std::vector<Outgoing>& out) {
    const std::uint8_t address = TimerRecordDeck();
    CMdDeck* deck = address != 0 ? MdDeck(address) : nullptr;
    if (deck == nullptr) {
        return;
    }
    MdDeckState& state = address == CMdDeck::kAddressB ? m_s.mdB : m_s.mdA;
    // The recording mode by the detail's bits 6 and 7, as the deck numbers them.
    TimerRequest(address, 0xA0, {state.status[8], static_cast<std::uint8_t>((detail >> 6) & 0x03)},
                 out);
    const int disc = detail & 0x0F;
    const int current = state.status[0] << 8 | state.status[1];
    if (disc != 0 && disc != kAllDecks && disc != current) {
        // A changer loads the disc and stands by on it; the recording begins then.
        if (deck->ChangeDisc(disc, MdAfterChange::kRecord, 1, out)) {
            m_timerRecordWaits = address;
            m_timerRecordUntilMs = m_now + kRecordWaitMs;
        } else {
            out.push_back(Event("timer: MD disc " + std::to_string(disc) + " not recorded on"));
        }
        return;
    }
    // REC twice: record standby, then recording.
    if (!deck->RecordButton(out) || !deck->RecordButton(out)) {
        out.push_back(Event("timer: the MD deck does not record"));
    }
}

void CBus::AdvanceTimerRecording(std::vector<Outgoing>& out) {
    if (m_timerRecordWaits == 0) {
        return;
    }
    CMdDeck* deck = MdDeck(m_timerRecordWaits);
    const MdDeckState& state = m_timerRecordWaits == CMdDeck::kAddressB ? m_s.mdB : m_s.mdA;
    if (deck == nullptr || m_now > m_timerRecordUntilMs) {
        m_timerRecordWaits = 0;
        out.push_back(Event("timer: the MD deck never stood by to record"));
        return;
    }
    if (state.status[4] == kRecordPause && deck->RecordButton(out)) {
        m_timerRecordWaits = 0;
    }
}

void CBus::AdvanceTimerSwitchOff(std::vector<Outgoing>& out) {
    if (m_now < m_timerOffDueMs) {
        return;
    }
    m_timerOffDueMs = kNever;
    if (m_s.system.poweredOn) {
        out.push_back(Event("system off by the timer"));
        // As at the unit's own switch: the system unit reports it first.
        SwitchOff(out);
    }
}

void CBus::CarryOutTimerProgram(const std::array<std::uint8_t, 12>& program, bool starts,
                                std::vector<Outgoing>& out) {
    const std::uint8_t source = program[kSource];
    const bool records = program[kDestination] == kSourceMd;
    if (!starts) {
        // A system already off stays off; one switched on again meanwhile stays on.
        m_timerOffDueMs = m_s.system.poweredOn
                              ? m_now + (records ? kOffAfterRecordingMs : kOffAfterPlayMs)
                              : kNever;
        if (records) {
            m_timerRecordWaits = 0;
            if (CMdDeck* deck = TimerRecordDeck() != 0 ? MdDeck(TimerRecordDeck()) : nullptr) {
                deck->StopButton(out);
            }
        } else if (source == kSourceCd) {
            TimerRequest(CCdChanger::kAddress, 0x01, {}, out);
        } else if (source == kSourceMd && TimerRecordDeck() != 0) {
            TimerRequest(TimerRecordDeck(), 0x01, {}, out);
        }
        return;
    }
    m_timerOffDueMs = kNever;
    if (!m_s.system.poweredOn) {
        PowerOn();
        out.push_back(Event("system on by the timer"));
    }
    TimerRequest(CSystemUnit::kAddress, 0x50, {source, 0xFF, 0x00}, out);
    StartTimerPlay(source, program[kSourceDetail], out);
    if (records) {
        StartTimerRecording(program[kDestinationDetail], out);
    }
}

}  // namespace sim
