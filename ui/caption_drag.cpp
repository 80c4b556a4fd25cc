/*
 * Answers painting with an empty paint cycle and recasts a body press as a caption press.
 */
#include "ui/caption_drag.h"

#include "platform/gui/paint_dc.h"
#include "platform/gui/wnd.h"

void PaintNothing(Wnd* wnd) {
    PaintDc dc(wnd);
}

void PostCaptionDrag(Wnd* wnd, UINT, POINT pt) {
    wnd->ClientToScreen(&pt);
    wnd->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}
