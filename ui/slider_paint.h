#pragma once
// Drawing helpers shared by the point windows and the sliders: a bitmap
// copied whole, a fill inside a rounded rectangle, and a text in its colours.
#include <string>

#include "platform/gui/geometry.h"

class Bitmap;
class Dc;
class Font;

namespace slider {

// The colours of the sliders' labels and shaded ranges (COLORREF).
constexpr COLORREF kLabelText = 0x954332;
constexpr COLORREF kLabelBack = 0xC9C9C9;
constexpr COLORREF kRange = 0xAF6E65;
constexpr COLORREF kWhite = 0xFFFFFF;

void DrawBitmap(Dc* dc, Bitmap& bitmap, int x, int y);
// Fills fill, clipped to the rounded rectangle round (ellipse 4 x 6).
void FillInRounded(Dc* dc, const RECT& fill, const RECT& round, COLORREF colour);
void DrawLabel(Dc* dc, Font& font, const std::string& text, RECT box, UINT format,
               COLORREF textColour, COLORREF backColour);
// "%d:%02d" of whole seconds.
std::string MinutesSeconds(int seconds);
// The pixel of a time on a track of length pixels; 0 for a track without
// a duration.
int PixelOfSeconds(int seconds, int length, int duration);

}  // namespace slider
