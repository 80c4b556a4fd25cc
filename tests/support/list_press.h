#pragma once
// A user's press on a list that is held while the test looks at what the
// press did (a drag's band on the desktop, say), then let go: both sent from
// the event loop as the window system sends a user's, with the keys held
// (Ctrl, Shift) as the user holds them.
#include <algorithm>
#include <functional>

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/core/messages.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/geometry.h"
#include "tests/support/real_wait.h"

// Qt's own entry for input from the window system, as the tests' input uses.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace listpress {

// The press at a client point of w, then its release once `release` holds:
// it is asked every few milliseconds once the press went, from inside a
// loop that the press's handler runs too. False when that took longer than
// timeoutMs of real time and of the clock (the button is let go then all the
// same).
inline bool UserPressHolds(QWidget* w, int x, int y, Qt::KeyboardModifiers mods,
                           const std::function<bool()>& release, int timeoutMs = 20000) {
    QPointer<QWidget> widget(w);
    static int stamp = 70000000;
    stamp += 100000;
    const int pressedAt = stamp;
    QElapsedTimer held;
    bool done = false;
    auto send = [&](QEvent::Type type, int time) {
        QWidget* top = widget ? widget->window() : nullptr;
        QWindow* window = top != nullptr ? top->windowHandle() : nullptr;
        if (window == nullptr) {
            return;
        }
        qt_handleMouseEvent(window, QPointF(widget->mapTo(top, QPoint(x, y))),
                            QPointF(widget->mapToGlobal(QPoint(x, y))),
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::LeftButton, type, mods, time);
    };
    QTimer poll;
    const auto let = [&] {
        poll.stop();
        done = true;
        send(QEvent::MouseButtonRelease,
             pressedAt + static_cast<int>(std::max<qint64>(1, held.elapsed())));
        msg::GetPump().Wake();
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!done && release()) {
            let();
        }
    });
    QTimer::singleShot(0, &poll, [&] {
        held.start();
        poll.start(2);
        send(QEvent::MouseButtonPress, pressedAt);
    });
    const bool ok = realwait::PumpUntil([&] { return done; }, timeoutMs);
    if (!ok && held.isValid() && !done) {
        let();
    }
    return ok;
}

// The height of what is drawn on the desktop (a drag's band), 0 when
// nothing is.
inline int DesktopBandHeight() {
    DesktopOverlay& overlay = DesktopOverlay::Get();
    if (!overlay.IsWindowVisible()) {
        return 0;
    }
    const QImage& buffer = overlay.BackBuffer();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < buffer.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        for (int x = 0; x < buffer.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != 0) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace listpress
