#pragma once
// The entry list of a File Media folder, shown by the display panel instead
// of the track list while the source list's current item is a folder: one
// row per album or folder under it.
#include "windows/entry_list_pane.h"

class CProgramListPane : public CEntryListPane {
public:
    CProgramListPane(int kind, Wnd* owner, int flags);
    ~CProgramListPane() override;

    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void OnPlayStateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // The PC-side kinds show the first title unless the second is shown;
    // the CD changer and MD take the window's name mode.
    int SetKind(int kind) override;
    void Rebind(int disc, BOOL redraw) override;
    void CycleNameMode() override;
    // File Media: the entries under the source list's current item; other
    // kinds grow to the component's slots.
    void UpdateRowCount() override;

protected:
    // The File Media entries have one title: the editor walks row by row.
    BOOL WalksByRow() const override { return m_nameMode != kNameBoth || IsFiles(); }
};
