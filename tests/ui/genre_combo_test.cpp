// The genre drop-down: the hidden sorted list below the field, the popup
// built from it with every "&" shown, and a choice putting the list's own
// text into the field.
#include "ui/genre_combo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"

namespace {

class Parent : public Wnd {
public:
    Parent() { Create(nullptr, {0, 0, 300, 200}, WS_POPUP | WS_VISIBLE); }
};

TEST(GenreCombo, AChoiceFromThePopupPutsTheGenreIntoTheField) {
    Parent parent;
    CGenreCombo combo;
    ASSERT_TRUE(combo.Create({10, 10, 210, 38}, &parent, 0xFFFFFF, 0xB06F66, 1, 7, 9));
    EXPECT_EQ(combo.GetValue1(), 7);
    EXPECT_EQ(combo.GetValue2(), 9);
    ListBox& list = combo.GetList();
    EXPECT_EQ(list.GetDlgCtrlID(), CGenreCombo::kListId);
    EXPECT_FALSE(list.IsWindowVisible());
    EXPECT_EQ(list.GetParent(), &parent);
    RECT r{};
    list.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 38);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(r.bottom, 88);

    for (const char* name : {"Rock & Roll", "Blues", "Drum & Bass", "R&B", "A&B & C&&D"}) {
        combo.AddString(name);
    }
    combo.BuildMenu();
    std::vector<std::string> shown;
    int position = -1;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) -> UINT {
        for (const Menu::Item& item : call.menu->Items()) {
            shown.push_back(item.text);
        }
        return call.menu->GetMenuItemID(position);
    });
    struct Choice {
        int position;
        const char* text;
    } choices[] = {{4, "Rock & Roll"}, {0, "A&B & C&&D"}, {2, "Drum & Bass"}};
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.text);
        shown.clear();
        position = c.position;
        const RECT b = combo.GetDropButtonRect();
        ASSERT_LT(b.left, b.right);
        ASSERT_TRUE(
            gui::test::UserClicks(&combo, (b.left + b.right) / 2, (b.top + b.bottom) / 2, 1));
        gui::test::Pump();
        EXPECT_EQ(combo.GetText(), c.text);
    }
    gui::SetMenuScript(nullptr);
    // In list order, every ampersand doubled so that it shows.
    EXPECT_EQ(shown, (std::vector<std::string>{"A&&B && C&&&&D", "Blues", "Drum && Bass", "R&&B",
                                               "Rock && Roll"}));

    // The list's own selection, as the dialog hands it on.
    list.SetCurSel(1);
    combo.OnSelect();
    EXPECT_EQ(combo.GetText(), "Blues");
}

}  // namespace
