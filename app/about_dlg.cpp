/*
 * Shows a title picture with version text painted over it, sized to the picture and centred in the
 * work area, until a left click ends the dialog. If Ctrl is down at opening, a timer drives
 * CAboutPictureShow, which copies its pictures from m_strip, so the strip is loaded before the
 * show is made. The click stops the timer and frees the show before the box closes.
 */
#include "app/about_dlg.h"

#include <cstdio>

#include "app/about_picture_show.h"
#include "app/orvalis_app.h"
#include "app/splash_wnd.h"
#include "platform/gui/key_state.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/shell.h"

CAboutDlg::CAboutDlg(Wnd* parent) : Dialog(kTemplate, parent) {}

CAboutDlg::~CAboutDlg() = default;

std::string CAboutDlg::VersionLine(WORD kitVersion) {
    std::string line;
    GetAppVersionText(line);
    char kit[32];
    // High byte, then low byte, both in decimal without padding: 0x0105 gives "1.5".
    std::snprintf(kit, sizeof kit, "   PORT-SET Ver %d.%d", kitVersion >> 8, kitVersion & 0xFF);
    return line + kit;
}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!m_title.LoadBitmap(kTitleBitmap)) {
        return false;
    }
    m_showRunning = 0;
    MoveWindow(0, 0, m_title.Width(), m_title.Height());
    // Centred on the desktop, whatever window owns the box.
    const RECT work = gui::GetWorkArea();
    MoveWindow(work.left + (work.Width() - m_title.Width()) / 2,
               work.top + (work.Height() - m_title.Height()) / 2, m_title.Width(),
               m_title.Height());
    // The top bit tells whether Ctrl is down at this moment; the other bits are masked off.
    if (gui::GetAsyncKeyState(VK_CONTROL) & 0x8000) {
        m_showRunning = 1;
        if (!m_strip.LoadBitmap(kPictureStrip)) {
            return false;
        }
        m_show = std::make_unique<CAboutPictureShow>(&m_strip);
        SetTimer(kShowTimer, kShowIntervalMs);
    }
    return true;
}

void CAboutDlg::OnTimer(UINT_PTR id) {
    if (m_showRunning != 0 && m_show) {
        Dc* dc = GetDC();
        m_show->ShowNext(dc, kShowDestination);
        ReleaseDC(dc);
    }
    Dialog::OnTimer(id);
}

void CAboutDlg::OnPaint() {
    PaintDc dc(this);
    if (!m_title.IsNull()) {
        Dc memory;
        memory.CreateCompatibleDC(&dc);
        memory.SelectObject(&m_title);
        dc.BitBlt(0, 0, m_title.Width(), m_title.Height(), &memory, 0, 0, SRCCOPY);
    }
    const WORD kit = GetApp() != nullptr ? GetApp()->m_kitVersion : 0;
    CSplashWnd::DrawVersionLine(&dc, VersionLine(kit));
}

void CAboutDlg::OnLButtonDown(UINT flags, POINT pt) {
    Dialog::OnLButtonDown(flags, pt);
    if (m_showRunning != 0) {
        KillTimer(kShowTimer);
        m_show.reset();
    }
    EndDialog(0);
}
