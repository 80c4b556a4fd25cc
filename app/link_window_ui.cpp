/*
 * Answers the link's requests for a message box, a monitor window and a port dialog with the GUI
 * classes that provide them.
 */
#include "app/link_window_ui.h"

#include "app/link_monitor_wnd.h"
#include "app/port_dialog.h"
#include "platform/gui/message_box.h"

int CLinkWindowUi::MessageBox(const std::string& text, UINT style) {
    return gui::MessageBox(nullptr, text, "Tessaly", style);
}

std::unique_ptr<ILinkMonitorView> CLinkWindowUi::CreateMonitorView() {
    return std::make_unique<CLinkMonitorWnd>();
}

int CLinkWindowUi::RunPortDialog(CSerialPortDlg& dialog) {
    return CPortDialog(dialog).DoModal();
}
