#pragma once
// A skinned slider for a small whole number of seconds: a track with a
// knob, a left and a right arrow and an optional scale of 17 ticks. A click
// in the track moves by 10, an arrow by 1 (repeating while held); the value
// goes to the parent as WM_USER+2.
#include <array>

#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/skin_part.h"

class CSecondSlider : public Wnd {
public:
    static constexpr UINT_PTR kArrowTimer = 0x5E3;
    static constexpr UINT kFirstRepeatMs = 510;
    static constexpr UINT kRepeatMs = 10;

    struct ScaleRow {
        int label;
        int tickX;
        int tickY;
        int tickLength;
        int labelY;  // 0: no label
    };
    // Where everything goes, in the slider's client coordinates; the knob's
    // rectangle is its place at the starting position, one pixel a second.
    struct Layout {
        int trackBitmap;
        RECT track;
        int trackOriginX;
        int scaleBaseY;
        BOOL showScale;
        int knobBitmap;
        RECT knob;
        int leftArrowBitmap;
        RECT leftArrow;
        int rightArrowBitmap;
        RECT rightArrow;
        signed char minimum;
        signed char maximum;
        signed char position;
        std::array<ScaleRow, 17> scale;
    };

    explicit CSecondSlider(const Layout& layout);
    BOOL Create(const RECT& rect, Wnd* parent, UINT id = 0);
    using Wnd::Create;

    // 1 when the position changed.
    int MoveKnob(int delta);
    int GetPosition() const { return m_position; }
    RECT GetKnobRect() const { return m_knob.GetRect(); }
    DWORD GetLeftArrowState() const { return m_left.GetFlags() & CSkinPart::kStateBits; }
    DWORD GetRightArrowState() const { return m_right.GetFlags() & CSkinPart::kStateBits; }

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(Wnd* wnd) override;

private:
    void PostPosition();
    void EndArrow();
    void Hover(CSkinPart& arrow, POINT pt);

    Layout m_layout;
    Bitmap m_track;
    Font m_font;
    CSkinPart m_right;
    CSkinPart m_left;
    CSkinPart m_knob;
    int m_position;
    BOOL m_dragging = FALSE;
    POINT m_last{};
    CSkinPart* m_heldArrow = nullptr;
    bool m_changedByArrow = false;
};
