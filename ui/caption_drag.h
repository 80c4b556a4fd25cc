#pragma once
// Handlers shared by the caption-less skinned dialogs: their look comes from
// the erase-background step, and they are dragged by their bodies.
#include "platform/gui/geometry.h"

class Wnd;

// WM_PAINT: validates the update region and draws nothing.
void PaintNothing(Wnd* wnd);
// WM_LBUTTONDOWN: posts WM_NCLBUTTONDOWN with HTCAPTION and the screen point,
// so the window moves with the mouse as if grabbed by a caption.
void PostCaptionDrag(Wnd* wnd, UINT flags, POINT pt);
