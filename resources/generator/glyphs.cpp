/*
 * Draws small named symbols in one colour, at any size. A lookup table maps each name to a drawing
 * function that works in a fixed 16 x 16 square, and the entry point finds the function, maps that
 * square onto the target and restores the painter afterwards. The drawing functions share the
 * painter's current pen and brush: a helper sets them for filled or stroked shapes, and they hold
 * until the next change. Later shapes cover earlier ones, so the order of calls within a symbol
 * matters.
 */
#include "resources/generator/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <map>

namespace skin {

namespace {

// Glyphs are drawn in a 16 x 16 design square mapped onto the target.
using GlyphFn = std::function<void(QPainter&, const QColor&)>;

// Uses whatever pen and brush are set, so a call to Solid or Outline has to come first. The last
// point is joined to the first.
void Poly(QPainter& p, std::initializer_list<QPointF> pts) {
    p.drawPolygon(QPolygonF(QVector<QPointF>(pts)));
}

// The box x, y, w, h bounds the triangle and dir picks the side its tip touches: 4, 2, 10, 12 with
// dir 0 gives the corners (4, 2), (14, 8) and (4, 14).
void Triangle(QPainter& p, double x, double y, double w, double h, int dir) {
    // dir 0 right, 1 left, 2 up, 3 down
    switch (dir) {
        case 0:
            Poly(p, {{x, y}, {x + w, y + h / 2}, {x, y + h}});
            break;
        case 1:
            Poly(p, {{x + w, y}, {x, y + h / 2}, {x + w, y + h}});
            break;
        case 2:
            Poly(p, {{x, y + h}, {x + w / 2, y}, {x + w, y + h}});
            break;
        default:
            Poly(p, {{x, y}, {x + w / 2, y + h}, {x + w, y}});
            break;
    }
}

// Strokes only. The line reaches half its width beyond the given geometry, and the round caps do
// the same at open ends, so shapes near the edge of the square need that margin.
void Outline(QPainter& p, const QColor& c, double width) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Fills only. Without a pen a shape covers exactly its coordinates. Both settings stay until
// replaced, which lets callers change just the brush for the next detail.
void Solid(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// A filled fade curve: from `from` along a cubic through c1 and c2 to `to`,
// closed over `corner`.
void FadeCurve(QPainter& p, const QColor& c, QPointF from, QPointF c1, QPointF c2, QPointF to,
               QPointF corner) {
    // Filling closes the path by itself, from the corner back to the start, so no closing call is
    // needed.
    Solid(p, c);
    QPainterPath path(from);
    path.cubicTo(c1, c2, to);
    path.lineTo(corner);
    p.drawPath(path);
}

// Record marks are red, unless drawn greyed out or as a light emboss.
QColor Red(const QColor& c) {
    // A colour without saturation counts as grey. Grey 160 is kept, while black and grey 128 turn
    // red because the value must exceed 128.
    return c.saturation() == 0 && c.value() > 0x80 ? c : QColor(220, 30, 30);
}

void Disc(QPainter& p, const QColor& c) {
    Solid(p, c);
    // A path fills odd-even by default, so the small inner circle becomes a hole that shows the
    // background.
    QPainterPath path;
    path.addEllipse(QPointF(8, 8), 7, 7);
    path.addEllipse(QPointF(8, 8), 2, 2);
    p.drawPath(path);
    // lighter() scales the colour's brightness, so this highlight stands out only on colours with
    // room to brighten; black stays black.
    p.setPen(QPen(c.lighter(170), 0.8));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // runs from 30 to 90 degrees, along the upper right.
    p.drawArc(QRectF(3.5, 3.5, 9, 9), 30 * 16, 60 * 16);
}

void Md(QPainter& p, const QColor& c) {
    Solid(p, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 1.5, 12, 13), 1.5, 1.5);
    // The rectangle inside the rounded one is cut out as a window by the odd-even fill.
    path.addRect(QRectF(4.5, 3.5, 7, 4));
    p.drawPath(path);
    p.setBrush(c.lighter(160));
    p.drawRect(QRectF(6, 10, 4, 2.5));
}

void Note(QPainter& p, const QColor& c) {
    Solid(p, c);
    p.drawEllipse(QPointF(5, 12), 3, 2.3);
    p.drawEllipse(QPointF(12, 10.5), 3, 2.3);
    p.drawRect(QRectF(7, 3, 1.5, 9));
    p.drawRect(QRectF(14, 1.5, 1.5, 9));
    // The slanted beam joins the tops of the two stems, whose upper ends lie at y 3 and 1.5.
    Poly(p, {{7, 3}, {15.5, 1.5}, {15.5, 4}, {7, 5.5}});
}

void Folder(QPainter& p, const QColor& c) {
    Solid(p, c);
    Poly(p, {{1, 3}, {6, 3}, {7.5, 5}, {15, 5}, {15, 14}, {1, 14}});
    // The lighter front panel covers the back from y 7 down, leaving the tab visible above it.
    p.setBrush(c.lighter(140));
    Poly(p, {{1, 7}, {15, 7}, {15, 14}, {1, 14}});
}

void File(QPainter& p, const QColor& c) {
    Solid(p, c);
    // The slanted edge from (10, 1) to (13.5, 4.5) is the cut-off corner of the sheet.
    Poly(p, {{3, 1}, {10, 1}, {13.5, 4.5}, {13.5, 15}, {3, 15}});
    p.setBrush(c.lighter(180));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(5, 6 + 2.2 * i, 6.5, 1));
    }
}

void Tuner(QPainter& p, const QColor& c) {
    Solid(p, c);
    p.drawRoundedRect(QRectF(1, 6, 14, 9), 1.5, 1.5);
    Outline(p, c, 1.2);
    p.drawLine(QPointF(4, 6), QPointF(12, 1));
    // Outline removed the brush, so the fill has to be set again before the dial and the bars.
    Solid(p, c.lighter(180));
    p.drawEllipse(QPointF(5, 10.5), 2.5, 2.5);
    p.drawRect(QRectF(9, 8.5, 4.5, 1));
    p.drawRect(QRectF(9, 11, 4.5, 1));
}

void Tape(QPainter& p, const QColor& c) {
    Solid(p, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
    // The two reels are holes in the body, so the background shows through them.
    path.addEllipse(QPointF(5, 7.5), 1.8, 1.8);
    path.addEllipse(QPointF(11, 7.5), 1.8, 1.8);
    p.drawPath(path);
    p.setBrush(c.lighter(160));
    Poly(p, {{4, 13}, {5, 10.5}, {11, 10.5}, {12, 13}});
}

// Any kind other than optical and coaxial draws the pair of jacks. The centres of those jacks have
// fixed colours and ignore c, so they look the same in a greyed-out glyph.
void Plug(QPainter& p, const QColor& c, const std::string& kind) {
    Solid(p, c);
    if (kind == "optical") {
        QPainterPath path;
        path.addRoundedRect(QRectF(2, 3, 12, 10), 1, 1);
        path.addRect(QRectF(5, 6, 6, 4));
        p.drawPath(path);
    } else if (kind == "coaxial") {
        QPainterPath path;
        path.addEllipse(QPointF(8, 8), 6.5, 6.5);
        path.addEllipse(QPointF(8, 8), 3.5, 3.5);
        p.drawPath(path);
        // The pin is drawn on its own, inside the ring's hole. As part of the path it would come
        // out filled as well, but only through the odd-even count.
        p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
    } else {
        // two RCA jacks: analog
        p.drawEllipse(QPointF(4.5, 8), 3.5, 3.5);
        p.drawEllipse(QPointF(11.5, 8), 3.5, 3.5);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(11.5, 8), 1.5, 1.5);
        p.setBrush(QColor(240, 240, 240));
        p.drawEllipse(QPointF(4.5, 8), 1.5, 1.5);
    }
}

void Clock(QPainter& p, const QColor& c) {
    Outline(p, c, 1.6);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void Gear(QPainter& p, const QColor& c) {
    Solid(p, c);
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4;
        // The teeth sit 45 degrees apart on a circle of radius 5.5 and reach 5.5 + 1.8 = 7.3 from
        // the centre, inside the square's 8.
        QPointF centre(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a));
        path.addEllipse(centre, 1.8, 1.8);
    }
    path.addEllipse(QPointF(8, 8), 5.3, 5.3);
    // The teeth overlap the body. Winding fill merges them, where the default odd-even rule would
    // leave the overlaps empty.
    path.setFillRule(Qt::WindingFill);
    p.drawPath(path);
    p.setBrush(c.lighter(200));
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void Magnifier(QPainter& p, const QColor& c) {
    Outline(p, c, 1.8);
    p.drawEllipse(QPointF(6.5, 6.5), 4.3, 4.3);
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 4.7 from the lens centre, within the outer edge of the ring's
    // stroke, so the two join without a gap.
    p.drawLine(QPointF(9.8, 9.8), QPointF(14, 14));
}

void Reload(QPainter& p, const QColor& c) {
    Outline(p, c, 1.8);
    // Starts at 60 degrees and runs 280 counter-clockwise to 340, leaving a gap of 80 degrees on
    // the right. The arrow head below covers the starting end.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
    Solid(p, c);
    Poly(p, {{9, 0.5}, {13.5, 3}, {9, 6.5}});
}

// The head follows the line's direction: its tip lies 1.5 beyond the end point and its base
// corners 3 behind it and 3 to either side. From (2, 5) to (12, 5) the tip is (13.5, 5) and the
// corners are (9, 2) and (9, 8).
void Arrow(QPainter& p, const QColor& c, double x1, double y1, double x2, double y2) {
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    double a = std::atan2(y2 - y1, x2 - x1);
    Solid(p, c);
    QPointF tip(x2 + 1.5 * std::cos(a), y2 + 1.5 * std::sin(a));
    QPointF l(x2 - 3 * std::cos(a) + 3 * std::sin(a), y2 - 3 * std::sin(a) - 3 * std::cos(a));
    QPointF r(x2 - 3 * std::cos(a) - 3 * std::sin(a), y2 - 3 * std::sin(a) + 3 * std::cos(a));
    Poly(p, {tip, l, r});
}

// The table is built on the first call and then shared. Its keys are the names DrawGlyph accepts,
// so a new symbol needs only an entry here, under a name not yet used.
const std::map<std::string, GlyphFn>& Glyphs() {
    static const std::map<std::string, GlyphFn> table = {
        {"play",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 4, 2, 10, 12, 0);
         }},
        {"pause",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(3.5, 2.5, 3.2, 11));
             p.drawRect(QRectF(9.3, 2.5, 3.2, 11));
         }},
        {"stop",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(3, 3, 10, 10));
         }},
        {"prev",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(2, 3, 2, 10));
             // The first tip touches the bar at x 4, and the second triangle overlaps the first by
             // half a unit so that no seam shows.
             Triangle(p, 4, 3, 5.5, 10, 1);
             Triangle(p, 9, 3, 5.5, 10, 1);
         }},
        {"next",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 1.5, 3, 5.5, 10, 0);
             Triangle(p, 7, 3, 5.5, 10, 0);
             p.drawRect(QRectF(12.5, 3, 2, 10));
         }},
        {"rew",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 1, 3.5, 7, 9, 1);
             Triangle(p, 8, 3.5, 7, 9, 1);
         }},
        {"ff",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 1, 3.5, 7, 9, 0);
             Triangle(p, 8, 3.5, 7, 9, 0);
         }},
        {"eject",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 2, 2, 12, 7, 2);
             p.drawRect(QRectF(2, 11, 12, 2.5));
         }},
        {"rec",
         [](QPainter& p, const QColor& c) {
             // The mark turns red through Red, yet a light grey glyph keeps its own colour.
             Solid(p, Red(c));
             p.drawEllipse(QPointF(8, 8), 5, 5);
         }},
        {"reload", Reload},
        {"search", Magnifier},
        {"websearch",
         [](QPainter& p, const QColor& c) {
             Outline(p, c, 1.1);
             p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
             // The narrow ellipse and the line across turn the circle into a globe; the thick
             // stroke below is the handle of the magnifier.
             p.drawEllipse(QRectF(4, 1.5, 5, 10));
             p.drawLine(QPointF(1.5, 6.5), QPointF(11.5, 6.5));
             p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(11, 11), QPointF(14.5, 14.5));
         }},
        {"libsearch",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(1, 2, 2.5, 12));
             p.drawRect(QRectF(4.5, 2, 2.5, 12));
             // Switches from the filled book spines to a stroked lens, leaving the lens
             // see-through.
             Outline(p, c, 1.4);
             p.drawEllipse(QPointF(10.5, 7), 3, 3);
             p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(12.7, 9.2), QPointF(15, 14));
         }},
        {"x",
         [](QPainter& p, const QColor& c) {
             p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
             // The round caps add 1.1 at each end, so the strokes reach further than the 3.5 to
             // 12.5 written here.
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {"min",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(3, 10.5, 10, 2.5));
         }},
        {"help",
         [](QPainter& p, const QColor& c) {
             Outline(p, c, 2);
             // Runs from 60 degrees below three o'clock counter-clockwise over the top to the left
             // side. The next line picks up near its starting end to form the hook.
             p.drawArc(QRectF(4.5, 2, 7, 6.5), -60 * 16, 240 * 16);
             p.drawLine(QPointF(9.5, 7.8), QPointF(8, 9.5));
             p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
             Solid(p, c);
             p.drawEllipse(QPointF(8, 13.5), 1.3, 1.3);
         }},
        {"up",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 3, 4, 10, 7, 2);
         }},
        {"down",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 3, 5, 10, 7, 3);
         }},
        {"left",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 4, 3, 7, 10, 1);
         }},
        {"right",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 5, 3, 7, 10, 0);
         }},
        {"updown",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 3, 1, 10, 6, 2);
             Triangle(p, 3, 9, 10, 6, 3);
         }},
        {"plus",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             // Both bars are centred on 8: 2.5 + 11 / 2 and 6.8 + 2.4 / 2.
             p.drawRect(QRectF(2.5, 6.8, 11, 2.4));
             p.drawRect(QRectF(6.8, 2.5, 2.4, 11));
         }},
        {"minus",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(2.5, 6.8, 11, 2.4));
         }},
        {"check",
         [](QPainter& p, const QColor& c) {
             p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
         }},
        {"dot",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
         }},
        {"disc", Disc},
        {"md", Md},
        {"note", Note},
        {"folder", Folder},
        {"file", File},
        {"album",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(1, 1, 11, 11));
             p.setBrush(c.lighter(170));
             p.drawEllipse(QPointF(6.5, 6.5), 3.5, 3.5);
             // Back to the base colour for the disc's centre and for the note at the lower right.
             p.setBrush(c);
             p.drawEllipse(QPointF(6.5, 6.5), 1, 1);
             p.drawEllipse(QPointF(12.5, 13), 2.5, 2);
             p.drawRect(QRectF(13.5, 5, 1.5, 8));
         }},
        {"tuner", Tuner},
        {"tape", Tape},
        {"analog", [](QPainter& p, const QColor& c) { Plug(p, c, "analog"); }},
        {"optical", [](QPainter& p, const QColor& c) { Plug(p, c, "optical"); }},
        {"coaxial", [](QPainter& p, const QColor& c) { Plug(p, c, "coaxial"); }},
        {"plug",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRoundedRect(QRectF(3, 5, 10, 7), 2, 2);
             p.drawRect(QRectF(5, 1, 2, 4));
             p.drawRect(QRectF(9, 1, 2, 4));
             p.drawRect(QRectF(7, 12, 2, 3.5));
         }},
        {"dvd",
         [](QPainter& p, const QColor& c) {
             Disc(p, c);
             QFont f("Arial");
             // The size is in design units and grows with the painter's scale, like the shapes.
             f.setPixelSize(5);
             f.setBold(true);
             p.setFont(f);
             // Text is drawn with the pen, which Disc leaves set to its highlight stroke, so it is
             // set anew here.
             p.setPen(c.lighter(200));
             p.drawText(QRectF(0, 9.5, 16, 6), Qt::AlignCenter, "DVD");
         }},
        {"video",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRoundedRect(QRectF(1, 4, 10, 8), 1.5, 1.5);
             Poly(p, {{11, 8}, {15, 5}, {15, 11}});
         }},
        {"track",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             for (int i = 0; i < 4; ++i) {
                 // Four rows at y 2.5, 5.7, 8.9 and 12.1, each a square bullet with a bar beside
                 // it.
                 p.drawRect(QRectF(2, 2.5 + 3.2 * i, 2, 2));
                 p.drawRect(QRectF(5.5, 2.5 + 3.2 * i, 8.5, 2));
             }
         }},
        {"preset",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             QPainterPath path;
             for (int i = 0; i < 10; ++i) {
                 // Ten points, 36 degrees apart from the top, alternate between radius 7 and 2.8
                 // to give a five-pointed star. Point 0 is (8, 1.5) and point 1 about (9.6, 6.2).
                 double a = -M_PI / 2 + i * M_PI / 5;
                 double rad = (i % 2) ? 2.8 : 7;
                 QPointF pt(8 + rad * std::cos(a), 8.5 + rad * std::sin(a));
                 i == 0 ? path.moveTo(pt) : path.lineTo(pt);
             }
             path.closeSubpath();
             p.drawPath(path);
         }},
        {"clock", Clock},
        {"gear", Gear},
        {"library",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(1.5, 2, 3, 12));
             p.drawRect(QRectF(5.5, 3, 3, 11));
             // The leaning book is drawn in a turned system, pivoting on its top left corner.
             // Without the restore the shelf below would be shifted and tilted too.
             p.save();
             p.translate(11.5, 3);
             p.rotate(15);
             p.drawRect(QRectF(0, 0, 3, 11));
             p.restore();
             p.drawRect(QRectF(0.5, 14, 15, 1.5));
         }},
        {"picture",
         [](QPainter& p, const QColor& c) {
             Outline(p, c, 1.2);
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             // The frame was stroked without a fill, so the brush is needed again for the hills
             // and the sun.
             Solid(p, c);
             Poly(p, {{2, 13}, {6.5, 7}, {9, 10}, {11, 8}, {14, 13}});
             p.drawEllipse(QPointF(11, 5.5), 1.4, 1.4);
         }},
        {"dub", [](QPainter& p, const QColor& c) { Disc(p, c); }},
        {"swap",
         [](QPainter& p, const QColor& c) {
             Arrow(p, c, 2, 5, 12, 5);
             Arrow(p, c, 14, 11, 4, 11);
         }},
        {"undo",
         [](QPainter& p, const QColor& c) {
             Outline(p, c, 1.8);
             // From the bottom, 200 degrees counter-clockwise up the right side and just past the
             // top, where the head pointing left follows.
             p.drawArc(QRectF(3.5, 4, 10, 9), -90 * 16, 200 * 16);
             Solid(p, c);
             Poly(p, {{1, 6.5}, {5.5, 2.5}, {5.5, 10}});
         }},
        {"move",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(1, 2, 6, 2));
             p.drawRect(QRectF(1, 12, 6, 2));
             Arrow(p, c, 10, 3, 10, 11);
         }},
        {"divide",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(1, 6.5, 5.5, 3));
             p.drawRect(QRectF(9.5, 6.5, 5.5, 3));
             p.drawRect(QRectF(7.3, 2, 1.4, 12));
         }},
        {"combine",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Triangle(p, 1, 4.5, 5, 7, 0);
             Triangle(p, 10, 4.5, 5, 7, 1);
             p.drawRect(QRectF(6.5, 6.5, 3, 3));
         }},
        {"aberase",
         [](QPainter& p, const QColor& c) {
             QFont f("Arial");
             f.setPixelSize(8);
             f.setBold(true);
             p.setFont(f);
             // The letters take the pen's colour; the line under them then gets a fixed red of its
             // own.
             p.setPen(c);
             p.drawText(QRectF(0, 0, 16, 9), Qt::AlignCenter, "A-B");
             p.setPen(QPen(QColor(200, 30, 30), 1.6));
             p.drawLine(QPointF(3, 12), QPointF(13, 12));
         }},
        {"fadein",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Poly(p, {{1, 13}, {15, 3}, {15, 13}});
         }},
        {"fadeout",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Poly(p, {{1, 3}, {15, 13}, {1, 13}});
         }},
        {"level",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             for (int i = 0; i < 5; ++i) {
                 // Top and height change together so that all bars stand on y 14: the first is 1
                 // high from 13, the last 9.8 high from 4.2.
                 p.drawRect(QRectF(1.5 + 3 * i, 13 - 2.2 * i, 2.2, 1 + 2.2 * i));
             }
         }},
        {"trash",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(2, 3, 12, 1.8));
             p.drawRect(QRectF(6, 1.2, 4, 1.8));
             Poly(p, {{3.2, 5.5}, {12.8, 5.5}, {12, 15}, {4, 15}});
             // The two lighter slots are painted over the bin, so they have to follow it.
             p.setBrush(c.lighter(180));
             p.drawRect(QRectF(6.2, 7, 1, 6.5));
             p.drawRect(QRectF(8.8, 7, 1, 6.5));
         }},
        {"unregister",
         [](QPainter& p, const QColor& c) {
             Note(p, c);
             // Drawn after the note so that the red stroke crosses it; the red is fixed, whatever
             // the glyph's colour.
             p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(2, 2), QPointF(14, 14));
         }},
        {"register",
         [](QPainter& p, const QColor& c) {
             File(p, c);
             // The plus is a fixed green and lies over the lower right corner of the sheet, with
             // both bars centred on (12.5, 11.5).
             Solid(p, QColor(30, 130, 40));
             p.drawRect(QRectF(9, 10.5, 7, 2));
             p.drawRect(QRectF(11.5, 8, 2, 7));
         }},
        {"newfolder",
         [](QPainter& p, const QColor& c) {
             Folder(p, c);
             Solid(p, QColor(30, 130, 40));
             p.drawRect(QRectF(9, 10.5, 7, 2));
             p.drawRect(QRectF(11.5, 8, 2, 7));
         }},
        {"newalbum",
         [](QPainter& p, const QColor& c) {
             Note(p, c);
             // Here the plus goes to the upper left, beside the beam and clear of the note heads.
             Solid(p, QColor(30, 130, 40));
             p.drawRect(QRectF(0, 3, 6, 2));
             p.drawRect(QRectF(2, 1, 2, 6));
         }},
        {"print",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawRect(QRectF(4, 1.5, 8, 4));
             p.drawRoundedRect(QRectF(1, 5.5, 14, 6), 1, 1);
             // The sheet coming out is lighter and overlaps the body, so it is drawn last.
             p.setBrush(c.lighter(200));
             p.drawRect(QRectF(4, 9.5, 8, 5));
         }},
        {"property",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             p.drawEllipse(QPointF(8, 8), 7, 7);
             p.setBrush(c.lighter(230));
             p.drawEllipse(QPointF(8, 4.5), 1.3, 1.3);
             p.drawRect(QRectF(7, 6.8, 2, 6));
         }},
        {"synchro",
         [](QPainter& p, const QColor& c) {
             Solid(p, Red(c));
             p.drawEllipse(QPointF(5, 8), 3.8, 3.8);
             // Only the dot passes through Red; the triangle returns to the glyph's own colour.
             Solid(p, c);
             Triangle(p, 10, 4, 5, 8, 0);
         }},
        {"curve1in",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Poly(p, {{1, 14}, {15, 2}, {15, 14}});
         }},
        {"curve1out",
         [](QPainter& p, const QColor& c) {
             Solid(p, c);
             Poly(p, {{1, 2}, {15, 14}, {1, 14}});
         }},
        {"curve2in",
         [](QPainter& p, const QColor& c) {
             // Both control points hang low, so the edge stays near the bottom and rises late.
             FadeCurve(p, c, {1, 14}, {9, 14}, {13, 8}, {15, 2}, {15, 14});
         }},
        {"curve2out",
         [](QPainter& p, const QColor& c) {
             // The mirror image of curve2in about x 8: (13, 8) becomes (3, 8). A change to one
             // needs the same change to the other.
             FadeCurve(p, c, {1, 2}, {3, 8}, {7, 14}, {15, 14}, {1, 14});
         }},
        {"curve3in",
         [](QPainter& p, const QColor& c) {
             // The control points lie high here, so the edge rises early and then flattens out.
             FadeCurve(p, c, {1, 14}, {3, 6}, {7, 2}, {15, 2}, {15, 14});
         }},
        {"curve3out",
         [](QPainter& p, const QColor& c) {
             // Mirrors curve3in in the same way, staying high at first and dropping late.
             FadeCurve(p, c, {1, 2}, {9, 2}, {13, 6}, {15, 14}, {1, 14});
         }},
    };
    return table;
}

}  // namespace

bool DrawGlyph(QPainter& p, const QRectF& r, const std::string& name, const QColor& colour) {
    const auto& table = Glyphs();
    auto it = table.find(name);
    if (it == table.end()) {
        // An unknown name is reported before the painter has been touched.
        return false;
    }
    // The glyph keeps its square shape and is centred in r. For a rectangle 40 wide and 20 high
    // the side is 20, the scale 1.25 and the left margin 10.
    double side = std::min(r.width(), r.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The move comes before the scaling, so its distances count in the target's units and not in
    // design units.
    p.translate(r.center().x() - side / 2, r.center().y() - side / 2);
    p.scale(side / 16.0, side / 16.0);
    it->second(p, colour);
    // Undoes the pen, brush, font, render hint and transform that the glyph changed, so the
    // caller's settings survive.
    p.restore();
    return true;
}

}  // namespace skin
