/*
 * Keeps window placement and name modes in the profile, as text for rectangles and as integers for
 * modes. ReadWindowRect parses and checks a rectangle or falls back to a default, but it applies
 * neither size nor screen rules. ApplySizeRules and KeepOnScreen are separate steps for the
 * caller, sizes first, since the screen step keeps the size it is given.
 */
#include "windows/window_rect.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QScreen>

#include "platform/core/profile.h"
#include "platform/gui/shell.h"

namespace {

constexpr char kPositionSection[] = "SubWindow\\Position";
constexpr char kViewModeSection[] = "SubWindow\\ViewMode";
// The default is 362 by 362, below the minimums, so ApplySizeRules widens it to 365 and makes it
// 373 high.
constexpr char kSingleDefault[] = " 20,  40,   382,   402";
constexpr char kDubbingDefault[] = " 30,  50,   814,   412";

const char* PositionName(int flags) {
    return (flags & windowrect::kSingleWindow) != 0 ? "SingleWindow" : "DubbingWindow";
}

const char* ViewModeName(int flags) {
    if ((flags & windowrect::kSingleWindow) != 0) {
        return "SingleWindow";
    }
    // These strings are profile keys. A change of spelling would leave modes already stored
    // unread.
    return (flags & windowrect::kDubbingSource) != 0 ? "DubbingSorce" : "DubbingTarget";
}

// Fields the text does not supply stay 0.
RECT Parse(const std::string& text) {
    int v[4] = {0, 0, 0, 0};
    // The %d conversion skips leading blanks, which lets the padded defaults parse. Scanning stops
    // at the first mismatch.
    std::sscanf(text.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    return {v[0], v[1], v[2], v[3]};
}

bool Acceptable(const RECT& r) {
    return r.top <= r.bottom && r.left <= r.right && r.left > 0 && r.top > 0 && r.right > 0 &&
           r.bottom > 0;
}

bool Intersects(const RECT& a, const RECT& b) {
    // Edges that only touch do not count as overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

namespace windowrect {

int MinWidth(int flags) {
    return (flags & kDubbingWindow) != 0 ? kMinWidthDubbing : kMinWidthSingle;
}

void ApplySizeRules(int flags, RECT& rect) {
    rect.right = std::max(rect.right, rect.left + MinWidth(flags));
    rect.bottom = std::max(rect.bottom, rect.top + kMinHeight);
    const int height = rect.bottom - rect.top;
    // A height of 400 is 219 above the base, or 6 whole rows, and becomes 373. As the minimum is
    // itself 181 plus 6 rows, snapping down never goes below it.
    if ((height - kGridBase) % kGridRow > 0) {
        rect.bottom = rect.top + kGridBase + kGridRow * ((height - kGridBase) / kGridRow);
    }
}

void KeepOnScreen(RECT& rect) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->availableGeometry();
        // The far edges come from left plus width because QRect::right() is one less. Any overlap
        // leaves the window where it is.
        if (Intersects(rect, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()})) {
            return;
        }
    }
    const RECT work = gui::GetWorkArea();
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // If the window is wider than the work area, the outer max wins and its left edge stays
    // reachable. The top works the same way.
    const int left = std::max(work.left, std::min(rect.left, work.right - w));
    const int top = std::max(work.top, std::min(rect.top, work.bottom - h));
    rect = {left, top, left + w, top + h};
}

}  // namespace windowrect

bool ReadWindowRect(int flags, RECT& rect) {
    const char* fallback =
        (flags & windowrect::kSingleWindow) != 0 ? kSingleDefault : kDubbingDefault;
    const std::string stored = profile::GetProfileString(kPositionSection, PositionName(flags), "");
    rect = Parse(stored);
    if (!Acceptable(rect)) {
        rect = Parse(fallback);
        return false;
    }
    return true;
}

void WriteWindowRect(int flags, const RECT& rect) {
    // Four ints of up to 11 characters, three commas and the terminator need 48 bytes at most.
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    profile::WriteProfileString(kPositionSection, PositionName(flags), text);
}

int ReadViewMode(int flags) {
    return profile::GetProfileInt(kViewModeSection, ViewModeName(flags), 0);
}

void WriteViewMode(int flags, int mode) {
    profile::WriteProfileInt(kViewModeSection, ViewModeName(flags), mode);
}
