/*
 * Draws a name and prepares the tip that repeats it in full. DrawName measures the text and yields
 * the cut flag and the line's top, which SetNameTip takes together with an index from IndexOf. A
 * name that fits empties its tip, so the text of an earlier row in that place does not linger.
 */
#include "ui/name_tips.h"

#include <algorithm>

#include "platform/gui/dc.h"
#include "ui/tips_wnd.h"

namespace nametips {

int IndexOf(int visible, int reserved) {
    if (visible < 0) {
        return -1;
    }
    // With reserved 3, rows 0 to 2 keep their numbers and row 3 becomes 4; a negative reserved
    // leaves no index out.
    const int index = reserved >= 0 && visible >= reserved ? visible + 1 : visible;
    return index < CTipsWnd::kTips ? index : -1;
}

bool DrawName(Dc* dc, const std::string& text, const RECT& area, UINT format, int* textTop) {
    const SIZE extent = dc->GetTextExtent(text);
    const bool cut = extent.cx > area.Width();
    int top = area.top;
    if ((format & DT_VCENTER) != 0) {
        top = area.top + (area.Height() - extent.cy) / 2;
    }
    if (textTop != nullptr) {
        *textTop = top;
    }
    // An area without width draws nothing, yet the cut flag and the top are still reported.
    if (area.right > area.left) {
        RECT r = area;
        dc->DrawText(text, &r,
                     format | DT_SINGLELINE | DT_NOPREFIX | (cut ? UINT{DT_END_ELLIPSIS} : 0u));
    }
    return cut;
}

void SetNameTip(CTipsWnd* tips, int index, const RECT& area, int textTop, int rowRight,
                int lineHeight, const std::string& text, bool cut) {
    if (tips == nullptr || index < 0) {
        return;
    }
    if (!cut) {
        tips->SetTip(index, {}, {});
        return;
    }
    // The tip's text sits two pixels inside its border.
    const RECT rect{area.left - 2, textTop - 2, std::max(rowRight, area.right),
                    textTop - 2 + lineHeight + 4};
    tips->SetTip(index, rect, text);
}

void ClearNameTips(CTipsWnd* tips, int reserved) {
    if (tips == nullptr) {
        return;
    }
    for (int i = 0; i < CTipsWnd::kTips; ++i) {
        if (i != reserved) {
            tips->SetTip(i, {}, {});
        }
    }
}

}  // namespace nametips
