#pragma once
// The splash window shown over the main frame while the program starts.
// Until the splash window itself is built these only remember whether it
// is allowed; nothing is shown.
class Wnd;

class CSplashWnd {
public:
    static void EnableSplash(bool enable);
    static bool IsSplashEnabled();
    static void ShowSplash(Wnd* parent);
    static void CloseSplash();
};
