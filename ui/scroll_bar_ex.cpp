/*
 * Draws a vertical scroll bar and turns presses, drags, held buttons and the wheel into a position
 * between m_min and m_last. Layout and LayoutThumb derive the rectangles that painting and hit
 * testing share. Presses, timer ticks and the wheel go through Step, which moves the position,
 * lays out the thumb and repaints the track; a drag moves the thumb first and derives the position
 * from it. m_press says what the button holds and steers the timer, move and release handlers.
 * SetMaxPos has to come before SetRange or SetPos, since both check the position against m_last.
 */
#include "ui/scroll_bar_ex.h"

#include <algorithm>

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/paint_dc.h"

namespace {

// Per channel: lighter +66, light +33, dark -33, each held inside 0..255 as
// the bar's bevels have it.
COLORREF Channels(COLORREF c, int (*f)(int)) {
    // A COLORREF holds red in its low byte, then green, then blue; the top byte is dropped. A face
    // channel of 204 gives 255 lighter, 237 light and 171 dark.
    const int r = f(static_cast<int>(c & 0xFF));
    const int g = f(static_cast<int>((c >> 8) & 0xFF));
    const int b = f(static_cast<int>((c >> 16) & 0xFF));
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The framework's 3-D rectangle: top and left edges in one colour, right and
// bottom in the other.
void Draw3dRect(Dc* dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    const int w = r.Width();
    const int h = r.Height();
    dc->FillSolidRect(r.left, r.top, w - 1, 1, topLeft);
    dc->FillSolidRect(r.left, r.top, 1, h - 1, topLeft);
    dc->FillSolidRect(r.right - 1, r.top, 1, h, bottomRight);
    dc->FillSolidRect(r.left, r.bottom - 1, w, 1, bottomRight);
}

}  // namespace

CScrollBarEx::~CScrollBarEx() {
    DestroyWindow();
}

int CScrollBarEx::Create(const RECT& rect, Wnd* parent, COLORREF face, UINT flags) {
    m_face = face;
    m_lighter = Channels(face, [](int c) { return c >= 190 ? 255 : c + 66; });
    m_light = Channels(face, [](int c) { return c > 222 ? 255 : c + 33; });
    m_dark = Channels(face, [](int c) { return c < 33 ? 0 : c - 33; });
    m_black = 0;
    m_lowerIcon.Load(kLowerIcon, kIconSize, kIconSize, 0, 0, kIconSize, kIconSize);
    m_upperIcon.Load(kUpperIcon, kIconSize, kIconSize, 0, 0, kIconSize, kIconSize);
    m_press = kPressNone;
    m_lowerLook = m_upperLook = kFlat;
    m_page = m_pos = m_min = m_max = 0;
    m_prevFocus = nullptr;
    if (flags & 1) {
        return 0;
    }
    // Laid out before the window exists, because it is created visible and its painting reads
    // these rectangles. With the range still 0 the thumb is empty, so Step does nothing yet.
    Layout(rect.Width(), rect.Height());
    Wnd::Create(parent, rect, WS_CHILD | WS_VISIBLE, kCtrlId, 0, "ScrollBarEx");
    m_busy = false;
    m_batch = false;
    return 1;
}

// The arrows are squares as wide as the bar and the track is what lies between: a 16 by 216 bar
// has arrows at 0..16 and 200..216 and a track from 16 to 200.
void CScrollBarEx::Layout(int width, int height) {
    m_width = width;
    m_height = height;
    const int w = width;
    const int h = height;
    m_upperArrow = {0, 0, w, w};
    m_lowerArrow = {0, h - w, w, h};
    m_dragZone = {-kDragSideZone, w, w + kDragSideZone, h - w};
    LayoutThumb();
    auto iconAt = [](const RECT& r) {
        return POINT{r.left + (r.Width() - kIconSize) / 2, r.top + (r.Height() - kIconSize) / 2};
    };
    m_upperIconPos = iconAt(m_upperArrow);
    m_lowerIconPos = iconAt(m_lowerArrow);
}

// The thumb takes page / (range + 1) of the track and its top follows the position. In a 16 by 216
// bar with range 0..45, page 10 and last position 36, the length is 10 * 184 / 46 = 40; position
// 18 puts the top at 16 + 144 * 18 / 36 = 88, so the thumb covers 88..128.
void CScrollBarEx::LayoutThumb() {
    const int w = m_width;
    const int h = m_height;
    const int length = (h - w) - w;
    const int range = m_max - m_min;
    // A thumb without height means nothing to scroll: DrawTrack leaves it out and Step refuses to
    // move.
    if (range <= 0 || range < m_page) {
        m_thumb = {0, w, w, w};
        return;
    }
    const float t =
        static_cast<float>(m_page) * static_cast<float>(length) / static_cast<float>(range + 1);
    float f;
    // The first two cases also keep m_last - m_min from being a zero divisor in the third.
    if (m_pos == m_min) {
        f = static_cast<float>(w);
    } else if (m_last == m_min) {
        f = static_cast<float>(h - w) - t;
    } else {
        f = static_cast<float>(w) + (static_cast<float>(length) - t) *
                                        static_cast<float>(m_pos - m_min) /
                                        static_cast<float>(m_last - m_min);
    }
    // A position beyond m_last, possible after SetMaxPos lowers it, would push the thumb over the
    // lower arrow. With the numbers above, position 40 gives 176..216, pulled back to 160..200.
    if (static_cast<int>(f + t) > h - w) {
        f = static_cast<float>(h - w) - t;
    }
    m_thumb = {0, static_cast<int>(f), w, static_cast<int>(f + t)};
}

int CScrollBarEx::SetPos(int pos, BOOL redraw) {
    if (pos < m_min || pos > m_last) {
        return 0;
    }
    const int previous = m_pos;
    m_pos = pos;
    LayoutThumb();
    if (redraw) {
        RedrawAll();
    }
    return previous;
}

// The position is pulled up to the minimum, then down to m_last rather than to the maximum.
void CScrollBarEx::SetRange(int minimum, int maximum, BOOL redraw) {
    m_min = minimum;
    m_max = maximum;
    if (m_pos < m_min) {
        m_pos = m_min;
    }
    if (m_pos > m_last) {
        m_pos = m_last;
    }
    LayoutThumb();
    if (redraw) {
        RedrawAll();
    }
}

void CScrollBarEx::SetPageSize(int page) {
    m_page = page;
    LayoutThumb();
}

// Neither the position nor the thumb follows here; the next SetRange brings both in line.
void CScrollBarEx::SetMaxPos(int last) {
    m_last = std::max(0, last);
}

void CScrollBarEx::MoveWindow(const RECT& rect, BOOL redraw) {
    // The new rectangles come first so that a paint caused by the move uses them. The base is told
    // not to repaint, as RedrawAll does that.
    Layout(rect.Width(), rect.Height());
    Wnd::MoveWindow(rect, false);
    if (redraw) {
        RedrawAll();
    }
}

void CScrollBarEx::DrawFramePair(Dc* dc, const RECT& r, bool pressed) {
    RECT inner = r;
    // Two nested one-pixel frames make the bevel, with light and dark sides swapped when pressed.
    // The inside is left alone, so callers fill the face first.
    InflateRect(&inner, -1, -1);
    if (pressed) {
        Draw3dRect(dc, r, m_black, m_lighter);
        Draw3dRect(dc, inner, m_dark, m_light);
    } else {
        Draw3dRect(dc, r, m_lighter, m_black);
        Draw3dRect(dc, inner, m_light, m_dark);
    }
}

void CScrollBarEx::DrawArrow(Dc* dc, const RECT& r, CSkinBitmap& icon, int look) {
    // The fill also wipes an earlier frame, which is how an arrow goes back to flat.
    dc->FillSolidRect(r, m_face);
    icon.MoveTo(&icon == &m_upperIcon ? m_upperIconPos.x : m_lowerIconPos.x,
                &icon == &m_upperIcon ? m_upperIconPos.y : m_lowerIconPos.y);
    icon.Draw(dc);
    if (look == kRaised || look == kPressed) {
        DrawFramePair(dc, r, look == kPressed);
    }
}

void CScrollBarEx::DrawTrack(Dc* dc) {
    dc->FillSolidRect({0, m_width, m_width, m_height - m_width}, m_face);
    if (!IsRectEmpty(m_thumb)) {
        DrawFramePair(dc, m_thumb, false);
    }
}

void CScrollBarEx::RedrawPart(int part) {
    if (!GetSafeHwnd()) {
        return;
    }
    Dc* dc = GetDC();
    if (part == kPartUpper || part == kPartAll) {
        DrawArrow(dc, m_upperArrow, m_upperIcon, m_upperLook);
    }
    if (part == kPartTrack || part == kPartAll) {
        DrawTrack(dc);
    }
    if (part == kPartLower || part == kPartAll) {
        DrawArrow(dc, m_lowerArrow, m_lowerIcon, m_lowerLook);
    }
    ReleaseDC(dc);
}

void CScrollBarEx::OnPaint() {
    PaintDc dc(this);
    DrawArrow(&dc, m_upperArrow, m_upperIcon, m_upperLook);
    DrawTrack(&dc);
    DrawArrow(&dc, m_lowerArrow, m_lowerIcon, m_lowerLook);
}

// The result tells an override whether the position changed. A move cut short at an end still
// counts: with last position 36, a page down from 30 lands on 36 and returns 1, the next one
// returns 0.
int CScrollBarEx::Step(int part) {
    if (IsRectEmpty(m_thumb)) {
        return 0;
    }
    auto down = [&](int by) {
        if (m_pos <= m_min) {
            return false;
        }
        m_pos = std::max(m_min, m_pos - by);
        return true;
    };
    auto up = [&](int by) {
        if (m_pos >= m_last) {
            return false;
        }
        m_pos = std::min(m_last, m_pos + by);
        return true;
    };
    bool moved;
    switch (part) {
        case kPressUpper:
            moved = down(1);
            break;
        case kPressPageUp:
            moved = down(10);
            break;
        case kWheelUp:
            moved = down(2);
            break;
        case kPressPageDown:
            moved = up(10);
            break;
        case kPressLower:
            moved = up(1);
            break;
        case kWheelDown:
            moved = up(2);
            break;
        default:
            return 1;  // the thumb was dragged: the position is already set
    }
    if (!moved) {
        return 0;
    }
    LayoutThumb();
    RedrawPart(kPartTrack);
    return 1;
}

void CScrollBarEx::OnWheel(UINT flags, short delta, POINT pt) {
    if (!m_busy) {
        // Two positions per message, whatever the size of delta; a positive one goes towards the
        // minimum.
        Step(delta > 0 ? kWheelUp : kWheelDown);
    }
    Wnd::OnMouseWheel(flags, delta, pt);
}

bool CScrollBarEx::OnMouseWheel(UINT flags, short delta, POINT screenPt) {
    OnWheel(flags, delta, screenPt);
    return true;
}

void CScrollBarEx::SetLooks(int upper, int lower) {
    // Mouse moves over the bar come through here, so comparing first spares an unchanged arrow a
    // redraw.
    if (upper != m_upperLook) {
        m_upperLook = upper;
        RedrawPart(kPartUpper);
    }
    if (lower != m_lowerLook) {
        m_lowerLook = lower;
        RedrawPart(kPartLower);
    }
}

bool CScrollBarEx::CursorIn(const RECT& r) const {
    POINT pt;
    gui::GetCursorPos(&pt);
    ScreenToClient(&pt);
    return PtInRect(r, pt);
}

void CScrollBarEx::OnLButtonDown(UINT flags, POINT pt) {
    if (m_busy) {
        return;
    }
    m_press = kPressNone;
    // The first step comes at once, the later ones from OnTimer, which reads m_press. The capture
    // brings the release here even when the pointer has left the bar.
    auto startRepeat = [&](int press) {
        m_press = press;
        SetCapture();
        Step(press);
        SetTimer(kRepeatTimer, kRepeatMs);
    };
    if (PtInRect(m_upperArrow, pt)) {
        m_upperLook = kPressed;
        RedrawPart(kPartUpper);
        startRepeat(kPressUpper);
    } else if (PtInRect(m_lowerArrow, pt)) {
        m_lowerLook = kPressed;
        RedrawPart(kPartLower);
        startRepeat(kPressLower);
    } else if (PtInRect(m_thumb, pt)) {
        m_press = kPressThumb;
        SetCapture();
        m_lastDrag = pt;
        Wnd::OnLButtonDown(flags, pt);
    } else if (pt.x >= 0 && pt.x < m_width && pt.y >= m_width && pt.y < m_thumb.top) {
        startRepeat(kPressPageUp);
    } else if (pt.x >= 0 && pt.x < m_width && pt.y >= m_thumb.bottom && pt.y < m_height - m_width) {
        startRepeat(kPressPageDown);
    } else {
        Wnd::OnLButtonDown(flags, pt);
    }
}

void CScrollBarEx::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Wnd::OnTimer(id);
        return;
    }
    // Stopped here and started again after the step, so the 100 ms wait counts from the step's
    // end, however long its repaint took.
    KillTimer(kRepeatTimer);
    switch (m_press) {
        case kPressUpper:
            if (CursorIn(m_upperArrow)) {
                Step(kPressUpper);
            }
            break;
        case kPressLower:
            if (CursorIn(m_lowerArrow)) {
                Step(kPressLower);
            }
            break;
        case kPressPageUp:
            // The zone ends at the thumb, so paging halts once the thumb reaches the pointer. From
            // 88..128 with the pointer at y 60, ten positions move the example thumb to 48..88,
            // and the next tick finds the pointer outside.
            if (CursorIn({0, m_width, m_width, m_thumb.top})) {
                Step(kPressPageUp);
            }
            break;
        case kPressPageDown:
            if (CursorIn({0, m_thumb.bottom, m_width, m_height - m_width})) {
                Step(kPressPageDown);
            }
            break;
        default:
            return;  // the button went up meanwhile
    }
    SetTimer(kRepeatTimer, kRepeatMs);
}

void CScrollBarEx::OnLButtonUp(UINT flags, POINT pt) {
    if (m_busy) {
        return;
    }
    switch (m_press) {
        case kPressUpper:
        case kPressLower: {
            const bool upper = m_press == kPressUpper;
            m_press = kPressNone;
            KillTimer(kRepeatTimer);
            // Released on the arrow, it stays raised as under a hover; released elsewhere, it goes
            // flat.
            const int look = PtInRect(upper ? m_upperArrow : m_lowerArrow, pt) ? kRaised : kFlat;
            SetLooks(upper ? look : m_upperLook, upper ? m_lowerLook : look);
            break;
        }
        case kPressPageUp:
        case kPressPageDown:
            m_press = kPressNone;
            KillTimer(kRepeatTimer);
            break;
        case kPressThumb:
            m_press = kPressNone;
            break;
        default:
            break;
    }
    // Hovering needs no capture here (the pointer's leaving is reported), so
    // the press's capture ends with the press.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    Wnd::OnLButtonUp(flags, pt);
}

// Hovering takes the focus, so it is limited to a bar whose grandparent is the active window.
bool CScrollBarEx::HoverAllowed() const {
    Wnd* parent = GetParent();
    Wnd* frame = parent ? parent->GetParent() : nullptr;
    return frame && frame == GetActiveWindow();
}

void CScrollBarEx::EndHover() {
    if (!m_hovering) {
        return;
    }
    m_hovering = false;
    SetLooks(kFlat, kFlat);
    // A QPointer turns null when its window is destroyed, so the focus is not handed to a dead
    // one.
    if (m_prevFocus) {
        m_prevFocus->SetFocus();
    }
    m_prevFocus = nullptr;
}

void CScrollBarEx::DragThumb(POINT pt) {
    // m_lastDrag stays as it was, so the first move back inside the zone covers the whole distance
    // at once. The zone also stops at the arrows.
    if (!PtInRect(m_dragZone, pt)) {
        return;  // beside the bar: the thumb waits for the pointer
    }
    const int trackTop = m_width;
    const int trackBottom = m_height - m_width;
    int dy = pt.y - m_lastDrag.y;
    dy = std::clamp(dy, trackTop - m_thumb.top, trackBottom - m_thumb.bottom);
    if (dy != 0) {
        Dc* dc = GetDC();
        const int length = m_thumb.Height();
        // The thumb's own pixels are copied and the strip it left is filled: from 88..128, dy 5
        // fills 88..93 and dy -5 fills 123..128. m_thumb changes last, since both steps need the
        // old place.
        dc->BitBlt(0, m_thumb.top + dy, m_width, length, dc, 0, m_thumb.top, SRCCOPY);
        if (dy > 0) {
            dc->FillSolidRect({0, m_thumb.top, m_width, m_thumb.top + dy}, m_face);
        } else {
            dc->FillSolidRect({0, m_thumb.bottom + dy, m_width, m_thumb.bottom}, m_face);
        }
        ReleaseDC(dc);
        OffsetRect(&m_thumb, 0, dy);
    }
    const int length = (m_height - m_width) - m_width;
    const int free = length - m_thumb.Height();
    const int previous = m_pos;
    if (free <= 0) {
        m_pos = m_min;
    } else {
        m_pos = m_min + static_cast<int>(static_cast<float>(m_thumb.top - trackTop) *
                                         static_cast<float>(m_last - 1) / static_cast<float>(free));
    }
    // Several pixels may share one position, so Step runs just for a new one. It is virtual, which
    // lets an override follow the drag; the base version leaves the thumb where the pointer put
    // it.
    if (m_pos != previous) {
        Step(kPressThumb);
    }
    m_lastDrag = pt;
}

void CScrollBarEx::OnMouseMove(UINT flags, POINT pt) {
    if (m_busy) {
        return;
    }
    switch (m_press) {
        case kPressNone: {
            const RECT client{0, 0, m_width, m_height};
            if (!HoverAllowed()) {
                break;
            }
            if (PtInRect(client, pt)) {
                SetLooks(kRaised, kRaised);
                // On entry the focus moves here so that the wheel reaches the bar; the window that
                // had it is kept for EndHover.
                if (!m_hovering) {
                    m_hovering = true;
                    Wnd* focus = GetFocus();
                    if (focus != this) {
                        m_prevFocus = focus;
                        SetFocus();
                    }
                }
            } else {
                EndHover();
            }
            break;
        }
        case kPressUpper:
            // Off the arrow with the button still held it shows raised, and OnTimer skips its
            // steps until the pointer returns.
            SetLooks(PtInRect(m_upperArrow, pt) ? kPressed : kRaised, m_lowerLook);
            break;
        case kPressLower:
            SetLooks(m_upperLook, PtInRect(m_lowerArrow, pt) ? kPressed : kRaised);
            break;
        case kPressThumb:
            DragThumb(pt);
            break;
        default:
            break;
    }
    Wnd::OnMouseMove(flags, pt);
}

void CScrollBarEx::leaveEvent(QEvent* e) {
    if (m_press == kPressNone) {
        EndHover();
    }
    Wnd::leaveEvent(e);
}

// Left empty, so a press reported as a double click neither steps nor starts the repeat.
void CScrollBarEx::OnLButtonDblClk(UINT, POINT) {}

bool CScrollBarEx::OnSetCursor(Wnd*, UINT, UINT) {
    if (m_busy) {
        gui::SetCursor(gui::Cursor::System(IDC_WAIT));
    }
    return true;
}
