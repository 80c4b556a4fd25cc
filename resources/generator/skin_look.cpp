/*
 * Paints the button faces and fitted words of the skin through a QPainter the caller owns, and
 * turns style names into colours. DrawButtonCell is the centre: it picks body, ink and relief from
 * the state, fills the cell, has Bevel edge it, then hands the inner area to DrawGlyph,
 * DrawPixelArrow or FitText. Nothing is kept between calls, and the painting helpers that change
 * pen, font, hints or opacity save and restore the painter around it.
 */
#include "resources/generator/skin_look.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include "resources/generator/glyphs.h"

namespace skin {

QString Font() {
    return QStringLiteral("Arial");
}

void Bevel(QPainter& p, const QRect& r, bool raised, const QColor& light, const QColor& dark) {
    if (r.width() < 2 || r.height() < 2) {
        return;
    }
    // Swapping the two colours is what makes the face look sunken. The bottom and right strips are
    // painted last, so the bottom-left corner takes their colour, while the right strip starts one
    // pixel down to leave the top-right corner to the top strip.
    const QColor& tl = raised ? light : dark;
    const QColor& br = raised ? dark : light;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 1), br);
    p.restore();
}

void FitText(QPainter& p, const QRect& r, const std::string& text, const QColor& c, bool bold,
             int maxPx, int align, bool keepSize) {
    // Text that is not empty splits into at least one line, so the division by the line count
    // below cannot be by zero.
    if (text.empty() || r.width() <= 0 || r.height() <= 0) {
        return;
    }
    QStringList lines = QString::fromStdString(text).split('|');
    // The starting size is the height per line plus one, held between 6 and maxPx: 16 px with two
    // lines and maxPx 12 starts at 16 / 2 + 1 = 9. With keepSize the height is ignored.
    int px = keepSize
                 ? maxPx
                 : std::min(maxPx, std::max(6, r.height() / static_cast<int>(lines.size()) + 1));
    QFont f(Font());
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    // Shrink until the widest line fits; below 6 px squeeze the width instead.
    int stretch = 100;
    while (true) {
        f.setPixelSize(px);
        f.setStretch(stretch);
        // Metrics describe the font as it was when they were made, so they are rebuilt after each
        // change of size or stretch.
        QFontMetricsF m(f);
        double widest = 0;
        for (const QString& l : lines) {
            widest = std::max(widest, m.horizontalAdvance(l));
        }
        // The second condition ends the loop when nothing more can give: text still too wide at 6
        // px and 60 % stretch is drawn anyway and may run past r.
        if (widest <= r.width() || (px <= 6 && stretch <= 60)) {
            break;
        }
        // labels of one panel keep one height: they narrow before they shrink
        if ((keepSize && stretch > 60) || px <= 6) {
            stretch -= 5;
        } else {
            --px;
        }
    }
    p.save();
    p.setFont(f);
    p.setPen(c);
    // A non-zero align replaces the centring in both directions, so a caller that gives only a
    // horizontal flag loses the vertical centring.
    int flags = align ? align : Qt::AlignCenter;
    p.drawText(r, flags | Qt::TextDontClip, lines.join('\n'));
    p.restore();
}

namespace {

// An arrow of whole pixels filling r: the widest odd base that fits, one
// pixel narrower on each side per row down to its point, as the tiny spin,
// drop and mode buttons need (a scaled glyph shrinks to a dot there).
bool IsArrow(const std::string& glyph) {
    return glyph == "up" || glyph == "down" || glyph == "left" || glyph == "right";
}

void DrawPixelArrow(QPainter& p, const QRect& r, const std::string& glyph, const QColor& c) {
    const bool vertical = glyph == "up" || glyph == "down";
    const int across = vertical ? r.width() : r.height();
    const int along = vertical ? r.height() : r.width();
    // A pixel of air before the point where the cell is tall enough.
    const int depth = along >= 3 ? along - 1 : along;
    // Each row loses two pixels, so a base of 2 * depth - 1 reaches its one-pixel point in exactly
    // depth rows. An even base is cut by one, or it would end in two pixels. An 8 x 8 "down" gives
    // depth 7, base 7 and rows of 7, 5, 3 and 1 from offset 2.
    int base = std::min(across, 2 * depth - 1);
    if (base % 2 == 0) {
        --base;
    }
    if (base < 1) {
        return;
    }
    const int rows = (base + 1) / 2;
    const int start = (along - rows) / 2;
    const int side = (across - base) / 2;
    // Row 0 is the base; the point is the last row.
    const bool pointsForward = glyph == "down" || glyph == "right";
    for (int i = 0; i < rows; ++i) {
        // For "up" and "left" the order is mirrored, so the base lands at the far end and the
        // point at the near one.
        const int at = start + (pointsForward ? i : rows - 1 - i);
        const int from = side + i;
        const int width = base - 2 * i;
        if (vertical) {
            p.fillRect(QRect(r.left() + from, r.top() + at, width, 1), c);
        } else {
            p.fillRect(QRect(r.left() + at, r.top() + from, 1, width), c);
        }
    }
}

}  // namespace

void DrawButtonCell(QPainter& p, const QRect& r, int state, const std::string& glyph,
                    const std::string& text, bool big) {
    using namespace colour;
    QColor body = kBody;
    QColor ink = kGlyph;
    bool raised = true;
    int shift = 0;
    switch (state) {
        case kPressed:
            body = QColor(0xB2, 0xB2, 0xB2);
            raised = false;
            shift = 1;
            break;
        case kChecked:
            body = QColor(0xBE, 0xC8, 0xDA);
            raised = false;
            ink = QColor(0x10, 0x70, 0x28);
            break;
        case kDisabled:
            ink = QColor(0x9C, 0x9C, 0x9C);
            break;
        case kHover:
            body = QColor(0xDC, 0xE2, 0xEE);
            break;
        // kNormal and unknown values keep the raised grey face set above.
        default:
            break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, body);
    if (r.width() >= 6 && r.height() >= 6) {
        // outer outline, then the bevel inside it
        p.setPen(kOutline);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        Bevel(p, r.adjusted(1, 1, -1, -1), raised);
    } else {
        Bevel(p, r, raised);
    }
    // Set after the body and bevel are painted, so only the content fades.
    if (state == kDisabled) {
        p.setOpacity(0.9);
    }
    // Adding shift to all four edges moves the area without resizing it, so pressed content steps
    // one pixel right and down. A 23 x 16 cell keeps a 19 x 12 area.
    QRect inner = r.adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    if (state == kChecked && r.width() >= 14 && r.height() >= 10) {
        // the lit lamp of a switched-on button
        p.fillRect(QRect(r.left() + 3, r.top() + 3, 3, 2), kLit.lighter(130));
    }
    bool hasGlyph = !glyph.empty() && glyph != "none";
    if (hasGlyph && !text.empty()) {
        // A big cell gives the glyph the upper three fifths and the word the rest; otherwise the
        // glyph takes a square at the left. In a 37 x 29 cell the inner height is 25, so the glyph
        // gets 15 rows and the word 9.
        QRect g = big ? QRect(inner.left(), inner.top() + 1, inner.width(), inner.height() * 3 / 5)
                      : QRect(inner.left(), inner.top(), inner.height(), inner.height());
        QRect t =
            big ? QRect(inner.left(), g.bottom(), inner.width(), inner.bottom() - g.bottom())
                : QRect(g.right() + 1, inner.top(), inner.right() - g.right(), inner.height());
        if (state == kDisabled) {
            // The light copy goes down first, one pixel off, so the ink drawn over it looks
            // engraved.
            DrawGlyph(p, g.translated(1, 1), glyph, kLight);
        }
        DrawGlyph(p, g.adjusted(1, 1, -1, -1), glyph, ink);
        FitText(p, t, text, ink, true, 11);
    } else if (hasGlyph && IsArrow(glyph) && std::min(inner.width(), inner.height()) < 10) {
        if (state == kDisabled) {
            p.setOpacity(1.0);  // an embossed arrow of plain pixels
            DrawPixelArrow(p, inner.translated(1, 1), glyph, kLight);
        }
        DrawPixelArrow(p, inner, glyph, ink);
    } else if (hasGlyph) {
        QRect g = inner.adjusted(1, 1, -1, -1);
        if (state == kDisabled) {
            DrawGlyph(p, g.translated(1, 1), glyph, kLight);
        }
        // Only a cell without a word falls back to writing an unknown glyph name; beside a word
        // the result is ignored.
        if (!DrawGlyph(p, g, glyph, ink)) {
            FitText(p, inner, glyph, ink, true, 11);
        }
    } else if (!text.empty()) {
        if (state == kDisabled) {
            FitText(p, inner.translated(1, 1), text, kLight, true, 12);
        }
        FitText(p, inner, text, ink, true, 12);
    }
    p.restore();
}

QColor StyleColour(const std::string& name) {
    using namespace colour;
    // A string Qt cannot parse yields an invalid QColor, not the kBody that unknown or empty names
    // get.
    if (!name.empty() && name[0] == '#') {
        return QColor(QString::fromStdString(name));
    }
    if (name == "display")
        return kDisplay;
    if (name == "header")
        return kDisplayHeader;
    if (name == "grey" || name == "greydisplay")
        return kLibrary;
    if (name == "greyheader")
        return kLibraryHeader;
    if (name == "panel" || name == "list")
        return kPanel;
    if (name == "title")
        return kTitleBox;
    if (name == "dark" || name == "graph")
        return kWindow;
    if (name == "timersel")
        return QColor(0x9A, 0xB4, 0xE0);
    if (name == "label")
        return kLabelBack;
    return kBody;
}

}  // namespace skin
