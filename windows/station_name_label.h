#pragma once
// The tuner panel's small label that shows the station text of the preset
// the tuner is on, white on blue-grey.
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CStationNameLabel : public CComponentPane {
public:
    static constexpr COLORREF kBackground = RGB(0x7C, 0x84, 0xAC);
    static constexpr COLORREF kText = RGB(0xFF, 0xFF, 0xFF);

    CStationNameLabel(int kind, Wnd* owner, int flags);
    ~CStationNameLabel() override;

    void Draw(Dc* dc) override;
    // The pane and, from it, the text rectangle.
    void SetRect(int left, int top, int right, int bottom);
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetTextRect() const { return m_textRect; }

private:
    // Empty: the text is drawn in the font the device context holds.
    Font m_font;
    RECT m_rect{};
    RECT m_textRect{};
};
