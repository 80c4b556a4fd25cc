#pragma once
// "TUNER PRESET MEMORY": the modeless progress box while presets are
// written into the tuner, with a status text and a progress bar that starts
// at 0 and steps by 1.
#include <string>

#include "platform/gui/dialog.h"

class CPresetProgressDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 118;
    static constexpr UINT kIdStatus = 1073;
    static constexpr UINT kIdProgress = 1074;

    CPresetProgressDlg() : Dialog(kTemplateId, nullptr) {}

    void SetRange(int lower, int upper);
    void SetStatus(const std::string& text) { SetDlgItemText(kIdStatus, text); }
    void StepIt();
    int GetPos() const;

protected:
    bool OnInitDialog() override;
};
