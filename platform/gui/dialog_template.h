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

// A template's dialog units: 4 across make the average character width of
// its font, 8 down the font's height (the dialog's base units, in pixels).
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
    bool operator==(const DialogBaseUnits&) const = default;
};

inline int MulDivRounded(int value, int numerator, int denominator) {
    const long long n = static_cast<long long>(value) * numerator;
    return static_cast<int>((n + (n >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

inline RECT MapDialogRect(const RECT& du, const DialogBaseUnits& base) {
    return {MulDivRounded(du.left, base.x, 4), MulDivRounded(du.top, base.y, 8),
            MulDivRounded(du.right, base.x, 4), MulDivRounded(du.bottom, base.y, 8)};
}
