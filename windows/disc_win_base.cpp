#include "windows/disc_win_base.h"

namespace {
// Where a new overlapped window goes when the system picks its place.
constexpr RECT kDefaultRect = {40, 80, 40 + 640, 80 + 400};
}  // namespace

CDiscWinBase::CDiscWinBase(int flags) : m_flags(flags) {}

CDiscWinBase::~CDiscWinBase() = default;

bool CDiscWinBase::CreateFrame(Wnd* parent, const std::string& title) {
    return Create(parent, kDefaultRect, WS_OVERLAPPEDWINDOW, 0, 0, title);
}

int CDiscWinBase::IsViewHidden() const {
    return m_pView == nullptr || m_viewHidden != 0 ? 1 : 0;
}

void CDiscWinBase::OnCloseButton() {
    m_viewHidden = 1;
    ShowWindow(SW_HIDE);
}

bool CDiscWinBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCmdCloseButton) {
        OnCloseButton();
        return true;
    }
    return Wnd::OnCommand(wParam, lParam);
}
