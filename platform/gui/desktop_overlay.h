#pragma once
// Exclusive-or feedback on the desktop (drag rectangles, splitters): a
// transparent window over the whole screen that shows what was drawn on it
// and lets the mouse through. Its DC takes screen coordinates.
#include "platform/gui/wnd.h"

class Dc;

class DesktopOverlay : public Wnd {
public:
    static DesktopOverlay& Get();
    // A DC onto the desktop; release it with ReleaseDesktopDc. The overlay
    // hides again once nothing is drawn on it.
    static Dc* GetDesktopDc();
    static void ReleaseDesktopDc(Dc* dc);

protected:
    void paintEvent(QPaintEvent* e) override;
    // What the DCs drew is the overlay's whole content: a repaint of the
    // window (after it is shown) must not erase it, or an exclusive-or
    // drawn before would be drawn back in instead of removed.
    bool OnEraseBkgnd(Dc*) override { return true; }

private:
    DesktopOverlay() = default;
    int m_users = 0;
};
