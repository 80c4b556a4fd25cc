#include "timer/timer_win.h"

namespace {
constexpr RECT kDefaultRect = {60, 100, 60 + 560, 100 + 360};
}  // namespace

CTimerWin::CTimerWin() = default;

CTimerWin::~CTimerWin() = default;

bool CTimerWin::CreateFrame(Wnd* parent, const std::string& title) {
    return Create(parent, kDefaultRect, WS_OVERLAPPEDWINDOW, 0, 0, title);
}

void CTimerWin::CreateViews() {}

void CTimerWin::OnDeviceNotify(WPARAM, LPARAM) {
    ++m_seen;
}
