#pragma once
// The list box ("LISTBOX"), sorted or not, with a data word per item.
#include <string>

#include "platform/gui/control.h"

class QListWidget;

constexpr int LB_ERR = -1;

class ListBox : public Control {
public:
    // The index the string went to (its sorted place with LBS_SORT).
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; no notification, as on the system
    std::string GetText(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    int FindStringExact(int after, const std::string& text) const;

protected:
    QWidget* CreateInner() override;
    UINT CtlColorMessage() const override { return WM_CTLCOLORLISTBOX; }

private:
    QListWidget* m_list = nullptr;
    bool m_quiet = false;
};
