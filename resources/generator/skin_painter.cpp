/*
 * Draws the bitmaps of a skin in code, each from a table entry that gives a look, a size and named
 * arguments. Render clears m_error, has Picture paint the entry or take it from m_pictures, and
 * turns the result into an RGB or mono image. Picture calls PaintLook, where one block per look
 * draws on a transparent image and returns. Alpha carries the shape through these steps: Render
 * and MaskOf cut it at the same level, so colours and mask agree pixel for pixel. PaintLook
 * answers an unknown look with a null image and a message in m_error, and Render passes the null
 * on.
 */
#include "resources/generator/skin_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <cmath>

#include "resources/generator/glyphs.h"
#include "resources/generator/shared_sheet_art.h"
#include "resources/generator/skin_look.h"

namespace skin {

namespace {

using namespace colour;

// The fill is needed even for a transparent image, because a new QImage holds uninitialised
// pixels. Looks that leave part of their area unpainted rely on it for their shape.
QImage NewImage(int w, int h, const QColor& fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// Empty parts are kept, and an empty string gives one empty part, so the result always has at
// least one element. The button look counts on that when it indexes with size() - 1.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    for (const QString& part : QString::fromStdString(s).split(',')) {
        out.push_back(part.toStdString());
    }
    return out;
}

// Frame cells are cut from one bevelled frame drawn around a virtual
// rectangle, so edges tile seamlessly and meet their corners.
struct FrameStyle {
    // light and dark change sides between the raised bevel just inside the outline and the sunken
    // innermost layer, which is how one set of colours serves both.
    QColor outer, light, body, dark, inner;
};

// Names are matched exactly. An unknown or missing name falls through to the last style, so a
// frame is drawn in any case.
FrameStyle FrameStyleOf(const std::string& name) {
    if (name == "display")
        return {kOutline, kLight, kBody, kShade, QColor(0x4C, 0x54, 0x80)};
    if (name == "header")
        return {QColor(0x50, 0x5C, 0x90), QColor(0xB8, 0xC4, 0xF0), kDisplayHeader,
                QColor(0x5C, 0x68, 0xA0), QColor(0x40, 0x48, 0x78)};
    if (name == "grey")
        return {kOutline, kLight, kBody, kShade, QColor(0x5C, 0x5A, 0x60)};
    if (name == "greyheader")
        return {QColor(0x60, 0x5E, 0x66), QColor(0xC8, 0xC6, 0xCC), kLibraryHeader,
                QColor(0x70, 0x6E, 0x76), QColor(0x58, 0x56, 0x5C)};
    if (name == "panel")
        return {QColor(0x3C, 0x34, 0x4C), QColor(0xB4, 0xA8, 0xC8), kPanel,
                QColor(0x54, 0x4A, 0x68), QColor(0x40, 0x38, 0x50)};
    if (name == "title")
        return {QColor(0x44, 0x3C, 0x54), QColor(0xC0, 0xB4, 0xD4), kTitleBox,
                QColor(0x5A, 0x50, 0x6C), QColor(0x50, 0x46, 0x60)};
    if (name == "graph")
        return {kOutline, kLight, kBody, kShade, QColor(0x10, 0x14, 0x18)};
    if (name == "timer")
        return {QColor(0x20, 0x28, 0x50), QColor(0xA0, 0xA8, 0xE0), QColor(0x68, 0x6E, 0xAA),
                QColor(0x35, 0x41, 0x95), QColor(0x35, 0x41, 0x95)};
    if (name == "timersel")
        return {QColor(0x50, 0x40, 0x70), Qt::white, QColor(0xCC, 0xC1, 0xDF),
                QColor(0x90, 0x80, 0xB0), QColor(0x90, 0x80, 0xB0)};
    return {kOutline, kLight, kBody, kShade, QColor(0x9A, 0x9A, 0x9A)};
}

// Draws the frame of outer with sides tx wide and ty high, and clears the middle. The painter must
// be in CompositionMode_Source, or the transparent fill at the end would leave the body colour
// standing in the hole.
void DrawFrameRing(QPainter& p, const QRect& outer, int tx, int ty, const FrameStyle& s) {
    // layers from the outside in: outline, bevel, body, inner line
    p.fillRect(outer, s.body);
    // The thinner side sets the number of layers and the other is stretched to match. With tx = 12
    // and ty = 4 there are 4 layers, each 3 px wide on the left and right and 1 px high at the top
    // and bottom.
    int layers = std::min(tx, ty);
    // Draws layer k as four strips, with k = 0 at the outside. The max(1, ...) calls keep a zero
    // thickness from dividing by zero and keep each strip at least one pixel thick.
    auto ring = [&](int k, const QColor& tl, const QColor& br) {
        QRect r = outer.adjusted(k * tx / std::max(1, layers), k * ty / std::max(1, layers),
                                 -k * tx / std::max(1, layers), -k * ty / std::max(1, layers));
        int wx = std::max(1, tx / std::max(1, layers));
        int wy = std::max(1, ty / std::max(1, layers));
        p.fillRect(QRect(r.left(), r.top(), r.width(), wy), tl);
        p.fillRect(QRect(r.left(), r.top(), wx, r.height()), tl);
        // The bottom strip is drawn after the left one and takes the bottom-left corner, while the
        // right strip starts below the top one and leaves it the top-right corner.
        p.fillRect(QRect(r.left(), r.bottom() - wy + 1, r.width(), wy), br);
        p.fillRect(QRect(r.right() - wx + 1, r.top() + wy, wx, r.height() - wy), br);
    };
    ring(0, s.outer, s.outer);
    // A thin frame loses its inner detail first: one layer is only outline, two add the raised
    // bevel, and from three on the innermost layer is sunken as well.
    if (layers >= 2) {
        ring(1, s.light, s.dark);
    }
    if (layers >= 3) {
        ring(layers - 1, s.dark, s.light);  // sunken towards what the frame holds
    }
    QRect hole = outer.adjusted(tx, ty, -tx, -ty);
    p.fillRect(hole, Qt::transparent);
}

// Draws a whole virtual frame and cuts out the cell that "at" names. Cells of one style fit
// together as long as their thicknesses agree, since they are all cut from the same drawing.
QImage FrameCell(const BitmapEntry& e, int w, int h) {
    std::string side = e.Arg("at");
    // A corner cell gives both thicknesses by its own size. An edge cell gives only one, its short
    // way across the frame, so that value is used for both directions.
    int tx = (side == "t" || side == "b") ? h : w;
    int ty = (side == "l" || side == "r") ? w : h;
    // large enough that an edge cell is cut from the uniform middle of its side
    int vw = 2 * tx + std::max(64, w + 2), vh = 2 * ty + std::max(64, h + 2);
    QImage v = NewImage(vw, vh);
    {
        QPainter p(&v);
        // Source mode lets DrawFrameRing write transparent pixels over the body colour, which
        // leaves the hole of the frame open.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        DrawFrameRing(p, QRect(0, 0, vw, vh), tx, ty, FrameStyleOf(e.Arg("style")));
    }
    QPoint at;
    if (side == "tl")
        at = {0, 0};
    else if (side == "tr")
        at = {vw - w, 0};
    else if (side == "bl")
        at = {0, vh - h};
    else if (side == "br")
        at = {vw - w, vh - h};
    else if (side == "t")
        at = {vw / 2 - w / 2, 0};
    else if (side == "b")
        at = {vw / 2 - w / 2, vh - h};
    else if (side == "l")
        at = {0, vh / 2 - h / 2};
    else
        at = {vw - w, vh / 2 - h / 2};
    return v.copy(QRect(at, QSize(w, h)));
}

// The title on its blue band: the title picture and the band frames of a strip.
void TitleBand(QPainter& p, const QRect& band, const std::string& text) {
    // The gradient is tied to the band's own top and bottom, so the band looks the same wherever
    // it stands in the picture.
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, QColor(0x18, 0x20, 0x40));
    g.setColorAt(1, QColor(0x30, 0x40, 0x78));
    p.fillRect(band, g);
    FitText(p, band.adjusted(20, 8, -20, -8), text, QColor(0xE0, 0xE8, 0xFF), true, 60);
}

void Groove(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(0x60, 0x66, 0x78));
    Bevel(p, r, false, kLight, QColor(0x40, 0x40, 0x48));
}

// Draws one column, a single pixel wide, at full level. Rows left over when h is no multiple of 7
// stay at the top and keep the background.
void LevelColumn(QPainter& p, int x, int h, bool right) {
    // 7-px steps from the bottom: six lit pixels and a gap
    for (int k = 0; (k + 1) * 7 <= h; ++k) {
        int top = h - 7 * (k + 1);
        // f runs from 0 at the lowest step to 1 at the highest. With h = 70 there are ten steps: k
        // = 0 to 5 take the channel colour, 6 and 7 are yellow, 8 and 9 red. The max(1, ...)
        // covers a column with room for one step only.
        double f = static_cast<double>(k) / std::max(1, h / 7 - 1);
        QColor c = f > 0.8
                       ? QColor(0xF0, 0x40, 0x30)
                       : (f > 0.6 ? QColor(0xF0, 0xD0, 0x30)
                                  : (right ? QColor(0x30, 0xD0, 0xE0) : QColor(0x40, 0xE0, 0x50)));
        p.fillRect(QRect(x, top + 1, 1, 6), c);
    }
}

void GraphBackground(QPainter& p, int w, int h) {
    p.fillRect(QRect(0, 0, w, h), kWindow);
    // horizontal lines only, so that scrolled columns always match
    for (int y = h - 7; y > 0; y -= 14) {
        p.fillRect(QRect(0, y, w, 1), QColor(0x24, 0x34, 0x2C));
    }
}

}  // namespace

// Paints the picture part of an entry at w x h. The blocks are tried in order and each returns, so
// a new look needs its own name and its own return. Pixels a block does not touch stay transparent
// and later count as outside the shape.
QImage SkinPainter::PaintLook(const BitmapEntry& e, int w, int h) {
    const std::string& look = e.look;
    const std::string text = e.Arg("text");
    QImage img = NewImage(w, h);
    QPainter p(&img);
    QRect all(0, 0, w, h);

    if (look == "sheet") {
        // The shared sheet is painted as an image of its own, so the blank one prepared above is
        // given up.
        p.end();
        return PaintSharedSheet(w, h);
    }
    if (look == "button") {
        // A missing argument becomes the single glyph "none", and the list never comes back empty.
        std::vector<std::string> glyphs = SplitList(e.Arg("glyph", "none"));
        int rows = std::max(1, e.IntArg("rows", 4));
        int cols = std::max(1, e.IntArg("cols", 1));
        // The sheet is a grid with one column per glyph and one row per button state: 64 x 128
        // with 2 columns and 4 rows gives cells of 32 x 32. A remainder of the division stays
        // transparent at the right or bottom edge.
        int cw = w / cols, ch = h / rows;
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                // The row number is passed on as the state, so the order of the rows must match
                // the state values DrawButtonCell takes. If there are fewer glyphs than columns,
                // the last one is repeated.
                DrawButtonCell(p, QRect(c * cw, r * ch, cw, ch), r,
                               glyphs[std::min<size_t>(c, glyphs.size() - 1)], text,
                               e.IntArg("big", 0) != 0);
            }
        }
        return img;
    }
    if (look == "push") {
        // A single cell of the kind the button look lays out in rows, with the state given as a
        // number.
        int state = e.IntArg("state", 0);
        DrawButtonCell(p, all, state, e.Arg("glyph"), text);
        return img;
    }
    if (look == "small") {
        // the tiny mode and arrow buttons (11 x 10)
        std::string s = e.Arg("state");
        // Here the state comes as a word. "inactive" and "disabled" mean the same, and a missing
        // or unknown word gives the normal state.
        int state = s == "pressed"                         ? kPressed
                    : s == "hover"                         ? kHover
                    : (s == "inactive" || s == "disabled") ? kDisabled
                                                           : kNormal;
        DrawButtonCell(p, all, state, e.Arg("glyph"), "");
        return img;
    }
    if (look == "label") {
        std::string on = e.Arg("on", "grey");
        // "body": on a window's own grey, where the label's box must not show
        QColor back = on == "grey" ? kLabelBack : on == "body" ? kBody : StyleColour(on);
        // The two grey grounds are light and take the dark label ink; the coloured ones take
        // white.
        QColor ink = on == "grey" || on == "body" ? kLabel : Qt::white;
        p.fillRect(all, back);
        // the small panel labels share one size; taller labels grow with their height
        int px = e.IntArg("px", h <= 9 ? 8 : std::min(h, 14));
        // "indent": where a picture starts left of the words it lines up with
        QRect words = all.adjusted(e.IntArg("indent", 0), 0, 0, 0);
        FitText(p, words, text, ink, h <= 9, px, Qt::AlignLeft | Qt::AlignVCenter, true);
        return img;
    }
    if (look == "title") {
        p.fillRect(all, kBody);
        // The words end above row h - 3, so that row stays clear between them and the two-row line
        // drawn at the bottom.
        QRect band(2, 0, w - 4, h - 3);
        FitText(p, band, text, kLabel, true, std::min(18, h - 6), Qt::AlignLeft | Qt::AlignVCenter);
        p.fillRect(QRect(0, h - 2, w, 1), kShade);
        p.fillRect(QRect(0, h - 1, w, 1), kLight);
        return img;
    }
    if (look == "frame") {
        p.end();
        return FrameCell(e, w, h);
    }
    if (look == "graphedge") {
        // one side of the frame around the graph, corners included
        int fw = e.IntArg("fw", w), fh = e.IntArg("fh", h);
        std::string side = e.Arg("side");
        QImage ring = NewImage(fw, fh);
        {
            QPainter rp(&ring);
            rp.setCompositionMode(QPainter::CompositionMode_Source);
            // The whole ring is drawn, 6 px thick, and one side is then cut from it. "b" is taken
            // from the bottom left and "r" from the top right; the other sides both start at the
            // top-left corner.
            DrawFrameRing(rp, QRect(0, 0, fw, fh), 6, 6, FrameStyleOf("graph"));
        }
        QPoint at = side == "b"   ? QPoint(0, fh - h)
                    : side == "r" ? QPoint(fw - w, 0)
                                  : QPoint(0, 0);
        p.drawImage(0, 0, ring.copy(QRect(at, QSize(w, h))));
        return img;
    }
    if (look == "shadow") {
        std::string part = e.Arg("part");
        p.fillRect(all, kBody);
        for (int i = 0; i < std::max(w, h); ++i) {
            // The alpha falls along the direction the shadow fades in and is halved on use. Over a
            // width of 4 px the columns get 75, 60, 45 and 30. The loop runs to the longer side,
            // so a may go below zero and is held at 0; strips past the edge are clipped.
            int a = 150 - i * 120 / std::max(1, (part == "r" || part == "tr") ? w : h);
            QColor c(0, 0, 0, std::max(0, a) / 2);
            // The right-hand parts fade column by column, the bottom parts row by row. The end
            // pieces "tr", "bl" and "br" cover only about half their cell, so the shadow starts
            // and stops inside them.
            if (part == "r" || part == "tr") {
                p.fillRect(QRect(i, part == "tr" ? h / 2 : 0, 1, h), c);
            } else {
                p.fillRect(QRect(part == "bl" ? w / 2 : 0, i, part == "br" ? w / 2 + 1 : w, 1), c);
            }
        }
        return img;
    }
    if (look == "fill") {
        p.fillRect(all, StyleColour(e.Arg("style")));
        return img;
    }
    if (look == "bar") {
        // one gradient over the bar's full 68-px height, so the shorter left end
        // matches the tiles beside it
        const int kBarHeight = 68;
        QLinearGradient g(0, 0, 0, kBarHeight);
        g.setColorAt(0, QColor(0xDA, 0xDA, 0xDA));
        g.setColorAt(1, QColor(0xBC, 0xBC, 0xBC));
        p.fillRect(all, g);
        p.fillRect(QRect(0, 0, w, 1), kLight);
        // Only a picture of the full height reaches the bottom of the bar, so a shorter one gets
        // no closing line there.
        if (h >= kBarHeight) {
            p.fillRect(QRect(0, h - 1, w, 1), kOutline);
            p.fillRect(QRect(0, h - 2, w, 1), kShade);
        }
        std::string part = e.Arg("part");
        if (part == "r") {
            p.fillRect(QRect(w - 1, 0, 1, h), kOutline);
            p.fillRect(QRect(w - 2, 1, 1, h - 2), kShade);
        } else if (part == "l") {
            p.fillRect(QRect(0, 0, 1, h), kOutline);
            p.fillRect(QRect(1, 1, 1, h - 2), kLight);
            // Each ridge is a dark row with a light one under it, repeated every 3 px in columns 4
            // to 9. The text starts at 12 and so stays clear of them.
            for (int y = 6; y < h - 5; y += 3) {  // grip ridges of the drag area
                p.fillRect(QRect(4, y, 6, 1), kShade);
                p.fillRect(QRect(4, y + 1, 6, 1), kLight);
            }
            FitText(p, QRect(12, 2, w - 14, h - 4), text, kLabel, true, 10);
        }
        return img;
    }
    if (look == "fieldend") {
        std::string part = e.Arg("part");
        p.fillRect(all, kBody);
        // The gap piece is only flat ground with a light line at its left, so it returns before
        // antialiasing is switched on.
        if (part == "gap") {
            p.fillRect(QRect(0, 1, 1, h - 2), kLight);
            return img;
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        // The rounded box runs past the picture on its open side, where the picture's edge cuts
        // off the corners. Only the closed end shows them, and the open side can join the next
        // piece.
        QRectF body = part == "l" ? QRectF(1, 1, w + 8, h - 2) : QRectF(-9, 1, w + 8, h - 2);
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kWindow);
        p.drawRoundedRect(body, 5, 5);
        return img;
    }
    if (look == "field") {
        std::string part = e.Arg("part");
        p.fillRect(all, kBody);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The same cut as in the fieldend look, with a middle piece that runs out on both sides.
        // The half-pixel positions put the 1-px pen on pixel centres, which keeps the straight
        // edges sharp under antialiasing.
        QRectF body = part == "l"   ? QRectF(1.5, 2.5, w + 10, h - 5)
                      : part == "r" ? QRectF(-10, 2.5, w + 8.5, h - 5)
                                    : QRectF(-10, 2.5, w + 20, h - 5);
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kField);
        p.drawRoundedRect(body, 4, 4);
        p.setPen(QPen(QColor(0x40, 0x48, 0x80), 1));
        // A line just inside the top edge makes the field look sunken. At a closed end it stops 5
        // px short so that it does not cross the rounded corner.
        p.drawLine(QPointF(part == "l" ? 5 : 0, 3.5), QPointF(part == "r" ? w - 5 : w, 3.5));
        return img;
    }
    if (look == "menuitem") {
        p.fillRect(all, QColor(0xF0, 0xF0, 0xF0));
        DrawGlyph(p, QRectF(2, 1, 14, 14), "print", kGlyph);
        FitText(p, QRect(20, 0, w - 22, h), text, Qt::black, false, 12,
                Qt::AlignLeft | Qt::AlignVCenter);
        return img;
    }
    if (look == "sep") {
        p.fillRect(all, kBody);
        // The shape of the picture decides the direction: wide or square gives a horizontal line,
        // tall a vertical one. Either way it is a dark pixel beside a light one.
        if (w >= h) {
            int y = h / 2 - 1;
            p.fillRect(QRect(0, y, w, 1), kShade);
            p.fillRect(QRect(0, y + 1, w, 1), kLight);
        } else {
            int x = w / 2 - 1;
            p.fillRect(QRect(x, 2, 1, h - 4), kShade);
            p.fillRect(QRect(x + 1, 2, 1, h - 4), kLight);
        }
        return img;
    }
    if (look == "icon") {
        std::string on = e.Arg("on");
        if (!on.empty()) {
            p.fillRect(all, StyleColour(on));
        }
        QColor ink = e.IntArg("lit", 0) ? QColor(0xFF, 0xE8, 0x40) : QColor(0xF4, 0xF4, 0xFA);
        // These later choices override the first ink. Without a backdrop, or in a skin bitmap, the
        // darker inks are used even if "on" is given, and a "rec" glyph is red whatever else is
        // set.
        if (e.kind == BitmapKind::kSkin || on.empty()) {
            ink = e.IntArg("lit", 0) ? QColor(0xE8, 0xB0, 0x10) : QColor(0x30, 0x38, 0x58);
        }
        if (e.Arg("glyph") == "rec") {
            ink = QColor(0xD8, 0x20, 0x20);
        }
        DrawGlyph(p, QRectF(all), e.Arg("glyph"), ink);
        return img;
    }
    if (look == "strip") {
        int frames = std::max(1, e.IntArg("frames", 1));
        int cols = std::max(1, e.IntArg("cols", frames));
        // Rounds up, so a last row that is only partly filled still counts: 10 frames in 4 columns
        // need 13 / 4 = 3 rows. Without "cols" all frames stand in one row.
        int rowsN = (frames + cols - 1) / cols;
        int cw = w / cols, ch = h / rowsN;
        std::string glyph = e.Arg("glyph");
        static const char* kPictures[] = {"disc", "md",    "tuner",   "tape",
                                          "note", "clock", "library", "album"};
        for (int f = 0; f < frames; ++f) {
            QRect cell((f % cols) * cw, (f / cols) * ch, cw, ch);
            // Each frame works on a saved painter state. The clip keeps turned or shifted drawing
            // out of the neighbouring cells, and the restore at the end drops clip, transform, pen
            // and brush before the next frame.
            p.save();
            p.setClipRect(cell);
            if (glyph == "band") {
                TitleBand(p, cell, text);
                // a light sweeping across the band, one step a frame
                int x = cell.left() + cell.width() * f / std::max(1, frames - 1);
                QLinearGradient s(x - 40, 0, x + 40, 0);
                s.setColorAt(0, QColor(255, 255, 255, 0));
                s.setColorAt(0.5, QColor(255, 255, 255, 110));
                s.setColorAt(1, QColor(255, 255, 255, 0));
                p.fillRect(cell, s);
            } else if (glyph == "picture") {
                // Hue steps of 45 degrees come round after eight frames, in time with the eight
                // pictures, so each picture keeps its own colour.
                QColor back = QColor::fromHsv((f * 45) % 360, 70, 200);
                p.fillRect(cell, back);
                Bevel(p, cell, true);
                DrawGlyph(p, QRectF(cell).adjusted(14, 14, -14, -14), kPictures[f % 8],
                          QColor(0x20, 0x24, 0x40));
            } else if (glyph == "dub") {
                p.fillRect(cell, kBody);
                DrawGlyph(p, QRectF(cell.left() + 9, cell.top() + 2, 32, 32), "disc",
                          QColor(0x30, 0x38, 0x58));
                DrawGlyph(p, QRectF(cell.left() + 9, cell.top() + 30, 32, 32), "md",
                          QColor(0x30, 0x38, 0x58));
                // a note travelling from the disc down to the MD
                double t = static_cast<double>(f) / frames;
                DrawGlyph(p, QRectF(cell.left() + 17, cell.top() + 8 + 38 * t, 16, 16), "note",
                          QColor(0xD0, 0x30, 0x30));
            } else {
                QColor back = StyleColour(e.Arg("on", "list"));
                // The ink is chosen against the ground colour, so the glyph stands out on light
                // and dark styles alike.
                QColor ink =
                    back.lightness() > 150 ? QColor(0x20, 0x24, 0x38) : QColor(0xF4, 0xF4, 0xFA);
                p.fillRect(cell, back);
                // Moving the origin to the cell's centre and back again around the scale or turn
                // makes it act about that centre. QRect::center() names a pixel, and the half
                // added reaches that pixel's middle.
                p.translate(cell.center() + QPointF(0.5, 0.5));
                if (glyph == "play" || glyph == "rec") {
                    // marks that beat rather than turn
                    double beat = 0.6 + 0.4 * (0.5 + 0.5 * std::cos(2 * M_PI * f / frames));
                    p.scale(beat, beat);
                } else {
                    // The angle reaches 360 degrees only at f = frames, which is not drawn, so the
                    // last frame runs on into the first without a repeated position.
                    p.rotate(360.0 * f / frames);
                }
                p.translate(-(cell.center() + QPointF(0.5, 0.5)));
                if (glyph == "md") {
                    // the cartridge stays; the disc seen through its window turns
                    p.resetTransform();
                    DrawGlyph(p, QRectF(cell), "md", ink);
                    p.translate(cell.center() + QPointF(0.5, -2));
                    p.rotate(360.0 * f / frames);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(0xFF, 0xD8, 0x30));
                    p.drawEllipse(QPointF(2.2, 0), 1.1, 1.1);
                } else {
                    DrawGlyph(p, QRectF(cell), glyph, ink);
                    if (glyph == "disc") {
                        // The mark is drawn while the turn is still in force and sits away from
                        // the centre, so it circles with the disc and makes the motion visible.
                        double side = std::min(cell.width(), cell.height());
                        p.setPen(Qt::NoPen);
                        p.setBrush(QColor(0xFF, 0xD8, 0x30));
                        p.drawEllipse(cell.center() + QPointF(side * 0.3, 0), side * 0.08,
                                      side * 0.08);
                    }
                }
            }
            p.restore();
        }
        return img;
    }
    if (look == "picture") {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0xE4, 0xE4, 0xEC));
        g.setColorAt(1, QColor(0xB0, 0xB4, 0xC4));
        p.fillRect(all, g);
        Bevel(p, all, true);
        // Height kept for the caption, or none without text. With h = 60 it is 12 px: the glyph's
        // area covers rows 2 to 45 and the words rows 46 to 57.
        int textH = text.empty() ? 0 : std::max(9, h / 5);
        QRect gr(2, 2, w - 4, h - 4 - textH);
        DrawGlyph(p, QRectF(gr).adjusted(2, 2, -2, -2), e.Arg("glyph"), QColor(0x30, 0x38, 0x58));
        FitText(p, QRect(2, h - 2 - textH, w - 4, textH), text, kLabel, true, textH);
        return img;
    }
    if (look == "titlepicture") {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0x20, 0x28, 0x48));
        g.setColorAt(1, QColor(0x08, 0x0A, 0x14));
        p.fillRect(all, g);
        TitleBand(p, QRect(0, 38, w, 86), text);
        // The band covers rows 38 to 123, so the lines in rows 37 and 124 touch it above and
        // below. A change to the band's place must move both.
        p.fillRect(QRect(0, 37, w, 1), QColor(0x90, 0xA0, 0xD0));
        p.fillRect(QRect(0, 124, w, 1), QColor(0x90, 0xA0, 0xD0));
        FitText(p, QRect(20, 170, w - 40, 20), "Audio component control centre",
                QColor(0xA0, 0xA8, 0xC8), false, 14, Qt::AlignLeft | Qt::AlignVCenter);
        static const char* kRow[] = {"disc", "md", "tuner", "tape", "note", "clock"};
        // the icons keep clear of the line of text beside them
        for (int i = 0; i < 6; ++i) {
            // The icons are placed from the right edge, 22 px wide in steps of 28. The first
            // starts at w - 186 and the last ends 24 px before the edge.
            DrawGlyph(p, QRectF(w - 18 - 28 * (6 - i), 197, 22, 22), kRow[i],
                      QColor(0x60, 0x70, 0xA8));
        }
        return img;
    }
    if (look == "lamp") {
        bool on = e.IntArg("on", 0) != 0;
        p.fillRect(all, on ? QColor(0x50, 0xF0, 0x70) : QColor(0x24, 0x3C, 0x2C));
        p.fillRect(QRect(w - 1, 0, 1, h), kWindow);
        return img;
    }
    if (look == "track") {
        p.fillRect(all, kLabelBack);
        if (e.IntArg("vertical", 0)) {
            Groove(p, QRect(w / 2 - 2, 2, 5, h - 4));
            for (int y = 4; y < h - 3; y += 8) {
                p.fillRect(QRect(0, y, 3, 1), kShade);
                p.fillRect(QRect(w - 3, y, 3, 1), kShade);
            }
        } else {
            int cy = h / 2 - 1;
            // The margin grows with the width: 15 px at a width of 325, 30 px at 650. The ticks
            // below use the same value, which keeps them in line with the groove.
            int left = w * 15 / 325;
            Groove(p, QRect(left, cy - 4, w - 2 * left, 9));
            for (int i = 0; i <= 10; ++i) {
                // The - 1 makes the last tick fall on the groove's last pixel. At w = 325 the
                // groove covers 15 to 309, and ticks 0 and 10 stand exactly there. Ticks 0, 5 and
                // 10 are drawn longer.
                int x = left + (w - 2 * left - 1) * i / 10;
                p.fillRect(QRect(x, cy + 7, 1, i % 5 ? 3 : 5), kShade);
            }
        }
        return img;
    }
    if (look == "knob") {
        DrawButtonCell(p, all, kNormal, "", "");
        if (h >= 10) {
            p.fillRect(QRect(w / 2, 3, 1, h - 6), kShade);
            p.fillRect(QRect(w / 2 + 1, 3, 1, h - 6), kLight);
        }
        return img;
    }
    if (look == "panel") {
        p.fillRect(all, kLabelBack);
        Bevel(p, all, true);
        Bevel(p, all.adjusted(1, 1, -1, -1), true, kLight, QColor(0xAA, 0xAA, 0xAA));
        int knobTop = e.IntArg("groove", 0);
        if (knobTop > 0) {
            // the groove under the 16-px knob
            Groove(p, QRect(8, knobTop + 5, w - 16, 6));
        }
        return img;
    }
    if (look == "grip") {
        p.fillRect(all, kBody);
        for (int k = 0; k < 3; ++k) {
            // Each k draws one diagonal across the bottom-right corner, from off pixels above it
            // on the right edge to off pixels left of it on the bottom edge. The offsets are 3, 7
            // and 11.
            int off = 3 + 4 * k;
            for (int i = 0; i < w; ++i) {
                int x = i, y = h - 1 - (off - (w - 1 - i));
                // w - 1 - i is the distance from the right edge. Columns further away than off
                // would put y below the picture and are left out. The light pixel under each dark
                // one needs its own check, as the lowest dark pixel is in the last row.
                if (y >= 0 && y < h && off - (w - 1 - i) >= 0) {
                    p.fillRect(QRect(x, y, 1, 1), kShade);
                    if (y + 1 < h)
                        p.fillRect(QRect(x, y + 1, 1, 1), kLight);
                }
            }
        }
        return img;
    }
    if (look == "divider") {
        std::string part = e.Arg("part");
        p.fillRect(all, kBody);
        QRect col(6, 0, w - 12, h);
        p.fillRect(col, QColor(0xB8, 0xB8, 0xC0));
        p.fillRect(QRect(col.left(), 0, 1, h), kLight);
        p.fillRect(QRect(col.right(), 0, 1, h), kShade);
        if (part == "t" || part == "b") {
            p.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath cap;
            // The cap is 12 px high at the outer end of the bar, and its arrow points inwards:
            // "down" at the top, "up" at the bottom.
            QRectF r(0, part == "t" ? 0 : h - 12, w, 12);
            cap.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            p.setPen(QPen(kOutline, 1));
            p.setBrush(kBody);
            p.drawPath(cap);
            // Takes w / 2 - 6 from each side, which leaves a box about 12 px wide in the middle
            // for the arrow.
            DrawGlyph(p, r.adjusted(w / 2 - 6, 1, -(w / 2 - 6), -1), part == "t" ? "down" : "up",
                      kShade);
        } else {
            for (int y = 4; y < h; y += 8) {
                p.fillRect(QRect(w / 2 - 6, y, 12, 1), kShade);
                p.fillRect(QRect(w / 2 - 6, y + 1, 12, 1), kLight);
            }
        }
        return img;
    }
    if (look == "barframe") {
        std::string part = e.Arg("part");
        p.fillRect(all, kDisplayHeader);
        p.fillRect(QRect(0, 0, w, 1), QColor(0xB8, 0xC4, 0xF0));
        p.fillRect(QRect(0, h - 1, w, 1), QColor(0x40, 0x48, 0x78));
        if (part == "l")
            p.fillRect(QRect(0, 0, 1, h), QColor(0xB8, 0xC4, 0xF0));
        if (part == "r")
            p.fillRect(QRect(w - 1, 0, 1, h), QColor(0x40, 0x48, 0x78));
        return img;
    }
    if (look == "corners") {
        QColor c = e.Arg("style") == "yellow" ? kYellow : kBlueGrey;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // top-left, top-right, bottom-right, bottom-left quarters of a rounded frame
        for (int i = 0; i < 4; ++i) {
            QRectF cell(6 * i, 0, 6, 6);
            QPainterPath ring;
            // The circle's centre is the corner of the cell that faces the middle of the frame, so
            // the clip leaves just the quarter that is wanted. The picture needs 24 x 6 px for the
            // four cells.
            QPointF centre = i == 0   ? cell.bottomRight()
                             : i == 1 ? cell.bottomLeft()
                             : i == 2 ? cell.topLeft()
                                      : cell.topRight();
            ring.addEllipse(centre, 6, 6);
            // A painter path fills by the odd-even rule unless told otherwise, so the second
            // circle cuts a hole in the first and leaves a ring 2.5 px thick.
            ring.addEllipse(centre, 3.5, 3.5);
            p.save();
            p.setClipRect(cell);
            p.drawPath(ring);
            p.restore();
        }
        return img;
    }
    if (look == "inputbar") {
        QColor c = e.Arg("style") == "yellow" ? kYellow : kBlueGrey;
        p.fillRect(all, c);
        p.fillRect(QRect(0, 0, w, 1), c.lighter(130));
        p.fillRect(QRect(0, h - 1, w, 1), c.darker(140));
        return img;
    }
    if (look == "tree") {
        std::string part = e.Arg("part");
        p.fillRect(all, StyleColour("list"));
        QColor dots(0xD0, 0xC8, 0xE0);
        // Every second pixel is set, counted from the start point, and the end is not included.
        // Dotted pieces stacked on each other keep an even pattern only if their height is even.
        auto vdots = [&](int x, int y0, int y1) {
            for (int y = y0; y < y1; y += 2)
                p.fillRect(QRect(x, y, 1, 1), dots);
        };
        auto hdots = [&](int y, int x0, int x1) {
            for (int x = x0; x < x1; x += 2)
                p.fillRect(QRect(x, y, 1, 1), dots);
        };
        if (part == "dots") {
            hdots(h / 2, 0, w - 4);
        } else if (part == "last") {
            // The line from above ends at the row of the branch, while "more" below runs on to the
            // bottom for the next entry. The + 1 lets the dots reach the middle row itself.
            vdots(w / 2, 0, h / 2 + 1);
            hdots(h / 2, w / 2, w);
        } else if (part == "more") {
            vdots(w / 2, 0, h);
            hdots(h / 2, w / 2, w);
        } else if (part == "line") {
            vdots(w / 2, 0, h);
        } else {
            QRect box(w / 2 - 4, h / 2 - 4, 9, 9);
            p.fillRect(box, QColor(0xF0, 0xF0, 0xF4));
            p.setPen(QColor(0x40, 0x38, 0x50));
            // With a 1-px pen drawRect covers one pixel more than the rectangle's size, so it is
            // made smaller to keep the outline inside the 9 x 9 box.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            // The bar lies in the middle row of the box. "plus" adds a bar through the middle
            // column; every other value that gets here shows the minus.
            p.fillRect(QRect(box.left() + 2, box.top() + 4, 5, 1), kGlyph);
            if (part == "plus")
                p.fillRect(QRect(box.left() + 4, box.top() + 2, 1, 5), kGlyph);
        }
        return img;
    }
    if (look == "line") {
        p.fillRect(all,
                   e.Arg("style") == "dark" ? QColor(0x3C, 0x34, 0x4C) : QColor(0xB4, 0xA8, 0xC8));
        return img;
    }
    if (look == "sepstrip") {
        std::string part = e.Arg("part");
        p.fillRect(all, kPanel);
        int y = h / 2 - 1;
        // The two end pieces stop one pixel short of their outer side; a middle piece fills the
        // whole width and can be repeated.
        int x0 = part == "l" ? 1 : 0, x1 = part == "r" ? w - 1 : w;
        p.fillRect(QRect(x0, y, x1 - x0, 1), QColor(0x54, 0x4A, 0x68));
        p.fillRect(QRect(x0, y + 1, x1 - x0, 1), QColor(0xB4, 0xA8, 0xC8));
        return img;
    }
    if (look == "tab") {
        bool selected = e.IntArg("selected", 0) != 0;
        p.fillRect(all, kPanel);
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor face = selected ? QColor(0xB0, 0xA4, 0xC8) : QColor(0x8C, 0x7E, 0xA4);
        QPainterPath shape;
        // The shape is wider than the picture, so its right edge and corners fall outside. The tab
        // is rounded on the left and open on the right.
        shape.addRoundedRect(QRectF(0.5, 0.5, w + 6, h - 1), 4, 4);
        p.setPen(QPen(QColor(0x3C, 0x34, 0x4C), 1));
        p.setBrush(face);
        p.drawPath(shape);
        p.save();
        p.translate(w / 2.0 + 1, h / 2.0);
        p.rotate(-90);
        // After the turn by -90 degrees the text runs upwards, so the rectangle swaps the sides:
        // its length comes from h and its height from w, both measured from the centre.
        FitText(p, QRect(-h / 2 + 2, -w / 2 + 1, h - 4, w - 2), text,
                selected ? Qt::black : Qt::white, selected, 11);
        p.restore();
        return img;
    }
    if (look == "tabpage") {
        QStringList tabs = QString::fromStdString(e.Arg("tabs")).split('|');
        QString front = QString::fromStdString(e.Arg("front"));
        p.fillRect(all, kBody);
        // The page starts at row 20 and must be painted before the tabs, because the front tab
        // covers part of its top edge.
        QRect page(0, 20, w, h - 20);
        p.fillRect(page, kLabelBack);
        p.setPen(kOutline);
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(0, 0, -1, -1));
        Bevel(p, page.adjusted(1, 1, -1, -1), true);
        // the tabs share the page's width: the last one must not stand past it
        int wanted = 0;
        for (const QString& t : tabs) {
            // The natural width of a tab, 22 px plus 6 for each character, and the 2-px space
            // after it. The loop that draws the tabs must use the same figures, or the shrinking
            // below goes wrong.
            wanted += 22 + static_cast<int>(t.size()) * 6 + 2;
        }
        const int room = w - 4;
        int x = 2;
        for (const QString& t : tabs) {
            bool isFront = t == front;
            int tw = 22 + static_cast<int>(t.size()) * 6;
            if (wanted > room) {
                // Shrinks tab and space together in proportion. Two tabs of 10 characters want 2 *
                // 84 = 168; with a room of 136 each gets 84 * 136 / 168 - 2 = 66, and the two
                // steps of 68 fill the room exactly. The division rounds down, so the sum cannot
                // exceed it.
                tw = (tw + 2) * room / wanted - 2;
            }
            // The front tab is taller and reaches row 20, the first row of the page. The others
            // end in row 19, just above it.
            QRect tab(x, isFront ? 1 : 4, tw, isFront ? 20 : 16);
            p.fillRect(tab, isFront ? kLabelBack : QColor(0xB4, 0xB4, 0xB4));
            p.setPen(kOutline);
            p.drawLine(tab.topLeft(), tab.bottomLeft());
            p.drawLine(tab.topLeft(), tab.topRight());
            p.drawLine(tab.topRight(), tab.bottomRight());
            if (isFront) {
                // Paints over the page's outline and the row below it under the front tab, so tab
                // and page run into one surface.
                p.fillRect(QRect(tab.left() + 1, page.top(), tab.width() - 1, 2), kLabelBack);
            }
            FitText(p, tab.adjusted(2, 1, -2, 0), t.toStdString(), kLabel, isFront, 12);
            x += tw + 2;
        }
        if (front != tabs.value(0)) {
            // the caption line of the Search Engine and Original Genre pages
            FitText(p, QRect(10, 26, w - 20, 16), front.toStdString(), kLabel, true, 13,
                    Qt::AlignLeft | Qt::AlignVCenter);
            p.fillRect(QRect(10, 44, w - 20, 1), kShade);
        }
        return img;
    }
    if (look == "fadeframe") {
        p.fillRect(all, kLabelBack);
        p.setPen(kOutline);
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0, 0, -1, -1));
        Bevel(p, all.adjusted(1, 1, -1, -1), true);
        // The height picks one of two fixed layouts. The strip keeps its left edge and width in
        // both, so the scale below has the same positions.
        QRect strip = h > 40 ? QRect(11, 9, 245, 53) : QRect(11, 4, 245, 18);
        p.fillRect(strip, QColor(0xE8, 0xE8, 0xF0));
        Bevel(p, strip.adjusted(-1, -1, 1, 1), false);
        for (int i = 0; i <= 10; ++i) {
            int x = strip.left() + (strip.width() - 1) * i / 10;
            // bottom() is the strip's last row and the bevel's rectangle takes the next one, so
            // the ticks start at + 2. Every fifth is longer.
            p.fillRect(QRect(x, strip.bottom() + 2, 1, i % 5 ? 2 : 4), kShade);
        }
        return img;
    }
    if (look == "sprites") {
        // The direction changes only the brightness of the top cells and the way the handle's
        // arrow points. The pieces stand at fixed places with transparent pixels between them.
        bool out = e.IntArg("dir", 0) != 0;
        // full-level top cells in row 0
        for (int x = 0; x < w; x += 8) {
            p.fillRect(QRect(x, 0, 8, 4), kAccent.lighter(out ? 130 : 115));
            p.fillRect(QRect(x, 4, 8, 8), kAccent);
        }
        DrawButtonCell(p, QRect(0, 16, 16, 16), kNormal, out ? "left" : "right", "");  // handle
        DrawButtonCell(p, QRect(0, 40, 31, 16), kNormal, "", "");                      // start knob
        p.fillRect(QRect(14, 43, 1, 10), kShade);
        p.fillRect(QRect(15, 43, 1, 10), kLight);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(0, 73, 31, 8), 4, 4);   // left end cap
        p.drawRoundedRect(QRectF(32, 73, 31, 8), 4, 4);  // right end cap
        return img;
    }
    if (look == "curve") {
        bool out = e.IntArg("dir", 0) != 0;
        int n = e.IntArg("n", 1);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The path starts at the bottom left, follows the curve and returns along the bottom edge,
        // so the area under the curve is filled.
        QPainterPath path(QPointF(0, h));
        for (int x = 0; x <= w; ++x) {
            double t = static_cast<double>(x) / w;
            // Mirrors the curve in time: it starts at full height and falls to zero instead of
            // rising.
            if (out)
                t = 1 - t;
            // n = 1 gives a curve that starts slowly, any other value one that starts fast. On 100
            // x 40 at x = 50 the first has v = 0.25 and y = 30, the second v = 0.71 and y of about
            // 12.
            double v = n == 1 ? t * t : std::sqrt(t);
            path.lineTo(x, h - v * h);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(path);
        return img;
    }
    if (look == "graph") {
        std::string part = e.Arg("part");
        // The background is the same for all parts and goes first; the level columns and the
        // letters are drawn over it. An unknown part is background only.
        GraphBackground(p, w, h);
        if (part == "left" || part == "right") {
            LevelColumn(p, 0, h, part == "right");
        } else if (part == "bg") {
            FitText(p, QRect(3, 2, 12, 10), "L", QColor(0x40, 0x90, 0x50), true, 9);
            FitText(p, QRect(3, 13, 12, 10), "R", QColor(0x30, 0x90, 0xA0), true, 9);
        }
        return img;
    }
    if (look == "fader") {
        // The dialog draws its label above, the curve over the panel (rows
        // 7-60 from x 12), the knobs on the grooves (rows 60-76) and the
        // times in the bottom band; the picture is only their ground.
        p.fillRect(all, kLabelBack);
        const QRect panel(11, 6, 197, 55);
        p.fillRect(panel, QColor(0xF4, 0xF4, 0xF0));
        // Gives grid lines at rows 15, 24, 33, 42 and 51. The next would be row 60, the panel's
        // last, and is left to the bevel.
        for (int y = panel.top() + 9; y < panel.bottom(); y += 9) {
            p.fillRect(QRect(panel.left() + 1, y, panel.width() - 2, 1), QColor(0xDC, 0xDC, 0xE4));
        }
        Bevel(p, panel, false, kLight, kShade);
        Groove(p, QRect(12, 66, 82, 4));
        Groove(p, QRect(126, 66, 82, 4));
        return img;
    }
    if (look == "timerset") {
        p.fillRect(all, kBody);
        DrawGlyph(p, QRectF(3, 3, 32, 32), "clock", kGlyph);
        for (int r = 0; r < 4; ++r) {
            // The row number is the state again, as in the button look. The four cells need a
            // picture at least 70 px wide and 128 px high.
            DrawButtonCell(p, QRect(38, r * 32, 32, 32), r, "", "SET");
        }
        return img;
    }
    m_error = "unknown look '" + look + "'";
    return QImage();
}

// Paints an entry once and keeps it under its id, so a skin bitmap and any mask made from it start
// from the same pixels. Ids must be unique, since a second entry with the same id would get the
// first one's picture.
QImage SkinPainter::Picture(const BitmapEntry& e) {
    auto it = m_pictures.find(e.id);
    if (it != m_pictures.end()) {
        return it->second;
    }
    // A skin bitmap holds the picture above its mask, so only half the height is painted: an entry
    // of 48 x 64 has a picture of 48 x 32.
    int h = e.kind == BitmapKind::kSkin ? e.height / 2 : e.height;
    QImage img = PaintLook(e, e.width, h);
    m_pictures[e.id] = img;
    return img;
}

QImage SkinPainter::MaskOf(const QImage& picture, int w, int h) {
    // black where the picture shows, white where the screen stays
    QImage mask(w, h, QImage::Format_Mono);
    // Index 0 is black and 1 is white, and fill and setPixel below work with these indexes, not
    // with colours.
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Starts all white, so where the mask is larger than the picture the surplus stays "screen".
    mask.fill(1);
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(h, argb.height()); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < std::min(w, argb.width()); ++x) {
            // Alpha from 128 up counts as shown. Render uses the same limit for the colours;
            // changing one without the other would leave body-coloured or cut-off pixels along the
            // edges.
            if (qAlpha(line[x]) >= 128) {
                mask.setPixel(x, y, 0);
            }
        }
    }
    return mask;
}

// Gives the finished bitmap: mono for a mask entry, otherwise 24-bit colour. A null image means
// failure. The message from an earlier call is cleared first.
QImage SkinPainter::Render(const BitmapEntry& e) {
    m_error.clear();
    if (e.kind == BitmapKind::kMono) {
        if (e.look != "mask") {
            m_error = "a mono bitmap must be [mask of=ID]";
            return QImage();
        }
        // A missing "of" becomes -1. The entry found must be a picture itself, so a mask of a mask
        // is refused.
        const BitmapEntry* of = m_table.Find(e.IntArg("of", -1));
        if (of == nullptr || of->kind == BitmapKind::kMono) {
            m_error = "mask of an unknown or mono bitmap";
            return QImage();
        }
        QImage pic = Picture(*of);
        // The mask takes the size of its own entry, not that of the picture; what lies beyond
        // either one is cut off or left white.
        return pic.isNull() ? QImage() : MaskOf(pic, e.width, e.height);
    }
    QImage pic = Picture(e);
    if (pic.isNull()) {
        return QImage();
    }
    // Pixels under a white mask are never shown; they take the pixel of the
    // picture over a neutral body so the image alone still reads well.
    QImage rgb(e.width, e.height, QImage::Format_RGB888);
    rgb.fill(colour::kBody);
    QPainter p(&rgb);
    // In this format the colours are not multiplied by alpha, so raising alpha to full keeps the
    // true colour and does not darken the soft edges.
    QImage opaque = pic.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < opaque.height(); ++y) {
        // scanLine() detaches the image from any shared data, so the cached picture keeps its soft
        // alpha for later masks. A pixel 0xC8304050 becomes 0xFF304050; one with alpha 100 becomes
        // 0 and lets the body colour through.
        QRgb* line = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            // a pixel is either shown whole or not at all, exactly as the mask says
            line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0u;
        }
    }
    p.drawImage(0, 0, opaque);
    if (e.kind == BitmapKind::kSkin) {
        // The mask is made from the untouched picture and placed in the lower half, as black and
        // white RGB. For an entry 64 px high it covers rows 32 to 63.
        QImage mask = MaskOf(pic, e.width, e.height / 2).convertToFormat(QImage::Format_RGB888);
        p.drawImage(0, e.height / 2, mask);
    }
    p.end();
    return rgb;
}

}  // namespace skin
