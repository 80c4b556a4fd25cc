#pragma once
// A drop-down field with two ranges of items, each field holding one: a
// choice in the first (ids 15300-15310) tells the parent with WM_USER+12
// (wParam: the index); a choice in the second (15311-15320) is kept as the
// field's choice without a message.
#include <string>

#include "ui/drop_down_field.h"

class CDropDownEdit3 : public CDropDownField {
public:
    static constexpr UINT kFirstBase = 15300;
    static constexpr UINT kFirstLast = 15310;
    static constexpr UINT kSecondBase = 15311;
    static constexpr UINT kSecondLast = 15320;
    CDropDownEdit3() : CDropDownField(kFirstBase, kSecondLast) {}

    // Greyed unless enabled is 1.
    void AddItem(const std::string& text, UINT idBase, int enabled);
    // The second-range choice: index + 1, 0 for none.
    int GetChoice() const { return m_secondChoice; }
    void SetChoice(int value) { m_secondChoice = value; }
    int GetFirstChoice() const { return m_firstChoice; }
    void SetFirstChoice(int value) { m_firstChoice = value; }
    const std::string& GetChosenText() const { return m_chosenText; }

protected:
    void OnChoice(UINT id) override;

private:
    int m_firstChoice = 0;
    int m_secondChoice = 0;
    std::string m_chosenText;
};
