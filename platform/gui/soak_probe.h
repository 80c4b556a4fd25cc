#pragma once
// What the soak (tools/soak) sees of the program, in the sanitizer build
// only, while $TESSALY_SOAK_PROBE names a folder:
// - "windows": every visible top-level window with its rectangle on the
//   screen, its class, caption and template id, and inside it every child
//   window, Qt control, menu item and drawn skin part the user can aim at
//   (kinds, ids, texts, enabled), rewritten five times a second;
// - "shown": one line for each top-level window as it is shown, so that one
//   gone before the next snapshot is seen too;
// - "status": the user-interface thread's heartbeat, the input it took and
//   whether it is inside a blocking wait of its own (a clk::Sleep), written
//   by a thread of its own so that it goes on while that thread is stuck;
//   the thread's id (a hang's stack is taken from it), and how long it has
//   been inside a pumping wait of its own and how long the modal dialog
//   over the others has had every button disabled (waits that take input
//   all the while, and so are seen only this way).
// Without a window manager nothing brings back a window moved off the
// screen, so the probe moves it back (as a user would with one).
#include "platform/gui/geometry.h"

class Wnd;

namespace gui::soak {

// Starts the probe when the build has it and $TESSALY_SOAK_PROBE is set.
bool Start();
void Stop();
bool Active();

// Skin parts and row lists are drawn, not windows: they tell where they
// were last drawn (in the owner's client coordinates), and that they went
// away. kind names them in the report ("Part", "RowList"); it is kept.
void NotePart(const void* part, Wnd* owner, const RECT& rect, bool shown, bool enabled,
              unsigned tag, const char* kind = "Part");
void ForgetPart(const void* part);

// A pumping wait of the user-interface thread begins and ends (nested
// waits nest). timeoutMs < 0: it has no end of its own.
void EnterWait(int timeoutMs);
void LeaveWait();

}  // namespace gui::soak
