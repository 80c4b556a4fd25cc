/*
 * Builds a QFont from a height, weight and face name, and keeps three caches for it, keyed by
 * text: advance widths, shaped glyph runs, and masks of the pixels those runs set. TextMask draws
 * the runs from Shaped against the CellMetrics baseline, so a repeated text costs one hash lookup.
 * The caches are filled from const methods and hold results for the current m_font, so they must
 * be emptied whenever it changes. The references handed out point into them and may dangle after a
 * later insertion or clearing.
 */
#include "platform/gui/font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "platform/gui/qt_text.h"

bool Font::CreateFont(int height, int weight, bool italic, bool underline,
                      const std::string& face) {
    QFont f(ToQString(face.empty() ? std::string("Arial") : face));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Just two weights are used: 600 and above is bold, so 700 gives bold and 500 gives normal.
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    if (height == 0) {
        height = -12;
    }
    // A negative height is the em size itself: -16 gives 16 pixels.
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // A positive height is the whole cell: pick the largest em size whose
        // ascent plus descent fits.
        int px = height;
        // The em is usually smaller than the cell, so the search starts at the full height and
        // shrinks. If 16 pixels measures 18 high, it tries 15, then 14. It stops at 1, since a
        // pixel size of 0 is not valid.
        f.setPixelSize(px);
        while (px > 1 && QFontMetrics(f).height() > height) {
            f.setPixelSize(--px);
        }
    }
    m_font = f;
    m_valid = true;
    // The caches are keyed by text alone, so entries made with the previous font would be returned
    // for this one.
    Forget();
    return true;
}

void Font::Forget() {
    m_advances.clear();
    m_shaped.clear();
    m_masks.clear();
    m_measured = false;
}

const Font::Metrics& Font::CellMetrics() const {
    if (!m_measured) {
        const QFontMetrics fm(m_font);
        m_metrics = {fm.height(), fm.ascent(), fm.averageCharWidth()};
        m_measured = true;
    }
    return m_metrics;
}

int Font::Advance(const QString& text) const {
    if (const auto it = m_advances.constFind(text); it != m_advances.cend()) {
        return *it;
    }
    // Bounded: a long session of changing titles must not grow it for ever.
    if (m_advances.size() >= 4096) {
        // The whole table goes at once: with 4096 texts kept, the next new one leaves a table of
        // one entry.
        m_advances.clear();
    }
    const int w = QFontMetrics(m_font).horizontalAdvance(text);
    m_advances.insert(text, w);
    return w;
}

const QList<QGlyphRun>& Font::Shaped(const QString& text) const {
    if (const auto it = m_shaped.constFind(text); it != m_shaped.cend()) {
        return *it;
    }
    if (m_shaped.size() >= 4096) {
        m_shaped.clear();
    }
    QList<QGlyphRun> runs;
    // A decorated font caches an empty list, which TextMask then turns into an unusable mask.
    if (!m_font.underline() && !m_font.strikeOut() && !m_font.overline()) {
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // Wide enough that the text stays on this one line, the only one created.
            line.setLineWidth(1e6);
        }
        layout.endLayout();
        if (line.isValid()) {
            // Glyph positions are measured from the top of the line. With an ascent of 12, a glyph
            // on the baseline moves from y 12 to y 0.
            const qreal baseline = line.ascent();
            runs = line.glyphRuns();
            for (QGlyphRun& run : runs) {
                QList<QPointF> positions = run.positions();
                for (QPointF& p : positions) {
                    p.ry() -= baseline;
                }
                run.setPositions(positions);
            }
        }
    }
    return *m_shaped.insert(text, runs);
}

const Font::Mask& Font::TextMask(const QString& text) const {
    if (const auto it = m_masks.constFind(text); it != m_masks.cend()) {
        return *it;
    }
    if (m_masks.size() >= 4096) {
        m_masks.clear();
    }
    Mask mask;
    // Nothing below inserts into m_shaped, so this reference stays good; Advance fills a different
    // table.
    const QList<QGlyphRun>& runs = Shaped(text);
    const Metrics& m = CellMetrics();
    // Drawn the way Dc::DrawText draws into a back buffer, white on black,
    // over the glyphs' bounds (relative to the cell, whose baseline is at the
    // ascent) with a margin of two pixels; the image is placed at whole
    // pixels, so the glyphs fall on the pixels they fall on in the cell.
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
        }
    }
    // Ink 7 wide and 9 high at (1, -9), with an ascent of 12, becomes 11 by 13 at (-1, 1). Text
    // without ink, such as spaces, takes its advance and the cell height instead.
    const QRect area =
        (ink.isEmpty() ? QRect(0, -m.ascent, Advance(text), m.height) : ink.toAlignedRect())
            .translated(0, m.ascent)
            .adjusted(-2, -2, 2, 2);
    if (text.isEmpty()) {
        mask.usable = true;  // the painter draws nothing either
    } else if (!runs.isEmpty() && area.width() <= 0x4000 && area.height() <= 0x4000 &&
               std::abs(area.left()) < 0x4000 && std::abs(area.top()) < 0x4000) {
        const int width = area.width();
        const int height = area.height();
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(0xFF000000u);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(m_font);
            p.setPen(QColor(255, 255, 255));
            for (const QGlyphRun& run : runs) {
                // Continuing the example, the origin is (1, 11), so ink 9 above the baseline
                // starts at row 2, just inside the margin.
                p.drawGlyphRun(QPointF(-area.left(), m.ascent - area.top()), run);
            }
        }
        mask.usable = true;
        int left = width;
        int right = 0;
        for (int y = 0; y < height && mask.usable; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width;) {
                // Most of the picture is background: passed four pixels at a
                // time.
                constexpr std::uint64_t kTwoBlack = 0xFF000000FF000000ull;
                // Copied rather than read in place, because a pixel address is only sure to be
                // aligned to four bytes.
                std::uint64_t pair[2];
                while (x + 4 <= width &&
                       (std::memcpy(pair, line + x, sizeof pair), pair[0] == kTwoBlack) &&
                       pair[1] == kTwoBlack) {
                    x += 4;
                }
                if (x < width && line[x] == 0xFF000000u) {
                    ++x;
                    continue;
                }
                if (x == width) {
                    break;
                }
                const int start = x;
                while (x < width && line[x] == 0xFFFFFFFFu) {
                    ++x;
                }
                // A blended pixel, or ink that reached the margin's edge (and
                // may go on beyond it), cannot be copied faithfully.
                const bool edge = y == 0 || y == height - 1 || start == 0 || x == width;
                // A pixel neither black nor white leaves x at start, so one grey pixel rejects the
                // whole text.
                if (x == start || edge) {
                    mask.usable = false;
                    break;
                }
                mask.spans.push_back({static_cast<std::int16_t>(y + area.top()),
                                      static_cast<std::int16_t>(start + area.left()),
                                      static_cast<std::int16_t>(x + area.left())});
                left = std::min(left, start);
                right = std::max(right, x);
            }
        }
        if (!mask.usable) {
            mask.spans.clear();
        } else if (!mask.spans.empty()) {
            // Spans are added row by row from the top, so the first and last hold the extreme
            // lines: 3 and 11 give a height of 9.
            const int top = mask.spans.front().y;
            mask.bounds =
                QRect(left + area.left(), top, right - left, mask.spans.back().y - top + 1);
        }
        mask.spans.shrink_to_fit();
    }
    // Unusable masks are kept too, so a text that failed is not rasterised again on each paint.
    return *m_masks.insert(text, std::move(mask));
}
