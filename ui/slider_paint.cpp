/*
 * Offers stateless drawing and time helpers; the drawing ones put back the objects or clipping
 * they replace in the caller's DC, though DrawLabel leaves its colours and background mode set.
 */
#include "ui/slider_paint.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/rgn.h"

namespace slider {

void DrawBitmap(Dc* dc, Bitmap& bitmap, int x, int y) {
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, bitmap.Width(), bitmap.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so it is released for the next user.
    memory.SelectObject(old);
}

void FillInRounded(Dc* dc, const RECT& fill, const RECT& round, COLORREF colour) {
    Rgn rgn;
    rgn.CreateRoundRectRgn(round.left, round.top, round.right, round.bottom, 4, 6);
    // Restoring the saved state removes the rounded clip, which would otherwise cut later drawing.
    const int saved = dc->SaveDC();
    dc->SelectClipRgn(&rgn);
    dc->FillSolidRect(fill, colour);
    dc->RestoreDC(saved);
}

void DrawLabel(Dc* dc, Font& font, const std::string& text, RECT box, UINT format,
               COLORREF textColour, COLORREF backColour) {
    Font* old = dc->SelectObject(&font);
    dc->SetTextColor(textColour);
    dc->SetBkColor(backColour);
    dc->SetBkMode(OPAQUE);
    // A box lower than the font's cell would cut the descenders and the
    // digits' feet: the text keeps its top and its whole line.
    box.bottom = std::max(box.bottom, box.top + font.CellMetrics().height);
    dc->DrawText(text, &box, format);
    dc->SelectObject(old);
}

std::string MinutesSeconds(int seconds) {
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

int PixelOfSeconds(int seconds, int length, int duration) {
    if (duration <= 0) {
        return 0;
    }
    // The product is formed in 64 bits so that it cannot overflow; 30 seconds of 60 on 200 pixels
    // give 100.
    return static_cast<int>(static_cast<long long>(seconds) * length / duration);
}

}  // namespace slider
