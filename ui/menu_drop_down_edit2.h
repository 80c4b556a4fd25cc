#pragma once
// A drop-down field whose items the owner appends to its popup itself (ids
// from 15100). A choice keeps the item's text as the chosen text, leaves
// the field's own text alone and tells the parent with WM_USER+11.
#include <string>

#include "ui/drop_down_field.h"

class CMenuDropDownEdit2 : public CDropDownField {
public:
    static constexpr UINT kFirstId = 15100;
    static constexpr UINT kLastId = 15199;
    CMenuDropDownEdit2() : CDropDownField(kFirstId, kLastId) {}
    std::string GetSelectedText() const { return m_chosenText; }

protected:
    void OnChoice(UINT id) override;

private:
    std::string m_chosenText;
};
