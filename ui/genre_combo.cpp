/*
 * Keeps the genre names in a sorted list box and offers them in a popup whose ids stand for list
 * positions. The popup is a snapshot: BuildMenu has to run again after the list changes, or an id
 * would lead to another name. A choice comes back to OnCommand, which puts the list's text into
 * the field.
 */
#include "ui/genre_combo.h"

#include <algorithm>

#include "ui/menu_text.h"

CGenreCombo::CGenreCombo() = default;

CGenreCombo::~CGenreCombo() {
    m_menu.DestroyMenu();
    m_list.DestroyWindow();
}

BOOL CGenreCombo::Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back, int dropFlag,
                         int value1, int value2) {
    if (!CSkinEdit::Create(rect, parent, text, back, dropFlag)) {
        return FALSE;
    }
    const RECT below{rect.left, rect.bottom, rect.right, rect.bottom + kListHeight};
    // Without WS_VISIBLE the list stays hidden; LBS_SORT gives the popup its order.
    if (!m_list.Create(parent, below, WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY,
                       kListId)) {
        return FALSE;
    }
    m_value1 = value1;
    m_value2 = value2;
    return TRUE;
}

int CGenreCombo::AddString(const std::string& name) {
    return m_list.AddString(name);
}

void CGenreCombo::BuildMenu() {
    m_menu.DestroyMenu();
    m_menu.CreatePopupMenu();
    // Names past the limit stay in the list without a menu item, and OnCommand accepts ids only up
    // to this count.
    m_menuCount = std::min(m_list.GetCount(), kMaxItems);
    for (int i = 0; i < m_menuCount; ++i) {
        // Every "&" doubled, so that no genre name shows an underlined letter.
        m_menu.AppendMenu(MF_STRING, kFirstItemId + static_cast<UINT>(i),
                          DoubleAmpersands(m_list.GetText(i)));
    }
}

void CGenreCombo::ShowMenu(int x, int y) {
    m_menu.TrackPopupMenu(TPM_LEFTALIGN, x, y, this);
}

void CGenreCombo::OnSelect() {
    const int selected = m_list.GetCurSel();
    if (selected >= 0) {
        SetText(m_list.GetText(selected));
    }
}

bool CGenreCombo::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (lParam == 0 && id >= kFirstItemId && id < kFirstItemId + static_cast<UINT>(m_menuCount)) {
        // Read from the list because the menu's text has its "&" doubled; id 15603 is list item 3.
        SetText(m_list.GetText(static_cast<int>(id - kFirstItemId)));
    }
    return CSkinEdit::OnCommand(wParam, lParam);
}
