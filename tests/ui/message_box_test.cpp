// One message box at a time: the error box guard, the message window and
// the caption drag of caption-less dialogs.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "ui/caption_drag.h"
#include "ui/error_box.h"
#include "ui/message_dlg.h"
#include "ui/ui_app.h"

namespace {

// Checks that a second error box or message window is refused while one of its own kind is up, and
// that a caption drag is posted as a caption hit in screen coordinates. The error box tests put a
// script in the user's place: its return value becomes the box's answer, and whatever it does
// happens while that box still counts as open. ScriptedBoxes is declared first in a test so that
// its destructor removes the script even when an ASSERT leaves the test early.
struct ScriptedBoxes {
    ScriptedBoxes() { ResourceStore::Get().SetRoot(QStringLiteral(":/tessaly")); }
    ~ScriptedBoxes() { gui::SetMessageBoxScript(nullptr); }
};

TEST(ErrorBox, SecondBoxWhileTheFirstIsUpReturnsMinusOne) {
    ScriptedBoxes boxes;
    std::vector<int> inner;
    gui::SetMessageBoxScript([&](const gui::MessageBoxCall& call) {
        // The guard answers before the script is reached, so these nested calls neither recurse
        // into it nor add to the recorded calls.
        if (call.text == "first") {
            // A device notification handled while the box is up raises more.
            inner.push_back(CErrorBox().Show("second", MB_YESNO));
            inner.push_back(CErrorBox().ShowId(61204, MB_OK));
            CMessageDlg message;
            inner.push_back(message.ShowMessage("other kind"));
        }
        return IDYES;
    });
    EXPECT_EQ(CErrorBox().Show("first", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(inner, (std::vector<int>{-1, -1, 0}));  // the message window has its own name
    // Only boxes that got past the guard are recorded, so a single call shows that neither nested
    // error box came up.
    ASSERT_EQ(gui::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(gui::MessageBoxCalls()[0].caption, kAppTitle);
    EXPECT_EQ(gui::MessageBoxCalls()[0].type, UINT{MB_YESNO | MB_ICONQUESTION});
    // Once the first is closed, the next one shows.
    EXPECT_EQ(CErrorBox().ShowId(61204, MB_OK), IDYES);
    ASSERT_EQ(gui::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(gui::MessageBoxCalls()[1].text, "Application is already active.");
}

TEST(ErrorBox, SuppressedQuestionIsNeverAYes) {
    ScriptedBoxes boxes;
    int inner = 0;
    gui::SetMessageBoxScript([&](const gui::MessageBoxCall& call) {
        if (call.text == "first") {
            inner = CErrorBox().Show("Erase the disc?", MB_YESNO);
        }
        return IDOK;
    });
    CErrorBox().Show("first", MB_OK);
    EXPECT_EQ(inner, CErrorBox::kSuppressed);
    // Callers compare the answer with IDYES or IDOK before acting, so the value for a refused box
    // has to differ from both.
    EXPECT_NE(inner, IDYES);
    EXPECT_NE(inner, IDOK);
}

TEST(MessageDlg, OneWindowAtATimeAndOkFreesTheNameAtOnce) {
    ScriptedBoxes boxes;
    CMessageDlg first;
    ASSERT_EQ(first.ShowMessage("Now writing the TOC."), 0);
    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_EQ(first.GetDlgItemText(CMessageDlg::kTextId), "Now writing the TOC.");
    {
        CMessageDlg second;
        EXPECT_EQ(second.ShowMessage("other"), -1);
        EXPECT_EQ(second.GetSafeHwnd(), nullptr);
        EXPECT_FALSE(second.HoldsName());
    }
    // The refused window has been destroyed by now, and that must leave the first one's window and
    // text alone.
    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_EQ(first.GetDlgItemText(CMessageDlg::kTextId), "Now writing the TOC.");
    gui::test::ClickItem(&first, IDOK);
    gui::test::Pump();
    EXPECT_FALSE(first.HoldsName());
    EXPECT_FALSE(first.IsWindowVisible());
    CMessageDlg third;  // before the owner deleted the first
    EXPECT_EQ(third.ShowMessage("next"), 0);
    third.DestroyWindow();  // destruction frees the name too
    EXPECT_FALSE(third.HoldsName());
    CMessageDlg fourth;
    EXPECT_EQ(fourth.ShowMessage("again"), 0);
}

// Records the caption-drag request it is sent.
class Recorder : public Wnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> ncDowns;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NCLBUTTONDOWN) {
            ncDowns.emplace_back(wParam, lParam);
            // The message stops here, so the base class never acts on it as a real caption press.
            return 0;
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
};

TEST(CaptionDrag, PressPostsACaptionHitAtTheScreenPoint) {
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, {40, 30, 140, 90}, WS_POPUP | WS_VISIBLE));
    PostCaptionDrag(&w, MK_LBUTTON, {5, 7});
    EXPECT_TRUE(w.ncDowns.empty());  // posted, not sent
    gui::test::Pump();
    // With the frameless window at 40, 30 the client point 5, 7 becomes 45, 37 on the screen.
    POINT screen{5, 7};
    w.ClientToScreen(&screen);
    ASSERT_EQ(w.ncDowns.size(), 1u);
    EXPECT_EQ(w.ncDowns[0].first, WPARAM{HTCAPTION});
    EXPECT_EQ(w.ncDowns[0].second, MAKELPARAM(screen.x, screen.y));
}

}  // namespace
