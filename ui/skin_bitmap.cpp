/*
 * Hands one bitmap to CSkinPart::BlitMasked as both image and mask.
 */
#include "ui/skin_bitmap.h"

#include "ui/skin_part.h"

bool CSkinBitmap::Load(int bitmapId, int width, int height, int left, int top, int right,
                       int bottom) {
    m_width = width;
    m_height = height;
    m_dest = {left, top, right, bottom};
    return LoadBitmap(static_cast<UINT>(bitmapId));
}

void CSkinBitmap::Draw(Dc* dc) {
    // Only the left and top of m_dest matter here; the size comes from the width and height given
    // to Load.
    const RECT dest{m_dest.left, m_dest.top, m_dest.left + m_width, m_dest.top + m_height};
    CSkinPart::BlitMasked(dc, this, this, {0, 0}, {0, m_height}, dest);
}
