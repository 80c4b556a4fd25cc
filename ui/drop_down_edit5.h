#pragma once
// The MD recording-mode field: items from AddItem (ids from 14300); a
// choice shows the item's text and takes the recording mode it names
// ("LP2" 1, "MONO" 2, "LP4" 3, anything else 0).
#include "ui/drop_down_field.h"

class CDropDownEdit5 : public CDropDownField {
public:
    static constexpr UINT kFirstId = 14300;
    static constexpr UINT kLastId = 14399;
    CDropDownEdit5() : CDropDownField(kFirstId, kLastId) {}
    void AddItem(const std::string& text);
    // The counter is reset apart, with ResetItemCount.
    void ClearItems() { DeleteItems(kFirstId, kLastId); }
    // The text is not changed.
    void SetRecMode(int mode) { m_recMode = mode; }
    int GetRecMode() const { return m_recMode; }
    static int RecModeOfText(const std::string& text);

protected:
    void OnChoice(UINT id) override;

private:
    int m_recMode = 0;
};
