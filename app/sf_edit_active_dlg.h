#pragma once
// The notice at start-up when MD deck A is in S.F Edit mode: its one button
// ("Quitting", IDOK) ends the program.
#include "platform/gui/dialog.h"

class CSFEditActiveDlg : public Dialog {
public:
    static constexpr UINT kTemplateId = 121;
    explicit CSFEditActiveDlg(Wnd* parent = nullptr) : Dialog(kTemplateId, parent) {}
};
