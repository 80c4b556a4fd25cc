/*
 * Drives a QProgressBar made by CreateInner; before that, positions read as 0 and a range or
 * position set is dropped, while the step is kept.
 */
#include "platform/gui/progress_ctrl.h"

#include <QProgressBar>

QWidget* ProgressCtrl::CreateInner() {
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    return m_bar;
}

void ProgressCtrl::SetRange(int lower, int upper) {
    if (m_bar) {
        m_bar->setRange(lower, upper);
    }
}

int ProgressCtrl::SetPos(int pos) {
    const int old = GetPos();
    if (m_bar) {
        m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
    }
    return old;
}

int ProgressCtrl::GetPos() const {
    return m_bar ? m_bar->value() : 0;
}

int ProgressCtrl::SetStep(int step) {
    return std::exchange(m_step, step);
}

int ProgressCtrl::StepIt() {
    // Stepping past the end wraps to the start, as the system's bar does.
    if (!m_bar) {
        return 0;
    }
    int next = GetPos() + m_step;
    // With range 0 to 100, position 95 and step 10, next is 105 and becomes 0 + 5 = 5. A negative
    // step does not wrap: SetPos clamps it at the minimum.
    if (next > m_bar->maximum()) {
        next = m_bar->minimum() + (next - m_bar->maximum());
    }
    return SetPos(next);
}
