/*
 * Runs the timer's clock on simulated time and carries out its programs. Advance turns the
 * milliseconds gone by into whole minutes and moves the clock one minute at a time, and after each
 * one CarryOutPrograms first ends a running program and then looks for one to start. Request
 * changes the same timer state that these steps read, so a new mask or program takes effect at the
 * next minute. Which program runs, and for how long, is held in the unit itself, while the masks
 * and the active byte are in the shared state.
 */
#include "sim/timer_unit.h"

#include <algorithm>
#include <chrono>

namespace sim {

namespace {

constexpr std::uint8_t kProgramCount = 8;
constexpr std::size_t kProgramBytes = 12;
constexpr std::size_t kClockArgs = 8;
constexpr std::uint64_t kMinutesPerDay = 24 * 60;
constexpr std::uint64_t kMinutesPerWeek = 7 * kMinutesPerDay;
// The fields of a program's twelve bytes.
constexpr std::size_t kSchedule = 1;
constexpr std::size_t kStartWeekday = 2;
constexpr std::size_t kStartHour = 3;
constexpr std::size_t kStartMinute = 4;
constexpr std::size_t kEndWeekday = 5;
constexpr std::size_t kEndHour = 6;
constexpr std::size_t kEndMinute = 7;
constexpr std::uint8_t kOnce = 0;
constexpr std::uint8_t kDaily = 1;
constexpr std::uint8_t kFirstRecordProgram = 4;

// Numbers run from 1 to 8: program 1 is 0x01, program 8 is 0x80. Callers must not pass 0, which
// would shift by -1.
std::uint8_t ProgramBit(std::uint8_t number) {
    return static_cast<std::uint8_t>(1u << (number - 1));
}

}  // namespace

// The year goes high byte first: 2024 is sent as 07 E8. Advance cuts the first five bytes out for
// its new day report, so the order matters there too.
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

// Works in minutes since midnight: 23:59 plus 2 is 1441, which gives 00:01 and one day to carry
// over.
void CTimerUnit::AddMinutes(TimerUnitState& t, std::uint64_t minutes) {
    const std::uint64_t total = t.hour * 60u + t.minute + minutes;
    t.hour = static_cast<std::uint8_t>(total % kMinutesPerDay / 60);
    t.minute = static_cast<std::uint8_t>(total % 60);
    const std::uint64_t days = total / kMinutesPerDay;
    if (days == 0) {
        return;
    }
    // Weekdays 0 to 6 wrap round, so 6 plus one day is 0. A value of 7 or more is left as it is.
    if (t.weekday < 7) {
        t.weekday = static_cast<std::uint8_t>((t.weekday + days) % 7);
    }
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{t.month}, day{t.day}};
    if (!date.ok()) {
        return;  // a weekday clock keeps whatever date it was given
    }
    // Counting in sys_days carries months, years and leap days: 31 December plus one day is 1
    // January of the next year.
    const year_month_day next{sys_days{date} + std::chrono::days{static_cast<int>(days)}};
    t.year = static_cast<int>(next.year());
    t.month = static_cast<std::uint8_t>(static_cast<unsigned>(next.month()));
    t.day = static_cast<std::uint8_t>(static_cast<unsigned>(next.day()));
}

void CTimerUnit::ReportMasks(std::vector<Outgoing>& out) {
    const TimerUnitState& t = Timer();
    Answer(0xD2, {t.onMask, t.programmedMask, t.active, 0x00}, kReportDelayMs, out);
}

// Sets and reports the byte only. No program is started or stopped, and RunningProgram() does not
// change.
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
            // Programs are numbered from 1, so 0 and 9 must be refused before the number is used
            // as an index.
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
            // Byte 0 stays the program's number, which CarryOutPrograms later compares with the
            // slot.
            std::copy(args.begin(), args.begin() + kProgramBytes, program.begin());
            // Storing does not switch the program on: it also needs its bit in onMask, which 0xD5
            // sets.
            t.programmedMask |= ProgramBit(args[0]);
            Answer(0xD3, {program.begin(), program.end()}, kReportDelayMs, out);
            ReportMasks(out);
            return true;
        }
        case 0xD5:
            if (args.empty()) {
                return Refuse(op, out);
            }
            // Replaces the whole mask: 0x05 leaves programs 1 and 3 on and the others off. A
            // running program that loses its bit ends at the next minute.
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
                    // c_encoding counts from Sunday as 0 to Saturday as 6, the range AddMinutes
                    // wraps over. This replaces the weekday sent; with an impossible date the one
                    // sent stays.
                    t.weekday = static_cast<std::uint8_t>(weekday{sys_days{date}}.c_encoding());
                }
            }
            // Until this is set, Advance leaves the clock standing and carries out no programs.
            t.clockSet = true;
            // The seconds start again from 0.
            m_nextMinuteMs = m_host.Now() + kMinuteMs;
            Answer(0x63, ClockBytes(t), kReportDelayMs, out);
            return true;
        default:
            return false;
    }
}

// Matches the exact minute only, so it has to be asked once for each minute of the clock.
bool CTimerUnit::StartsNow(const std::array<std::uint8_t, 12>& p) const {
    const TimerUnitState& t = m_host.State().timer;
    if (p[kStartHour] != t.hour || p[kStartMinute] != t.minute) {
        return false;
    }
    // Play programs run every day, as DAILY record programs do.
    if (p[0] < kFirstRecordProgram || p[kSchedule] == kDaily) {
        return true;
    }
    // A start weekday above 6 means any day.
    return p[kStartWeekday] > 6 || p[kStartWeekday] == t.weekday;
}

bool CTimerUnit::EndsNow(const std::array<std::uint8_t, 12>& p) const {
    const TimerUnitState& t = m_host.State().timer;
    if (p[kEndHour] != t.hour || p[kEndMinute] != t.minute) {
        return false;
    }
    if (p[0] < kFirstRecordProgram || p[kSchedule] == kDaily || p[kEndWeekday] > 6) {
        return true;
    }
    return p[kEndWeekday] == t.weekday;
}

// Needs a running program, as m_running picks the slot. It is set to 0 before the host is called,
// so RunningProgram() already says none while the host stops things.
void CTimerUnit::EndProgram(std::vector<Outgoing>& out) {
    TimerUnitState& t = Timer();
    const std::uint8_t number = static_cast<std::uint8_t>(m_running);
    const auto program = t.programs[number - 1u];
    m_running = 0;
    m_runMinutes = 0;
    out.push_back(Event("timer program " + std::to_string(number) + " ends"));
    m_host.CarryOutTimerProgram(program, false, out);
    // Only programs 4 to 8 switch themselves off; number 6 clears 0x20. This and the active byte
    // change before ReportMasks, so one report tells both.
    if (program[kSchedule] == kOnce && program[0] >= kFirstRecordProgram) {
        t.onMask = static_cast<std::uint8_t>(t.onMask & ~ProgramBit(number));
    }
    t.active = 0;
    ReportMasks(out);
}

// One program runs at a time. Ending comes before starting, so a program can begin in the very
// minute another ends. A start that falls while another program runs is skipped, not put off,
// because StartsNow matches that minute alone.
void CTimerUnit::CarryOutPrograms(std::vector<Outgoing>& out) {
    TimerUnitState& t = Timer();
    if (m_running != 0) {
        ++m_runMinutes;
        // The slot is read again each minute, so a new end time counts for a program already
        // running. The limit of a week, 10080 minutes, ends one whose end time never matches.
        const auto& program = t.programs[static_cast<std::size_t>(m_running - 1)];
        // A program switched off or written anew while it runs ends as well.
        if (EndsNow(program) ||
            (t.onMask & ProgramBit(static_cast<std::uint8_t>(m_running))) == 0 ||
            m_runMinutes >= kMinutesPerWeek) {
            EndProgram(out);
        }
    }
    if (m_running != 0) {
        return;
    }
    // When several programs start in the same minute the lowest number wins. Its end is first
    // looked at a minute later, so a play program with equal start and end times runs for a day.
    for (std::uint8_t n = 1; n <= kProgramCount; ++n) {
        const auto& program = t.programs[n - 1u];
        const std::uint8_t bit = ProgramBit(n);
        if ((t.onMask & bit) == 0 || (t.programmedMask & bit) == 0 || program[0] != n ||
            !StartsNow(program)) {
            continue;
        }
        m_running = n;
        m_runMinutes = 0;
        out.push_back(Event("timer program " + std::to_string(n) + " starts"));
        t.active = bit;
        ReportMasks(out);
        m_host.CarryOutTimerProgram(program, true, out);
        return;
    }
}

void CTimerUnit::Advance(std::uint64_t nowMs, std::vector<Outgoing>& out) {
    // The first call only sets the start of the next minute, unless setting the clock with 0x63
    // has done so already.
    if (m_nextMinuteMs == kNever) {
        m_nextMinuteMs = nowMs + kMinuteMs;
        return;
    }
    if (nowMs < m_nextMinuteMs) {
        return;
    }
    // Time that jumped ahead (a test advancing its clock) is made up at
    // once, with one report for all of it.
    std::uint64_t minutes = (nowMs - m_nextMinuteMs) / kMinuteMs + 1;
    // Moves on by whole minutes from the old mark, so late calls cause no drift. With the mark at
    // 60000 and now at 185000, 3 minutes have begun and the next mark is 240000.
    m_nextMinuteMs += minutes * kMinuteMs;
    TimerUnitState& t = Timer();
    if (!t.clockSet) {
        return;
    }
    // Must be worked out before AddMinutes changes the time: 23:58 plus 2 makes 1440, a new day.
    const bool newDay = t.hour * 60u + t.minute + minutes >= kMinutesPerDay;
    // The programs are looked at minute by minute; a jump of more than a
    // week carries out only what the last week holds.
    if (minutes > kMinutesPerWeek) {
        // A jump of ten days is 14400 minutes: 4320 are added in one go without looking at
        // programs, then 10080 are stepped through.
        AddMinutes(t, minutes - kMinutesPerWeek);
        minutes = kMinutesPerWeek;
    }
    for (std::uint64_t i = 0; i < minutes; ++i) {
        AddMinutes(t, 1);
        CarryOutPrograms(out);
    }
    // Switched off, the unit keeps its clock and programs but reports nothing.
    if (!t.reports || !State().system.poweredOn) {
        return;
    }
    if (newDay) {
        const Bytes clock = ClockBytes(t);
        // The first five bytes are the clock-set flag, the year, the month and the day.
        Answer(0xD0, {clock.begin(), clock.begin() + 5}, 0, out);
    }
    Answer(0x63, ClockBytes(t), 0, out);
}

}  // namespace sim
