// The source panel against the simulated component system: the tabs' rules,
// the repeat label, its arrow and menu, the lists' shared icons, and
// pictures of the column in a component window and on both sides of the
// dubbing window.
#include <gtest/gtest.h>

#include <vector>

#include "model/cd_player.h"
#include "platform/gui/menu.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/source_rig.h"

// Puts the registration into the states of a run.
class RecRegistrationTestAccess {
public:
    static void SetState(CRecRegistration& r, int state) { r.m_state = state; }
};

namespace {

using sourcerig::EveryInput;
using sourcerig::Hint;
using sourcerig::Host;
using sourcerig::System;

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A user's press and release in the middle of a part of the panel.
void Press(Host& host, const RECT& r) {
    const POINT pt = Middle(r);
    EXPECT_TRUE(gui::test::UserClicks(&host, pt.x, pt.y, 1));
}

bool HasWhite(const QImage& image, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) {
                return true;
            }
        }
    }
    return false;
}

TEST(SourcePanelSim, ATabSwitchesTheViewModeOnlyToAListWithRowsAndNotDuringARegistration) {
    System system(EveryInput());
    // The File Media view shows the folder tree.
    Host host(0, 0x102);
    EXPECT_EQ(host.panel->GetShownList(), host.panel->GetFileMediaTree());
    // Its own tab, and the Disc Library's while the media list is empty, do
    // nothing.
    host.panel->GetMediaList()->DeleteAllItems();
    Press(host, host.panel->GetTabRect(1));
    Press(host, host.panel->GetTabRect(2));
    EXPECT_TRUE(host.hints.empty());

    // While a registration is under way the Media tab is dropped too.
    CRecRegistration* reg = system.doc.GetRecRegistration();
    RecRegistrationTestAccess::SetState(*reg, CRecRegistration::kStateRegistered);
    Press(host, host.panel->GetTabRect(0));
    EXPECT_TRUE(host.hints.empty());
    RecRegistrationTestAccess::SetState(*reg, CRecRegistration::kStateIdle);

    // The Media tab asks the owner for view mode 0, which hands it back.
    Press(host, host.panel->GetTabRect(0));
    ASSERT_EQ(host.hints, (std::vector<Hint>{{20, 100, 0}}));
    CUpdateHint hint;
    hint.target = 20;
    hint.code = 100;
    hint.value = 0;
    host.panel->OnComponentEvent(nullptr, 1, &hint);
    EXPECT_EQ(host.panel->GetViewMode(), 0);
    EXPECT_EQ(host.panel->GetShownList(), host.List());
    // Now the Media tab is the current one.
    host.hints.clear();
    Press(host, host.panel->GetTabRect(0));
    EXPECT_TRUE(host.hints.empty());
}

TEST(SourcePanelSim, TheRepeatLabelFollowsTheKindTheSideAndTheFunction) {
    EXPECT_STREQ(CSourcePanel::RepeatText(0), "Repeat OFF");
    EXPECT_STREQ(CSourcePanel::RepeatText(1), "Repeat");
    EXPECT_STREQ(CSourcePanel::RepeatText(2), "Repeat 1");
    EXPECT_STREQ(CSourcePanel::RepeatText(3), "----------");
    struct Case {
        const char* name;
        int kind;
        int flags;
        int function;
        int playMode;
        bool label;
        bool disabled;
        UINT checked;  // the menu's checked item; 0 no menu, ~0u a menu without one
    };
    const Case cases[] = {
        {"CD, repeat off", 0, 0x104, 0, 0x00, true, false, CSourcePanel::kCmdRepeatOff},
        {"CD, repeat one", 0, 0x104, 0, 0x02, true, false, CSourcePanel::kCmdRepeatOne},
        {"CD, no mode", 0, 0x104, 0, 0x03, true, false, ~0u},
        {"CD while MD plays", 0, 0x104, 1, 0x00, true, true, 0},
        {"MD", 1, 0x104, 0, 0x00, true, false, CSourcePanel::kCmdRepeatOff},
        {"tuner", 2, 0x104, 2, 0x00, false, false, 0},
        {"dubbing target", 1, 0x20204, 0, 0x00, false, false, 0},
        {"Disc Library", 0, 0x101, 0, 0x00, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = EveryInput();
        s.cd.playMode = static_cast<std::uint8_t>(c.playMode);
        System system(s);
        ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(c.function), 0);
        Host host(c.kind, c.flags);
        host.panel->SetRepeatButtonState(0);
        const QImage shot = host.Shot();
        EXPECT_EQ(HasWhite(shot, host.panel->GetRepeatLabelRect()), c.label);
        EXPECT_EQ(host.panel->IsRepeatArrowDisabled() != FALSE, c.disabled);

        std::vector<UINT> checked;
        gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
            UINT mark = ~0u;
            for (UINT id : {CSourcePanel::kCmdRepeatOff, CSourcePanel::kCmdRepeat,
                            CSourcePanel::kCmdRepeatOne}) {
                if (call.menu->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) {
                    mark = id;
                }
            }
            checked.push_back(mark);
            return 0u;
        });
        Press(host, host.panel->GetRepeatArrowRect());
        gui::SetMenuScript(nullptr);
        EXPECT_EQ(checked, c.checked == 0 ? std::vector<UINT>{} : std::vector<UINT>{c.checked});
        EXPECT_EQ(host.panel->GetRepeatButtonState(), 0);
    }
}

TEST(SourcePanelSim, TheRowIconsOutliveTheListsThatGo) {
    System system(EveryInput());
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    Host shown(0);
    const QImage before = shown.Shot();
    {
        // Another window's column comes and goes.
        Host other(0);
        other.Shot();
    }
    EXPECT_EQ(shown.Shot(), before);
    // A new list still finds them.
    Host again(0);
    EXPECT_EQ(again.Shot(), before);
}

TEST(SourcePanelSim, PicturesOfTheColumn) {
    System system(EveryInput());
    ASSERT_EQ(system.doc.GetSystemUnit()->SelectFunction(0), 0);
    struct Case {
        const char* name;
        int kind;
        int flags;
        int offset;
    };
    const Case cases[] = {
        {"source-panel-cd", 0, 0x104, 0},
        {"source-panel-cd-wide", 0, 0x104, 40},
        {"source-panel-dubbing-source", 0, 0x10204, 0},
        {"source-panel-dubbing-target", 1, 0x20204, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c.kind, c.flags, 200, 520);
        host.panel->SetPaneOption(c.offset);
        host.panel->Layout(0, 0, 200, 520);
        const QImage shot = host.Shot();
        EXPECT_FALSE(testpictures::Save(shot, QString::fromUtf8(c.name)).isEmpty());
        // Below the separator: the column's own colour.
        const RECT column = host.panel->GetRect();
        EXPECT_EQ(shot.pixel(column.left + 50, column.bottom - 20), qRgb(0x7A, 0x6C, 0x91));
    }
}

}  // namespace
