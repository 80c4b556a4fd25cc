#pragma once
// The clock-setting dialogs of the timer unit: the weekday clock and the
// calendar (date) clock. The main bar runs one modally on its stack and
// relies only on the result. Until they are built they set nothing and
// answer IDCANCEL.
class CClockDlg {
public:
    int DoModal();
};

class CDateClockDlg {
public:
    int DoModal();
};
