#pragma once
// The display panel of the Disc Library view: the stored discs and albums
// of one medium with their tracks. Its panes come with the Disc Library
// panel itself; until then it lays out as a display panel.
#include "windows/disc_panel.h"

class CDbItemPane;

class CDiscTrackPanel : public CDiscPanel {
public:
    // selection: the source panel's media-list selection at creation.
    CDiscTrackPanel(int kind, Wnd* owner, int flags, int selection);
    ~CDiscTrackPanel() override;

    // The stored discs' lists come with the Disc Library panel.
    void CreatePanes() override {}

    int GetInitialSelection() const { return m_selection; }
    // The database item pane; none until the Disc Library panel makes it.
    CDbItemPane* GetDbItemPane() const { return nullptr; }

private:
    int m_selection;
};
