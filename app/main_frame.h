#pragma once
// The program's top-level window: a bar without caption or menu, docked
// across the work area, holding the main bar view. It receives the device
// notifications of the link driver and of the PC-side sources and hands each
// to the active dialog and to the device objects in a fixed order; it turns
// the quit and end-dialog requests into actions, relays the PC sources' step
// timers and passes device changes on.
#include <memory>

#include "platform/gui/rgn.h"
#include "platform/gui/wnd.h"

class COrvalisView;
class CSleepInhibitor;
class QCloseEvent;
class QEvent;

class CMainFrame : public Wnd {
public:
    static constexpr int kBarHeight = 30;
    static constexpr int kBarHeightWithToolBar = 68;
    static constexpr UINT kMsgToDialog = WM_USER + 3;
    static constexpr UINT kMsgQuit = WM_USER + 13;
    static constexpr UINT kMsgEndDialog = WM_USER + 15;
    // The report 0xC0 of bus address 0x02 with the data byte 0x70.
    static constexpr WPARAM kNoRelCode = 0x02C0;
    static constexpr LPARAM kNoRelData = 0x70;
    static constexpr WPARAM kTimerProgramMask = 0xCAD2;
    // Step timers of the PC CD-ROM drive and the music-file deck.
    static constexpr UINT_PTR kPcCdTimerFirst = 0x800;
    static constexpr UINT_PTR kFileDeckTimerFirst = 0x810;
    static constexpr WPARAM kPowerQuerySuspend = 0;
    static constexpr LRESULT kBroadcastQueryDeny = 0x424D5144;
    static constexpr UINT kScClose = 0xF060;

    CMainFrame();
    ~CMainFrame() override;

    // Creates the bar hidden, at the docked extent and the bar's y.
    bool CreateFrame();
    // The bar's rectangle for a work area: docked extent, the bar's y, the
    // height for the tool bar flag.
    static RECT DockedRect(const RECT& workArea, int y);

    // Forces a proposed rectangle to the docked extent, within the screen's
    // top and the work area's bottom.
    void OnMoving(UINT edge, RECT* rect);
    BOOL OnQueryEndSession();
    // Restoring from the minimised state; TRUE allows it.
    BOOL OnQueryOpen();
    void OnSettingChange();
    void OnDisplayChange();
    void OnSysCommand(UINT command, LPARAM lParam);
    // A maximise or any change to at least the work area's size is refused.
    bool OnWindowPosChanging(int cx, int cy);
    void OnDeviceChange(WPARAM event, LPARAM data);
    void DropTimerNotification(LPARAM key);

    COrvalisView* GetView() const { return m_view.get(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnMove(int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnClose() override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void DispatchNotification(WPARAM wParam, LPARAM lParam);
    void MinimiseComponentWindows();
    void ApplyRegion(int cx);

    Rgn m_region;
    std::unique_ptr<COrvalisView> m_view;
    std::unique_ptr<CSleepInhibitor> m_inhibitor;
    bool m_minimised = false;
    bool m_closing = false;
};
