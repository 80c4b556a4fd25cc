/*
 * Keeps a day index and its three-letter name in step for a spin field. The step methods and
 * ShowDay write the name of the stored index through Show, and ParseText goes the other way, from
 * text to index. SetDay changes the index alone, so the new day appears only after ShowDay.
 */
#include "ui/day_of_week_edit.h"

#include <array>

namespace {

constexpr std::array<const char*, CDayOfWeekEdit::kDays> kUpper{"SUN", "MON", "TUE", "WED",
                                                                "THU", "FRI", "SAT"};
constexpr std::array<const char*, CDayOfWeekEdit::kDays> kLower{"sun", "mon", "tue", "wed",
                                                                "thu", "fri", "sat"};

}  // namespace

const char* CDayOfWeekEdit::UpperName(int day) {
    return day >= 0 && day < kDays ? kUpper[static_cast<std::size_t>(day)] : "";
}

const char* CDayOfWeekEdit::LowerName(int day) {
    return day >= 0 && day < kDays ? kLower[static_cast<std::size_t>(day)] : "";
}

void CDayOfWeekEdit::SetDay(int day) {
    // 7 is stored as 0, while 256 has the low byte 0 and is stored whole, for ShowDay to blank.
    m_day = (day & 0xFF) > 6 ? 0 : day;
}

void CDayOfWeekEdit::Show(int day) {
    SetText(UpperName(day));
    UpdateInnerEdit();
}

void CDayOfWeekEdit::ShowDay() {
    if (m_day < 0 || m_day >= kDays) {
        m_day = 0;
        SetText("        ");
        UpdateInnerEdit();
        return;
    }
    Show(m_day);
}

void CDayOfWeekEdit::ParseText() {
    const std::string text = GetText();
    for (int day = 0; day < kDays; ++day) {
        if (text == UpperName(day) || text == LowerName(day)) {
            m_day = day;
            return;
        }
    }
}

void CDayOfWeekEdit::StepUp() {
    if (m_enabled != 1) {
        return;
    }
    // 6 wraps to 0, and an index beyond the week also comes back to 0.
    m_day = m_day >= kDays - 1 ? 0 : m_day + 1;
    Show(m_day);
}

void CDayOfWeekEdit::StepDown() {
    if (m_enabled != 1) {
        return;
    }
    m_day = m_day <= 0 ? kDays - 1 : m_day - 1;
    Show(m_day);
}
