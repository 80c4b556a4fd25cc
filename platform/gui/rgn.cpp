/*
 * Builds and combines pixel regions, each object holding its result in one QRegion. Rectangles and
 * polygons go straight to QRegion, while ellipses and rounded rectangles are painted white on
 * black and read back row by row. Combining and moving change the object in place and return the
 * kind of the result.
 */
#include "platform/gui/rgn.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace {

// Shapes become regions through a one-bit picture, so that their pixels are
// the ones the drawing code would fill.
QRegion FromShape(int left, int top, int right, int bottom,
                  const std::function<void(QPainter&, QRect)>& draw) {
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) {
        return QRegion();
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFF000000u);
    {
        QPainter p(&img);
        // Without smoothing a pixel is either fully painted or left black, so the test for a
        // non-zero colour below is exact.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        draw(p, QRect(0, 0, w, h));
    }
    // One rectangle per run of set pixels in a row.
    QRegion r;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (line[x] & 0xFFFFFF) == 0) {
                ++x;
            }
            const int start = x;
            while (x < w && (line[x] & 0xFFFFFF) != 0) {
                ++x;
            }
            // A row that ends in black leaves start at w and adds nothing. With left 10, a row of
            // black, white, white, black adds x 11, width 2.
            if (x > start) {
                r += QRect(left + start, top + y, x - start, 1);
            }
        }
    }
    return r;
}

int Kind(const QRegion& r) {
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

bool Rgn::CreateRectRgn(int left, int top, int right, int bottom) {
    // Swapped edges are put in order: left 10 and right 4 give x 4, width 6.
    m_region = QRegion(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                       std::abs(bottom - top));
    return true;
}

bool Rgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseW, int ellipseH) {
    m_region = FromShape(left, top, right, bottom, [&](QPainter& p, QRect r) {
        p.drawRoundedRect(r, ellipseW / 2.0, ellipseH / 2.0);
    });
    return true;
}

bool Rgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    m_region = FromShape(left, top, right, bottom, [](QPainter& p, QRect r) { p.drawEllipse(r); });
    return true;
}

bool Rgn::CreatePolygonRgn(const POINT* points, int count) {
    QPolygon poly;
    for (int i = 0; i < count; ++i) {
        poly << QPoint(points[i].x, points[i].y);
    }
    m_region = QRegion(poly, Qt::OddEvenFill);
    return true;
}

int Rgn::CombineRgn(const Rgn* a, const Rgn* b, int mode) {
    if (!a) {
        return RGN_ERROR;
    }
    const QRegion ra = a->m_region;
    // A null b counts as empty, so RGN_AND then gives an empty region and RGN_OR gives a.
    const QRegion rb = b ? b->m_region : QRegion();
    switch (mode) {
        case RGN_AND:
            m_region = ra & rb;
            break;
        case RGN_OR:
            m_region = ra | rb;
            break;
        case RGN_XOR:
            m_region = ra ^ rb;
            break;
        case RGN_DIFF:
            m_region = ra - rb;
            break;
        case RGN_COPY:
            m_region = ra;
            break;
        default:
            // An unknown mode leaves the old region in place.
            return RGN_ERROR;
    }
    return Kind(m_region);
}

int Rgn::OffsetRgn(int dx, int dy) {
    m_region.translate(dx, dy);
    return Kind(m_region);
}

RECT Rgn::GetRgnBox() const {
    const QRect b = m_region.boundingRect();
    // QRect::right() is left + width - 1, so the outer edge is worked out from the width: x 4,
    // width 6 gives 10, not 9.
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}
