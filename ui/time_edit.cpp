/*
 * Turns the hour and minute of a clock record into a field's text and back, and steps them for the
 * arrows. UpdateText writes m_record out and ParseText reads typed text in. Step joins the two: it
 * parses, changes the hour or the minute by the caret's place, rewrites the text and posts the
 * stepped part to the parent. SetTime only stores the record, so the text is old until UpdateText
 * runs.
 */
#include "ui/time_edit.h"

#include <cstdio>

namespace {

// A decimal number after leading blanks, up to the first non-digit; 0 when
// there are no digits.
int ReadNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    int n = 0;
    // The limit keeps a long run of digits from overflowing: the result is at most 999999, which
    // ParseText refuses as an hour.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000) {
        n = n * 10 + (text[i] - '0');
        ++i;
    }
    return n;
}

bool CharIs(const std::string& text, std::size_t at, char lower) {
    // A position past the end is simply no match, so callers may probe beyond short texts.
    return at < text.size() && (text[at] == lower || text[at] == lower - 'a' + 'A');
}

}  // namespace

CTimeEdit::CTimeEdit() {
    ClearFocusFlag();
}

void CTimeEdit::SetTime(ClockSettings record) {
    m_record = record;
}

void CTimeEdit::GetTime(ClockSettings& record) const {
    record.hour = m_record.hour;
    record.minute = m_record.minute;
}

int CTimeEdit::ColonPosition(const std::string& text) {
    if (text.size() < 3) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (text[static_cast<std::size_t>(i)] == ':') {
            return i;
        }
    }
    return 3;
}

void CTimeEdit::UpdateText() {
    const int hour = m_record.hour;
    const int minute = m_record.minute;
    char buffer[32] = "";
    switch (Format()) {
        case kFormat12From0:
        case kFormat12From12: {
            const bool pm = hour >= 12;
            int shown = pm ? hour - 12 : hour;
            if (shown == 0 && Format() == kFormat12From12) {
                shown = 12;
            }
            // Padding the hour to two places puts the colon at index 2 and the minutes at 3, where
            // Step selects them. Hour 0, minute 5 reads "12:05 AM" in the format from 12 and "
            // 0:05 AM" in the one from 0.
            std::snprintf(buffer, sizeof buffer, "%2d:%02d %s", shown, minute, pm ? "PM" : "AM");
            break;
        }
        case kFormat24:
            std::snprintf(buffer, sizeof buffer, "%2d:%02d", hour, minute);
            break;
        default:
            break;
    }
    std::string text = buffer;
    // A value out of range blanks the field and is reset to 0 in the record; the hour is checked
    // first.
    if (hour > 23) {
        m_record.hour = 0;
        text = "        ";
    } else if (minute > 59) {
        m_record.minute = 0;
        text = "        ";
    }
    SetText(text);
}

BOOL CTimeEdit::ParseText() {
    const std::string text = GetText();
    const int colon = ColonPosition(text);
    const auto c = static_cast<std::size_t>(colon);
    // A text shorter than three characters has its colon at 0, so hour and minute both read as 0.
    int hour = ReadNumber(text.substr(0, c));
    const std::size_t length = text.size();
    if (Format() == kFormat12From0) {
        // The p stands at c + 4 after a space or at c + 3 without one: " 1:30 PM" has it at index
        // 6, and hour 1 becomes 13.
        if (hour < 12 && length > c + 4 && (CharIs(text, c + 3, 'p') || CharIs(text, c + 4, 'p'))) {
            hour += 12;
        }
    } else if (Format() == kFormat12From12) {
        if (hour < 12 && length >= c + 4 &&
            (CharIs(text, c + 3, 'p') || CharIs(text, c + 4, 'p'))) {
            hour += 12;
        }
        // Twelve in the morning is hour 0.
        if (m_record.hour == 0) {
            if (text.compare(0, 2, "12") == 0 && CharIs(text, c + 4, 'a')) {
                hour = 0;
            }
        } else if (hour == 12 && length > 6 && CharIs(text, 6, 'a')) {
            hour = 0;
        }
    }
    const int minute = length > c + 2 ? ReadNumber(text.substr(c + 1, 2)) : 0;
    if (hour > 23 || minute > 59) {
        return FALSE;
    }
    m_record.hour = static_cast<BYTE>(hour);
    m_record.minute = static_cast<BYTE>(minute);
    return TRUE;
}

void CTimeEdit::Step(int delta) {
    // A step goes on from what the user typed, not from the time before it.
    ParseText();
    const std::string text = GetText();
    const int colon = ColonPosition(text);
    m_steppedPart =
        (colon <= 2 && GetSelStart() <= colon && WasFocused()) ? kHourPart : kMinutePart;
    // A failed parse keeps the old record, which may be out of range, so both values are wrapped
    // first.
    int hour = m_record.hour % 24;
    int minute = m_record.minute % 60;
    if (m_steppedPart == kHourPart) {
        // Adding 24 keeps the remainder from going negative: 0 - 1 + 24 gives 23.
        hour = (hour + delta + 24) % 24;
    } else {
        minute += delta;
        if (minute > 59) {
            minute = 0;
            hour = (hour + 1) % 24;
        } else if (minute < 0) {
            minute = 59;
            hour = (hour + 23) % 24;
        }
    }
    m_record.hour = static_cast<BYTE>(hour);
    m_record.minute = static_cast<BYTE>(minute);
    const int first = m_steppedPart == kHourPart ? 0 : 3;
    SetSel(first, first + 2);
    UpdateText();
    // Selected again because new text can drop the selection. It also keeps repeats on the same
    // part: a start of 0 lies before the colon, a start of 3 after it.
    SetSel(first, first + 2);
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 6, static_cast<WPARAM>(m_steppedPart), 0);
    }
}

void CTimeEdit::StepUp() {
    Step(1);
}

void CTimeEdit::StepDown() {
    Step(-1);
}
