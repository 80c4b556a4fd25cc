#pragma once
// The five-disc CD changer at 0x90 (its slots answer at 0x91 to 0x95).
#include "sim/unit.h"

namespace sim {

class CCdChanger : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0x90;
    explicit CCdChanger(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
};

}  // namespace sim
