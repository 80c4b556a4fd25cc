#pragma once
// The small handlers that the skinned dialogs name for their messages. With
// PaintNothing and PostCaptionDrag (ui/caption_drag.h) they are the whole
// set: a background painter, two body drags, the plain control colouring,
// an empty paint, a plain destroy, a plain cancel and a plain window
// procedure.
#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/caption_drag.h"

class Dc;
class Dialog;
class Wnd;

// WM_ERASEBKGND: the client rectangle grey with the program's frame
// bitmaps, as the application object draws it (plain grey without one).
// TRUE: erased.
BOOL DrawDialogBackground(Wnd* wnd, Dc* dc);
// The width of that frame on every side, in pixels.
inline constexpr int kDialogFrameWidth = 7;
// A child laid over a dialog's body shows only what lies inside the frame
// (and inside shown, in the child's own coordinates, when given), so that
// it never paints over the frame.
void KeepInsideDialogFrame(Wnd* child, const RECT* shown = nullptr);
// WM_LBUTTONDOWN: the drag by the body as PostCaptionDrag starts it, then
// the default handling of the click.
void BeginCaptionDrag(Wnd* wnd, UINT flags, POINT pt);
// WM_CTLCOLOR...: the default control colouring (the control's own colours,
// else the system's); the result is the background brush or 0.
LRESULT CallOnGrayCtlColor(Wnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_DESTROY: the default handling only.
void CallOnDestroy(Wnd* wnd);
// Cancel: ends the dialog with IDCANCEL and nothing else.
void DialogOnCancel(Dialog* dialog);
// A window procedure that acts on nothing itself: the message goes to the
// default handling.
LRESULT CallDefWindowProc(Wnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
