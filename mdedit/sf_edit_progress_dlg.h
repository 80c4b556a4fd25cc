#pragma once
// The S.F Edit progress box: follows MD deck A's S.F Edit (a fade or a level
// shift) in percent until the deck reports its end (0xFF) or a failure
// (0xFE), or says nothing new for ten seconds, when it cancels the edit.
// The watchdog is timer 15 of the main bar's view, which relays it to the
// active dialog (the box's own timer where there is no main bar). The box
// shows no button and ignores Enter and Esc; it always ends with IDCANCEL.
#include "mdedit/md_edit_dlg.h"

class ProgressCtrl;

class CSFEditProgressDlg : public CMdEditDlg {
public:
    static constexpr UINT IDD = 117;
    static constexpr UINT kProgressId = 1071;
    static constexpr UINT_PTR kWatchdogTimer = 15;
    static constexpr UINT kWatchdogMs = 10000;
    static constexpr WPARAM kProgressReport = 0xB891;
    static constexpr int kDone = 0xFF;
    static constexpr int kFailed = 0xFE;
    static constexpr UINT kTextFailed = 61330;
    static constexpr UINT kTextSilent = 61281;

    explicit CSFEditProgressDlg(Wnd* parent);

    int GetPercent() const { return m_percent; }
    ProgressCtrl* GetProgressBar() const;

protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnDeviceNotify(WPARAM code, LPARAM lParam) override;
    bool PreTranslateKey(UINT message, UINT vk) override;

private:
    // (Re)starts or stops the watchdog where it runs.
    void ArmWatchdog();
    void StopWatchdog();
    Wnd* TimerOwner();

    Font m_font;
    RECT m_upperRect{};
    RECT m_lowerRect{};
    int m_percent = 0;
    bool m_closing = false;
};
