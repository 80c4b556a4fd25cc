#pragma once
// Setting up the GUI layer once the QApplication exists: the message pump,
// the font faces that stand in for the system's, the key state at start, and
// the desktop's changes told to every top-level window as the system tells
// them (WM_SETTINGCHANGE for the work area, WM_DISPLAYCHANGE for the
// screen's size).
#include <functional>

namespace gui {

void Init();
// Runs each time the event loop is about to wait for input (the system's
// idle time); nullptr removes it.
void SetIdleHook(std::function<void()> hook);
// Dispatches one round of pending messages without waiting; true when there
// was any. The press-and-hold loops pump through it.
bool PumpMessage();

}  // namespace gui
