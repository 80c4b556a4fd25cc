/*
 * Keeps a tree as one flat array in display order, where the descendants of an item follow it
 * directly with deeper levels. The links firstChild and next are positions in that array, with 0
 * for none, so an insertion has to shift them. The row field is 0 for a hidden item and otherwise
 * its visible row; code that shows or hides items only marks them, and Renumber then hands out the
 * real numbers. Expanding and collapsing go on to UpdateRows, which gives the row list the new
 * count, while drawing and clicks go back from a row to its item through FindItemByRow.
 */
#include "ui/tree_list.h"

#include <cstdio>

#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"

CTreeList::~CTreeList() = default;

// Also drops the placeholder in slot 0, which the first insertion into the empty tree puts back.
// The row list's item count is not touched here.
void CTreeList::DeleteAllItems() {
    m_items.clear();
    m_items.shrink_to_fit();
    m_count = 0;
    m_allocated = 0;
    m_visibleCount = 0;
    m_currentRow = 1;
}

const ListItem* CTreeList::GetItem(int item) const {
    return InRange(item) ? &m_items[static_cast<std::size_t>(item)] : nullptr;
}

// Works from levels alone and relies on the display order: with levels 1, 2, 3, 2 the subtree of
// item 2 ends at 3. An item without descendants returns itself. The index is not checked, so
// callers must pass a valid one.
int CTreeList::SubtreeEnd(int item) const {
    const int level = m_items[static_cast<std::size_t>(item)].level;
    int end = item;
    while (end + 1 <= m_count && m_items[static_cast<std::size_t>(end + 1)].level > level) {
        ++end;
    }
    return end;
}

// Any nonzero row only means visible on entry, so the marks 1, 0, 1, 1 become rows 1, 0, 2, 3.
void CTreeList::Renumber() {
    int row = 1;
    for (int i = 1; i <= m_count; ++i) {
        ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.row != 0) {
            it.row = row++;
        }
    }
}

// Returns the new item's position, -1 for an unusable reference or -2 for an unknown mode. Items
// at or past that position move up by one, so indices a caller kept from before may be stale.
int CTreeList::InsertItem(int reference, int mode, BYTE visible, int tag, int record,
                          const std::string& text, int data) {
    if (reference < -1 || reference > m_count) {
        return -1;
    }
    if (mode != kAsLastChild && mode != kAsNextSibling) {
        return -2;
    }
    ListItem item;
    item.tag = tag;
    item.record = record;
    item.text = text;
    item.data = data;
    item.row = visible == 1 ? 1 : 0;  // given its place by Renumber
    if (m_count == 0) {
        m_allocated = kGrowBy;
        m_items.reserve(static_cast<std::size_t>(m_allocated) + 1);
        // Slot 0 holds an empty item so that real items start at 1 and a link of 0 can mean none.
        m_items.assign(1, ListItem{});
        item.level = 1;
        m_items.push_back(item);
        m_count = 1;
        m_visibleCount = visible == 1 ? 1 : 0;
        return 1;
    }
    if (reference < 1) {
        return -1;  // only an empty tree takes the first item without a reference
    }
    if (m_count == m_allocated) {
        m_allocated += kGrowBy;
        m_items.reserve(static_cast<std::size_t>(m_allocated) + 1);
    }
    // This reference is good only until the insertion below, which moves elements; the owner is
    // therefore looked up again afterwards.
    ListItem& ref = m_items[static_cast<std::size_t>(reference)];
    int position;
    int owner;  // the item whose link will name the new one
    bool asFirstChild = false;
    if (mode == kAsLastChild) {
        item.level = ref.level + 1;
        const int last = GetLastChild(reference);
        // Example: item 1 has the children 2 and 3, and 2 gets its first child. The subtree of 2
        // ends at 2, so the position is 3; the next link of 2 moves from 3 to 4, and its
        // firstChild becomes 3.
        position = SubtreeEnd(reference) + 1;
        owner = last == 0 ? reference : last;
        asFirstChild = last == 0;
        if (asFirstChild && visible == 1) {
            ref.expanded = 1;
        }
    } else {
        // The new item closes the reference's chain of siblings, after the
        // subtree of the chain's last item, so no sibling is cut off.
        item.level = ref.level;
        owner = GetLastSibling(reference);
        position = SubtreeEnd(owner) + 1;
    }
    // Every link at or past the new place moves up with the items it names,
    // before and behind the new item alike.
    for (int i = 1; i <= m_count; ++i) {
        ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.firstChild >= position) {
            ++it.firstChild;
        }
        if (it.next >= position) {
            ++it.next;
        }
    }
    m_items.insert(m_items.begin() + position, item);
    ++m_count;
    // The owner lies before the new place, so its number stays.
    ListItem& o = m_items[static_cast<std::size_t>(owner)];
    (asFirstChild ? o.firstChild : o.next) = position;
    Renumber();
    if (visible == 1) {
        ++m_visibleCount;
    }
    return position;
}

// Goes down only into expanded children, so a collapsed branch stays closed below its own row. The
// rows set here are mere marks until the caller runs Renumber.
void CTreeList::ShowChildren(int item) {
    for (int c = m_items[static_cast<std::size_t>(item)].firstChild; InRange(c);
         c = m_items[static_cast<std::size_t>(c)].next) {
        ListItem& child = m_items[static_cast<std::size_t>(c)];
        child.row = 1;  // given its place by Renumber
        if (child.expanded) {
            ShowChildren(c);
        }
        if (child.next != 0 && child.next <= c) {
            break;  // a chain that runs backwards would never end
        }
    }
}

void CTreeList::UpdateRows() {
    m_visibleCount = CountVisibleItems();
    Wnd* owner = GetOwnerWnd();
    // A device context exists only with a live window; without one the count is still passed on,
    // with a null context.
    if (owner && owner->GetSafeHwnd()) {
        Dc* dc = owner->GetDC();
        SetItemCount(dc, m_visibleCount, TRUE);
        owner->ReleaseDC(dc);
    } else {
        SetItemCount(nullptr, m_visibleCount, FALSE);
    }
}

// Returns -1 for a bad index or an item already expanded. A hidden item only keeps the flag, which
// ShowChildren honours when an ancestor opens.
int CTreeList::ExpandItem(int item) {
    if (!InRange(item) || m_items[static_cast<std::size_t>(item)].expanded == 1) {
        return -1;
    }
    ListItem& it = m_items[static_cast<std::size_t>(item)];
    it.expanded = 1;
    if (it.firstChild == 0) {
        return 0;
    }
    // Children of a hidden item stay hidden until it is shown itself.
    if (it.row != 0) {
        ShowChildren(item);
    }
    Renumber();
    UpdateRows();
    return 0;
}

int CTreeList::CollapseItem(int item) {
    if (!InRange(item) || m_items[static_cast<std::size_t>(item)].expanded == 0) {
        return -1;
    }
    ListItem& it = m_items[static_cast<std::size_t>(item)];
    it.expanded = 0;
    if (it.firstChild == 0) {
        return 0;
    }
    // Hides the whole subtree but leaves the descendants' expanded flags alone, so opening the
    // item again restores the branches as they were.
    for (int i = item + 1; i <= SubtreeEnd(item); ++i) {
        m_items[static_cast<std::size_t>(i)].row = 0;
    }
    Renumber();
    UpdateRows();
    return 0;
}

void CTreeList::ToggleExpand(int item) {
    if (!InRange(item)) {
        return;
    }
    if (m_items[static_cast<std::size_t>(item)].expanded) {
        CollapseItem(item);
    } else {
        ExpandItem(item);
    }
    UpdateRows();
}

int CTreeList::CountVisibleItems() const {
    int n = 0;
    for (int i = 1; i <= m_count; ++i) {
        if (m_items[static_cast<std::size_t>(i)].row != 0) {
            ++n;
        }
    }
    return n;
}

// Returns 0 when no item has the row, which is the placeholder slot and never a real item.
int CTreeList::FindItemByRow(int row) const {
    if (row <= 0) {
        return 0;
    }
    for (int i = 1; i <= m_count; ++i) {
        if (m_items[static_cast<std::size_t>(i)].row == row) {
            return i;
        }
    }
    return 0;
}

// Returns -1 for a bad index and 0 for an item without children, which InsertItem uses to choose
// between setting firstChild and next.
int CTreeList::GetLastChild(int item) const {
    if (!InRange(item)) {
        return -1;
    }
    int c = m_items[static_cast<std::size_t>(item)].firstChild;
    if (!InRange(c)) {
        return 0;
    }
    return GetLastSibling(c);
}

int CTreeList::GetLastSibling(int item) const {
    if (!InRange(item)) {
        return -1;
    }
    int last = item;
    // Links only run forwards in display order, so the walk ends.
    for (int n = m_items[static_cast<std::size_t>(last)].next; InRange(n) && n > last;
         n = m_items[static_cast<std::size_t>(last)].next) {
        last = n;
    }
    return last;
}

int CTreeList::FindParent(int item) const {
    if (!InRange(item)) {
        return -1;
    }
    if (m_items[static_cast<std::size_t>(item)].row != 0) {
        // A parent lies before its children, so only earlier items are tried, and each chain is
        // left once it passes the item.
        for (int i = 1; i < item; ++i) {
            for (int c = m_items[static_cast<std::size_t>(i)].firstChild; InRange(c) && c <= item;
                 c = m_items[static_cast<std::size_t>(c)].next) {
                if (c == item) {
                    return i;
                }
                if (m_items[static_cast<std::size_t>(c)].next <= c) {
                    break;
                }
            }
        }
    }
    return 1;
}

int CTreeList::GetItemLevel(int item) const {
    return InRange(item) ? m_items[static_cast<std::size_t>(item)].level : -1;
}

int CTreeList::GetItemTag(int item) const {
    return InRange(item) ? m_items[static_cast<std::size_t>(item)].tag : -1;
}

int CTreeList::GetItemData(int item) const {
    return InRange(item) ? m_items[static_cast<std::size_t>(item)].data : -1;
}

std::string CTreeList::GetItemText(int item) const {
    return InRange(item) ? m_items[static_cast<std::size_t>(item)].text : kNotFound;
}

int CTreeList::IsItemExpanded(int item) const {
    return InRange(item) ? m_items[static_cast<std::size_t>(item)].expanded : -1;
}

void CTreeList::SetItemText(int item, const std::string& text) {
    if (InRange(item)) {
        m_items[static_cast<std::size_t>(item)].text = text;
    }
}

void CTreeList::ReplaceItemText(const std::string& text, int item) {
    SetItemText(item, text);
}

// A negative row means the current row. A child of 0 or less names the item itself, and a number
// past the end names the last child: 5 with three children renames the third.
void CTreeList::SetChildText(const std::string& text, int child, int row) {
    int item = FindItemByRow(row < 0 ? m_currentRow : row);
    if (!InRange(item)) {
        return;
    }
    if (child > 0) {
        int c = m_items[static_cast<std::size_t>(item)].firstChild;
        if (!InRange(c)) {
            return;  // no children to name
        }
        for (int i = 1; i < child; ++i) {
            const int n = m_items[static_cast<std::size_t>(c)].next;
            if (!InRange(n) || n <= c) {
                break;  // fewer children: the last one
            }
            c = n;
        }
        item = c;
    }
    m_items[static_cast<std::size_t>(item)].text = text;
}

// Both values must match, and the first match in display order wins.
int CTreeList::FindItemByData(int data, int record) const {
    if (record < 0) {
        return -1;
    }
    for (int i = 1; i <= m_count; ++i) {
        const ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.data == data && it.record == record) {
            return i;
        }
    }
    return -1;
}

void CTreeList::DrawRow(int row, Dc* dc, const RECT* rect) {
    // Painted before the lookup so that a row without an item is still cleared.
    dc->FillSolidRect(*rect, m_background);
    const int item = m_count > 0 ? FindItemByRow(row) : 0;
    if (item == 0) {
        return;
    }
    const ListItem& it = m_items[static_cast<std::size_t>(item)];
    char head[64];
    std::snprintf(head, sizeof head, "i=%d,b=%d,c=%d ", row, it.next, it.firstChild);
    // Each level indents by 50 pixels, so a level 2 item starts 100 to the right of the row's
    // edge.
    const int left = rect->left + 50 * it.level;
    RECT r{left, rect->top, left + 500, rect->bottom};
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(head + it.text, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
}

// The toggle comes first, so the row list handles the press with its count already updated. A
// press that hits no item goes straight to the row list.
void CTreeList::OnLButtonDown(UINT flags, int x, int y) {
    const int item = FindItemByRow(HitTestRow(x, y));
    if (item != 0) {
        ToggleExpand(item);
    }
    CRowList::OnLButtonDown(flags, x, y);
}
