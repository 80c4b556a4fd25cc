// The in-place title editor: its keys and the commands they post, refused
// changes while read-only, the multi-line paste and the input-method reading
// handed to the owner pane.
#include <gtest/gtest.h>

#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "platform/core/text.h"
#include "platform/gui/key_state.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "ui/title_edit.h"

namespace {

// Each test puts a fresh editor between two recorders, a parent window that keeps the command ids
// it receives and an owner that keeps the readings and pasted lines handed to it. Input goes in as
// simulated keys, window messages or a click in the popup menu, and the test then compares the
// records and the editor's text. Recorders are rebuilt for each case, but the clipboard, the Shift
// state and the reading source live outside them. A test that holds Shift or installs a source
// therefore has to undo it itself.
class CommandParent : public Wnd {
public:
    CommandParent() { Create(nullptr, {0, 0, 300, 60}, WS_POPUP | WS_VISIBLE); }
    std::vector<UINT> commands;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        // In Win32 a control's own notifications carry its window handle in lParam, so this test
        // keeps them out of the record and lets the cases compare whole lists of commands.
        if (lParam == 0) {
            commands.push_back(LOWORD(wParam));
        }
        return true;
    }
};

class Owner : public CTitleEditOwner {
public:
    void AppendReading(const std::string& text) override { readings.push_back(text); }
    // Replaces the earlier lines where AppendReading adds to its list, so only the last paste can
    // be checked.
    void PasteFollowingTitles(const std::vector<std::string>& l) override { lines = l; }
    int GetTitleListKind() const override { return kind; }
    std::vector<std::string> readings;
    std::vector<std::string> lines;
    int kind = 0;
};

struct Editor {
    CommandParent parent;
    CTitleEdit edit;
    Owner owner;
    Editor(int type, bool editable) : edit(type) {
        edit.SetOwnerWindow(&parent);
        edit.SetEditable(editable ? TRUE : FALSE);
        edit.SetOwnerPane(&owner);
        edit.Create(&parent, {4, 4, 200, 24}, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 667);
        edit.SetWindowText("abc");
        // The caret stands between "a" and "b", which makes each edit tell its direction: Delete
        // gives "ac", Backspace "bc" and a typed x "axbc".
        edit.SetSel(1, 1);
    }
};

enum class K { Enter, Tab, ShiftTab, Esc, Up, Down, Delete, Back, Letter };

void Press(CTitleEdit& edit, K k) {
    QWidget* w = edit.Inner();
    switch (k) {
        case K::Enter:
            gui::test::Key(w, VK_RETURN, "\r");
            break;
        case K::Tab:
            gui::test::Key(w, VK_TAB, "\t");
            break;
        case K::ShiftTab:
            // Shift is given both as key state and as the event's modifier, so the two agree
            // whichever one is consulted.
            gui::SetKeyDown(VK_SHIFT, true);
            gui::test::Key(w, VK_TAB, nullptr, Qt::ShiftModifier);
            // The key state outlives this editor; left down, it would turn a later plain Tab into
            // Shift+Tab.
            gui::SetKeyDown(VK_SHIFT, false);
            break;
        case K::Esc:
            gui::test::Key(w, VK_ESCAPE, "\x1b");
            break;
        case K::Up:
            gui::test::Key(w, VK_UP);
            break;
        case K::Down:
            gui::test::Key(w, VK_DOWN);
            break;
        case K::Delete:
            gui::test::Key(w, VK_DELETE);
            break;
        case K::Back:
            gui::test::Key(w, VK_BACK, "\b");
            break;
        case K::Letter:
            gui::test::Key(w, 'X', "x");
            break;
    }
    // Lets posted messages arrive before the caller looks at the recorded commands.
    gui::test::Pump();
}

TEST(TitleEdit, KeyMatrix) {
    struct Case {
        int type;
        bool editable;
        K key;
        // The exact list expected, in order: an empty one demands that nothing was posted, and a
        // key that posted its command twice would fail.
        std::vector<UINT> commands;
        const char* text;
    };
    const Case cases[] = {
        // A list editor.
        {2, true, K::Enter, {663}, "abc"},
        {2, true, K::Tab, {663}, "abc"},
        {2, true, K::ShiftTab, {665}, "abc"},
        {2, true, K::Esc, {956}, "abc"},
        {2, true, K::Up, {673}, "abc"},
        {2, true, K::Down, {675}, "abc"},
        {2, true, K::Delete, {}, "ac"},
        {2, true, K::Back, {}, "bc"},
        {2, true, K::Letter, {}, "axbc"},
        // Read-only: nothing typed or deleted, no Enter, Tab or Esc, but Up
        // and Down still post.
        {1, false, K::Letter, {}, "abc"},
        {1, false, K::Enter, {}, "abc"},
        {1, false, K::Tab, {}, "abc"},
        {1, false, K::Esc, {}, "abc"},
        {1, false, K::Delete, {}, "abc"},
        {1, false, K::Back, {}, "abc"},
        {1, false, K::Up, {673}, "abc"},
        {1, false, K::Down, {675}, "abc"},
        // A caption editor of the green kind.
        {4, true, K::Tab, {669}, "abc"},
        {4, true, K::ShiftTab, {671}, "abc"},
        {4, true, K::Esc, {956}, "abc"},
        {4, true, K::Down, {}, "abc"},
        {4, true, K::Delete, {}, "ac"},
        // Type 7 takes typing, Enter, Tab and Esc even when read-only, never
        // Delete or Backspace.
        {7, false, K::Letter, {}, "axbc"},
        {7, false, K::Enter, {663}, "abc"},
        {7, false, K::Esc, {956}, "abc"},
        {7, true, K::Delete, {}, "abc"},
        {7, true, K::Back, {}, "abc"},
        {7, false, K::Up, {673}, "abc"},
    };
    for (const Case& c : cases) {
        // The key is printed as its position in K, counted from 0, so "key 5" is Down. Reordering
        // the enum changes these numbers.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " editable " << c.editable
                                        << " key " << static_cast<int>(c.key));
        Editor e(c.type, c.editable);
        Press(e.edit, c.key);
        EXPECT_EQ(e.parent.commands, c.commands);
        EXPECT_EQ(e.edit.GetWindowText(), c.text);
    }
}

TEST(TitleEdit, ReadOnlyRefusesCutPasteAndClear) {
    Editor e(1, false);
    // Differs from the editor's "abc", so a paste that got through would show in the text.
    gui::SetClipboardText("zzz");
    // Everything is selected because cut and clear change nothing without a selection, and the
    // text check would then pass even if they were not refused.
    e.edit.SetSel(0, -1);
    for (UINT m : {WM_CUT, WM_PASTE, WM_CLEAR}) {
        EXPECT_EQ(e.edit.SendMessage(m, 0, 0), 1);
    }
    // Ctrl+V comes in as a key rather than as WM_PASTE, so this path needs its own check.
    gui::test::Key(e.edit.Inner(), 'V', "\x16", Qt::ControlModifier);
    EXPECT_EQ(e.edit.GetWindowText(), "abc");
    EXPECT_TRUE(e.owner.lines.empty());
}

TEST(TitleEdit, PasteSplitsAtRunsOfLineBreaks) {
    EXPECT_EQ(CTitleEdit::SplitLines("A\r\n\r\nB\r\nC"), (std::vector<std::string>{"A", "B", "C"}));
    // A leading run gives no empty first line, a lone \r or \n also splits, and a trailing break
    // adds nothing.
    EXPECT_EQ(CTitleEdit::SplitLines("\r\n\nX\rY\n"), (std::vector<std::string>{"X", "Y"}));
    // Breaks alone give an empty list, not a list holding one empty string.
    EXPECT_TRUE(CTitleEdit::SplitLines("\r\n").empty());
}

TEST(TitleEdit, AMultiLinePasteHandsTheOwnerItsLines) {
    const std::string text = cp932::FromUtf8("一曲目\r\n\r\nB\r\nC");
    struct Case {
        int type;
        int ownerKind;
        bool handed;
    };
    // Types 2 and 5 hand their lines over with owner kind 0, while type 1 does so with kind 2 but
    // not with kind 0.
    const Case cases[] = {{2, 0, true}, {5, 0, true}, {1, 2, true}, {1, 0, false}, {4, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " kind " << c.ownerKind);
        Editor e(c.type, true);
        // Set after the owner was attached, so the type 1 case with kind 2 passes only if the
        // editor asks for the kind later than that.
        e.owner.kind = c.ownerKind;
        // Without this the paste would land inside "abc" and the final text would not be the first
        // line alone.
        e.edit.SetWindowText("");
        gui::SetClipboardText(text);
        gui::test::Key(e.edit.Inner(), 'V', "\x16", Qt::ControlModifier);
        if (c.handed) {
            // The owner gets the first line too, although the editor also keeps it; the blank line
            // between the breaks is dropped.
            EXPECT_EQ(e.owner.lines,
                      (std::vector<std::string>{cp932::FromUtf8("一曲目"), "B", "C"}));
        } else {
            EXPECT_TRUE(e.owner.lines.empty());
        }
        // The editor itself takes the first line, as a one-line edit does.
        EXPECT_EQ(e.edit.GetWindowText(), cp932::FromUtf8("一曲目"));
    }
}

TEST(TitleEdit, PasteAndCutFromThePopupMenuGoThroughTheEditor) {
    // The popup menu's Paste hands the owner the clipboard's lines as Ctrl+V
    // does, and its Cut is refused while the editor is read-only.
    struct Case {
        bool editable;
        const char* item;
        std::vector<std::string> lines;
        std::string text;
    };
    const Case cases[] = {{true, "Paste", {"A", "B"}, "A"}, {false, "Cut", {}, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Editor e(2, c.editable);
        e.edit.SetSel(0, -1);
        gui::SetClipboardText("A\r\nB");
        bool picked = false;
        // Queued before the menu opens, because the menu holds up the sendEvent call below until
        // it closes; the timer fires while it is showing.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                // Removes the mnemonic marker and compares only the start, so a text such as
                // "&Paste\tCtrl+V" would match "Paste".
                if (action->text().remove('&').startsWith(QLatin1String(c.item))) {
                    const QRect r = menu->actionGeometry(action);
                    picked = true;
                    gui::test::Click(menu, r.center().x(), r.center().y());
                    return;
                }
            }
            // With no matching item the menu must still be closed, or the test would hang instead
            // of failing on picked.
            menu->close();
        });
        QWidget* inner = e.edit.Inner();
        const QPoint at(10, 10);
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, inner->mapToGlobal(at));
        QCoreApplication::sendEvent(inner, &press);
        // Needed above all for Cut, whose expected result is an unchanged editor: without this
        // check the case would pass even if no menu had appeared.
        EXPECT_TRUE(picked);
        EXPECT_EQ(e.owner.lines, c.lines);
        EXPECT_EQ(e.edit.GetWindowText(), c.text);
    }
}

TEST(TitleEdit, TheReadingOfAResultGoesToTheOwner) {
    const std::string reading = cp932::FromUtf8("よみ");
    // The source is static and serves every editor. The lambda refers to the local reading, so the
    // source must be cleared before this test returns.
    CTitleEdit::SetReadingSource([&reading](const CTitleEdit&) { return reading; });
    {
        Editor e(4, true);
        e.edit.SendMessage(WM_IME_COMPOSITION, 0, CTitleEdit::kReadingResult);
        e.edit.SendMessage(WM_IME_COMPOSITION, 0, CTitleEdit::kReadingResultFull);
        e.edit.SendMessage(WM_IME_COMPOSITION, 0, 0x1800);  // a result without its reading
        // Two readings from three messages: both flags that announce a reading deliver it, and the
        // third message adds nothing.
        EXPECT_EQ(e.owner.readings, (std::vector<std::string>{reading, reading}));
    }
    {
        Editor e(2, false);
        e.edit.SendMessage(WM_IME_COMPOSITION, 0, CTitleEdit::kReadingResult);
        EXPECT_TRUE(e.owner.readings.empty());
    }
    CTitleEdit::SetReadingSource(nullptr);
    {
        // The program has no reading to give.
        Editor e(2, true);
        e.edit.SendMessage(WM_IME_COMPOSITION, 0, CTitleEdit::kReadingResult);
        // Without a source the owner is still called once, with an empty string; the expected list
        // has one element.
        EXPECT_EQ(e.owner.readings, std::vector<std::string>{""});
    }
}

}  // namespace

namespace {

TEST(TitleEdit, ColoursByTypeAndEditability) {
    // COLORREF 0x00F0FF becomes 0xFFF000 here, with the red and blue bytes swapped. Type 7 keeps
    // the black on 0xFFF000 of an editable type 2 even when read-only.
    struct Case {
        int type;
        bool editable;
        QRgb text;
        QRgb back;
    };
    // COLORREF 0x00bbggrr as Qt's 0xrrggbb.
    const Case cases[] = {
        {1, true, 0x000000, 0xFFF000},  {2, true, 0x000000, 0xFFF000},
        {4, true, 0xFFFFFF, 0x2CFD99},  {6, true, 0xFFFFFF, 0x2CFD99},
        {2, false, 0xFFFFFF, 0x324395}, {5, false, 0xFFFFFF, 0x324395},
        {7, false, 0x000000, 0xFFF000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " editable " << c.editable);
        Editor e(c.type, c.editable);
        const QPalette pal = e.edit.Inner()->palette();
        // rgb() sets the alpha byte, so opaque black reads 0xFF000000; the mask leaves the 24 bits
        // that the table holds.
        EXPECT_EQ(pal.color(QPalette::Text).rgb() & 0xFFFFFF, c.text);
        EXPECT_EQ(pal.color(QPalette::Base).rgb() & 0xFFFFFF, c.back);
    }
}

}  // namespace
