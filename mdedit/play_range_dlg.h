#pragma once
// The CD changer's play range: "All discs" or "1 disc". The texts are grey
// on a changer with one slot; the cells work all the same.
#include "mdedit/play_choice_dlg.h"

class CPlayRangeDlg : public CPlayChoiceDlg {
public:
    static constexpr UINT IDD = 949;
    static constexpr UINT kApplyId = 1104;

    CPlayRangeDlg(Wnd* parent, int kind);

protected:
    int ReadSetting(int pair) override;
    void OnApply() override;
    COLORREF ChoiceColour() override;
};
