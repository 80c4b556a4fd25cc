#pragma once
// A menu and an accelerator table as the resources hold them.
#include <string>
#include <vector>

#include "platform/gui/gui_defs.h"

struct MenuItemTemplate {
    std::string text;  // code-page bytes, with "&" prefixes
    UINT id = 0;
    UINT flags = 0;  // MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    UINT id = 0;
    std::vector<MenuItemTemplate> items;
};

struct Accel {
    BYTE flags = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT
    WORD key = 0;    // a virtual key with FVIRTKEY, else a character
    WORD cmd = 0;
};
