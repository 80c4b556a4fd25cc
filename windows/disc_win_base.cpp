/*
 * Runs a bare popup frame that holds one view through m_pView and passes its window events on to
 * it. CreateFrame sets the minimum size and opens the window at the rectangle PreCreateRect works
 * out; OnCreate then picks the view from the bits in m_flags, binds it and shows the frame. From
 * then on closing, sizing, moving, showing and commands go to the bound view. The pointer can be
 * null before binding and during destruction, so the handlers test it before use.
 */
#include "windows/disc_win_base.h"

#include "platform/gui/dc.h"
#include "platform/gui/shell.h"
#include "ui/bar_clearance.h"
#include "windows/disc_win.h"
#include "windows/dubbing_win.h"
#include "windows/window_rect.h"

namespace {
constexpr COLORREF kGrey = 0xCCCCCC;
}  // namespace

CDiscWinBase::CDiscWinBase() : m_flags(0) {}

CDiscWinBase::CDiscWinBase(int flags) : m_flags(flags) {}

CDiscWinBase::~CDiscWinBase() {
    // The view's destructor stores the window's placement; it goes before
    // the frame it reads.
    if (CDiscWin* view = m_pView) {
        // Unbound before the delete, so a frame event raised from the view's destructor finds no
        // view instead of a half-destroyed one.
        m_pView = nullptr;
        delete view;
    }
}

RECT CDiscWinBase::PreCreateRect(int flags) {
    RECT rect;
    // rect is used even when nothing was stored, so ReadWindowRect has to fill it in both cases.
    // The size rules come before KeepOnScreen, which must judge the final size.
    const bool stored = ReadWindowRect(flags, rect);
    windowrect::ApplySizeRules(flags, rect);
    windowrect::KeepOnScreen(rect);
    // A stored place is the user's; the default must not hide the bar's
    // buttons.
    return stored ? rect : barclearance::ClearOfBar(rect);
}

bool CDiscWinBase::CreateFrame(Wnd* parent, const std::string& title) {
    // A bare popup: no caption, border, menu or client edge.
    setMinimumSize(windowrect::MinWidth(m_flags), windowrect::kMinHeight);
    SetBackgroundColor(kGrey);
    return Create(parent, PreCreateRect(m_flags), WS_POPUP, 0, 0, title);
}

int CDiscWinBase::OnCreate() {
    // A bit test, not a comparison, because the low nibble carries the view mode: 0x201 still
    // selects the dubbing view.
    if ((m_flags & kDubbingWindow) != 0) {
        return CreateDubbingView();
    }
    auto* view = new CDiscWin();
    if (!view->CreateView(this, m_flags)) {
        delete view;
        return 0;
    }
    // Bound before the set-up calls, so frame events they raise already reach the view. The
    // pointer is tested again after them and after ShowWindow, in case the view was unbound
    // meanwhile.
    m_pView = view;
    view->SetFlags(m_flags);
    view->SetComponent(0, CDiscWin::kNoKind);
    if (m_pView == nullptr) {
        return 0;
    }
    view->OnInitialUpdate();
    ShowWindow(SW_SHOW);
    if (m_pView != nullptr) {
        m_pView->SetHiddenFlag(0);
        m_pView->SetFocus();
    }
    return 1;
}

int CDiscWinBase::CreateDubbingView() {
    auto* view = new CDubbingWin();
    if (!view->CreateView(this, m_flags)) {
        delete view;
        return 0;
    }
    m_pView = view;
    view->CreatePanes();
    if (m_pView == nullptr) {
        return 0;
    }
    view->OnInitialUpdate();
    const RECT client = GetClientRect();
    // Laid out to the current client size before the frame appears.
    view->Layout(SIZE_RESTORED, client.right, client.bottom);
    ShowWindow(SW_SHOW);
    if (m_pView != nullptr) {
        m_pView->SetHiddenFlag(0);
        m_pView->SetFocus();
    }
    return 1;
}

int CDiscWinBase::IsViewHidden() const {
    return m_pView == nullptr ? 1 : m_pView->GetHiddenFlag();
}

void CDiscWinBase::SetViewHidden(int hidden) {
    if (m_pView != nullptr) {
        m_pView->SetHiddenFlag(hidden);
    }
}

void CDiscWinBase::OnCloseButton() {
    if (m_pView != nullptr) {
        m_pView->OnCloseButton();
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CDiscWinBase::OnSize(UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // A region does not grow with its window, so it is rebuilt for each new size; the old one
    // would clip an enlarged window.
    m_region.CreateRoundRectRgn(0, 0, cx, cy, kCornerEllipse, kCornerEllipse);
    SetWindowRgn(&m_region, true);
    if (m_pView != nullptr) {
        m_pView->Layout(type, cx, cy);
    }
}

void CDiscWinBase::OnMove(int x, int y) {
    Wnd::OnMove(x, y);
    // A move by the body ends away from the view's mouse moves: the place
    // the view stores at exit follows the frame itself.
    if (m_pView != nullptr) {
        m_pView->RefreshWindowRect();
    }
}

bool CDiscWinBase::OnEraseBkgnd(Dc* dc) {
    dc->FillSolidRect(GetClientRect(), kGrey);
    return true;
}

void CDiscWinBase::OnShowWindow(bool show, UINT status) {
    Wnd::OnShowWindow(show, status);
    if (m_pView != nullptr) {
        m_pView->OnShowWindow(show ? 1 : 0, static_cast<int>(status));
    }
}

bool CDiscWinBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCmdCloseButton) {
        OnCloseButton();
        return true;
    }
    // The accelerator keys of the window reach the view.
    if (m_pView != nullptr) {
        // The command counts as handled whatever the view makes of it; the base class gets it when
        // there is no view.
        m_pView->SendMessage(WM_COMMAND, wParam, lParam);
        return true;
    }
    return Wnd::OnCommand(wParam, lParam);
}

bool CDiscWinBase::AcceptsPlacement(const WINDOWPOS& pos) const {
    const RECT work = gui::GetWorkArea();
    const RECT client = GetClientRect();
    // With a work area of 1920x1040 and a client area of 400x600, a request for 1920x1040 is
    // refused; once the client area has that size, the same request passes.
    if (pos.cx >= work.Width() && pos.cy >= work.Height() &&
        (pos.cx < client.Width() || pos.cy < client.Height())) {
        return false;
    }
    // Height 30 is refused and 31 accepted; 0 passes too.
    return !(pos.cy >= 1 && pos.cy <= kRefusedHeight);
}

LRESULT CDiscWinBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so 0xF063 has to be masked to
            // 0xF060 to match SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                if (m_pView != nullptr) {
                    m_pView->OnCloseButton();
                }
                return 0;
            }
            break;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (pos != nullptr && !AcceptsPlacement(*pos)) {
                // These flags turn the pending change into one that neither moves, resizes nor
                // restacks the window.
                pos->flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
                // A maximised or minimised window falls back to normal.
                if (isMaximized() || isMinimized()) {
                    showNormal();
                }
            }
            return 0;
        }
        default:
            break;
    }
    return Wnd::WindowProc(message, wParam, lParam);
}
