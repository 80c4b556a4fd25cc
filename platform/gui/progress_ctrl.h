#pragma once
// The progress bar ("msctls_progress32").
#include "platform/gui/control.h"

class QProgressBar;

class ProgressCtrl : public Control {
public:
    void SetRange(int lower, int upper);
    int SetPos(int pos);  // returns the previous position
    int GetPos() const;
    int SetStep(int step);
    int StepIt();

protected:
    QWidget* CreateInner() override;

private:
    QProgressBar* m_bar = nullptr;
    int m_step = 10;
};
