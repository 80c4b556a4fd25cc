/*
 * Shows one of two bitmaps and turns mouse presses into BN_CLICKED. A press captures the mouse and
 * starts tracking; moves flip m_pressed as the pointer leaves or comes back, and a release clicks
 * only inside the client area. The mouse handlers draw the face at once instead of waiting for
 * OnPaint.
 */
#include "platform/gui/bitmap_button.h"

#include "platform/gui/client_dc.h"
#include "platform/gui/paint_dc.h"

bool BitmapButton::LoadBitmaps(UINT normalId, UINT pressedId) {
    const bool ok = m_normal.LoadBitmap(normalId);
    if (!m_pressedBitmap.LoadBitmap(pressedId)) {
        // Without a pressed picture the normal one serves both states; the result still tells only
        // whether the normal one loaded.
        m_pressedBitmap = m_normal;
    }
    if (GetSafeHwnd()) {
        Invalidate(false);
    }
    return ok;
}

void BitmapButton::SizeToContent() {
    if (!m_normal.IsNull()) {
        MoveWindow(x(), y(), m_normal.Width(), m_normal.Height());
    }
}

void BitmapButton::DrawFace() {
    ClientDc dc(this);
    Bitmap& face = m_pressed ? m_pressedBitmap : m_normal;
    if (face.IsNull()) {
        return;
    }
    Dc mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&face);
    dc.BitBlt(0, 0, face.Width(), face.Height(), &mem, 0, 0, SRCCOPY);
}

void BitmapButton::OnPaint() {
    PaintDc paint(this);
    DrawFace();
}

void BitmapButton::OnLButtonDown(UINT, POINT) {
    SetCapture();
    m_tracking = true;
    m_pressed = true;
    DrawFace();
}

void BitmapButton::OnMouseMove(UINT, POINT pt) {
    if (!m_tracking) {
        return;
    }
    const bool inside = PtInRect(GetClientRect(), pt);
    if (inside != m_pressed) {
        m_pressed = inside;
        DrawFace();
    }
}

void BitmapButton::OnLButtonUp(UINT, POINT pt) {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    ReleaseCapture();
    m_pressed = false;
    DrawFace();
    // Notified last, so the parent's handler finds the button already released.
    if (PtInRect(GetClientRect(), pt)) {
        Notify(BN_CLICKED);
    }
}
