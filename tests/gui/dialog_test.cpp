// Dialogs from templates run modally, their controls, the dialog keys, and
// message boxes answered by the test seam.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/core/text.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/edit.h"
#include "platform/gui/list_box.h"
#include "platform/gui/list_view.h"
#include "platform/gui/message_box.h"
#include "platform/gui/placement.h"
#include "platform/gui/static_ctrl.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/test_input.h"

namespace {

// Template 130 and these control ids have to match the resource that SampleDlg loads. The tests
// find each control by id, so renumbering one side alone makes GetDlgItem miss it.
constexpr UINT kSample = 130;
constexpr UINT kEdit = 1000, kCheck = 1002, kOne = 1003, kTwo = 1004, kList = 1005, kCombo = 1006;

// Records what the dialog did so a test can check it after DoModal has returned and the window is
// gone. OnInitDialog gives each run the same start: the edit reads "start" and the first radio
// button is checked.
class SampleDlg : public Dialog {
public:
    explicit SampleDlg(Wnd* parent = nullptr) : Dialog(kSample, parent) {}
    // Whole WPARAMs in order of arrival: control id in the low word, notification code in the high
    // word. MAKELONG(kCheck, BN_CLICKED) is thus one click on the check box.
    std::vector<UINT> commands;
    std::string editAtOk;
    UINT checkAtOk = 0;
    bool initialised = false;

protected:
    bool OnInitDialog() override {
        initialised = true;
        // This raises EN_CHANGE, so commands already holds one entry before a script starts.
        // CheckRadioButton below adds none, as the full list expected in the first modal test
        // shows.
        SetDlgItemText(kEdit, "start");
        CheckRadioButton(kOne, kTwo, kOne);
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(static_cast<UINT>(wParam));
        // Returning false leaves the command unhandled after recording it, so the base class still
        // acts on it. That is how a click on OK reaches OnOK although OnCommand saw it first.
        return false;
    }
    void OnOK() override {
        // Both controls are read before Dialog::OnOK ends the dialog, while they still exist.
        editAtOk = GetDlgItemText(kEdit);
        checkAtOk = IsDlgButtonChecked(kCheck);
        Dialog::OnOK();
    }
};

// Runs the dialog modally with the script acting inside its loop.
int RunWith(Dialog& dlg, std::function<void(Dialog&)> script) {
    // The hook is static and so shared by all dialogs. It is set just before DoModal, which blocks
    // until the dialog ends, so the script has to end the dialog itself by a click, a key,
    // WM_CLOSE or EndDialog.
    Dialog::SetModalHook(std::move(script));
    const int result = dlg.DoModal();
    // Scripts capture locals of their test by reference. Clearing the hook keeps a later dialog
    // from running one whose test has already finished.
    Dialog::SetModalHook(nullptr);
    return result;
}

TEST(DialogModal, TemplateDialogRunsUntilAScriptedClickEndsIt) {
    Wnd owner;
    ASSERT_TRUE(owner.Create(nullptr, {0, 0, 300, 200}, WS_POPUP | WS_VISIBLE));
    SampleDlg dlg(&owner);
    bool ownerDisabled = false;
    RECT okRect{};
    DialogBaseUnits units;
    const int result = RunWith(dlg, [&](Dialog& d) {
        // The owner is disabled only while the modal loop runs, so its state is saved here and
        // compared after DoModal, when it must be enabled again.
        ownerDisabled = !owner.IsWindowEnabled();
        EXPECT_TRUE(d.IsWindowEnabled());
        Wnd* ok = d.GetDlgItem(IDOK);
        // Position and size are copied now because the button does not outlast the run. The
        // coordinates are relative to the dialog, as are those of the template.
        okRect = {ok->x(), ok->y(), ok->x() + ok->width(), ok->y() + ok->height()};
        units = d.GetDialogBaseUnits();
        d.SetDlgItemText(kEdit, "typed");
        gui::test::ClickItem(&d, kCheck);
        gui::test::ClickItem(&d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.editAtOk, "typed");
    EXPECT_EQ(dlg.checkAtOk, static_cast<UINT>(BST_CHECKED));
    // The edit's text set twice, then the check box and OK clicked.
    EXPECT_EQ(dlg.commands,
              (std::vector<UINT>{MAKELONG(kEdit, EN_CHANGE), MAKELONG(kEdit, EN_CHANGE),
                                 MAKELONG(kCheck, BN_CLICKED), MAKELONG(IDOK, BN_CLICKED)}));
    // Placed in the dialog units of its Arial 9: 7/4 pixels across, as
    // Liberation Sans measures, and 15/8 down, Arial 9's cell height at 96
    // dots per inch (the stand-in face measures 14).
    EXPECT_EQ(units, (DialogBaseUnits{7, 15}));
    // Each edge is scaled on its own and rounded to the nearest pixel: 129 * 7 / 4 = 225.75 gives
    // 226, 7 * 15 / 8 = 13.125 gives 13, 179 * 7 / 4 = 313.25 gives 313 and 21 * 15 / 8 = 39.375
    // gives 39.
    EXPECT_EQ(okRect, MapDialogRect({129, 7, 179, 21}, units));
    EXPECT_EQ(okRect, (RECT{226, 13, 313, 39}));
    // DoModal destroys the window before it returns, while the dialog object and the fields it
    // recorded live on.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST(DialogPlacement, TheTemplatesPlaceAndItsFontsUnitsHoldUnlessItAsksForCentring) {
    Wnd owner;
    ASSERT_TRUE(owner.Create(nullptr, {40, 30, 340, 230}, WS_POPUP | WS_VISIBLE));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        DWORD style;
        int pointSize;
        bool owned;
        bool centred;
        bool placeless = false;  // the template at (0, 0)
    } const cases[] = {
        {"no owner: on the screen", WS_POPUP, 9, false, false},
        {"owned: from the owner's client origin", WS_POPUP, 9, true, false},
        {"a larger font: larger units", WS_POPUP, 18, false, false},
        {"DS_CENTER: in the work area", DWORD{WS_POPUP} | DS_CENTER, 9, false, true},
        {"DS_CENTER with an owner", DWORD{WS_POPUP} | DS_CENTER, 9, true, true},
        {"no place of its own: centred on the owner", WS_POPUP, 9, true, false, true},
        {"DS_CENTER at (0, 0): in the work area", DWORD{WS_POPUP} | DS_CENTER, 9, true, true, true},
    };
    // Units of the latest 9 point case, kept as the yardstick for the 18 point one. A 9 point case
    // therefore has to come before any other size in the table.
    DialogBaseUnits nine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogTemplate t;
        t.style = c.style;
        t.pointSize = c.pointSize;
        // Both forms are 175 by 49 dialog units and differ only in their origin; (0, 0) stands for
        // a template that names no place.
        t.rect = c.placeless ? RECT{0, 0, 175, 49} : RECT{320, 120, 320 + 175, 120 + 49};
        t.items.push_back({IDOK,
                           "BUTTON",
                           {7, 28, 7 + 77, 28 + 14},
                           "OK",
                           DWORD{WS_CHILD | WS_VISIBLE} | BS_DEFPUSHBUTTON});
        Dialog d(0);
        d.SetTemplate(t);
        ASSERT_TRUE(d.CreateModeless(c.owned ? &owner : nullptr));
        const DialogBaseUnits u = d.GetDialogBaseUnits();
        if (c.pointSize == 9) {
            nine = u;
        } else {
            // Twice the points, about twice the units: measured, not fixed
            // (Arial 9's height comes from the table of hinted heights, 18
            // points' from the face, a pixel or so short of twice it).
            EXPECT_GE(u.x, 2 * nine.x - 1);
            EXPECT_GE(u.y, 2 * nine.y - 3);
            EXPECT_GT(u.y, nine.y);
        }
        RECT placed;
        d.GetWindowRect(&placed);
        // The size is mapped from a zero origin, so rounding of the template's position has no
        // part in it. At units of 7 by 15 it is 306 by 92 pixels.
        const RECT size = MapDialogRect({0, 0, 175, 49}, u);
        EXPECT_EQ(placed.Width(), size.Width());
        EXPECT_EQ(placed.Height(), size.Height());
        POINT expected = {MapDialogRect(t.rect, u).left, MapDialogRect(t.rect, u).top};
        // The order of these branches is the precedence being tested. DS_CENTER comes first
        // because the last case is placeless and owned as well, and must still land in the work
        // area.
        if (c.centred) {
            expected = {work.x() + (work.width() - size.Width()) / 2,
                        work.y() + (work.height() - size.Height()) / 2};
        } else if (c.placeless) {
            // The owner is 300 by 200 at (40, 30). At units of 7 by 15 the dialog is 306 wide, a
            // little more than its owner, so its left edge is 40 + (300 - 306) / 2 = 37 and its
            // top 30 + (200 - 92) / 2 = 84.
            expected = {40 + (300 - size.Width()) / 2, 30 + (200 - size.Height()) / 2};
        } else if (c.owned) {
            // An owned template's place counts from the owner's client origin, which for this
            // frameless popup is its corner at (40, 30). At units of 7 by 15, (320, 120) maps to
            // (560, 225) and ends up at (600, 255).
            expected.x += 40;
            expected.y += 30;
        }
        EXPECT_EQ(placed.left, expected.x);
        EXPECT_EQ(placed.top, expected.y);
        Wnd* ok = d.GetDlgItem(IDOK);
        ASSERT_NE(ok, nullptr);
        // The width is the mapped right edge less the mapped left one, at 7 pixels a unit 147 - 12
        // = 135.
        EXPECT_EQ(ok->width(), MapDialogRect({7, 28, 84, 42}, u).Width());
        EXPECT_EQ(ok->x(), MapDialogRect({7, 28, 84, 42}, u).left);
    }
}

TEST(DialogModal, EnterEscAndCloseEndTheDialogTheSystemsWay) {
    // Each act is run as the script of a fresh dialog and has to end it; result is what DoModal
    // must then return.
    struct Case {
        const char* what;
        std::function<void(Dialog&)> act;
        int result;
    } cases[] = {
        {"Enter presses the default button", [](Dialog& d) { gui::test::Key(&d, VK_RETURN, "\r"); },
         IDOK},
        {"Esc cancels", [](Dialog& d) { gui::test::Key(&d, VK_ESCAPE, "\x1b"); }, IDCANCEL},
        {"closing cancels", [](Dialog& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL},
        {"a new default button takes Enter",
         [](Dialog& d) {
             d.SendMessage(DM_SETDEFID, IDCANCEL);
             gui::test::Key(&d, VK_RETURN, "\r");
         },
         IDCANCEL},
        {"the default look moves with the default button, back and forth",
         [](Dialog& d) {
             auto* ok = dynamic_cast<Button*>(d.GetDlgItem(IDOK));
             auto* cancel = dynamic_cast<Button*>(d.GetDlgItem(IDCANCEL));
             ASSERT_TRUE(ok && cancel);
             // The default is moved away and back so that both buttons are seen to gain and lose
             // the look. Enter at the end shows that the id the dialog acts on came back along
             // with it.
             d.SendMessage(DM_SETDEFID, IDCANCEL);
             EXPECT_FALSE(ok->IsDefault());
             EXPECT_TRUE(cancel->IsDefault());
             d.SendMessage(DM_SETDEFID, IDOK);
             EXPECT_TRUE(ok->IsDefault());
             EXPECT_FALSE(cancel->IsDefault());
             gui::test::Key(&d, VK_RETURN, "\r");
         },
         IDOK},
        {"Enter in an edit still goes to the dialog",
         [](Dialog& d) {
             // With the focus in the edit the Return key arrives there first, and must still press
             // the default button rather than be kept by the edit.
             d.GetDlgItem(kEdit)->SetFocus();
             gui::test::Key(&d, VK_RETURN, "\r");
         },
         IDOK},
        {"EndDialog with a code of its own", [](Dialog& d) { d.EndDialog(42); }, 42},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps a default button moved by one case from deciding the
        // next.
        SampleDlg dlg;
        EXPECT_EQ(RunWith(dlg, c.act), c.result) << c.what;
    }
    // One dialog object runs again and again, with a bound control.
    SampleDlg again;
    Edit bound;
    // The dialog uses the caller's Edit for this id instead of one of its own, so the same object
    // has to serve each time the window is rebuilt.
    again.BindControl(kEdit, &bound);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(RunWith(again,
                          [&](Dialog& d) {
                              EXPECT_EQ(d.GetDlgItem(kEdit), &bound);
                              // The text is "start" in the second run too, which shows that
                              // OnInitDialog ran again on the rebuilt control.
                              EXPECT_EQ(bound.GetWindowText(), "start");
                              // Exactly one inner widget may hang below the bound Edit. If the
                              // first run left its own behind, the second run would count two.
                              EXPECT_EQ(bound.Inner()->parent(), &bound);
                              EXPECT_EQ(
                                  bound.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                                  1);
                              gui::test::ClickItem(&d, IDCANCEL);
                          }),
                  IDCANCEL);
    }
}

TEST(DialogModeless, StaysUpUntilEndedAndThenHides) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.CreateModeless());
    // OnInitDialog has already run when CreateModeless returns; no loop is needed for it.
    EXPECT_TRUE(dlg.initialised);
    EXPECT_FALSE(dlg.IsModal());
    dlg.ShowWindow(SW_SHOW);
    // Without a modal loop to leave, Cancel only hides the dialog. The window remains until
    // DestroyWindow is called below.
    gui::test::ClickItem(&dlg, IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_NE(dlg.GetSafeHwnd(), nullptr);  // hidden, not destroyed
    dlg.DestroyWindow();
}

TEST(DialogControls, RadioGroupsEditLimitsAndLists) {
    SampleDlg dlg;
    RunWith(dlg, [](Dialog& d) {
        // Radio buttons of one group clear each other.
        EXPECT_EQ(d.IsDlgButtonChecked(kOne), static_cast<UINT>(BST_CHECKED));
        // A real click is used, not CheckRadioButton, so it is the grouping of the buttons that
        // has to clear the first one.
        gui::test::ClickItem(&d, kTwo);
        EXPECT_EQ(d.IsDlgButtonChecked(kOne), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(d.IsDlgButtonChecked(kTwo), static_cast<UINT>(BST_CHECKED));

        // The limit counts code-page bytes: two Japanese characters fill 4
        // of 5, a third is refused; text set by the program is cut.
        auto* edit = dynamic_cast<Edit*>(d.GetDlgItem(kEdit));
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText("");
        edit->LimitText(5);
        edit->SetFocus();
        // A reference, so it follows commands as they arrive. back() is valid here because setting
        // the text in OnInitDialog has already left an entry.
        const auto& seen = dynamic_cast<SampleDlg&>(d).commands;
        EXPECT_EQ(seen.back(), static_cast<UINT>(MAKELONG(kEdit, EN_SETFOCUS)));
        gui::test::Key(&d, 0, "\xe3\x81\x82");  // あ
        gui::test::Key(&d, 0, "\xe3\x81\x84");  // い
        gui::test::Key(&d, 0, "\xe3\x81\x86");  // う
        EXPECT_EQ(edit->GetWindowText(), cp932::FromUtf8("\xe3\x81\x82\xe3\x81\x84"));
        // One byte is still free after the refused character, so a single-byte letter fits: 4 + 1
        // = 5.
        gui::test::Key(&d, 0, "x");
        EXPECT_EQ(edit->GetWindowText().size(), 5u);
        // The text is 2 + 2 + 2 = 6 bytes against a limit of 5. A cut at exactly 5 would split the
        // last character, so the edit keeps only 4 bytes, ending on a whole character.
        edit->SetWindowText(cp932::FromUtf8("ab\xe3\x81\x82\xe3\x81\x84"));
        EXPECT_EQ(edit->GetWindowText(), cp932::FromUtf8("ab\xe3\x81\x82"));

        // An input method's result arrives with its reading.
        edit->SetWindowText("");
        {
            QInputMethodEvent typing(QString::fromUtf8("\xe3\x81\x8b"), {});  // か being typed
            QApplication::sendEvent(edit->Inner(), &typing);
            // The committing event carries no preedit text of its own. The reading therefore has
            // to be remembered from the event before it.
            QInputMethodEvent done;
            done.setCommitString(QString::fromUtf8("\xe6\xad\x8c"));  // 歌
            QApplication::sendEvent(edit->Inner(), &done);
        }
        EXPECT_EQ(edit->GetWindowText(), cp932::FromUtf8("\xe6\xad\x8c"));
        EXPECT_EQ(edit->GetCompositionResult(), cp932::FromUtf8("\xe6\xad\x8c"));
        EXPECT_EQ(edit->GetCompositionReading(), cp932::FromUtf8("\xe3\x81\x8b"));

        auto* list = dynamic_cast<ListBox*>(d.GetDlgItem(kList));
        ASSERT_NE(list, nullptr);
        // Added out of order on purpose: the list sorts as it goes and ends as Apple, fig, pear.
        // The indices below refer to that order, so "fig" is 1.
        for (const char* s : {"pear", "Apple", "fig"}) {
            list->AddString(s);
        }
        EXPECT_EQ(list->GetText(0), "Apple");
        EXPECT_EQ(list->GetText(2), "pear");
        list->SetItemData(1, 99);
        // A start of -1 searches from the top, and the match ignores case while still needing the
        // whole string.
        EXPECT_EQ(list->FindStringExact(-1, "FIG"), 1);
        EXPECT_EQ(list->GetItemData(1), 99u);
        // Neither adding strings nor setting item data selects anything; LB_ERR means no
        // selection.
        EXPECT_EQ(list->GetCurSel(), LB_ERR);
        list->SetCurSel(2);
        EXPECT_EQ(list->GetCurSel(), 2);

        auto* combo = dynamic_cast<ComboBox*>(d.GetDlgItem(kCombo));
        ASSERT_NE(combo, nullptr);
        combo->AddString("one");
        combo->AddString("two");
        EXPECT_EQ(combo->GetCurSel(), CB_ERR);
        combo->SetCurSel(1);
        EXPECT_EQ(combo->GetWindowText(), "two");
        d.EndDialog(IDCANCEL);
    });
}

TEST(DialogSkin, BackgroundOnEraseAndControlColoursFromTheDialog) {
    // Paints its own background and answers the control colour messages, as a skinned dialog does.
    // Messages other than those two go on to SampleDlg, without which the dialog would lose its
    // normal handling.
    class Skinned : public SampleDlg {
    protected:
        bool OnEraseBkgnd(Dc* dc) override {
            dc->FillSolidRect(GetClientRect(), 0xCCCCCC);
            return true;
        }
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_CTLCOLORSTATIC || m == WM_CTLCOLOREDIT) {
                // For these messages wParam carries a Dc pointer. The handler sets the text colour
                // on it and returns the background brush as a pointer in the LRESULT.
                auto* dc = reinterpret_cast<Dc*>(w);
                dc->SetTextColor(m == WM_CTLCOLORSTATIC ? RGB(50, 67, 149) : RGB(255, 255, 255));
                return reinterpret_cast<LRESULT>(m == WM_CTLCOLORSTATIC ? &m_face : &m_field);
            }
            return SampleDlg::WindowProc(m, w, l);
        }

    private:
        // The brushes are members because WindowProc hands out their addresses, which have to stay
        // valid after it returns.
        Brush m_face{0xCCCCCC};
        Brush m_field{RGB(102, 111, 176)};
    } dlg;
    RunWith(dlg, [](Dialog& d) {
        // Pending events are handled first so that the dialog has been painted before its back
        // buffer is read.
        gui::test::Pump();
        const QRgb body = d.BackBuffer().pixel(2, 2);
        // The mask drops the alpha byte. The grey has equal channels, so it reads the same in
        // COLORREF and QRgb order.
        EXPECT_EQ(body & 0xFFFFFF, 0xCCCCCCu);
        auto* label = dynamic_cast<Control*>(d.GetDlgItem(1001));
        auto* edit = dynamic_cast<Control*>(d.GetDlgItem(kEdit));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(edit, nullptr);
        // The colours set on the Dc must arrive in the Qt palette of the inner widget. Their red
        // and blue differ, so a swap between COLORREF's order and Qt's would show here.
        EXPECT_EQ(label->Inner()->palette().color(QPalette::WindowText), QColor(50, 67, 149));
        EXPECT_EQ(edit->Inner()->palette().color(QPalette::Text), QColor(255, 255, 255));
        EXPECT_EQ(edit->Inner()->palette().color(QPalette::Base), QColor(102, 111, 176));
        d.EndDialog(IDOK);
    });
}

TEST(DialogControls, MultiLineEditsAppendAndDropLinesBySelection) {
    Wnd parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 200, 100}, WS_POPUP));
    Edit log;
    ASSERT_TRUE(log.Create(&parent, {0, 0, 200, 100},
                           WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 9));
    for (const char* line : {"## Retry(b0:10)\r\n", "### Attend b0 ###\r\n", "third\r\n"}) {
        // A start at the text's length and an end of -1 leave an empty selection at the very end,
        // so ReplaceSel inserts there and replaces nothing. ES_READONLY stops the user's typing,
        // not this call.
        log.SetSel(log.GetTextLength(), -1);
        log.ReplaceSel(line);
    }
    EXPECT_EQ(log.GetWindowText(), "## Retry(b0:10)\r\n### Attend b0 ###\r\nthird\r\n");
    EXPECT_EQ(log.GetLineCount(), 4);  // the empty line after the last break
    // The first two lines go.
    log.SetSel(0, log.LineIndex(2));
    log.ReplaceSel("");
    EXPECT_EQ(log.GetWindowText(), "third\r\n");
    EXPECT_EQ(log.LineIndex(5), -1);
    log.DestroyWindow();
}

TEST(DialogControls, APictureControlTakesItsPicturesSizeUnlessItCentresIt) {
    Wnd parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 100}, WS_POPUP));
    Bitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(108, 26, 24));
    struct Case {
        // The control is created 56 by 28 pixels and the picture is 108 by 26. Plain SS_BITMAP
        // takes the picture's size, growing wider but lower; the other two styles keep the
        // control's own.
        DWORD style;
        SIZE size;
    } const cases[] = {
        {SS_BITMAP, {108, 26}},
        {SS_BITMAP | SS_CENTERIMAGE, {56, 28}},
        {SS_LEFT, {56, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        StaticCtrl control;
        ASSERT_TRUE(control.Create(&parent, {16, 14, 72, 42}, WS_CHILD | WS_VISIBLE | c.style));
        control.SetBitmap(&picture);
        const RECT r = control.GetClientRect();
        EXPECT_EQ(r.right - r.left, c.size.cx);
        EXPECT_EQ(r.bottom - r.top, c.size.cy);
        // It stays where the template put it.
        RECT w;
        control.GetWindowRect(&w);
        // GetWindowRect gives screen coordinates, so they are turned back into the parent's before
        // being compared with the place given to Create.
        parent.ScreenToClient(&w);
        EXPECT_EQ(w.left, 16);
        EXPECT_EQ(w.top, 14);
        control.DestroyWindow();
    }
}

TEST(DialogControls, ListViewSortsByItsCallback) {
    ListView view;
    Wnd parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 200, 100}, WS_POPUP));
    ASSERT_TRUE(view.Create(&parent, {0, 0, 200, 100}, WS_CHILD | WS_VISIBLE | LVS_REPORT, 5));
    view.InsertColumn(0, "No.", LVCFMT_RIGHT, 30);
    view.InsertColumn(1, "Title", LVCFMT_LEFT, 150);
    const int keys[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        view.InsertItem(i, std::to_string(keys[i]));
        view.SetItemText(i, 1, "t" + std::to_string(keys[i]));
        // The sort callback is given the item data of two rows, not their indices or texts, so
        // each row carries its key here.
        view.SetItemData(i, static_cast<std::uintptr_t>(keys[i]));
    }
    // Descending when the parameter says so.
    view.SortItems(
        [](LPARAM a, LPARAM b, LPARAM desc) { return static_cast<int>(desc ? b - a : a - b); }, 1);
    // The parameter 1 selects b - a, turning the keys 3, 1, 2 into 3, 2, 1. Text and item data
    // have to move together: row 1 now holds data 2.
    EXPECT_EQ(view.GetItemText(0, 1), "t3");
    EXPECT_EQ(view.GetItemText(2, 1), "t1");
    EXPECT_EQ(view.GetItemData(1), 2u);
    view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The search starts after the given index: -1 takes in the first row, while starting from 1
    // skips the selected row itself and finds no other.
    EXPECT_EQ(view.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(view.GetNextItem(1, LVNI_SELECTED), -1);
    view.DestroyWindow();
}

TEST(MessageBoxSeam, ScriptAnswersAndRecordsEachBox) {
    // One answer for each box raised below, taken from the front. front() needs a vector that is
    // not empty, so another box in this test needs another answer.
    std::vector<int> answers = {IDRETRY, IDIGNORE};
    gui::SetMessageBoxScript([&](const gui::MessageBoxCall&) {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    const UINT type = MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
    EXPECT_EQ(gui::MessageBox(nullptr, "No unit answers.", "Tessaly", type), IDRETRY);
    EXPECT_EQ(gui::MessageBox(nullptr, "Still none.", "Tessaly", type | MB_DEFBUTTON2), IDIGNORE);
    ASSERT_EQ(gui::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(gui::MessageBoxCalls()[0].text, "No unit answers.");
    EXPECT_EQ(gui::MessageBoxCalls()[0].type, type);
    EXPECT_EQ(gui::MessageBoxCalls()[1].type & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    // Removing the script also empties the record of calls, so the next test starts from none. The
    // script refers to the local answers and must not outlive it.
    gui::SetMessageBoxScript(nullptr);
    EXPECT_TRUE(gui::MessageBoxCalls().empty());
}

// A box opens centred on the window that last took a press or a key (the
// window whose control raised it), whichever window stays active and
// whichever owner it is given (the bar, for most of the system's boxes);
// on its owner when that window is gone, on the active window when no owner
// is known either; then moved by the placement rule.
TEST(MessageBoxShown, CentredOnTheWindowThatRaisedItThenMovedByTheRule) {
    Wnd bar;
    ASSERT_TRUE(bar.Create(nullptr, {0, 500, 800, 540}, WS_POPUP | WS_VISIBLE));
    Wnd raising;
    ASSERT_TRUE(raising.Create(nullptr, {20, 60, 380, 430}, WS_POPUP | WS_VISIBLE));
    Wnd active;
    ASSERT_TRUE(active.Create(nullptr, {420, 100, 780, 400}, WS_POPUP | WS_VISIBLE));
    // Shows a box with the third window active and returns the centre of the box's frame.
    // Activation is repeated on each call and checked, since the fallback order can only be told
    // apart when the active window is known.
    auto shownCentre = [&](Wnd* owner) {
        active.activateWindow();
        gui::test::Pump();
        EXPECT_EQ(QApplication::activeWindow(), &active);
        QRect at;
        // gui::MessageBox blocks until it is answered, so the timer is queued first and fires
        // inside the box's own loop. There it reads the geometry and then clicks the button, which
        // lets the call return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            at = box->frameGeometry();
            box->buttons().front()->click();
        });
        gui::MessageBox(owner, "Text of a box", "Tessaly", MB_OK);
        return at.center();
    };
    // One pixel of slack, because halving odd and even sizes rounds differently.
    auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
    };
    // The press marks this window as the one that raises the box. Its rectangle {20, 60, 380, 430}
    // has its centre at (200, 245), far from those of the bar and the active window.
    gui::test::Click(&raising, 20, 20);
    const QPoint centred = shownCentre(&bar);
    EXPECT_TRUE(near(centred, {200, 245})) << centred.x() << "," << centred.y();
    gui::SetPlacementRule([](const RECT& r) {
        RECT moved = r;
        OffsetRect(&moved, 0, 30);
        return moved;
    });
    // An exact comparison works here because the same box is shown from the same window, and the
    // rule adds just 30 pixels down.
    EXPECT_EQ(shownCentre(&bar), centred + QPoint(0, 30));
    gui::SetPlacementRule(nullptr);
    // Hiding is enough for the window to count as gone. The next box falls back to the bar, centre
    // (400, 520), and the one without an owner to the active window, centre (600, 250).
    raising.ShowWindow(SW_HIDE);
    const QPoint onOwner = shownCentre(&bar);
    EXPECT_TRUE(near(onOwner, {400, 520})) << onOwner.x() << "," << onOwner.y();
    const QPoint onActive = shownCentre(nullptr);
    EXPECT_TRUE(near(onActive, {600, 250})) << onActive.x() << "," << onActive.y();
}

// A box raised by a press and release at a modal dialog's button opens
// centred on that dialog, even when the window under it stays the active one
// (a plain X server activates no tool window).
TEST(MessageBoxShown, FromAModalDialogCentredOnItWhileTheWindowUnderItStaysActive) {
    constexpr UINT kAsk = 1076;
    class AskingDlg : public Dialog {
    public:
        explicit AskingDlg(Wnd* bar) : Dialog(0), m_bar(bar) {}

    protected:
        bool OnCommand(WPARAM wParam, LPARAM) override {
            if (LOWORD(wParam) == kAsk && HIWORD(wParam) == BN_CLICKED) {
                // The owner passed is the bar, not this dialog, so a box centred on the dialog can
                // only have found it through the press on its button.
                gui::MessageBox(m_bar, "Please set the media correctly.", "Tessaly", MB_OK);
                return true;
            }
            return false;
        }

    private:
        Wnd* m_bar;
    };
    Wnd bar;
    ASSERT_TRUE(bar.Create(nullptr, {0, 0, 800, 40}, WS_POPUP | WS_VISIBLE));
    Wnd under;
    ASSERT_TRUE(under.Create(nullptr, {20, 60, 380, 430}, WS_POPUP | WS_VISIBLE));
    DialogTemplate t;
    t.style = WS_POPUP;
    t.rect = {260, 150, 260 + 175, 150 + 70};
    t.items.push_back({kAsk,
                       "BUTTON",
                       {100, 48, 100 + 40, 48 + 14},
                       "",
                       DWORD{WS_CHILD | WS_VISIBLE} | BS_OWNERDRAW});
    AskingDlg d(&bar);
    d.SetTemplate(t);
    QRect dialogAt, boxAt;
    // The hook is handed the box itself. It notes the frame before clicking, since the click
    // closes the box.
    gui::SetMessageBoxHook([&](QWidget& w) {
        auto& box = static_cast<QMessageBox&>(w);
        boxAt = box.frameGeometry();
        box.buttons().front()->click();
    });
    // The dialog has no owner that a modal run would disable, so the test disables the window
    // under it by hand and enables it again afterwards.
    under.EnableWindow(false);
    RunWith(d, [&](Dialog& dlg) {
        // Taken inside the loop, because the dialog's window no longer exists once the run is
        // over.
        dialogAt = dlg.frameGeometry();
        under.activateWindow();
        gui::test::Pump();
        EXPECT_EQ(QApplication::activeWindow(), &under);
        Wnd* ask = dlg.GetDlgItem(kAsk);
        ASSERT_NE(ask, nullptr);
        gui::test::Click(ask, ask->width() / 2, ask->height() / 2);
        dlg.EndDialog(IDCANCEL);
    });
    gui::SetMessageBoxHook(nullptr);
    under.EnableWindow(true);
    // boxAt starts as a null rectangle, so this shows that a box really appeared before the
    // centres are compared.
    ASSERT_TRUE(boxAt.isValid());
    EXPECT_LE(std::abs(boxAt.center().x() - dialogAt.center().x()), 1);
    EXPECT_LE(std::abs(boxAt.center().y() - dialogAt.center().y()), 1);
}

TEST(MessageBoxShown, ButtonsInTheSystemsOrderWithTheDefaultOfTheStyle) {
    struct Case {
        UINT type;
        std::vector<std::string> order;
        // Position of the default button counted from the left, as is click below. Several cases
        // press a button other than the default, so a result can't come from the default alone.
        int defaultIndex;
        int click;  // the button pressed
        int result;
    } const cases[] = {
        {MB_OK, {"OK"}, 0, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {"OK", "Cancel"}, 1, 1, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, 0, 1, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"Abort", "Retry", "Ignore"}, 2, 2, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {"Yes", "No", "Cancel"}, 1, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {"Yes", "No"}, 1, 1, IDNO},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, 0, 0, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, {"Yes", "No"}, 0, 0, IDYES},  // past the last: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::string> shown;
        int defaultIndex = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            // findChildren follows the object tree, not the layout, so the buttons are sorted by
            // their x within the box to get the order a user sees.
            std::sort(buttons.begin(), buttons.end(), [box](QPushButton* a, QPushButton* b) {
                return a->mapTo(box, QPoint(0, 0)).x() < b->mapTo(box, QPoint(0, 0)).x();
            });
            for (int i = 0; i < buttons.size(); ++i) {
                // The ampersand only marks the shortcut letter and is removed to compare plain
                // labels.
                shown.push_back(buttons[i]->text().remove(QLatin1Char('&')).toStdString());
                if (buttons[i]->isDefault()) {
                    defaultIndex = i;
                }
            }
            if (c.click < buttons.size()) {
                buttons[c.click]->click();
            } else {
                // With fewer buttons than expected the box is closed anyway, so the case fails in
                // the checks below instead of blocking in the box's loop.
                box->done(0);
            }
        });
        EXPECT_EQ(gui::MessageBox(nullptr, "Text", "Tessaly", c.type), c.result);
        EXPECT_EQ(shown, c.order);
        EXPECT_EQ(defaultIndex, c.defaultIndex);
    }
}

}  // namespace
