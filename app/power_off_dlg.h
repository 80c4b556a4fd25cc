#pragma once
// The Quit question of the main bar while a link to the system exists:
// switch the system off and quit, quit without switching off, or stay.
// Until the dialog itself is built it answers at once as "Do not shut off
// power" does, so that Quit still ends the program.
#include "platform/core/types.h"

class CPowerOffDlg {
public:
    // IDOK: quit (after "Shut off power" the system is off); IDCANCEL: stay.
    int DoModal();
};
