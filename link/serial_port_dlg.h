#pragma once
// The COM port choice: a message line and four radio buttons. The window is
// the GUI layer's (template 120); this holds what it shows and returns.
#include <string>

class CSerialPortDlg {
public:
    static constexpr int kTemplateId = 120;
    static constexpr int kMessageId = 1023;
    static constexpr int kRadioCom1 = 1012;
    static constexpr int kRadioCom2 = 1015;
    static constexpr int kRadioCom3 = 1016;
    static constexpr int kRadioCom4 = 1017;

    CSerialPortDlg() = default;
    virtual ~CSerialPortDlg() = default;

    // Runs the dialog modally through the link's user interface; IDOK or
    // IDCANCEL (IDCANCEL without one).
    int DoModal();

    // The radio button that shows a port (1 to 4), 0 for any other port.
    static int RadioForPort(int port);
    // A click on a radio button: sets the port; false for other controls.
    bool OnRadioClicked(int controlId);

    std::string m_message;  // code-page text for control 1023
    int m_port = 1;
};
