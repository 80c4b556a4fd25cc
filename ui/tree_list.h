#pragma once
// An expandable tree drawn on a row list: each visible item takes one row,
// children are indented under their parent, and expanding or collapsing an
// item shows or hides its descendants and renumbers the rows. The items sit
// in one array in display order (depth first), linked by item number.
#include <string>
#include <vector>

#include "ui/row_list.h"

struct ListItem {
    BYTE expanded = 0;
    int level = 0;
    int row = 0;         // 0 while hidden
    int firstChild = 0;  // item numbers; 0 none
    int next = 0;
    int tag = 0;
    int record = -1;
    std::string text;
    int data = 0;
};

class CTreeList : public CRowList {
public:
    static constexpr int kGrowBy = 256;
    static constexpr COLORREF kBackground = 0xB08379;
    static constexpr char kNotFound[] = "Not Found!!";
    // Insertion modes.
    static constexpr int kAsLastChild = 0;
    static constexpr int kAsNextSibling = 1;

    CTreeList() = default;
    ~CTreeList() override;

    void DeleteAllItems();
    // The new item's number; -1 for a reference outside the tree, -2 for an
    // unknown mode. reference -1 starts an empty tree.
    int InsertItem(int reference, int mode, BYTE visible, int tag, int record,
                   const std::string& text, int data);
    // -1 outside the tree or when the item is in that state already.
    int ExpandItem(int item);
    int CollapseItem(int item);
    void ToggleExpand(int item);
    int CountVisibleItems() const;
    // 0 when no item is on the row.
    int FindItemByRow(int row) const;
    int GetLastChild(int item) const;
    int GetLastSibling(int item) const;
    int FindParent(int item) const;
    int GetItemLevel(int item) const;
    int GetItemTag(int item) const;
    int GetItemData(int item) const;
    std::string GetItemText(int item) const;
    // -1 outside the tree.
    int IsItemExpanded(int item) const;
    void SetItemText(int item, const std::string& text);
    void ReplaceItemText(const std::string& text, int item);
    // row < 0: the current row. child > 0: that child (from 1, the last one
    // when there are fewer) of the row's item; otherwise the item itself.
    void SetChildText(const std::string& text, int child, int row);
    int FindItemByData(int data, int record) const;

    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void OnLButtonDown(UINT flags, int x, int y) override;

    int GetCount() const { return m_count; }
    int GetAllocated() const { return m_allocated; }
    int GetVisibleCount() const { return m_visibleCount; }
    int GetCurrentRowNumber() const { return m_currentRow; }
    // Read access for the panes; null outside the tree.
    const ListItem* GetItem(int item) const;

protected:
    bool InRange(int item) const { return item >= 1 && item <= m_count; }
    // The last position of the item's subtree (the item itself without one).
    int SubtreeEnd(int item) const;
    // Gives the shown items consecutive rows in display order.
    void Renumber();
    void ShowChildren(int item);
    // Sets the row list to the shown items and repaints them.
    void UpdateRows();

    std::vector<ListItem> m_items;  // position N holds item N; 0 unused
    int m_count = 0;
    int m_allocated = 0;
    COLORREF m_background = kBackground;
    int m_visibleCount = 0;
    int m_currentRow = 1;
};
