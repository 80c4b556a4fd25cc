/*
 * Stateless functions that take the window as an argument, so that several dialogs can share them.
 * Some only pass the message to the window's default handling, DrawDialogBackground fills the
 * body, and KeepInsideDialogFrame clips a child with a window region.
 */
#include "ui/dialog_handlers.h"

#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/rgn.h"
#include "platform/gui/wnd.h"
#include "ui/ui_app.h"

namespace {

// The skinned dialogs' body colour, also without the frame bitmaps.
constexpr COLORREF kDialogGrey = 0xCCCCCC;

}  // namespace

BOOL DrawDialogBackground(Wnd* wnd, Dc* dc) {
    if (wnd == nullptr || dc == nullptr) {
        return FALSE;
    }
    RECT client;
    wnd->GetClientRect(&client);
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, client);
    } else {
        dc->FillSolidRect(client, kDialogGrey);
    }
    return TRUE;
}

// In a dialog of 200 by 100 the inside is (7, 7, 193, 93). For a child of 50 by 30 at (3, 20) it
// becomes (4, -13, 190, 73), and the intersection is (4, 0, 50, 30): the child's first four
// columns lie over the frame and are cut off.
void KeepInsideDialogFrame(Wnd* child, const RECT* shown) {
    Wnd* dialog = child != nullptr ? child->GetParent() : nullptr;
    if (dialog == nullptr) {
        return;
    }
    RECT inside = dialog->GetClientRect();
    InflateRect(&inside, -kDialogFrameWidth, -kDialogFrameWidth);
    // Into the child's coordinates.
    OffsetRect(&inside, -child->x(), -child->y());
    RECT area = shown != nullptr ? *shown : child->GetClientRect();
    RECT kept{};
    IntersectRect(&kept, area, inside);
    Rgn region;
    region.CreateRectRgnIndirect(kept);
    child->SetWindowRgn(&region, false);
}

void BeginCaptionDrag(Wnd* wnd, UINT flags, POINT pt) {
    PostCaptionDrag(wnd, flags, pt);
    wnd->DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
}

LRESULT CallOnGrayCtlColor(Wnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return wnd->DefWindowProc(message, wParam, lParam);
}

void CallOnDestroy(Wnd* wnd) {
    wnd->DefWindowProc(WM_DESTROY, 0, 0);
}

void DialogOnCancel(Dialog* dialog) {
    dialog->EndDialog(IDCANCEL);
}

LRESULT CallDefWindowProc(Wnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return wnd->DefWindowProc(message, wParam, lParam);
}
