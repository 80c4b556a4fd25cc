#pragma once
// The clock-setting dialogs of the timer unit: CClockDlg for a clock that
// keeps a weekday and a time, CDateClockDlg for a calendar clock (year,
// month, day and time). The main bar runs the one that fits modally on its
// stack. Each takes the clock from the timer window, lets the user change
// it and sends it back through that window on OK; an invalid value leaves
// the dialog open without a word. While open each is the application's
// active dialog, so that a quit ends it with IDCANCEL.
#include "link/device_records.h"
#include "platform/gui/bitmap_button.h"
#include "ui/date_field.h"
#include "ui/day_of_week_edit.h"
#include "ui/skinned_dialog.h"
#include "ui/time_edit.h"

class CTimerWin;

// What the two dialogs share: the skinned body dragged by the mouse, the
// bitmap buttons, the time field and the registration as active dialog.
class CClockDlgBase : public CSkinnedDialog {
public:
    static constexpr UINT kCancelId = 1070;
    static constexpr COLORREF kFieldText = 0xFFFFFF;
    static constexpr COLORREF kFieldBack = 0xB06F66;

    CTimeEdit& GetTimeField() { return m_time; }
    // The copy being edited.
    const ClockSettings& GetClock() const { return m_clock; }
    // Enter: the typed text read back; the dialog stays open.
    virtual void ApplyTypedText() = 0;

protected:
    CClockDlgBase(UINT templateId, UINT okId, CTimerWin* timer, Wnd* parent);

    // Buttons, the clock copy and the time field at rect.
    void InitCommon(const RECT& timeRect);
    // The time field's text read back and shown again.
    void ApplyTime();
    // The clock sent through the timer window; the dialog ends with IDOK.
    void SendClock();
    virtual void OnOkButton() = 0;

    void OnOK() override { ApplyTypedText(); }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnDestroy() override;
    BOOL PaintBackground(Dc* dc) override;

    ClockSettings m_clock;
    CTimeEdit m_time;

private:
    CTimerWin* m_timer;
    UINT m_okId;
    BitmapButton m_okButton;
    BitmapButton m_cancelButton;
};

class CClockDlg : public CClockDlgBase {
public:
    static constexpr UINT kTemplateId = 111;
    static constexpr UINT kOkId = 1058;
    static constexpr RECT kTimeRect{140, 50, 225, 78};
    static constexpr RECT kWeekdayRect{30, 50, 115, 78};

    explicit CClockDlg(CTimerWin* timer, Wnd* parent = nullptr);

    CDayOfWeekEdit& GetWeekdayField() { return m_weekday; }
    void ApplyTypedText() override;

protected:
    bool OnInitDialog() override;
    void OnOkButton() override;

private:
    CDayOfWeekEdit m_weekday;
};

class CDateClockDlg : public CClockDlgBase {
public:
    static constexpr UINT kTemplateId = 112;
    static constexpr UINT kOkId = 1057;
    static constexpr RECT kTimeRect{220, 60, 305, 88};
    static constexpr RECT kYearRect{35, 60, 100, 88};
    static constexpr RECT kMonthRect{110, 60, 155, 88};
    static constexpr RECT kDayRect{165, 60, 210, 88};

    explicit CDateClockDlg(CTimerWin* timer, Wnd* parent = nullptr);

    CDateField& GetYearField() { return m_year; }
    CDateField& GetMonthField() { return m_month; }
    CDateField& GetDayField() { return m_day; }
    void ApplyTypedText() override;
    // Year, month and day from the fields into the clock, the day cut to
    // the month; the day field learns year and month and all three show
    // their values.
    void ClampDay();
    // Leap years: divisible by 400, or by 4 and not by 100.
    static int DaysInMonth(int year, int month);

protected:
    bool OnInitDialog() override;
    void OnOkButton() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDateField m_year;
    CDateField m_month;
    CDateField m_day;
};
