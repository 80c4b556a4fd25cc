/*
 * Runs the main bar: a pop-up that spans the work area from m_winOffset to the right edge and can
 * be moved up and down. It holds the COrvalisView, hides and brings back component windows as it
 * is minimised and restored, and hands timer ticks, device changes and notifications on to the
 * document, the driver and the open windows. Qt's state and close events are turned into calls of
 * the message-style handlers that WindowProc also uses. A user's close is checked in OnSysCommand
 * first; OnClose does the final step, once.
 */
#include "app/main_frame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/sleep_inhibitor.h"
#include "app/splash_wnd.h"
#include "link/comm_driver.h"
#include "link/event_store.h"
#include "model/audio_file_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "platform/devices/device_change.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/shell.h"
#include "timer/timer_win.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace {

// "NO RELキーを受信しました。" (NO REL key received) in code page 932.
const std::string kNoRelText =
    "NO REL\x83\x4c\x81\x5b\x82\xf0\x8e\xf3\x90\x4d\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// The bar's own corner: a rounded block under the first row when the tool
// bar shows.
constexpr int kRegionBlockWidth = 400;
constexpr int kRegionEllipseW = 8;
constexpr int kRegionEllipseH = 6;

// Dereferences without a test, so callers check GetApp() first, as OnMove does.
COrvalisApp& App() {
    return *GetApp();
}

int BarHeight() {
    return GetApp() != nullptr && GetApp()->m_toolBar != 0 ? CMainFrame::kBarHeightWithToolBar
                                                           : CMainFrame::kBarHeight;
}

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    dev::RemoveDeviceChangeWindow(GetSafeHwnd());
}

// With a work area from 0 to 1920, an offset of 10 and y = 200 this gives left 10, top 200, right
// 1920. The bottom follows from BarHeight(), so it changes with the tool bar setting.
RECT CMainFrame::DockedRect(const RECT& workArea, int y) {
    const int offset = GetApp() != nullptr ? GetApp()->m_winOffset : 0;
    const int left = workArea.left + offset;
    return {left, y, workArea.right, y + BarHeight()};
}

bool CMainFrame::CreateFrame() {
    const int y = GetApp() != nullptr ? GetApp()->m_barY : 0;
    const RECT rect = DockedRect(gui::GetWorkArea(), y);
    SetBackgroundColor(COrvalisApp::kSkinGrey);
    // A pop-up with a system menu and a minimise box; no caption, no menu,
    // no client edge.
    if (!Create(nullptr, rect, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, "Tessaly")) {
        return false;
    }
    // m_view stays null until the window exists, which is why the handlers that use it test it
    // first.
    m_view = std::make_unique<COrvalisView>();
    return m_view->CreateView(this);
}

int CMainFrame::OnCreate() {
    dev::AddDeviceChangeWindow(GetSafeHwnd());
    m_inhibitor = std::make_unique<CSleepInhibitor>();
    m_inhibitor->Take();
    CSplashWnd::ShowSplash(this);
    return 0;
}

void CMainFrame::OnMove(int x, int y) {
    Wnd::OnMove(x, y);
    // A minimised window's position must not end up in m_barY.
    if (m_minimised || GetApp() == nullptr) {
        return;
    }
    // Only vertical moves: anything else is put back on the docked extent.
    RECT r;
    GetWindowRect(&r);
    // Runs a copy through OnMoving's rules. If they change it, the window is moved there and
    // nothing is stored yet; the position is saved when a move needs no correction.
    RECT docked = r;
    OnMoving(0, &docked);
    if (docked.left != r.left || docked.top != r.top || docked.right != r.right) {
        MoveWindow(docked.left, docked.top, docked.right - docked.left, r.bottom - r.top);
        return;
    }
    App().m_barX = 0;
    App().m_barY = r.top;
}

// Edits the proposed rectangle in place: the sides come from DockedRect, the height stays. With a
// height of 100, a top of -20 becomes 0 to 100; with a work area ending at 1040, 980 to 1080
// becomes 940 to 1040.
void CMainFrame::OnMoving(UINT, RECT* rect) {
    const RECT work = gui::GetWorkArea();
    const int height = rect->bottom - rect->top;
    const RECT docked = DockedRect(work, rect->top);
    rect->left = docked.left;
    rect->right = docked.right;
    if (rect->top < 0) {
        rect->top = 0;
        rect->bottom = height;
    }
    if (rect->bottom > work.bottom) {
        rect->bottom = work.bottom;
        rect->top = work.bottom - height;
    }
}

BOOL CMainFrame::OnQueryEndSession() {
    // The document has no file that could refuse; the program closes in order.
    PostMessage(WM_CLOSE);
    return TRUE;
}

// Undoes MinimiseComponentWindows on restore. The remembered window is shown if it still exists
// and is still marked hidden; the note is cleared in either case, so it can't act on a later
// restore.
BOOL CMainFrame::OnQueryOpen() {
    COrvalisApp* app = GetApp();
    if (app != nullptr && m_view != nullptr) {
        CDiscWinBase* remembered = nullptr;
        if (m_view->m_hiddenWindow == COrvalisView::kHiddenSubWindow) {
            remembered = app->m_pSubWindow;
        } else if (m_view->m_hiddenWindow == COrvalisView::kHiddenRecWindow) {
            remembered = app->m_pRecWindow;
        }
        if (remembered != nullptr && remembered->GetSafeHwnd() && remembered->IsViewHidden() == 1) {
            remembered->ShowWindow(SW_SHOW);
            remembered->SetViewHidden(0);
        }
        m_view->m_hiddenWindow = COrvalisView::kHiddenNone;
    }
    return TRUE;
}

void CMainFrame::OnSettingChange() {
    RECT r;
    GetWindowRect(&r);
    const RECT docked = DockedRect(gui::GetWorkArea(), r.top);
    SetWindowPos(ZOrder::kNone, docked.left, r.top, docked.right - docked.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    if (m_view) {
        m_view->RelayoutParts();
    }
}

void CMainFrame::OnDisplayChange() {
    RECT r;
    GetWindowRect(&r);
    const RECT docked = DockedRect(gui::GetWorkArea(), r.top);
    MoveWindow(docked.left, r.top, docked.right - docked.left, r.bottom - r.top, false);
    if (m_view) {
        m_view->RelayoutParts();
        m_view->Invalidate(true);
    }
}

void CMainFrame::MinimiseComponentWindows() {
    COrvalisApp* app = GetApp();
    if (app == nullptr || m_view == nullptr) {
        return;
    }
    const std::pair<CDiscWinBase*, int> frames[] = {
        {app->m_pSubWindow, COrvalisView::kHiddenSubWindow},
        {app->m_pRecWindow, COrvalisView::kHiddenRecWindow},
    };
    for (const auto& [frame, which] : frames) {
        // Windows already hidden are skipped, so a restore doesn't bring up one that wasn't hidden
        // here.
        if (frame != nullptr && frame->GetSafeHwnd() && frame->IsViewHidden() == 0) {
            m_view->m_hiddenWindow = which;
            frame->ShowWindow(SW_HIDE);
            frame->SetViewHidden(1);
        }
    }
}

void CMainFrame::ApplyRegion(int cx) {
    if (GetApp() == nullptr || (GetApp()->m_options & 1) == 0) {
        return;
    }
    if (GetApp()->m_toolBar != 0) {
        Rgn row;
        row.CreateRectRgn(0, 0, cx, kBarHeight);
        Rgn block;
        block.CreateRoundRectRgn(0, 0, kRegionBlockWidth, kBarHeightWithToolBar, kRegionEllipseW,
                                 kRegionEllipseH);
        // CombineRgn needs an existing region as its target, so an empty one is made first. The
        // result is the full-width first row joined with a block 400 wide that reaches down over
        // the tool bar.
        m_region.CreateRectRgn(0, 0, 0, 0);
        m_region.CombineRgn(&row, &block, RGN_OR);
        SetWindowRgn(&m_region, true);
    } else {
        SetWindowRgn(nullptr, true);
    }
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // Returns before the layout: changeEvent passes 0 by 0 with a minimise, and the view would
    // shrink to nothing.
    if (type == SIZE_MINIMIZED) {
        MinimiseComponentWindows();
        return;
    }
    if (m_view) {
        m_view->MoveWindow(0, 0, cx, cy);
    }
    ApplyRegion(cx);
}

void CMainFrame::changeEvent(QEvent* e) {
    Wnd::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMaximized()) {
        // The bar is never maximised: back to its docked size.
        const RECT work = gui::GetWorkArea();
        OnWindowPosChanging(work.right - work.left, work.bottom - work.top);
        return;
    }
    const bool minimised = isMinimized();
    // m_minimised holds the last known state, so a change acts once and other window state events
    // in between do nothing.
    if (minimised && !m_minimised) {
        m_minimised = true;
        OnSize(SIZE_MINIMIZED, 0, 0);
    } else if (!minimised && m_minimised) {
        m_minimised = false;
        OnQueryOpen();
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (e->spontaneous()) {
        // The desktop's close of the window is the system menu's Close.
        e->ignore();
        // OnSysCommand may refuse, so the event is ignored beforehand and the window stays open
        // until the quit path closes it.
        OnSysCommand(kScClose, 0);
        return;
    }
    Wnd::closeEvent(e);
}

bool CMainFrame::OnWindowPosChanging(int cx, int cy) {
    const RECT work = gui::GetWorkArea();
    // Both sides have to reach the work area: with 1920 by 1040, a bar of 1920 by 60 passes and
    // 1920 by 1040 is refused.
    if (cx >= work.right - work.left && cy >= work.bottom - work.top) {
        if (isMaximized()) {
            showNormal();
            RECT r;
            GetWindowRect(&r);
            const RECT docked = DockedRect(work, GetApp() != nullptr ? GetApp()->m_barY : r.top);
            MoveWindow(docked.left, docked.top, docked.right - docked.left,
                       docked.bottom - docked.top);
        }
        return false;
    }
    return true;
}

void CMainFrame::OnSysCommand(UINT command, LPARAM) {
    // The system uses the low four bits of the command for itself, so they are masked off before
    // comparing.
    if ((command & 0xFFF0) == kScClose) {
        COrvalisApp* app = GetApp();
        // Quitting is refused while m_transportLock is set or, below, while the sub window's view
        // reports itself busy.
        if (m_view == nullptr || m_view->m_transportLock != 0) {
            return;
        }
        if (app != nullptr && app->m_pSubWindow != nullptr &&
            app->m_pSubWindow->m_pView != nullptr && app->m_pSubWindow->m_pView->IsBusy() != 0) {
            return;
        }
        m_view->OnQuit();
    }
}

void CMainFrame::OnTimer(UINT_PTR id) {
    // The PC-side sources keep their step timers here (0x800-0x802 the PC
    // CD-ROM drive, 0x810-0x812 the music-file deck) and step on each tick.
    COrvalisApp* app = GetApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (doc != nullptr) {
        if (id >= kPcCdTimerFirst && id < kPcCdTimerFirst + 3) {
            if (CPcCdDrive* pcCd = doc->GetPcCdDrive()) {
                // Steps count from 1: timer 0x801 becomes step 2 of the drive, and 0x812 step 3 of
                // the deck.
                pcCd->PostStepEvent(static_cast<int>(id - kPcCdTimerFirst) + 1);
            }
        } else if (id >= kFileDeckTimerFirst && id < kFileDeckTimerFirst + 3) {
            if (CAudioFileDeck* files = doc->GetAudioFileDeck()) {
                files->PostStepEvent(static_cast<int>(id - kFileDeckTimerFirst) + 1);
            }
        }
    }
    Wnd::OnTimer(id);
}

void CMainFrame::OnDeviceChange(WPARAM event, LPARAM data) {
    COrvalisApp* app = GetApp();
    if (app == nullptr || app->GetDocument() == nullptr) {
        return;
    }
    if (CPcCdDrive* pcCd = app->GetDocument()->GetPcCdDrive()) {
        pcCd->OnDeviceChange(static_cast<UINT>(event), static_cast<std::uintptr_t>(data));
    }
    if (app->m_pDriver) {
        app->m_pDriver->OnDeviceChange(static_cast<UINT>(event), static_cast<std::uintptr_t>(data));
    }
}

// Reads the data for the key and throws it away. The static_assert stops the build if event data
// could outgrow the buffer.
void CMainFrame::DropTimerNotification(LPARAM key) {
    COrvalisApp* app = GetApp();
    if (app == nullptr || !app->m_pDriver) {
        return;
    }
    BYTE buffer[64] = {};
    static_assert(sizeof buffer >= DeviceEvent::kMaxData);
    app->m_pDriver->GetEventData(static_cast<WORD>(key), buffer);
}

// The active dialog hears of the notification first, then the document, then the timer window.
// With no timer window, a stored timer report is still fetched, by DropTimerNotification. The
// window pointers are read from app just before use, since the message box pumps messages and they
// may change meanwhile.
void CMainFrame::DispatchNotification(WPARAM wParam, LPARAM lParam) {
    COrvalisApp* app = GetApp();
    if (app == nullptr) {
        return;
    }
    if (app->m_pActiveDialog != nullptr) {
        app->m_pActiveDialog->SendMessage(kMsgToDialog, wParam, lParam);
    }
    if (wParam == kNoRelCode && lParam == kNoRelData) {
        gui::MessageBox(this, kNoRelText, "Tessaly", MB_OK | MB_ICONEXCLAMATION);
    }
    // The document may have gone while the box was up.
    COrvalisDoc::DispatchNotification([app] { return app->GetDocument(); }, wParam, lParam);
    if (app->m_pTimerWindow != nullptr) {
        app->m_pTimerWindow->OnDeviceNotify(wParam, lParam);
    } else if (CTimerWin::IsStoredTimerReport(wParam)) {
        DropTimerNotification(lParam);
    }
}

// Cases that break go on to Wnd::WindowProc as well; cases that return end here with the message's
// answer.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_USER:
            DispatchNotification(wParam, lParam);
            break;
        case WM_POWERBROADCAST:
            if (wParam == kPowerQuerySuspend) {
                // Denies the request to suspend; other power messages go on to the base class.
                return kBroadcastQueryDeny;
            }
            break;
        case WM_DISPLAYCHANGE:
            OnDisplayChange();
            break;
        case WM_SETTINGCHANGE:
            OnSettingChange();
            break;
        case WM_MOVING:
            OnMoving(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return 0;
        case WM_DEVICECHANGE:
            OnDeviceChange(wParam, lParam);
            break;
        case kMsgQuit:
            if (GetApp() != nullptr) {
                GetApp()->OnQuitRequest();
            }
            break;
        case kMsgEndDialog:
            if (GetApp() != nullptr && GetApp()->m_pActiveDialog != nullptr) {
                GetApp()->m_pActiveDialog->EndDialog(IDCANCEL);
            }
            break;
        default:
            break;
    }
    return Wnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnClose() {
    if (m_closing) {
        return;
    }
    // A close posted while another window's handler pumps (a device wait,
    // a held press, a modal loop) would free the document and the windows
    // under that handler; the outermost loop closes instead.
    if (GetApp() != nullptr && gui::HandlerDepth() > 1) {
        GetApp()->CloseInOutermostLoop();
        return;
    }
    // Set after the depth test: a close put off above must still get past the m_closing check when
    // it comes again.
    m_closing = true;
    if (GetApp() != nullptr) {
        GetApp()->OnMainWindowClosed();
    } else {
        DestroyWindow();
    }
}
