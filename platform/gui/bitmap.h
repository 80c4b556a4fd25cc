#pragma once
// A bitmap as the drawing code sees it: colour (24-bit) or monochrome. Both
// are held as 32-bit pixels; a monochrome one holds only black and white.
#include <QImage>

#include "platform/gui/geometry.h"

class Dc;

class Bitmap {
public:
    Bitmap() = default;
    // Monochrome when bitsPerPixel is 1, white; colour otherwise, black.
    bool CreateBitmap(int width, int height, int bitsPerPixel);
    // A colour bitmap, or a monochrome one when dc is a monochrome memory DC.
    bool CreateCompatibleBitmap(Dc* dc, int width, int height);
    // From the resources (res::Root()); false and empty when missing.
    bool LoadBitmap(UINT id);
    // Takes an image; 1-bit images become monochrome bitmaps.
    bool Attach(const QImage& image);
    void DeleteObject();

    bool IsNull() const { return m_image.isNull(); }
    bool IsMono() const { return m_mono; }
    SIZE GetSize() const { return {m_image.width(), m_image.height()}; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    bool m_mono = false;
};
