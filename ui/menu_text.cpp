/*
 * Fits a text to a popup menu in two steps. The cut comes first, so the limit counts the bytes of
 * the text itself, and ampersands doubled afterwards can make the result longer. The limit is
 * worked out from the main window's width at each call, so a resized window counts from the next
 * text on.
 */
#include "ui/menu_text.h"

#include "platform/core/text.h"
#include "platform/gui/wnd.h"
#include "ui/ui_app.h"

int GetMenuTextLimit() {
    const CUiApp* app = GetUiApp();
    const Wnd* main = app ? app->GetMainWnd() : nullptr;
    if (!main) {
        return GetMenuTextLimit(0);
    }
    RECT r;
    main->GetWindowRect(&r);
    return GetMenuTextLimit(r.Width());
}

int GetMenuTextLimit(int width) {
    if (width >= 1152) {
        return 252;
    }
    struct Step {
        int width;
        int limit;
    };
    static constexpr Step kSteps[] = {{1024, 197}, {800, 157}, {720, 137}, {640, 117}};
    // The steps run from wide to narrow and the first one reached wins: a width of 900 misses 1024
    // and gets 157 from the 800 step.
    for (const Step& s : kSteps) {
        if (width >= s.width) {
            return s.limit;
        }
    }
    return 130;
}

std::string TruncateText(std::string_view text, int limit) {
    if (limit < 0 || text.size() < static_cast<std::size_t>(limit)) {
        return std::string(text);
    }
    // Walks whole characters: a trail byte can look like a lead byte.
    std::string cut = cp932::Cut(text, static_cast<std::size_t>(limit));
    cut += "...";
    return cut;
}

std::string DoubleAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // "&" is never the trail byte of a double-byte character, but the
        // walk keeps to whole characters all the same.
        if (cp932::IsLeadByte(c) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        // A lead byte that ends the text without its trail byte is copied alone here.
        out += static_cast<char>(c);
        if (c == '&') {
            out += '&';
        }
        ++i;
    }
    return out;
}

std::string FitMenuItemText(std::string_view text) {
    return DoubleAmpersands(TruncateText(text, GetMenuTextLimit()));
}
