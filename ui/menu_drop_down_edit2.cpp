/*
 * The choice is stored before the message is posted, so the parent's handler reads the new text.
 */
#include "ui/menu_drop_down_edit2.h"

void CMenuDropDownEdit2::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    m_chosenText = ItemText(id);
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_USER + 11, 0, 0);
    }
}
