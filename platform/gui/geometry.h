/*
 * Plain value types for points, sizes and rectangles, with helpers that change a rectangle through
 * a pointer or test it, and functions that pack two coordinates into a message parameter and take
 * them out again. IsRectEmpty alone decides what counts as empty, and IntersectRect and UnionRect
 * both rely on it.
 */
#pragma once
// Points, sizes and rectangles as the system's window code works with them:
// a rectangle holds its right and bottom edges exclusive.
#include <algorithm>

#include "platform/core/types.h"

struct POINT {
    int x = 0;
    int y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
    bool operator==(const SIZE&) const = default;
};

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const RECT&) const = default;
};

inline void SetRect(RECT* r, int l, int t, int rr, int b) {
    *r = {l, t, rr, b};
}
inline void SetRectEmpty(RECT* r) {
    *r = {};
}
// Inverted rectangles count as empty too, for example left 8 with right 5.
inline bool IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline bool PtInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline void OffsetRect(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}
// Negative amounts shrink and may invert: {0, 0, 10, 10} by -6 becomes {6, 6, 4, 4}, which is
// empty.
inline void InflateRect(RECT* r, int dx, int dy) {
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}
// false (and an empty result) when the two do not overlap.
inline bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
    // Rectangles that merely touch, one ending at 10 and the other starting there, give zero width
    // and so no overlap.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) {
        *out = {};
        return false;
    }
    *out = r;
    return true;
}
inline bool UnionRect(RECT* out, const RECT& a, const RECT& b) {
    // An empty rectangle is skipped, so an all-zero one does not stretch the result to the origin.
    if (IsRectEmpty(a)) {
        *out = b;
    } else if (IsRectEmpty(b)) {
        *out = a;
    } else {
        *out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
    }
    return !IsRectEmpty(*out);
}

constexpr int GET_X_LPARAM(LPARAM lp) {
    // The cast to short restores the sign: a low word of 0xFFFB reads as -5.
    return static_cast<short>(LOWORD(lp));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<short>(HIWORD(lp));
}
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    // Cutting each value to 16 bits keeps a negative lo from spilling into the high word.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) {
    return static_cast<short>(HIWORD(wp));
}
