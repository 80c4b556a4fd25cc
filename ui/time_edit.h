#pragma once
// The hour:minute spin field of the clock and timer dialogs, in the display
// format of the clock record it edits (12-hour from 0, 12-hour from 12, or
// 24-hour). The arrows step the minutes, or the hours once the user has put
// the caret into them.
#include "link/device_records.h"
#include "ui/spin_edit.h"

class CTimeEdit : public CSpinEdit {
public:
    // Display formats (bits 0x3C of the record's first byte).
    static constexpr BYTE kFormatMask = 0x3C;
    static constexpr BYTE kFormat12From0 = 0;
    static constexpr BYTE kFormat12From12 = 4;
    static constexpr BYTE kFormat24 = 8;
    // Stepped parts.
    static constexpr int kMinutePart = 0;
    static constexpr int kHourPart = 1;

    CTimeEdit();

    // Keeps the record; the owner then calls UpdateText.
    void SetTime(ClockSettings record);
    // The hour and minute into the caller's record; its other fields stay.
    void GetTime(ClockSettings& record) const;
    void UpdateText();
    // Reads the typed text back. FALSE, with the time left as it was, when
    // the text names no time of day (an hour past 23 or a minute past 59).
    BOOL ParseText();
    int GetSteppedPart() const { return m_steppedPart; }

    void StepUp() override;
    void StepDown() override;

    // Where the colon of a time text is: the first ":" among its first three
    // characters, 3 when none is there, 0 for a text shorter than three.
    static int ColonPosition(const std::string& text);

private:
    void Step(int delta);
    int Format() const { return m_record.flags & kFormatMask; }

    ClockSettings m_record;
    int m_steppedPart = kMinutePart;
};
