#pragma once
// The COM port dialog (template 120, "Serial Port Setting"): the message
// line and the four port buttons over a CSerialPortDlg's data.
#include "link/serial_port_dlg.h"
#include "platform/gui/dialog.h"

class CPortDialog : public Dialog {
public:
    explicit CPortDialog(CSerialPortDlg& data, Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CSerialPortDlg& m_data;
};
