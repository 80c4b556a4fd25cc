#pragma once
// The question at start-up when MD deck A is recording: "Quitting" (IDOK)
// ends the program, "Starting up the program" (IDCANCEL) stops the deck.
#include "platform/gui/dialog.h"

class CRecordingStartDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 119;
    explicit CRecordingStartDlg(Wnd* parent = nullptr) : Dialog(kTemplateId, parent) {}
};
