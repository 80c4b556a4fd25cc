#include "timer/timer_win.h"

#include "link/comm_driver.h"
#include "link/event_store.h"

namespace {
constexpr RECT kDefaultRect = {60, 100, 60 + 560, 100 + 360};
constexpr WPARAM kTimerUnitHigh = 0xC2;
constexpr WPARAM kProgramMaskReport = 0xCAD2;
}  // namespace

CTimerWin::CTimerWin() = default;

CTimerWin::~CTimerWin() = default;

bool CTimerWin::CreateFrame(Wnd* parent, const std::string& title) {
    return Create(parent, kDefaultRect, WS_OVERLAPPEDWINDOW, 0, 0, title);
}

void CTimerWin::CreateViews() {}

bool CTimerWin::IsStoredTimerReport(WPARAM wParam) {
    return ((wParam & ~WPARAM{0x0800}) >> 8) == kTimerUnitHigh && wParam != kProgramMaskReport;
}

void CTimerWin::OnDeviceNotify(WPARAM wParam, LPARAM lParam) {
    ++m_seen;
    if (IsStoredTimerReport(wParam) && m_pDriver != nullptr) {
        BYTE buffer[DeviceEvent::kMaxData] = {};
        m_pDriver->GetEventData(static_cast<WORD>(lParam), buffer);
    }
}
