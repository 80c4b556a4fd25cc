#pragma once
// A drop-down field whose items the owner appends to its popup itself (ids
// from 15200). A choice shows the part of the item before its first
// ideographic space (the whole of "全国", and the whole text when it has
// none) and tells the parent with WM_USER+10.
#include "ui/drop_down_field.h"

class CDropDownEdit : public CDropDownField {
public:
    static constexpr UINT kFirstId = 15200;
    static constexpr UINT kLastId = 15299;
    CDropDownEdit() : CDropDownField(kFirstId, kLastId) {}

protected:
    void OnChoice(UINT id) override;
};
