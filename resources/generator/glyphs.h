#pragma once

#include <QColor>
#include <QRectF>
#include <string>

class QPainter;

// The pictograms of the skin: transport symbols, input kinds, list icons.
namespace skin {

// Draws the named glyph filling the square centred in the rectangle. Returns
// false for a name it does not know (the caller then writes the name as text).
bool DrawGlyph(QPainter& p, const QRectF& r, const std::string& name, const QColor& colour);

}  // namespace skin
