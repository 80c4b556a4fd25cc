#pragma once
// What the timer window and its views and dialogs share of the timer unit:
// the three program masks, what the unit says of itself, which inputs the
// system offers as timer sources, and the clock line. Programs and clock
// are the link's records (TimerProgram, ClockSettings).
#include <array>
#include <string>

#include "link/device_records.h"

// ON, programmed and active, in the two masks bit n-1 for program n.
struct TimerProgramMasks {
    BYTE on = 0;
    BYTE programmed = 0;
    BYTE active = 0;  // non-zero while a timer program runs
};

// The timer unit's answer to 0x22 (reply 0x61).
struct TimerUnitInfo {
    BOOL calendar = FALSE;  // a calendar clock (year, month, day), else a weekday clock
    int playRows = 0;
    int recordRows = 0;
};

// Which inputs the system offers as timer sources and destinations.
struct TimerSourceConfig {
    BOOL tuner = FALSE;
    BOOL cd = FALSE;
    BOOL md = FALSE;
    BOOL mdIsB = FALSE;  // that MD is the second deck
    BOOL tapeB = FALSE;
    BOOL tapeA = FALSE;
    BOOL csBs = FALSE;
    BOOL dvd = FALSE;
};

// Schedules of a program (field 1).
enum ScheduleKind : int { kScheduleOnce = 0, kScheduleDaily = 1, kScheduleWeekly = 2 };

constexpr int kTimerPrograms = 8;
constexpr int kPlayPrograms = 3;
constexpr int kRecordPrograms = 5;

TimerUnitInfo DecodeTimerUnitInfo(const std::array<BYTE, 6>& status);
// From the system unit's six status bytes.
TimerSourceConfig DecodeTimerSourceConfig(const std::array<BYTE, 6>& status);
// Bit 7 to bit 0 and so on.
BYTE ReverseBits(BYTE b);
TimerProgramMasks ReverseMasks(const TimerProgramMasks& masks);
// The flag bits 2 to 5 of the clock format reply (0x62).
BYTE ClockFormatFlags(BYTE reply);
// The clock line of the timer window: the time in the clock's format, after
// the date with a calendar clock; "**** **:**" while the clock is not set.
std::string ClockLineText(const ClockSettings& clock);

// Names the views show: schedules by ScheduleKind, weekdays 0 SUN to 6 SAT,
// and the inputs by source code (0 to 25; empty for codes with no input).
constexpr int kInputCodes = 26;
extern const char* const kScheduleNames[3];
extern const char* const kWeekdayNames[7];
extern const char* const kInputNames[kInputCodes];
// A program's start or end time in the clock's format (flag bits 2 to 5);
// empty for a format the unit does not have.
std::string ProgramTimeText(BYTE clockFlags, int hour, int minute);
// An MD destination or source of a changer deck: "<label> ALL" for slot 15,
// else "<label> <slot>".
std::string MdSlotText(const char* label, int slot);
