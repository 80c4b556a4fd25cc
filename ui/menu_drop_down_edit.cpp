/*
 * Ids run on from kFirstId in the order of adding, so subtracting it gives the index back.
 */
#include "ui/menu_drop_down_edit.h"

void CMenuDropDownEdit::AddItem(const std::string& text) {
    AppendItem(kFirstId + static_cast<UINT>(m_itemCount), text);
    ++m_itemCount;
}

void CMenuDropDownEdit::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    SetText(ItemText(id));
}
