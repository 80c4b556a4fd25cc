#pragma once
// The frame of the skinned text and spin fields (left cap 628, middle piece
// 629 repeated, right cap 630) and the coloured inner edit they hold.
#include "platform/gui/bitmap.h"

class CColorEdit;
class Dc;
class Font;
class Wnd;

class CFieldFrame {
public:
    CFieldFrame();
    // Across the whole width, at the bitmaps' height.
    void Draw(Dc* dc, int width);
    // The inner edit (id 1000) from x 5 to width - 20, centred on its
    // font's line when that is lower than the field.
    static bool CreateInnerEdit(CColorEdit& edit, Wnd* field, int width, int height,
                                const Font& font, bool readOnly);

private:
    Bitmap m_left;
    Bitmap m_middle;
    Bitmap m_right;
};
