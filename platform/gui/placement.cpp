#include "platform/gui/placement.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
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

// The program's top-level windows that took a press or a key, the latest
// first. A few are kept, so that the window a closed dialog was raised from
// is known again once the dialog is gone.
constexpr std::size_t kInputWindowsKept = 8;
std::vector<QPointer<QWidget>> g_inputWindows;

void NoteInputWindow(QWidget* top) {
    std::erase_if(g_inputWindows, [top](const QPointer<QWidget>& w) { return !w || w == top; });
    g_inputWindows.insert(g_inputWindows.begin(), top);
    if (g_inputWindows.size() > kInputWindowsKept) {
        g_inputWindows.resize(kInputWindowsKept);
    }
}

QWidget* LastInputWindow() {
    for (const QPointer<QWidget>& w : g_inputWindows) {
        if (Shown(w) && w->isEnabled()) {
            return w;
        }
    }
    return nullptr;
}

// Sees every press and key before its window does. A plain X server moves
// no activation with a click, so the active window cannot tell which window
// the user works in.
class InputWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
                break;
            default:
                return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isEnabled()) {
            return false;
        }
        // Menus, drop-down lists and message boxes are not the program's
        // windows: what they raise is raised from the window under them.
        QWidget* top = widget->window();
        if (dynamic_cast<Wnd*>(top) != nullptr &&
            (g_inputWindows.empty() || g_inputWindows.front() != top)) {
            NoteInputWindow(top);
        }
        return false;
    }
};

RECT FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

// The window's frame from `now` to `to`.
void SetFrame(QWidget* window, const RECT& now, const RECT& to) {
    const QRect inner = window->geometry();
    window->setGeometry(inner.left() + to.left - now.left, inner.top() + to.top - now.top,
                        inner.width() - (now.Width() - to.Width()),
                        inner.height() - (now.Height() - to.Height()));
}

constexpr char kKeeperProperty[] = "tessalyPopupKeeper";

// Fits its popup again after each move and resize while it is shown. Where
// the window system moves it off the place asked (the offscreen one keeps
// a frame's margin from the screen's edge), asking for that place again
// would go on for ever: the popup keeps the place it was given and is cut
// to the area instead. Fits are bounded for each showing all the same.
class PopupKeeper : public QObject {
public:
    using QObject::QObject;
    void Refit(QWidget* popup) {
        if (m_fitting) {
            return;
        }
        const RECT now = FrameOf(popup);
        const RECT area = PopupArea();
        RECT to = FitInPopupArea(now);
        if (to == now) {
            return;
        }
        if (m_asked && *m_asked == to) {
            RECT inside{};
            if (!IntersectRect(&inside, now, area) || inside == now) {
                return;
            }
            to = inside;
        }
        if (++m_fits > kFitsPerShowing) {
            return;
        }
        m_asked = to;
        m_fitting = true;
        SetFrame(popup, now, to);
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::Hide:
                m_asked.reset();
                m_fits = 0;
                return false;
            case QEvent::Move:
            case QEvent::Resize:
                break;
            default:
                return false;
        }
        auto* popup = static_cast<QWidget*>(watched);
        if (popup->isVisible()) {
            Refit(popup);
        }
        return false;
    }

private:
    static constexpr int kFitsPerShowing = 16;
    std::optional<RECT> m_asked;
    int m_fits = 0;
    bool m_fitting = false;
};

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

void WatchInput() {
    static InputWatch* watch = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance(); watch == nullptr && app) {
        watch = new InputWatch;
        app->installEventFilter(watch);
    }
}

QWidget* RaisingWindow(Wnd* owner) {
    if (QWidget* input = LastInputWindow()) {
        return input;
    }
    // A plain X server activates no tool window on its own, so the window
    // under a modal dialog can stay the active one.
    if (QWidget* modal = InnermostModalWindow()) {
        return modal;
    }
    if (QWidget* top = owner != nullptr ? owner->GetTopLevelParent() : nullptr; Shown(top)) {
        return top;
    }
    QWidget* active = QApplication::activeWindow();
    return Shown(active) ? active : nullptr;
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
    const RECT now = FrameOf(window);
    const RECT fitted = FitInPopupArea(now);
    if (fitted != now) {
        SetFrame(window, now, fitted);
    }
}

void KeepInPopupArea(QWidget* popup) {
    auto* keeper = dynamic_cast<PopupKeeper*>(popup->property(kKeeperProperty).value<QObject*>());
    if (keeper == nullptr) {
        keeper = new PopupKeeper(popup);
        popup->setProperty(kKeeperProperty, QVariant::fromValue<QObject*>(keeper));
        popup->installEventFilter(keeper);
    }
    if (popup->isVisible()) {
        keeper->Refit(popup);
    }
}

}  // namespace gui
