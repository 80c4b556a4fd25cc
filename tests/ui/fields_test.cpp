// Skinned fields: the popup text fitting, each drop-down field's choice and
// what it tells its parent, and the drop button's press-and-hold.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QTimer>

#include "platform/core/text.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "tests/ui/ui_test_support.h"
#include "ui/drop_down_edit.h"
#include "ui/drop_down_edit2.h"
#include "ui/drop_down_edit3.h"
#include "ui/drop_down_edit4.h"
#include "ui/drop_down_edit5.h"
#include "ui/menu_drop_down_edit.h"
#include "ui/menu_drop_down_edit2.h"
#include "ui/menu_text.h"

namespace {

TEST(MenuText, LimitFollowsTheMainWindowWidth) {
    // Each pair of widths sits on both sides of a threshold: 1152, 1024, 800, 720 and 640. The
    // limit falls with the width except below 640, where it rises from 117 to 130; that branch
    // also serves a width of 0.
    const std::pair<int, int> cases[] = {{1600, 252}, {1152, 252}, {1151, 197}, {1024, 197},
                                         {1023, 157}, {800, 157},  {799, 137},  {720, 137},
                                         {719, 117},  {640, 117},  {639, 130},  {0, 130}};
    for (const auto& [width, limit] : cases) {
        EXPECT_EQ(GetMenuTextLimit(width), limit) << width;
    }
}

TEST(MenuText, TruncateCutsOnWholeCharactersAndMarksTheCut) {
    const std::string a129(129, 'a');
    const std::string a130(130, 'a');
    EXPECT_EQ(TruncateText(a129, 130), a129);
    // A text exactly as long as the limit already gets the mark, though no character is lost. The
    // dots come on top of the limit, so the result here has 133 bytes.
    EXPECT_EQ(TruncateText(a130, 130), a130 + "...");
    // The limit falls on a lead byte: the character goes whole.
    const std::string lead = std::string(3, 'a') + "\x82\xA0" + "b";
    // Four bytes would end on 0x82, half of the character 0x82 0xA0, so the cut moves back to
    // three. The literal is split before "b" because b is a hex digit and would be read as part of
    // the \xA0 escape.
    EXPECT_EQ(TruncateText(lead, 4), "aaa...");
    // 0x9F is the trail byte of 0x89 0x9F and a lead byte too: a cut that
    // looked only at that byte would split the character.
    const std::string trail = std::string("ab") + "\x89\x9F" + "cd";
    // The first four bytes are a, b, 0x89 and 0x9F, which end on a complete character, so all four
    // stay. Finding this out takes a walk from the start of the text, since the last byte alone is
    // ambiguous.
    EXPECT_EQ(TruncateText(trail, 4), std::string("ab\x89\x9F") + "...");
}

TEST(MenuText, EveryAmpersandIsDoubled) {
    // In a menu text a single ampersand marks the shortcut letter and a doubled one is drawn as
    // one ampersand.
    EXPECT_EQ(DoubleAmpersands("R&B"), "R&&B");
    EXPECT_EQ(DoubleAmpersands("Drum & Bass & more"), "Drum && Bass && more");
    // Pairs that are already doubled are doubled again, so a text must go through this function
    // only once.
    EXPECT_EQ(DoubleAmpersands("&&"), "&&&&");
    EXPECT_EQ(DoubleAmpersands("plain"), "plain");
}

// The parent of the fields: records what they post to it.
class Parent : public Wnd {
public:
    Parent() { Create(nullptr, {0, 0, 300, 100}, WS_POPUP | WS_VISIBLE); }
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Posted> posted;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Messages below WM_USER are the window's ordinary traffic; leaving them out lets the
        // tests count exactly what the fields posted.
        if (message >= WM_USER) {
            posted.push_back({message, wParam, lParam});
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
};

// Chooses the given position of the popup when the field opens it.
class MenuChoice {
public:
    // The script answers in place of a user when a popup is tracked. It captures this, so the
    // object has to stay where it is and outlive every popup opened in the test.
    explicit MenuChoice(int position) {
        gui::SetMenuScript([this, position](const gui::MenuTrackCall& call) -> UINT {
            // Cleared at each opening, so the list holds the texts of the latest popup only, as
            // they were put into the menu.
            shown.clear();
            for (const Menu::Item& item : call.menu->Items()) {
                shown.push_back(item.text);
            }
            // The position is turned into the item's command ID, which is what the field receives
            // as the choice. The cases can therefore name positions without knowing each field's
            // ID range.
            return call.menu->GetMenuItemID(position);
        });
    }
    // Takes the script out again, as it would otherwise keep a pointer to a destroyed object and
    // act in later tests.
    ~MenuChoice() { gui::SetMenuScript(nullptr); }
    std::vector<std::string> shown;
};

const RECT kFieldRect{10, 10, 210, 38};

// A user's click on the field's drop button.
void PressDropButton(CSkinEdit& field) {
    const RECT b = field.GetDropButtonRect();
    // An empty rectangle means the field has no drop button. The ASSERT macros leave only this
    // function, so the calling test carries on after a failure.
    ASSERT_LT(b.left, b.right);
    ASSERT_TRUE(gui::test::UserClicks(&field, (b.left + b.right) / 2, (b.top + b.bottom) / 2, 1));
}

// One field, one choice and what must follow from it. The field is built by a function because it
// needs the parent, which is created anew for each case.
struct ChoiceCase {
    const char* name;
    std::function<std::unique_ptr<CDropDownField>(Parent&)> make;
    // The zero-based position in the popup.
    int choose;
    std::string text;  // the field's text afterwards
    UINT message;      // 0: nothing posted
    WPARAM wParam;
    // Further checks on the particular field class; may be null.
    std::function<void(CDropDownField&)> check;
};

// For fields that number and add their items themselves through AddItem.
template <typename Field>
std::unique_ptr<CDropDownField> Made(Parent& parent, const std::vector<std::string>& items) {
    auto field = std::make_unique<Field>();
    field->CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    field->ResetItemCount();
    for (const std::string& item : items) {
        field->AddItem(item);
    }
    return field;
}

// The owner appends the items of these fields to the popup itself.
template <typename Field>
std::unique_ptr<CDropDownField> OwnerFilled(Parent& parent, const std::vector<std::string>& items) {
    auto field = std::make_unique<Field>();
    field->CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    // The IDs run on from the field's kFirstId without gaps, the first item getting kFirstId
    // itself. The texts go in unchanged, without doubled ampersands.
    UINT id = Field::kFirstId;
    for (const std::string& item : items) {
        field->GetPopup().AppendMenu(MF_STRING, id++, item);
    }
    return field;
}

// The fields work on code page 932 bytes, so the UTF-8 literals are converted first. This one has
// an ideographic space between its two parts; the name below has none.
const std::string kTokyo = cp932::FromUtf8("東京　とうきょう");
const std::string kNationwide = cp932::FromUtf8("全国");

TEST(DropDownFields, EachChoiceSetsItsTextAndTellsTheParent) {
    const ChoiceCase cases[] = {
        {"DropDownEdit cuts at the ideographic space",
         [](Parent& p) {
             // Choosing position 1 takes the second text, of which only the part before the
             // ideographic space reaches the field.
             return OwnerFilled<CDropDownEdit>(p, {"Osaka", kTokyo});
         },
         1, cp932::FromUtf8("東京"), WM_USER + 10, 0, nullptr},
        {"DropDownEdit keeps a text without one",
         [](Parent& p) {
             return OwnerFilled<CDropDownEdit>(p, {"Osaka", kTokyo});
         },
         0, "Osaka", WM_USER + 10, 0, nullptr},
        {"DropDownEdit keeps nationwide whole",
         [](Parent& p) { return OwnerFilled<CDropDownEdit>(p, {kNationwide}); }, 0, kNationwide,
         WM_USER + 10, 0, nullptr},
        {"DropDownEdit2",
         [](Parent& p) {
             // The field receives "R&B" with its single ampersand, although the popup holds it
             // doubled. This class posts wParam 1 for position 1, whereas CDropDownEdit4 posts 0
             // for the same choice.
             return Made<CDropDownEdit2>(p, {"Pop", "R&B"});
         },
         1, "R&B", WM_USER + 7, 1, nullptr},
        {"DropDownEdit4",
         [](Parent& p) {
             return Made<CDropDownEdit4>(p, {"Pop", "R&B"});
         },
         1, "R&B", WM_USER + 8, 0, nullptr},
        {"MenuDropDownEdit",
         [](Parent& p) {
             // Posts nothing; the owner has to ask for the choice, which is the zero-based
             // position.
             return Made<CMenuDropDownEdit>(p, {"A", "B"});
         },
         1, "B", 0, 0, [](CDropDownField& f) { EXPECT_EQ(f.GetSelection(), 1); }},
        {"MenuDropDownEdit2 leaves the text",
         [](Parent& p) {
             auto f = OwnerFilled<CMenuDropDownEdit2>(p, {"One", "Two & Three"});
             // A text of its own beforehand, to show that the choice does not overwrite it; the
             // chosen text is read through GetSelectedText instead.
             f->SetText("before");
             return f;
         },
         1, "before", WM_USER + 11, 0,
         [](CDropDownField& f) {
             EXPECT_EQ(static_cast<CMenuDropDownEdit2&>(f).GetSelectedText(), "Two & Three");
         }},
        {"DropDownEdit5 LP4",
         [](Parent& p) {
             // The recording mode is not the position in the popup: LP4 is the second item here,
             // yet its mode is 3.
             return Made<CDropDownEdit5>(p, {"SP", "LP4"});
         },
         1, "LP4", 0, 0,
         [](CDropDownField& f) { EXPECT_EQ(static_cast<CDropDownEdit5&>(f).GetRecMode(), 3); }},
        {"DropDownEdit5 SP",
         [](Parent& p) {
             return Made<CDropDownEdit5>(p, {"SP", "LP4"});
         },
         0, "SP", 0, 0,
         [](CDropDownField& f) { EXPECT_EQ(static_cast<CDropDownEdit5&>(f).GetRecMode(), 0); }},
        {"DropDownEdit3 first range",
         [](Parent& p) {
             // Built by hand because this class's AddItem also takes the base of an ID range and
             // whether the item is enabled.
             auto f = std::make_unique<CDropDownEdit3>();
             f->CreateDropDown(kFieldRect, &p, 0xFFFFFF, 0xB06F66);
             f->AddItem("Play", CDropDownEdit3::kFirstBase, 1);
             f->AddItem("Rec", CDropDownEdit3::kFirstBase, 1);
             return std::unique_ptr<CDropDownField>(std::move(f));
         },
         1, "Rec", WM_USER + 12, 1,
         [](CDropDownField& f) {
             auto& f3 = static_cast<CDropDownEdit3&>(f);
             // Choices count from 1, so position 1 gives 2, and 0 means none made. The two ranges
             // are kept apart: a choice in the first leaves GetChoice at 0.
             EXPECT_EQ(f3.GetFirstChoice(), 2);
             EXPECT_EQ(f3.GetChoice(), 0);
         }},
        {"DropDownEdit3 second range",
         [](Parent& p) {
             auto f = std::make_unique<CDropDownEdit3>();
             f->CreateDropDown(kFieldRect, &p, 0xFFFFFF, 0xB06F66);
             f->AddItem("CD", CDropDownEdit3::kSecondBase, 1);
             f->AddItem("MD", CDropDownEdit3::kSecondBase, 1);
             f->AddItem("Tape", CDropDownEdit3::kSecondBase, 1);
             return std::unique_ptr<CDropDownField>(std::move(f));
         },
         2, "Tape", 0, 0,
         [](CDropDownField& f) {
             auto& f3 = static_cast<CDropDownEdit3&>(f);
             // Position 2 gives choice 3. Unlike the first range, this one sends the parent no
             // message.
             EXPECT_EQ(f3.GetChoice(), 3);
             EXPECT_EQ(f3.GetChosenText(), "Tape");
         }},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the field, so the field is destroyed first and its parent is still there
        // at that moment.
        Parent parent;
        auto field = c.make(parent);
        // Has to be in place before the press, which opens the popup.
        MenuChoice choice(c.choose);
        PressDropButton(*field);
        // The notices are posted, so they reach the parent only once the queue has run.
        gui::test::Pump();
        EXPECT_EQ(field->GetText(), c.text);
        if (c.message == 0) {
            EXPECT_TRUE(parent.posted.empty());
        } else {
            // Stops the test unless there is exactly one message, which also guards the indexing
            // below.
            ASSERT_EQ(parent.posted.size(), 1u);
            EXPECT_EQ(parent.posted[0].message, c.message);
            EXPECT_EQ(parent.posted[0].wParam, c.wParam);
            EXPECT_EQ(parent.posted[0].lParam, 0);
        }
        // Calling an empty std::function would throw.
        if (c.check) {
            c.check(*field);
        }
    }
}

TEST(DropDownFields, ThePopupShowsTheFittedTextAndTheFieldGetsTheItemsOwn) {
    Parent parent;
    CDropDownEdit2 field;
    field.CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    const std::string longText(200, 'x');
    field.AddItem("R&B");
    field.AddItem(longText);
    MenuChoice choice(1);
    PressDropButton(field);
    gui::test::Pump();
    ASSERT_EQ(choice.shown.size(), 2u);
    EXPECT_EQ(choice.shown[0], "R&&B");
    EXPECT_EQ(choice.shown[1], std::string(130, 'x') + "...");  // no main window: limit 130
    // The whole 200 characters come back, so the field keeps the item's own text apart from the
    // fitted one in the menu.
    EXPECT_EQ(field.GetText(), longText);
}

TEST(DropDownFields, AGreyedItemAndRefillingThePopup) {
    Parent parent;
    CDropDownEdit3 field;
    field.CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    field.AddItem("a", CDropDownEdit3::kFirstBase, 1);
    // The last argument 0 greys the item. It is the second of its range and so has the ID
    // kFirstBase + 1, by which its state is asked for below.
    field.AddItem("b", CDropDownEdit3::kFirstBase, 0);
    EXPECT_EQ(
        field.GetPopup().GetMenuState(CDropDownEdit3::kFirstBase + 1, MF_BYCOMMAND) & MF_GRAYED,
        static_cast<UINT>(MF_GRAYED));
    // A refill destroys the popup, creates an empty one and resets the count before adding.
    // Afterwards "c" is the only item and has the range's first ID again.
    field.DestroyPopup();
    field.CreatePopup();
    field.ResetItemCount();
    field.AddItem("c", CDropDownEdit3::kFirstBase, 1);
    EXPECT_EQ(field.GetPopup().GetMenuItemCount(), 1);
    EXPECT_EQ(field.GetPopup().GetMenuItemID(0), CDropDownEdit3::kFirstBase);

    CDropDownEdit5 rec;
    rec.CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    rec.AddItem("SP");
    rec.AddItem("LP2");
    // Empties the popup in one call and leaves it in place, so its item count can still be read.
    rec.ClearItems();
    EXPECT_EQ(rec.GetPopup().GetMenuItemCount(), 0);
}

// Presses at one point, releases at another while the field's button loop
// runs, and tells whether the popup opened.
bool PressDropButton(CSkinEdit& field, POINT press, POINT release) {
    bool opened = false;
    gui::SetMenuScript([&opened](const gui::MenuTrackCall&) -> UINT {
        opened = true;
        // 0 stands for a popup closed without a choice; only the opening matters here.
        return 0;
    });
    // Queued before the press, because MouseDown on the button stays in the button's own loop
    // until the release arrives. Queued afterwards, the release would never come.
    QTimer::singleShot(0, &field, [&field, release] {
        gui::test::MouseMove(&field, release.x, release.y, true);
        gui::test::MouseUp(&field, release.x, release.y);
    });
    gui::test::MouseDown(&field, press.x, press.y);
    // When the press starts no loop, as on a field without a button, the queued release is still
    // waiting and is delivered here.
    gui::test::Pump();
    // The script refers to a local variable, so it must be gone before the function returns.
    gui::SetMenuScript(nullptr);
    return opened;
}

TEST(DropDownFields, TheDropButtonOpensThePopupOnlyWhenReleasedOnIt) {
    Parent parent;
    CDropDownEdit2 field;
    field.CreateDropDown(kFieldRect, &parent, 0xFFFFFF, 0xB06F66);
    field.AddItem("one");
    gui::test::Pump();
    const RECT button = field.GetDropButtonRect();
    EXPECT_EQ(button.Width(), 20);
    EXPECT_EQ(button.Height(), 8);
    const POINT on{button.left + 15, button.top + 4};  // right of the arrow picture
    EXPECT_TRUE(PressDropButton(field, on, on));
    // Pressed on the button but let go at {5, 5}, which is off it, so the popup stays closed.
    EXPECT_FALSE(PressDropButton(field, on, {5, 5}));

    CSkinEdit plain;
    plain.Create(kFieldRect, &parent, 0, 0xFFFFFF, 0);
    // Without a drop button the rectangle is empty, and a press at the same point opens nothing.
    EXPECT_EQ(plain.GetDropButtonRect().Width(), 0);
    EXPECT_FALSE(PressDropButton(plain, on, on));
}

TEST(SkinEdit, InnerEditTextLimitReadOnlyAndChangeNotice) {
    struct Counting : CSkinEdit {
        int changes = 0;
        void OnEditChange() override { ++changes; }
    };
    Parent parent;
    Counting field;
    field.CreateWithStyle(kFieldRect, &parent, 0xFFFFFF, 0xB06F66, 0, 0);
    EXPECT_EQ(field.GetEdit().GetDlgCtrlID(), CColorEdit::kControlId);
    // The limit also applies to text set by the program: "abcdef" is cut to its first four
    // characters.
    field.LimitText(4);
    field.SetText("abcdef");
    EXPECT_EQ(field.GetText(), "abcd");
    // At least one notice, as the test does not fix how many a single SetText causes.
    EXPECT_GE(field.changes, 1);
    // Created read-only: typing changes nothing.
    gui::test::Key(field.GetEdit().Inner(), 'X', "x");
    EXPECT_EQ(field.GetText(), "abcd");
}

}  // namespace
