#pragma once
// The File Media view's tree of albums and folders. Its rows come with the
// tree itself; until then it offers the operations that the window calls.
#include "ui/item_pane.h"

class CFileMediaTree : public CItemPane {
public:
    using CItemPane::CItemPane;

    // Selects the item of a record.
    virtual void SelectItemById(int record) { (void)record; }
    virtual void Rebuild() {}
};
