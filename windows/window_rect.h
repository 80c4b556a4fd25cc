#pragma once
// The component windows' stored placement: the screen rectangle of each
// window under "SubWindow\Position" and the track lists' name mode of each
// window side under "SubWindow\ViewMode", with the size rules a stored
// rectangle goes through before a frame opens with it.
#include "platform/gui/geometry.h"

namespace windowrect {

// Window flags (the shared ones of the component windows).
constexpr int kSingleWindow = 0x100;
constexpr int kDubbingWindow = 0x200;
constexpr int kDubbingSource = 0x10000;

// Size rules of the frames.
constexpr int kMinWidthSingle = 365;
constexpr int kMinWidthDubbing = 786;
constexpr int kMinHeight = 373;
// Heights are 181 plus whole 32-px rows.
constexpr int kGridBase = 181;
constexpr int kGridRow = 32;

// The smallest width of the window type of the flags.
int MinWidth(int flags);
// Raises the width and height to the minimums (moving the right and bottom
// edges) and snaps the height down to the row grid.
void ApplySizeRules(int flags, RECT& rect);
// A rectangle that lies on no screen is moved onto the work area, so that
// a window stored on a monitor that has gone can still be reached.
void KeepOnScreen(RECT& rect);

}  // namespace windowrect

// "SingleWindow" (flags with 0x100) or "DubbingWindow": the stored
// rectangle when all four values are above 0 and it is not inverted, else
// the window's default; false when it is the default.
bool ReadWindowRect(int flags, RECT& rect);
void WriteWindowRect(int flags, const RECT& rect);
// "SingleWindow" (0x100), "DubbingSorce" (0x10000) or "DubbingTarget"; 0
// when nothing is stored.
int ReadViewMode(int flags);
void WriteViewMode(int flags, int mode);
