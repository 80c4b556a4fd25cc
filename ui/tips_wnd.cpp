/*
 * Shows a text over whichever of the owner's hot rectangles holds the pointer. TrackHover picks
 * the rectangle, sizes and shows the window and takes the mouse capture; from then on OnMouseMove
 * feeds it further points, turned into owner coordinates, until the pointer leaves. m_hot holds
 * the index shown, or -1, and tells OnPaint which text to draw.
 */
#include "ui/tips_wnd.h"

#include "platform/gui/paint_dc.h"

CTipsWnd::~CTipsWnd() {
    DestroyWindow();
}

bool CTipsWnd::Create(Wnd* owner) {
    m_owner = owner;
    // Created hidden with a stand-by size; TrackHover gives it its real place.
    return Wnd::Create(owner, {0, 0, 10, 10}, WS_CHILD | WS_BORDER, 0, 0, "Tips");
}

void CTipsWnd::SetTip(int index, const RECT& rect, const std::string& text) {
    if (index >= 0 && index < kTips) {
        m_rects[index] = rect;
        m_texts[index] = text;
    }
}

void CTipsWnd::SetTipRect(int index, int left, int top, int right, int bottom) {
    if (index >= 0 && index < kTips) {
        m_rects[index] = {left, top, right, bottom};
    }
}

void CTipsWnd::SetColors(COLORREF text, COLORREF back) {
    m_brush = std::make_unique<Brush>(back);
    m_text = text;
}

void CTipsWnd::TrackHover(POINT point) {
    int found = -1;
    // Where rectangles overlap, the lowest index wins.
    for (int i = 0; i < kTips; ++i) {
        if (!IsRectEmpty(m_rects[i]) && PtInRect(m_rects[i], point)) {
            found = i;
            break;
        }
    }
    // Moves within the same tip end here, which spares a resize and repaint each time.
    if (found == m_hot) {
        return;
    }
    if (found < 0) {
        ShowWindow(SW_HIDE);
        if (GetCapture() == this) {
            ReleaseCapture();
        }
        m_hot = -1;
        return;
    }
    m_hot = found;
    Dc* dc = GetDC();
    Font* old = m_font ? dc->SelectObject(m_font) : nullptr;
    const SIZE extent = dc->GetTextExtent(m_texts[found]);
    if (m_font) {
        dc->SelectObject(old);
    }
    ReleaseDC(dc);
    const RECT& r = m_rects[found];
    // The text was measured in the font OnPaint uses; the 4 extra pixels leave room for the border
    // and a narrow margin.
    Wnd::MoveWindow(r.left, r.top, extent.cx + 4, extent.cy + 4);
    ShowWindow(SW_SHOWNA);
    // With the capture, moves outside this window still arrive, which is how leaving the rectangle
    // is noticed.
    SetCapture();
    Invalidate();
}

POINT CTipsWnd::ToOwner(POINT pt) const {
    ClientToScreen(&pt);
    if (m_owner) {
        m_owner->ScreenToClient(&pt);
    }
    return pt;
}

void CTipsWnd::OnMouseMove(UINT, POINT pt) {
    TrackHover(ToOwner(pt));
}

void CTipsWnd::PassToOwner(UINT message, UINT flags, POINT pt) {
    if (m_owner) {
        // The point is relative to this window, so it is converted to what the owner would have
        // received itself.
        const POINT owner = ToOwner(pt);
        m_owner->PostMessage(message, flags, MAKELPARAM(owner.x, owner.y));
    }
}

void CTipsWnd::OnLButtonDown(UINT flags, POINT pt) {
    PassToOwner(WM_LBUTTONDOWN, flags, pt);
}

void CTipsWnd::OnLButtonDblClk(UINT flags, POINT pt) {
    PassToOwner(WM_LBUTTONDBLCLK, flags, pt);
}

void CTipsWnd::OnPaint() {
    PaintDc dc(this);
    if (m_hot < 0) {
        return;
    }
    Font* old = m_font ? dc.SelectObject(m_font) : nullptr;
    const std::string& text = m_texts[m_hot];
    const SIZE extent = dc.GetTextExtent(text);
    const RECT client = GetClientRect();
    const int left = client.left + (client.Width() - extent.cx) / 2;
    const int top = client.top + (client.Height() - extent.cy) / 2;
    RECT r{left, top, left + extent.cx, top + extent.cy};
    const COLORREF oldText = dc.SetTextColor(m_text);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text, &r, DT_SINGLELINE | DT_NOPREFIX);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
    if (m_font) {
        dc.SelectObject(old);
    }
}

bool CTipsWnd::OnEraseBkgnd(Dc* dc) {
    // No brush exists until SetColors is called; false reports the background as not erased.
    if (!m_brush) {
        return false;
    }
    const RECT client = GetClientRect();
    dc->FillRect(client, m_brush.get());
    return true;
}
