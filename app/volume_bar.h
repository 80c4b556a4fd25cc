#pragma once
// The volume control on the main bar: a level between two arrows. Until the
// control itself is built it keeps its place, value and enabled flag and
// draws nothing, so the bar's background shows there.
#include "platform/core/types.h"
#include "platform/gui/geometry.h"

class Dc;
class Wnd;

class CVolumeBar {
public:
    CVolumeBar(Wnd* owner, int left, int top, int right, int bottom);
    ~CVolumeBar();
    CVolumeBar(const CVolumeBar&) = delete;
    CVolumeBar& operator=(const CVolumeBar&) = delete;

    // The whole control's rectangle in the owner's client coordinates.
    void Place(int left, int top, int right, int bottom);
    void Draw(Dc* dc);
    BOOL HitTest(POINT pt) const;
    // Keeps the low eight bits; redraw invalidates the control in the owner.
    void SetValue(int value, BOOL redraw = TRUE);
    void Enable(BOOL enable);
    // Returns when the left button is released.
    void OnLButtonDown(UINT flags, POINT pt);

    int GetValue() const { return m_value; }
    BOOL IsEnabled() const { return m_enabled; }
    const RECT& GetRect() const { return m_rect; }

private:
    Wnd* m_owner;  // not owned
    RECT m_rect;
    int m_value = 0;
    BOOL m_enabled = TRUE;
};
