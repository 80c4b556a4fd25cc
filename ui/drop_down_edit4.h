#pragma once
// A drop-down field with items from AddItem (ids from 14100); a choice
// shows the item's text and tells the parent with WM_USER+8.
#include "ui/drop_down_field.h"

class CDropDownEdit4 : public CDropDownField {
public:
    static constexpr UINT kFirstId = 14100;
    static constexpr UINT kLastId = 14199;
    CDropDownEdit4() : CDropDownField(kFirstId, kLastId) {}
    void AddItem(const std::string& text);

protected:
    void OnChoice(UINT id) override;
};
