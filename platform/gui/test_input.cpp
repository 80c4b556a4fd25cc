#include "platform/gui/test_input.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/key_state.h"
#include "platform/gui/qt_text.h"

// Qt's own entry for input from the window system (QtGui exports it for its
// test library): events through it are stamped and paired into double clicks.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace gui::test {
namespace {

// The innermost widget under the point, as Qt would deliver to it.
QWidget* Under(QWidget* w, int x, int y, QPoint* local) {
    QWidget* child = w->childAt(x, y);
    QWidget* target = child ? child : w;
    *local = target->mapFrom(w, QPoint(x, y));
    return target;
}

void SendMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QPoint local;
    QWidget* target = Under(w, x, y, &local);
    // A capture or a grab owns the moves and the release, whatever lies under.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        local = grabber->mapFrom(w, QPoint(x, y));
        target = grabber;
    } else if (Wnd* capture = Wnd::GetCapture(); capture && type != QEvent::MouseButtonPress) {
        local = capture->mapFromGlobal(w->mapToGlobal(QPoint(x, y)));
        target = capture;
    }
    QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, mods);
    QApplication::sendEvent(target, &e);
}

}  // namespace

void MouseDown(QWidget* w, int x, int y, bool right, Qt::KeyboardModifiers mods) {
    const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    SendMouse(w, QEvent::MouseButtonPress, x, y, b, b, mods);
}

void MouseUp(QWidget* w, int x, int y, bool right, Qt::KeyboardModifiers mods) {
    const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    SendMouse(w, QEvent::MouseButtonRelease, x, y, b, Qt::NoButton, mods);
}

void MouseMove(QWidget* w, int x, int y, bool leftHeld, Qt::KeyboardModifiers mods) {
    SendMouse(w, QEvent::MouseMove, x, y, Qt::NoButton, leftHeld ? Qt::LeftButton : Qt::NoButton,
              mods);
}

void Click(QWidget* w, int x, int y, bool right, Qt::KeyboardModifiers mods) {
    MouseDown(w, x, y, right, mods);
    MouseUp(w, x, y, right, mods);
}

void DoubleClick(QWidget* w, int x, int y) {
    Click(w, x, y);
    SendMouse(w, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton, {});
    MouseUp(w, x, y);
}

namespace {

struct ClickSeries {
    QPointer<QWidget> widget;
    QPoint local;  // in the top-level window
    QPoint global;
    int left = 0;
    int gapMs = 0;
    int stamp = 0;
    Qt::KeyboardModifiers mods;
    bool done = false;
};

// Far apart from one series to the next, so that none pairs with the last.
int g_stamp = 1000000;

// How long a series may take to be sent: a press may wait on a unit that
// does not answer, for several of its timeouts.
constexpr int kSendingMs = 120000;

// Pumps until sent() holds, false when it did not. The tests run the clock
// fast, so the bound is real time, or the clock's where that ends later: a
// loaded machine does not cut a series short, and the clock keeps its pace.
bool PumpWhileSending(const std::function<bool()>& sent, int ms) {
    const QDeadlineTimer real(ms, Qt::PreciseTimer);
    const std::uint64_t clockEnd = clk::Now() + static_cast<std::uint64_t>(std::max(ms, 0));
    const auto over = [&] { return real.hasExpired() && clk::Now() >= clockEnd; };
    // The pump's own bound lies far out on the clock; it asks again at least
    // every slice of real time.
    while (!msg::GetPump().WaitWhilePumping([&] { return sent() || over(); }, INT_MAX)) {
    }
    return sent();
}

void SendStamped(ClickSeries& s, QEvent::Type type, int stamp) {
    QWidget* top = s.widget ? s.widget->window() : nullptr;
    QWindow* window = top != nullptr ? top->windowHandle() : nullptr;
    if (window == nullptr) {
        return;
    }
    const Qt::MouseButtons state = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(window, QPointF(s.local), QPointF(s.global), state, Qt::LeftButton, type,
                        s.mods, stamp);
}

void NextClick(const std::shared_ptr<ClickSeries>& s) {
    if (s->left <= 0 || !s->widget) {
        s->done = true;
        msg::GetPump().Wake();
        return;
    }
    --s->left;
    const int press = s->stamp;
    s->stamp += s->gapMs;
    // The next click follows once the press returned and the release went.
    auto pending = std::make_shared<int>(2);
    auto step = [s, pending] {
        if (--*pending == 0) {
            QTimer::singleShot(0, [s] { NextClick(s); });
        }
    };
    QTimer::singleShot(0, [s, step, press] {
        SendStamped(*s, QEvent::MouseButtonRelease, press + s->gapMs / 2);
        step();
    });
    SendStamped(*s, QEvent::MouseButtonPress, press);
    step();
}

}  // namespace

namespace {

std::shared_ptr<ClickSeries> SeriesAt(QWidget* w, int x, int y, int count, int spanMs) {
    auto s = std::make_shared<ClickSeries>();
    s->widget = w;
    s->local = w->mapTo(w->window(), QPoint(x, y));
    s->global = w->mapToGlobal(QPoint(x, y));
    s->left = count;
    g_stamp += 100000;
    s->stamp = g_stamp;
    g_stamp += spanMs;
    return s;
}

}  // namespace

bool UserClicks(QWidget* w, int x, int y, int count, int gapMs, Qt::KeyboardModifiers mods) {
    auto s = SeriesAt(w, x, y, count, count * gapMs);
    s->gapMs = gapMs;
    s->mods = mods;
    QTimer::singleShot(0, [s] { NextClick(s); });
    return PumpWhileSending([s] { return s->done; }, kSendingMs);
}

bool UserDrag(QWidget* w, POINT from, POINT to, int steps, int stepMs) {
    QPointer<QWidget> widget(w);
    QWindow* window = w->window()->windowHandle();
    if (window == nullptr) {
        return false;
    }
    QPointer<QWindow> handle(window);
    g_stamp += 100000;
    const int stamp = g_stamp;
    g_stamp += (steps + 2) * stepMs;
    auto sent = std::make_shared<int>(0);
    const int count = steps + 2;
    // Each event is queued before the press goes: the press may not return
    // before the release.
    for (int i = 0; i < count; ++i) {
        const POINT at = i == 0 ? from
                                : POINT{from.x + (to.x - from.x) * std::min(i, steps) / steps,
                                        from.y + (to.y - from.y) * std::min(i, steps) / steps};
        const QEvent::Type type = i == 0           ? QEvent::MouseButtonPress
                                  : i == count - 1 ? QEvent::MouseButtonRelease
                                                   : QEvent::MouseMove;
        QTimer::singleShot(i * stepMs, [widget, handle, at, type, i, stamp, stepMs, sent] {
            if (widget && handle) {
                const QPoint local = widget->mapTo(widget->window(), QPoint(at.x, at.y));
                const QPoint global = widget->mapToGlobal(QPoint(at.x, at.y));
                const Qt::MouseButtons state =
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                const Qt::MouseButton button =
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
                qt_handleMouseEvent(handle, QPointF(local), QPointF(global), state, button, type,
                                    {}, stamp + i * stepMs);
            }
            ++*sent;
            msg::GetPump().Wake();
        });
    }
    return PumpWhileSending([sent, count] { return *sent == count; }, kSendingMs + count * stepMs);
}

bool UserHolds(QWidget* w, int x, int y, const std::function<bool()>& release, int timeoutMs) {
    auto s = SeriesAt(w, x, y, 1, 50000);
    QElapsedTimer held;
    QTimer poll;
    const auto let = [&] {
        poll.stop();
        s->done = true;
        SendStamped(*s, QEvent::MouseButtonRelease,
                    s->stamp + static_cast<int>(std::max<qint64>(1, held.elapsed())));
        msg::GetPump().Wake();
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!s->done && release()) {
            let();
        }
    });
    QTimer::singleShot(0, &poll, [&] {
        held.start();
        poll.start(2);
        SendStamped(*s, QEvent::MouseButtonPress, s->stamp);
    });
    const bool ok = PumpWhileSending([s] { return s->done; }, timeoutMs);
    if (!ok && held.isValid() && !s->done) {
        let();  // no button stays held past the call
    }
    return ok;
}

void Drag(QWidget* w, POINT from, POINT to, int steps) {
    MouseDown(w, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
        MouseMove(w, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                  true);
    }
    MouseUp(w, to.x, to.y);
}

void Wheel(QWidget* w, int x, int y, int delta) {
    QPoint local;
    QWidget* target = Under(w, x, y, &local);
    QWheelEvent e(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

void Key(QWidget* w, int vk, const char* text, Qt::KeyboardModifiers mods) {
    QWidget* target = w->focusWidget() && w->isAncestorOf(w->focusWidget()) ? w->focusWidget() : w;
    const int key = QtKeyFromVk(vk);
    const QString t = text ? QString::fromUtf8(text) : QString();
    QKeyEvent down(QEvent::KeyPress, key, mods, t);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, t);
    QApplication::sendEvent(target, &up);
}

void ClickItem(Wnd* dialog, UINT id) {
    Wnd* item = dialog->GetDlgItem(id);
    if (!item) {
        return;
    }
    const QPoint centre = item->mapTo(dialog, QPoint(item->width() / 2, item->height() / 2));
    Click(dialog, centre.x(), centre.y());
}

void Pump() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

}  // namespace gui::test
