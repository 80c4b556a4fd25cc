/*
 * Runs the port dialog through the installed interface and translates between radio buttons and
 * port numbers.
 */
#include "link/serial_port_dlg.h"

#include "link/link_ui.h"
#include "platform/core/types.h"

namespace {
// In port order, since the ids are not consecutive: index 1 holds 1015, the button of port 2.
constexpr int kRadios[] = {CSerialPortDlg::kRadioCom1, CSerialPortDlg::kRadioCom2,
                           CSerialPortDlg::kRadioCom3, CSerialPortDlg::kRadioCom4};
}

int CSerialPortDlg::DoModal() {
    ILinkUi* ui = GetLinkUi();
    return ui != nullptr ? ui->RunPortDialog(*this) : IDCANCEL;
}

int CSerialPortDlg::RadioForPort(int port) {
    return port >= 1 && port <= 4 ? kRadios[port - 1] : 0;
}

bool CSerialPortDlg::OnRadioClicked(int controlId) {
    for (int i = 0; i < 4; ++i) {
        if (kRadios[i] == controlId) {
            m_port = i + 1;
            return true;
        }
    }
    return false;
}
