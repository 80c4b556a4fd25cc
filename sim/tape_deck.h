#pragma once
// The tape deck unit at 0xA4: it answers its status (0x22), which tells a
// single deck from a double one.
#include "sim/unit.h"

namespace sim {

class CTapeDeck : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xA4;

    explicit CTapeDeck(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
};

}  // namespace sim
