#pragma once
// The entry list of a File Media folder, shown by the display panel instead
// of the track list while the source list's current item is a folder.
#include "windows/entry_list_pane.h"

class CProgramListPane : public CEntryListPane {
public:
    CProgramListPane(int kind, Wnd* owner, int flags);
    ~CProgramListPane() override;

    // The PC-side kinds show the first title unless the second is shown;
    // the CD changer and MD take the window's name mode.
    int SetKind(int kind) override;
};
