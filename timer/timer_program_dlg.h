#pragma once
// The program dialogs of the timer window: a play program (1 to 3, always
// daily: start, end and source) and a record program (4 to 8: schedule,
// weekdays, times, source, destination and recording mode). The window runs
// one modally for the selected row and does not use its result; Memory
// checks the entries, sends the program (0xD4) and closes, Cancel closes
// without sending. While open a dialog is the application's active dialog,
// so a change of the system's function (0xC870) or a quit cancels it.
#include <string>
#include <vector>

#include "link/device_records.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/font.h"
#include "ui/day_of_week_edit.h"
#include "ui/drop_down_edit2.h"
#include "ui/drop_down_edit4.h"
#include "ui/drop_down_edit5.h"
#include "ui/menu_drop_down_edit.h"
#include "ui/skinned_dialog.h"
#include "ui/time_edit.h"

class CTimerWin;
struct TimerSourceConfig;

// What the two dialogs share: the time fields with the end following the
// start, the source drop-down with the tuner presets, the tape deck's
// configuration, Memory's checks and the skinned look.
class CTimerProgramDlg : public CSkinnedDialog {
public:
    static constexpr UINT kNotifyFunction = 0xC870;
    static constexpr UINT kTextSameTimes = 61231;
    static constexpr UINT kTextNoSource = 61232;
    static constexpr int kValid = 1;
    static constexpr int kSameTimes = 11;
    static constexpr int kNoSource = 12;
    static constexpr int kTapeAddress = 0xA4;

    CTimerProgramDlg(UINT templateId, UINT memoryId, CTimerWin* window, int program);
    ~CTimerProgramDlg() override;

    // The program being edited, as Memory sends it.
    const TimerProgram& GetProgram() const { return m_program; }
    CTimeEdit& GetStartField() { return m_start; }
    CTimeEdit& GetEndField() { return m_end; }
    CMenuDropDownEdit& GetSourceField() { return m_source; }
    // The source menu's items, in order.
    const std::vector<std::string>& GetSourceItems() const { return m_sourceItems; }
    // Memory (1043 or 1044): checks, builds and sends the program, closes.
    virtual void OnMemory() = 0;
    // Enter: the typed times read back and the end-follows-start step.
    void OnOK() override;

    // Source detail of a tuner preset: band x 32 + preset number.
    static int PresetDetail(int band, int preset) { return band * 32 + preset; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    BOOL PaintBackground(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The row (1-based) in its view.
    int Row() const { return m_program.number - FirstProgram() + 1; }
    virtual int FirstProgram() const = 0;
    virtual UINT MemoryId() const = 0;
    virtual int BankCaptionTop() const = 0;
    // More than one program of the dialog's kind: the bank caption is drawn.
    virtual bool HasBanks() const = 0;
    // A weekday field parsed back on Enter; the record dialog's.
    virtual void ParseWeekdays() {}
    // After the end-follows-start step.
    virtual void AfterTimesChanged() {}

    // The Memory and Cancel bitmap buttons.
    void SetupButtons();
    // "TUNER" (the tuner's band, no preset) or a chosen preset as the source.
    void TakeTunerSource(const std::string& text);
    // The stored times into the program, sent; the dialog closes.
    void SendProgram();
    // The cached program when programmed, else one with zero fields.
    void LoadProgram();
    void CreateTimeFields(const RECT& start, const RECT& end);
    void CreateSourceField(const RECT& rect);
    void AddSourceItem(const std::string& text);
    // One item per station preset, FM, AM, MW, SW and LW.
    void AddTunerPresets();
    // The tuner source text of a detail; a preset's item becomes the chosen one.
    std::string TunerSourceText(int detail);
    // The chosen menu index's preset detail, or -1 when it is no preset.
    int ChosenPresetDetail() const;
    // The tape deck unit is there (presence flag 0x08).
    static bool TapePresent();
    // A double tape deck (0xA4, status 0x22); a failed read is a single deck.
    bool TapeIsDouble();
    // Both fields' typed texts read back; an end that differs from the
    // stored one no longer follows the start.
    void TakeTypedTimes();
    // The steps shared by WM_USER+6 and Enter; notify is false for Enter.
    void FollowStart(bool notify, WPARAM stepped);
    // The times stored and the text shown once more; times are then taken.
    void StoreTimes();
    // 11 for equal start and end, 12 for no source, else 1.
    int ValidateTimesAndSource() const;
    // Shows a check's message; TRUE for a valid program.
    BOOL ShowCheck(int code) const;
    const TimerSourceConfig& Config() const;

    CTimerWin* m_window;
    TimerProgram m_program;
    BOOL m_programmed = FALSE;
    BYTE m_programmedMask = 0;
    ClockSettings m_startClock;
    ClockSettings m_endClock;
    int m_startHour = 0;
    int m_startMinute = 0;
    int m_endHour = 0;
    int m_endMinute = 0;
    // Set once the end time was changed itself: it no longer follows.
    BOOL m_endSetApart = FALSE;
    WPARAM m_lastStepped = 0;
    int m_firstPreset = 0;
    int m_afterPreset = 0;
    std::vector<int> m_presetDetails;
    std::vector<std::string> m_sourceItems;
    int m_tapeDouble = -1;  // -1 not read yet
    Font m_font;
    CTimeEdit m_start;
    CTimeEdit m_end;
    CMenuDropDownEdit m_source;
    BitmapButton m_memoryButton;
    BitmapButton m_cancelButton;
};

class CTimerPlayDlg : public CTimerProgramDlg {
public:
    static constexpr UINT kTemplateId = 109;
    static constexpr UINT kMemoryId = 1043;

    CTimerPlayDlg(CTimerWin* window, int program);

    // The source field's text of a program's source and detail.
    std::string GetSourceText(int source, int detail);
    int Validate() const { return ValidateTimesAndSource(); }
    void OnMemory() override;

protected:
    bool OnInitDialog() override;
    int FirstProgram() const override { return 1; }
    UINT MemoryId() const override { return kMemoryId; }
    int BankCaptionTop() const override { return 38; }
    bool HasBanks() const override;

private:
    void BuildSourceMenu();
};

class CTimerRecDlg : public CTimerProgramDlg {
public:
    static constexpr UINT kTemplateId = 110;
    static constexpr UINT kMemoryId = 1044;
    static constexpr int kNoSchedule = 10;
    static constexpr int kNoDestination = 13;
    static constexpr int kNoRecMode = 14;

    CTimerRecDlg(CTimerWin* window, int program);

    // The weekday text of a schedule for the start (0) or end (1) weekday:
    // blanks for DAILY; a stored weekday outside the week becomes SUN.
    std::string GetWeekdayText(int schedule, int which);
    // The mode text after a destination choice: blanks for TAPE.
    std::string GetRecModeText() const;
    // The source (0, 7) or destination (4, 5) text of a program's code.
    std::string GetProgramText(int code, int detail);
    int Validate();
    void OnMemory() override;

    CDropDownEdit2& GetScheduleField() { return m_schedule; }
    CDayOfWeekEdit& GetStartDayField() { return m_startDay; }
    CDayOfWeekEdit& GetEndDayField() { return m_endDay; }
    CDropDownEdit4& GetDestinationField() { return m_destination; }
    CDropDownEdit5& GetRecModeField() { return m_recMode; }
    const std::vector<std::string>& GetDestinationItems() const { return m_destinationItems; }
    const std::vector<std::string>& GetRecModeItems() const { return m_recModeItems; }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int FirstProgram() const override { return 4; }
    UINT MemoryId() const override { return kMemoryId; }
    int BankCaptionTop() const override { return 40; }
    bool HasBanks() const override;
    void ParseWeekdays() override;
    void AfterTimesChanged() override;

private:
    void BuildScheduleMenu();
    void BuildSourceMenu();
    void BuildDestinationMenu();
    // 0 at initialisation, 1 after a destination choice.
    void BuildRecModeMenu(int mode);
    void AddDestinationItem(const std::string& text);

    CDropDownEdit2 m_schedule;
    CDayOfWeekEdit m_startDay;
    CDayOfWeekEdit m_endDay;
    CDropDownEdit4 m_destination;
    CDropDownEdit5 m_recMode;
    std::vector<std::string> m_destinationItems;
    std::vector<std::string> m_recModeItems;
};
