#pragma once
// The question "The frequency setting of the PC and the component do not
// match." for one preset: Yes writes the PC's frequency into the tuner, No
// clears the PC's preset, "All Component data" and "All PC data" answer it
// for every further preset. The caller sets the text before each run and
// reads the answer after it; the answer stays from one run to the next.
#include <string>

#include "platform/gui/dialog.h"

class CFreqMismatchDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 101;
    static constexpr UINT kIdText = 1004;
    static constexpr UINT kIdYes = 1001;
    static constexpr UINT kIdNo = 1002;
    static constexpr UINT kIdAllComponent = 1003;  // IDOK is "All PC data"

    CFreqMismatchDlg() : Dialog(kTemplateId, nullptr) {}

    // FreqMismatchAnswer; -1 until the first answer.
    int m_answer = -1;
    // The question (code-page bytes), shown in control 1004.
    std::string m_text;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Answer(int answer, int result);
};
