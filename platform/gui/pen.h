/*
 * Holds a pen's attributes as plain values with no system object behind them, so copies are
 * independent and DeleteObject just clears the valid flag.
 */
#pragma once
// A pen: style (PS_SOLID, PS_DOT, PS_NULL), width and colour.
#include "platform/gui/gui_defs.h"

class Pen {
public:
    Pen() = default;
    Pen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    bool CreatePen(int style, int width, COLORREF colour) {
        m_style = style;
        // A width below 1 becomes 1: both 0 and -3 give a pen one unit wide.
        m_width = width < 1 ? 1 : width;
        m_colour = colour;
        m_valid = true;
        return true;
    }
    void DeleteObject() { m_valid = false; }
    int Style() const { return m_style; }
    int PenWidth() const { return m_width; }
    COLORREF Colour() const { return m_colour; }
    bool IsValid() const { return m_valid; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_colour = 0;
    bool m_valid = false;
};
