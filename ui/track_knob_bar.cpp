/*
 * Handles the mouse for a knob on a track bitmap, while derived classes supply the position and
 * the move. A press on the knob captures the mouse, each move passes its horizontal distance to
 * MoveKnob, and the position MoveKnob leaves behind is posted to the parent with the track length.
 * The release ends the drag before giving up the capture, so the capture change that follows finds
 * nothing to stop.
 */
#include "ui/track_knob_bar.h"

#include "ui/slider_paint.h"

CTrackKnobBar::CTrackKnobBar(int durationSeconds, int trackLength, int trackBitmap, POINT trackPos,
                             POINT knobPos)
    : m_duration(durationSeconds), m_length(trackLength), m_knobOrigin(knobPos) {
    m_track.LoadBitmap(static_cast<UINT>(trackBitmap));
    m_trackRect =
        RECT{trackPos.x, trackPos.y, trackPos.x + m_track.Width(), trackPos.y + m_track.Height()};
    m_font.CreateFont(14, 400, false, false, "Arial");
    m_knob.Setup(RECT{knobPos.x, knobPos.y, knobPos.x + 14, knobPos.y + 16}, RECT{0, 0, 14, 16},
                 kKnobBitmap, -1);
}

BOOL CTrackKnobBar::Create(const RECT& rect, Wnd* parent, UINT id) {
    if (!Wnd::Create(parent, rect, WS_CHILD, id)) {
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CTrackKnobBar::PlaceKnob(int position) {
    // The place is counted from the origin given at construction, not from the last place, so
    // repeated moves add up no error: position 30 with the origin at x 8 puts the knob at 38.
    m_knob.MoveTo(m_knobOrigin.x + position, m_knobOrigin.y);
}

void CTrackKnobBar::SetPositionSeconds(int seconds) {
    const int pixel = slider::PixelOfSeconds(seconds, m_length, m_duration);
    if (pixel != ActivePosition()) {
        MoveKnob(pixel - ActivePosition());
    }
}

void CTrackKnobBar::PostPosition(UINT message) {
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(message, static_cast<WPARAM>(ActivePosition()),
                            static_cast<LPARAM>(m_length));
    }
}

void CTrackKnobBar::OnLButtonDown(UINT flags, POINT pt) {
    // The knob counts from creation, painted or not.
    if (CanDrag() && PtInRect(m_knob.GetRect(), pt)) {
        m_dragging = TRUE;
        m_last = pt;
        SetCapture();
    } else if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonDown(flags, pt);
}

void CTrackKnobBar::OnMouseMove(UINT flags, POINT pt) {
    if (m_dragging) {
        // The delta is taken from the previous point, not from the press, so m_last must follow
        // each move.
        MoveKnob(pt.x - m_last.x);
        m_last = pt;
        PostPosition(WM_USER + 14);
    }
    Wnd::OnMouseMove(flags, pt);
}

void CTrackKnobBar::OnLButtonUp(UINT flags, POINT pt) {
    if (m_dragging) {
        m_dragging = FALSE;
        PostPosition(WM_USER + 4);
        if (GetCapture() == this) {
            ReleaseCapture();
        }
    }
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonUp(flags, pt);
}

void CTrackKnobBar::OnCaptureChanged(Wnd* wnd) {
    if (wnd != this) {
        m_dragging = FALSE;
    }
    Wnd::OnCaptureChanged(wnd);
}
