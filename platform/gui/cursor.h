#pragma once
// Mouse cursors: the system's (IDC_ARROW ...) and the program's own by
// resource id.
#include <QCursor>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"

namespace gui {

class Cursor {
public:
    Cursor() = default;
    static Cursor System(int idc);
    // From the resources; the arrow when missing.
    static Cursor Load(UINT id);
    const QCursor& QtCursor() const { return m_cursor; }

private:
    QCursor m_cursor;
};

// Shows the cursor over the window the mouse is on (or the capture), as the
// system's SetCursor does for the current pointer.
void SetCursor(const Cursor& cursor);
// Where the mouse is on the screen: the last position the windows saw, or
// the display's when they saw none yet.
void GetCursorPos(POINT* pt);
// Tests move the pointer without an event.
void SetCursorPos(int x, int y);
// The windows tell where the mouse was seen.
void NoteCursorPos(const QPoint& global);

// The hourglass while a long operation runs; nests.
void BeginWaitCursor();
void EndWaitCursor();

}  // namespace gui
