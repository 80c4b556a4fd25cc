#pragma once
// Erases the stretch between two points A and B of the MD deck's current
// track, in four steps: the user sets A (step 0); OK fixes it and the deck
// plays on from A (1); OK or a release of the bar's knob takes B where the
// deck is (2), the user moves it; OK erases from A to B (3) and the dialog
// ends. The deck's time mode is elapsed time while the dialog is open.
#include <memory>

#include "mdedit/md_edit_dlg.h"
#include "ui/skin_part.h"

class CABPositionBar;
class CAPointWnd;
class CBPointWnd;
class CPointSettingWnd;

// A point of the MD edit protocol; its address is a place inside the
// current track.
struct MdEditPoint {
    int which = 0;  // 0 point A, 1 point B
    int cluster = 0;
    int sector = 0;  // even, 0-30
    int group = 0;   // 0-10

    bool SameAddress(const MdEditPoint& o) const {
        return cluster == o.cluster && sector == o.sector && group == o.group;
    }
};

class CABEraseDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 107;
    static constexpr UINT_PTR kPointTimer = 16;
    static constexpr UINT kPointTimerMs = 1000;
    static constexpr int kSearchBitmap = 571;
    static constexpr int kGroupsPerSecond = 86;

    // Steps.
    static constexpr int kStepSetA = 0;
    static constexpr int kStepToB = 1;
    static constexpr int kStepSetB = 2;
    static constexpr int kStepErased = 3;

    // How the active point was last changed.
    static constexpr int kChangeBar = 0;
    static constexpr int kChangeArrow = 1;
    static constexpr int kChangeKnob = 2;

    // From the child windows.
    static constexpr UINT kBarReleased = WM_USER + 4;
    static constexpr UINT kPointStep = WM_USER + 5;
    static constexpr UINT kBarDragged = WM_USER + 14;

    CABEraseDlg(int deckCode, Wnd* parent);
    ~CABEraseDlg() override;

    int GetStep() const { return m_step; }
    int GetLastChange() const { return m_lastChange; }
    int GetPosition() const { return m_position; }
    int GetGroupPosition() const { return m_groupPosition; }
    int GetTrackLength() const { return m_trackLength; }
    int GetRecordMode() const { return m_recordMode; }
    bool IsUndoPending() const { return m_undoPending; }
    const MdEditPoint& GetReportedPoint() const { return m_reported; }
    const MdEditPoint& GetCurrentPoint() const { return m_current; }
    const MdEditPoint& GetPreviousPoint() const { return m_previous; }
    CABPositionBar* GetPositionBar() const { return m_bar.get(); }
    CPointSettingWnd* GetPointWindow(int which) const;
    const CSkinPart& GetSearchButton(int forward) const { return forward ? m_forward : m_back; }

    // The sound groups one arrow step moves in a record mode: 1 stereo, 2
    // mono and LP2, 4 LP4.
    static int StepWidth(int recordMode);
    // Where an arrow step from the group position g goes, with `reported`
    // the reported point's sound-group index; -1: nowhere (back from 0).
    static int ArrowStepTarget(int g, int reported, bool forward, int recordMode);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnBarReleased(int position, int length);
    void OnBarDragged(int position, int length);
    void OnPointStep(WPARAM wParam, LPARAM lParam);
    void UpdatePointDisplay();

private:
    // The deck's play time, read once the deck has taken its time report.
    static constexpr UINT kPlayTimeRead = WM_USER + 0x120;

    void SetStep(int step);
    void OnPointReport(LPARAM key);
    void OnPlayTime();
    void SendReportedPoint();
    void RestoreTimeMode();

    CSkinPart m_back;
    CSkinPart m_forward;
    int m_trackLength = 0;
    int m_recordMode = 0;
    int m_step = kStepSetA;
    int m_lastChange = kChangeBar;
    int m_position = 0;
    int m_groupPosition = 0;
    std::unique_ptr<CABPositionBar> m_bar;
    std::unique_ptr<CAPointWnd> m_aWindow;
    std::unique_ptr<CBPointWnd> m_bWindow;
    MdEditPoint m_reported;
    MdEditPoint m_current;
    MdEditPoint m_previous;
    MdEditPoint m_first;
    bool m_undoPending = false;
    bool m_firstSaved = false;
    int m_savedTimeMode = 0;
    bool m_timeModeSaved = false;
};
