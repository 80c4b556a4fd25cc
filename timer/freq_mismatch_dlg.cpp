/*
 * Asks one question with four possible answers and leaves the choice in m_answer. The buttons,
 * OnOK and the end message all go through Answer, which stores the value, gives up the
 * active-dialog registration made in OnInitDialog and ends the dialog.
 */
#include "timer/freq_mismatch_dlg.h"

#include "model/station_prompts.h"
#include "ui/ui_app.h"

namespace {

constexpr UINT kMsgEndDialog = WM_USER + 15;

}  // namespace

bool CFreqMismatchDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemText(kIdText, m_text);
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
    }
    return true;
}

void CFreqMismatchDlg::Answer(int answer, int result) {
    m_answer = answer;
    if (CUiApp* app = GetUiApp(); app != nullptr && app->GetActiveDialog() == this) {
        app->SetActiveDialog(nullptr);
    }
    EndDialog(result);
}

bool CFreqMismatchDlg::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != BN_CLICKED) {
        return false;
    }
    // Every answer ends the dialog with IDOK; the caller reads which.
    switch (LOWORD(wParam)) {
        case kIdYes:
            Answer(kAnswerYes, IDOK);
            return true;
        case kIdNo:
            Answer(kAnswerNo, IDOK);
            return true;
        case kIdAllComponent:
            Answer(kAnswerAllComponent, IDOK);
            return true;
        case IDCANCEL:
            // Closed: the last answer stays.
            Answer(m_answer, IDCANCEL);
            return true;
        default:
            return false;
    }
}

// IDOK has no case in OnCommand; it is the fourth answer and is given here.
void CFreqMismatchDlg::OnOK() {
    Answer(kAnswerAllPc, IDOK);
}

LRESULT CFreqMismatchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Ends the dialog without a choice: m_answer keeps its value, which is -1 if nothing was
    // answered yet.
    if (message == kMsgEndDialog) {
        Answer(m_answer, IDCANCEL);
        return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
