#pragma once

#include <QImage>

namespace skin {

// The shared icon sheet: every cell that a button table or a cell code names,
// in four state rows one cell height apart; transparent between cells.
QImage PaintSharedSheet(int width, int height);

}  // namespace skin
