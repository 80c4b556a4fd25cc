#pragma once
// The Divide dialog: the deck rehearses a divide of its current track at
// the play position and reports the point; the user moves it with the time
// slider (whole seconds) or the point window (its arrows step by the track's
// record mode, or onto a whole second; its fine knob by sound groups), and
// every move is answered by the deck's divide point report (0x46). A
// backward step the deck does not answer within a second (timer 16) is
// taken back by sending the previous point again. OK divides; Cancel
// abandons the rehearsal. The deck's time mode is elapsed time while the
// dialog is open.
#include <memory>

#include "mdedit/md_edit_dlg.h"

class CDividePointWnd;
class CTimeSlider;

class CDivideDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 842;
    static constexpr UINT_PTR kTimerReport = 16;
    static constexpr UINT kReportWaitMs = 1000;
    // Sound groups in a second of the deck's addresses.
    static constexpr int kGroupsPerSecond = 86;
    // How the point was last moved.
    enum Change { kBySlider = 0, kByArrow = 1, kByFineKnob = 2 };

    struct Point {
        int cluster = 0;
        int sector = 0;
        int group = 0;
        bool operator==(const Point&) const = default;
    };

    CDivideDlg(int deckCode, Wnd* parent);
    ~CDivideDlg() override;

    // An arrow's step from g (the point's groups at the last display) when
    // the deck last reported `reported`: onto g +- 1 when that is a whole
    // second, else reported +- the record mode's width; never below 0.
    static int StepTarget(int g, int reported, bool forward, int recordMode);
    static int StepWidth(int recordMode);

    const Point& GetReportedPoint() const { return m_reported; }
    const Point& GetCurrentPoint() const { return m_current; }
    int GetGroupPosition() const { return m_groupPosition; }
    int GetPosition() const { return m_position; }
    int GetTrackLength() const { return m_trackLength; }
    int GetRecordMode() const { return m_recordMode; }
    CTimeSlider* GetSlider() const { return m_slider.get(); }
    CDividePointWnd* GetPointWindow() const { return m_pointWnd.get(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSliderDragged(int position, int length);
    void OnSliderReleased(int position, int length);
    void OnPointStep(WPARAM wParam, LPARAM lParam);
    void UpdatePointDisplay();
    void SendPoint(const Point& point);
    void RestoreTimeMode();

    std::unique_ptr<CDividePointWnd> m_pointWnd;
    std::unique_ptr<CTimeSlider> m_slider;
    int m_trackLength = 0;
    int m_recordMode = 0;
    int m_position = 0;
    int m_groupPosition = 0;
    Point m_reported;
    Point m_current;
    Point m_previous;
    Point m_first;
    bool m_undoPending = false;
    bool m_firstSaved = false;
    int m_lastChange = kBySlider;
    int m_savedTimeMode = 0;
    bool m_timeModeSet = false;
};
