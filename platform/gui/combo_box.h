#pragma once
// The combo box ("COMBOBOX"): a drop-down list, or an edit with a list.
#include <string>

#include "platform/gui/control.h"

class QComboBox;

constexpr int CB_ERR = -1;

class ComboBox : public Control {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // no notification, as on the system
    std::string GetLBText(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

protected:
    QWidget* CreateInner() override;

private:
    QComboBox* m_combo = nullptr;
    bool m_quiet = false;
};
