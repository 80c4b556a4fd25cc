#include "sim/timer_unit.h"

#include <algorithm>
#include <chrono>

namespace sim {

namespace {

constexpr std::uint8_t kProgramCount = 8;
constexpr std::size_t kProgramBytes = 12;
constexpr std::size_t kClockArgs = 8;
constexpr std::uint64_t kMinutesPerDay = 24 * 60;

std::uint8_t ProgramBit(std::uint8_t number) {
    return static_cast<std::uint8_t>(1u << (number - 1));
}

}  // namespace

Bytes CTimerUnit::ClockBytes(const TimerUnitState& t) {
    return {static_cast<std::uint8_t>(t.clockSet ? 1 : 0),
            static_cast<std::uint8_t>(t.year >> 8),
            static_cast<std::uint8_t>(t.year),
            t.month,
            t.day,
            t.hour,
            t.minute,
            t.extra,
            t.weekday};
}

void CTimerUnit::AddMinutes(TimerUnitState& t, std::uint64_t minutes) {
    const std::uint64_t total = t.hour * 60u + t.minute + minutes;
    t.hour = static_cast<std::uint8_t>(total % kMinutesPerDay / 60);
    t.minute = static_cast<std::uint8_t>(total % 60);
    const std::uint64_t days = total / kMinutesPerDay;
    if (days == 0) {
        return;
    }
    if (t.weekday < 7) {
        t.weekday = static_cast<std::uint8_t>((t.weekday + days) % 7);
    }
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{t.month}, day{t.day}};
    if (!date.ok()) {
        return;  // a weekday clock keeps whatever date it was given
    }
    const year_month_day next{sys_days{date} + std::chrono::days{static_cast<int>(days)}};
    t.year = static_cast<int>(next.year());
    t.month = static_cast<std::uint8_t>(static_cast<unsigned>(next.month()));
    t.day = static_cast<std::uint8_t>(static_cast<unsigned>(next.day()));
}

void CTimerUnit::ReportMasks(std::vector<Outgoing>& out) {
    const TimerUnitState& t = Timer();
    Answer(0xD2, {t.onMask, t.programmedMask, t.active, 0x00}, kReportDelayMs, out);
}

void CTimerUnit::SetActive(std::uint8_t active, std::vector<Outgoing>& out) {
    Timer().active = active;
    ReportMasks(out);
}

bool CTimerUnit::Request(std::uint8_t, std::uint8_t op, const Bytes& args,
                         std::vector<Outgoing>& out) {
    TimerUnitState& t = Timer();
    switch (op) {
        case 0x22:
            Answer(0x61, {t.status.begin(), t.status.end()}, 0, out);
            return true;
        case 0x23:
            Answer(0x62, {t.clockFormat}, 0, out);
            return true;
        case 0x24:
            Answer(0x63, ClockBytes(t), 0, out);
            return true;
        case 0xD2:
            Answer(0xD2, {t.onMask, t.programmedMask, t.active, 0x00}, 0, out);
            return true;
        case 0xD3:
            if (args.empty() || args[0] < 1 || args[0] > kProgramCount) {
                return Refuse(op, out);
            }
            Answer(0xD3, {t.programs[args[0] - 1].begin(), t.programs[args[0] - 1].end()}, 0, out);
            return true;
        case 0xD4: {
            if (args.size() < kProgramBytes || args[0] < 1 || args[0] > kProgramCount) {
                return Refuse(op, out);
            }
            auto& program = t.programs[args[0] - 1];
            std::copy(args.begin(), args.begin() + kProgramBytes, program.begin());
            t.programmedMask |= ProgramBit(args[0]);
            Answer(0xD3, {program.begin(), program.end()}, kReportDelayMs, out);
            ReportMasks(out);
            return true;
        }
        case 0xD5:
            if (args.empty()) {
                return Refuse(op, out);
            }
            t.onMask = args[0];
            ReportMasks(out);
            return true;
        case 0x63:
            if (args.size() < kClockArgs || args[4] > 23 || args[5] > 59) {
                return Refuse(op, out);
            }
            t.year = args[0] * 256 + args[1];
            t.month = args[2];
            t.day = args[3];
            t.hour = args[4];
            t.minute = args[5];
            t.extra = args[6];
            t.weekday = args[7];
            if ((t.status[0] & 0x01) != 0) {
                // A calendar clock takes its weekday from the date.
                using namespace std::chrono;
                const year_month_day date{year{t.year}, month{t.month}, day{t.day}};
                if (date.ok()) {
                    t.weekday = static_cast<std::uint8_t>(weekday{sys_days{date}}.c_encoding());
                }
            }
            t.clockSet = true;
            // The seconds start again from 0.
            m_nextMinuteMs = m_host.Now() + kMinuteMs;
            Answer(0x63, ClockBytes(t), kReportDelayMs, out);
            return true;
        default:
            return false;
    }
}

void CTimerUnit::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    if (m_nextMinuteMs == kNever) {
        m_nextMinuteMs = nowMs + kMinuteMs;
        return;
    }
    if (nowMs < m_nextMinuteMs) {
        return;
    }
    // Time that jumped ahead (a test advancing its clock) is made up at
    // once, with one report for all of it.
    const std::uint64_t minutes = (nowMs - m_nextMinuteMs) / kMinuteMs + 1;
    m_nextMinuteMs += minutes * kMinuteMs;
    TimerUnitState& t = Timer();
    if (!t.clockSet) {
        return;
    }
    const bool newDay = t.hour * 60u + t.minute + minutes >= kMinutesPerDay;
    AddMinutes(t, minutes);
    if (!t.reports) {
        return;
    }
    if (newDay) {
        const Bytes clock = ClockBytes(t);
        Answer(0xD0, {clock.begin(), clock.begin() + 5}, 0, out);
    }
    Answer(0x63, ClockBytes(t), 0, out);
}

}  // namespace sim
