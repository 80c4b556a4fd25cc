// The display panel offscreen, without a link: its areas and boxes in the
// single window, on the dubbing source side and with the splitter moved;
// the list it shows for the source list's item; the name modes after
// creation and after a reset; the hints each pane is given; the menus'
// greyed and checked items; and a tile that cannot step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/disc_record.h"
#include "model/update_hint.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/dc.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "platform/gui/tool_tip.h"
#include "tests/windows/panel_rig.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "windows/caption_pane.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/program_list_pane.h"
#include "windows/window_rect.h"

namespace {

using panelrig::Rig;
using panelrig::TestSourceList;

TEST(DiscPanelLayout, AreasAndBoxesFollowTheRectangleAndTheSplitter) {
    struct Case {
        const char* name;
        int flags;
        RECT rect;
        int offset;
        RECT display, shadow, header, lower, foot, upper, list, discs, caption, time, button, text;
    };
    const Case cases[] = {
        {"single",
         0x104,
         {0, 0, 500, 405},
         0,
         {113, 24, 499, 374},
         {113, 24, 499, 380},
         {116, 83, 492, 100},
         {116, 350, 492, 367},
         {116, 328, 492, 336},
         {116, 54, 492, 62},
         {121, 101, 489, 336},
         {121, 44, 489, 336},
         {118, 44, 494, 75},
         {118, 336, 494, 364},
         {479, 32, 490, 42},
         {395, 31, 477, 42}},
        {"dubbing source",
         0x10204,
         {0, 0, 364, 405},
         0,
         {113, 24, 363, 374},
         {113, 24, 363, 380},
         {116, 83, 356, 100},
         {116, 350, 356, 367},
         {116, 328, 356, 336},
         {116, 54, 356, 62},
         {121, 101, 353, 336},
         {121, 44, 353, 336},
         {118, 44, 358, 75},
         {118, 336, 358, 364},
         {343, 32, 354, 42},
         {259, 31, 341, 42}},
        {"splitter moved",
         0x104,
         {0, 0, 500, 373},
         40,
         {153, 24, 499, 342},
         {153, 24, 499, 348},
         {156, 83, 492, 100},
         {156, 318, 492, 335},
         {156, 296, 492, 304},
         {156, 54, 492, 62},
         {161, 101, 489, 304},
         {161, 44, 489, 304},
         {158, 44, 494, 75},
         {158, 304, 494, 332},
         {479, 32, 490, 42},
         {395, 31, 477, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(0, c.flags);
        CDiscPanel panel(0, rig.view, c.flags);
        panel.CreatePanes();
        panel.SetSplitterOffset(c.offset);
        panel.SetRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        panel.ComputeArea(CDiscPanel::kAreaUpper);
        EXPECT_EQ(panel.GetDisplayArea(), c.display);
        EXPECT_EQ(panel.GetShadowArea(), c.shadow);
        EXPECT_EQ(panel.GetHeaderBar(), c.header);
        EXPECT_EQ(panel.GetLowerBar(), c.lower);
        EXPECT_EQ(panel.GetFootBar(), c.foot);
        EXPECT_EQ(panel.GetUpperBar(), c.upper);
        EXPECT_EQ(panel.GetTrackList()->GetPaneRect(), c.list);
        EXPECT_EQ(panel.GetProgramList()->GetPaneRect(), c.list);
        EXPECT_EQ(panel.GetDiscList()->GetPaneRect(), c.discs);
        EXPECT_EQ(panel.GetCaptionPane()->GetRect(), c.caption);
        EXPECT_EQ(panel.GetTimeDisplayRect(), c.time);
        EXPECT_EQ(panel.GetNameButtonRect(), c.button);
        EXPECT_EQ(panel.GetNameTextRect(), c.text);
        // The time text box is the time display's own.
        RECT text;
        panel.GetTimeDisplay()->GetTextRect(&text);
        EXPECT_EQ(panel.GetTimeRect(), text);
        // Labels stand at their points with their bitmaps' sizes.
        const RECT& d = c.display;
        const RECT& h = c.header;
        const RECT labels[8] = {
            {d.left + 6, d.top + 8, d.left + 41, d.top + 15},
            {d.left + 49, d.top + 8, d.left + 94, d.top + 15},
            {d.right - 128, d.top + 8, d.right - 97, d.top + 17},
            {h.left + 6, h.bottom - 14, h.left + 30, h.bottom - 6},
            {h.left + 48, h.bottom - 14, h.left + 99, h.bottom - 6},
            {h.right - 59, h.bottom - 14, h.right - 35, h.bottom - 6},
            {d.left + 6, d.top + 8, d.left + 35, d.top + 15},
            {d.left + 49, d.top + 8, d.left + 88, d.top + 15},
        };
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(panel.GetLabelRect(i), labels[i]) << "label " << i;
        }
    }
    // An input without a component: its first picture and no list boxes.
    Rig rig(3);
    CDiscPanel tape(3, rig.view, 0x104);
    tape.CreatePanes();
    tape.SetRect(0, 0, 500, 405);
    EXPECT_EQ(tape.GetFirstPictureRect(), (RECT{128, 44, 220, 104}));
    EXPECT_EQ(tape.GetTrackList(), nullptr);
    EXPECT_EQ(tape.HitTest(300, 200), CDiscPanel::kPartMissing);
}

TEST(DiscPanelLists, TheSourceListsItemChoosesTheShownList) {
    struct Case {
        int state;
        int level;
        int shown;  // -1: none
    };
    const Case cases[] = {
        // A component row with rows under it, and the rows under it.
        {0, 1, CDiscPanel::kDiscList},
        {0, 0, CDiscPanel::kTrackList},
        {0, 2, CDiscPanel::kTrackList},
        {kRecDisc, 1, CDiscPanel::kTrackList},
        {kRecAlbum, 2, CDiscPanel::kTrackList},
        {kRecFolder, 1, CDiscPanel::kProgramList},
        {kRecDiscTrack, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.level);
        TestSourceList source;
        Rig rig(10, 0x104, &source);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        ASSERT_NE(panel, nullptr);
        source.state = kRecFolder;
        ASSERT_EQ(panel->SelectActiveList(), panel->GetProgramList());
        source.state = c.state;
        source.level = c.level;
        CListPane* list = panel->SelectActiveList();
        if (c.shown < 0) {
            // Nothing is shown, and the shown list stays.
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(panel->GetListMode(), CDiscPanel::kProgramList);
            continue;
        }
        EXPECT_EQ(panel->GetListMode(), c.shown);
        CListPane* lists[] = {panel->GetTrackList(), panel->GetDiscList(), panel->GetProgramList()};
        EXPECT_EQ(list, lists[c.shown]);
        // Only the shown list's scroll bar shows.
        for (CListPane* other : lists) {
            EXPECT_EQ(other->GetScrollBar()->isVisibleTo(rig.view), other == list);
        }
    }
    // The disc list covers the caption row: a click there goes to the list,
    // and so does one between the caption row and the track list's top.
    TestSourceList source;
    source.state = 0;
    source.level = 1;
    Rig rig(0, 0x104, &source);
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    panel->SelectActiveList();
    EXPECT_EQ(panel->HitTest(300, 60), CDiscPanel::kPartList);
    EXPECT_EQ(panel->HitTest(300, 90), CDiscPanel::kPartList);
    EXPECT_FALSE(panel->HasSelection());
    source.level = 0;
    panel->SelectActiveList();
    EXPECT_EQ(panel->HitTest(300, 60), CDiscPanel::kPartCaption);
    EXPECT_EQ(panel->HitTest(300, 90), CDiscPanel::kPartElsewhere);
    EXPECT_TRUE(panel->HasSelection());
}

TEST(DiscPanelNames, NameModesAfterCreationAndAfterAReset) {
    struct Case {
        int kind;
        int stored;  // the side's stored mode
        int track, program, discs, caption;
        int resetProgram, resetDiscs, resetCaption;
    };
    constexpr int F = 0x40000;
    constexpr int S = 0x80000;
    constexpr int B = 0x100000;
    const Case cases[] = {
        {0, 0, S, S, S, S, S, S, S},
        {1, 0, S, S, S, S, S, S, S},
        // The PC CD's disc list and caption row show the second title once
        // they are reset.
        {9, 0, F, F, F, F, S, S, S},
        // File Media: the side's stored mode, else both names.
        {10, 0, B, B, F, F, B, F, F},
        {10, S, S, S, F, F, S, F, F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.stored);
        panelrig::ClearProfile();
        if (c.stored != 0) {
            WriteViewMode(0x104, c.stored);
        }
        Rig rig(c.kind, 0x104, nullptr, false);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetTrackList()->GetNameMode(), c.track);
        EXPECT_EQ(panel->GetProgramList()->GetNameMode(), c.program);
        EXPECT_EQ(panel->GetDiscList()->GetNameMode(), c.discs);
        EXPECT_EQ(panel->GetCaptionPane()->GetNameMode(), c.caption);
        // The window takes the track list's mode.
        EXPECT_EQ(rig.view->GetNameMode(), c.track);
        panel->ResetNameModes();
        EXPECT_EQ(panel->GetTrackList()->GetNameMode(), c.track);
        EXPECT_EQ(panel->GetProgramList()->GetNameMode(), c.resetProgram);
        EXPECT_EQ(panel->GetDiscList()->GetNameMode(), c.resetDiscs);
        EXPECT_EQ(panel->GetCaptionPane()->GetNameMode(), c.resetCaption);
    }
    panelrig::ClearProfile();
}

// Panes that write down the hints they are given.
std::vector<std::string>* g_log = nullptr;

template <typename Base>
class Logged : public Base {
public:
    Logged(const char* name, int kind, Wnd* owner, int flags)
        : Base(kind, owner, flags), m_name(name) {}
    void OnUpdateHint(CDocView*, LPARAM, const CUpdateHint*) override {
        if (g_log != nullptr) {
            g_log->push_back(m_name);
        }
    }

private:
    const char* m_name;
};

class ObservedPanel : public CDiscPanel {
public:
    ObservedPanel(int kind, Wnd* owner, int flags) : CDiscPanel(kind, owner, flags) {
        m_trackList = std::make_unique<Logged<CTrackListPane>>("track", kind, owner, flags);
        m_trackList->SetKind(kind);
        m_programList = std::make_unique<Logged<CProgramListPane>>("program", kind, owner, flags);
        m_discList = std::make_unique<Logged<CDiscListPane>>("discs", kind, owner, flags);
        m_caption = std::make_unique<Logged<CCaptionPane>>("caption", kind, owner, flags);
    }
};

TEST(DiscPanelHints, EachHintReachesItsPanes) {
    struct Case {
        int code;
        int value;
        std::vector<std::string> panes;
        bool time;  // the time display repainted
        bool name;  // the name area repainted
    };
    const Case cases[] = {
        {1, 22, {"caption", "track"}, true, true},
        {1, 16, {"track"}, true, false},
        // The disc at creation is missing, so the hint goes on.
        {1, 19, {"caption", "track"}, true, false},
        {5, 0, {}, true, false},
        {9, 0, {}, true, false},
        {6, 0, {"caption", "track"}, true, true},
        {25, 0, {"caption", "track"}, true, true},
        {8, 0, {"track"}, false, false},
        // A disc change bars the caption row's editing too.
        {24, 0, {"caption", "track"}, false, false},
        {20, 0, {"track"}, true, false},
        {15, 0, {"track"}, false, false},
        {21, 0, {"caption", "track"}, false, true},
        {22, 0, {"caption", "track"}, true, true},
        {30, 0, {"track"}, false, false},
        {101, 0, {"track"}, false, false},
        {105, 0, {"track", "program", "discs", "track"}, false, false},
        {2, 0, {}, false, false},
    };
    TestSourceList source;
    Rig rig(0, 0x104, &source);
    ObservedPanel panel(0, rig.view, 0x104);
    panel.CreatePanes();
    panel.SetRect(0, 0, 500, 405);
    Dc* dc = rig.view->GetDC();
    panel.Draw(dc);
    constexpr QRgb kMark = 0xFF123456u;
    const RECT time = panel.GetTimeDisplayRect();
    const RECT name = panel.GetNameTextRect();
    auto marked = [&](const RECT& r) {
        return rig.view->BackBuffer().pixel(r.left + 2, r.top + 2) == kMark;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value);
        rig.view->BackBuffer().fill(kMark);
        std::vector<std::string> log;
        g_log = &log;
        CUpdateHint hint;
        hint.target = 1;
        hint.code = c.code;
        hint.value = c.value;
        panel.OnUpdateHint(nullptr, 1, &hint);
        g_log = nullptr;
        EXPECT_EQ(log, c.panes);
        EXPECT_EQ(!marked(time), c.time);
        EXPECT_EQ(!marked(name), c.name);
    }
    rig.view->ReleaseDC(dc);
    // Without all five panes nothing happens.
    CDiscPanel bare(0, rig.view, 0x104);
    std::vector<std::string> log;
    g_log = &log;
    CUpdateHint hint;
    hint.code = 6;
    bare.OnUpdateHint(nullptr, 1, &hint);
    g_log = nullptr;
    EXPECT_TRUE(log.empty());
}

TEST(DiscPanelMenus, TheTimeMenuGreysByKindAndTheNameMenuChecksTheMode) {
    struct Case {
        int kind;
        std::vector<UINT> greyed;
        const char* first;  // the name menu's first item
    };
    const Case cases[] = {
        {0, {32788}, "Japanese"},
        {1, {}, "Sector4"},
        {9, {32788, 32845}, "Sector4"},
        {10, {32788, 32845}, "TitleName"},
    };
    const UINT items[] = {32788, 32842, 32843, 32844, 32845};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig rig(c.kind);
        CDiscPanel* panel = rig.view->GetDisplayPanel();
        std::vector<UINT> greyed;
        std::vector<UINT> checked;
        std::string first;
        gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
            first = call.menu->GetMenuString(0, MF_BYPOSITION);
            for (UINT id : items) {
                const UINT state = call.menu->GetMenuState(id, MF_BYCOMMAND);
                if (state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0) {
                    greyed.push_back(id);
                }
            }
            for (UINT id : {32774u, 32778u, 32780u, 32842u, 32788u}) {
                const UINT state = call.menu->GetMenuState(id, MF_BYCOMMAND);
                if (state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0) {
                    checked.push_back(id);
                }
            }
            return 0u;
        });
        // A press on the time text opens the time menu; the mode's item is
        // checked and the bitmap is back to normal afterwards.
        const RECT time = panel->GetTimeRect();
        EXPECT_TRUE(gui::test::UserClicks(rig.view, time.left + 2, time.top + 2, 1));
        EXPECT_EQ(greyed, c.greyed);
        EXPECT_EQ(checked, std::vector<UINT>{32842});
        EXPECT_EQ(panel->GetTimeDisplay()->GetButtonState(), CTimeDisplay::kButtonNormal);
        EXPECT_EQ(panel->GetTimeMenuFlags(), 0x104);
        checked.clear();
        panel->ShowNameModeMenu();
        EXPECT_EQ(first, c.first);
        const UINT mode = panel->GetTrackList()->GetNameMode() == 0x40000   ? 32774u
                          : panel->GetTrackList()->GetNameMode() == 0x80000 ? 32778u
                                                                            : 32780u;
        EXPECT_EQ(checked, std::vector<UINT>{mode});
        EXPECT_EQ(panel->GetNameMenuFlags(), 0x104);
        gui::SetMenuScript(nullptr);
    }
    // A File Media press on the name button opens its menu and leaves the
    // button normal.
    Rig rig(10);
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    int shown = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall&) {
        ++shown;
        EXPECT_EQ(panel->GetNameButtonState(), CDiscPanel::kButtonPressed);
        return 0u;
    });
    const RECT button = panel->GetNameButtonRect();
    EXPECT_TRUE(gui::test::UserClicks(rig.view, button.left - 2, button.top - 3, 1));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(panel->GetNameButtonState(), CDiscPanel::kButtonNormal);
    gui::SetMenuScript(nullptr);
    // Hovering the button lights it; leaving puts it back.
    panel->OnMouseMove(0, button.left + 1, button.top + 1);
    EXPECT_EQ(panel->GetNameButtonState(), CDiscPanel::kButtonHover);
    panel->OnMouseMove(0, button.left - 30, button.top + 1);
    EXPECT_EQ(panel->GetNameButtonState(), CDiscPanel::kButtonNormal);
}

TEST(DiscPanelDrawing, ATileWithoutSizeDrawsNothing) {
    Rig rig(0);
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 24));
    Dc* dc = rig.view->GetDC();
    rig.view->BackBuffer().fill(0xFF000000u);
    // A zero-width or zero-height tile never steps: nothing is drawn, and
    // the call ends.
    panel->DrawCellInArea(dc, &bitmap, RECT{0, 0, 0, 8}, 0, 200, 2);
    panel->DrawCellInArea(dc, &bitmap, RECT{0, 0, 8, 0}, 200, 0, 1);
    EXPECT_EQ(rig.view->BackBuffer().pixel(200, 4), 0xFF000000u);
    // Tiles across stop short of the display area's right edge: never cut.
    bitmap.Image().fill(0xFFFFFFFFu);
    const RECT& d = panel->GetDisplayArea();
    panel->DrawCellInArea(dc, &bitmap, RECT{0, 0, 8, 8}, 40, d.left, 2);
    const int tiles = (d.right - d.left) / 8;
    EXPECT_EQ(rig.view->BackBuffer().pixel(d.left + tiles * 8 - 1, 44), 0xFFFFFFFFu);
    EXPECT_EQ(rig.view->BackBuffer().pixel(d.left + tiles * 8, 44), 0xFF000000u);
    rig.view->ReleaseDC(dc);
}

TEST(DiscPanelRepaints, TheDiscListRepaintsTheFrameAndAKindChangeMovesTheTools) {
    TestSourceList source;
    Rig rig(0, 0x104, &source);
    CDiscPanel* panel = rig.view->GetDisplayPanel();
    rig.view->RedrawWindow();
    const RECT h = panel->GetHeaderBar();
    auto header = [&] {
        return rig.view->BackBuffer().pixel(h.left + 40, h.top + 4) | 0xFF000000u;
    };
    constexpr QRgb kHeader = 0xFF808CBCu;
    constexpr QRgb kBackground = 0xFF7C84ACu;
    EXPECT_EQ(header(), kHeader);
    // Into the disc list: the frame is painted anew without the header bar;
    // out of it, with it.
    source.state = 0;
    source.level = 1;
    panel->SetDisc(1);
    EXPECT_EQ(panel->GetListMode(), CDiscPanel::kDiscList);
    EXPECT_EQ(header(), kBackground);
    source.state = kRecDisc;
    panel->SetDisc(1);
    EXPECT_EQ(panel->GetListMode(), CDiscPanel::kTrackList);
    EXPECT_EQ(header(), kHeader);
    // The time tool goes with a kind without a time display.
    ToolTip* tips = rig.view->GetToolTip();
    ASSERT_NE(tips, nullptr);
    const RECT t = panel->GetTimeRect();
    const POINT middle{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    EXPECT_EQ(tips->TextAt(middle), "Time display mode selector button");
    panel->SetKind(3);
    EXPECT_EQ(tips->TextAt(middle), "");
    EXPECT_EQ(panel->GetKind(), 3);
}

}  // namespace
