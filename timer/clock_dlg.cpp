#include "timer/clock_dlg.h"

#include "platform/core/types.h"

int CClockDlg::DoModal() {
    return IDCANCEL;
}

int CDateClockDlg::DoModal() {
    return IDCANCEL;
}
