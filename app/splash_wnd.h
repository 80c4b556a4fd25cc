#pragma once
// The splash window shown over the main frame while the program starts: the
// video "Splash.avi" of the program folder when there is one, and then (or
// at once without it) the title picture with the version line under the
// running title animation. It cannot be closed by the user; the application
// closes it at the end of its start-up.
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/wnd.h"

class Dc;
class VideoWnd;

class CSplashWnd : public Wnd {
public:
    static constexpr UINT kTitleBitmap = 400;
    static constexpr int kAnimationStrip = 1024;
    static constexpr RECT kAnimationCell{0, 0, 400, 86};
    static constexpr int kAnimationIntervalMs = 120;
    // Where the title band lies in the title picture.
    static constexpr RECT kAnimationSlot{0, 38, 400, 124};
    static constexpr UINT_PTR kVideoTimer = 0;
    static constexpr UINT kVideoPollMs = 50;
    static constexpr char kVideoFile[] = "Splash.avi";
    // A WM_COMMAND with this notification code starts the title animation.
    static constexpr WORD kStartAnimationCode = 2;

    static void EnableSplash(bool enable);
    static bool IsSplashEnabled();
    static void ShowSplash(Wnd* parent);
    static void CloseSplash();
    // The splash window shown now, or null.
    static CSplashWnd* Current();

    // The version line of the title picture (the splash's and the About
    // box's): one line, 16-pixel bold Arial in grey 167, transparent, its
    // top left at (20, 150).
    static void DrawVersionLine(Dc* dc, const std::string& text);

    // The video window while the video plays, else null.
    VideoWnd* GetVideoWnd() const { return m_video; }
    bool IsAnimating() const { return m_animating; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate() override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnSysCommand(WPARAM id, LPARAM lParam);

private:
    CSplashWnd() = default;
    ~CSplashWnd() override;
    bool CreateSplash(Wnd* parent);
    void StartVideo(const std::string& path);
    void SetUpAnimation();
    void StartAnimation();

    Bitmap m_title;
    VideoWnd* m_video = nullptr;
    bool m_animating = false;
};
