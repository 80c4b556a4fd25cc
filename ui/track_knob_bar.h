#pragma once
// What the A-B position bar and the time slider share: a track bitmap with
// a knob dragged along it, the track's duration in seconds, the knob's
// position in pixels reported to the parent while dragging (WM_USER+14) and
// at the release (WM_USER+4), presses off the knob and every release handed
// on to the parent.
#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/skin_part.h"

class CTrackKnobBar : public Wnd {
public:
    static constexpr int kKnobBitmap = 848;

    // Shown at once.
    BOOL Create(const RECT& rect, Wnd* parent, UINT id = 0);
    using Wnd::Create;

    int GetDuration() const { return m_duration; }
    int GetTrackLength() const { return m_length; }
    RECT GetKnobRect() const { return m_knob.GetRect(); }
    RECT GetTrackRect() const { return m_trackRect; }
    BOOL IsDragging() const { return m_dragging; }

protected:
    CTrackKnobBar(int durationSeconds, int trackLength, int trackBitmap, POINT trackPos,
                  POINT knobPos);
    // The knob's position in pixels (the active knob of the A-B bar).
    virtual int ActivePosition() const = 0;
    virtual bool CanDrag() const { return true; }
    virtual void MoveKnob(int delta) = 0;
    // Puts the knob part at its position.
    void PlaceKnob(int position);
    void SetPositionSeconds(int seconds);

    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnCaptureChanged(Wnd* wnd) override;

    int m_duration;
    int m_length;
    Bitmap m_track;
    RECT m_trackRect;
    Font m_font;
    CSkinPart m_knob;

private:
    void PostPosition(UINT message);

    POINT m_knobOrigin;
    POINT m_last{};
    BOOL m_dragging = FALSE;
};
