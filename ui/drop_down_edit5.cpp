/*
 * Fills the popup under consecutive ids and takes the recording mode from the chosen item's text,
 * not from its position.
 */
#include "ui/drop_down_edit5.h"

void CDropDownEdit5::AddItem(const std::string& text) {
    AppendItem(kFirstId + static_cast<UINT>(m_itemCount), text);
    ++m_itemCount;
}

// The match is exact and case-sensitive: "lp2" gives 0.
int CDropDownEdit5::RecModeOfText(const std::string& text) {
    if (text == "MONO") {
        return 2;
    }
    if (text == "LP2") {
        return 1;
    }
    if (text == "LP4") {
        return 3;
    }
    return 0;
}

void CDropDownEdit5::OnChoice(UINT id) {
    m_selection = static_cast<int>(id - kFirstId);
    const std::string text = ItemText(id);
    SetText(text);
    m_recMode = RecModeOfText(text);
}
