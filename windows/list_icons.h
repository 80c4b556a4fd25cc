#pragma once
// The masked 16 x 16 icons and the plain tree parts (connectors, expand
// marks) of the source panel's lists. Every list of every window draws the
// same bitmaps, so they are loaded once and kept for the life of the
// program: a list that goes never takes a picture from a list still shown.
class CSkinBitmap;
class Dc;

namespace listicons {

// An icon bitmap (image above its mask); loaded on first use.
CSkinBitmap& Icon(int bitmapId);
// Draws an icon masked with its top-left corner at (x, y).
void DrawIcon(Dc* dc, int bitmapId, int x, int y);
// Draws a plain (unmasked) tree part at (x, y).
void DrawPart(Dc* dc, int bitmapId, int x, int y);

}  // namespace listicons
