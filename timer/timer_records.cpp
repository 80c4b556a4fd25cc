/*
 * Turns raw bytes of the timer and system units into small records, and clock or program values
 * into the texts the window and its views draw. The functions keep no state, so the same input
 * gives the same result. The window decodes a status or mask reply once and caches the result; the
 * views then format from that cache on each draw.
 */
#include "timer/timer_records.h"

#include <cstdio>

// Row counts are passed on as the unit sent them; the caller has to limit them before using them
// as indexes.
TimerUnitInfo DecodeTimerUnitInfo(const std::array<BYTE, 6>& status) {
    TimerUnitInfo info;
    info.calendar = (status[0] & 0x01) != 0 ? TRUE : FALSE;
    info.playRows = status[2];
    info.recordRows = status[4];
    return info;
}

TimerSourceConfig DecodeTimerSourceConfig(const std::array<BYTE, 6>& s) {
    auto bit = [&](int byte, int n) { return (s[byte] & (1 << n)) != 0 ? TRUE : FALSE; };
    TimerSourceConfig c;
    c.tuner = bit(0, 0);
    c.cd = bit(0, 2);
    c.md = bit(0, 4);
    // Read independently of the md bit, so a reader must check md first, as the record view does.
    c.mdIsB = bit(1, 5);
    c.tapeB = bit(0, 5);
    c.tapeA = bit(0, 6);
    c.csBs = bit(0, 7);
    c.dvd = bit(3, 1);
    return c;
}

// Bit i moves to bit 7 - i: 0x06 becomes 0x60. Applying it twice gives the original byte back.
BYTE ReverseBits(BYTE b) {
    BYTE r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((b & (1 << i)) != 0) {
            r = static_cast<BYTE>(r | (0x80 >> i));
        }
    }
    return r;
}

TimerProgramMasks ReverseMasks(const TimerProgramMasks& m) {
    return {ReverseBits(m.on), ReverseBits(m.programmed), ReverseBits(m.active)};
}

// Moves the low four bits up by two, to where the format sits in the clock flags: reply 2 becomes
// 8, the 24-hour format.
BYTE ClockFormatFlags(BYTE reply) {
    return static_cast<BYTE>((reply & 0x0F) * 4);
}

std::string ClockLineText(const ClockSettings& clock) {
    if ((clock.flags & ClockSettings::kClockSet) == 0) {
        return "**** **:**";
    }
    char time[32] = {};
    const int hour = clock.hour;
    const int minute = clock.minute;
    switch (clock.flags & ClockSettings::kFormatBits) {
        // Noon and midnight both count as hour 0 here: 12:05 is shown as " 0:05PM NOW".
        case 0:
            if (hour < 12) {
                std::snprintf(time, sizeof time, "%2d:%02dAM NOW", hour, minute);
            } else {
                std::snprintf(time, sizeof time, "%2d:%02dPM NOW", hour - 12, minute);
            }
            break;
        // Here noon and midnight are both written as 12: hour 0 gives "12:05AM NOW".
        case 4:
            if (hour == 12) {
                std::snprintf(time, sizeof time, "%2d:%02dPM NOW", 12, minute);
            } else if (hour > 12) {
                std::snprintf(time, sizeof time, "%2d:%02dPM NOW", hour - 12, minute);
            } else {
                std::snprintf(time, sizeof time, "%2d:%02dAM NOW", hour == 0 ? 12 : hour, minute);
            }
            break;
        case 8:
            std::snprintf(time, sizeof time, "%2d:%02d", hour, minute);
            break;
        // An unknown format leaves the time empty, so a calendar clock then shows just the date.
        default:
            break;
    }
    if ((clock.flags & ClockSettings::kCalendar) == 0) {
        return time;
    }
    char date[32] = {};
    std::snprintf(date, sizeof date, "%d/%d/%d ", clock.year, clock.month, clock.day);
    return std::string(date) + time;
}

const char* const kScheduleNames[3] = {"ONCE", "DAILY", "WEEKLY"};
const char* const kWeekdayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kInputNames[kInputCodes] = {
    "TUNER",  "PHONO", "CD", "",      "MD",   "TAPE", "TAPE", "CS/BS",  "OPTICAL",
    "",       "",      "",   "MD-RM", "MD-A", "MS",   "",     "VIDEO1", "VIDEO2",
    "VIDEO3", "",      "",   "",      "",     "",     "VCD",  "DVD"};

std::string MdSlotText(const char* label, int slot) {
    return slot == 15 ? std::string(label) + " ALL"
                      : std::string(label) + " " + std::to_string(slot);
}

// Follows the same hour rules as ClockLineText, so a program's time reads like the clock beside
// it. Hour 13 gives " 1:00 PM" in formats 0 and 4, and "13:00" in format 8.
std::string ProgramTimeText(BYTE clockFlags, int hour, int minute) {
    char text[32] = {};
    switch (clockFlags & ClockSettings::kFormatBits) {
        case 0:
            if (hour > 11) {
                std::snprintf(text, sizeof text, "%2d:%02d PM", hour - 12, minute);
            } else {
                std::snprintf(text, sizeof text, "%2d:%02d AM", hour, minute);
            }
            break;
        case 4:
            if (hour == 12) {
                std::snprintf(text, sizeof text, "%2d:%02d PM", 12, minute);
            } else if (hour > 12) {
                std::snprintf(text, sizeof text, "%2d:%02d PM", hour - 12, minute);
            } else {
                std::snprintf(text, sizeof text, "%2d:%02d AM", hour == 0 ? 12 : hour, minute);
            }
            break;
        case 8:
            std::snprintf(text, sizeof text, "%2d:%02d", hour, minute);
            break;
        default:
            break;
    }
    return text;
}
