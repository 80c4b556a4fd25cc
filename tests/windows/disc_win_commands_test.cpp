// The component window's menu commands without a link: play-mode and
// repeat requests only when they change something, a failure shown with the
// component's text and -1 silent; the name and time menus act only for the
// side that opened them, and the name mode is stored per side and read again
// at the next start; the drop target's answers by kind and area.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/component.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/message_box.h"
#include "ui/track_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/transport_panel.h"
#include "windows/window_rect.h"

namespace {

// A Recording Window frame that makes no view of its own: the test's view
// goes in.
struct EmptyFrame : CDiscWinBase {
    explicit EmptyFrame(int flags) : CDiscWinBase(flags) {}
    int OnCreate() override { return 0; }
};

void ClearProfile() {
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
}

// A changer whose play-mode requests the test answers.
class PlayModes : public CComponent {
public:
    PlayModes() : CComponent(0x90, nullptr, nullptr, nullptr, nullptr) {}
    int SetPlayMode(int type, int value) override {
        calls.emplace_back(type, value);
        return result;
    }
    int GetPlayModeBits02() override { return repeat; }
    int GetPlayModeBit5() override { return allDiscs; }
    void GetErrorText(int code, std::string& text) override {
        text = "refused " + std::to_string(code);
    }
    std::vector<std::pair<int, int>> calls;
    int result = 0;
    int repeat = 0;
    int allDiscs = 0;
};

class TestWin : public CDiscWin {
public:
    CComponent* GetComponent() override { return component; }
    CComponent* component = nullptr;
};

struct Window {
    explicit Window(int kind, int flags = 0x104) {
        EXPECT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
        view = new TestWin();
        EXPECT_TRUE(view->CreateView(&frame, flags));
        frame.m_pView = view;
        view->SetComponent(0, kind);
        view->Layout(SIZE_RESTORED, 500, 405);
    }
    ~Window() { frame.DestroyWindow(); }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id); }
    EmptyFrame frame{0x204};
    TestWin* view = nullptr;
};

struct Boxes {
    Boxes() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            texts.push_back(call.text);
            return static_cast<int>(IDOK);
        });
    }
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    std::vector<std::string> texts;
};

using Calls = std::vector<std::pair<int, int>>;

TEST(DiscWinCommands, PlayModesAreAskedOnlyForAChangeAndAFailureIsShown) {
    ClearProfile();
    PlayModes cd;
    Window w(0);
    w.view->component = &cd;
    Boxes boxes;

    // The settings already held send nothing.
    w.Command(CDiscWin::kCmdRepeatOff);
    w.Command(CDiscWin::kCmdOneDisc);
    EXPECT_TRUE(cd.calls.empty());
    w.Command(CDiscWin::kCmdRepeat);
    w.Command(CDiscWin::kCmdRepeatOne);
    w.Command(CDiscWin::kCmdAllDiscs);
    EXPECT_EQ(cd.calls, (Calls{{0, 1}, {0, 2}, {2, 1}}));
    cd.allDiscs = 1;
    cd.repeat = 2;
    w.Command(CDiscWin::kCmdOneDisc);
    w.Command(CDiscWin::kCmdRepeatOne);
    EXPECT_EQ(cd.calls.back(), std::make_pair(2, 0));
    EXPECT_TRUE(boxes.texts.empty());

    // A refusal is named with the component's text; -1 was never sent.
    cd.result = -10001;
    w.Command(CDiscWin::kCmdRepeatOff);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"refused -10001"}));
    cd.result = -1;
    w.Command(CDiscWin::kCmdRepeat);
    EXPECT_EQ(boxes.texts.size(), 1u);
    ClearProfile();
}

TEST(DiscWinCommands, TheNameMenuActsForItsSideAndTheModeIsReadAtTheNextStart) {
    ClearProfile();
    {
        Window w(10, 0x102);
        CDiscPanel* display = w.view->GetDisplayPanel();
        ASSERT_NE(display, nullptr);
        CTrackListPane* tracks = display->GetTrackList();
        ASSERT_NE(tracks, nullptr);
        // A first start shows both titles; the first title is chosen.
        display->SetNameMenuFlags(w.view->GetFlags());
        w.Command(CDiscWin::kCmdNameFirst);
        const int before = tracks->GetNameMode();
        ASSERT_EQ(before, CListPane::kNameFirst);

        // Not opened by this side: nothing.
        w.Command(CDiscWin::kCmdNameBoth);
        EXPECT_EQ(tracks->GetNameMode(), before);
        display->SetNameMenuFlags(0x20204);
        w.Command(CDiscWin::kCmdNameBoth);
        EXPECT_EQ(tracks->GetNameMode(), before);

        display->SetNameMenuFlags(w.view->GetFlags());
        w.Command(CDiscWin::kCmdNameBoth);
        EXPECT_EQ(tracks->GetNameMode(), CListPane::kNameBoth);
        EXPECT_EQ(w.view->GetNameMode(), CListPane::kNameBoth);
        EXPECT_EQ(display->GetNameMenuFlags(), 0);
        // The mark went with the command.
        w.Command(CDiscWin::kCmdNameFirst);
        EXPECT_EQ(tracks->GetNameMode(), CListPane::kNameBoth);
    }
    EXPECT_EQ(ReadViewMode(0x100), CListPane::kNameBoth);
    {
        Window w(10, 0x102);
        ASSERT_NE(w.view->GetDisplayPanel()->GetTrackList(), nullptr);
        EXPECT_EQ(w.view->GetDisplayPanel()->GetTrackList()->GetNameMode(), CListPane::kNameBoth);
    }
    ClearProfile();
}

TEST(DiscWinCommands, TheTimeMenuActsForItsSideOnly) {
    ClearProfile();
    Window w(1);
    CDiscPanel* display = w.view->GetDisplayPanel();
    ASSERT_NE(display, nullptr);
    display->SetTimeMenuFlags(0);
    w.Command(CDiscWin::kCmdTimeDiscRemain);
    EXPECT_EQ(display->GetTimeMenuFlags(), 0);
    display->SetTimeMenuFlags(w.view->GetFlags());
    w.Command(CDiscWin::kCmdTimeDiscRemain);
    EXPECT_EQ(display->GetTimeMenuFlags(), 0);
    ClearProfile();
}

TEST(DiscWinCommands, TheDropTargetAnswersByKindAndArea) {
    ClearProfile();
    struct Case {
        int kind;
        int flags;
        BOOL accepts;
    };
    const Case cases[] = {
        {0, 0x104, FALSE}, {1, 0x104, TRUE}, {9, 0x104, FALSE},
        {10, 0x102, TRUE}, {2, 0x104, FALSE}, {0, 0x101, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
        Window w(c.kind, c.flags);
        EXPECT_EQ(w.view->AcceptsDrop(0, 0), c.accepts);
        EXPECT_EQ(w.view->GetDropValue(10, 10, 3), -1);
    }
    Window w(1);
    CTransportPanel* panel = w.view->GetTransportPanel();
    ASSERT_NE(panel, nullptr);
    // A point on no button, and one with 0xFFFF.
    EXPECT_EQ(w.view->GetDropValue(2, 2, CDiscWin::kAreaButton), 0);
    EXPECT_EQ(w.view->GetDropValue(0xFFFF, 10, CDiscWin::kAreaButton), 0);
    int lit = 0;
    for (int code = 9; code <= 18; ++code) {
        const RECT r = panel->GetButton(code).GetRect();
        const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (panel->DropTargetAt(pt) != code) {
            continue;
        }
        EXPECT_EQ(w.view->GetDropValue(pt.x, pt.y, CDiscWin::kAreaButton), code);
        w.view->ShowDropFeedback(pt.x, pt.y, TRUE, CDiscWin::kAreaButton);
        EXPECT_EQ(panel->GetDropHoverCode(), code);
        EXPECT_TRUE(panel->GetButton(code).IsPressed());
        w.view->ShowDropFeedback(pt.x, pt.y, FALSE, CDiscWin::kAreaButton);
        EXPECT_EQ(panel->GetDropHoverCode(), 0);
        EXPECT_FALSE(panel->GetButton(code).IsPressed());
        ++lit;
    }
    EXPECT_GT(lit, 0);
    ClearProfile();
}

}  // namespace
