#pragma once
// What the Fade in and Fade out dialogs share: a fade on one track of the
// MD deck, whose range (an S.F Edit's MdRangeRecord) the deck rehearses while
// the dialog is open and carries out on OK. The Start Point control places
// the Rate control's 15-second window in the track, the Rate control sets
// the fade's start and end, and three curve buttons its shape; every change
// is sent to the deck at once. A change the deck refuses is taken back.
//
// Times are in 0.1 ms from the beginning of the track. The kinds are mirror
// images: the fade-in kind (0) works forward from the track's start, its
// window's reference point (the base) its left end; the fade-out kind (1)
// backward from the track's end, the base the window's right end.
#include <memory>

#include "link/device_records.h"
#include "mdedit/fade_rate_ctrl.h"
#include "mdedit/md_edit_dlg.h"
#include "mdedit/start_point_ctrl.h"
#include "ui/skin_part.h"

class CFadeDlg : public CMdEditDlg {
public:
    static constexpr int kWindowUnits = CFadeRateCtrl::kWindowUnits;  // 15 s
    static constexpr int kDefaultFade = 50000;                        // 5 s
    static constexpr int kShortestFade = 10000;                       // 1 s
    static constexpr int kStepUnits = 1000;                           // 0.1 s
    // Points the deck places itself, and the track's end.
    static constexpr int kPlacedCluster = 0xFFFE;
    static constexpr int kEndCluster = 0xFFFF;
    // The curve buttons: the code the deck takes, the Rate control's curve.
    static constexpr int kCurveCodes[3] = {2, 0, 3};
    static constexpr RECT kCurveRects[3] = {
        {42, 212, 87, 242}, {127, 212, 187, 242}, {216, 212, 266, 242}};

    // The nearest tenth of a second (half up), and the tenth below.
    static int FadeRoundTime(int t) { return CFadeRateCtrl::RoundTime(t); }
    static int FloorTime(int t) { return t / kStepUnits * kStepUnits; }

    int GetKind() const { return m_kind; }
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    int GetBase() const { return m_base; }
    int GetLength() const { return m_length; }
    int GetTrackLength() const { return m_trackLength; }
    bool IsDefault() const { return m_default; }
    const MdRangeRecord& GetRecord() const { return m_record; }
    // The checked curve button, 0-2.
    int GetCurve() const { return m_curve; }
    RECT GetCurveRect(int i) const { return m_curveButtons[i].GetRect(); }
    CFadeRateCtrl* GetRateCtrl() const { return m_rate.get(); }
    CStartPointCtrl* GetStartPointCtrl() const { return m_startPoint.get(); }

protected:
    CFadeDlg(UINT idd, int deckCode, Wnd* parent, int kind);
    ~CFadeDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { FadeOnCancel(); }
    void OnDestroy() override { FadeOnDestroy(); }
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The kinds' own steps: the range first asked for and taken from the
    // answer; the Start Point and Rate reports; the placed points back into
    // the record of an untouched dialog.
    virtual MdRangeRecord OpeningRecord(int track) const = 0;
    virtual void TakeOpeningAnswer() = 0;
    virtual void OnStartPoint(int position) = 0;
    virtual void OnRateReport(WPARAM wParam, LPARAM lParam) = 0;
    virtual void PutBackPlaceholders() = 0;
    // The Rate control's handles where start and end lie in the window.
    virtual void PlaceHandles() = 0;

    void FadeOnCancel();
    void FadeOnDestroy();
    // The Rate control's two time texts.
    void FadeShowTimes();
    // The range request with wait (busy meanwhile); the record's curve is
    // the dialog's again afterwards, whatever the answer said. Its result.
    int SendRangeWaiting();
    // A change the user made goes to the deck; one it refuses is taken back
    // to the kept record and times. The times are shown afresh either way.
    void SendChange(const MdRangeRecord& keptRecord, int keptStart, int keptEnd);
    // Times into the record's points, and a point of it as a time.
    void SetStartPoint(int t);
    void SetEndPoint(int t);
    void SetTimePoint(int field, int t);
    void SetPoint(int field, int cluster, int sector, int group);
    int TimeOfPoint(int field) const;

    int m_kind;
    bool m_default = false;
    int m_start = 0;
    int m_end = 0;
    int m_base = 0;
    int m_length = 0;
    int m_trackLength = 0;
    MdRangeRecord m_record;
    CSkinPart m_curveButtons[3];
    std::unique_ptr<CStartPointCtrl> m_startPoint;
    std::unique_ptr<CFadeRateCtrl> m_rate;
    bool m_busy = false;
    int m_recordMode = 0;
    int m_curve = 0;

private:
    void OnCurveButton(int index);
};
