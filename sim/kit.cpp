/*
 * Answers the control frames meant for the kit itself and delays the attention rounds while the
 * kit plays not ready. Its settings and counters are in the host's state, not in CKit. Answers and
 * event notes are appended to out in the order they are to appear.
 */
#include "sim/kit.h"

namespace sim {

namespace {

constexpr std::uint8_t kAttentionBusyAddress = 0xCF;
constexpr std::uint32_t kSendDelayAfterResetMs = 50;

Outgoing Kit(Bytes bytes, std::uint32_t delayMs = 0) {
    Outgoing o;
    o.delayMs = delayMs;
    o.bytes = std::move(bytes);
    o.kind = RecordKind::kKitControl;
    return o;
}

}  // namespace

void CKit::BusyAttention(std::vector<Outgoing>& out) {
    // The program then asks again with the first attention frame.
    KitState& kit = m_host.State().kit;
    // Each answer uses up one count: with 2, two requests are answered as busy, and then
    // AttentionReady is true.
    if (kit.busyAttention > 0) {
        --kit.busyAttention;
        Outgoing o;
        o.bytes = m_host.Frame(kAttentionBusyAddress, kCodeAttend, {});
        out.push_back(std::move(o));
    }
}

void CKit::OnControl(const Bytes& bytes, std::vector<Outgoing>& out) {
    // Only three bytes are certain after this, so a case that needs more has to check for itself.
    if (bytes.size() < 3 || bytes[0] != 0x00 || bytes[1] != 0x60) {
        return;
    }
    KitState& kit = m_host.State().kit;
    switch (bytes[2]) {
        case 0x00:  // reset: every unit announces itself
            out.push_back(Event("kit reset"));
            // The units' announcements go into out ahead of the delay frame below.
            m_onReset(out);
            // A negative value means that no delay frame is sent. Otherwise it goes high byte
            // first: 300 is 01 2C.
            if (kit.sendDelay >= 0) {
                auto d = static_cast<std::uint16_t>(kit.sendDelay);
                out.push_back(Kit({0x00, 0x60, 0x11, static_cast<std::uint8_t>(d >> 8),
                                   static_cast<std::uint8_t>(d & 0xFF)},
                                  kSendDelayAfterResetMs));
            }
            break;
        case 0x02:
            out.push_back(Event("kit: link closed by the program"));
            break;
        case 0x12:
            out.push_back(Kit({0x00, 0x60, 0x13, static_cast<std::uint8_t>(kit.version >> 8),
                               static_cast<std::uint8_t>(kit.version & 0xFF)}));
            break;
        case 0x17:
            if (bytes.size() >= 4) {
                kit.usbFlag = bytes[3];
                out.push_back(Event("kit: USB flag " + std::to_string(bytes[3])));
            } else {
                out.push_back(Event("kit: USB flag without its value"));
            }
            break;
        default:
            out.push_back(Event("kit: unknown control frame " + HexByte(bytes[2])));
            break;
    }
}

}  // namespace sim
