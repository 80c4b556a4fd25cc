#pragma once
// The link's user interface on the GUI layer: message boxes, the link
// monitor window and the port dialog. The application installs one at
// start-up (SetLinkUi) and removes it at exit.
#include "link/link_ui.h"

class CLinkWindowUi : public ILinkUi {
public:
    int MessageBox(const std::string& text, UINT style) override;
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override;
    int RunPortDialog(CSerialPortDlg& dialog) override;
};
