/*
 * Edits a copy of the unit's clock, m_clock, in one of two dialogs built on a common base.
 * InitCommon fills the copy and makes the time field, so it has to run before the derived dialogs
 * make their own fields from that copy. On OK the typed text goes into the fields, the fields go
 * into m_clock, and the ranges are tested before SendClock passes the copy on. Enter stops after
 * reading the text back, although the date already reaches m_clock then through ClampDay.
 */
#include "timer/clock_dlg.h"

#include "platform/gui/dc.h"
#include "timer/timer_win.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {

constexpr UINT kOkNormal = 444;
constexpr UINT kOkPressed = 443;
constexpr UINT kCancelNormal = 435;
constexpr UINT kCancelPressed = 436;
constexpr BYTE kNoWeekday = 255;

}  // namespace

// ---------------------------------------------------------------------------
// What both dialogs share.

CClockDlgBase::CClockDlgBase(UINT templateId, UINT okId, CTimerWin* timer, Wnd* parent)
    : CSkinnedDialog(templateId, parent), m_timer(timer), m_okId(okId) {
    BindControl(okId, &m_okButton);
    BindControl(kCancelId, &m_cancelButton);
}

// Runs after the base class has initialised the dialog. Without a timer window m_clock keeps its
// initial content.
void CClockDlgBase::InitCommon(const RECT& timeRect) {
    m_okButton.LoadBitmaps(kOkNormal, kOkPressed);
    m_okButton.SizeToContent();
    m_cancelButton.LoadBitmaps(kCancelNormal, kCancelPressed);
    m_cancelButton.SizeToContent();
    if (m_timer != nullptr) {
        // The clock as the unit has it now; the window's copy may be minutes
        // old, and is used only when the unit does not answer.
        m_timer->ReadClockSettings();
        m_timer->GetClockSettings(m_clock);
    }
    m_time.Create(timeRect, this, kFieldText, kFieldBack);
    m_time.SetTime(m_clock);
    m_time.ShowWindow(SW_SHOW);
    // Notifications and a quit reach the dialog while it is open.
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
    }
}

// Only the field changes here: m_clock gets the hour and minute later, when the OK handlers call
// GetTime.
void CClockDlgBase::ApplyTime() {
    m_time.ParseText();
    m_time.UpdateText();
}

void CClockDlgBase::SendClock() {
    if (m_timer != nullptr) {
        m_timer->SetClockSettings(m_clock);
    }
    EndDialog(IDOK);
}

// The OK button carries its own id, m_okId, so a click on it sends the clock while OnOK only reads
// the text back.
bool CClockDlgBase::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != BN_CLICKED) {
        return false;
    }
    if (LOWORD(wParam) == m_okId) {
        OnOkButton();
        return true;
    }
    if (LOWORD(wParam) == kCancelId) {
        EndDialog(IDCANCEL);
        return true;
    }
    return false;
}

void CClockDlgBase::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}

void CClockDlgBase::OnDestroy() {
    CSkinnedDialog::OnDestroy();
    // Another dialog may have registered itself since, and its registration must survive this
    // window.
    if (CUiApp* app = GetUiApp(); app && app->GetActiveDialog() == this) {
        app->SetActiveDialog(nullptr);
    }
}

BOOL CClockDlgBase::PaintBackground(Dc* dc) {
    return DrawDialogBackground(this, dc);
}

// ---------------------------------------------------------------------------
// The weekday clock.

CClockDlg::CClockDlg(CTimerWin* timer, Wnd* parent)
    : CClockDlgBase(kTemplateId, kOkId, timer, parent) {}

bool CClockDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    InitCommon(kTimeRect);
    m_weekday.Create(kWeekdayRect, this, kFieldText, kFieldBack);
    m_weekday.SetDay(m_clock.weekday);
    m_weekday.ShowWindow(SW_SHOW);
    m_time.UpdateText();
    m_weekday.ShowDay();
    // The end position is exclusive, so characters 3 and 4, counted from 0, are selected. This
    // follows UpdateText because setting the text would drop the selection.
    m_time.SetSel(3, 5);
    return false;
}

void CClockDlg::ApplyTypedText() {
    ApplyTime();
    m_weekday.ParseText();
    m_weekday.ShowDay();
}

void CClockDlg::OnOkButton() {
    ApplyTypedText();
    m_time.GetTime(m_clock);
    const int weekday = m_weekday.GetDay();
    // Weekdays run from 0 to 6. A value over a limit returns before SendClock, so the dialog stays
    // open and nothing is sent.
    if (weekday > 6 || m_clock.hour > 23 || m_clock.minute > 59) {
        return;
    }
    m_clock.weekday = static_cast<BYTE>(weekday);
    SendClock();
}

// ---------------------------------------------------------------------------
// The calendar clock.

CDateClockDlg::CDateClockDlg(CTimerWin* timer, Wnd* parent)
    : CClockDlgBase(kTemplateId, kOkId, timer, parent) {}

bool CDateClockDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    InitCommon(kTimeRect);
    m_year.Create(kYearRect, this, kFieldText, kFieldBack);
    m_year.SetMode(CDateField::kModeYear);
    m_year.SetYear(m_clock.year);
    m_month.Create(kMonthRect, this, kFieldText, kFieldBack);
    m_month.SetMode(CDateField::kModeMonth);
    m_month.SetMonth(m_clock.month);
    m_day.Create(kDayRect, this, kFieldText, kFieldBack);
    m_day.SetMode(CDateField::kModeDay);
    // Checked against the field's own January 1998 until the first
    // ClampDay, so any day up to 31 stays as the unit gave it.
    m_day.SetDay(m_clock.day);
    for (CDateField* field : {&m_year, &m_month, &m_day}) {
        field->ShowWindow(SW_SHOW);
        field->ShowValue();
    }
    m_time.UpdateText();
    m_time.SetSel(3, 5);
    return false;
}

void CDateClockDlg::ApplyTypedText() {
    m_year.ParseYear();
    m_year.ShowValue();
    m_month.ParseMonth();
    m_month.ShowValue();
    m_day.ParseDay();
    m_day.ShowValue();
    ApplyTime();
    // Comes last because it needs the year and month already parsed: 31 typed with February 2023
    // becomes 28.
    ClampDay();
}

// February has 29 days in 2000 and 2024 and 28 in 1900 and 2023; the other months come from
// CDateField.
int CDateClockDlg::DaysInMonth(int year, int month) {
    if (month == 2) {
        const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
        return leap ? 29 : 28;
    }
    return CDateField::DaysInMonth(year, month);
}

void CDateClockDlg::ClampDay() {
    m_clock.year = m_year.GetYear();
    m_clock.month = static_cast<BYTE>(m_month.GetMonth());
    const int days = DaysInMonth(m_clock.year, m_clock.month);
    m_clock.day = static_cast<BYTE>(m_day.GetDay() > days ? days : m_day.GetDay());
    // Year and month go in before the day, since the field checks a day against the month it holds
    // and would otherwise test 31 against the old one.
    m_day.SetYear(m_clock.year);
    m_day.SetMonth(m_clock.month);
    m_day.SetDay(m_clock.day);
    m_year.ShowValue();
    m_month.ShowValue();
    m_day.ShowValue();
}

void CDateClockDlg::OnOkButton() {
    ApplyTypedText();
    m_time.GetTime(m_clock);
    const int year = m_clock.year;
    const int month = m_clock.month;
    if (year < CDateField::kFirstYear || year > CDateField::kLastYear || month < 1 || month > 12 ||
        m_clock.day < 1 || m_clock.day > DaysInMonth(year, month) || m_clock.hour > 23 ||
        m_clock.minute > 59) {
        return;
    }
    // The unit derives the weekday from the date.
    m_clock.weekday = kNoWeekday;
    SendClock();
}

LRESULT CDateClockDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CDateField::kMsgStepped) {
        // Stepping one field can leave the day past the end of the month: from 31 January 2024 a
        // step to February gives 29. The message still goes on to the base class.
        ClampDay();
    }
    return CClockDlgBase::WindowProc(message, wParam, lParam);
}
