/*
 * Lets the user drag one knob along a bar and tells the parent where it was let go. A press on the
 * knob starts the drag and takes the capture, mouse moves go through MoveKnob, which clamps,
 * places the knob and redraws, and the release posts the position. m_knob is the single source of
 * the position; PlaceKnob turns it into the rectangle that both hit testing and painting use.
 */
#include "mdedit/start_point_ctrl.h"

#include <algorithm>

#include "platform/gui/dc.h"

namespace {

constexpr int kFrameBitmap = 526;
constexpr RECT kKnobCell{0, 40, 31, 56};
// The end caps of the filled part: 31 x 8 cells of the sheet.
constexpr POINT kLeftCap{0, 73};
constexpr POINT kRightCap{32, 73};
constexpr int kCapWidth = 31;
constexpr int kCapHeight = 8;
constexpr int kFillTop = 61;
// Everything the control draws: label and frame.
constexpr RECT kDrawnArea{24, 44, 289, 88};

}  // namespace

// The knob starts at the outer end of its range: left edge at 0 for kind 0, right edge at 245
// otherwise.
CStartPointCtrl::CStartPointCtrl(int kind) : m_kind(kind), m_knob(kind == 0 ? 0 : kBarLength) {
    const bool out = kind != 0;
    m_frame.LoadBitmap(kFrameBitmap);
    m_sheet.LoadBitmap(out ? 529 : 528);
    m_sheetMask.LoadBitmap(out ? 674 : 672);
    m_knobPart.Setup(RECT{0, kKnobTop, kKnobWidth, kKnobTop + 16}, kKnobCell, out ? 529 : 528,
                     out ? 674 : 672);
    PlaceKnob();
}

BOOL CStartPointCtrl::Create(const RECT& rect, Wnd* parent, UINT id) {
    return CreateStrip(rect, parent, id, kDrawnArea);
}

void CStartPointCtrl::PlaceKnob() {
    // m_knob counts from kBarLeft. For the kind that keeps the right edge, 245 puts the left edge
    // at 35 + 245 - 31 = 249 and the right edge at 280, the end of the bar.
    const int left = m_kind == 0 ? kBarLeft + m_knob : kBarLeft + m_knob - kKnobWidth;
    m_knobPart.MoveTo(left, kKnobTop);
}

void CStartPointCtrl::MoveKnob(int dx) {
    const int next = m_kind == 0 ? std::clamp(m_knob + dx, 0, kBarLength - kKnobWidth)
                                 : std::clamp(m_knob + dx, kKnobWidth, kBarLength);
    if (next != m_knob) {
        m_knob = next;
        PlaceKnob();
        RedrawWindow();
    }
}

void CStartPointCtrl::OnLButtonDown(UINT flags, POINT pt) {
    if (PtInRect(m_knobPart.GetRect(), pt)) {
        m_dragging = TRUE;
        m_dragPoint = pt;
        SetCapture();
    } else if (Wnd* parent = GetParent()) {
        // The point is sent on unconverted, so the control must sit at the parent's client origin
        // for the parent to read it rightly.
        parent->PostMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonDown(flags, pt);
}

void CStartPointCtrl::OnMouseMove(UINT flags, POINT pt) {
    if (m_dragging && !m_moving) {
        // MoveKnob redraws at once, so this flag keeps a nested move from being measured against
        // the old m_dragPoint.
        m_moving = true;
        MoveKnob(pt.x - m_dragPoint.x);
        m_dragPoint = pt;
        m_moving = false;
    }
    Wnd::OnMouseMove(flags, pt);
}

void CStartPointCtrl::OnLButtonUp(UINT flags, POINT pt) {
    if (m_dragging) {
        m_dragging = FALSE;
        if (Wnd* parent = GetParent()) {
            parent->PostMessage(WM_USER + 4, static_cast<WPARAM>(m_knob), kBarLength);
        }
    }
    ForwardRelease(flags, pt);
    Wnd::OnLButtonUp(flags, pt);
}

// Losing the capture to another window ends the drag without a report to the parent; the knob
// stays where it was dragged.
void CStartPointCtrl::OnCaptureChanged(Wnd* wnd) {
    if (wnd != this) {
        m_dragging = FALSE;
    }
    Wnd::OnCaptureChanged(wnd);
}

void CStartPointCtrl::Paint(Dc* dc) {
    dc->FillSolidRect(GetClientRect(), kBody);
    Blit(dc, m_frame, m_frameRect.left, m_frameRect.top);
    // The bar on the knob's far side from the reference point, between caps.
    const RECT knob = m_knobPart.GetRect();
    const int left = m_kind == 0 ? knob.left : kBarLeft;
    const int right = m_kind == 0 ? kBarLeft + kBarLength : knob.right;
    // Both caps need 31 pixels. For kind 0 at position 0 the part runs from 35 to 280: the fill
    // covers 50 to 265 and the caps 35 to 66 and 249 to 280. At 214 it is exactly 31 wide and the
    // caps share the same place.
    if (right - left >= kCapWidth && !m_sheet.IsNull()) {
        const RECT fill{left + kCapWidth / 2, kFillTop, right - kCapWidth / 2,
                        kFillTop + kCapHeight};
        dc->FillSolidRect(fill, kBlue);
        CSkinPart::BlitMasked(dc, &m_sheet, &m_sheetMask, kLeftCap, kLeftCap,
                              RECT{left, kFillTop, left + kCapWidth, kFillTop + kCapHeight});
        CSkinPart::BlitMasked(dc, &m_sheet, &m_sheetMask, kRightCap, kRightCap,
                              RECT{right - kCapWidth, kFillTop, right, kFillTop + kCapHeight});
    }
    m_knobPart.Draw(dc);
    DrawLabel(dc, "Start Point", m_labelRect, m_frameRect.top);
}
