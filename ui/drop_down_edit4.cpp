/*
 * Numbers the items from the running count, so a chosen id minus kFirstId is the item's index.
 */
#include "ui/drop_down_edit4.h"

void CDropDownEdit4::AddItem(const std::string& text) {
    AppendItem(kFirstId + static_cast<UINT>(m_itemCount), text);
    ++m_itemCount;
}

void CDropDownEdit4::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    SetText(ItemText(id));
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 8, 0, 0);
    }
}
