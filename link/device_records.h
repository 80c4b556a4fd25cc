#pragma once
// The records that device requests fill or send. Fields follow the order in
// which the reply carries them; a field written dn×256+dm is a 16-bit number
// sent high byte first.
#include <array>

#include "platform/core/types.h"

// Values read from a reply, in the order the reply carries them.
template <int N>
struct ReplyValues {
    static constexpr int kCount = N;
    std::array<int, N> v{};
};

using ChangerStatus = ReplyValues<5>;     // 0x61: {d0×256+d1, d2, d3, d4, d6}
using CdPlayState = ReplyValues<9>;       // 0x70: {d0×256+d1, d2 ... d9}
using CdToc = ReplyValues<10>;            // 0x71: {d0×256+d1, d2 ... d10}
using MdInfo = ReplyValues<15>;           // 0x61: {d0×256+d1, d2 ... d5}, then the long part
using MdDiscInfo = ReplyValues<12>;       // 0x70: {d0×256+d1, d2 ... d12}
using MdTrackInfo = ReplyValues<11>;      // 0x71: {d0×256+d1, d2 ... d10, d11×256+d12}
using PointInfo = ReplyValues<4>;         // 0x38: {d0, d1×256+d2, d3, d4}
using DividePoint = ReplyValues<3>;       // 0x46: {d0×256+d1, d2, d3}
using TunerStatusReply = ReplyValues<5>;  // 0x70: {d0, d1, d2, d3×256+d4, d5}
using TunerInfo = ReplyValues<7>;         // 0x61: {d0 ... d6}
using TrackTime = ReplyValues<6>;         // 0x62/0x45: {d0×256+d1, d2, d3, d4, d5, d6 or 0}

// One entry of the changer's disc list: the eleven data bytes of a 0x72.
struct DiscListRecord {
    std::array<BYTE, 11> data{};
};

// The MD deck's range record of the edit requests 0x90 and 0x91: fields 2
// and 5 travel as two bytes, high first, the others as one.
struct MdRangeRecord {
    std::array<int, 9> field{};
};

// Tracks to erase: the first track and a 256-bit map in two 16-byte halves.
struct EraseList {
    BYTE first = 0;
    std::array<BYTE, 32> map{};
};

// One tuner preset as the tuner reports it: band, number, a mode byte and
// the frequency value. (The tuner object keeps its own TunerPreset, what
// the PC holds of each preset memory.)
struct TunerPresetRecord {
    int band = 0;
    int number = 0;
    int mode = 0;
    int frequency = 0;
};

// One timer program: twelve fields, each one byte on the link.
struct TimerProgram {
    int number = 0;
    int schedule = 0;
    int startWeekday = 0;
    int startHour = 0;
    int startMinute = 0;
    int endWeekday = 0;
    int endHour = 0;
    int endMinute = 0;
    int source = 0;
    int sourceDetail = 0;
    int destination = 0;
    int destinationDetail = 0;
};

// The system clock as the timer unit keeps it.
struct ClockSettings {
    static constexpr BYTE kCalendar = 0x01;    // the unit has a calendar (date) clock
    static constexpr BYTE kFormatBits = 0x3C;  // 0, 4 or 8: the clock format code x 4
    static constexpr BYTE kClockSet = 0x40;
    BYTE flags = 0;
    int year = 0;
    BYTE month = 0;
    BYTE day = 0;
    BYTE hour = 0;
    BYTE minute = 0;
    BYTE extra = 0;    // reported with the clock and sent back unchanged
    BYTE weekday = 0;  // 0 SUN to 6 SAT, 255 none
};

// The clock as the 0x63 reply and report lay it out: set flag (bit 0), year
// high, year low, month, day, hour, minute, the further byte, weekday. A
// shorter payload (the 0xD0 report's five bytes) leaves the fields it does
// not carry as they are; the flags other than the set flag stay.
inline void DecodeClockBytes(const BYTE* data, int length, ClockSettings& clock) {
    BYTE* const fields[] = {&clock.month,  &clock.day,   &clock.hour,
                            &clock.minute, &clock.extra, &clock.weekday};
    if (length >= 1) {
        clock.flags = static_cast<BYTE>((clock.flags & ~ClockSettings::kClockSet) |
                                        ((data[0] & 0x01) != 0 ? ClockSettings::kClockSet : 0));
    }
    if (length >= 3) {
        clock.year = data[1] * 256 + data[2];
    }
    for (int i = 3; i < length && i < 9; ++i) {
        *fields[i - 3] = data[i];
    }
}
