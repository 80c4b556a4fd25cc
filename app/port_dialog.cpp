/*
 * Shows the message and port held by a CSerialPortDlg and passes button clicks back to it; the
 * dialog keeps only a reference, so that object must outlive it.
 */
#include "app/port_dialog.h"

CPortDialog::CPortDialog(CSerialPortDlg& data, Wnd* parent)
    : Dialog(CSerialPortDlg::kTemplateId, parent), m_data(data) {}

bool CPortDialog::OnInitDialog() {
    SetDlgItemText(CSerialPortDlg::kMessageId, m_data.m_message);
    // A result of 0 means no button for the port, and none is checked.
    if (const int radio = CSerialPortDlg::RadioForPort(m_data.m_port); radio != 0) {
        CheckDlgButton(static_cast<UINT>(radio), BST_CHECKED);
    }
    return Dialog::OnInitDialog();
}

bool CPortDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && m_data.OnRadioClicked(LOWORD(wParam))) {
        return true;
    }
    return Dialog::OnCommand(wParam, lParam);
}
