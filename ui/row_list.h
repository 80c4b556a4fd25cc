#pragma once
// The list engine under every list pane: a grid of fixed-height rows inside
// a list rectangle, with a skinned scroll bar along its right edge that
// repaints the rows at every step. It knows rows, not data: derived lists
// draw them.
#include <memory>

#include "platform/gui/geometry.h"
#include "ui/scroll_bar_ex.h"

class CRowList;
class Dc;
class Wnd;

// The row list's scroll bar: every step that moves repaints the rows.
class CRowListScrollBar : public CScrollBarEx {
public:
    explicit CRowListScrollBar(CRowList* list) : m_list(list) {}
    int Step(int part) override;

private:
    CRowList* m_list;
};

class CRowList {
public:
    // Rows are drawn this much narrower than the list: the scroll bar's strip.
    static constexpr int kScrollStrip = 16;
    // Flags the row list creates its scroll bar with.
    static constexpr UINT kScrollFlags = 2;

    CRowList() = default;
    CRowList(const CRowList&) = delete;
    CRowList& operator=(const CRowList&) = delete;

    // The table of operations, in its order.
    // A press in the list: the scroll bar takes the focus, so that the
    // wheel reaches it.
    virtual void OnLButtonDown(UINT flags, int x, int y);
    // Kept for the order of the table; no list does anything in it.
    virtual void OnMouseReserved(UINT flags, int x, int y);
    // Paints one visible row position, also those past the item count.
    virtual void DrawRow(int row, Dc* dc, const RECT* rowRect);
    virtual ~CRowList();
    // Called once before each batch of rows.
    virtual void BeginDraw();

    void Create(const RECT& rect, Wnd* owner, COLORREF scrollColour, int rowHeight, int itemCount);
    void SetItemCount(Dc* dc, int count, BOOL redraw);
    void SetRowHeight(int height, BOOL redraw);
    void SetListRect(const RECT& rect, BOOL redraw);
    void GetVisibleRange(int* first, int* last) const;
    void SetTopRow(int row, BOOL redraw);
    void GetRowRect(int row, RECT* out) const;
    void DrawRows(Dc* dc);
    // -1 outside the list, 0 on no row (the scroll bar's strip), else the row.
    int HitTestRow(int x, int y) const;
    void GetTextArea(RECT* out) const;
    void RedrawScrollBar();

    int GetItemCount() const { return m_itemCount; }
    int GetTopRow() const { return m_topRow; }
    int GetVisibleRows() const { return m_visibleRows; }
    int GetRowHeight() const { return m_rowHeight; }
    const RECT& GetListRect() const { return m_listRect; }
    CRowListScrollBar* GetScrollBar() const { return m_scrollBar.get(); }
    Wnd* GetOwnerWnd() const { return m_owner; }
    int GetLastTopRow() const;

protected:
    int m_itemCount = 0;
    int m_topRow = 1;
    int m_visibleRows = 0;
    RECT m_listRect;
    std::unique_ptr<CRowListScrollBar> m_scrollBar;
    Wnd* m_owner = nullptr;
    COLORREF m_scrollColour = 0;
    int m_rowHeight = 1;

private:
    void CutToRows(const RECT& rect);
    RECT ScrollBarRect() const;
    void PaintRowsNow();
};
