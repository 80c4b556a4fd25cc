#pragma once
// The base of the MD dialogs' point windows: a picture with a draggable
// knob, a time label in minutes, seconds and frames, and two arrows that
// ask the dialog for a one-frame step (WM_USER+5), repeated every 800 ms
// while held. A knob drag is reported at its release (WM_USER+5 with the
// knob and its change); presses elsewhere and every release go on to the
// parent, so the dialog can be dragged by its body.
#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/skin_part.h"

class CPointSettingWnd : public Wnd {
public:
    static constexpr int kKnobBitmap = 848;
    static constexpr int kKnobWidth = 14;
    static constexpr UINT kRepeatMs = 800;
    static constexpr UINT_PTR kRepeatTimer = 0x5E2;
    // lParam of the arrows' step messages.
    static constexpr LPARAM kStepBack = 0x1FFFF;
    static constexpr LPARAM kStepOn = 0x10001;

    // The geometry of one kind of point window, in its client coordinates.
    struct Layout {
        int background;
        int leftArrow;
        int rightArrow;
        POINT backgroundPos;
        int knobOrigin;
        int knobTop;
        int minimum;
        int split;
        int maximum;
        RECT label;
    };

    // Init first, then the window, shown at once.
    BOOL Create(const RECT& rect, Wnd* parent, UINT id = 0);
    using Wnd::Create;

    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    virtual void SetTime(int seconds, int frames);
    // Stage 0: the knob goes to the position, at most to the split, and the
    // rest is kept as the offset; stage 1: the position less that offset,
    // at most to the maximum.
    virtual void SetPosition(int position, int stage);
    void MoveKnob(int delta);
    int GetKnobPosition() const { return m_knob; }
    int GetPositionOffset() const { return m_offset; }
    RECT GetKnobRect() const { return m_knobPart.GetRect(); }
    RECT GetLeftArrowRect() const { return m_left.GetRect(); }
    RECT GetRightArrowRect() const { return m_right.GetRect(); }
    const Layout& GetLayout() const { return m_layout; }

protected:
    explicit CPointSettingWnd(const Layout& layout);
    virtual void Init();
    // The subclass's picture.
    virtual void PaintPicture(Dc* dc) { (void)dc; }
    // Knob and arrows drawn, or hidden.
    void DrawControls(Dc* dc, bool shown) {
        DrawKnob(dc, shown);
        DrawArrows(dc, shown);
    }
    void DrawKnob(Dc* dc, bool shown);
    void DrawArrows(Dc* dc, bool shown);
    // The time as "%d'%02d.%02df" in the label rectangle.
    void DrawTime(Dc* dc, COLORREF text, COLORREF back);
    void DrawTitle(Dc* dc, const char* title, const RECT& box);

    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(Wnd* wnd) override;

    Layout m_layout;
    int m_mode = 0;
    int m_seconds = 0;
    int m_frames = 0;
    Bitmap m_background;
    Font m_font;

private:
    void PostArrowStep();
    void EndArrow();

    int m_knob = 0;
    int m_offset = 0;
    int m_knobAtPress = 0;
    POINT m_last{};
    bool m_dragging = false;
    CSkinPart m_right;
    CSkinPart m_left;
    CSkinPart m_knobPart;
    CSkinPart* m_heldArrow = nullptr;
};
