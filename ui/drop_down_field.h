#pragma once
// What the drop-down fields share: a popup of choices opened from the drop
// button, whose chosen item comes back to the field as WM_COMMAND with an
// id of the field's range. The popup shows each item's text fitted (cut,
// "&" doubled); the field keeps the item's own text and hands that on.
#include <map>
#include <string>

#include "platform/gui/menu.h"
#include "ui/skin_edit.h"

class CDropDownField : public CSkinEdit {
public:
    Menu& GetPopup() { return m_popup; }
    int GetSelection() const { return m_selection; }
    // Tracks the popup left-aligned at (x, y) on the screen; the choice is
    // posted to the field.
    void ShowDropMenu(int x, int y);
    void OnDropButton(int x, int y) override { ShowDropMenu(x, y); }
    // A new, empty popup.
    void CreatePopup();
    void DestroyPopup();

protected:
    CDropDownField(UINT firstId, UINT lastId);
    // Appends an item under id, shown fitted.
    void AppendItem(UINT id, const std::string& text, UINT flags = MF_STRING);
    // Deletes the items of ids first to last.
    void DeleteItems(UINT first, UINT last);
    // The item's own text; for an item the owner appended to the popup
    // itself, the popup's text.
    std::string ItemText(UINT id) const;
    // A choice of an id in the field's range.
    virtual void OnChoice(UINT id) = 0;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    int m_selection = 255;

private:
    Menu m_popup;
    UINT m_firstId;
    UINT m_lastId;
    std::map<UINT, std::string> m_texts;
};
