/*
 * Turns system cursor ids and resource images into Qt cursors, and keeps the position the program
 * takes the mouse to be at. SetCursor gives a cursor to the window that GetMouseWindow names and
 * does nothing when there is none. NoteCursorPos and SetCursorPos write one shared position, which
 * GetCursorPos prefers to asking Qt.
 */
#include "platform/gui/cursor.h"

#include <optional>

#include <QApplication>

#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"

namespace gui {

Cursor Cursor::System(int idc) {
    Cursor c;
    switch (idc) {
        case IDC_IBEAM:
            c.m_cursor = QCursor(Qt::IBeamCursor);
            break;
        case IDC_WAIT:
            c.m_cursor = QCursor(Qt::WaitCursor);
            break;
        case IDC_CROSS:
            c.m_cursor = QCursor(Qt::CrossCursor);
            break;
        case IDC_SIZEALL:
            c.m_cursor = QCursor(Qt::SizeAllCursor);
            break;
        case IDC_SIZENWSE:
            c.m_cursor = QCursor(Qt::SizeFDiagCursor);
            break;
        case IDC_SIZEWE:
            c.m_cursor = QCursor(Qt::SizeHorCursor);
            break;
        case IDC_SIZENS:
            c.m_cursor = QCursor(Qt::SizeVerCursor);
            break;
        case IDC_NO:
            c.m_cursor = QCursor(Qt::ForbiddenCursor);
            break;
        case IDC_HAND:
            c.m_cursor = QCursor(Qt::PointingHandCursor);
            break;
        default:
            c.m_cursor = QCursor(Qt::ArrowCursor);
            break;
    }
    return c;
}

Cursor Cursor::Load(UINT id) {
    Cursor c;
    const ResourceStore::CursorImage image = ResourceStore::Get().LoadCursorImage(id);
    // A null image means the resource gave nothing to show, so the arrow stands in before a pixmap
    // is built from it.
    if (image.image.isNull()) {
        return System(IDC_ARROW);
    }
    c.m_cursor = QCursor(QPixmap::fromImage(image.image), image.hotX, image.hotY);
    return c;
}

void SetCursor(const Cursor& cursor) {
    if (Wnd* w = Wnd::GetMouseWindow()) {
        w->setCursor(cursor.QtCursor());
    }
}

namespace {
std::optional<QPoint> g_lastPos;
}  // namespace

void NoteCursorPos(const QPoint& global) {
    g_lastPos = global;
}

void GetCursorPos(POINT* pt) {
    const QPoint p = g_lastPos ? *g_lastPos : QCursor::pos();
    *pt = {p.x(), p.y()};
}

void SetCursorPos(int x, int y) {
    // Stored before the display is asked, so that GetCursorPos gives the new place even where the
    // platform does not let a program move the pointer.
    g_lastPos = QPoint(x, y);
    QCursor::setPos(x, y);
}

void BeginWaitCursor() {
    // Qt keeps override cursors on a stack: two begins need two ends before the normal cursor is
    // back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace gui
