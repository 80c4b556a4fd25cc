#pragma once
// The few places where the link needs the user interface: message boxes, the
// link monitor's window and the port dialog. The application installs the
// windowed implementation; without one, boxes go to the log and there is no
// window, so the link runs headless in tests and tools.
#include <memory>
#include <string>

#include "link/link_monitor_view.h"
#include "platform/core/message_box.h"
#include "platform/core/types.h"

class CSerialPortDlg;

// Message box styles the link uses.
enum LinkBoxStyle : UINT {
    kLinkBoxPlain = msgbox::MB_OK,  // OK, no icon
    kLinkBoxStop = msgbox::MB_OK | msgbox::MB_ICONSTOP,
};

class ILinkUi {
public:
    virtual ~ILinkUi() = default;
    // text is code-page bytes; returns the button pressed (IDOK).
    virtual int MessageBox(const std::string& text, UINT style) = 0;
    // The monitor window, not yet shown; nullptr when none can be made.
    virtual std::unique_ptr<ILinkMonitorView> CreateMonitorView() = 0;
    // Runs the port dialog modally; IDOK or IDCANCEL.
    virtual int RunPortDialog(CSerialPortDlg& dialog) = 0;
};

// Not owned; nullptr restores the headless behaviour.
void SetLinkUi(ILinkUi* ui);
ILinkUi* GetLinkUi();

// Through the installed interface, else written to the log; IDOK.
int LinkMessageBox(const std::string& text, UINT style);
