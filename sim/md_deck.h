#pragma once
// An MD deck, A at 0xB0 or B at 0xB1. Deck A is the hub of a system without
// a system unit: it knows the model name, switches the system off and on,
// and announces itself with 0xEF after a reset.
#include "sim/unit.h"

namespace sim {

class CMdDeck : public CUnit {
public:
    static constexpr std::uint8_t kAddressA = 0xB0;
    static constexpr std::uint8_t kAddressB = 0xB1;
    CMdDeck(CUnitHost& host, std::uint8_t address) : CUnit(host, address) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;

    // Deck A's EF after delayMs, once per reset or line opening.
    void SendEf(std::uint32_t delayMs, std::vector<Outgoing>& out);
    void ForgetEf() { Deck().efSent = false; }
    // The acknowledgement D8 of a switch-off.
    void AckPowerOff(std::uint32_t delayMs, std::vector<Outgoing>& out);
    // As hub: the report that the system went off (play state 0).
    void ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out);
    void PowerOn();

private:
    MdDeckState& Deck();
    bool IsA() const { return Address() == kAddressA; }
    Bytes Status();

    std::uint8_t m_savedPlayState = 16;  // the play state while the system is off
};

}  // namespace sim
