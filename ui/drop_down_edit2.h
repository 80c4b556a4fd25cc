#pragma once
// A drop-down field with items from AddItem (ids from 14200); a choice
// shows the item's text and tells the parent with WM_USER+7 (wParam: the
// item's index).
#include "ui/drop_down_field.h"

class CDropDownEdit2 : public CDropDownField {
public:
    static constexpr UINT kFirstId = 14200;
    static constexpr UINT kLastId = 14299;
    CDropDownEdit2() : CDropDownField(kFirstId, kLastId) {}
    void AddItem(const std::string& text);

protected:
    void OnChoice(UINT id) override;
};
