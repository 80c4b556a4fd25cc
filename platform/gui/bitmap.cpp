/*
 * Fills a QImage from a blank size, a resource or a given image, and holds the result as RGB32
 * while m_mono remembers whether it counts as monochrome. LoadBitmap ends in Attach. A failed load
 * empties the bitmap, but a refused size leaves it as it was.
 */
#include "platform/gui/bitmap.h"

#include "platform/gui/dc.h"
#include "platform/gui/resource_store.h"

bool Bitmap::CreateBitmap(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    m_mono = bitsPerPixel == 1;
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(m_mono ? 0xFFFFFFFFu : 0xFF000000u);
    return true;
}

bool Bitmap::CreateCompatibleBitmap(Dc* dc, int width, int height) {
    const bool mono = dc && dc->IsMono();
    return CreateBitmap(width, height, mono ? 1 : 24);
}

bool Bitmap::LoadBitmap(UINT id) {
    const QImage image = ResourceStore::Get().LoadBitmapImage(id);
    if (image.isNull()) {
        DeleteObject();
        return false;
    }
    return Attach(image);
}

bool Bitmap::Attach(const QImage& image) {
    if (image.isNull()) {
        DeleteObject();
        return false;
    }
    // Read before the conversion, after which the depth is 32 for any image.
    m_mono = image.depth() == 1;
    m_image = image.convertToFormat(QImage::Format_RGB32);
    if (m_mono) {
        // Keep exactly two values whatever the colour table said.
        for (int y = 0; y < m_image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x) {
                // Grey 128 turns white and 127 black.
                line[x] = qGray(line[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    }
    return true;
}

void Bitmap::DeleteObject() {
    m_image = QImage();
    m_mono = false;
}
