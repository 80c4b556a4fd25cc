/*
 * Lays out and paints a list of equally high rows numbered from 1, scrolled by a bar that holds
 * the position. CutToRows derives the number of visible rows from the rectangle and the row
 * height, and the bar gets its limits from that. DrawRows reads the top row back from the bar and
 * calls DrawRow for each visible place. Create comes first, since it sets the owner window that
 * PaintRowsNow needs and makes the bar; until then the methods that use the bar skip it.
 */
#include "ui/row_list.h"

#include "platform/gui/dc.h"
#include "platform/gui/soak_probe.h"
#include "platform/gui/wnd.h"

int CRowListScrollBar::Step(int part) {
    if (CScrollBarEx::Step(part) == 0) {
        return 0;
    }
    // While the list paints its rows, a step must not paint them again.
    if (IsBatch()) {
        return 1;
    }
    if (Wnd* parent = GetParent()) {
        Dc* dc = parent->GetDC();
        // DrawRows asks the bar for its position, so no row has to be passed on.
        m_list->DrawRows(dc);
        parent->ReleaseDC(dc);
    }
    return 1;
}

CRowList::~CRowList() {
    // DrawRows hands this object's address to the probe, so it has to be withdrawn before the
    // object is gone.
    gui::soak::ForgetPart(this);
}

void CRowList::OnLButtonDown(UINT, int, int) {
    if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
        m_scrollBar->SetFocus();
    }
}

void CRowList::OnMouseReserved(UINT, int, int) {}
void CRowList::DrawRow(int, Dc*, const RECT*) {}
void CRowList::BeginDraw() {}

void CRowList::CutToRows(const RECT& rect) {
    // A row height below one pixel would leave nothing to divide by.
    m_rowHeight = std::max(1, m_rowHeight);
    // Only whole rows count: a height of 100 with rows of 16 gives 6 rows and a list 96 high.
    m_visibleRows = std::max(0, rect.Height()) / m_rowHeight;
    m_listRect = rect;
    m_listRect.bottom = rect.top + m_rowHeight * m_visibleRows;
}

int CRowList::GetLastTopRow() const {
    // With 20 items and 6 visible rows the last top row is 15, showing 15 to 20.
    return m_itemCount < m_visibleRows ? 1 : m_itemCount - m_visibleRows + 1;
}

RECT CRowList::ScrollBarRect() const {
    return {m_listRect.right - 12, m_listRect.top, m_listRect.right + 4, m_listRect.bottom};
}

void CRowList::Create(const RECT& rect, Wnd* owner, COLORREF scrollColour, int rowHeight,
                      int itemCount) {
    m_rowHeight = rowHeight;
    CutToRows(rect);
    m_topRow = 1;
    m_owner = owner;
    m_itemCount = itemCount;
    m_scrollColour = scrollColour;
    m_scrollBar = std::make_unique<CRowListScrollBar>(this);
    m_scrollBar->Create(ScrollBarRect(), owner, scrollColour, kScrollFlags);
    // The last top row goes first: the range and the position are held
    // within it, and a bar without one would keep position 0.
    m_scrollBar->SetMaxPos(GetLastTopRow());
    m_scrollBar->SetRange(1, itemCount, TRUE);
    m_scrollBar->SetPos(1, TRUE);
    m_scrollBar->SetPageSize(m_visibleRows);
}

void CRowList::SetItemCount(Dc* dc, int count, BOOL redraw) {
    m_itemCount = count;
    if (m_scrollBar) {
        // The new last top row first, so that the range holds the position
        // within it when the list shrinks.
        m_scrollBar->SetMaxPos(GetLastTopRow());
        m_scrollBar->SetRange(1, count, redraw);
        m_scrollBar->SetPageSize(m_visibleRows);
    }
    // The DC serves this redraw alone; without one it is not touched.
    if (redraw) {
        DrawRows(dc);
    }
}

void CRowList::SetRowHeight(int height, BOOL redraw) {
    m_rowHeight = height;
    SetListRect(m_listRect, redraw);
}

void CRowList::SetListRect(const RECT& rect, BOOL redraw) {
    CutToRows(rect);
    if (m_scrollBar) {
        m_scrollBar->SetMaxPos(GetLastTopRow());
        m_scrollBar->MoveWindow(ScrollBarRect(), TRUE);
        m_scrollBar->SetPageSize(m_visibleRows);
    }
    if (redraw) {
        PaintRowsNow();
    }
}

void CRowList::PaintRowsNow() {
    // Without a window there is no DC to paint on, and the new layout shows at the next DrawRows.
    if (!m_owner || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRows(dc);
    m_owner->ReleaseDC(dc);
}

void CRowList::GetVisibleRange(int* first, int* last) const {
    *first = m_topRow;
    *last = m_topRow + m_visibleRows - 1;
}

void CRowList::SetTopRow(int row, BOOL redraw) {
    // In an empty list this refuses every row.
    if (row < 1 || row > m_itemCount) {
        return;
    }
    m_topRow = row;
    // The bar must get the row too: DrawRows takes the top row from it and would put the old
    // position back.
    if (m_scrollBar) {
        m_scrollBar->SetPos(row, redraw);
    }
    if (redraw) {
        PaintRowsNow();
    }
}

void CRowList::GetRowRect(int row, RECT* out) const {
    if (row < m_topRow || row >= m_topRow + m_visibleRows) {
        *out = {};
        return;
    }
    // With the list's top at 50, top row 3 and rows of 16, row 5 runs from 82 to 97, and the pixel
    // line below it stays free.
    const int top = m_listRect.top + (row - m_topRow) * m_rowHeight;
    *out = {m_listRect.left, top, m_listRect.right - kScrollStrip, top + m_rowHeight - 1};
}

void CRowList::DrawRows(Dc* dc) {
    if (m_scrollBar && m_visibleRows < m_itemCount) {
        m_topRow = m_scrollBar->GetPos();
    } else {
        // When every item fits, list and bar both go back to 1, so no position from a longer list
        // is left over.
        m_topRow = 1;
        if (m_scrollBar) {
            m_scrollBar->SetPos(1, TRUE);
        }
    }
    // Called once the top row is settled, so an override can rely on m_topRow.
    BeginDraw();
    if (m_scrollBar) {
        m_scrollBar->SetBatch(true);
    }
    // This counts places, not items: with 3 items and 6 visible rows DrawRow also gets 4 to 6, and
    // an override has to cope with rows past the count.
    for (int row = m_topRow; row < m_topRow + m_visibleRows; ++row) {
        RECT r;
        GetRowRect(row, &r);
        DrawRow(row, dc, &r);
    }
    if (m_scrollBar) {
        m_scrollBar->SetBatch(false);
    }
    const RECT rows{m_listRect.left, m_listRect.top, m_listRect.right - kScrollStrip,
                    m_listRect.bottom};
    gui::soak::NotePart(this, m_owner, rows, true, true, static_cast<unsigned>(m_itemCount),
                        "RowList");
}

int CRowList::HitTestRow(int x, int y) const {
    if (!PtInRect(m_listRect, {x, y})) {
        return -1;
    }
    for (int row = m_topRow; row < m_topRow + m_visibleRows; ++row) {
        RECT r;
        GetRowRect(row, &r);
        r.bottom += 1;  // rows are drawn a pixel short; their hits tile the list
        if (PtInRect(r, {x, y})) {
            // The row may lie past the last item, so a caller has to compare it with the item
            // count.
            return row;
        }
    }
    // Inside the list but on no row, as in the strip to the right of them. Rows start at 1, so 0
    // cannot be taken for one, and -1 means outside the list.
    return 0;
}

void CRowList::GetTextArea(RECT* out) const {
    *out = m_listRect;
    out->right -= kScrollStrip;
}

void CRowList::RedrawScrollBar() {
    if (m_scrollBar) {
        m_scrollBar->RedrawAll();
    }
}
