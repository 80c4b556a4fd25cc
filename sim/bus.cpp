#include "sim/bus.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr std::uint8_t kAttentionAddress = 0x0A;
constexpr std::uint8_t kAttentionBusyAddress = 0xCF;
constexpr std::uint8_t kCodeAttend = 0xF0;
constexpr std::uint8_t kCodeNoFunction = 0x0E;
constexpr std::uint8_t kCodeImpracticable = 0x0F;
constexpr std::uint8_t kCodeEf = 0xEF;
constexpr std::uint8_t kCodePowerOffAck = 0xD8;

// Pauses a real system takes between related frames. Deck A's EF must come
// while the program waits for it: on serial it waits right after sending
// the attention request, on USB only after the 500 ms that follow its reset.
constexpr std::uint32_t kEfAfterAttentionMs = 300;
constexpr std::uint32_t kEfAfterResetMs = 1000;
constexpr std::uint32_t kSendDelayAfterResetMs = 50;
constexpr std::uint32_t kReportDelayMs = 100;
constexpr std::uint32_t kPowerOffAckMs = 200;
constexpr std::uint32_t kPowerOffReportMs = 400;

// Input codes the system unit accepts with 0x50 [code][FF][00].
constexpr std::uint8_t kInputCodes[] = {0x00, 0x02, 0x04, 0x05, 0x07, 0x08, 0x09,
                                        0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x10, 0x19};

// Bus order of the attention answers.
constexpr std::uint32_t kBusOrder[] = {kUnitCd, kUnitMdA,   kUnitMdB,   kUnitA4, kUnitSystem,
                                       kUnitC3, kUnitTuner, kUnitTimer, kUnit40, kUnit50};

std::string Hex(std::uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

Outgoing Event(std::string note, std::uint32_t delayMs = 0) {
    Outgoing o;
    o.delayMs = delayMs;
    o.kind = RecordKind::kEvent;
    o.note = std::move(note);
    return o;
}

Outgoing Kit(std::vector<std::uint8_t> bytes, std::uint32_t delayMs = 0) {
    Outgoing o;
    o.delayMs = delayMs;
    o.bytes = std::move(bytes);
    o.kind = RecordKind::kKitControl;
    return o;
}

}  // namespace

std::vector<std::uint8_t> CBus::Frame(std::uint8_t reply, std::uint8_t code,
                                      const std::vector<std::uint8_t>& data) const {
    // Built byte by byte: g++ 12 at -O3 warns falsely on inserting into a
    // vector that began as an initializer list.
    std::vector<std::uint8_t> f;
    f.reserve(5 + data.size());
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

UnitControl& CBus::Control(std::uint8_t address) {
    return m_s.controls[ControlAddress(address)];
}

bool CBus::Answer(std::uint8_t address, std::uint8_t code, const std::vector<std::uint8_t>& data,
                  std::uint32_t delayMs, std::vector<Outgoing>& out) {
    UnitControl& c = Control(address);
    if (c.silent) {
        return false;
    }
    Outgoing o;
    o.delayMs = m_s.replyDelayMs + c.lateMs + delayMs;
    o.bytes = Frame(static_cast<std::uint8_t>(address | 0x08), code, data);
    AnswerFault fault = c.faultCount != 0 ? c.fault : AnswerFault::kNone;
    if (fault != AnswerFault::kNone && c.faultCount > 0) {
        --c.faultCount;
    }
    std::vector<std::uint8_t> garbage =
        c.garbage.empty() ? std::vector<std::uint8_t>{0xFF, 0x41, 0x05, 0x12} : c.garbage;
    switch (fault) {
        case AnswerFault::kNone:
            break;
        case AnswerFault::kGarbage:
            o.bytes = garbage;
            o.kind = RecordKind::kJunk;
            o.note = "garbage";
            break;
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
        case AnswerFault::kShortFrame:
            o.bytes.pop_back();
            o.kind = RecordKind::kJunk;
            o.note = "short frame";
            break;
        case AnswerFault::kSplit:
            o.piece = 1;
            o.gapMs = 30;
            o.note = "split";
            break;
    }
    out.push_back(std::move(o));
    return true;
}

void CBus::OnFrame(const std::vector<std::uint8_t>& frame, std::vector<Outgoing>& out) {
    // The cutter and the packet reader hand over only [L][00][60][address][opcode]...
    if (frame.size() < 5) {
        return;
    }
    std::uint8_t address = frame[3];
    std::uint8_t op = frame[4];
    std::vector<std::uint8_t> args(frame.begin() + 5, frame.end());
    if (op == kCodeAttend && address == kAttentionAddress) {
        Attention(out);
        return;
    }
    if (op == kCodeAttend && address == kAttentionBusyAddress) {
        // Only a kit that is not ready yet answers this one: the program
        // then asks again with the first attention frame.
        if (m_s.kit.busyAttention > 0) {
            --m_s.kit.busyAttention;
            Outgoing o;
            o.bytes = Frame(kAttentionBusyAddress, kCodeAttend, {});
            out.push_back(std::move(o));
        }
        return;
    }
    Request(address, op, args, out);
}

void CBus::Attention(std::vector<Outgoing>& out) {
    if (m_s.kit.busyAttention > 0 || !m_s.system.poweredOn) {
        return;
    }
    AnswerAll(kEfAfterAttentionMs, out);
}

void CBus::AnswerAll(std::uint32_t efDelayMs, std::vector<Outgoing>& out) {
    for (std::uint32_t bit : kBusOrder) {
        if (Present(bit)) {
            Answer(UnitAddress(bit), kCodeAttend, {}, 0, out);
        }
    }
    if (Present(kUnitMdA) && m_s.mdA.sendsEf && !m_s.mdA.efSent) {
        m_s.mdA.efSent = Answer(0xB0, kCodeEf, {}, efDelayMs, out);
    }
}

void CBus::OnLineOpened() {
    m_s.mdA.efSent = false;
    m_s.mdB.efSent = false;
}

void CBus::OnKitControl(const std::vector<std::uint8_t>& bytes, std::vector<Outgoing>& out) {
    if (bytes.size() < 3 || bytes[0] != 0x00 || bytes[1] != 0x60) {
        return;
    }
    switch (bytes[2]) {
        case 0x00:  // reset: every unit announces itself
            out.push_back(Event("kit reset"));
            m_s.mdA.efSent = false;
            m_s.mdB.efSent = false;
            if (m_s.system.poweredOn) {
                AnswerAll(kEfAfterResetMs, out);
            }
            if (m_s.kit.sendDelay >= 0) {
                auto d = static_cast<std::uint16_t>(m_s.kit.sendDelay);
                out.push_back(Kit({0x00, 0x60, 0x11, static_cast<std::uint8_t>(d >> 8),
                                   static_cast<std::uint8_t>(d & 0xFF)},
                                  kSendDelayAfterResetMs));
            }
            break;
        case 0x02:
            out.push_back(Event("kit: link closed by the program"));
            break;
        case 0x12:
            out.push_back(Kit({0x00, 0x60, 0x13, static_cast<std::uint8_t>(m_s.kit.version >> 8),
                               static_cast<std::uint8_t>(m_s.kit.version & 0xFF)}));
            break;
        case 0x17:
            if (bytes.size() >= 4) {
                m_s.kit.usbFlag = bytes[3];
                out.push_back(Event("kit: USB flag " + std::to_string(bytes[3])));
            } else {
                out.push_back(Event("kit: USB flag without its value"));
            }
            break;
        default:
            out.push_back(Event("kit: unknown control frame " + Hex(bytes[2])));
            break;
    }
}

void CBus::Request(std::uint8_t address, std::uint8_t op, const std::vector<std::uint8_t>& args,
                   std::vector<Outgoing>& out) {
    std::uint32_t bit = UnitBit(address);
    if (bit == 0 || !Present(bit)) {
        out.push_back(Event("no unit at " + Hex(address)));
        return;
    }
    if (!m_s.system.poweredOn) {
        // Switched off, the bus only listens for the power-on.
        if (op == 0x2E && (bit == kUnitSystem || bit == kUnitMdA)) {
            PowerOn();
        }
        return;
    }
    UnitControl& c = Control(address);
    if (c.silent) {
        return;
    }
    auto refusal = c.refusals.find(op);
    if (refusal != c.refusals.end()) {
        Answer(address, refusal->second, {op}, 0, out);
        return;
    }
    if (op == 0xF4) {  // capability query, every unit knows it
        if (args.empty()) {
            Answer(address, kCodeImpracticable, {op}, 0, out);
            return;
        }
        std::vector<std::uint8_t> data{args[0]};
        auto caps = m_s.capabilities.find(UnitAddress(bit));
        std::array<std::uint8_t, 6> d{};
        if (caps != m_s.capabilities.end()) {
            d = caps->second;
        }
        data.insert(data.end(), d.begin(), d.end());
        Answer(address, 0xF4, data, 0, out);
        return;
    }
    bool known = false;
    if (bit == kUnitSystem) {
        known = SystemRequest(op, args, out);
    } else if (bit == kUnitMdA || bit == kUnitMdB) {
        known = MdRequest(address, op, args, out);
    } else if (bit == kUnitTimer) {
        known = TimerRequest(op, out);
    }
    if (!known) {
        Answer(address, kCodeNoFunction, {op}, 0, out);
    }
}

bool CBus::SystemRequest(std::uint8_t op, const std::vector<std::uint8_t>& args,
                         std::vector<Outgoing>& out) {
    constexpr std::uint8_t kAddr = 0xC0;
    SystemUnitState& s = m_s.system;
    switch (op) {
        case 0x6A: {  // model name, 14 bytes
            std::vector<std::uint8_t> name(14, 0x00);
            std::copy_n(m_s.model.begin(), std::min<std::size_t>(14, m_s.model.size()),
                        name.begin());
            Answer(kAddr, 0x6A, name, 0, out);
            return true;
        }
        case 0x22:
            Answer(kAddr, 0x61, {s.status.begin(), s.status.end()}, 0, out);
            return true;
        case 0x0F:
            Answer(kAddr, 0x70, {s.state.begin(), s.state.end()}, 0, out);
            return true;
        case 0x6B:
            Answer(kAddr, 0x6B, {s.destination}, 0, out);
            return true;
        case 0x2F:
            PowerOff(out);
            return true;
        case 0x2E:
            return true;
        case 0x50: {  // select input [code][FF][00]; the unit reports the new function
            if (args.size() < 3 || std::find(std::begin(kInputCodes), std::end(kInputCodes),
                                             args[0]) == std::end(kInputCodes)) {
                Answer(kAddr, kCodeImpracticable, {op}, 0, out);
                return true;
            }
            s.state[0] = args[0];
            Answer(kAddr, 0x70, {s.state.begin(), s.state.end()}, kReportDelayMs, out);
            return true;
        }
        case 0xC7:
            Answer(kAddr, 0xC7, {s.volume}, 0, out);
            return true;
        case 0xC8:
            if (args.empty()) {
                Answer(kAddr, kCodeImpracticable, {op}, 0, out);
                return true;
            }
            s.volume = args[0];
            Answer(kAddr, 0xC7, {s.volume}, kReportDelayMs, out);
            return true;
        case 0x14:
        case 0x15:
            if (op == 0x14 && s.volume < 0x7F) {
                ++s.volume;
            } else if (op == 0x15 && s.volume > 0) {
                --s.volume;
            }
            Answer(kAddr, 0xC7, {s.volume}, kReportDelayMs, out);
            return true;
        case 0x1F:
            return true;
        default:
            return false;
    }
}

bool CBus::MdRequest(std::uint8_t address, std::uint8_t op, const std::vector<std::uint8_t>& args,
                     std::vector<Outgoing>& out) {
    MdDeckState& deck = address == 0xB0 ? m_s.mdA : m_s.mdB;
    auto status = [&deck] {
        return std::vector<std::uint8_t>(deck.status.begin(), deck.status.end());
    };
    switch (op) {
        case 0x0F:
            Answer(address, 0x70, status(), 0, out);
            return true;
        case 0x22:
            Answer(address, 0x61, {deck.info.begin(), deck.info.end()}, 0, out);
            return true;
        case 0x6A: {
            // Deck A is the hub of a system without a system unit and knows its name.
            if (address != 0xB0) {
                return false;
            }
            std::vector<std::uint8_t> name(14, 0x00);
            std::copy_n(m_s.model.begin(), std::min<std::size_t>(14, m_s.model.size()),
                        name.begin());
            Answer(address, 0x6A, name, 0, out);
            return true;
        }
        case 0x01:  // stop
            if (deck.status[4] != 16) {
                deck.status[4] = 16;
                Answer(address, 0x70, status(), kReportDelayMs, out);
            }
            return true;
        case 0x2F:
            if (address != 0xB0) {
                return false;
            }
            PowerOff(out);
            return true;
        case 0x2E:
            return address == 0xB0;
        case 0xCD:  // input selection [a][b]: the recording input in the low nibble
            if (args.size() < 2) {
                Answer(address, kCodeImpracticable, {op}, 0, out);
                return true;
            }
            deck.status[10] =
                static_cast<std::uint8_t>((deck.status[10] & 0xF0) | (args[0] & 0x0F));
            Answer(address, 0x70, status(), kReportDelayMs, out);
            return true;
        default:
            return false;
    }
}

bool CBus::TimerRequest(std::uint8_t op, std::vector<Outgoing>& out) {
    if (op == 0x22) {
        Answer(0xC2, 0x61, {m_s.timerStatus.begin(), m_s.timerStatus.end()}, 0, out);
        return true;
    }
    return false;
}

void CBus::PowerOff(std::vector<Outgoing>& out) {
    // The program asked: deck A acknowledges, then the system reports that it
    // went off (the system unit, or the deck as hub with play state 0).
    if (Present(kUnitMdA)) {
        Answer(0xB0, kCodePowerOffAck, {0x00}, kPowerOffAckMs, out);
    }
    if (m_s.powerOffReport) {
        if (Present(kUnitSystem)) {
            Answer(0xC0, 0x2F, {}, kPowerOffReportMs, out);
        } else if (Present(kUnitMdA)) {
            m_savedMdState = m_s.mdA.status[4];
            m_s.mdA.status[4] = 0;
            Answer(0xB0, 0x70, {m_s.mdA.status.begin(), m_s.mdA.status.end()}, kPowerOffReportMs,
                   out);
        }
    }
    m_s.system.poweredOn = false;
    out.push_back(Event("system off"));
}

void CBus::SwitchOff(std::vector<Outgoing>& out) {
    if (!m_s.system.poweredOn) {
        return;
    }
    // Switched off at the unit: the report comes first, then deck A's D8.
    if (Present(kUnitSystem)) {
        Answer(0xC0, 0x2F, {}, 0, out);
    } else if (Present(kUnitMdA)) {
        m_savedMdState = m_s.mdA.status[4];
        m_s.mdA.status[4] = 0;
        Answer(0xB0, 0x70, {m_s.mdA.status.begin(), m_s.mdA.status.end()}, 0, out);
    }
    if (Present(kUnitMdA)) {
        Answer(0xB0, kCodePowerOffAck, {0x00}, kPowerOffAckMs, out);
    }
    m_s.system.poweredOn = false;
    out.push_back(Event("system off"));
}

void CBus::PowerOn() {
    m_s.system.poweredOn = true;
    if (m_s.mdA.status[4] == 0) {
        m_s.mdA.status[4] = m_savedMdState;
    }
}

}  // namespace sim
