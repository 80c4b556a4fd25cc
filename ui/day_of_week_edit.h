#pragma once
// The weekday spin field of the weekday clock and the timer recording
// programs: shows a day as an upper-case three-letter name, steps through
// the week with wrap-around, accepts a typed name in upper or lower case,
// and can hold its arrows still while the day means nothing.
#include <string>

#include "ui/spin_edit.h"

class CDayOfWeekEdit : public CSpinEdit {
public:
    static constexpr int kDays = 7;

    // The shown names (upper case) and the lower-case ones also accepted,
    // indexed by day, 0 Sunday.
    static const char* UpperName(int day);
    static const char* LowerName(int day);

    // Only the low byte is checked: one above 6 stores 0, any other value
    // is kept as it is (ShowDay then blanks a day outside the week). The
    // text stays.
    void SetDay(int day);
    int GetDay() const { return m_day; }
    // Writes the day's name; a stored day above 6 becomes 0 and shows
    // blanks.
    void ShowDay();
    // A text equal to one name sets its day; anything else (mixed case,
    // blanks) keeps the day.
    void ParseText();
    void SetEnabled(int flag) { m_enabled = flag != 0 ? 1 : 0; }
    int IsEnabled() const { return m_enabled; }

    void StepUp() override;
    void StepDown() override;

private:
    void Show(int day);

    int m_day = 0;
    int m_enabled = 1;
};
