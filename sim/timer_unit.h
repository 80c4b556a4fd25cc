#pragma once
// The timer unit at 0xC2: what it says of itself (0x22), its clock (0x23,
// 0x24, set with 0x63; a calendar clock takes its weekday from the date)
// running on the simulated clock, and its eight programs with their ON,
// programmed and active masks (0xD2 to 0xD5). It reports what a request
// changed, and its clock each minute (0x63) and at a new day (0xD0). At a
// programmed, switched-on program's start time it carries the program out
// through the bus (the system on, the source selected and played, the
// recording begun) with the active byte set, and stops it at its end time,
// after which the system switches off; a ONCE program is switched off once
// it has run.
#include "sim/unit.h"

namespace sim {

class CTimerUnit : public CUnit {
public:
    static constexpr std::uint8_t kAddress = 0xC2;
    static constexpr std::uint32_t kMinuteMs = 60000;

    explicit CTimerUnit(CUnitHost& host) : CUnit(host, kAddress) {}

    bool Request(std::uint8_t address, std::uint8_t op, const Bytes& args,
                 std::vector<Outgoing>& out) override;
    void Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) override;
    std::uint64_t NextChangeMs() const override { return m_nextMinuteMs; }

    // At the unit: a program starts or ends (the active byte), reported with 0xD2.
    void SetActive(std::uint8_t active, std::vector<Outgoing>& out);
    // The program being carried out, 0 for none.
    int RunningProgram() const { return m_running; }

    // The clock's nine bytes of 0x24 and 0x63.
    static Bytes ClockBytes(const TimerUnitState& t);
    // The clock moved on by whole minutes, the date and weekday with it.
    static void AddMinutes(TimerUnitState& t, std::uint64_t minutes);

private:
    TimerUnitState& Timer() { return State().timer; }
    void ReportMasks(std::vector<Outgoing>& out);
    // The clock stands at a new minute: a running program that ends now
    // stops, and a program that starts now is carried out.
    void CarryOutPrograms(std::vector<Outgoing>& out);
    bool StartsNow(const std::array<std::uint8_t, 12>& program) const;
    bool EndsNow(const std::array<std::uint8_t, 12>& program) const;
    void EndProgram(std::vector<Outgoing>& out);

    int m_running = 0;
    // Minutes the running program has run; it is ended after a week at most.
    std::uint32_t m_runMinutes = 0;

    // When the clock's next minute begins; kNever until the unit first runs.
    std::uint64_t m_nextMinuteMs = kNever;
};

}  // namespace sim
