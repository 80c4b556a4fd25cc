/*
 * The progress bar is looked up by its control id on each call and kept nowhere, so when no such
 * control is found the range and step calls do nothing and the position reads as 0.
 */
#include "timer/preset_progress_dlg.h"

#include "platform/gui/progress_ctrl.h"

namespace {

ProgressCtrl* Bar(const Dialog& dlg) {
    return dynamic_cast<ProgressCtrl*>(dlg.GetDlgItem(CPresetProgressDlg::kIdProgress));
}

}  // namespace

bool CPresetProgressDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (ProgressCtrl* bar = Bar(*this)) {
        bar->SetPos(0);
        bar->SetStep(1);
    }
    return true;
}

void CPresetProgressDlg::SetRange(int lower, int upper) {
    if (ProgressCtrl* bar = Bar(*this)) {
        bar->SetRange(lower, upper);
    }
}

void CPresetProgressDlg::StepIt() {
    if (ProgressCtrl* bar = Bar(*this)) {
        bar->StepIt();
    }
}

int CPresetProgressDlg::GetPos() const {
    const ProgressCtrl* bar = Bar(*this);
    return bar != nullptr ? bar->GetPos() : 0;
}
