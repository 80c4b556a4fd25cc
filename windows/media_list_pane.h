#pragma once
// The Disc Library's media list: the databases with their folders and
// discs. Its rows come with the media list itself; until then it offers
// the operations that the window calls.
#include "ui/item_pane.h"

class CMediaListPane : public CItemPane {
public:
    using CItemPane::CItemPane;

    int GetNameMode() const { return m_nameMode; }
    // 0x40000 the first titles, 0x80000 the second.
    virtual void SetNameMode(int mode) { m_nameMode = mode; }
    // Rebuilds the rows after database entries went.
    virtual void Refill() {}

private:
    int m_nameMode = 0x80000;
};
