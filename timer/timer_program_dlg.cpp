#include "timer/timer_program_dlg.h"

#include "platform/core/types.h"

int CTimerPlayDlg::DoModal() {
    (void)m_window;
    (void)m_program;
    return IDCANCEL;
}

int CTimerRecDlg::DoModal() {
    (void)m_window;
    (void)m_program;
    return IDCANCEL;
}
