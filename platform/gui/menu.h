#pragma once
// Popup menus from menu resources or built at run time: check marks, greyed
// items, separators, submenus and bitmap items. TrackPopupMenu returns the
// command (TPM_RETURNCMD) or posts it to the window as WM_COMMAND. Tests
// choose from a script instead of showing the menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"
#include "platform/gui/gui_defs.h"

class Wnd;
struct MenuItemTemplate;

class Menu {
public:
    struct Item {
        UINT flags = 0;
        UINT id = 0;
        std::string text;  // code-page bytes with "&" prefixes
        Menu* sub = nullptr;
        std::shared_ptr<Menu> ownedSub;
        Bitmap bitmap;
    };

    bool CreatePopupMenu();
    // The resource's items; a menu bar's first popup is GetSubMenu(0).
    bool LoadMenu(UINT id);
    void DestroyMenu();
    // With MF_POPUP, idOrSub is a Menu* (not owned; it must outlive the
    // tracking). With MF_SEPARATOR the text is ignored.
    bool AppendMenu(UINT flags, UINT_PTR idOrSub = 0, const std::string& text = {});
    bool AppendMenu(UINT flags, UINT id, const Bitmap* bitmap);
    // position is an index with MF_BYPOSITION, else a command id; an id not
    // found appends.
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrSub, const std::string& text);
    bool DeleteMenu(UINT position, UINT flags);
    // Return the previous state (MF_CHECKED / MF_GRAYED bits) or -1 (as UINT).
    UINT CheckMenuItem(UINT item, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;
    std::string GetMenuString(UINT item, UINT flags) const;
    bool ModifyMenu(UINT item, UINT flags, UINT newId, const std::string& text);
    Menu* GetSubMenu(int position) const;
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    UINT GetMenuItemID(int position) const;
    const std::vector<Item>& Items() const { return m_items; }

    // Shows the menu at (x, y) on the screen, aligned by the TPM_ flags.
    // TPM_RETURNCMD: the chosen command, 0 for none. Otherwise the command
    // is posted to wnd and the result is nonzero unless the call failed.
    UINT TrackPopupMenu(UINT flags, int x, int y, Wnd* wnd, const RECT* exclude = nullptr);

private:
    Item* Find(UINT item, UINT flags);
    const Item* Find(UINT item, UINT flags) const;
    void AddFrom(const std::vector<MenuItemTemplate>& items);

    std::vector<Item> m_items;
    bool m_created = false;
};

namespace gui {

struct MenuTrackCall {
    const Menu* menu = nullptr;
    UINT flags = 0;
    int x = 0;
    int y = 0;
};
// While set, menus are not shown: the script returns the chosen command
// (0 for none). nullptr shows them again and clears the record.
void SetMenuScript(std::function<UINT(const MenuTrackCall&)> script);
const std::vector<MenuTrackCall>& MenuTrackCalls();

}  // namespace gui
