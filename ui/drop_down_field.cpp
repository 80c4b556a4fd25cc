/*
 * Keeps a popup and, beside it, a map from id to unfitted text; the two are filled, deleted and
 * cleared together. A choice arrives in OnCommand, which hands ids of the range to the derived
 * field's OnChoice.
 */
#include "ui/drop_down_field.h"

#include "ui/menu_text.h"

CDropDownField::CDropDownField(UINT firstId, UINT lastId) : m_firstId(firstId), m_lastId(lastId) {
    m_popup.CreatePopupMenu();
}

void CDropDownField::ShowDropMenu(int x, int y) {
    m_popup.TrackPopupMenu(TPM_LEFTALIGN, x, y, this);
}

void CDropDownField::CreatePopup() {
    m_popup.DestroyMenu();
    m_popup.CreatePopupMenu();
    // ItemText prefers the map, so a stale entry would hide the text of an item appended straight
    // to the new popup.
    m_texts.clear();
}

void CDropDownField::DestroyPopup() {
    m_popup.DestroyMenu();
    m_texts.clear();
}

void CDropDownField::AppendItem(UINT id, const std::string& text, UINT flags) {
    m_popup.AppendMenu(flags, id, FitMenuItemText(text));
    m_texts[id] = text;
}

void CDropDownField::DeleteItems(UINT first, UINT last) {
    for (UINT id = first; id <= last; ++id) {
        m_popup.DeleteMenu(id, MF_BYCOMMAND);
        m_texts.erase(id);
    }
}

std::string CDropDownField::ItemText(UINT id) const {
    const auto it = m_texts.find(id);
    return it != m_texts.end() ? it->second : m_popup.GetMenuString(id, MF_BYCOMMAND);
}

bool CDropDownField::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A menu command has lParam 0; a control's notification carries its window handle there.
    if (lParam == 0 && id >= m_firstId && id <= m_lastId) {
        OnChoice(id);
        return true;
    }
    return CSkinEdit::OnCommand(wParam, lParam);
}
