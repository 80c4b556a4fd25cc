#pragma once

#include <QImage>
#include <map>
#include <string>

#include "resources/generator/bitmap_table.h"

// Draws the skin: every bitmap of the table in one look (grey bodies, bevels,
// dark display windows, small bevelled buttons with four state rows).
namespace skin {

class SkinPainter {
public:
    explicit SkinPainter(const BitmapTable& table) : m_table(table) {}

    // The resource image as the loaders read it: colour bitmaps 24-bit RGB,
    // masks 1-bit, skin bitmaps image above mask. Null when the look is unknown.
    QImage Render(const BitmapEntry& e);
    const std::string& Error() const { return m_error; }

    // Transparent where the picture leaves the background visible; a skin
    // bitmap's picture is its upper half only.
    QImage Picture(const BitmapEntry& e);

private:
    QImage PaintLook(const BitmapEntry& e, int w, int h);
    QImage MaskOf(const QImage& picture, int w, int h);

    const BitmapTable& m_table;
    std::map<int, QImage> m_pictures;
    std::string m_error;
};

}  // namespace skin
