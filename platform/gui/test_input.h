#pragma once
// Input for tests: clicks, drags and keys delivered to a window as the user's
// would be, offscreen. Coordinates are the window's client coordinates.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/wnd.h"

namespace gui::test {

void MouseDown(QWidget* w, int x, int y, bool right = false, Qt::KeyboardModifiers mods = {});
void MouseUp(QWidget* w, int x, int y, bool right = false, Qt::KeyboardModifiers mods = {});
void MouseMove(QWidget* w, int x, int y, bool leftHeld, Qt::KeyboardModifiers mods = {});
void Click(QWidget* w, int x, int y, bool right = false, Qt::KeyboardModifiers mods = {});
void DoubleClick(QWidget* w, int x, int y);
// count clicks at a point, delivered as the window system delivers a user's:
// each press and release with its own time stamp, a click every gapMs, so
// that Qt makes a second quick press a double click. Each event is sent from
// the event loop, so a press that holds on (a repeat loop) gets its release
// while it waits. Returns once all were sent, false when that took too long
// (minutes of real time, a loaded machine's slow press well within).
bool UserClicks(QWidget* w, int x, int y, int count, int gapMs = 120,
                Qt::KeyboardModifiers mods = {});
// A press at a point held until `release` holds, then its release, both sent
// as a user's like UserClicks' (release is asked every few ms once the press
// went). Returns once the release went, false when that took longer than
// timeoutMs of real time and of the clock both: a hold the clock times lasts
// its time on the clock, however fast the test runs it.
bool UserHolds(QWidget* w, int x, int y, const std::function<bool()>& release,
               int timeoutMs = 20000);
// A press at from, steps moves to to and the release there, stepMs apart,
// each sent from the event loop as the window system sends a user's: a
// press whose handler runs its own loop (a drag, a held button) gets the
// moves and the release while it waits. from == to holds the button there
// for steps * stepMs. Returns once all were sent, false when that took too
// long.
bool UserDrag(QWidget* w, POINT from, POINT to, int steps = 4, int stepMs = 30);
// Press at from, moves in steps, release at to.
void Drag(QWidget* w, POINT from, POINT to, int steps = 4);
void Wheel(QWidget* w, int x, int y, int delta);
// A key press and release; text is what the key types (UTF-8), if anything.
void Key(QWidget* w, int vk, const char* text = nullptr, Qt::KeyboardModifiers mods = {});
// Clicks the middle of a dialog control.
void ClickItem(Wnd* dialog, UINT id);
// Files dropped from the shell at a client point (WM_DROPFILES).
void DropFiles(Wnd* w, const std::vector<std::string>& files, POINT pt);
// Handles what is queued (posted messages, paints, timers due).
void Pump();

}  // namespace gui::test
