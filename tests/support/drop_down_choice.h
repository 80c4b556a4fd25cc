#pragma once
// A user's choice from a drop-down field: a press on its button, and a click
// on the item in the menu it opens.
#include <gtest/gtest.h>

#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "ui/drop_down_field.h"

namespace droptest {

// A greyed item chooses nothing; a choice comes to the field afterwards, as
// a chosen item's does. Any skinned field with a drop button (the genre
// field's too).
inline void ChooseFromDropDown(CSkinEdit& field, UINT id) {
    const RECT b = field.GetDropButtonRect();
    int menus = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        ++menus;
        return (call.menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0 ? 0u : id;
    });
    EXPECT_TRUE(gui::test::UserClicks(&field, (b.left + b.right) / 2, (b.top + b.bottom) / 2, 1));
    gui::SetMenuScript(nullptr);
    EXPECT_EQ(menus, 1) << id;
    gui::test::Pump();
}

}  // namespace droptest
