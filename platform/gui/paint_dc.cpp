/*
 * Attaches the DC to the window's paint region first, since the erase message then draws through
 * this same DC.
 */
#include "platform/gui/paint_dc.h"

#include "platform/gui/wnd.h"

PaintDc::PaintDc(Wnd* wnd) {
    bool erase = false;
    const QRegion region = wnd->BeginPaintRegion(&erase);
    AttachWindow(wnd, region);
    const QRect b = region.boundingRect();
    m_paint = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    if (erase) {
        wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<Dc*>(this)));
    }
}
