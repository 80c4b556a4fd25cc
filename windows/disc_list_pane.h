#pragma once
// The list of a changer's disc slots, and in the File Media window of the
// top-level entries; shown by the display panel instead of the track list
// while the source list's current item is a component with rows under it.
// It covers the caption row.
#include "windows/entry_list_pane.h"

class CDiscListPane : public CEntryListPane {
public:
    CDiscListPane(int kind, Wnd* owner, int flags);
    ~CDiscListPane() override;

    // Switches to the first title, then to the kind.
    int SetKind(int kind) override;

protected:
    // The File Media disc list keeps its mode outside the Disc Library.
    BOOL TakesNameMode() const override;
};
