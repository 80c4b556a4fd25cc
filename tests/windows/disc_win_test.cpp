// The component window offscreen, without a link: the stored rectangle and
// the frame's size rules, the refused sizes, the height snapped to list
// rows, the splitter's limits, the hit test of each kind, the close button
// released outside it, and panels deleted while one of their calls or
// another window's handler runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QPointer>
#include <QTimer>

#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "platform/gui/tool_tip.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"
#include "windows/source_panel.h"
#include "windows/tuner_disc_panel.h"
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

// The shell's services as the window uses them, with a scripted hold.
class HoldApp : public CUiApp {
public:
    HoldApp() { SetUiApp(this); }
    ~HoldApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return nullptr; }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override {
        gui::test::Pump();
        return hold && hold() ? TRUE : FALSE;
    }
    std::function<bool()> hold;
};

// A Sub Window frame with its view, bound to a kind.
struct Window {
    explicit Window(int kind, RECT stored = {40, 60, 540, 465}) {
        ClearProfile();
        WriteWindowRect(0x100, stored);
        EXPECT_TRUE(frame.CreateFrame(nullptr, "Sub Window"));
        view = frame.m_pView;
        EXPECT_NE(view, nullptr);
        if (view != nullptr && kind != view->GetKind()) {
            view->DeletePanels();
            view->SetComponent(0, kind);
            Relayout();
        }
    }
    ~Window() {
        frame.DestroyWindow();
        ClearProfile();
    }
    void Relayout() {
        const RECT c = frame.GetClientRect();
        frame.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    }
    RECT FrameRect() {
        RECT r;
        frame.GetWindowRect(&r);
        return r;
    }
    CDiscWinBase frame{0x104};
    CDiscWin* view = nullptr;
};

TEST(WindowRect, StoredRectanglesAreCheckedAndGoThroughTheSizeRules) {
    struct Case {
        const char* stored;
        RECT opens;
    };
    const Case cases[] = {
        // Too small: the minimums, by moving the right and bottom edges.
        {"100,100,200,300", {100, 100, 465, 473}},
        // 420 high: 181 + 7 x 32; 404 high: 181 + 6 x 32.
        {"50,60,450,480", {50, 60, 450, 465}},
        {"50,60,450,464", {50, 60, 450, 433}},
        // The left edge at 0 is refused: the default.
        {"0,40,382,402", {20, 40, 385, 413}},
        // A missing field counts as 0, an inverted rectangle is refused.
        {"10,20,300", {20, 40, 385, 413}},
        {"300,40,200,402", {20, 40, 385, 413}},
        // Far off every screen: moved onto the work area.
        {"30000,30000,30400,30405", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ClearProfile();
        profile::WriteProfileString("SubWindow\\Position", "SingleWindow", c.stored);
        const RECT r = CDiscWinBase::PreCreateRect(0x104);
        if (c.opens.right == 0) {
            RECT work = gui::GetWorkArea();
            RECT common;
            EXPECT_TRUE(IntersectRect(&common, r, work));
            EXPECT_EQ(r.Width(), 400);
            EXPECT_EQ(r.Height(), 405);
        } else {
            EXPECT_EQ(r, c.opens);
        }
    }
    // The dubbing window's own value, default and minimum width.
    ClearProfile();
    EXPECT_EQ(CDiscWinBase::PreCreateRect(0x204), (RECT{30, 50, 816, 423}));
    WriteWindowRect(0x200, RECT{5, 6, 7, 8});
    EXPECT_EQ(profile::GetProfileString("SubWindow\\Position", "DubbingWindow", ""), "5,6,7,8");
    ClearProfile();
}

TEST(WindowRect, ViewModesAreKeptPerWindowSide) {
    ClearProfile();
    EXPECT_EQ(ReadViewMode(0x100), 0);
    WriteViewMode(0x104, 0x100000);
    WriteViewMode(0x10204, 0x80000);
    WriteViewMode(0x20204, 0x40000);
    EXPECT_EQ(profile::GetProfileInt("SubWindow\\ViewMode", "SingleWindow", 0), 0x100000);
    EXPECT_EQ(profile::GetProfileInt("SubWindow\\ViewMode", "DubbingSorce", 0), 0x80000);
    EXPECT_EQ(profile::GetProfileInt("SubWindow\\ViewMode", "DubbingTarget", 0), 0x40000);
    EXPECT_EQ(ReadViewMode(0x10200), 0x80000);
    ClearProfile();
}

TEST(DiscWinFrame, OpensAtItsStoredRectangleAndRefusesAFlatHeight) {
    Window w(0, RECT{40, 60, 140, 260});
    EXPECT_EQ(w.FrameRect(), (RECT{40, 60, 405, 433}));
    EXPECT_TRUE(w.frame.IsWindowVisible());
    EXPECT_EQ(w.frame.IsViewHidden(), 0);
    // The view fills the frame; the frame is shaped with rounded corners.
    EXPECT_EQ(w.view->GetClientRect(), (RECT{0, 0, 365, 373}));
    EXPECT_FALSE(w.frame.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w.frame.mask().contains(QPoint(7, 7)));
    // 20 px high: refused, place and size kept.
    w.frame.MoveWindow(10, 10, 400, 20);
    EXPECT_EQ(w.FrameRect(), (RECT{40, 60, 405, 433}));
    // The system close hides the window and marks the view hidden.
    w.frame.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(w.frame.IsWindowVisible());
    EXPECT_EQ(w.frame.IsViewHidden(), 1);
}

TEST(DiscWinLayout, TheHeightSnapsToWholeListRows) {
    struct Case {
        int nameMode;
        int height;
    };
    // 181 + 13 x 16 with one title per row; 181 + 6 x 32 with both.
    for (const Case& c : {Case{0x40000, 389}, Case{0x100000, 373}}) {
        SCOPED_TRACE(c.nameMode);
        Window w(0);
        CTrackListPane* list = w.view->GetDisplayPanel()->GetTrackList();
        ASSERT_NE(list, nullptr);
        if (c.nameMode == 0x100000) {
            list->SetNameModeBoth();
        } else {
            list->SetNameModeFirst();
        }
        w.frame.MoveWindow(40, 60, 365, 400);
        EXPECT_EQ(w.FrameRect().Height(), c.height);
        EXPECT_EQ(w.view->GetClientRect().Height(), c.height);
    }
    // A kind without component keeps its height.
    Window tape(3);
    tape.frame.MoveWindow(40, 60, 365, 400);
    EXPECT_EQ(tape.FrameRect().Height(), 400);
}

TEST(DiscWinLayout, TheSplitterKeepsBothPanelsToTheirMinimums) {
    Window w(0);
    CSourcePanel* source = w.view->GetSourcePanel();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetRect().Width(), 109);
    // Dragged so that the source panel would be 100 wide: it stays 109.
    w.view->MoveSplitter(-9);
    EXPECT_EQ(source->GetRect().Width(), 109);
    EXPECT_EQ(w.view->GetSplitterOffset(), 0);
    // Dragged far right: the display panel stops at 250 from the splitter.
    w.view->MoveSplitter(300);
    const int right = source->GetRect().right;
    EXPECT_EQ(w.view->GetDisplayPanel()->GetRect().right - right - 4, 250);
    EXPECT_EQ(w.view->GetDisplayPanel()->GetDisplayArea().left, right + 4);
    // Narrower than both minimums: the loop ends and the source panel wins.
    w.view->Layout(SIZE_RESTORED, 300, 405);
    EXPECT_EQ(source->GetRect().Width(), 109);
}

TEST(DiscWinInput, EachKindHitTestsItsAreas) {
    struct Case {
        int kind;
        POINT pt;
        int area;
    };
    const int bottom = 405;
    const Case cases[] = {
        {0, {50, 200}, 256},
        {0, {300, 60}, 0x201},           // caption row
        {0, {300, 200}, 0x202},          // list
        {0, {300, bottom - 51}, 0x203},  // time
        {0, {300, 30}, 0x200 | 0x800},   // elsewhere in the display
        {0, {200, 10}, 2048},            // above the panels
        {0, {111, 200}, 2048},           // the gap of the splitter
        {10, {300, 200}, 0x202},
        {2, {50, 200}, 256},
        {2, {300, 200}, 0x202},  // the preset list
        {2, {300, 40}, 0x200 | 2048},
        // A tape input: source panel, and everything else moves the window.
        {3, {50, 200}, 256},
        {3, {300, 200}, 2048},
        {3, {200, 10}, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.pt.x << "," << c.pt.y);
        Window w(c.kind);
        EXPECT_EQ(w.view->GetClientRect().Height(), bottom);
        EXPECT_EQ(w.view->HitTest(c.pt), c.area);
    }
    Window tape(3);
    EXPECT_NE(tape.view->GetDisplayPanel(), nullptr);
    EXPECT_EQ(tape.view->GetTransportPanel(), nullptr);
    Window tuner(2);
    EXPECT_EQ(tuner.view->GetDisplayPanel(), nullptr);
    EXPECT_NE(tuner.view->GetTunerDisplayPanel(), nullptr);
    EXPECT_NE(tuner.view->GetTunerPanel(), nullptr);
    EXPECT_EQ(tuner.view->GetTransportPanel(), nullptr);
}

TEST(DiscWinInput, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
    for (bool outside : {true, false}) {
        SCOPED_TRACE(outside);
        HoldApp app;
        Window w(0);
        const RECT close = w.view->GetCloseRect();
        const POINT centre{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
        // The hold lasts while the button is down, as the shell's does.
        int rounds = 0;
        app.hold = [&] {
            ++rounds;
            return (gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        };
        // A user's press; while it is held the pointer moves off the button
        // when outside, and the button is let go where the pointer is.
        const POINT off{centre.x - 40, centre.y + 40};
        const POINT release = outside ? off : centre;
        QPointer<Wnd> view(w.view);
        QTimer::singleShot(20, [view, off, release, outside] {
            if (view && outside) {
                gui::test::MouseMove(view, off.x, off.y, true);
            }
            QTimer::singleShot(20, [view, release] {
                if (view) {
                    gui::test::MouseUp(view, release.x, release.y);
                }
            });
        });
        gui::test::MouseDown(w.view, centre.x, centre.y);
        EXPECT_GE(rounds, 2);
        EXPECT_EQ(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
        if (!outside) {
            EXPECT_TRUE(
                msg::GetPump().WaitWhilePumping([&] { return !w.frame.IsWindowVisible(); }, 20000));
        }
        gui::test::Pump();
        EXPECT_EQ(w.frame.IsWindowVisible(), outside);
        EXPECT_EQ(w.frame.IsViewHidden(), outside ? 0 : 1);
    }
}

TEST(DiscWinInput, AClickOnTheEmptyAreaMovesTheWindowAndTheGripSizesIt) {
    Window w(0);
    const RECT before = w.FrameRect();
    // The frame moves once the caption hit that the view posts is handled.
    auto drag = [&](POINT from, POINT to) {
        gui::test::MouseDown(w.view, from.x, from.y);
        gui::test::Pump();
        // One move: the window moves under the pointer.
        gui::test::MouseMove(w.view, to.x, to.y, true);
        gui::test::MouseUp(w.view, from.x, from.y);
    };
    drag(POINT{200, 10}, POINT{230, 30});
    const RECT after = w.FrameRect();
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(after.Width(), before.Width());
    const RECT client = w.view->GetClientRect();
    drag(POINT{client.right - 8, client.bottom - 8}, POINT{client.right + 92, client.bottom + 8});
    EXPECT_EQ(w.FrameRect().Width(), before.Width() + 100);
}

TEST(DiscWinTips, TheViewsToolsAnswerWithTheirTexts) {
    struct Case {
        int kind;
        UINT tool;
        const char* text;  // nullptr: no such tool for the kind
    };
    const Case cases[] = {
        {0, CDiscWin::kTipClose, "Close button"},
        {0, CDiscWin::kTipTimeMode, "Time display mode selector button"},
        {0, CDiscWin::kTipRepeat, "Repeat mode selector button"},
        {0, CDiscWin::kTipTextMode, nullptr},
        {10, CDiscWin::kTipTextMode, "Text display mode selector button"},
        {2, CDiscWin::kTipClose, "Close button"},
        {2, CDiscWin::kTipRepeat, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.tool);
        Window w(c.kind);
        ToolTip* tips = w.view->GetToolTip();
        ASSERT_NE(tips, nullptr);
        RECT at = w.view->GetCloseRect();
        if (c.tool == CDiscWin::kTipTimeMode && w.view->GetDisplayPanel() != nullptr) {
            at = w.view->GetDisplayPanel()->GetTimeRect();
        } else if (c.tool == CDiscWin::kTipTextMode && w.view->GetDisplayPanel() != nullptr) {
            at = w.view->GetDisplayPanel()->GetNameButtonRect();
        } else if (c.tool == CDiscWin::kTipRepeat) {
            at = w.view->GetSourcePanel()->GetRepeatArrowRect();
        }
        const std::string text =
            tips->TextAt(POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
        EXPECT_EQ(text, c.text != nullptr ? c.text : "");
    }
}

TEST(DiscWinKeys, CtrlCVXReachTheFocusWindowAsCopyPasteAndCut) {
    Window w(0);
    struct Editor : Wnd {
        std::vector<UINT> seen;
        LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
            if (m == WM_COPY || m == WM_PASTE || m == WM_CUT) {
                seen.push_back(m);
                return 0;
            }
            return Wnd::WindowProc(m, wp, lp);
        }
    };
    // Freed by the test: the view's destruction leaves its child windows
    // without a parent.
    auto owned = std::make_unique<Editor>();
    Editor* editor = owned.get();
    ASSERT_TRUE(editor->Create(w.view, RECT{150, 150, 250, 170}, WS_CHILD | WS_VISIBLE, 667));
    editor->SetFocus();
    for (int vk : {'C', 'V', 'X'}) {
        gui::test::Key(editor, vk, nullptr, Qt::ControlModifier);
    }
    EXPECT_EQ(editor->seen, (std::vector<UINT>{WM_COPY, WM_PASTE, WM_CUT}));
}

// A view whose test runs code as if inside one of its calls to a panel.
class ProbeWin : public CDiscWin {
public:
    void InsidePanelCall(const std::function<void()>& f) {
        PanelCall call(this);
        f();
    }
};

TEST(DiscWinPanels, APanelDeletedDuringItsCallLivesUntilTheCallReturns) {
    ClearProfile();
    EmptyFrame frame(0x204);
    ASSERT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
    auto* view = new ProbeWin();
    ASSERT_TRUE(view->CreateView(&frame, 0x104));
    frame.m_pView = view;
    view->SetComponent(0, 0);
    view->Layout(SIZE_RESTORED, 500, 405);
    view->InsidePanelCall([&] {
        CDiscPanel* display = view->GetDisplayPanel();
        ASSERT_NE(display, nullptr);
        // A hint handled in a pump inside the panel's handler rebuilds the
        // window: the panel that is still running stays usable.
        view->DeletePanels();
        EXPECT_EQ(view->GetDisplayPanel(), nullptr);
        EXPECT_EQ(display->HitTest(300, 200), CDiscPanel::kPartList);
        view->SetComponent(0, 1);
    });
    // Bound again, the window has its panels and lays out.
    view->Layout(SIZE_RESTORED, 500, 405);
    ASSERT_NE(view->GetDisplayPanel(), nullptr);
    EXPECT_EQ(view->GetKind(), 1);
    EXPECT_EQ(view->GetViewCode(), 3);
    EXPECT_EQ(view->HitTest(POINT{300, 200}), 0x202);
    frame.DestroyWindow();
    ClearProfile();
}

// A rebuild from a zero-time timer (as BAND queues one) that fires inside a
// wait run by another window's handler (a title pasted line by line, each
// written to the deck): the panels that handler stands on stay until it has
// returned, and go then.
TEST(DiscWinPanels, PanelsDeletedByATimerInsideAHandlersWaitLiveUntilTheHandlerReturns) {
    ClearProfile();
    EmptyFrame frame(0x204);
    ASSERT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
    auto* view = new ProbeWin();
    ASSERT_TRUE(view->CreateView(&frame, 0x104));
    frame.m_pView = view;
    view->SetComponent(0, 0);
    view->Layout(SIZE_RESTORED, 500, 405);
    CDiscPanel* display = view->GetDisplayPanel();
    ASSERT_NE(display, nullptr);
    struct Pasting : Wnd {
        CDiscWin* view = nullptr;
        CDiscPanel* display = nullptr;
        int hit = -1;
        bool done = false;
        // Deferred after the panels' free: once it is gone, the free has had
        // its turn inside this handler's wait.
        QPointer<QObject> after;
        bool afterMade = false;
        LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
            if (m != WM_PASTE) {
                return Wnd::WindowProc(m, wp, lp);
            }
            // The timer fires inside the wait, as a unit's report does while a
            // paste waits for the deck.
            QTimer::singleShot(0, view, gui::Counted([this] {
                                   view->DeletePanels();
                                   view->SetComponent(0, 1);
                                   after = new QObject;
                                   after->deleteLater();
                                   afterMade = true;
                               }));
            msg::GetPump().WaitWhilePumping([this] { return afterMade && after.isNull(); }, 5000);
            hit = display->HitTest(300, 200);
            done = true;
            return 0;
        }
    };
    Pasting editor;
    editor.view = view;
    editor.display = display;
    ASSERT_TRUE(editor.Create(view, RECT{150, 150, 250, 170}, WS_CHILD | WS_VISIBLE, 668));
    editor.PostMessage(WM_PASTE, 0, 0);
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return editor.done; }, 5000));
    EXPECT_TRUE(editor.afterMade && editor.after.isNull());
    EXPECT_NE(view->GetDisplayPanel(), display);
    EXPECT_EQ(editor.hit, CDiscPanel::kPartList);
    view->Layout(SIZE_RESTORED, 500, 405);
    ASSERT_NE(view->GetDisplayPanel(), nullptr);
    EXPECT_EQ(view->GetKind(), 1);
    editor.DestroyWindow();
    frame.DestroyWindow();
    gui::test::Pump();
    ClearProfile();
}

}  // namespace
