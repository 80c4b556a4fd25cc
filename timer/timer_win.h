#pragma once
// The Timer Window: a bare skinned popup through which the user reads and
// sets the timer unit's programs and sees the system clock. It keeps a cache
// of the unit's state (what the unit says of itself, the program masks, the
// eight programs, the clock), answers the unit's reports and hosts the play
// view above the record view. The application creates it once, on demand,
// and keeps it until the program ends; closing only hides it.
#include <array>
#include <memory>
#include <string>

#include "link/device_records.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "timer/timer_records.h"
#include "ui/skin_part.h"

class CDeviceCmd;
class CSystemUnit;
class CTimerPlayView;
class CTimerRecView;
class CommDriver;
class ToolTip;

class CTimerWin : public Wnd {
public:
    static constexpr int kTimerAddress = 0xC2;
    // The document broadcast that tells the views to redraw.
    static constexpr LPARAM kHintTimer = 1024;
    static constexpr int kHintCodeAll = 255;
    static constexpr UINT kTextClockNotSet = 61230;
    static constexpr UINT kTextTimerActive = 61245;
    static constexpr UINT kTextCloseButton = 61272;
    static constexpr UINT kTextTimerSetButton = 63266;
    // The tops of the play and record lists in the client area (the record
    // list's below the play rows): the views stand there, the headings above.
    static constexpr int kPlayListTop = 81;
    static constexpr int kRecordListTop = 128;
    static constexpr UINT kToolClose = 1;
    static constexpr UINT kToolTimerSet = 2;
    // The placement value of section "SubWindow\Position".
    static constexpr char kPlacementSection[] = "SubWindow\\Position";
    static constexpr char kPlacementEntry[] = "Timer";
    static constexpr char kDefaultPlacement[] = "100, 100, 663, 356";
    // Heights from 1 to this are refused.
    static constexpr int kRefusedHeight = 30;

    CTimerWin();
    ~CTimerWin() override;

    // A bare popup owned by parent at the stored placement.
    bool CreateFrame(Wnd* parent, const std::string& title);
    // The record view, then the play view, each shown and placed.
    void CreateViews();
    // Offered every device notification while the window exists; takes the
    // timer unit's own.
    void OnDeviceNotify(WPARAM wParam, LPARAM lParam);
    // The notifications offered so far.
    int NotificationsSeen() const { return m_seen; }
    // A report of the timer unit (reply address 0xC2, bit 0x08 ignored)
    // whose payload waits in the link's store: all but the program-mask
    // report, which carries its data in lParam.
    static bool IsStoredTimerReport(WPARAM wParam);

    // Exchanges with the timer unit; each returns 0 or the request's negative
    // code, and on a code the cache keeps what it held.
    int ReadUnitInfo();
    int ReadMasks(TimerProgramMasks& masks, TimerProgramMasks& reversed);
    int RefreshMasks() { return ReadMasks(m_masks, m_reversedMasks); }
    int ReadProgram(TimerProgram& record, int number);
    int RefreshProgram(int number);
    // FALSE, with the record left alone, outside programs 1 to 8.
    BOOL CopyProgram(TimerProgram& record, int number) const;
    // The reversed mask 0 (ON), 1 (programmed) or 2 (active).
    void GetMask(BYTE& out, int which) const;
    BYTE GetOnMask() const { return m_masks.on; }
    BYTE GetProgrammedMask() const { return m_masks.programmed; }
    int SetProgram(const TimerProgram& program);
    int SetOnMask(BYTE mask);
    int ReadClockSettings();
    // Flag bits 0 to 6 and every clock field; the caller's bit 7 stays.
    void GetClockSettings(ClockSettings& record) const;
    int SetClockSettings(const ClockSettings& record);
    const TimerSourceConfig& GetSourceConfig() const { return m_sourceConfig; }
    const TimerUnitInfo& GetUnitInfo() const { return m_unitInfo; }
    int GetPlayRows() const { return m_unitInfo.playRows; }
    int GetRecordRows() const { return m_unitInfo.recordRows; }
    // Clears the cache and reads masks, unit information and clock.
    void ReadAll();

    // Runs the program dialog of the selected row.
    void EditProgram();
    // The program of the selected row (record rows first), 0 for none.
    int GetSelectedProgram() const;
    BOOL IsDialogOpen() const { return m_dialogOpen; }
    CTimerPlayView* GetPlayView() const { return m_playView; }
    CTimerRecView* GetRecView() const { return m_recView; }

    // The clock line over the client rectangle.
    void DrawClock(Dc* dc, const RECT& client);
    // The rectangle the window opens at, from the stored placement.
    RECT LoadPlacement();
    void SavePlacement();
    // The stored text checked against the height the rows need.
    static RECT PlacementFor(const std::string& stored, int playRows, int recordRows);
    ToolTip* GetToolTip() const { return m_toolTip.get(); }
    // The rectangle recorded last, to be saved.
    RECT GetSavedRect() const { return m_savedRect; }

    static constexpr RECT kCloseCell = {1587, 0, 1599, 12};
    static constexpr RECT kTimerSetCell = {38, 0, 70, 32};
    static constexpr POINT kTimerSetAt = {220, 15};
    static RECT CloseRectIn(const RECT& client);

protected:
    int OnCreate() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnShowWindow(bool show, UINT status) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnClockNotify(LPARAM key);
    void OnProgramMasksNotify(LPARAM bytes);
    void OnProgramNotify(LPARAM key);
    void UpdateViews();
    void StoreProgram(const TimerProgram& program);
    void DrawButton(CSkinPart& part, int pressed);
    // Pressed while the left button is held; false when the window went.
    bool TrackButton(CSkinPart& part);
    void OnTimerSetButton();
    bool AcceptsPlacement(const WINDOWPOS& pos) const;
    void RecordWindowRect();
    CommDriver* Driver() const;

    std::unique_ptr<CDeviceCmd> m_cmd;
    TimerUnitInfo m_unitInfo;
    TimerProgramMasks m_masks;
    TimerProgramMasks m_reversedMasks;
    std::array<TimerProgram, kPlayPrograms> m_playPrograms{};
    std::array<TimerProgram, kRecordPrograms> m_recordPrograms{};
    ClockSettings m_clock;
    TimerSourceConfig m_sourceConfig;
    CSystemUnit* m_systemUnit = nullptr;
    CTimerRecView* m_recView = nullptr;
    CTimerPlayView* m_playView = nullptr;
    BOOL m_dialogOpen = FALSE;
    RECT m_savedRect{};
    CSkinPart m_closeButton;
    CSkinPart m_timerSetButton;
    Bitmap m_title;
    Bitmap m_playLabel;
    Bitmap m_recordLabel;
    Font m_headerFont;
    Font m_clockFont;
    std::unique_ptr<ToolTip> m_toolTip;
    int m_seen = 0;
};
