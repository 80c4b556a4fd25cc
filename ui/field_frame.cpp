/*
 * Paints a field's frame from three bitmaps loaded in the constructor, and creates the edit
 * control that sits inside it. The pieces are copied through one memory DC.
 */
#include "ui/field_frame.h"

#include <algorithm>

#include <QFontMetrics>

#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "ui/color_edit.h"

CFieldFrame::CFieldFrame() {
    m_left.LoadBitmap(628);
    m_middle.LoadBitmap(629);
    m_right.LoadBitmap(630);
}

void CFieldFrame::Draw(Dc* dc, int width) {
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&m_left);
    dc->BitBlt(0, 0, m_left.Width(), m_left.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(&m_middle);
    // At least 1: a middle piece of width 0 would never advance x, and the loop would not end.
    const int step = std::max(1, m_middle.Width());
    for (int x = m_left.Width(); x < width; x += step) {
        dc->BitBlt(x, 0, m_middle.Width(), m_middle.Height(), &memory, 0, 0, SRCCOPY);
    }
    memory.SelectObject(&m_right);
    // Drawn after the middle pieces, which are laid without leaving room for this cap.
    dc->BitBlt(width - m_right.Width(), 0, m_right.Width(), m_right.Height(), &memory, 0, 0,
               SRCCOPY);
    memory.SelectObject(old);
}

bool CFieldFrame::CreateInnerEdit(CColorEdit& edit, Wnd* field, int width, int height,
                                  const Font& font, bool readOnly) {
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (readOnly) {
        style |= ES_READONLY;
    }
    if (!edit.Create(field, RECT{5, 0, width - 20, height}, style, CColorEdit::kControlId)) {
        return false;
    }
    edit.SetFont(&font);
    const int formatHeight = QFontMetrics(font.QtFont()).height();
    if (formatHeight < height) {
        // MoveWindow takes a width, Create a right edge: for width 120 the edit runs from 5 to
        // 100, so it is 95 wide. A line of 14 in a height of 20 starts at y 3.
        edit.MoveWindow(5, (height - formatHeight) / 2, width - 25, formatHeight);
    }
    return true;
}
