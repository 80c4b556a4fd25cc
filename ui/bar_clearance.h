#pragma once
// Where a window opens when it has no stored place: its default, unless
// that lies over the main bar, which spans the work area across; then just
// below the bar when the bar is in the upper half of the work area, just
// above it otherwise, so that the bar's buttons stay in reach.
#include "platform/gui/geometry.h"

namespace barclearance {

// rect is a window's screen rectangle; the main bar's is asked of the
// application object (none: rect as it is).
RECT ClearOfBar(const RECT& rect);
// The same with the bar and work area given.
RECT ClearOf(const RECT& rect, const RECT& bar, const RECT& work);

// The larger part of the work area above or below the main bar, for the
// popups (menus, lists, file dialogs); the whole work area without a bar.
RECT AreaClearOfBar();
RECT AreaClearOf(const RECT& bar, const RECT& work);

}  // namespace barclearance
