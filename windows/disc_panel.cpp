#include "windows/disc_panel.h"

#include "platform/gui/dc.h"

CDiscPanel::CDiscPanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CDiscPanel::~CDiscPanel() = default;

void CDiscPanel::Draw(Dc* dc) {
    if (dc != nullptr && !IsRectEmpty(m_display)) {
        dc->FillSolidRect(m_display, kBackground);
    }
}

int CDiscPanel::SetDisc(int disc) {
    return CComponentPane::SetDisc(disc);
}

void CDiscPanel::CreatePanes() {}

void CDiscPanel::OnLButtonDown(UINT, int, int) {}

void CDiscPanel::OnMouseMove(UINT, int, int) {}

void CDiscPanel::OnLButtonUp(UINT, int, int) {}

void CDiscPanel::ComputeAreas() {
    const int left = m_rect.left + 113 + m_offset;
    m_display = {left, 24, m_rect.right - 1, m_rect.bottom - 31};
    m_header = {m_rect.left + 116 + m_offset, 83, m_display.right - 7, 100};
    m_foot = {m_header.left, m_display.bottom - 46, m_display.right - 7, m_display.bottom - 38};
}

void CDiscPanel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    ComputeAreas();
    if (IsDiscOrFileKind(m_kind)) {
        const RECT& d = m_display;
        m_listRect = {m_header.left + 5, m_header.bottom + 1, m_foot.right - 3, m_foot.bottom};
        m_captionRect = {d.left + 5, d.top + 20, d.right - 5, m_header.top - 8};
        m_timeRect = {d.left + 5, m_foot.bottom, d.right - 5, d.bottom - 10};
        m_nameButton = {d.right - 20, d.top + 8, d.right - 9, d.top + 18};
    } else {
        m_listRect = m_captionRect = m_timeRect = m_nameButton = {};
    }
}

int CDiscPanel::HitTest(int x, int y) {
    const POINT pt{x, y};
    if (PtInRect(m_captionRect, pt)) {
        // The disc list covers the caption row.
        return m_listMode == kDiscList ? kPartList : kPartCaption;
    }
    if (PtInRect(m_listRect, pt)) {
        return kPartList;
    }
    if (PtInRect(m_timeRect, pt)) {
        return kPartTime;
    }
    return kPartElsewhere;
}

void CDiscPanel::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint*) {}

int CDiscPanel::SetKind(int kind) {
    return CComponentPane::SetKind(kind);
}

void CDiscPanel::RedrawNameArea() {}

BOOL CDiscPanel::OnInputPictureClick(UINT, POINT) {
    return FALSE;
}

void CDiscPanel::ResetListSelection() {}
