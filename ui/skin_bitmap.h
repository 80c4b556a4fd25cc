#pragma once
// A fixed skin piece whose resource holds the image above its black-and-white
// mask (twice the piece's height), drawn masked at one place.
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"

class Dc;

class CSkinBitmap : public Bitmap {
public:
    // width and height are the piece's (the image half).
    bool Load(int bitmapId, int width, int height, int left, int top, int right, int bottom);
    void MoveTo(int x, int y) { OffsetRect(&m_dest, x - m_dest.left, y - m_dest.top); }
    void Draw(Dc* dc);
    const RECT& GetRect() const { return m_dest; }

private:
    int m_width = 0;
    int m_height = 0;
    RECT m_dest;
};
