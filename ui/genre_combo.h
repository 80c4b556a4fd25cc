#pragma once
// The skinned drop-down field in which a genre is chosen: the field, a
// hidden sorted list of the genre names below it (control 15500) and a
// popup menu built from that list.
#include <string>

#include "platform/gui/list_box.h"
#include "platform/gui/menu.h"
#include "ui/skin_edit.h"

class CGenreCombo : public CSkinEdit {
public:
    static constexpr UINT kListId = 15500;
    static constexpr int kListHeight = 50;
    // The popup's item n has the command id kFirstItemId + n: an id of its
    // own range, so that no choice (not even the first) is taken for a
    // notification of the field's own controls.
    static constexpr UINT kFirstItemId = 15600;
    static constexpr int kMaxItems = 300;

    CGenreCombo();
    ~CGenreCombo() override;

    // The field over rect, then the hidden list directly below it (same
    // left and right, 50 high), a child of the same parent.
    BOOL Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back, int dropFlag,
                int value1, int value2);
    using CSkinEdit::Create;
    int AddString(const std::string& name);
    // The popup from the list's items in list order.
    void BuildMenu();
    // Opens the popup at the screen point, the field as its owner.
    void ShowMenu(int x, int y);
    void OnDropButton(int x, int y) override { ShowMenu(x, y); }
    // The list's selected item into the field.
    void OnSelect();

    ListBox& GetList() { return m_list; }
    Menu& GetMenu() { return m_menu; }
    int GetValue1() const { return m_value1; }
    int GetValue2() const { return m_value2; }

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    ListBox m_list;
    Menu m_menu;
    int m_value1 = 0;
    int m_value2 = 0;
    int m_menuCount = 0;
};
