/*
 * Runs a horizontal slider whose knob moves one pixel per position: by dragging, by clicks on the
 * track in steps of ten, or by two arrows that repeat while held. MoveKnob changes position and
 * knob together; PostPosition tells the parent when a drag, a held arrow or a track click is done,
 * not at each step between. m_dragging and m_heldArrow mark the gesture in progress, which ends
 * with the button's release or with the loss of the capture.
 */
#include "ui/second_slider.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/pen.h"
#include "ui/slider_paint.h"

namespace {
RECT Cell(const RECT& r) {
    return RECT{0, 0, r.Width(), r.Height()};
}
}  // namespace

CSecondSlider::CSecondSlider(const Layout& layout) : m_layout(layout), m_position(layout.position) {
    m_track.LoadBitmap(static_cast<UINT>(layout.trackBitmap));
    m_font.CreateFont(12, 400, false, false, "Arial");
    // The knob starts where the layout puts it and is later moved by differences, so the layout's
    // knob rectangle has to match its starting position.
    m_right.Setup(layout.rightArrow, Cell(layout.rightArrow), layout.rightArrowBitmap, -1);
    m_left.Setup(layout.leftArrow, Cell(layout.leftArrow), layout.leftArrowBitmap, -1);
    m_knob.Setup(layout.knob, Cell(layout.knob), layout.knobBitmap, -1);
}

BOOL CSecondSlider::Create(const RECT& rect, Wnd* parent, UINT id) {
    if (!Wnd::Create(parent, rect, WS_CHILD, id)) {
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

int CSecondSlider::MoveKnob(int delta) {
    // The knob moves by the difference left after the clamp, so both stay in step: from 95 with a
    // maximum of 100, a delta of 10 moves each by 5. At a limit the result is 0 and nothing is
    // redrawn.
    const int next = std::clamp(m_position + delta, int{m_layout.minimum}, int{m_layout.maximum});
    if (next == m_position) {
        return 0;
    }
    m_knob.Offset(next - m_position, 0);
    m_position = next;
    RedrawWindow();
    return 1;
}

void CSecondSlider::PostPosition() {
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 2, static_cast<WPARAM>(m_position), 0);
    }
}

void CSecondSlider::OnPaint() {
    PaintDc dc(this);
    const RECT& t = m_layout.track;
    dc.FillSolidRect(RECT{t.left - 2, t.top - 5, t.right, t.bottom + 6}, 0xCCCCCC);
    slider::DrawBitmap(&dc, m_track, t.left, t.top);
    if (m_layout.showScale) {
        Pen pen(PS_SOLID, 1, 0x000000);
        Pen* oldPen = dc.SelectObject(&pen);
        for (std::size_t i = 0; i < m_layout.scale.size(); ++i) {
            const ScaleRow& row = m_layout.scale[i];
            const int x = m_layout.trackOriginX + row.tickX + 9;
            // A positive tickY counts down from the track's bottom, zero or less is taken from
            // scaleBaseY. A labelY of 0 means a tick without a label.
            const int y = row.tickY > 0 ? t.bottom + row.tickY : m_layout.scaleBaseY + row.tickY;
            dc.MoveTo(x, y);
            dc.LineTo(x, y + row.tickLength);
            if (row.labelY != 0) {
                char label[16];
                std::snprintf(label, sizeof label, "%01d", row.label);
                const int top = m_layout.scaleBaseY + row.labelY;
                slider::DrawLabel(&dc, m_font, label, RECT{x - 8, top, x + 10, top + 12}, DT_CENTER,
                                  slider::kLabelText, slider::kLabelBack);
                if (i == 16) {
                    slider::DrawLabel(&dc, m_font, "sec", RECT{x + 10, top, x + 30, top + 12}, 0,
                                      slider::kLabelText, slider::kLabelBack);
                }
            }
        }
        // The pen has to leave the device context before the end of the block destroys it.
        dc.SelectObject(oldPen);
    }
    m_knob.Draw(&dc);
    m_left.Draw(&dc);
    m_right.Draw(&dc);
}

void CSecondSlider::OnLButtonDown(UINT flags, POINT pt) {
    const RECT knob = m_knob.GetRect();
    // Tested before the track, so a press on the knob starts a drag even where the track lies
    // under it.
    if (PtInRect(knob, pt)) {
        m_dragging = TRUE;
        m_last = pt;
        SetCapture();
        return;
    }
    if (PtInRect(m_layout.track, pt)) {
        if (MoveKnob(pt.x >= knob.right ? 10 : -10)) {
            PostPosition();
        }
        return;
    }
    CSkinPart* arrow = PtInRect(m_left.GetRect(), pt)    ? &m_left
                       : PtInRect(m_right.GetRect(), pt) ? &m_right
                                                         : nullptr;
    if (!arrow) {
        if (Wnd* parent = GetParent()) {
            // The point goes on in the slider's own coordinates, not the parent's.
            parent->PostMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
        }
        return;
    }
    m_heldArrow = arrow;
    {
        ClientDc dc(this);
        arrow->SetState(&dc, CSkinPart::kPressed);
    }
    // The first step comes with the press. Whether it moved is kept, so that EndArrow posts
    // nothing for an arrow held at its limit.
    m_changedByArrow = MoveKnob(arrow == &m_left ? -1 : 1) != 0;
    SetCapture();
    SetTimer(kArrowTimer, kFirstRepeatMs);
}

void CSecondSlider::OnTimer(UINT_PTR id) {
    if (id != kArrowTimer) {
        Wnd::OnTimer(id);
        return;
    }
    if (!m_heldArrow) {
        KillTimer(kArrowTimer);
        return;
    }
    if (MoveKnob(m_heldArrow == &m_left ? -1 : 1)) {
        m_changedByArrow = true;
    }
    // After the first wait the steps come close together.
    SetTimer(kArrowTimer, kRepeatMs);
}

void CSecondSlider::EndArrow() {
    if (!m_heldArrow) {
        return;
    }
    KillTimer(kArrowTimer);
    CSkinPart* arrow = m_heldArrow;
    // Cleared before Hover, whose ReleaseCapture can lead through OnCaptureChanged back into this
    // method; the second call then returns at the top and the position is posted once.
    m_heldArrow = nullptr;
    {
        // Highlighted after the release; the capture stays while the
        // cursor is on it, so that leaving it is seen.
        ClientDc dc(this);
        arrow->SetState(&dc, CSkinPart::kChecked);
    }
    POINT cursor;
    gui::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    Hover(*arrow, cursor);
    if (m_changedByArrow) {
        m_changedByArrow = false;
        PostPosition();
    }
}

void CSecondSlider::Hover(CSkinPart& arrow, POINT pt) {
    const DWORD state = arrow.GetFlags() & CSkinPart::kStateBits;
    const bool over = PtInRect(arrow.GetRect(), pt);
    ClientDc dc(this);
    // A pressed arrow matches neither case and keeps its look.
    if (over && state == 0) {
        arrow.SetState(&dc, CSkinPart::kChecked);
        SetCapture();
    } else if (!over && state == CSkinPart::kChecked) {
        arrow.SetState(&dc, 0);
        if (GetCapture() == this) {
            ReleaseCapture();
        }
    }
}

void CSecondSlider::OnMouseMove(UINT flags, POINT pt) {
    if (m_dragging) {
        MoveKnob(pt.x - m_last.x);
        m_last = pt;
    } else if (!m_heldArrow) {
        Hover(m_left, pt);
        Hover(m_right, pt);
    }
    Wnd::OnMouseMove(flags, pt);
}

void CSecondSlider::OnLButtonUp(UINT flags, POINT pt) {
    if (m_dragging) {
        // Cleared before the capture is released, or OnCaptureChanged would post the position a
        // second time.
        m_dragging = FALSE;
        PostPosition();
        if (GetCapture() == this) {
            ReleaseCapture();
        }
    }
    EndArrow();
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonUp(flags, pt);
}

void CSecondSlider::OnCaptureChanged(Wnd* wnd) {
    // Losing the capture to another window ends the gesture as a release does, so the parent still
    // gets the position.
    if (wnd != this) {
        if (m_dragging) {
            m_dragging = FALSE;
            PostPosition();
        }
        EndArrow();
    }
    Wnd::OnCaptureChanged(wnd);
}
