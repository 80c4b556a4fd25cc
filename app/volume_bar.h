#pragma once
// The volume control on the main bar: 31 level cells between a quieter and
// a louder arrow. Held, an arrow either repeats the unit's volume step every
// 100 ms and stops it (a model outside the model table), or moves the value
// by 8 every 200 ms and sends it (the listed models). Not a window: the main
// bar view places it, draws it and hands it its presses.
#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"
#include "ui/skin_part.h"

class CommDriver;
class Dc;
class Wnd;

class CVolumeBar {
public:
    static constexpr int kCells = 31;
    static constexpr UINT kStepRepeatMs = 100;
    static constexpr UINT kValueRepeatMs = 200;
    static constexpr int kValueStep = 8;

    CVolumeBar(Wnd* owner, int left, int top, int right, int bottom);
    virtual ~CVolumeBar();
    CVolumeBar(const CVolumeBar&) = delete;
    CVolumeBar& operator=(const CVolumeBar&) = delete;

    // The whole control's rectangle in the owner's client coordinates.
    void Place(int left, int top, int right, int bottom);
    void Draw(Dc* dc);
    void DrawLevel(Dc* dc);
    BOOL HitTest(POINT pt) const;
    // Keeps the low eight bits; redraw invalidates the level in the owner.
    void SetValue(int value, BOOL redraw = TRUE);
    void Enable(BOOL enable);
    // Returns when the left button is released.
    void OnLButtonDown(UINT flags, POINT pt);

    int GetValue() const { return m_value; }
    int GetMaximum() const { return m_maximum; }
    int GetStepMode() const { return m_stepMode; }
    BOOL IsEnabled() const { return m_enabled; }
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetBarRect() const { return m_bar; }
    RECT GetLeftArrowRect() const { return m_left.GetRect(); }
    RECT GetRightArrowRect() const { return m_right.GetRect(); }
    // The number of lit cells for a value.
    int LitCells(int value) const;

    // The link the presses go out on and the step mode; by default the
    // application's link and the system unit's model rule.
    void SetLinkForTest(CommDriver* driver, int stepMode);

private:
    void HoldSteps(bool up);
    void HoldValues(bool up);
    CommDriver* Driver() const;

    Wnd* m_owner;  // not owned
    RECT m_rect{};
    RECT m_bar{};
    int m_minimum = 0;
    int m_maximum = 248;
    int m_value = 0;
    Bitmap m_lit;
    Bitmap m_unlit;
    CSkinPart m_left;
    CSkinPart m_right;
    BOOL m_enabled = TRUE;
    int m_stepMode = 0;
    CommDriver* m_driver = nullptr;
    bool m_testLink = false;
};
