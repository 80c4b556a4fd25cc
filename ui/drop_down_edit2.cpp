/*
 * Numbers the items in the order of the AddItem calls, so OnChoice can recover the index: the
 * third item has id 14202 and gives 2.
 */
#include "ui/drop_down_edit2.h"

void CDropDownEdit2::AddItem(const std::string& text) {
    AppendItem(kFirstId + static_cast<UINT>(m_itemCount), text);
    ++m_itemCount;
}

void CDropDownEdit2::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    SetText(ItemText(id));
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 7, static_cast<WPARAM>(m_selection), 0);
    }
}
