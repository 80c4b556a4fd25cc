#pragma once
// The year, month or day spin of the calendar clock dialog. Every field
// holds all three values, so that the day field knows the month and year
// that bound it; which one it shows and steps is its mode. The year and
// month fields tell their parent of each step (WM_USER+9, wParam the mode)
// so that it can cut the day to the new month.
#include "ui/spin_edit.h"

class CDateField : public CSpinEdit {
public:
    static constexpr int kModeYear = 0;
    static constexpr int kModeMonth = 1;
    static constexpr int kModeDay = 2;
    static constexpr int kFirstYear = 1998;
    static constexpr int kLastYear = 2098;
    static constexpr UINT kMsgStepped = WM_USER + 9;

    // 0..2; any other value gives the day mode.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // Out of range, the first year.
    void SetYear(int year);
    int GetYear() const { return m_year; }
    // The low byte; out of 1..12, January.
    void SetMonth(int month);
    int GetMonth() const { return m_month; }
    // Day 1 when d is 0 or past the field's own month. Returns the days of
    // that month.
    int SetDay(int day);
    int GetDay() const { return m_day; }
    // February has 29 days in every year divisible by 4, which holds for
    // the years the field takes.
    static int DaysInMonth(int year, int month);

    // The typed text, read with "%d"; out of range it gives the first
    // year, January or day 1.
    void ParseYear();
    void ParseMonth();
    void ParseDay();
    // The value of the mode, with "%d".
    void ShowValue();

    void StepUp() override;
    void StepDown() override;

private:
    int ReadNumber(int fallback) const;
    void TellParent(int mode);

    BYTE m_day = 1;
    BYTE m_month = 1;
    int m_year = kFirstYear;
    int m_mode = kModeYear;
};
