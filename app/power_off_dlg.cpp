#include "app/power_off_dlg.h"

#include "platform/core/types.h"

int CPowerOffDlg::DoModal() {
    return IDOK;
}
