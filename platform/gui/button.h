#pragma once
// Push, default push, check box, radio button and group box ("BUTTON").
#include "platform/gui/control.h"

class QAbstractButton;

class Button : public Control {
public:
    int GetCheck() const;
    void SetCheck(int check);
    // BS_DEFPUSHBUTTON or BS_PUSHBUTTON: the look of the default button.
    void SetButtonStyle(DWORD style);
    bool IsDefault() const { return (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
    bool IsRadio() const;
    bool IsGroupStart() const { return GetStyle() & WS_GROUP; }
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    // Presses the button as a click would.
    void Click();

protected:
    QWidget* CreateInner() override;
    UINT CtlColorMessage() const override { return WM_CTLCOLORBTN; }

private:
    // The kind lives in the style bits only, so a style change cannot leave
    // a second copy behind.
    DWORD Kind() const { return GetStyle() & BS_TYPEMASK; }

    QAbstractButton* m_button = nullptr;
};
