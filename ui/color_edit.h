#pragma once
// The borderless coloured edit inside the skinned fields and spin fields
// (control id 1000 in its field). It remembers that it had the focus; the
// spin fields read and clear that flag.
#include "platform/gui/brush.h"
#include "platform/gui/edit.h"

class CColorEdit : public Edit {
public:
    static constexpr UINT kControlId = 1000;

    void SetColors(COLORREF text, COLORREF back);
    BOOL m_focused = FALSE;

protected:
    Brush* OnCtlColorReflect(Dc* dc) override;
    void OnSetFocus(Wnd* old) override;

private:
    COLORREF m_text = 0;
    COLORREF m_back = 0xFFFFFF;
    Brush m_brush;
};
