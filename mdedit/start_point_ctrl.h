#pragma once
// The Start Point bar of the Fade in and Fade out dialogs: the whole track as
// 245 pixels with one knob that places the Rate strip's 15 seconds in the
// track. A knob drag is reported at its release (WM_USER+4: knob position,
// 245); presses off the knob and every release go on to the parent.
//
// The fade-in kind (0) keeps the knob's left edge (0-214), the fade-out kind
// (1) its right edge (31-245).
#include "mdedit/fade_strip_ctrl.h"
#include "platform/gui/bitmap.h"
#include "ui/skin_part.h"

class CStartPointCtrl : public CFadeStripCtrl {
public:
    static constexpr int kKnobWidth = 31;
    static constexpr int kBarLength = 245;
    static constexpr int kBarLeft = 35;
    static constexpr int kKnobTop = 57;

    explicit CStartPointCtrl(int kind);

    // A visible child over rect (the dialog's (0, 0)-(321, 90)); only what
    // it draws takes the screen and the mouse.
    BOOL Create(const RECT& rect, Wnd* parent, UINT id = 0);
    using Wnd::Create;

    int GetKind() const { return m_kind; }
    int GetKnobPosition() const { return m_knob; }
    RECT GetKnobRect() const { return m_knobPart.GetRect(); }
    BOOL IsDragging() const { return m_dragging; }
    // Within the kind's range; repaints when it changed.
    void MoveKnob(int dx);

protected:
    void Paint(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnCaptureChanged(Wnd* wnd) override;

private:
    void PlaceKnob();

    RECT m_labelRect{24, 44, 174, 64};
    BOOL m_dragging = FALSE;
    int m_kind;
    int m_knob;
    Bitmap m_frame;
    Bitmap m_sheet;
    Bitmap m_sheetMask;
    RECT m_frameRect{24, 56, 289, 87};
    CSkinPart m_knobPart;
    POINT m_dragPoint{};
    bool m_moving = false;
};
