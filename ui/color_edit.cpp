/*
 * Colours the edit by answering the reflected colour request with its own brush, and notes gaining
 * focus.
 */
#include "ui/color_edit.h"

#include "platform/gui/dc.h"

void CColorEdit::SetColors(COLORREF text, COLORREF back) {
    m_text = text;
    m_back = back;
    m_brush.CreateSolidBrush(back);
    if (GetSafeHwnd()) {
        RefreshColors();
    }
}

Brush* CColorEdit::OnCtlColorReflect(Dc* dc) {
    // Until SetColors has made the brush, neither colour is applied.
    if (!m_brush.IsValid()) {
        return nullptr;
    }
    dc->SetTextColor(m_text);
    dc->SetBkColor(m_back);
    return &m_brush;
}

void CColorEdit::OnSetFocus(Wnd* old) {
    Edit::OnSetFocus(old);
    m_focused = TRUE;
}
