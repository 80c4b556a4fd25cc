#pragma once
// The program dialogs of the timer window: a play program (1 to 3) and a
// record program (4 to 8). The window runs one modally for the selected row
// and does not use its result. Until they are built they send nothing and
// answer IDCANCEL.
class CTimerWin;

class CTimerPlayDlg {
public:
    CTimerPlayDlg(CTimerWin* window, int program) : m_window(window), m_program(program) {}
    int DoModal();

private:
    CTimerWin* m_window;
    int m_program;
};

class CTimerRecDlg {
public:
    CTimerRecDlg(CTimerWin* window, int program) : m_window(window), m_program(program) {}
    int DoModal();

private:
    CTimerWin* m_window;
    int m_program;
};
