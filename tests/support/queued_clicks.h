#pragma once
// Clicks that come as fast as a user makes them, whatever the program is
// doing: each press and release is queued at its own time up front, as the
// window system queues a user's input, so a later click reaches the program
// while the handler of an earlier one still waits (on a unit, say).
#include <memory>

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/core/messages.h"
#include "tests/support/real_wait.h"

// Qt's own entry for input from the window system, as the tests' input uses.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace queuedclicks {

// count left clicks at a client point of w, gapMs of real time apart (a
// press, then its release half a gap later). Returns once all were sent,
// false when that took longer than timeoutMs of real time and of the clock.
inline bool UserClicksQueued(QWidget* w, int x, int y, int count, int gapMs = 10,
                             int timeoutMs = 120000) {
    QPointer<QWidget> widget(w);
    auto sent = std::make_shared<int>(0);
    static int stamp = 90000000;
    stamp += 100000;
    const int first = stamp;
    const int events = count * 2;
    for (int i = 0; i < events; ++i) {
        const bool press = i % 2 == 0;
        const int at = (i / 2) * gapMs + (press ? 0 : gapMs / 2);
        QTimer::singleShot(at, [widget, x, y, press, sent, time = first + at] {
            QWidget* top = widget ? widget->window() : nullptr;
            QWindow* window = top != nullptr ? top->windowHandle() : nullptr;
            if (window != nullptr) {
                qt_handleMouseEvent(window, QPointF(widget->mapTo(top, QPoint(x, y))),
                                    QPointF(widget->mapToGlobal(QPoint(x, y))),
                                    press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                                    press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                    {}, time);
            }
            ++*sent;
            msg::GetPump().Wake();
        });
    }
    return realwait::PumpUntil([sent, events] { return *sent == events; }, timeoutMs);
}

}  // namespace queuedclicks
