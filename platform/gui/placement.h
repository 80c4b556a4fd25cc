#pragma once
// Where a message box or a dialog without a place of its own opens: centred
// on the window that raised it and kept in the work area, then moved by the
// rule the application sets (clear of its bar). Without a rule the place is
// only centred.
#include <functional>

#include "platform/gui/geometry.h"

class QWidget;
class Wnd;

namespace gui {

using PlacementRule = std::function<RECT(const RECT&)>;
// nullptr: no rule.
void SetPlacementRule(PlacementRule rule);
// rect moved by the rule (as it is without one).
RECT PlaceByRule(const RECT& rect);

// The window a box or dialog raised now is for: the top-level window that
// last took the user's press or key and is still shown and enabled (the
// window whose control raised it; while a modal dialog runs, only the dialog
// and what it opened are enabled), else the innermost modal dialog running,
// else the owner's top-level window, else the active window; nullptr when
// none is shown.
QWidget* RaisingWindow(Wnd* owner);
// From now on the windows that take the user's presses and keys are noted
// for RaisingWindow. Once, with the application.
void WatchInput();
// A rectangle of rect's size centred on `on` (the work area when nullptr),
// kept in the work area, then moved by the rule.
RECT CentredOn(const RECT& rect, const QWidget* on);

// The part of the work area a popup (a menu, a drop-down list, a file
// dialog) may cover: the work area less the band the application keeps
// clear (its bar), by the rule it sets; the work area without one.
using PopupAreaRule = std::function<RECT()>;
void SetPopupAreaRule(PopupAreaRule rule);
RECT PopupArea();
// rect moved into PopupArea(), its height cut to the area's when taller.
RECT FitInPopupArea(const RECT& rect);
// A top-level window moved into PopupArea() by its frame, cut to its height.
void FitInPopupArea(QWidget* window);
// A popup (a menu, a dropped list) fitted into PopupArea() now and kept
// there after every move and resize while it is shown: Qt lays a popup out
// again after it shows, and a window system may move it off the place asked
// (then it keeps the place it was given and is cut to the area).
void KeepInPopupArea(QWidget* popup);

}  // namespace gui
