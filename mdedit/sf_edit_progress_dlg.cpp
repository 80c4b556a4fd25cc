/*
 * Shows how far deck A's edit has come and closes the box when the edit ends, fails or goes quiet.
 * Device notifications drive it: OnDeviceNotify takes a number out of lParam, and a percentage
 * moves the bar, repaints the lower line and restarts the watchdog, while an end code stops the
 * watchdog and posts WM_CLOSE. OnTimer is the other way out and cancels the edit. Whichever way
 * comes first sets m_closing, which makes later reports and ticks do nothing further.
 */
#include "mdedit/sf_edit_progress_dlg.h"

#include <cstdio>

#include <QPointer>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/progress_ctrl.h"
#include "ui/dialog_handlers.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

constexpr COLORREF kBody = 0xCCCCCC;
constexpr int kFontHeight = 14;

}  // namespace

CSFEditProgressDlg::CSFEditProgressDlg(Wnd* parent) : CMdEditDlg(IDD, kDeckA, parent) {}

ProgressCtrl* CSFEditProgressDlg::GetProgressBar() const {
    return dynamic_cast<ProgressCtrl*>(GetDlgItem(kProgressId));
}

// Arming and stopping both ask here, so the timer is killed on the window it was set on as long as
// the main bar's view does not change while the box is open.
Wnd* CSFEditProgressDlg::TimerOwner() {
    CUiApp* app = GetUiApp();
    Wnd* view = app != nullptr ? app->GetMainBarView() : nullptr;
    return view != nullptr ? view : this;
}

void CSFEditProgressDlg::ArmWatchdog() {
    TimerOwner()->SetTimer(kWatchdogTimer, kWatchdogMs);
}

void CSFEditProgressDlg::StopWatchdog() {
    TimerOwner()->KillTimer(kWatchdogTimer);
}

bool CSFEditProgressDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    RegisterActive();
    const RECT client = GetClientRect();
    const int cw = client.Width();
    const int ch = client.Height();
    m_upperRect = RECT{0, 0, cw, ch / 2};
    m_lowerRect = RECT{0, ch / 2, cw, ch};
    m_font.CreateFont(kFontHeight, 400, false, false, "Arial");
    if (ProgressCtrl* bar = GetProgressBar()) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }
    m_percent = 0;
    ArmWatchdog();
    return true;
}

void CSFEditProgressDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (LOWORD(code) != kProgressReport || m_closing) {
        return;
    }
    // The number sits in bits 16 to 23: an lParam of 0x00320000 gives 0x32, which is 50 percent.
    const int b = static_cast<int>((lParam >> 16) & 0xFF);
    if (b <= 100) {
        // A repeated value does not restart the watchdog, so a deck that keeps sending 40 still
        // runs out ten seconds after the first 40.
        if (b != m_percent) {
            // Every change gives the deck ten more seconds: a deck that falls
            // silent partway still ends the box.
            ArmWatchdog();
            if (ProgressCtrl* bar = GetProgressBar()) {
                bar->SetPos(b);
            }
            m_percent = b;
            InvalidateRect(&m_lowerRect, true);
        }
    } else if (b == kDone) {
        m_closing = true;
        StopWatchdog();
        PostMessage(WM_CLOSE);
    } else if (b == kFailed) {
        m_closing = true;
        StopWatchdog();
        // The dialog may be destroyed while the error box is up. The QPointer turns null then, and
        // nothing of the dialog may be touched any more.
        QPointer<CSFEditProgressDlg> self(this);
        CErrorBox().ShowId(kTextFailed, MB_OK | MB_ICONEXCLAMATION);
        if (self) {
            PostMessage(WM_CLOSE);
        }
    }
}

void CSFEditProgressDlg::OnTimer(UINT_PTR id) {
    (void)id;  // relayed from the main bar's view, whatever it is called there
    StopWatchdog();
    if (m_closing) {
        return;
    }
    // Set before the error box opens, so a report that arrives while it is up cannot post a second
    // close.
    m_closing = true;
    QPointer<CSFEditProgressDlg> self(this);
    CErrorBox().ShowId(kTextSilent, MB_OK | MB_ICONEXCLAMATION);
    if (!self) {
        return;
    }
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (CMdDeck* a = doc != nullptr ? doc->GetMdDeckA() : nullptr) {
        a->CancelEdit();
    }
    if (self) {
        PostMessage(WM_CLOSE);
    }
}

void CSFEditProgressDlg::OnPaint() {
    PaintDc dc(this);
    Font* old = dc.SelectObject(&m_font);
    dc.SetBkColor(kBody);
    dc.SetTextColor(kTextColour);
    RECT upper = m_upperRect;
    dc.DrawText("Now doing S.F Edit...", &upper, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    char lower[48];
    std::snprintf(lower, sizeof lower, "Exceed %d percent", m_percent);
    RECT rect = m_lowerRect;
    dc.DrawText(lower, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    dc.SelectObject(old);
}

void CSFEditProgressDlg::OnDestroy() {
    // The timer may run on the main bar's view, which stays after the box is gone, so it has to be
    // killed here or its tick would reach a later dialog.
    StopWatchdog();
    m_font.DeleteObject();
    CMdEditDlg::OnDestroy();
}

void CSFEditProgressDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}

bool CSFEditProgressDlg::PreTranslateKey(UINT message, UINT vk) {
    if (message == WM_KEYDOWN && (vk == VK_ESCAPE || vk == VK_RETURN)) {
        return true;
    }
    return CMdEditDlg::PreTranslateKey(message, vk);
}
