#pragma once
// The source lists' names that do not fit their text area: drawn cut with
// an ellipsis, and shown whole in a hover tip laid over the row's text, in
// the list's tips window (whose own tips keep their indices).
#include <string>

#include "platform/gui/geometry.h"
#include "platform/core/types.h"

class CTipsWnd;
class Dc;

namespace nametips {

// The tip index of the visible row that many rows below the top one, the
// list's own tip index left out; -1 past the tips window's room.
int IndexOf(int visible, int reserved);
// Draws the name in the DC's selected font on one line (format adds the
// alignment); cut with an ellipsis when wider than the area. True when cut;
// *textTop gets the top of the drawn line.
bool DrawName(Dc* dc, const std::string& text, const RECT& area, UINT format, int* textTop);
// The row's tip: over the row from the text's left edge to rowRight, with
// the tip's text where the row's text is; none when the name was not cut.
void SetNameTip(CTipsWnd* tips, int index, const RECT& area, int textTop, int rowRight,
                int lineHeight, const std::string& text, bool cut);
// Every name tip cleared; the reserved one kept.
void ClearNameTips(CTipsWnd* tips, int reserved);

}  // namespace nametips
