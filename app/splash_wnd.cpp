#include "app/splash_wnd.h"

namespace {
bool g_enabled = true;
}  // namespace

void CSplashWnd::EnableSplash(bool enable) {
    g_enabled = enable;
}

bool CSplashWnd::IsSplashEnabled() {
    return g_enabled;
}

void CSplashWnd::ShowSplash(Wnd*) {}

void CSplashWnd::CloseSplash() {}
