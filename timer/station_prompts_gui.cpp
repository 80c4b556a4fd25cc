/*
 * Runs the mismatch question as a blocking modal dialog and owns at most one modeless progress
 * box, which lives from OpenProgress until CloseProgress or the destructor.
 */
#include "timer/station_prompts_gui.h"

CStationPromptsGui::CStationPromptsGui() = default;

CStationPromptsGui::~CStationPromptsGui() {
    CloseProgress();
}

int CStationPromptsGui::AskFreqMismatch(const std::string& text) {
    CFreqMismatchDlg dlg;
    dlg.m_text = text;
    // A question closed without a choice is no answer, not the one before.
    return dlg.DoModal() == IDCANCEL ? kAnswerNone : dlg.m_answer;
}

void CStationPromptsGui::OpenProgress(int lower, int upper) {
    CloseProgress();
    m_progress = std::make_unique<CPresetProgressDlg>();
    if (!m_progress->CreateModeless(nullptr)) {
        // A box that failed to open is dropped, so later steps find a null pointer and do nothing.
        m_progress.reset();
        return;
    }
    m_progress->SetRange(lower, upper);
    m_progress->ShowWindow(SW_SHOW);
    m_progress->UpdateWindow();
}

void CStationPromptsGui::StepProgress(const std::string& text) {
    if (m_progress) {
        m_progress->SetStatus(text);
        m_progress->StepIt();
    }
}

void CStationPromptsGui::CloseProgress() {
    if (m_progress) {
        m_progress->DestroyWindow();
        m_progress.reset();
    }
}
