/*
 * Draws one 32 x 32 cursor image with vector shapes, choosing the picture by the entry's id. Every
 * shape is placed relative to the hot spot, so moving the hot spot in the table moves the whole
 * picture with it. The helpers set their own pen and brush and leave them changed, so each later
 * step sets what it needs.
 */
#include "resources/generator/cursor_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace skin {

namespace {

void ArrowAt(QPainter& p, QPointF tip) {
    QPainterPath a;
    a.moveTo(tip);
    a.lineTo(tip + QPointF(0, 16));
    a.lineTo(tip + QPointF(4, 12));
    a.lineTo(tip + QPointF(7, 18.5));
    a.lineTo(tip + QPointF(9.5, 17.5));
    a.lineTo(tip + QPointF(6.5, 11));
    a.lineTo(tip + QPointF(11.5, 11));
    a.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    p.drawPath(a);
}

void Page(QPainter& p, QRectF r) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    // With a page from y 15 to 28 the text lines fall at 18, 20.5, 23 and 25.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5) {
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

}  // namespace

QImage PaintCursor(const CursorEntry& c) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel is added to aim at the middle of the hot pixel: 0, 0 becomes 0.5, 0.5.
    QPointF hot(c.hotX + 0.5, c.hotY + 0.5);
    switch (c.id) {
        case 105:  // copy: arrow, page and a plus
        case 752:  // move: arrow and page
            ArrowAt(p, hot);
            Page(p, QRectF(hot.x() + 10.5, hot.y() + 14.5, 11, 13));
            if (c.id == 105) {
                // The white square goes first so that the black plus stays readable over the page;
                // both bars are centred on it.
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(hot.x() + 18, hot.y() + 19, 11, 11));
                p.setBrush(Qt::black);
                p.drawRect(QRectF(hot.x() + 19, hot.y() + 23.5, 9, 2));
                p.drawRect(QRectF(hot.x() + 22.5, hot.y() + 20, 2, 9));
            }
            break;
        case 106: {  // no drop
            // The wider white ring lies beneath the red one and leaves a one-pixel light edge on
            // either side of it.
            p.setPen(QPen(Qt::white, 5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(hot, 7, 7);
            p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3));
            p.drawEllipse(hot, 7, 7);
            p.drawLine(hot + QPointF(-5, -5), hot + QPointF(5, 5));
            break;
        }
        // Any id not listed above lands here too. The arrows reach 13 pixels to each side, so a
        // hot x of 16 spans 3.5 to 29.5.
        default: {  // splitter: a double bar with arrows left and right
            // white between the bars, so the hot spot sits on the cursor
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(hot.x() - 4.5, hot.y() - 11, 9, 22));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRect(QRectF(hot.x() - 3.5, hot.y() - 10, 2.5, 20));
            p.drawRect(QRectF(hot.x() + 1, hot.y() - 10, 2.5, 20));
            p.setPen(QPen(Qt::white, 1));
            QPainterPath l, r;
            l.moveTo(hot + QPointF(-13, 0));
            l.lineTo(hot + QPointF(-6, -6));
            l.lineTo(hot + QPointF(-6, 6));
            l.closeSubpath();
            r.moveTo(hot + QPointF(13, 0));
            r.lineTo(hot + QPointF(6, -6));
            r.lineTo(hot + QPointF(6, 6));
            r.closeSubpath();
            p.drawPath(l);
            p.drawPath(r);
            break;
        }
    }
    return img;
}

}  // namespace skin
