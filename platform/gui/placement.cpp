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
PopupAreaRule g_popupRule;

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

void SetPopupAreaRule(PopupAreaRule rule) {
    g_popupRule = std::move(rule);
}

RECT PopupArea() {
    if (!g_popupRule) {
        return GetWorkArea();
    }
    auto rule = g_popupRule;
    return rule();
}

RECT FitInPopupArea(const RECT& rect) {
    const RECT area = PopupArea();
    const int w = std::min(rect.Width(), area.Width());
    const int h = std::min(rect.Height(), area.Height());
    const int x = std::clamp(rect.left, area.left, area.right - w);
    const int y = std::clamp(rect.top, area.top, area.bottom - h);
    return {x, y, x + w, y + h};
}

void FitInPopupArea(QWidget* window) {
    const QRect frame = window->frameGeometry();
    const RECT now{frame.left(), frame.top(), frame.left() + frame.width(),
                   frame.top() + frame.height()};
    const RECT fitted = FitInPopupArea(now);
    if (fitted == now) {
        return;
    }
    const QRect inner = window->geometry();
    window->setGeometry(inner.left() + fitted.left - now.left, inner.top() + fitted.top - now.top,
                        inner.width() - (now.Width() - fitted.Width()),
                        inner.height() - (now.Height() - fitted.Height()));
}

}  // namespace gui
