#pragma once
// The program's own vertical scroll bar: a child window in a face colour of
// its owner's choosing, with two icon arrows, a raised thumb, press-and-repeat
// stepping, thumb dragging, wheel steps and hover highlighting.
#include <QPointer>

#include "platform/gui/wnd.h"
#include "ui/skin_bitmap.h"

class Dc;

class CScrollBarEx : public Wnd {
public:
    // What the held button works on (also the parts Step takes).
    static constexpr int kPressNone = 0;
    static constexpr int kPressUpper = 1;
    static constexpr int kPressPageUp = 2;
    static constexpr int kPressThumb = 4;
    static constexpr int kPressPageDown = 5;
    static constexpr int kPressLower = 6;
    // Step parts of the wheel.
    static constexpr int kWheelUp = 3;
    static constexpr int kWheelDown = 7;
    // Arrow looks.
    static constexpr int kFlat = 0;
    static constexpr int kRaised = 1;
    static constexpr int kPressed = 2;
    // RedrawPart parts.
    static constexpr int kPartUpper = 1;
    static constexpr int kPartLower = 2;
    static constexpr int kPartTrack = 3;
    static constexpr int kPartAll = 4;

    static constexpr UINT kCtrlId = 1000;
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT kRepeatMs = 100;
    static constexpr int kLowerIcon = 475;
    static constexpr int kUpperIcon = 477;
    static constexpr int kIconSize = 16;
    // How far beside the bar a thumb drag still follows the mouse.
    static constexpr int kDragSideZone = 20;

    CScrollBarEx() = default;
    ~CScrollBarEx() override;

    // flags bit 0: set up without a window (returns 0); otherwise creates a
    // visible child "ScrollBarEx" with id 1000 and returns 1.
    int Create(const RECT& rect, Wnd* parent, COLORREF face, UINT flags);
    int GetPos() const { return m_pos; }
    // 0 (and nothing changes) outside minimum..last position; otherwise the
    // previous position.
    int SetPos(int pos, BOOL redraw);
    void SetRange(int minimum, int maximum, BOOL redraw);
    void SetPageSize(int page);
    // The largest position that may be set; never negative.
    void SetMaxPos(int last);
    void MoveWindow(const RECT& rect, BOOL redraw);
    void RedrawPart(int part);
    void RedrawAll() { RedrawPart(kPartAll); }
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }
    void SetBatch(bool batch) { m_batch = batch; }
    bool IsBatch() const { return m_batch; }

    virtual void OnWheel(UINT flags, short delta, POINT pt);
    // Moves the position by one step of a part; 0 when nothing moved.
    virtual int Step(int part);

    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    int GetLastPos() const { return m_last; }
    int GetPage() const { return m_page; }
    int GetPress() const { return m_press; }
    int GetUpperLook() const { return m_upperLook; }
    int GetLowerLook() const { return m_lowerLook; }
    const RECT& GetThumbRect() const { return m_thumb; }
    COLORREF GetFace() const { return m_face; }
    COLORREF GetLighter() const { return m_lighter; }
    COLORREF GetLight() const { return m_light; }
    COLORREF GetDark() const { return m_dark; }

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    bool OnMouseWheel(UINT flags, short delta, POINT screenPt) override;
    bool OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) override;
    // The pointer leaving the bar ends the hover.
    void leaveEvent(QEvent* e) override;

private:
    void Layout(int width, int height);
    void LayoutThumb();
    void DrawArrow(Dc* dc, const RECT& r, CSkinBitmap& icon, int look);
    void DrawTrack(Dc* dc);
    void DrawFramePair(Dc* dc, const RECT& r, bool pressed);
    void SetLooks(int upper, int lower);
    bool CursorIn(const RECT& r) const;
    void DragThumb(POINT pt);
    bool HoverAllowed() const;
    void EndHover();

    bool m_busy = false;
    bool m_batch = false;
    CSkinBitmap m_lowerIcon;
    CSkinBitmap m_upperIcon;
    POINT m_lowerIconPos;
    POINT m_upperIconPos;
    int m_lowerLook = kFlat;
    int m_upperLook = kFlat;
    COLORREF m_black = 0;
    COLORREF m_dark = 0;
    COLORREF m_light = 0;
    COLORREF m_lighter = 0;
    int m_press = kPressNone;
    int m_page = 0;
    COLORREF m_face = 0;
    RECT m_thumb;
    RECT m_lowerArrow;
    RECT m_upperArrow;
    RECT m_dragZone;
    POINT m_lastDrag;
    int m_pos = 0;
    int m_max = 0;
    int m_min = 0;
    int m_last = 0;
    QPointer<Wnd> m_prevFocus;
    bool m_hovering = false;
    int m_width = 0;
    int m_height = 0;
};
