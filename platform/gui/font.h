#pragma once
// A font chosen as the system chooses it: a face name and a height in pixels
// (positive: the cell height, ascent plus descent; negative: the character
// height), weight, italic and underline.
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QHash>
#include <QString>

#include "platform/core/types.h"

class Font {
public:
    Font() = default;
    // face is in code-page bytes ("Arial", or a Japanese face name).
    bool CreateFont(int height, int weight, bool italic, bool underline, const std::string& face);
    // The full form; width, angles, precisions, quality and pitch are the
    // system's defaults here whatever is passed.
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                    const std::string& face) {
        (void)width, (void)escapement, (void)orientation, (void)strikeOut, (void)charSet;
        (void)outPrecision, (void)clipPrecision, (void)quality, (void)pitchAndFamily;
        return CreateFont(height, weight, italic != 0, underline != 0, face);
    }
    // The screen's dots per inch, as the system's fonts are sized for it.
    static constexpr int kLogPixels = 96;
    // A size in tenths of a point, at the screen's dots per inch.
    bool CreatePointFont(int tenthsOfPoint, const std::string& face) {
        return CreateFont(-(tenthsOfPoint * kLogPixels + 360) / 720, 400, false, false, face);
    }
    void DeleteObject() {
        m_valid = false;
        Forget();
    }
    bool IsValid() const { return m_valid; }
    const QFont& QtFont() const { return m_font; }
    // The advance of a text in this font; lists draw the same texts on every
    // paint, so the shaped widths are kept.
    int Advance(const QString& text) const;
    // A text shaped once, as glyph runs positioned with the baseline at 0.
    // Empty for a font with underline or strike-out, which the painter
    // decorates itself.
    const QList<QGlyphRun>& Shaped(const QString& text) const;

    // The cell height, ascent and average character width, measured once.
    struct Metrics {
        int height = 0;
        int ascent = 0;
        int averageCharWidth = 0;
    };
    const Metrics& CellMetrics() const;

    // The pixels a text sets when the painter draws its glyph runs, as runs
    // of pixels along each line, relative to the text's left edge and the top
    // of its cell. Text in a font without antialiasing is one colour, so a
    // list that draws the same texts on every paint can copy the pixels
    // instead of rasterising glyphs again.
    struct Span {
        std::int16_t y;
        std::int16_t left;
        std::int16_t right;  // one past the last pixel
    };
    struct Mask {
        // False when the text cannot be kept this way (decorated or
        // antialiased glyphs): the painter draws it.
        bool usable = false;
        std::vector<Span> spans;
        QRect bounds;  // of the spans
    };
    const Mask& TextMask(const QString& text) const;

private:
    void Forget();

    QFont m_font;
    mutable QHash<QString, int> m_advances;
    mutable QHash<QString, QList<QGlyphRun>> m_shaped;
    mutable QHash<QString, Mask> m_masks;
    mutable Metrics m_metrics;
    mutable bool m_measured = false;
    bool m_valid = false;
};
