/*
 * Turns a popup id into a zero-based m_selection, which both ranges share, and a one-based choice
 * that each range keeps for itself.
 */
#include "ui/drop_down_edit3.h"

void CDropDownEdit3::AddItem(const std::string& text, UINT idBase, int enabled) {
    AppendItem(idBase + static_cast<UINT>(m_itemCount), text,
               enabled == 1 ? MF_STRING : MF_STRING | MF_GRAYED);
    ++m_itemCount;
}

void CDropDownEdit3::OnChoice(UINT id) {
    m_chosenText = ItemText(id);
    SetText(m_chosenText);
    if (id <= kFirstLast) {
        // Id 15302 gives selection 2 and first choice 3.
        m_selection = static_cast<int>(id - kFirstBase);
        m_firstChoice = m_selection + 1;
        if (Wnd* parent = GetParent()) {
            parent->PostMessage(WM_USER + 12, static_cast<WPARAM>(m_selection), 0);
        }
    } else {
        m_selection = static_cast<int>(id - kSecondBase);
        m_secondChoice = m_selection + 1;
    }
}
