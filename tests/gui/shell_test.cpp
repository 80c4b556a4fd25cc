// Resources, menus, the desktop's services and their seams, tooltips,
// regions, the desktop overlay, the idle hook and the key state.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>

#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"

namespace {

// Ids and expected values here match the fixture resources that the test environment sets as the
// store's root, so changing a fixture entry means changing this test. A miss gives an empty
// string, a null template or a failed load, depending on the kind.
TEST(Resources, TablesLoadFromTheConfiguredRoot) {
    ResourceStore& store = ResourceStore::Get();
    EXPECT_EQ(store.LoadString(100), "Hello");
    EXPECT_EQ(store.LoadString(101), "Two\nlines\tand a tab");
    // Strings come back as code page 932 bytes, so the UTF-8 literal is converted before it is
    // compared.
    EXPECT_EQ(store.LoadString(102), cp932::FromUtf8("ＭＤ デッキ"));
    // An empty result alone would not tell a missing id from an empty entry, so HasString is asked
    // as well.
    EXPECT_EQ(store.LoadString(999), "");
    EXPECT_FALSE(store.HasString(999));

    const DialogTemplate* d = store.LoadDialog(130);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, "Sample");
    EXPECT_EQ(d->rect, (RECT{0, 0, 186, 95}));
    EXPECT_TRUE(d->style & DS_MODALFRAME);
    // An ASSERT, because the checks below index items up to 10, the last of 11.
    ASSERT_EQ(d->items.size(), 11u);
    // The button type is a number in the low bits and not a flag, so it is masked out and compared
    // whole. A plain test for BS_DEFPUSHBUTTON (1) would also accept BS_AUTOCHECKBOX (3).
    EXPECT_EQ(d->items[0].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(d->items[0].style & WS_VISIBLE);
    EXPECT_FALSE(d->items[10].style & WS_VISIBLE);  // "NOT WS_VISIBLE"
    EXPECT_EQ(store.LoadDialog(131), nullptr);

    const std::vector<Accel>* keys = store.LoadAccelerators(705);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].key, VK_F1);
    EXPECT_EQ((*keys)[1].key, 'A');
    // FVIRTKEY makes the key a virtual-key code rather than a character. The exact comparison also
    // rules out Shift and Alt.
    EXPECT_EQ((*keys)[1].flags, FVIRTKEY | FCONTROL);
    EXPECT_EQ((*keys)[1].cmd, 57671);

    Bitmap colour, mono, missing;
    EXPECT_TRUE(colour.LoadBitmap(300));
    EXPECT_EQ(colour.GetSize(), (SIZE{4, 2}));
    EXPECT_FALSE(colour.IsMono());
    EXPECT_TRUE(mono.LoadBitmap(301));
    EXPECT_TRUE(mono.IsMono());
    EXPECT_FALSE(missing.LoadBitmap(12345));
    EXPECT_TRUE(missing.IsNull());

    const ResourceStore::CursorImage cursor = store.LoadCursorImage(302);
    EXPECT_EQ(cursor.image.size(), QSize(32, 32));
    EXPECT_EQ(cursor.hotX, 16);
    EXPECT_EQ(cursor.hotY, 16);
    // The hot spot has to survive the step from the store's image to the Qt cursor, or clicks
    // would land beside the point the user aims with.
    EXPECT_EQ(gui::Cursor::Load(302).QtCursor().hotSpot(), QPoint(16, 16));
}

TEST(Menus, ResourceMenusKeepTheirStatesAndTrackThroughTheScript) {
    Menu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // Only the top level is counted: the separator at position 1 and the submenu at position 3 are
    // entries, while command 57603 inside the submenu is not.
    ASSERT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_TRUE(menu.GetMenuState(57601, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(menu.GetMenuState(57602, MF_BYCOMMAND) & MF_GRAYED);
    ASSERT_NE(menu.GetSubMenu(3), nullptr);
    EXPECT_EQ(menu.GetSubMenu(3)->GetMenuItemID(0), 57603u);
    // Commands in submenus are found by command too.
    EXPECT_EQ(menu.CheckMenuItem(57603, MF_BYCOMMAND | MF_CHECKED),
              static_cast<UINT>(MF_UNCHECKED));
    // CheckMenuItem and EnableMenuItem return the state the item had before the call. Here that is
    // MF_CHECKED, although the item is unchecked afterwards.
    EXPECT_EQ(menu.CheckMenuItem(57601, MF_BYCOMMAND | MF_UNCHECKED),
              static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(menu.EnableMenuItem(57602, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    // An unknown command gives -1 as an unsigned value, which cannot be mistaken for MF_UNCHECKED,
    // which is 0.
    EXPECT_EQ(menu.CheckMenuItem(4242, MF_BYCOMMAND), static_cast<UINT>(-1));

    Wnd w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 50, 50}, WS_POPUP));
    std::vector<UINT> commands;
    struct Sink : Wnd {
        std::vector<UINT>* got;
        bool OnCommand(WPARAM wp, LPARAM) override {
            got->push_back(LOWORD(wp));
            return true;
        }
    } sink;
    // The pointer has no initial value, so it is set before the window exists and could receive a
    // command.
    sink.got = &commands;
    ASSERT_TRUE(sink.Create(nullptr, {0, 0, 10, 10}, WS_POPUP));
    // The script answers in the user's place and chooses the first entry, 57601.
    gui::SetMenuScript([](const gui::MenuTrackCall& call) { return call.menu->GetMenuItemID(0); });
    // TPM_RETURNCMD hands the choice back as the return value, so the owner gets no command.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN, 40, 50, &sink), 57601u);
    EXPECT_TRUE(commands.empty());
    // Without TPM_RETURNCMD the choice is posted as WM_COMMAND.
    EXPECT_NE(menu.TrackPopupMenu(TPM_LEFTALIGN, 1, 2, &sink), 0u);
    EXPECT_TRUE(commands.empty());
    gui::test::Pump();
    // A single entry after pumping proves both calls: the second posted its command, and the first
    // left nothing in the queue.
    EXPECT_EQ(commands, (std::vector<UINT>{57601}));
    ASSERT_EQ(gui::MenuTrackCalls().size(), 2u);
    EXPECT_EQ(gui::MenuTrackCalls()[0].flags, static_cast<UINT>(TPM_RETURNCMD | TPM_RIGHTALIGN));
    EXPECT_EQ(gui::MenuTrackCalls()[0].x, 40);
    // The script is global to the program, so it is taken off before other tests track real menus.
    gui::SetMenuScript(nullptr);

    // Built at run time.
    Menu popup, sub;
    popup.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 15100, "Deep");
    // A doubled ampersand stands for one literal ampersand, as a single one would mark the next
    // letter as the mnemonic.
    popup.AppendMenu(MF_STRING | MF_CHECKED, 15200, "A && B");
    popup.AppendMenu(MF_SEPARATOR);
    // With MF_POPUP the id argument carries the submenu's address instead of a command.
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&sub), "More");
    // Inserting at position 0 moves the others down, giving 15201, 15200, the separator and then
    // the submenu.
    popup.InsertMenu(0, MF_BYPOSITION | MF_GRAYED, 15201, "First");
    EXPECT_EQ(popup.GetMenuItemID(0), 15201u);
    EXPECT_EQ(popup.GetMenuString(15100, MF_BYCOMMAND), "Deep");
    EXPECT_TRUE(popup.DeleteMenu(15201, MF_BYCOMMAND));
    // Four entries less the deleted one. "Deep" belongs to the submenu and does not count.
    EXPECT_EQ(popup.GetMenuItemCount(), 3);
}

TEST(Shell, OpenerAndStarterAnswerFromTheScriptAndFiltersConvert) {
    // The script's return value becomes the caller's result, so opening succeeds and starting a
    // program fails.
    gui::SetShellScript([](const gui::ShellCall& c) { return c.kind == gui::ShellCall::kOpen; });
    EXPECT_TRUE(gui::OpenUrl("https://example.org/search?q=a%20b"));
    EXPECT_FALSE(
        gui::StartProgram("/opt/labels/TK5Z11.exe", {"-f", "TITLE.INF; rm -rf /"}, "/tmp"));
    ASSERT_EQ(gui::ShellCalls().size(), 2u);
    EXPECT_EQ(gui::ShellCalls()[1].target, "/opt/labels/TK5Z11.exe");
    // The arguments stay separate words, never a command line.
    EXPECT_EQ(gui::ShellCalls()[1].args, (std::vector<std::string>{"-f", "TITLE.INF; rm -rf /"}));
    // Removing the script also empties the record, so the calls have to be examined before this.
    // The refusal tested below is then the opener's own answer and not the script's.
    gui::SetShellScript(nullptr);
    EXPECT_TRUE(gui::ShellCalls().empty());
    // Kinds of address that are neither web nor file are refused.
    EXPECT_FALSE(gui::OpenUrl("javascript:alert(1)"));

    // Windows filters are label and pattern pairs split by bars, while Qt wants one "label
    // (patterns)" per entry, joined by two semicolons. A label that already shows its pattern does
    // not get it twice, and *.* becomes * because the dot would otherwise be required.
    EXPECT_EQ(gui::QtFilterOf("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"),
              "CSV Files (*.csv);;All Files (*)");
    // A label without a pattern gets it in parentheses, with the semicolons turned into spaces.
    EXPECT_EQ(gui::QtFilterOf("Pictures|*.bmp;*.jpg||"), "Pictures (*.bmp *.jpg)");

    gui::SetFileDialogScript([](const gui::FileDialogCall& c) {
        return c.save ? std::vector<std::string>{"/tmp/temp.csv"}
                      : std::vector<std::string>{"/a.mp3", "/b.wav"};
    });
    gui::FileDialogCall open;
    open.multiSelect = true;
    EXPECT_EQ(gui::GetOpenFileNames(nullptr, open).size(), 2u);
    gui::FileDialogCall save;
    save.fileName = "temp.csv";
    EXPECT_EQ(gui::GetSaveFileName(nullptr, save), "/tmp/temp.csv");
    ASSERT_EQ(gui::FileDialogCalls().size(), 2u);
    // The test sets neither save nor overwritePrompt, so both come from the call's defaults or
    // from GetSaveFileName.
    EXPECT_TRUE(gui::FileDialogCalls()[1].save);
    EXPECT_TRUE(gui::FileDialogCalls()[1].overwritePrompt);
    gui::SetFileDialogScript(nullptr);

    // Japanese text is used because a faulty conversion on the way in or out would not show with
    // plain ASCII.
    EXPECT_TRUE(gui::SetClipboardText(cp932::FromUtf8("ディスク 1")));
    EXPECT_EQ(gui::GetClipboardText(), cp932::FromUtf8("ディスク 1"));
}

TEST(ToolTips, ToolsWithoutTextAskTheirOwner) {
    struct Owner : Wnd {
        std::vector<UINT_PTR> asked;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_NOTIFY) {
                // The lParam points at the request itself. The owner answers by filling in its
                // text, which the tooltip reads after the send returns.
                auto* r = reinterpret_cast<ToolTipRequest*>(l);
                if (r->hdr.code == TTN_NEEDTEXT) {
                    asked.push_back(r->hdr.idFrom);
                    r->text = "Track " + std::to_string(r->hdr.idFrom);
                    return 0;
                }
            }
            return Wnd::WindowProc(m, w, l);
        }
    } owner;
    ASSERT_TRUE(owner.Create(nullptr, {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE));
    ToolTip tips(&owner);
    tips.AddTool(3, {0, 0, 50, 20});
    tips.AddTool(4, {0, 20, 50, 40}, "Fixed");
    EXPECT_EQ(tips.TextAt({10, 10}), "Track 3");
    EXPECT_EQ(tips.TextAt({10, 30}), "Fixed");
    EXPECT_EQ(tips.TextAt({80, 80}), "");
    // Three lookups led to one question: the fixed text needs no owner, and the point outside both
    // tools asks nobody.
    EXPECT_EQ(owner.asked, (std::vector<UINT_PTR>{3}));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), owner.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&owner, &help);
    // The point (5, 5) lies in tool 3 again, and the owner is asked anew, so its earlier answer
    // was not kept.
    EXPECT_EQ(owner.asked.size(), 2u);
    // A second control on the same window, made later (so asked first),
    // passes on the points it has no tool for, and a switched-off one all.
    ToolTip second(&owner);
    second.AddTool(9, {60, 0, 100, 20});
    for (bool active : {true, false}) {
        second.Activate(active);
        QHelpEvent again(QEvent::ToolTip, QPoint(5, 5), owner.mapToGlobal(QPoint(5, 5)));
        // Cleared so that each round counts only its own question, which has to come from the
        // first control.
        owner.asked.clear();
        QApplication::sendEvent(&owner, &again);
        EXPECT_EQ(owner.asked, (std::vector<UINT_PTR>{3})) << active;
    }
    tips.Activate(false);
    EXPECT_EQ(tips.TextAt({10, 10}), "");
}

TEST(Regions, CombinedRoundedRegionsShapeTheWindow) {
    Rgn round, bar, both;
    round.CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
    bar.CreateRectRgn(30, 10, 80, 30);
    EXPECT_FALSE(round.PtInRegion(0, 0));  // the corner is cut off
    EXPECT_TRUE(round.PtInRegion(20, 20));
    EXPECT_EQ(both.CombineRgn(&round, &bar, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(both.PtInRegion(70, 20));
    // The box joins both parts: the right edge 80 comes from the bar, the other three edges from
    // the rounded square.
    EXPECT_EQ(both.GetRgnBox(), (RECT{0, 0, 80, 40}));
    Wnd w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 80, 40}, WS_POPUP));
    EXPECT_EQ(w.SetWindowRgn(&both), 1);
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w.mask().contains(QPoint(70, 20)));

    // A clip region keeps drawing inside it.
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    Bitmap b;
    b.CreateBitmap(80, 40, 24);
    dc.SelectObject(&b);
    dc.SelectClipRgn(&both);
    // The fill covers the whole bitmap, but the region limits it: the cut-off corner (0, 0) keeps
    // its 0, while (70, 20) in the bar part takes the colour.
    dc.FillSolidRect(0, 0, 80, 40, RGB(9, 9, 9));
    EXPECT_EQ(dc.GetPixel(0, 0), 0u);
    EXPECT_EQ(dc.GetPixel(70, 20), RGB(9, 9, 9));
}

TEST(DesktopFeedback, FocusRectangleOnTheOverlayComesAndGoes) {
    Dc* dc = DesktopOverlay::GetDesktopDc();
    EXPECT_TRUE(DesktopOverlay::Get().IsWindowVisible());
    const RECT bar{100, 50, 102, 250};
    dc->DrawFocusRect(bar);
    EXPECT_NE(dc->GetPixel(100, 50), 0u);
    // A focus rectangle is drawn by XOR, so drawing the same one again restores the pixels. A
    // rectangle that differs would leave traces.
    dc->DrawFocusRect(bar);
    EXPECT_EQ(dc->GetPixel(100, 50), 0u);
    DesktopOverlay::ReleaseDesktopDc(dc);
    EXPECT_FALSE(DesktopOverlay::Get().IsWindowVisible());
}

TEST(IdleAndKeys, IdleHookRunsWhenTheLoopWaitsAndKeysAreTracked) {
    int idle = 0;
    gui::SetIdleHook([&] { ++idle; });
    // The condition never holds, so the wait lasts its full 30 ms and returns false, which gives
    // the hook time to run.
    EXPECT_FALSE(msg::GetPump().WaitWhilePumping([] { return false; }, 30));
    // The hook refers to a local variable, so it must be removed before the test ends.
    gui::SetIdleHook(nullptr);
    EXPECT_GT(idle, 0);

    Wnd w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 20, 20}, WS_POPUP | WS_VISIBLE));
    gui::test::MouseDown(&w, 5, 5, false, Qt::ControlModifier);
    EXPECT_TRUE(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    // No key event was sent: Ctrl is known from the modifiers of the mouse event alone, and the
    // release without modifiers clears it again.
    EXPECT_TRUE(gui::GetAsyncKeyState(VK_CONTROL) & 0x8000);
    gui::test::MouseUp(&w, 5, 5);
    EXPECT_FALSE(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_FALSE(gui::GetAsyncKeyState(VK_CONTROL) & 0x8000);
    gui::SetKeyDown(VK_INSERT, true);
    EXPECT_TRUE(gui::GetKeyState(VK_INSERT) & 0x8000);
    // The key table outlives this test, so the key is let go again.
    gui::SetKeyDown(VK_INSERT, false);
    // The press-and-hold pump: one round of messages, then the button state.
    bool handled = false;
    struct Poster : Wnd {
        bool* flag;
        LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
            if (m == WM_USER + 1) {
                *flag = true;
            }
            return Wnd::WindowProc(m, wp, lp);
        }
    } p;
    p.flag = &handled;
    ASSERT_TRUE(p.Create(nullptr, {0, 0, 5, 5}, WS_POPUP));
    p.PostMessage(WM_USER + 1);
    gui::PumpMessage();
    EXPECT_TRUE(handled);
}

}  // namespace
