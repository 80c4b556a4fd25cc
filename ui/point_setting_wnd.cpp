/*
 * Turns mouse input on a knob and two arrows into messages for the parent. A press on the knob
 * starts a drag that OnMouseMove carries on and OnLButtonUp reports once; a press on an arrow
 * posts a step at once and further ones from a timer until EndArrow. Both take the mouse capture,
 * and losing it ends either. After Init has placed the knob, MoveKnob is what changes its
 * position, and it shifts the knob's part by the same distance so that hit tests follow the
 * picture.
 */
#include "ui/point_setting_wnd.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/paint_dc.h"
#include "ui/slider_paint.h"

CPointSettingWnd::CPointSettingWnd(const Layout& layout) : m_layout(layout) {}

BOOL CPointSettingWnd::Create(const RECT& rect, Wnd* parent, UINT id) {
    Init();
    if (!Wnd::Create(parent, rect, WS_CHILD, id)) {
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CPointSettingWnd::Init() {
    m_background.LoadBitmap(static_cast<UINT>(m_layout.background));
    const RECT& label = m_layout.label;
    const RECT cell{0, 0, 10, 13};
    m_left.Setup(RECT{label.left + 3, label.top, label.left + 13, label.top + 13}, cell,
                 m_layout.leftArrow, -1);
    m_right.Setup(RECT{label.right - 10, label.top, label.right, label.top + 13}, cell,
                  m_layout.rightArrow, -1);
    m_knob = m_layout.minimum;
    // Half the knob's width of 14 comes off, so that the middle of the knob marks the position.
    const int x = m_layout.minimum + m_layout.knobOrigin - 7;
    m_knobPart.Setup(RECT{x, m_layout.knobTop, x + kKnobWidth, m_layout.knobTop + 16},
                     RECT{0, 0, kKnobWidth, 16}, kKnobBitmap, -1);
    m_dragging = false;
    m_font.CreateFont(16, 400, false, false, "Arial");
}

void CPointSettingWnd::SetMode(int mode) {
    m_mode = mode;
    RedrawWindow();
}

void CPointSettingWnd::SetTime(int seconds, int frames) {
    m_seconds = seconds;
    m_frames = frames;
    // Just the label becomes invalid, so a new time leaves the rest of the window as it is.
    InvalidateRect(&m_layout.label, true);
}

void CPointSettingWnd::SetPosition(int position, int stage) {
    int knob;
    if (stage == 0) {
        knob = std::min(position, m_layout.split);
        // With the split at 100, position 130 puts the knob at 100 and keeps 30; position 150 in
        // stage 1 then gives 120, if the maximum allows it. Stage 1 therefore relies on an earlier
        // stage 0 call.
        m_offset = position - knob;
    } else if (stage == 1) {
        knob = std::min(position - m_offset, m_layout.maximum);
    } else {
        return;
    }
    if (knob != m_knob) {
        MoveKnob(knob - m_knob);
    }
}

void CPointSettingWnd::MoveKnob(int delta) {
    const int next = std::clamp(m_knob + delta, m_layout.minimum, m_layout.maximum);
    if (next == m_knob) {
        return;
    }
    // The part moves by the clamped distance, not by delta: at 98 with a maximum of 100, a delta
    // of 5 moves both by 2.
    m_knobPart.Offset(next - m_knob, 0);
    m_knob = next;
    RedrawWindow();
}

namespace {
void Show(CSkinPart& part, Dc* dc, bool shown) {
    if (shown) {
        part.Draw(dc);
    } else {
        part.Hide(dc);
    }
}
}  // namespace

void CPointSettingWnd::DrawKnob(Dc* dc, bool shown) {
    Show(m_knobPart, dc, shown);
}

void CPointSettingWnd::DrawArrows(Dc* dc, bool shown) {
    Show(m_left, dc, shown);
    Show(m_right, dc, shown);
}

void CPointSettingWnd::DrawTime(Dc* dc, COLORREF text, COLORREF back) {
    char buffer[32];
    // 125 seconds and 7 frames read 2'05.07f.
    std::snprintf(buffer, sizeof buffer, "%d'%02d.%02df", m_seconds / 60, m_seconds % 60, m_frames);
    // The box under the time reaches a pixel past the text's ends: the last
    // "f" leans out of its advance, and a box that ended there would cut it.
    constexpr int kMargin = 2;
    // The extent depends on the selected font, so m_font goes in for the measuring and the old one
    // comes back straight after.
    Font* old = dc->SelectObject(&m_font);
    const int width = dc->GetTextExtent(buffer).cx;
    dc->SelectObject(old);
    const RECT& label = m_layout.label;
    // The start of the centred text is worked out here so that the filled box lies under what
    // DT_CENTER draws.
    const int left = label.left + (label.right - label.left - width) / 2;
    dc->FillSolidRect(RECT{left - kMargin, label.top, left + width + kMargin,
                           label.top + m_font.CellMetrics().height},
                      back);
    slider::DrawLabel(dc, m_font, buffer, label, DT_VCENTER | DT_CENTER, text, back);
}

void CPointSettingWnd::DrawTitle(Dc* dc, const char* title, const RECT& box) {
    slider::DrawLabel(dc, m_font, title, box, DT_VCENTER, slider::kLabelText, slider::kLabelBack);
}

void CPointSettingWnd::OnPaint() {
    PaintDc dc(this);
    PaintPicture(&dc);
}

void CPointSettingWnd::OnLButtonDown(UINT flags, POINT pt) {
    if (m_knobPart.HitTest(pt)) {
        // The starting position stays fixed for the report at the release, while m_last follows
        // every mouse move.
        m_knobAtPress = m_knob;
        m_last = pt;
        m_dragging = true;
        SetCapture();
    } else if (m_left.HitTest(pt) || m_right.HitTest(pt)) {
        m_heldArrow = m_left.HitTest(pt) ? &m_left : &m_right;
        {
            ClientDc dc(this);
            m_heldArrow->SetPressed(&dc, 1);
        }
        // The first step goes out at the press; the timer brings the next one 800 ms later.
        PostArrowStep();
        SetCapture();
        SetTimer(kRepeatTimer, kRepeatMs);
    } else if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonDown(flags, pt);
}

void CPointSettingWnd::PostArrowStep() {
    if (Wnd* parent = GetParent()) {
        // The -1 stands where the report of a drag carries the knob position, and lParam tells the
        // two arrows apart.
        parent->PostMessage(WM_USER + 5, static_cast<WPARAM>(-1),
                            m_heldArrow == &m_left ? kStepBack : kStepOn);
    }
}

void CPointSettingWnd::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Wnd::OnTimer(id);
        return;
    }
    // KillTimer does not take back a WM_TIMER already in the queue, so a tick can arrive after the
    // arrow was let go.
    if (!m_heldArrow) {
        KillTimer(kRepeatTimer);
        return;
    }
    POINT cursor;
    gui::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Off the arrow the timer runs on without posting; when the cursor comes back, the steps
    // resume.
    if (PtInRect(m_heldArrow->GetRect(), cursor)) {
        PostArrowStep();
    }
}

void CPointSettingWnd::EndArrow() {
    if (!m_heldArrow) {
        return;
    }
    KillTimer(kRepeatTimer);
    CSkinPart* arrow = m_heldArrow;
    // Cleared before the drawing, so that a second call returns at the top. OnLButtonUp causes
    // one: releasing the capture leads here again through OnCaptureChanged.
    m_heldArrow = nullptr;
    ClientDc dc(this);
    arrow->SetPressed(&dc, 0);
}

void CPointSettingWnd::OnMouseMove(UINT flags, POINT pt) {
    if (m_dragging) {
        // Each move counts from the last point, so mouse travel past an end is not saved up and
        // the knob turns back as soon as the mouse does.
        MoveKnob(pt.x - m_last.x);
        m_last = pt;
    }
    Wnd::OnMouseMove(flags, pt);
}

void CPointSettingWnd::OnLButtonUp(UINT flags, POINT pt) {
    EndArrow();
    if (m_dragging) {
        // The drag must be reported before the capture is released: ReleaseCapture brings on
        // OnCaptureChanged, which clears m_dragging, and the report would be lost.
        m_dragging = false;
        if (Wnd* parent = GetParent()) {
            parent->PostMessage(WM_USER + 5, static_cast<WPARAM>(m_knob),
                                static_cast<LPARAM>(m_knob - m_knobAtPress));
        }
    }
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonUp(flags, pt);
}

void CPointSettingWnd::OnCaptureChanged(Wnd* wnd) {
    // A box raised meanwhile takes the release: nothing stays held.
    if (wnd != this) {
        EndArrow();
        m_dragging = false;
    }
    Wnd::OnCaptureChanged(wnd);
}
