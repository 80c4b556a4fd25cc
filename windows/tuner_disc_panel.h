#pragma once
// The display panel of a tuner window: its preset and band lists and the
// preset's URL. The panes come with the tuner display panel itself; until
// then it keeps the list rectangle that the window's hit test uses.
#include "windows/disc_panel.h"

class CTunerDiscPanel : public CDiscPanel {
public:
    CTunerDiscPanel(int kind, Wnd* owner, int flags);
    ~CTunerDiscPanel() override;

    // The preset and band lists come with the tuner display panel.
    void CreatePanes() override {}
    void SetRect(int left, int top, int right, int bottom) override;
    // kPartList in the lists' rectangle, else 2048.
    int HitTest(int x, int y) override;
    // The window's double click on the band list.
    void RelayClick(UINT flags, int x, int y);
    // The preset list drops its selection.
    void ResetPresetSelection();
    // The preset list; none until the tuner display panel makes it.
    CListPane* GetPresetList() const { return nullptr; }

    static constexpr int kPartOutside = 2048;
};
