#pragma once
// The tuner at 0xC1: bands with their tuning ranges, preset memories per
// band, stereo or mono, tuning by steps, seeks that move one step at a time
// on the simulated clock (each step reported with 0x70) and stop on a
// station, preset recall, read and store, and the tuning mode (0xDD/0xDE).
// Where the scenario gives a settling time, a tune and a change between
// stereo and mono report tuning first and the locked status when it ends.
#include "sim/unit.h"

namespace sim {

class CTuner : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xC1;
    // Time one seek step takes.
    static constexpr std::uint32_t kSeekStepMs = 50;

    explicit CTuner(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
    void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) override;
    // The band button at the unit, pressed until `band` (0 FM ... 4 SW);
    // false when the tuner has no such band.
    bool BandButton(int band, std::vector<Outgoing>& out);
    std::uint64_t NextChangeMs() const override;

private:
    TunerState& Tuner() { return State().tuner; }
    const TunerState& Tuner() const { return m_host.State().tuner; }
    TunerBand& Current();
    // The 0x70 record: preset band, preset, flag byte, frequency hi, lo, 0.
    Bytes Status();
    void Report(std::vector<Outgoing>& out) { Answer(0x70, Status(), kReportDelayMs, out); }
    // The band of a request's band byte (0x80 may be set), -1 when the
    // tuner has no such band.
    int BandOf(std::uint8_t byte) const;
    // The preset memory n of a band; nullptr when it has none.
    std::uint16_t* PresetOf(int band, int n);
    void Step(int direction);
    void StartSeek(int direction);
    // A tune or a reception change: tuning until the scenario's settling
    // time has passed (nothing without one).
    void StartSettle();
    // The locked status once the settling time is over.
    void Settle(std::uint64_t nowMs, std::vector<Outgoing>& out);

    std::uint64_t m_nextStepMs = kNever;
    std::uint16_t m_seekFrom = 0;
    std::uint64_t m_settleAtMs = kNever;
};

}  // namespace sim
