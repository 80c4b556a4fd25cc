#include "platform/gui/placement.h"

#include <algorithm>

#include <QApplication>
#include <QWidget>

#include "platform/gui/modal_run.h"
#include "platform/gui/shell.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {

PlacementRule g_rule;

bool Shown(const QWidget* w) {
    return w != nullptr && w->isVisible() && !w->isMinimized();
}

}  // namespace

void SetPlacementRule(PlacementRule rule) {
    g_rule = std::move(rule);
}

RECT PlaceByRule(const RECT& rect) {
    if (!g_rule) {
        return rect;
    }
    auto rule = g_rule;
    return rule(rect);
}

QWidget* RaisingWindow(Wnd* owner) {
    // A plain X server activates no tool window on its own, so the window
    // under a modal dialog can stay the active one.
    if (QWidget* modal = InnermostModalWindow()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow(); Shown(active)) {
        return active;
    }
    QWidget* top = owner != nullptr ? owner->GetTopLevelParent() : nullptr;
    return Shown(top) ? top : nullptr;
}

RECT CentredOn(const RECT& rect, const QWidget* on) {
    const RECT work = GetWorkArea();
    RECT around = work;
    if (Shown(on)) {
        const QRect g = on->frameGeometry();
        around = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    const int w = rect.Width(), h = rect.Height();
    const int x = std::clamp(around.left + (around.Width() - w) / 2, work.left,
                             std::max(work.left, work.right - w));
    const int y = std::clamp(around.top + (around.Height() - h) / 2, work.top,
                             std::max(work.top, work.bottom - h));
    return PlaceByRule({x, y, x + w, y + h});
}

}  // namespace gui
