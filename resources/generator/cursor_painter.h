#pragma once

#include <QImage>

#include "resources/generator/bitmap_table.h"

namespace skin {

// The drag cursors, 32 x 32 with alpha: move, copy, no drop and the splitter.
QImage PaintCursor(const CursorEntry& c);

}  // namespace skin
