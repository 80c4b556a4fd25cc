/*
 * Shows one splash window at a time and leads it from the video to the title animation.
 * ShowSplash() creates the window and either starts the video, whose end OnTimer() polls for, or
 * goes straight to the animation; both ways use SetUpAnimation() and then StartAnimation(). The
 * animation is a static object that outlives the window, so it is stopped when the window goes.
 * The splash is off by default: EnableSplash(true) must come before ShowSplash().
 */
#include "app/splash_wnd.h"

#include <fstream>

#include "app/orvalis_app.h"
#include "platform/core/folders.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/video_wnd.h"
#include "ui/frame_animation.h"

namespace {

bool g_enabled = false;
// Set by ShowSplash() before the window is created, cleared by OnDestroy() or the destructor;
// while it is set, ShowSplash() does nothing.
CSplashWnd* g_current = nullptr;

constexpr POINT kVersionAt{20, 150};
constexpr int kVersionFontHeight = 16;
constexpr COLORREF kVersionColour = RGB(167, 167, 167);

// One title animation for the program's whole life.
CFrameAnimation& TitleAnimation() {
    static CFrameAnimation animation;
    return animation;
}

}  // namespace

void CSplashWnd::EnableSplash(bool enable) {
    g_enabled = enable;
}

bool CSplashWnd::IsSplashEnabled() {
    return g_enabled;
}

CSplashWnd* CSplashWnd::Current() {
    return g_current;
}

void CSplashWnd::DrawVersionLine(Dc* dc, const std::string& text) {
    const int saved = dc->SaveDC();
    Font font;
    font.CreateFont(kVersionFontHeight, FW_BOLD, false, false, "Arial");
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kVersionColour);
    RECT r{kVersionAt.x, kVersionAt.y, kVersionAt.x, kVersionAt.y};
    // The rectangle starts with no width or height; this first call only measures and grows it to
    // fit the text, and the second call draws into it.
    dc->DrawText(text, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    dc->DrawText(text, &r, DT_SINGLELINE | DT_NOPREFIX);
    // Takes the local font out of the DC before the font is destroyed at the end of the function.
    dc->RestoreDC(saved);
}

void CSplashWnd::ShowSplash(Wnd* parent) {
    if (!g_enabled || g_current != nullptr) {
        return;
    }
    auto* splash = new CSplashWnd;
    g_current = splash;
    if (!splash->CreateSplash(parent)) {
        // The destructor clears g_current, so a later ShowSplash() can try again.
        delete splash;
        return;
    }
    splash->UpdateWindow();
    std::string folder;
    if (COrvalisApp* app = GetApp()) {
        folder = app->m_appPath;
    }
    const std::filesystem::path video = folders::PathFromText(folder) / kVideoFile;
    // Opening the file shows that it is there and readable. An empty folder is ruled out because
    // the path would then be relative and looked up in the current directory.
    const bool hasVideo = !folder.empty() && std::ifstream(video, std::ios::binary).is_open();
    if (hasVideo) {
        splash->StartVideo(folders::TextFromPath(video));
    } else {
        splash->SetUpAnimation();
        splash->ShowWindow(SW_SHOW);
        splash->UpdateWindow();
        splash->StartAnimation();
    }
}

void CSplashWnd::CloseSplash() {
    if (g_current == nullptr) {
        return;
    }
    TitleAnimation().Stop();
    CSplashWnd* splash = g_current;
    splash->DestroyWindow();
    // Gone with its window: nothing of it is left for a later event loop.
    delete splash;
    if (CUiApp* app = GetUiApp(); app != nullptr && app->GetMainWnd() != nullptr) {
        app->GetMainWnd()->UpdateWindow();
    }
}

CSplashWnd::~CSplashWnd() {
    delete m_video;
    if (g_current == this) {
        g_current = nullptr;
    }
}

bool CSplashWnd::CreateSplash(Wnd* parent) {
    if (!m_title.LoadBitmap(kTitleBitmap)) {
        return false;
    }
    // The window takes its size from the picture, so the bitmap must be loaded first; OnPaint()
    // then copies it one to one.
    return Create(parent, {0, 0, m_title.Width(), m_title.Height()}, WS_POPUP, 0, WS_EX_TOOLWINDOW);
}

void CSplashWnd::StartVideo(const std::string& path) {
    auto* video = new VideoWnd;
    if (video->Create(this, {0, 0, 0, 0}, WS_CHILD | WS_VISIBLE)) {
        m_video = video;
        // A file the player cannot open leaves the window empty; its end is
        // then its start, and the first look at it starts the animation.
        video->Open(folders::PathFromText(path));
    } else {
        delete video;
    }
    ShowWindow(SW_SHOW);
    UpdateWindow();
    if (m_video != nullptr) {
        m_video->Play();
    }
    SetTimer(kVideoTimer, kVideoPollMs);
}

void CSplashWnd::SetUpAnimation() {
    CFrameAnimation& animation = TitleAnimation();
    animation.Init(kAnimationStrip, kAnimationCell, this, kAnimationIntervalMs);
    animation.AddSlot(kAnimationSlot);
}

void CSplashWnd::StartAnimation() {
    TitleAnimation().Start();
    m_animating = true;
}

LRESULT CSplashWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) {
        OnSysCommand(wParam, lParam);
        return 0;
    }
    // The message only starts the animation here and still goes on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == kStartAnimationCode) {
        SetUpAnimation();
        StartAnimation();
    }
    return Wnd::WindowProc(message, wParam, lParam);
}

int CSplashWnd::OnCreate() {
    CenterWindow();
    return 0;
}

void CSplashWnd::OnDestroy() {
    TitleAnimation().Stop();
    m_animating = false;
    if (g_current == this) {
        g_current = nullptr;
    }
}

void CSplashWnd::PostNcDestroy() {
    // Destroyed with its owner rather than closed: the object goes with it.
    delete this;
}

bool CSplashWnd::OnEraseBkgnd(Dc*) {
    // No background brush: the picture covers the whole window.
    return true;
}

void CSplashWnd::OnPaint() {
    PaintDc dc(this);
    // As long as m_video is set, neither picture nor version line is painted; OnTimer() has to
    // clear it before they can return.
    if (m_video != nullptr) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(&dc);
    memory.SelectObject(&m_title);
    dc.BitBlt(0, 0, m_title.Width(), m_title.Height(), &memory, 0, 0, SRCCOPY);
    std::string version;
    GetAppVersionText(version);
    DrawVersionLine(&dc, version);
}

void CSplashWnd::OnTimer(UINT_PTR id) {
    // Every id other than the video's is passed to the animation.
    if (id != kVideoTimer) {
        TitleAnimation().OnTimer(id);
        return;
    }
    if (m_video == nullptr || m_video->GetPosition() != m_video->GetEnd()) {
        return;
    }
    SetUpAnimation();
    VideoWnd* video = m_video;
    // Cleared before the window is closed and repainted: OnPaint() would otherwise skip the
    // picture. Later ticks of the video timer also find null here and return at the test above.
    m_video = nullptr;
    video->SendMessage(WM_CLOSE);
    delete video;
    // The picture comes back where the video was.
    Invalidate(false);
    UpdateWindow();
    StartAnimation();
}

void CSplashWnd::OnSysCommand(WPARAM id, LPARAM lParam) {
    // Neither Alt+F4 nor the close command closes the splash.
    if ((id & 0xFFF0) == SC_CLOSE) {
        return;
    }
    Wnd::WindowProc(WM_SYSCOMMAND, id, lParam);
}
