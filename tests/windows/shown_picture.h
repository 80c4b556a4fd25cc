#pragma once
// Whether what a window shows of a part is what drawing the part now gives:
// a part that was drawn while the system stood elsewhere and was not drawn
// again since shows a picture of the past.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QImage>

#include "app/orvalis_view.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/wnd.h"
#include "windows/component_list.h"

namespace wintest {

inline bool ShowsWhatItDraws(Wnd* window, const RECT& part, const std::function<void(Dc*)>& draw) {
    const QRect area(part.left, part.top, part.right - part.left, part.bottom - part.top);
    const QImage shown = window->BackBuffer().copy(area);
    {
        ClientDc dc(window);
        draw(&dc);
    }
    return window->BackBuffer().copy(area) == shown;
}

// The main bar's input, disc and track fields.
inline bool BarShownAsDrawn(COrvalisView* bar) {
    RECT fields = bar->GetPartRect(COrvalisView::kPartInput);
    UnionRect(&fields, fields, bar->GetPartRect(COrvalisView::kPartDisc));
    UnionRect(&fields, fields, bar->GetPartRect(COrvalisView::kPartTrack));
    return ShowsWhatItDraws(bar, fields, [bar](Dc* dc) { bar->DrawParts(dc); });
}

// Every row of the tree whose text begins with prefix ("MD"): among them
// the current disc's mark.
inline bool TreeRowsShownAsDrawn(Wnd* owner, CComponentList* tree, const std::string& prefix) {
    bool fresh = true;
    for (int item = 1; item <= tree->GetCount(); ++item) {
        const ListItem* it = tree->GetItem(item);
        if (it == nullptr || it->row == 0 || tree->GetItemText(item).rfind(prefix, 0) != 0) {
            continue;
        }
        RECT r{};
        tree->GetRowRect(it->row, &r);
        const int row = it->row;
        const bool same = ShowsWhatItDraws(owner, r, [&](Dc* dc) { tree->DrawRow(row, dc, &r); });
        EXPECT_TRUE(same) << tree->GetItemText(item);
        fresh = fresh && same;
    }
    return fresh;
}

}  // namespace wintest
