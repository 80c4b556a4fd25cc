/*
 * Turns the program's frames into answers collected, with their delays, in the caller's out list.
 * OnFrame sorts attention requests from ordinary ones, and Request checks presence, power, silence
 * and set refusals before a unit sees the opcode. Answer builds a reply and applies the scenario's
 * faults to it; the units reach it through CUnitHost. Bus and units work on the one Scenario, so a
 * change to its unit bits, power or controls shows at the next call. Advance moves the clock and
 * lets the units change by themselves, and NextChangeMs tells when that is next due.
 */
#include "sim/bus.h"

#include <algorithm>

namespace sim {

namespace {

// OnFrame matches these two addresses only together with the attention opcode; any other opcode
// sent to them goes to Request.
constexpr std::uint8_t kAttentionAddress = 0x0A;
constexpr std::uint8_t kAttentionBusyAddress = 0xCF;
constexpr std::uint8_t kCodePowerOn = 0x2E;
constexpr std::uint8_t kCodeCapabilities = 0xF4;

// Pauses a real system takes between related frames. Deck A's EF must come
// while the program waits for it: on serial it waits right after sending
// the attention request, on USB only after the 500 ms that follow its reset.
constexpr std::uint32_t kEfAfterAttentionMs = 300;
constexpr std::uint32_t kEfAfterResetMs = 1000;
// A late EF comes this much later still, after the program's 5 s wait.
constexpr std::uint32_t kEfLateByMs = 5500;
// In PowerOff the smaller delay puts deck A's acknowledgement 200 ms ahead of the report.
// SwitchOff sends its report at 0, which turns the order round.
constexpr std::uint32_t kPowerOffAckMs = 200;
constexpr std::uint32_t kPowerOffReportMs = 400;

// Bus order of the attention answers.
constexpr std::uint32_t kBusOrder[] = {kUnitCd, kUnitMdA,   kUnitMdB,   kUnitA4, kUnitSystem,
                                       kUnitC3, kUnitTuner, kUnitTimer, kUnit40, kUnit50};

// These units have no member of their own; the constructor makes a CPlainUnit for each.
constexpr std::uint32_t kPlainUnits[] = {kUnitC3, kUnit40, kUnit50};

}  // namespace

// The callback given to the kit uses decks that are constructed after it, so it must not run
// before the bus is complete. It makes both decks forget their EF even while the system is off;
// only the answers depend on the power.
CBus::CBus(Scenario& state)
    : m_s(state),
      m_kit(*this,
            [this](std::vector<Outgoing>& out) {
                m_mdA.ForgetEf();
                m_mdB.ForgetEf();
                if (m_s.system.poweredOn) {
                    AnswerAll(kEfAfterResetMs, out);
                }
            }),
      m_system(*this),
      m_cd(*this),
      m_mdA(*this, CMdDeck::kAddressA),
      m_mdB(*this, CMdDeck::kAddressB),
      m_tuner(*this),
      m_timer(*this),
      m_tape(*this) {
    // The pointers aim at members of this object, which must therefore stay where it is.
    m_units = {{kUnitCd, &m_cd},         {kUnitMdA, &m_mdA},     {kUnitMdB, &m_mdB},
               {kUnitSystem, &m_system}, {kUnitTuner, &m_tuner}, {kUnitTimer, &m_timer},
               {kUnitA4, &m_tape}};
    for (std::uint32_t bit : kPlainUnits) {
        // m_plain owns the unit and m_units only points to it. The unit sits on the heap, so the
        // pointer holds when m_plain grows.
        m_plain.push_back(std::make_unique<CPlainUnit>(*this, UnitAddress(bit)));
        m_units.emplace_back(bit, m_plain.back().get());
    }
}

// Advance, NextChangeMs and Request use the result without a null check, so each bit in kBusOrder,
// and each that UnitBit can return for a present unit, needs an entry in m_units.
CUnit* CBus::UnitAt(std::uint32_t unitBit) const {
    for (const auto& [bit, unit] : m_units) {
        if (bit == unitBit) {
            return unit;
        }
    }
    return nullptr;
}

Bytes CBus::Frame(std::uint8_t reply, std::uint8_t code, const Bytes& data) const {
    // Built byte by byte: g++ 12 at -O3 warns falsely on inserting into a
    // vector that began as an initializer list.
    Bytes f;
    f.reserve(5 + data.size());
    // L counts the bytes after itself: four fixed ones and the data. One data byte gives L 5 and a
    // frame of 6 bytes. More than 251 data bytes would not fit the count.
    f.push_back(static_cast<std::uint8_t>(4 + data.size()));
    f.push_back(0x00);
    f.push_back(m_s.markerByte);
    f.push_back(reply);
    f.push_back(code);
    for (std::uint8_t b : data) {
        f.push_back(b);
    }
    return f;
}

// Returns false, with nothing queued and no fault used up, when the unit is silent.
bool CBus::Answer(std::uint8_t address, std::uint8_t code, const Bytes& data, std::uint32_t delayMs,
                  std::vector<Outgoing>& out) {
    UnitControl& c = m_s.controls[ControlAddress(address)];
    if (Silent(c)) {
        return false;
    }
    Outgoing o;
    // The three delays add up: a general 20 ms, a unit late by 100 and a caller's 200 make 320.
    o.delayMs = m_s.replyDelayMs + c.lateMs + delayMs;
    // A reply carries the unit's address with bit 3 set: 0x90 answers as 0x98.
    o.bytes = Frame(static_cast<std::uint8_t>(address | 0x08), code, data);
    // A count of 0 means no fault, a positive one is used up answer by answer, and a negative one
    // lasts for good.
    AnswerFault fault = c.faultCount != 0 ? c.fault : AnswerFault::kNone;
    if (fault != AnswerFault::kNone && c.faultCount > 0) {
        --c.faultCount;
    }
    Bytes garbage = c.garbage.empty() ? Bytes{0xFF, 0x41, 0x05, 0x12} : c.garbage;
    switch (fault) {
        case AnswerFault::kNone:
            break;
        case AnswerFault::kGarbage:
            o.bytes = garbage;
            o.kind = RecordKind::kJunk;
            o.note = "garbage";
            break;
        // The garbage is queued first with the same delay, so it stands ahead of the intact answer
        // in out.
        case AnswerFault::kGarbageBefore: {
            Outgoing g;
            g.delayMs = o.delayMs;
            g.bytes = garbage;
            g.kind = RecordKind::kJunk;
            g.note = "garbage";
            out.push_back(std::move(g));
            break;
        }
        case AnswerFault::kBadSecondByte:
            o.bytes[1] = 0x12;
            o.kind = RecordKind::kJunk;
            o.note = "bad second byte";
            break;
        // L keeps its value while the last byte goes: an L of 5 is then followed by only 4 bytes.
        case AnswerFault::kShortFrame:
            o.bytes.pop_back();
            o.kind = RecordKind::kJunk;
            o.note = "short frame";
            break;
        // The bytes stay a correct frame and keep their kind; only the way they are handed over
        // changes.
        case AnswerFault::kSplit:
            o.piece = 1;
            o.gapMs = 30;
            o.note = "split";
            break;
    }
    out.push_back(std::move(o));
    return true;
}

void CBus::OnFrame(const Bytes& frame, std::vector<Outgoing>& out) {
    // The cutter and the packet reader hand over only [L][00][60][address][opcode]...
    if (frame.size() < 5) {
        return;
    }
    std::uint8_t address = frame[3];
    std::uint8_t op = frame[4];
    Bytes args(frame.begin() + 5, frame.end());
    if (op == kCodeAttend && address == kAttentionAddress) {
        Attention(out);
        return;
    }
    if (op == kCodeAttend && address == kAttentionBusyAddress) {
        m_kit.BusyAttention(out);
        return;
    }
    Request(address, op, args, out);
}

void CBus::Attention(std::vector<Outgoing>& out) {
    if (!m_kit.AttentionReady() || !m_s.system.poweredOn) {
        return;
    }
    AnswerAll(kEfAfterAttentionMs, out);
}

// Each present unit answers in bus order with no extra delay. The EF comes from deck A alone,
// after efDelayMs as its timing setting adjusts it.
void CBus::AnswerAll(std::uint32_t efDelayMs, std::vector<Outgoing>& out) {
    for (std::uint32_t bit : kBusOrder) {
        if (Present(bit)) {
            Answer(UnitAddress(bit), kCodeAttend, {}, 0, out);
        }
    }
    if (Present(kUnitMdA)) {
        switch (m_s.mdA.efTiming) {
            case EfTiming::kInWait:
                break;
            case EfTiming::kEarly:
                efDelayMs = 0;
                break;
            case EfTiming::kLate:
                // After an attention request this makes 300 + 5500 = 5800 ms, after a reset 1000 +
                // 5500 = 6500 ms, both beyond the 5 s wait.
                efDelayMs += kEfLateByMs;
                break;
        }
        m_mdA.SendEf(efDelayMs, out);
    }
}

void CBus::OnLineOpened(std::vector<Outgoing>& out) {
    m_mdA.ForgetEf();
    m_mdB.ForgetEf();
    // Early on serial: before the program has even reset the line.
    if (m_s.mdA.efTiming == EfTiming::kEarly && Present(kUnitMdA) && m_s.system.poweredOn) {
        m_mdA.SendEf(0, out);
    }
}

void CBus::OnKitControl(const Bytes& bytes, std::vector<Outgoing>& out) {
    m_kit.OnControl(bytes, out);
}

// An earlier time is ignored, but the same time runs the units again.
void CBus::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    if (nowMs < m_now) {
        return;
    }
    m_now = nowMs;
    if (!m_s.system.poweredOn) {
        // The timer's clock runs on, and a program of it switches the system on.
        if (Present(kUnitTimer)) {
            m_timer.Advance(nowMs, out);
        }
        // When the timer has just switched the system on, the call goes on to all units. The timer
        // then advances a second time for the same nowMs.
        if (!m_s.system.poweredOn) {
            return;
        }
    }
    for (std::uint32_t bit : kBusOrder) {
        if (Present(bit)) {
            UnitAt(bit)->Advance(nowMs, out);
        }
    }
    // These run after the units, so they see the state the decks have just reached.
    AdvanceTimerRecording(out);
    AdvanceTimerSwitchOff(out);
}

std::uint64_t CBus::NextChangeMs() const {
    std::uint64_t next = kNever;
    if (!m_s.system.poweredOn) {
        return Present(kUnitTimer) ? m_timer.NextChangeMs() : next;
    }
    for (std::uint32_t bit : kBusOrder) {
        if (Present(bit)) {
            next = std::min(next, UnitAt(bit)->NextChangeMs());
        }
    }
    // The timer's pending switch-off belongs to the bus and not to a unit, so it has to be counted
    // in here.
    return std::min(next, m_timerOffDueMs);
}

// The order of the checks matters: an absent unit is only noted as an event, a silent one does not
// even refuse, and a set refusal wins over the unit's own answer. The early returns also skip
// Switch, so refused and capability requests do not count towards a partway switch.
void CBus::Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                   std::vector<Outgoing>& out) {
    std::uint32_t bit = UnitBit(address);
    if (bit == 0 || !Present(bit)) {
        out.push_back(Event("no unit at " + HexByte(address)));
        return;
    }
    if (!m_s.system.poweredOn) {
        // Switched off, the bus only listens for the power-on.
        if (op == kCodePowerOn && (bit == kUnitSystem || bit == kUnitMdA)) {
            // The power-on itself gets no answer here.
            PowerOn();
        }
        return;
    }
    UnitControl& c = m_s.controls[ControlAddress(address)];
    if (Silent(c)) {
        return;
    }
    auto refusal = c.refusals.find(op);
    if (refusal != c.refusals.end()) {
        Answer(address, refusal->second, {op}, 0, out);
        return;
    }
    if (op == kCodeCapabilities) {  // every unit knows it
        if (args.empty()) {
            Answer(address, kCodeImpracticable, {op}, 0, out);
            return;
        }
        // The answer repeats the first argument and adds six bytes, zeros for a unit without an
        // entry: 7 data bytes, so L is 11.
        Bytes data{args[0]};
        auto caps = m_s.capabilities.find(UnitAddress(bit));
        std::array<std::uint8_t, 6> d{};
        if (caps != m_s.capabilities.end()) {
            d = caps->second;
        }
        data.insert(data.end(), d.begin(), d.end());
        Answer(address, kCodeCapabilities, data, 0, out);
        return;
    }
    // False means the unit does not know the opcode. Such a request still counts in Switch.
    if (!UnitAt(bit)->Request(address, op, args, out)) {
        Answer(address, kCodeNoFunction, {op}, 0, out);
    }
    Switch(address, op, out);
}

void CBus::Switch(std::uint8_t address, std::uint8_t op, std::vector<Outgoing>& out) {
    // The answers of the request that arms a switch have gone out already.
    std::vector<PartwaySwitch>& switches = m_s.controls[ControlAddress(address)].switches;
    // Due switches are taken off the list before they are carried out, so no deck code runs while
    // the list is being walked.
    std::vector<PartwaySwitch> due;
    for (auto it = switches.begin(); it != switches.end();) {
        // The count drops only for the matching opcode: a count of 2 passes the first such request
        // and comes due at the second.
        if (it->after == op && --it->count <= 0) {
            due.push_back(std::move(*it));
            it = switches.erase(it);
        } else {
            ++it;
        }
    }
    for (const PartwaySwitch& s : due) {
        UnitControl& c = m_s.controls[ControlAddress(address)];
        out.push_back(Event("switch after " + HexByte(op)));
        for (const auto& [refused, code] : s.refuse) {
            // A refusal already set for the same opcode is replaced.
            c.refusals[refused] = code;
        }
        // A switch can silence the unit but not wake it. From here on Answer drops the unit's
        // replies, including those to the disc steps below.
        c.silent = c.silent || s.silent;
        if (s.disc) {
            if (CMdDeck* deck = MdDeck(address); deck != nullptr) {
                deck->ExchangeDisc(*s.disc, out);
            }
        }
        if (s.eject != 0) {
            if (CMdDeck* deck = MdDeck(address); deck != nullptr) {
                deck->EjectButton(s.eject, out);
            }
        }
    }
}

void CBus::PowerOff(std::vector<Outgoing>& out) {
    // The program asked: deck A acknowledges, then the system reports that it
    // went off (the system unit, or the deck as hub with play state 0).
    if (Present(kUnitMdA)) {
        m_mdA.AckPowerOff(kPowerOffAckMs, out);
    }
    // Only this path can leave the report out; SwitchOff does not look at the setting.
    if (m_s.powerOffReport) {
        if (Present(kUnitSystem)) {
            m_system.ReportOff(kPowerOffReportMs, out);
        } else if (Present(kUnitMdA)) {
            m_mdA.ReportOff(kPowerOffReportMs, out);
        }
    }
    m_s.system.poweredOn = false;
    out.push_back(Event("system off"));
}

void CBus::SwitchOff(std::vector<Outgoing>& out) {
    // A system already off sends no second report.
    if (!m_s.system.poweredOn) {
        return;
    }
    // Switched off at the unit: the report comes first, then deck A's D8.
    if (Present(kUnitSystem)) {
        m_system.ReportOff(0, out);
    } else if (Present(kUnitMdA)) {
        m_mdA.ReportOff(0, out);
    }
    if (Present(kUnitMdA)) {
        m_mdA.AckPowerOff(kPowerOffAckMs, out);
    }
    m_s.system.poweredOn = false;
    out.push_back(Event("system off"));
}

// Start and cancel go to the changer; every other event goes to deck A, so a newly added one would
// land there too.
void CBus::Synchro(SynchroEvent event, std::vector<Outgoing>& out) {
    // Only the changer and deck A are coupled, and only while both are there.
    if (!Present(kUnitCd) || !Present(kUnitMdA)) {
        return;
    }
    switch (event) {
        case SynchroEvent::kStartProgram:
        case SynchroEvent::kCancelProgram:
            m_cd.OnSynchro(event, out);
            break;
        default:
            m_mdA.OnSynchro(event, out);
            break;
    }
}

void CBus::PowerOn() {
    // A switch-off still pending from an ended timer program must not hit the system that has just
    // come on.
    m_timerOffDueMs = kNever;
    m_s.system.poweredOn = true;
    m_mdA.PowerOn();
}

}  // namespace sim
