#pragma once
// The reconciliation's dialogs on screen: the frequency-mismatch question
// asked modally and the preset-memory progress box shown modelessly. The
// application installs one for the station database at start-up.
#include <memory>

#include "model/station_prompts.h"
#include "timer/freq_mismatch_dlg.h"
#include "timer/preset_progress_dlg.h"

class CStationPromptsGui : public CStationPrompts {
public:
    CStationPromptsGui();
    ~CStationPromptsGui() override;

    int AskFreqMismatch(const std::string& text) override;
    void OpenProgress(int lower, int upper) override;
    void StepProgress(const std::string& text) override;
    void CloseProgress() override;

    // The box while it is shown; nullptr otherwise.
    CPresetProgressDlg* GetProgress() const { return m_progress.get(); }

private:
    std::unique_ptr<CPresetProgressDlg> m_progress;
};
