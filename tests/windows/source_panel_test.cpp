// The source panel offscreen, without a system: its rectangles from the
// owner's rectangle and the column offset, and which tabs each side has.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "windows/component_list.h"
#include "windows/source_panel.h"

namespace {

struct Host : Wnd {
    Host() { Create(nullptr, {0, 0, 500, 405}, WS_POPUP | WS_VISIBLE); }
    ~Host() override { DestroyWindow(); }
};

TEST(SourcePanel, EveryRectangleFollowsTheLeftTheBottomAndTheColumnOffset) {
    struct Case {
        int left;
        int offset;
        RECT panel, shadow, title, separator, label, arrow, list, frame;
        RECT tabs[3];
    };
    const Case cases[] = {
        {0, 0, {0, 24, 109, 375}, {0, 24, 113, 381}, {3, 82, 105, 100}, {3, 330, 105, 338},
         {8, 358, 88, 370}, {90, 358, 102, 372}, {27, 103, 98, 328}, {23, 100, 103, 330},
         {{7, 100, 23, 144}, {7, 145, 23, 189}, {7, 190, 23, 262}}},
        // The offset widens the column; the heights stay.
        {0, 40, {0, 24, 149, 375}, {0, 24, 153, 381}, {3, 82, 145, 100}, {3, 330, 145, 338},
         {8, 358, 128, 370}, {130, 358, 142, 372}, {27, 103, 138, 328}, {23, 100, 143, 330},
         {{7, 100, 23, 144}, {7, 145, 23, 189}, {7, 190, 23, 262}}},
        // The dubbing target side's column starts right of the middle.
        {279, 0, {279, 24, 388, 375}, {279, 24, 392, 381}, {282, 82, 384, 100},
         {282, 330, 384, 338}, {287, 358, 367, 370}, {369, 358, 381, 372}, {306, 103, 377, 328},
         {302, 100, 382, 330},
         {{286, 100, 302, 144}, {286, 145, 302, 189}, {286, 190, 302, 262}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.offset);
        Host host;
        CSourcePanel panel(0, &host, 0x104);
        panel.SetPaneOption(c.offset);
        panel.Layout(c.left, 0, 500, 405);
        EXPECT_EQ(panel.GetRect(), c.panel);
        EXPECT_EQ(panel.GetShadowRect(), c.shadow);
        EXPECT_EQ(panel.GetTitleBoxRect(), c.title);
        EXPECT_EQ(panel.GetSeparatorRect(), c.separator);
        EXPECT_EQ(panel.GetRepeatLabelRect(), c.label);
        EXPECT_EQ(panel.GetRepeatArrowRect(), c.arrow);
        ASSERT_NE(panel.GetShownList(), nullptr);
        EXPECT_EQ(panel.GetShownList()->GetPaneRect(), c.list);
        EXPECT_EQ(panel.GetComponentList()->GetPaneOption(), c.offset);
        EXPECT_EQ(panel.GetListFrameRect(), c.frame);
        for (int i = 0; i < CSourcePanel::kTabCount; ++i) {
            EXPECT_EQ(panel.GetTabRect(i), c.tabs[i]) << i;
        }
    }
}

TEST(SourcePanel, EachSideHasItsTabs) {
    struct Case {
        int flags;
        bool tabs[3];
    };
    const Case cases[] = {
        {0x104, {true, true, true}},     // the single window
        {0x10204, {true, true, false}},  // the dubbing source side: no Disc Library
        {0x20204, {true, false, false}}, // the dubbing target side: Media only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Host host;
        CSourcePanel panel(0, &host, c.flags);
        for (int i = 0; i < CSourcePanel::kTabCount; ++i) {
            EXPECT_EQ(panel.HasTab(i) != FALSE, c.tabs[i]) << i;
        }
    }
}

}  // namespace
