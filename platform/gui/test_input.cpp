#include "platform/gui/test_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/gui/key_state.h"
#include "platform/gui/qt_text.h"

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
