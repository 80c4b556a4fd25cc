/*
 * Gives the fade strips their shared window work: creating a child cut to its drawn area, painting
 * without flicker, drawing the label and passing on the mouse release. A derived class calls
 * CreateStrip from its own Create and draws in Paint, which OnPaint calls with a memory DC the
 * size of the client area.
 */
#include "mdedit/fade_strip_ctrl.h"

#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/rgn.h"

CFadeStripCtrl::CFadeStripCtrl() {
    m_font.CreateFont(16, 400, false, false, "Arial");
}

BOOL CFadeStripCtrl::CreateStrip(const RECT& rect, Wnd* parent, UINT id, const RECT& drawn) {
    // The child is created hidden and shown after its region is set, so it does not appear as a
    // full rectangle first.
    if (!Wnd::Create(parent, rect, WS_CHILD, id)) {
        return FALSE;
    }
    SetBackgroundColor(kBody);
    Rgn region;
    region.CreateRectRgnIndirect(drawn);
    SetWindowRgn(&region, false);
    ShowWindow(SW_SHOW);
    return TRUE;
}

bool CFadeStripCtrl::OnEraseBkgnd(Dc* dc) {
    (void)dc;
    return true;  // the paint covers everything, through its memory DC
}

void CFadeStripCtrl::OnPaint() {
    PaintDc dc(this);
    const RECT client = GetClientRect();
    Dc memory;
    memory.CreateCompatibleDC(&dc);
    Bitmap image;
    image.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    Bitmap* old = memory.SelectObject(&image);
    Paint(&memory);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back first because image is destroyed before memory, and a bitmap must
    // not be deleted while selected.
    memory.SelectObject(old);
}

void CFadeStripCtrl::DrawLabel(Dc* dc, const char* text, RECT label, int frameTop) {
    dc->FillSolidRect(RECT{label.left, label.top, label.right, frameTop}, kLabelBack);
    Font* oldFont = dc->SelectObject(&m_font);
    dc->SetTextColor(kLabelText);
    dc->SetBkMode(TRANSPARENT);
    // The box is shallower than the font's cell: the words stand on a line
    // just above the frame's top edge, so that the frame does not cut them.
    RECT line = label;
    // Puts the baseline one pixel above the frame: with the frame at 100 and an ascent of 12, the
    // text box starts at 87.
    line.top = frameTop - 1 - m_font.CellMetrics().ascent;
    dc->DrawText(text, &line, DT_LEFT | DT_TOP | DT_SINGLELINE);
    dc->SelectObject(oldFont);
}

void CFadeStripCtrl::Blit(Dc* dc, Bitmap& bitmap, int x, int y) {
    if (bitmap.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, bitmap.Width(), bitmap.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CFadeStripCtrl::ForwardRelease(UINT flags, POINT pt) {
    // A capture held by another window is left alone; the release is posted either way.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONUP, flags, MAKELPARAM(pt.x, pt.y));
    }
}
