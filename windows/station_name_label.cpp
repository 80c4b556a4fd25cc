/*
 * Paints one line of station text over a solid background, in a rectangle inset from the pane.
 * SetRect has to run before Draw, since the text rectangle is empty until then.
 */
#include "windows/station_name_label.h"

#include <string>

#include "model/station_database.h"
#include "platform/gui/dc.h"
#include "platform/gui/gui_defs.h"

CStationNameLabel::CStationNameLabel(int kind, Wnd* owner, int flags)
    : CComponentPane(kind, owner, flags) {}

CStationNameLabel::~CStationNameLabel() = default;

void CStationNameLabel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // The text area is 17 pixels high whatever the value of bottom: SetRect(0, 0, 200, 40) gives
    // {16, 11, 176, 28}.
    m_textRect = {left + 16, top + 11, right - 24, top + 28};
}

void CStationNameLabel::Draw(Dc* dc) {
    if (dc == nullptr) {
        return;
    }
    Font* oldFont = m_font.IsValid() ? dc->SelectObject(&m_font) : nullptr;
    dc->FillSolidRect(m_textRect, kBackground);
    // Without a tuner unit the background is still filled, which wipes the last name.
    if (GetTunerUnit() != nullptr) {
        std::string name;
        if (CStationDatabase* stations = GetStationDatabase()) {
            stations->GetCurrentStationName(name);
        }
        const COLORREF oldText = dc->SetTextColor(kText);
        const COLORREF oldBack = dc->SetBkColor(kBackground);
        RECT r = m_textRect;
        dc->DrawText(name, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        dc->SetBkColor(oldBack);
        dc->SetTextColor(oldText);
    }
    if (oldFont != nullptr) {
        dc->SelectObject(oldFont);
    }
}
