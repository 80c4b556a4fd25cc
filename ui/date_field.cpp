/*
 * Keeps a year, month and day within range and steps the one the mode selects, wrapping at both
 * ends. The day's limit comes from the stored year and month, so those are set or parsed before
 * the day. Steps start from the stored value, not the text, so typed text has to be parsed first
 * or ShowValue overwrites it.
 */
#include "ui/date_field.h"

#include <cstdio>
#include <string>

void CDateField::SetMode(int mode) {
    m_mode = mode >= kModeYear && mode <= kModeDay ? mode : kModeDay;
}

void CDateField::SetYear(int year) {
    m_year = year >= kFirstYear && year <= kLastYear ? year : kFirstYear;
}

void CDateField::SetMonth(int month) {
    const int low = month & 0xFF;
    m_month = static_cast<BYTE>(low >= 1 && low <= 12 ? low : 1);
}

int CDateField::SetDay(int day) {
    const int days = DaysInMonth(m_year, m_month);
    // A day past the end becomes 1, not the last day: 31 in April stores 1 and returns 30.
    m_day = static_cast<BYTE>(day >= 1 && day <= days ? day : 1);
    return days;
}

int CDateField::DaysInMonth(int year, int month) {
    switch (month) {
        case 2:
            return year % 4 == 0 ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

int CDateField::ReadNumber(int fallback) const {
    const std::string text = GetText();
    int value = 0;
    // Reads a leading number, so "12x" gives 12; text without one gives the fallback. The parsers
    // pass 0, which is out of range for all three values.
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : fallback;
}

void CDateField::ParseYear() {
    SetYear(ReadNumber(0));
}

void CDateField::ParseMonth() {
    const int month = ReadNumber(0);
    // Checks the whole number, unlike SetMonth, which keeps the low byte: 258 gives 1 here but
    // would be 2 there.
    m_month = static_cast<BYTE>(month >= 1 && month <= 12 ? month : 1);
}

void CDateField::ParseDay() {
    const int day = ReadNumber(0);
    m_day = static_cast<BYTE>(day >= 1 && day <= DaysInMonth(m_year, m_month) ? day : 1);
}

void CDateField::ShowValue() {
    int value = m_day;
    if (m_mode == kModeYear) {
        value = m_year;
    } else if (m_mode == kModeMonth) {
        value = m_month;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    SetText(buffer);
    UpdateInnerEdit();
}

void CDateField::TellParent(int mode) {
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(kMsgStepped, static_cast<WPARAM>(mode), 0);
    }
}

void CDateField::StepUp() {
    switch (m_mode) {
        case kModeYear:
            // Wraps from 2098 to 1998.
            m_year = m_year >= kLastYear ? kFirstYear : m_year + 1;
            TellParent(kModeYear);
            break;
        case kModeMonth:
            TellParent(kModeMonth);
            m_month = static_cast<BYTE>(m_month >= 12 ? 1 : m_month + 1);
            break;
        default:
            // The >= also catches a day left over from a longer month: 31 in April steps to 1.
            m_day = static_cast<BYTE>(m_day >= DaysInMonth(m_year, m_month) ? 1 : m_day + 1);
            break;
    }
    ShowValue();
}

void CDateField::StepDown() {
    switch (m_mode) {
        case kModeYear:
            m_year = m_year <= kFirstYear ? kLastYear : m_year - 1;
            TellParent(kModeYear);
            break;
        case kModeMonth:
            m_month = static_cast<BYTE>(m_month <= 1 ? 12 : m_month - 1);
            TellParent(kModeMonth);
            break;
        default:
            // Below day 1 comes the month's last day, 29 for February 2000.
            m_day = static_cast<BYTE>(m_day <= 1 ? DaysInMonth(m_year, m_month) : m_day - 1);
            break;
    }
    ShowValue();
}
