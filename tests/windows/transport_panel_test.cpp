// The transport panel offscreen, without a link: which of the 39 buttons
// each window layout and target-side page shows, the tooltip texts by tool
// id (and the ids that are not the panel's), and where the rows stand.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/update_hint.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/wnd.h"
#include "tests/windows/panel_rig.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"

namespace {

// Collects the codes from 0 to kButtonCount - 1 that the panel reports as shown. Comparing whole
// sets makes a case fail on an extra button as well as on a missing one.
std::set<int> Shown(const CTransportPanel& panel) {
    std::set<int> shown;
    for (int c = 0; c < CTransportPanel::kButtonCount; ++c) {
        if (panel.IsButtonShown(c)) {
            shown.insert(c);
        }
    }
    return shown;
}

// Both ends are included, and more is taken by value as the set to add to: Range(0, 8, {32, 37,
// 38}) gives twelve codes. With first above last the result is just more.
std::set<int> Range(int first, int last, std::set<int> more = {}) {
    for (int c = first; c <= last; ++c) {
        more.insert(c);
    }
    return more;
}

TEST(TransportPanelTable, EachLayoutAndPageShowsItsButtons) {
    struct Case {
        const char* name;
        int kind;
        int flags;
        int page;
        int column;
        std::set<int> shown;
    };
    // The two target rows differ only in the page, so they pin what SetRecordingPage switches: 23,
    // 24, 26 and 27 show on page 1 only, 25, 28 and 30 on page 0 only. Kind 0 appears with flags
    // 0x104 and 0x101 to show that the flags alone move the column from 1 to 4.
    const Case cases[] = {
        {"MD single window", 1, 0x104, 1, 0, Range(0, 17, {32, 33, 37, 38})},
        {"CD single window", 0, 0x104, 1, 1, Range(0, 8, {32, 37, 38})},
        {"PC CD-ROM single window", 9, 0x104, 1, 1, Range(0, 8, {32, 37, 38})},
        {"File Media", 10, 0x104, 1, 3, Range(2, 8, {18, 31, 32, 34, 35, 36, 37})},
        {"Disc Library", 0, 0x101, 1, 4, {17, 31, 32, 33, 37}},
        {"other kind", 3, 0x104, 1, 2, {32, 37}},
        {"tuner", 2, 0x104, 1, 2, {}},
        {"dubbing source side", 0, 0x10204, 1, 1, Range(0, 8, {32, 37, 38})},
        {"target, synchro page", 1, 0x20204, 1, 5,
         Range(0, 8, {17, 19, 20, 21, 23, 24, 26, 27, 29, 37})},
        {"target, manual page", 1, 0x20204, 0, 5,
         Range(0, 8, {17, 19, 20, 21, 25, 28, 29, 30, 37})},
    };
    Wnd owner;
    owner.Create(nullptr, {0, 0, 500, 405}, WS_POPUP);
    for (const Case& c : cases) {
        // A new panel for each case, so no page or layout carries over from the row before.
        CTransportPanel panel(c.kind, &owner, c.flags);
        panel.Create();
        panel.SetRecordingPage(static_cast<BYTE>(c.page));
        EXPECT_EQ(panel.GetLayoutColumn(), c.column) << c.name;
        EXPECT_EQ(Shown(panel), c.shown) << c.name;
    }
}

TEST(TransportPanelTable, ToolTextsByToolIdOnEachSide) {
    Wnd owner;
    owner.Create(nullptr, {0, 0, 500, 405}, WS_POPUP);
    CTransportPanel single(1, &owner, 0x104);
    // Same kind as single, so only the flags move the ids: single answers to code + 1 (1 to 39),
    // target to code + 101 (101 to 139). Code 26 is therefore id 127 on the target. Neither panel
    // is created first; the texts must come without that.
    CTransportPanel target(1, &owner, 0x20204);
    struct Case {
        CTransportPanel* panel;
        UINT id;
        const char* text;  // null: not the panel's, the text stays
    };
    const Case cases[] = {
        {&single, 1, "Reload button"},
        {&single, 9, "Fast-forward button"},
        {&single, 10, "Undo button"},
        {&single, 19, "Registration cancellation button"},
        {&single, 30, "Disc property button"},
        {&single, 39, "Play mode button"},
        {&single, 0, nullptr},
        {&single, 40, nullptr},
        {&single, 101, nullptr},
        {&single, 200, nullptr},
        {&target, 101, "Reload button"},
        {&target, 121, "Synchro button"},
        {&target, 127, "High Speed"},
        {&target, 139, "Play mode button"},
        {&target, 1, nullptr},
        {&target, 100, nullptr},
        {&target, 140, nullptr},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a refused id can be seen to leave the caller's text untouched.
        std::string text = "kept";
        const bool answered = c.panel->GetToolText(c.id, text);
        EXPECT_EQ(answered, c.text != nullptr) << c.id;
        EXPECT_EQ(text, c.text != nullptr ? std::string(c.text) : std::string("kept")) << c.id;
    }
    // Each code's tooltip is its string-table entry.
    for (int code = 0; code < CTransportPanel::kButtonCount; ++code) {
        std::string text;
        ASSERT_TRUE(single.GetToolText(static_cast<UINT>(code + 1), text));
        EXPECT_EQ(text, res::LoadString(CTransportPanel::kButtons[code].tooltip)) << code;
        // Needed beside the comparison above, which two empty strings would pass.
        EXPECT_FALSE(text.empty()) << code;
    }
}

TEST(TransportPanelTable, AViewModeHintChangesTheLayout) {
    Wnd owner;
    owner.Create(nullptr, {0, 0, 500, 405}, WS_POPUP);
    CTransportPanel panel(0, &owner, 0x104);
    panel.Create();
    struct Case {
        LPARAM lHint;
        int code;
        int value;
        int column;
    };
    // The order matters: all rows go to the one panel, and each expected column builds on the row
    // before. The panel starts in column 1 and the first row moves it to 4. The second row carries
    // value 0, which would bring back column 1 if it were taken, so a column still at 4 proves it
    // was ignored.
    const Case cases[] = {
        {1, 100, 2, 4},  // Disc Library
        {0, 100, 0, 4},  // not a hint from the device objects: kept
        {1, 7, 0, 4},    // another hint: kept
        {1, 100, 0, 1},  // back to the component view
    };
    for (const Case& c : cases) {
        CUpdateHint hint;
        hint.code = c.code;
        hint.value = c.value;
        panel.OnHint(nullptr, c.lHint, &hint);
        EXPECT_EQ(panel.GetLayoutColumn(), c.column) << c.code << " " << c.value;
    }
    // The same set as a CD single window that never left its layout, so the buttons came back
    // along with the column.
    EXPECT_EQ(Shown(panel), Range(0, 8, {32, 37, 38}));
}

TEST(TransportPanelLayout, TheRowsStandByTheSourcePanelAndTheWindowEdges) {
    panelrig::Rig rig(1);
    CTransportPanel* panel = rig.view->GetTransportPanel();
    ASSERT_NE(panel, nullptr);
    const RECT source = rig.view->GetSourcePanel()->GetRect();
    const RECT side = rig.view->GetSideRect();
    // Gives the top left corner of a button, in the same coordinates as the two rectangles above.
    auto at = [&](int code) {
        const RECT r = panel->GetButton(code).GetRect();
        return POINT{r.left, r.top};
    };
    // The top row from the source panel's left, 28 apart.
    for (int c = 0; c <= 8; ++c) {
        EXPECT_EQ(at(c).x, source.left + 15 + 28 * c) << c;
        EXPECT_EQ(at(c).y, side.top + 5) << c;
    }
    // The edit row right-aligned 25 pixels from the right, ERASE rightmost.
    EXPECT_EQ(at(17).x, side.right - 23 - 25);
    // Codes 9 to 17 are nine buttons 23 wide: 9 starts at side.right - 232 and 17 at side.right -
    // 48, eight steps of 23 apart.
    EXPECT_EQ(at(9).x, side.right - 9 * 23 - 25);
    EXPECT_EQ(at(9).y, side.bottom - 26);
    EXPECT_EQ(at(32).x, source.right - 25);
    EXPECT_EQ(at(33).x, source.right - 50);
    // Measured from the side's bottom, while 33 takes its x from the source panel's right; code 38
    // below takes its y from the source panel's bottom instead.
    EXPECT_EQ(at(33).y, side.bottom - 24);
    EXPECT_EQ(at(37).x, source.left + 78);
    EXPECT_EQ(at(38).y, source.bottom - 37);
}

}  // namespace
