#pragma once
// The system unit (amplifier) at 0xC0: its name, status and function, the
// input selection, the volume and the system's power.
#include "sim/unit.h"

namespace sim {

class CSystemUnit : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xC0;
    explicit CSystemUnit(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
    // The report that the system went off (C8 2F).
    void ReportOff(std::uint32_t delayMs, std::vector<Outgoing>& out);
};

}  // namespace sim
