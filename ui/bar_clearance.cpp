/*
 * Moves windows off the main bar and finds the larger free strip beside it. ClearOf and
 * AreaClearOf work only on the rectangles given; the two Bar functions fetch the main window's
 * rectangle and the work area for them. A missing or hidden main window counts as no bar.
 */
#include "ui/bar_clearance.h"

#include <algorithm>

#include "platform/gui/shell.h"
#include "platform/gui/wnd.h"
#include "ui/ui_app.h"

namespace barclearance {

RECT ClearOf(const RECT& rect, const RECT& bar, const RECT& work) {
    // Strict comparisons: a window that only touches the bar's edge stays put.
    const bool overBar = rect.left < bar.right && bar.left < rect.right && rect.top < bar.bottom &&
                         bar.top < rect.bottom;
    if (!overBar || IsRectEmpty(bar)) {
        return rect;
    }
    const int h = rect.Height();
    // Compares the midpoints without halving: a bar at 0 to 100 in a work area of 0 to 1000 gives
    // 100 < 1000, so it is at the top.
    const bool barAtTop = bar.top + bar.bottom < work.top + work.bottom;
    int top = barAtTop ? bar.bottom : bar.top - h;
    // A work area too small for both keeps the window's top on it.
    top = std::max(work.top, std::min(top, work.bottom - h));
    return {rect.left, top, rect.right, top + h};
}

RECT AreaClearOf(const RECT& bar, const RECT& work) {
    // A bar wholly outside the work area is clamped to zero height, which yields the whole area.
    const int top = std::clamp<int>(bar.top, work.top, work.bottom);
    const int bottom = std::clamp<int>(bar.bottom, work.top, work.bottom);
    if (IsRectEmpty(bar) || bottom <= top) {
        return work;
    }
    const RECT above{work.left, work.top, work.right, top};
    const RECT below{work.left, bottom, work.right, work.bottom};
    return above.Height() > below.Height() ? above : below;
}

RECT AreaClearOfBar() {
    CUiApp* app = GetUiApp();
    Wnd* bar = app != nullptr ? app->GetMainWnd() : nullptr;
    if (bar == nullptr || !bar->GetSafeHwnd() || !bar->IsWindowVisible()) {
        return gui::GetWorkArea();
    }
    RECT barRect{};
    bar->GetWindowRect(&barRect);
    return AreaClearOf(barRect, gui::GetWorkArea());
}

RECT ClearOfBar(const RECT& rect) {
    CUiApp* app = GetUiApp();
    Wnd* bar = app != nullptr ? app->GetMainWnd() : nullptr;
    if (bar == nullptr || !bar->GetSafeHwnd() || !bar->IsWindowVisible()) {
        return rect;
    }
    RECT barRect{};
    bar->GetWindowRect(&barRect);
    return ClearOf(rect, barRect, gui::GetWorkArea());
}

}  // namespace barclearance
