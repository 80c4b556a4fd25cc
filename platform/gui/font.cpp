#include "platform/gui/font.h"

#include <cstdlib>

#include <QFontMetrics>
#include <QTextLayout>

#include "platform/gui/qt_text.h"

bool Font::CreateFont(int height, int weight, bool italic, bool underline,
                      const std::string& face) {
    QFont f(ToQString(face.empty() ? std::string("Arial") : face));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    if (height == 0) {
        height = -12;
    }
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // A positive height is the whole cell: pick the largest em size whose
        // ascent plus descent fits.
        int px = height;
        f.setPixelSize(px);
        while (px > 1 && QFontMetrics(f).height() > height) {
            f.setPixelSize(--px);
        }
    }
    m_font = f;
    m_valid = true;
    m_advances.clear();
    m_shaped.clear();
    return true;
}

int Font::Advance(const QString& text) const {
    if (const auto it = m_advances.constFind(text); it != m_advances.cend()) {
        return *it;
    }
    // Bounded: a long session of changing titles must not grow it for ever.
    if (m_advances.size() >= 4096) {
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
    if (!m_font.underline() && !m_font.strikeOut() && !m_font.overline()) {
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e6);
        }
        layout.endLayout();
        if (line.isValid()) {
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
