/*
 * Turns Qt input events into the moves and the end of a drag while a tracker waits in the message
 * pump. The tracker installs the filter, gets the moves through its callback and reads done and
 * cancelled afterwards.
 */
#include "ui/drag_input_filter.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/core/messages.h"
#include "platform/gui/cursor.h"

bool CDragInputFilter::eventFilter(QObject*, QEvent* e) {
    // After the end, events pass untouched until the tracker removes the filter, so a late move
    // cannot shift its rectangle.
    if (done) {
        return false;
    }
    switch (e->type()) {
        case QEvent::MouseMove: {
            const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            gui::NoteCursorPos(global);
            m_onMove({global.x(), global.y()});
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                Finish(false);
            }
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                Finish(true);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CDragInputFilter::Finish(bool cancel) {
    // Both flags are set before the pump is woken, because the tracker's wait condition reads
    // done.
    done = true;
    cancelled = cancel;
    msg::WakePump();
}
