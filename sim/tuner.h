#pragma once
// The tuner at 0xC1.
#include "sim/unit.h"

namespace sim {

class CTuner : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xC1;
    explicit CTuner(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
};

}  // namespace sim
