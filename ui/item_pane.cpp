/*
 * Supplies the base behaviour of a tree pane: painting, record lookup, hit testing and the current
 * row, with empty or fixed results for what derived panes fill in. Lookups run in a chain:
 * FindItemByRow turns a row into an item, GetItemRecord an item into a record number, and
 * GetItemDbState a record into its type, read from m_recordSource.
 */
#include "ui/item_pane.h"

#include "model/disc_db_file.h"
#include "platform/gui/dc.h"

CItemPane::CItemPane(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {}

CItemPane::~CItemPane() = default;

void CItemPane::Draw(Dc* dc) {
    DrawAsPane(dc);
}

void CItemPane::DrawAsPane(Dc* dc) {
    DrawRows(dc);
    SetItemCount(dc, CountVisibleItems(), TRUE);
}

void CItemPane::OnLButtonDown(UINT, int, int) {}
void CItemPane::Create() {}

void CItemPane::SetListRect(int left, int top, int right, int bottom, BOOL redraw) {
    // Kept here as well because HitTestItem checks points against it.
    m_paneRect = {left, top, right, bottom};
    CRowList::SetListRect(m_paneRect, redraw);
}

void CItemPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint*) {}
void CItemPane::SetKind(int) {}
void CItemPane::SetCurrentDisc(int, int) {}
void CItemPane::OnLButtonDblClk(UINT, int, int) {}
void CItemPane::ActivateItem(int) {}
void CItemPane::ActivateItemInDubbing(int, BOOL) {}
void CItemPane::OnMouseMove(UINT, int, int) {}

int CItemPane::OnMouseWheel(UINT, short, int, int) {
    return 1;
}

void CItemPane::SetPaneOption(int) {}
void CItemPane::RefreshRows() {}

int CItemPane::GetItemDbState(int record) {
    if (!m_recordSource) {
        return 0;
    }
    if (record == -1) {
        record = GetItemRecord(FindItemByRow(m_currentRow));
    }
    // Also catches a current row without an item, for which GetItemRecord gives -1.
    if (record < 0) {
        return 0;
    }
    DiscRecord rec;
    if (m_recordSource->ReadRecord(record, rec) != 0) {
        return 0;  // an unreadable record counts as none
    }
    return rec.type & 0xFF;
}

void CItemPane::DrawFrame(Dc* dc, RECT rect) {
    dc->FillSolidRect(rect, kFrameColour);
}

int CItemPane::GetCurrentItemLevel() {
    return -1;
}

int CItemPane::GetCurrentRecord() {
    return -1;
}

int CItemPane::GetNthChildRecord(int n) {
    const int state = GetItemDbState(-1);
    const int current = FindItemByRow(m_currentRow);
    // A record that is not a folder has no children to walk: a negative n gives the record itself,
    // any other n gives 0.
    if (state != 0 && state != kRecFolder) {
        return n < 0 ? GetItemRecord(current) : 0;
    }
    int item = current;
    for (int step = 0; step < n; ++step) {
        const ListItem* it = GetItem(item);
        if (!it) {
            return -1;
        }
        // The first step goes down to the first child, the later ones along its siblings, so n = 3
        // ends on the third child. With n at 0 or below the loop is skipped and the current item
        // is used.
        item = step == 0 ? it->firstChild : it->next;
    }
    return GetItemRecord(item);
}

int CItemPane::GetCurrentRow() {
    return m_currentRow;
}

int CItemPane::HitTestItem(int x, int y) {
    if (!PtInRect(m_paneRect, {x, y})) {
        return -1;
    }
    return FindItemByRow(HitTestRow(x, y));
}

int CItemPane::GetItemRecord(int item) {
    const ListItem* it = GetItem(item);
    return it ? it->record : -1;
}

void CItemPane::RedrawRow(int) {}

void CItemPane::SetCurrentRow(int row) {
    const int old = m_currentRow;
    // Stored before the repaints, so an override of RedrawRow already finds the new current row
    // when it paints the old one. Rows outside the visible range are not repainted.
    m_currentRow = row;
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (old >= first && old <= last) {
        RedrawRow(old);
    }
    if (row >= first && row <= last) {
        RedrawRow(row);
    }
}

void CItemPane::ShowScrollBar(int showCommand) {
    // The bar may be absent, or present without a window yet.
    if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
        m_scrollBar->ShowWindow(showCommand);
    }
}
