// The main bar without a link: the part rectangles, the tool bar's
// composition, the update hints and the two timed locks, the order in which
// a press is offered under each lock, the repeat of a held NEXT, the field
// texts for each input and the bar's own menu. Stand-in components give the
// bar its discs and tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/volume_bar.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "platform/gui/tool_tip.h"
#include "tests/support/menu_choice.h"
#include "tests/support/real_wait.h"
#include "ui/message_dlg.h"
#include "ui/skin_part.h"

namespace {

// What the stand-in components were asked to do.
struct Calls {
    int play = 0;
    int next = 0;
    std::vector<std::uint64_t> nextAt;
    std::vector<std::pair<int, int>> played;  // disc, track
};
Calls* g_calls = nullptr;

// A disc component with fixed contents: disc 3, track 7 of 12, playing time 65 s.
template <class Base>
struct Fixed : Base {
    using Base::Base;
    int Init() override { return 0; }
    void GetDiscTitle(int flag, std::string& out, int disc) override {
        out = "Disc " + std::to_string(disc) + (flag == 1 ? " (unit)" : " (pc)");
    }
    void GetTrackTitle(int, int track, std::string& out, int) override {
        out = "Track " + std::to_string(track);
    }
    int GetCurrentDisc() override { return disc; }
    int GetTrackCount(int) override { return tracks; }
    int GetSlotCount() override { return 5; }
    BYTE GetPlayState() override { return state; }
    int GetTime(int, int) override { return 3725; }
    int GetPlayTime() override { return 65; }
    int SetTimeMode(int mode) override {
        this->m_timeMode = mode;
        return 0;
    }
    int GetDiscUrl(std::string& out, int) override {
        out = url;
        return 0;
    }
    int Play() override {
        ++g_calls->play;
        return 0;
    }
    int PlayTrack(int disc, int track) override {
        g_calls->played.emplace_back(disc, track);
        return 0;
    }
    int NextTrack() override {
        ++g_calls->next;
        g_calls->nextAt.push_back(clk::Now());
        return 0;
    }
    void SetTrack(int track) { this->m_currentTrack = track; }
    int disc = 3;
    int tracks = 12;
    BYTE state = 16;
    std::string url;
};

struct FixedMd : Fixed<CMdDeck> {
    using Fixed<CMdDeck>::Fixed;
    void WriteBackTitles() override { ++writeBacks; }
    int writeBacks = 0;
};

struct Factory : CDeviceFactory {
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* unit,
                                           CDiscDatabase* db) override {
        auto p = std::make_unique<Fixed<CCdPlayer>>(CCdPlayer::kAddress, d, doc, unit, db);
        p->SetTrack(7);
        cd = p.get();
        return p;
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* d, CUpdateSink* doc,
                                       CSystemUnit* unit, CDiscDatabase* db,
                                       CRecRegistration* reg) override {
        auto p = std::make_unique<FixedMd>(address, d, doc, unit, db, reg);
        p->disc = 1;
        p->SetTrack(2);
        p->SetTimeMode(0);
        md = p.get();
        return p;
    }
    std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* d, CUpdateSink* doc,
                                                     CSystemUnit* unit, CDiscDatabase* db,
                                                     HWND main) override {
        auto p = std::make_unique<Fixed<CAudioFileDeck>>(CAudioFileDeck::kAddress, d, doc, unit, db,
                                                         main);
        p->disc = 1;
        p->tracks = 0;
        files = p.get();
        return p;
    }
    Fixed<CCdPlayer>* cd = nullptr;
    FixedMd* md = nullptr;
    Fixed<CAudioFileDeck>* files = nullptr;
};

// The application with a press-and-hold pump a test can script.
struct TestApp : COrvalisApp {
    BOOL PumpMessageWhileLButtonDown() override {
        if (hold) {
            return hold() ? TRUE : FALSE;
        }
        gui::PumpMessage();
        return FALSE;
    }
    std::function<bool()> hold;
};

// The bar of a program without a link, its devices stand-ins, the clock at
// a given speed.
struct Bar {
    explicit Bar(double speed = 1000.0) : clock(speed), speed(speed) {
        clk::Set(&clock);
        g_calls = &calls;
        reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return static_cast<int>(IDOK);
        });
        gui::SetShellScript([](const gui::ShellCall&) { return true; });
        app.m_pDeviceFactory = &factory;
        app.m_titleMode = 1;
        EXPECT_TRUE(app.OnFileNew());
        doc = app.GetDocument();
        doc->SetConnection(nullptr, COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA);
        EXPECT_EQ(doc->CreateComponents(), 0);
        app.m_currentInput = CSystemUnit::kFunctionCd;
        view = app.GetMainFrame()->GetView();
        view->CreateButtons();
        app.GetMainFrame()->ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntil([this] { return view->IsFirstPaintPending() == 0; }));
    }
    ~Bar() {
        gui::SetMessageBoxScript(nullptr);
        gui::SetShellScript(nullptr);
        gui::SetKeyDown(VK_LBUTTON, false);
        app.OnMainWindowClosed();
        g_calls = nullptr;
        clk::Set(nullptr);
    }
    // ms: real milliseconds at most (a press's hold moves the clock on
    // besides its pace).
    bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
        return realwait::PumpUntil(done, ms);
    }
    void Hint(int code, int value, int extra0 = 0) {
        CUpdateHint h;
        h.target = CUpdateHint::kSystem;
        h.code = code;
        h.value = value;
        h.extra[0] = extra0;
        doc->UpdateAllViews(h);
    }
    void Input(int input) { Hint(hint::kFunctionChanged, input); }
    POINT Centre(int part) const {
        const RECT r = view->GetPartRect(part);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A user's press at a client point, let go once holdMs of the clock
    // are past (0: at once); moveTo, when given, is where the pointer goes
    // while the button is held. The shell's hold lasts while the button is
    // down and moves the stopped clock 100 ms a pass until then.
    void Press(POINT pt, int holdMs = 0, std::optional<POINT> moveTo = {}) {
        const std::uint64_t until = clk::Now() + static_cast<std::uint64_t>(holdMs);
        bool moved = false;
        app.hold = [&] {
            gui::test::Pump();
            const bool held = (gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
            if (held && moveTo && !moved) {
                moved = true;
                gui::test::MouseMove(view, moveTo->x, moveTo->y, true);
            }
            if (held && clk::Now() < until) {
                clock.Advance(100);
            }
            return held;
        };
        EXPECT_TRUE(gui::test::UserHolds(view, pt.x, pt.y, [&] { return clk::Now() >= until; }));
        app.hold = nullptr;
    }
    void Press(int part, int holdMs = 0) { Press(Centre(part), holdMs); }
    bool Disabled(int part) const { return view->GetPart(part)->IsDisabled() != FALSE; }

    clk::ScaledClock clock;
    double speed;
    Calls calls;
    Factory factory;
    TestApp app;
    COrvalisDoc* doc = nullptr;
    COrvalisView* view = nullptr;
    std::vector<std::string> boxes;
};

TEST(MainBarLayout, PartRectanglesFollowTheWidth) {
    struct Case {
        int part;
        int width;
        bool tuner;
        RECT expected;
    };
    const Case cases[] = {
        {COrvalisView::kPartInput, 1150, false, {49, 6, 140, 26}},
        {COrvalisView::kPartClose, 1150, false, {1131, 5, 1141, 15}},
        {COrvalisView::kPartVolume, 1150, false, {1003, 6, 1097, 25}},
        // (1150 - 485) / 2 = 332; (1150 - 486) / 2 = 332.
        {COrvalisView::kPartDisc, 1150, false, {146, 6, 478, 26}},
        {COrvalisView::kPartTrack, 1150, false, {481, 6, 809, 26}},
        // Odd widths divide downwards: (1001 - 485) / 2 = 258, (1001 - 486) / 2 = 257.
        {COrvalisView::kPartDisc, 1001, false, {146, 6, 404, 26}},
        {COrvalisView::kPartTrack, 1001, false, {407, 6, 660, 26}},
        // The tuner's time field is 11 pixels wider.
        {COrvalisView::kPartTime, 1150, false, {815, 6, 869, 26}},
        {COrvalisView::kPartTime, 1150, true, {815, 6, 880, 26}},
        {COrvalisView::kPartPlay, 800, false, {524, 8, 541, 22}},
        {COrvalisView::kPartNext, 800, false, {604, 9, 623, 23}},
        {COrvalisView::kPartBand, 800, true, {530, 7, 566, 24}},
        {COrvalisView::kPartUrl, 800, false, {627, 8, 653, 23}},
        {6, 1150, false, {0, 0, 0, 0}},
        {18, 1150, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " width " << c.width);
        const RECT r = COrvalisView::GetPartRect(c.part, c.width, c.tuner);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(MainBarLayout, WithoutALinkTheToolBarHoldsTheFileSourcesAndOptions) {
    Bar bar;
    // The system unit of a program without a link has the music files only:
    // no left rows, File Media at x0 + 28, the Disc Library 85 to its right,
    // no Rec window, Options at its place.
    const int w = bar.view->GetClientRect().Width();
    ASSERT_EQ(bar.view->GetToolbarButtonCount(), 3);
    const int x0 = (w * 642 / 1150 - 190) / 2;
    const struct {
        int tag;
        int left;
    } expected[] = {{COrvalisView::kRowFileMedia, x0 + 28},
                    {COrvalisView::kRowLibrary, x0 + 28 + 85},
                    {COrvalisView::kRowOptions, w * 1022 / 1150 - 37}};
    for (int slot = 0; slot < 3; ++slot) {
        CSkinPart* button = bar.view->GetToolbarButton(slot);
        EXPECT_EQ(static_cast<int>(button->GetTag()), expected[slot].tag) << slot;
        EXPECT_EQ(button->GetRect().left, expected[slot].left) << slot;
        EXPECT_EQ(button->GetRect().top, COrvalisView::kToolbarY) << slot;
    }
    const auto& rows = bar.view->GetToolbarRows();
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(rows[static_cast<std::size_t>(row)], -1) << row;
    }
    EXPECT_EQ(rows[COrvalisView::kRowFileMedia], COrvalisView::kRowFileMedia);
}

TEST(MainBarHints, IgnoredBeforeTheFirstPaint) {
    Bar bar;
    // A second view that was never painted takes no hint.
    COrvalisView unpainted;
    ASSERT_TRUE(unpainted.Create(bar.app.GetMainFrame(), {0, 0, 400, 30}, WS_CHILD));
    bar.doc->AddView(&unpainted);
    bar.Hint(hint::kEditStep, 0);
    bar.Hint(hint::kDubbingStep, 0);
    bar.Hint(hint::kBusy, 1);
    EXPECT_EQ(unpainted.IsFirstPaintPending(), 1);
    EXPECT_EQ(unpainted.GetMdEditLock(), 0);
    EXPECT_EQ(unpainted.m_transportLock, 0);
    EXPECT_EQ(unpainted.IsBusy(), 0);
    // The painted bar took them.
    EXPECT_EQ(bar.view->GetMdEditLock(), 1);
    EXPECT_EQ(bar.view->m_transportLock, 1);
    EXPECT_EQ(bar.view->IsBusy(), 1);
    bar.doc->RemoveView(&unpainted);
    // A hint of another kind (lHint not 1) is not read.
    CUpdateHint h;
    h.code = hint::kBusy;
    h.value = 0;
    bar.doc->UpdateAllViews(nullptr, 2, &h);
    EXPECT_EQ(bar.view->IsBusy(), 1);
}

TEST(MainBarHints, EachLockEndsByItsHintOrWithinFiftySeconds) {
    // Fifty times fast: the lock's 50 s are a second, and what a busy machine
    // keeps the timer waiting stays well under the bound below.
    Bar bar(50.0);
    const int source[] = {COrvalisView::kPartPlay, COrvalisView::kPartPause,
                          COrvalisView::kPartStop, COrvalisView::kPartPrev,
                          COrvalisView::kPartNext};
    // The transport lock disables the source buttons and the URL button.
    bar.Hint(hint::kDubbingStep, 0);
    EXPECT_EQ(bar.view->m_transportLock, 1);
    for (int part : source) {
        EXPECT_TRUE(bar.Disabled(part)) << part;
    }
    EXPECT_TRUE(bar.Disabled(COrvalisView::kPartUrl));
    // Value 1 ends it; the registration's end enables the buttons again.
    bar.Hint(hint::kDubbingStep, 1);
    EXPECT_EQ(bar.view->m_transportLock, 0);
    EXPECT_TRUE(bar.Disabled(COrvalisView::kPartPlay));
    bar.Hint(hint::kRegistrationEnded, 1);
    EXPECT_FALSE(bar.Disabled(COrvalisView::kPartPlay));

    // Without the closing hint each lock ends by its timer, 50 s on.
    struct Case {
        const char* what;
        int code;
        std::function<int()> lock;
    };
    const Case cases[] = {
        {"transport", hint::kDubbingStep, [&] { return bar.view->m_transportLock; }},
        {"MD edit", hint::kEditStep, [&] { return bar.view->GetMdEditLock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t start = clk::Now();
        bar.Hint(c.code, 0);
        ASSERT_EQ(c.lock(), 1);
        ASSERT_TRUE(bar.PumpUntil([&] { return c.lock() == 0; }, 120000));
        const std::uint64_t took = clk::Now() - start;
        // A lock of twice the time is still told apart.
        EXPECT_GE(took, 49000u);
        EXPECT_LE(took, 90000u);
    }
    EXPECT_FALSE(bar.Disabled(COrvalisView::kPartPlay));
    // The busy hint comes and goes.
    bar.Hint(hint::kBusy, 2);
    EXPECT_EQ(bar.view->IsBusy(), 1);
    bar.Hint(hint::kBusy, 0);
    EXPECT_EQ(bar.view->IsBusy(), 0);
}

TEST(MainBarHints, TheVolumeErrorsAndTheMessageWindow) {
    Bar bar;
    // Without a link the volume bar reads 0 and is disabled.
    ASSERT_NE(bar.view->GetVolumeBar(), nullptr);
    EXPECT_EQ(bar.view->GetVolumeBar()->GetValue(), 0);
    EXPECT_FALSE(bar.view->GetVolumeBar()->IsEnabled());
    bar.Hint(hint::kVolume, 300);
    EXPECT_EQ(bar.view->GetVolumeBar()->GetValue(), 300 & 0xFF);
    bar.Hint(hint::kVolume, -1);
    EXPECT_EQ(bar.view->GetVolumeBar()->GetValue(), 255);
    // Two long-operation messages in a row leave one window, the second's.
    bar.Hint(hint::kError, -8033);
    CMessageDlg* first = bar.view->GetMessageWindow();
    ASSERT_NE(first, nullptr);
    bar.Hint(hint::kError, -8034);
    CMessageDlg* second = bar.view->GetMessageWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetSafeHwnd());
    EXPECT_TRUE(second->HoldsName());
    EXPECT_TRUE(bar.boxes.empty());
    // Any other code is a box.
    bar.Hint(hint::kError, -8029);
    EXPECT_EQ(bar.boxes.size(), 1u);
    bar.Hint(hint::kDiscNameChanged, 0);
    ASSERT_EQ(bar.boxes.size(), 2u);
    EXPECT_EQ(bar.boxes[1], "The disc name has been changed by the editing operation.");
    EXPECT_EQ(bar.factory.md->writeBacks, 1);
}

TEST(MainBarMouse, ThePressOrderUnderEachLock) {
    Bar bar;
    bar.factory.cd->url = "http://example.org/disc";
    bar.Input(CSystemUnit::kFunctionCd);
    ASSERT_FALSE(bar.Disabled(COrvalisView::kPartUrl));
    std::vector<UINT> menus;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        menus.push_back(call.menu != nullptr ? call.menu->GetMenuItemID(0) : 0);
        return 0u;
    });

    // Unlocked: Play plays, Help asks for the help file, URL opens the address.
    bar.Press(COrvalisView::kPartPlay);
    EXPECT_EQ(bar.calls.play, 1);
    bar.Press(COrvalisView::kPartHelp);
    ASSERT_EQ(bar.boxes.size(), 1u);
    EXPECT_EQ(bar.boxes[0], "No help file is installed.");
    bar.Press(COrvalisView::kPartUrl);
    ASSERT_FALSE(gui::ShellCalls().empty());
    EXPECT_EQ(gui::ShellCalls().back().target, "http://example.org/disc");

    // The MD edit lock: no source button, no help, no minimise.
    bar.Hint(hint::kEditStep, 0);
    bar.Press(COrvalisView::kPartPlay);
    bar.Press(COrvalisView::kPartHelp);
    bar.Press(COrvalisView::kPartMinimize);
    EXPECT_EQ(bar.calls.play, 1);
    EXPECT_EQ(bar.boxes.size(), 1u);
    EXPECT_FALSE(bar.app.GetMainFrame()->isMinimized());
    bar.Hint(hint::kEditStep, 1);

    // The transport lock: the source buttons are disabled and Close does not
    // react; the right-click menu does not open.
    bar.Hint(hint::kDubbingStep, 0);
    bar.Press(COrvalisView::kPartPlay);
    EXPECT_EQ(bar.calls.play, 1);
    bar.Press(COrvalisView::kPartClose);
    gui::test::Pump();
    EXPECT_TRUE(bar.app.GetMainFrame()->isVisible());
    const POINT input = bar.Centre(COrvalisView::kPartInput);
    EXPECT_TRUE(menutest::UserRightClicks(bar.view, input.x, input.y));
    EXPECT_TRUE(menus.empty());
    bar.Hint(hint::kDubbingStep, 1);
    bar.Hint(hint::kRegistrationEnded, 1);

    // Unlocked again the right-click menu opens, Setting the clock greyed
    // without a timer unit.
    EXPECT_TRUE(menutest::UserRightClicks(bar.view, input.x, input.y));
    ASSERT_TRUE(bar.PumpUntil([&] { return !menus.empty(); })) << "the bar's menu never opened";
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], COrvalisView::kCmdAbout);
    Menu bar422;
    ASSERT_TRUE(bar422.LoadMenu(COrvalisView::kMenuMainBar));

    // Busy: nothing at all.
    bar.Hint(hint::kBusy, 1);
    bar.Press(COrvalisView::kPartPlay);
    EXPECT_EQ(bar.calls.play, 1);
    bar.Hint(hint::kBusy, 0);

    // File Media with an empty album: Play springs back without playing.
    bar.Input(CSystemUnit::kFunctionFileMedia);
    const int before = bar.calls.play;
    bar.Press(COrvalisView::kPartPlay, 300);
    EXPECT_EQ(bar.calls.play, before);
    EXPECT_FALSE(bar.view->GetPart(COrvalisView::kPartPlay)->IsPressed());

    // Close, without a link: the main window is asked to close.
    bar.Press(COrvalisView::kPartClose);
    EXPECT_TRUE(bar.PumpUntil([&] { return bar.app.IsMainWindowClosed(); }));
    gui::SetMenuScript(nullptr);
}

TEST(MainBarMouse, AHeldNextRepeatsEveryFiveHundredMilliseconds) {
    Bar bar(0.001);  // the clock moves only when the test advances it
    bar.Input(CSystemUnit::kFunctionCd);
    const std::uint64_t start = clk::Now();
    bar.Press(COrvalisView::kPartNext, 1200);
    ASSERT_EQ(bar.calls.next, 3);
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t at = bar.calls.nextAt[static_cast<std::size_t>(i)] - start;
        EXPECT_GE(at, static_cast<std::uint64_t>(500 * i)) << i;
        EXPECT_LT(at, static_cast<std::uint64_t>(500 * i + 100)) << i;
    }
    EXPECT_FALSE(bar.view->GetPart(COrvalisView::kPartNext)->IsPressed());
    // Play acts once however long it is held.
    bar.Press(COrvalisView::kPartPlay, 1200);
    EXPECT_EQ(bar.calls.play, 1);
    // A held NEXT with the cursor moved off it does not repeat.
    bar.calls.next = 0;
    const POINT pt = bar.Centre(COrvalisView::kPartNext);
    bar.Press(pt, 1200, POINT{pt.x, 60});
    EXPECT_EQ(bar.calls.next, 1);
}

TEST(MainBarMouse, ABoxThatOpensDuringAHeldNextEndsTheHold) {
    // The box takes the release, which the bar never sees.
    Bar bar(0.001);
    bar.Input(CSystemUnit::kFunctionCd);
    POINT pt = bar.Centre(COrvalisView::kPartNext);
    POINT screen = pt;
    bar.view->ClientToScreen(&screen);
    gui::SetCursorPos(screen.x, screen.y);
    Dialog::SetModalHook([](Dialog& d) { d.EndDialog(IDOK); });
    DialogTemplate t;
    t.style = WS_POPUP;
    t.rect = RECT{0, 0, 50, 20};
    int passes = 0;
    bar.app.hold = [&] {
        bar.clock.Advance(100);
        if (++passes == 8) {
            Dialog box(0);
            box.SetTemplate(t);
            box.DoModal();
        }
        // Until the box the button is held and the program's pump would wait
        // on the stopped clock: only once the box has opened is it asked.
        // Only a hold that never ends gets past the eighth pass.
        return passes < 8 || (passes < 12 && PumpMessageWhileLButtonDown() != FALSE);
    };
    gui::test::Pump();  // the cursor's move, without a button
    // The user's button stays down until the bar's hold has ended: only the
    // box can have ended it.
    CSkinPart* next = bar.view->GetPart(COrvalisView::kPartNext);
    EXPECT_TRUE(gui::test::UserHolds(bar.view, pt.x, pt.y, [&] {
        return passes >= 8 && !next->IsPressed();
    })) << "the hold never ended";
    bar.app.hold = nullptr;
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(passes, 8);
    EXPECT_EQ(bar.calls.next, 2);
    EXPECT_FALSE(bar.view->GetPart(COrvalisView::kPartNext)->IsPressed());
}

TEST(MainBarMouse, TheWindowButtonsAndTheVolumeShowTheirTips) {
    Bar bar;
    // Both tip controls of the bar, the source buttons' made last.
    ASSERT_NE(bar.view->GetSourceToolTips(), nullptr);
    for (int part :
         {COrvalisView::kPartClose, COrvalisView::kPartHelp, COrvalisView::kPartToolBarSwitch,
          COrvalisView::kPartMinimize, COrvalisView::kPartVolume, COrvalisView::kPartPlay}) {
        SCOPED_TRACE(part);
        const POINT pt = bar.Centre(part);
        const std::string expected =
            bar.view->GetToolTips()->TextAt(pt) + bar.view->GetSourceToolTips()->TextAt(pt);
        ASSERT_FALSE(expected.empty());
        QToolTip::hideText();
        // Where a child window lies over the part, the event goes up to the bar.
        QWidget* under = bar.view->childAt(pt.x, pt.y);
        QWidget* target = under != nullptr ? under : bar.view;
        const QPoint local = target->mapFrom(bar.view, QPoint(pt.x, pt.y));
        QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &help);
        EXPECT_EQ(FromQString(QToolTip::text()), expected);
    }
    QToolTip::hideText();
}

TEST(MainBarFields, TheTextsForEachInput) {
    Bar bar;
    CSystemUnit* unit = bar.doc->GetSystemUnit();
    auto name = [&](int input) {
        std::string text;
        unit->GetFunctionName(input, text);
        return text;
    };
    bar.app.m_timeMode = COrvalisView::kTimeElapsed;
    struct Case {
        int input;
        std::string inputText;
        std::string disc;
        std::string track;
        std::string time;
    };
    const Case cases[] = {
        {CSystemUnit::kFunctionCd, name(0) + "3", "Disc 3 (unit)", "007 - Track 7", "1'05\""},
        {CSystemUnit::kFunctionMd, name(1) + "1", "Disc 1 (unit)", "002 - Track 2", "1'05\""},
        {CSystemUnit::kFunctionFileMedia, name(10), "Disc 1 (pc)", "", "1'05\""},
        {5, name(5), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        bar.Input(c.input);
        EXPECT_EQ(bar.app.m_currentInput, c.input);
        EXPECT_EQ(bar.view->InputFieldText(), c.inputText);
        EXPECT_EQ(bar.view->DiscFieldText(), c.disc);
        EXPECT_EQ(bar.view->TrackFieldText(), c.track);
        EXPECT_EQ(bar.view->TimeFieldText(), c.time);
    }
    // The time modes of the CD changer: total, track remain, disc remain.
    bar.Input(CSystemUnit::kFunctionCd);
    bar.app.m_timeMode = COrvalisView::kTimeTotal;
    EXPECT_EQ(bar.view->TimeFieldText(), "62'05\"");
    bar.app.m_timeMode = COrvalisView::kTimeElapsed;
    bar.factory.cd->SetTimeMode(1);
    EXPECT_EQ(bar.view->TimeFieldText(), "-1'05\"");
    EXPECT_EQ(bar.app.m_timeMode, COrvalisView::kTimeTrackRemain);
    // The play state switches Play and Pause on.
    bar.factory.cd->state = 18;
    bar.Hint(hint::kPlayState, 18);
    EXPECT_TRUE(bar.view->GetPart(COrvalisView::kPartPlay)->IsChecked());
    EXPECT_TRUE(bar.view->GetPart(COrvalisView::kPartPause)->IsChecked());
    bar.factory.cd->state = 16;
    bar.Hint(hint::kPlayState, 16);
    EXPECT_FALSE(bar.view->GetPart(COrvalisView::kPartPlay)->IsChecked());
    // An empty URL disables the URL button, which stays shown for every input.
    for (int input : {0, 1, 2, 5, 10}) {
        bar.Input(input);
        EXPECT_FALSE(bar.view->GetPart(COrvalisView::kPartUrl)->IsHidden()) << input;
        EXPECT_TRUE(bar.Disabled(COrvalisView::kPartUrl)) << input;
    }
}

TEST(MainBarTexts, FrequenciesByBandAndDestination) {
    struct Case {
        int f;
        int band;
        int destination;
        const char* text;
    };
    const Case cases[] = {
        {8760, 0, 0, "87.6MHz"},
        {8760, 0, 1, "87.6MHz"},
        {8760, 0, 7, "87.6MHz"},
        {8760, 0, 3, "87.60MHz"},
        {10795, 0, 3, "107.95MHz"},
        {1134, 1, 0, "1134kHz"},
        {198, 2, 0, "198kHz"},
        {531, 3, 0, "531kHz"},
        {9500, 4, 0, "9.5MHz"},
        {100, 5, 0, ""},
        {100, 6, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COrvalisView::FrequencyText(c.f, c.band, c.destination), c.text)
            << c.f << " band " << c.band << " destination " << c.destination;
    }
}

TEST(MainBarTexts, MenuTextsFitTheLimitAndShowTheirAmpersands) {
    // A long text keeps whole characters so that it ends in "..." within the limit.
    const std::string single(150, 'a');
    EXPECT_EQ(COrvalisView::TruncateMenuText(single, 100), std::string(97, 'a') + "...");
    EXPECT_EQ(COrvalisView::TruncateMenuText(std::string(100, 'b'), 100), std::string(100, 'b'));
    // A double-byte character that would straddle the cut goes whole.
    const std::string kanji = "\x8A\xBF";
    const std::string mixed = std::string(96, 'c') + kanji + std::string(10, 'd');
    EXPECT_EQ(COrvalisView::TruncateMenuText(mixed, 100), std::string(96, 'c') + "...");
    const std::string fits = std::string(95, 'c') + kanji + std::string(10, 'd');
    EXPECT_EQ(COrvalisView::TruncateMenuText(fits, 100), std::string(95, 'c') + kanji + "...");
    EXPECT_EQ(COrvalisView::EscapeAmpersands("Tom & Jerry && Co"), "Tom && Jerry &&&& Co");
    EXPECT_EQ(COrvalisView::EscapeAmpersands("none"), "none");
}

TEST(MainBarTexts, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* text;
        bool ok;
        const char* url;
    };
    const Case cases[] = {
        {"http://example.org/a", true, "http://example.org/a"},
        {"HTTPS://example.org", true, "HTTPS://example.org"},
        {"  www.example.org ", true, "http://www.example.org"},
        {"file:///etc/passwd", false, ""},
        {"/usr/bin/xterm", false, ""},
        {"javascript:alert(1)", false, ""},
        {"http://", false, ""},
        {"http://a b", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string url;
        EXPECT_EQ(COrvalisView::SafeWebAddress(c.text, url), c.ok) << c.text;
        EXPECT_EQ(url, c.url) << c.text;
    }
    // The URL button refuses a disc's file path with a message and opens nothing.
    Bar bar;
    bar.factory.cd->url = "/usr/bin/xterm";
    bar.Input(CSystemUnit::kFunctionCd);
    const std::size_t opened = gui::ShellCalls().size();
    bar.Press(COrvalisView::kPartUrl);
    EXPECT_EQ(gui::ShellCalls().size(), opened);
    ASSERT_EQ(bar.boxes.size(), 1u);
    EXPECT_EQ(bar.boxes[0], "Only web addresses (http or https) can be opened.");
}

std::vector<std::string> Texts(const Menu& menu) {
    std::vector<std::string> out;
    for (const Menu::Item& item : menu.Items()) {
        out.push_back(item.text);
    }
    return out;
}

TEST(MainBarMenus, TheTrackMenuPagesTwentyAtATime) {
    Bar bar;
    bar.factory.cd->tracks = 45;
    bar.Input(CSystemUnit::kFunctionCd);
    std::vector<std::vector<std::string>> shown;
    std::deque<UINT> choose = {12000, 12000, 12001, 0};
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        shown.push_back(Texts(*call.menu));
        const UINT id = choose.empty() ? 0 : choose.front();
        if (!choose.empty()) {
            choose.pop_front();
        }
        return id;
    });
    bar.Press(COrvalisView::kPartTrack);
    bar.PumpUntil([&] { return choose.empty(); });
    gui::SetMenuScript(nullptr);
    ASSERT_EQ(shown.size(), 4u);
    // Page 1: tracks 1-20 and Next.
    ASSERT_EQ(shown[0].size(), 21u);
    EXPECT_EQ(shown[0].front(), "001 - Track 1");
    EXPECT_EQ(shown[0][19], "020 - Track 20");
    EXPECT_EQ(shown[0].back(), "----- Next -----");
    // Page 21: Previous, 21-40, Next.
    ASSERT_EQ(shown[1].size(), 22u);
    EXPECT_EQ(shown[1].front(), "--- Previous ---");
    EXPECT_EQ(shown[1][1], "021 - Track 21");
    EXPECT_EQ(shown[1].back(), "----- Next -----");
    // Page 41: Previous and 41-45.
    ASSERT_EQ(shown[2].size(), 6u);
    EXPECT_EQ(shown[2].front(), "--- Previous ---");
    EXPECT_EQ(shown[2].back(), "045 - Track 45");
    // Back to page 21.
    EXPECT_EQ(shown[3], shown[1]);
}

TEST(MainBarMenus, AnAlbumPastTheThousandthRecordIsPlayedAsThatAlbum) {
    Bar bar;
    CDiscDatabase* db = bar.factory.files->GetDiscDatabase();
    ASSERT_NE(db, nullptr);
    // A folder whose own folder holds a thousand albums (not in the menu),
    // then an album at the top.
    const int folder = db->AddChildRecord(-1, "Archive");
    const int inner = db->AddChildRecord(folder, "Old");
    AlbumInfo album;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_GE(db->AddDisc2(inner, album), 0);
    }
    const int far = db->AddDisc2(-1, album);
    ASSERT_GE(far, 1001);
    bar.Input(CSystemUnit::kFunctionFileMedia);
    UINT chosen = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        // The folder's submenu (empty), then the album.
        EXPECT_EQ(call.menu->GetMenuItemCount(), 2);
        chosen = call.menu->GetMenuItemID(1);
        return chosen;
    });
    bar.Press(COrvalisView::kPartDisc);
    bar.PumpUntil([&] { return !bar.calls.played.empty(); });
    gui::SetMenuScript(nullptr);
    ASSERT_NE(chosen, static_cast<UINT>(-1));
    // The album itself, from its start: not a track of the current album.
    EXPECT_EQ(bar.calls.played, (std::vector<std::pair<int, int>>{{far + 1, 0}}));
}

TEST(MainBarMenus, TheDiscAndTimeMenusAndWithoutALinkNoOtherSubmenu) {
    Bar bar;
    bar.Input(CSystemUnit::kFunctionCd);
    std::vector<gui::MenuTrackCall> calls;
    std::vector<std::vector<std::string>> shown;
    std::vector<UINT> states;
    UINT choose = 0;  // the item the user chooses; 0 none
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        calls.push_back(call);
        shown.push_back(Texts(*call.menu));
        states.clear();
        for (const Menu::Item& item : call.menu->Items()) {
            states.push_back(item.flags);
        }
        return choose;
    });
    // The disc menu: one item per slot, below the field's left edge.
    bar.Press(COrvalisView::kPartDisc);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), 5u);
    EXPECT_EQ(shown[0][0], "01 - Disc 1 (unit)");
    POINT below{bar.view->GetPartRect(COrvalisView::kPartDisc).left,
                bar.view->GetPartRect(COrvalisView::kPartDisc).bottom};
    bar.view->ClientToScreen(&below);
    EXPECT_EQ(calls[0].x, below.x);
    EXPECT_EQ(calls[0].y, below.y);
    // The time menu: the current mode checked.
    bar.app.m_timeMode = COrvalisView::kTimeElapsed;
    bar.Press(COrvalisView::kPartTime);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Total Time", "Elapsed Time", "Track Remain",
                                                  "Disc Remain"}));
    EXPECT_TRUE(states[1] & MF_CHECKED);
    EXPECT_FALSE(states[3] & MF_GRAYED);
    // File Media: Disc Remain greyed.
    bar.Input(CSystemUnit::kFunctionFileMedia);
    bar.Press(COrvalisView::kPartTime);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(states[3] & MF_GRAYED);
    // No OTHER submenu in a system whose inputs deck A switches.
    Menu menu;
    Menu other;
    bar.view->BuildInputMenu(menu, other);
    for (const Menu::Item& item : menu.Items()) {
        EXPECT_EQ(item.flags & MF_POPUP, 0u) << item.text;
    }
    EXPECT_EQ(other.GetMenuItemCount(), 0);
    // The time commands chosen from the time menu set the bar's mode and
    // the component's.
    bar.Input(CSystemUnit::kFunctionCd);
    choose = 32844;
    bar.Press(COrvalisView::kPartTime);
    EXPECT_TRUE(bar.PumpUntil([&] { return bar.factory.cd->GetTimeMode() == 1; }));
    EXPECT_EQ(bar.app.m_timeMode, COrvalisView::kTimeTrackRemain);
    choose = 32845;
    bar.Press(COrvalisView::kPartTime);
    EXPECT_TRUE(bar.PumpUntil([&] { return bar.factory.cd->GetTimeMode() == 4; }));
    choose = 32842;
    bar.Press(COrvalisView::kPartTime);
    EXPECT_TRUE(bar.PumpUntil([&] { return bar.app.m_timeMode == COrvalisView::kTimeTotal; }));
    gui::SetMenuScript(nullptr);
}

TEST(MainBarToolBar, OptionsOpensOnlyTheOptionsDialog) {
    Bar bar;
    bar.Input(CSystemUnit::kFunctionCd);
    // The tool bar shown as a user shows it: a press on its switch.
    ASSERT_EQ(bar.app.m_toolBar, 0);
    bar.Press(COrvalisView::kPartToolBarSwitch);
    ASSERT_TRUE(bar.PumpUntil([&] {
        return bar.app.m_toolBar == 1 && bar.view->height() >= CMainFrame::kBarHeightWithToolBar;
    }));
    std::vector<UINT> dialogs;
    Dialog::SetModalHook([&](Dialog& d) {
        dialogs.push_back(d.GetTemplateId());
        d.EndDialog(IDCANCEL);
    });
    CSkinPart* options = nullptr;
    for (int slot = 0; slot < bar.view->GetToolbarButtonCount(); ++slot) {
        if (bar.view->GetToolbarButton(slot)->GetTag() == COrvalisView::kRowOptions) {
            options = bar.view->GetToolbarButton(slot);
        }
    }
    ASSERT_NE(options, nullptr);
    const RECT r = options->GetRect();
    bar.Press(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_TRUE(bar.PumpUntil([&] { return !dialogs.empty(); }));
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(bar.app.m_currentInput, CSystemUnit::kFunctionCd);
    EXPECT_EQ(bar.app.m_pSubWindow, nullptr);
    EXPECT_EQ(bar.app.m_pRecWindow, nullptr);
}

}  // namespace
