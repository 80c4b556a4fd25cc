#pragma once
// The timer unit at 0xC2.
#include "sim/unit.h"

namespace sim {

class CTimerUnit : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xC2;
    explicit CTimerUnit(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
};

}  // namespace sim
