// The component window's hints without a link: which panels each target and
// code reach, in order, for a CD window and a tuner window; a window without
// its panels drops them; an MD edit elsewhere locks the window's input; the
// system's close command at the view runs the program's quit; the Disc
// Library's deletion request is harmless outside that view.
#include <gtest/gtest.h>

#include <vector>

#include "model/update_hint.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace {

void ClearProfile() {
    reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
}

// The window whose panels only note the hints they are handed.
class ObserverWin : public CDiscWin {
public:
    using CDiscWin::kHintDisplay;
    using CDiscWin::kHintFileTree;
    using CDiscWin::kHintMediaList;
    using CDiscWin::kHintShownList;
    using CDiscWin::kHintSource;
    using CDiscWin::kHintTransport;
    using CDiscWin::kHintTunerDisplay;
    using CDiscWin::kHintTunerPanel;
    void RouteHint(int panel, CDocView*, const CUpdateHint*) override { routed.push_back(panel); }
    std::vector<int> routed;
};

struct Window {
    explicit Window(int kind) {
        ClearProfile();
        EXPECT_TRUE(frame.CreateFrame(nullptr, "Recording Window"));
        view = new ObserverWin();
        EXPECT_TRUE(view->CreateView(&frame, 0x104));
        frame.m_pView = view;
        view->SetComponent(0, kind);
        view->Layout(SIZE_RESTORED, 500, 405);
    }
    ~Window() {
        frame.DestroyWindow();
        ClearProfile();
    }
    std::vector<int> Send(int target, int code, int value = 0) {
        view->routed.clear();
        CUpdateHint hint;
        hint.target = target;
        hint.code = code;
        hint.value = value;
        view->OnUpdate(nullptr, 1, &hint);
        return view->routed;
    }
    CDiscWinBase frame{0x204};  // a frame without a view of its own
    ObserverWin* view = nullptr;
};

using W = ObserverWin;

TEST(DiscWinHints, EachTargetAndCodeReachesItsPanelsInOrder) {
    struct Case {
        int kind;
        int target;
        int code;
        int value;
        std::vector<int> panels;
    };
    const Case cases[] = {
        // Another component's play time goes to the source panel only.
        {0, 3, 5, 0, {W::kHintSource}},
        {0, 20, 5, 0, {W::kHintDisplay}},
        {0, 1, 5, 0, {W::kHintDisplay}},
        {0, 1, 1, 0, {W::kHintSource, W::kHintTransport, W::kHintDisplay}},
        {0, 1, 21, 0, {W::kHintSource, W::kHintTransport, W::kHintDisplay}},
        {0, 1, 8, 0, {W::kHintTransport, W::kHintDisplay}},
        {0, 1, 16, 0, {W::kHintSource, W::kHintDisplay}},
        {0, 1, 10, 0, {W::kHintSource, W::kHintTransport}},
        {0, 1, 17, 0, {W::kHintTransport}},
        {0, 1, 24, 0, {W::kHintDisplay}},
        {0, 1, 29, 0, {W::kHintMediaList, W::kHintDisplay}},
        {0, 1, 30, 0, {W::kHintDisplay, W::kHintShownList}},
        {0, 1, 102, 0, {W::kHintDisplay, W::kHintSource, W::kHintTransport}},
        {0, 20, 103, 1, {W::kHintSource, W::kHintDisplay, W::kHintTransport}},
        {0, 20, 104, 0, {W::kHintSource, W::kHintDisplay}},
        {0, 20, 105, 2, {W::kHintMediaList}},
        {0, 20, 105, 1, {W::kHintFileTree, W::kHintDisplay}},
        {0, 1, 2, 0, {W::kHintSource}},
        // Another component's recording and tuner codes, function switches
        // and MD edits reach no panel.
        {0, 3, 15, 0, {}},
        {0, 3, 22, 1, {}},
        {0, 3, 26, 1, {}},
        {0, 3, 3, 0, {W::kHintSource}},
        // The tuner window: its panel and display panel stand in.
        {2, 6, 1, 0, {W::kHintSource, W::kHintTunerPanel, W::kHintTunerDisplay}},
        {2, 6, 8, 0, {W::kHintTunerPanel, W::kHintTunerDisplay}},
        {2, 6, 5, 0, {W::kHintTunerDisplay}},
        {2, 20, 5, 0, {W::kHintDisplay}},
        {2, 6, 17, 0, {W::kHintTunerPanel}},
        {2, 20, 17, 0, {W::kHintTransport}},
        {2, 1, 15, 0, {W::kHintTunerPanel}},
        {2, 1, 25, 0, {W::kHintTunerPanel}},
        // A tuner change without new band data: the tuner display panel.
        {2, 6, 23, 0, {W::kHintTunerDisplay}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " target " << c.target
                                        << " code " << c.code << " value " << c.value);
        Window w(c.kind);
        EXPECT_EQ(w.Send(c.target, c.code, c.value), c.panels);
    }
}

TEST(DiscWinHints, BusyAndMdEditsLockTheWindowAndAWindowWithoutPanelsDropsHints) {
    Window w(0);
    w.Send(1, 30, 1);
    EXPECT_EQ(w.view->IsBusy(), 1);
    w.Send(1, 30, 0);
    EXPECT_EQ(w.view->IsBusy(), 0);
    // An MD edit on a deck, reported by another target, and ended.
    w.Send(3, 26, 0);
    EXPECT_EQ(w.view->IsInputEnabled(), 0);
    w.Send(3, 26, 1);
    EXPECT_EQ(w.view->IsInputEnabled(), 1);

    w.view->DeletePanels();
    EXPECT_TRUE(w.Send(20, 1).empty());
    EXPECT_TRUE(w.Send(1, 5).empty());
}

TEST(DiscWinHints, CodeNineteenHidesTheWindowWhateverItsTarget) {
    Window w(0);
    w.frame.ShowWindow(SW_SHOW);
    w.view->SetHiddenFlag(0);
    EXPECT_TRUE(w.Send(4, 19).empty());
    EXPECT_EQ(w.view->GetHiddenFlag(), 1);
    EXPECT_FALSE(w.frame.IsWindowVisible());
}

class QuitApp : public CUiApp {
public:
    QuitApp() { SetUiApp(this); }
    ~QuitApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return nullptr; }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    void QuitProgram() override { ++quits; }
    int quits = 0;
};

TEST(DiscWinHints, TheSystemCloseAtTheViewRunsTheProgramsQuit) {
    QuitApp app;
    Window w(0);
    w.view->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(app.quits, 1);
    EXPECT_TRUE(w.view->GetSafeHwnd());
    // The Disc Library's deletion outside that view does nothing.
    w.view->DeleteSelectedDbEntries();
    EXPECT_EQ(w.view->GetKind(), 0);
}

}  // namespace
