#pragma once
// A dialog template as the resources hold it, in dialog units.
#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/gui_defs.h"

struct DlgItemTemplate {
    UINT id = 0;
    std::string className;  // BUTTON, EDIT, STATIC, ... or a custom name
    RECT rect;              // left, top, right, bottom in dialog units
    std::string text;       // code-page bytes
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    std::string face = "Arial";
    int pointSize = 9;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect;
    std::vector<DlgItemTemplate> items;
};

// Dialog units of an Arial 9 template to pixels: 7/4 across, 15/8 down.
inline int DialogUnitsX(int du) {
    return (du * 7 + (du >= 0 ? 2 : -2)) / 4;
}
inline int DialogUnitsY(int du) {
    return (du * 15 + (du >= 0 ? 4 : -4)) / 8;
}
inline RECT MapDialogRect(const RECT& du) {
    return {DialogUnitsX(du.left), DialogUnitsY(du.top), DialogUnitsX(du.right),
            DialogUnitsY(du.bottom)};
}
