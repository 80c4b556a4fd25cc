#pragma once
// A drop-down field with items from AddItem (ids from 13100); a choice
// shows the item's text and tells nobody.
#include "ui/drop_down_field.h"

class CMenuDropDownEdit : public CDropDownField {
public:
    static constexpr UINT kFirstId = 13100;
    static constexpr UINT kLastId = 13199;
    CMenuDropDownEdit() : CDropDownField(kFirstId, kLastId) {}
    void AddItem(const std::string& text);
    // The text is not changed.
    void SetSelection(int index) { m_selection = index; }

protected:
    void OnChoice(UINT id) override;
};
