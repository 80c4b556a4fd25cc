/*
 * Holds a colour and two flags, one for a brush that paints nothing and one for a brush that
 * exists; no system object stands behind it.
 */
#pragma once
// A solid brush, or the hollow brush that paints nothing.
#include "platform/gui/gui_defs.h"

class Brush {
public:
    Brush() = default;
    explicit Brush(COLORREF colour) { CreateSolidBrush(colour); }
    bool CreateSolidBrush(COLORREF colour) {
        m_colour = colour;
        m_hollow = false;
        m_valid = true;
        return true;
    }
    static Brush Hollow() {
        Brush b;
        b.m_hollow = true;
        b.m_valid = true;
        return b;
    }
    // Only the valid flag goes; Colour and IsHollow still answer as before.
    void DeleteObject() { m_valid = false; }
    COLORREF Colour() const { return m_colour; }
    bool IsHollow() const { return m_hollow; }
    bool IsValid() const { return m_valid; }

private:
    COLORREF m_colour = 0xFFFFFF;
    bool m_hollow = false;
    bool m_valid = false;
};
