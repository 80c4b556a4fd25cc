#pragma once
// The DC of a WM_PAINT handler: clipped to the region that needs painting,
// which it takes from the window (the background is erased first when the
// invalidation asked for it).
#include "platform/gui/dc.h"

class PaintDc : public Dc {
public:
    explicit PaintDc(Wnd* wnd);
    // The bounding rectangle of the region being painted.
    const RECT& PaintRect() const { return m_paint; }

private:
    RECT m_paint;
};
