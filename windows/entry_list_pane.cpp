#include "windows/entry_list_pane.h"

#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/list_pane_owner.h"
#include "ui/scroll_bar_ex.h"

CEntryListPane::CEntryListPane(int kind, Wnd* owner, int flags) : CListPane(kind, owner, flags) {}

CEntryListPane::~CEntryListPane() = default;

void CEntryListPane::Create() {
    CRowList::Create(m_paneRect, m_owner, kScrollColour, kRowHeight, m_rowCount);
    if (m_scrollBar) {
        m_scrollBar->ShowWindow(SW_HIDE);
    }
}

int CEntryListPane::SetListRect(int left, int top, int right, int bottom) {
    m_paneRect = {left, top, right, bottom};
    CRowList::SetListRect(m_paneRect, FALSE);
    return 0;
}

BOOL CEntryListPane::IsOwnerHidden() {
    CListPaneOwner* host = Host();
    return host ? host->IsViewHidden() : TRUE;
}

void CEntryListPane::SetNameMode(int mode) {
    const bool known = mode == kNameFirst || mode == kNameSecond || mode == kNameBoth;
    if (!known || m_nameMode == mode || !TakesNameMode()) {
        return;
    }
    EndTitleEdit(TRUE, FALSE);
    m_nameMode = mode;
    if (m_scrollBar) {
        CRowList::SetListRect(m_paneRect, FALSE);
        SetRowHeight(kRowHeight, FALSE);
        if (mode == kNameBoth && m_owner && m_owner->GetSafeHwnd()) {
            m_owner->InvalidateRect(&m_paneRect);
        }
    }
}

void CEntryListPane::SetNameModeBoth() {
    SetNameMode(kNameBoth);
}

void CEntryListPane::SetNameModeSecond() {
    SetNameMode(kNameSecond);
}

void CEntryListPane::SetNameModeFirst() {
    SetNameMode(kNameFirst);
}

void CEntryListPane::ResetSelection() {
    EndTitleEdit(TRUE, FALSE);
    m_selectedCount = 0;
}

void CEntryListPane::Draw(Dc* dc) {
    SetItemCount(dc, m_rowCount, FALSE);
    DrawRows(dc);
    RedrawScrollBar();
}

void CEntryListPane::DrawRow(int, Dc* dc, const RECT* rect) {
    if (!m_component && GetViewMode() != 2) {
        return;
    }
    // An empty row: number cell, then the picture and title cells, with
    // two lines along the bottom of the band.
    const RECT& r = *rect;
    dc->FillSolidRect({r.left, r.top, r.left + 25, r.bottom}, kFrameColour);
    dc->FillSolidRect({r.left + 25, r.top, r.right, r.bottom}, kCellColour);
    dc->FillSolidRect({r.left, r.bottom - 2, r.right, r.bottom}, kFrameColour);
}
