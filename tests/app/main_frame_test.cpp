// The main frame: the order in which a notification reaches the active
// dialog and the device objects (observers stand in for them), the NO REL
// box, timer-unit payloads dropped without a Timer Window, the quit and
// end-dialog requests, refused suspends, the system-menu close, docking and
// the drag clamp, the shaped region, minimise and restore with the
// component windows, the device change, and a report that travels from the
// simulator to its device object.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "app/main_frame.h"
#include "app/power_off_dlg.h"
#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "app/quit_routes.h"
#include "link/comm_driver.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/sync.h"
#include "platform/devices/device_change.h"
#include "platform/gui/key_state.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell.h"
#include "platform/gui/test_input.h"
#include "tests/app/app_test_support.h"
#include "tests/support/real_wait.h"
#include "timer/timer_win.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace {

using namespace apptest;

struct Seen {
    std::string who;
    WPARAM wParam;
    LPARAM lParam;
};

// What the observers saw, and how they behave.
struct Observed {
    std::vector<Seen> seen;
    int claim = 0;         // the registration controller's answer
    bool forward = false;  // hand the notification on to the real object
    std::vector<std::string> Who() const {
        std::vector<std::string> out;
        for (const Seen& s : seen) {
            out.push_back(s.who);
        }
        return out;
    }
};
Observed* g_observed = nullptr;

template <class Base>
struct Observer : Base {
    using Base::Base;
    std::string name;
    int OnNotify(WPARAM w, LPARAM l) override {
        g_observed->seen.push_back({name, w, l});
        return g_observed->forward ? Base::OnNotify(w, l) : 0;
    }
};

struct ObservedRegistration : CRecRegistration {
    using CRecRegistration::CRecRegistration;
    int OnNotify(WPARAM w, LPARAM l) override {
        g_observed->seen.push_back({"registration", w, l});
        return g_observed->claim;
    }
};

template <class T, class... Args>
std::unique_ptr<T> Make(const char* name, Args&&... args) {
    auto p = std::make_unique<Observer<T>>(std::forward<Args>(args)...);
    p->name = name;
    return p;
}

// The PC sources also record the steps and device changes handed to them.
struct PcCdObserver : Observer<CPcCdDrive> {
    using Observer<CPcCdDrive>::Observer;
    void PostStepEvent(int step) override {
        g_observed->seen.push_back({"pccd step", static_cast<WPARAM>(step), 0});
    }
    void OnDeviceChange(UINT event, std::uintptr_t) override {
        g_observed->seen.push_back({"pccd change", event, 0});
    }
};

struct FileDeckObserver : Observer<CAudioFileDeck> {
    using Observer<CAudioFileDeck>::Observer;
    void PostStepEvent(int step) override {
        g_observed->seen.push_back({"files step", static_cast<WPARAM>(step), 0});
    }
};

template <class O, class... Args>
std::unique_ptr<O> MakeAs(const char* name, Args&&... args) {
    auto p = std::make_unique<O>(std::forward<Args>(args)...);
    p->name = name;
    return p;
}

struct ObserverFactory : CDeviceFactory {
    std::unique_ptr<CSystemUnit> NewSystemUnit(CommDriver* d, CUpdateSink* doc) override {
        return Make<CSystemUnit>("system", d, doc);
    }
    std::unique_ptr<CRecRegistration> NewRecRegistration(CSystemUnit* unit,
                                                         CUpdateSink* doc) override {
        return std::make_unique<ObservedRegistration>(unit, doc);
    }
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* d, CUpdateSink* doc, CSystemUnit* unit,
                                           CDiscDatabase* db) override {
        return Make<CCdPlayer>("cd", CCdPlayer::kAddress, d, doc, unit, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* d, CUpdateSink* doc,
                                       CSystemUnit* unit, CDiscDatabase* db,
                                       CRecRegistration* reg) override {
        return Make<CMdDeck>(address == 0xB0 ? "mdA" : "mdB", address, d, doc, unit, db, reg);
    }
    std::unique_ptr<CTunerUnit> NewTuner(CommDriver* d, CUpdateSink* doc) override {
        return Make<CTunerUnit>("tuner", CTunerUnit::kAddress, d, doc);
    }
    std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver* d, CUpdateSink* doc, CSystemUnit* unit,
                                             CDiscDatabase* db, HWND main) override {
        return MakeAs<PcCdObserver>("pccd", CPcCdDrive::kAddress, d, doc, unit, db, main);
    }
    std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* d, CUpdateSink* doc,
                                                     CSystemUnit* unit, CDiscDatabase* db,
                                                     HWND main) override {
        return MakeAs<FileDeckObserver>("files", CAudioFileDeck::kAddress, d, doc, unit, db, main);
    }
};

// A dialog that records what the main frame relays to it.
struct RelayDialog : Dialog {
    RelayDialog() : Dialog(0) {
        DialogTemplate t;
        t.style = WS_POPUP;
        t.rect = RECT{0, 0, 40, 20};
        SetTemplate(t);
    }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
        if (message == CMainFrame::kMsgToDialog) {
            g_observed->seen.push_back({"dialog", w, l});
        }
        return Dialog::WindowProc(message, w, l);
    }
};

// The program started over the simulated system with observers as devices.
struct Running {
    explicit Running(sim::Transport transport = sim::Transport::kSerial,
                     const char* model = "QX-A230", const std::function<void()>& settings = {})
        : system(ModelScenario(model, transport)) {
        g_observed = &observed;
        ClearProfile();
        profile::WriteProfileInt("MainBar", "Port", system.port);
        if (settings) {
            settings();
        }
        app.m_pDeviceFactory = &factory;
        started = app.InitInstance();
        EXPECT_TRUE(started);
        frame = app.GetMainFrame();
        answers.onBox = [this](std::size_t) { observed.seen.push_back({"box", 0, 0}); };
    }
    ~Running() {
        if (started && !app.IsMainWindowClosed()) {
            app.OnMainWindowClosed();
        }
        app.ExitInstance();
        g_observed = nullptr;
    }
    // The devices that exist, in the order the frame offers them a
    // notification the registration controller does not claim.
    std::vector<std::string> Unclaimed() const {
        COrvalisDoc* doc = app.GetDocument();
        std::vector<std::string> out = {"system", "registration"};
        if (doc->GetCdPlayer())
            out.push_back("cd");
        if (doc->GetAudioFileDeck())
            out.push_back("files");
        if (doc->GetPcCdDrive())
            out.push_back("pccd");
        if (doc->GetMdDeckA())
            out.push_back("mdA");
        if (doc->GetMdDeckB())
            out.push_back("mdB");
        if (doc->GetTuner())
            out.push_back("tuner");
        return out;
    }
    // A wait ends when its condition holds; its bound is ms of real time, or
    // of the system's fast clock where that ends later; twenty seconds
    // without a bound of its own.
    bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
        return realwait::PumpUntil(done, ms);
    }
    // A payload the driver stores (the system unit's six-byte 0x61) and its key.
    LPARAM StoredKey() {
        const std::size_t before = observed.seen.size();
        const BYTE payload[] = {0xC8, 0x61, 1, 2, 3, 4, 5, 6};
        app.m_pDriver->Dispatch(payload, sizeof payload);
        EXPECT_TRUE(PumpUntil([&] { return observed.seen.size() > before; }));
        return observed.seen.size() > before ? observed.seen[before].lParam : -1;
    }

    SimSystem system;
    Answers answers;
    Observed observed;
    ObserverFactory factory;
    COrvalisApp app;
    CMainFrame* frame = nullptr;
    bool started = false;
};

using Names = std::vector<std::string>;

TEST(MainFrameDispatch, TheOrderOfTheDialogBoxAndDevices) {
    Running r;
    ASSERT_TRUE(r.started);
    const Names unclaimed = r.Unclaimed();
    ASSERT_GE(unclaimed.size(), 5u);  // the QX-A230 has CD, deck A and the tuner
    EXPECT_NE(std::find(unclaimed.begin(), unclaimed.end(), "cd"), unclaimed.end());
    Names withDialog = {"dialog"};
    withDialog.insert(withDialog.end(), unclaimed.begin(), unclaimed.end());
    Names noRel = {"dialog", "box"};
    noRel.insert(noRel.end(), unclaimed.begin(), unclaimed.end());

    struct Case {
        const char* what;
        WPARAM w;
        LPARAM l;
        int claim;
        bool dialog;
        Names expected;
    };
    const Case cases[] = {
        {"a CD report", 0x9870, 5, 0, false, unclaimed},
        {"claimed by the registration", 0x9870, 5, 1, false, {"system", "registration", "tuner"}},
        {"the active dialog first", 0xB870, 7, 0, true, withDialog},
        {"NO REL after the dialog", 0x02C0, 0x70, 0, true, noRel},
        {"another data byte", 0x02C0, 0x71, 0, true, withDialog},
        {"another address", 0x0AC0, 0x70, 0, true, withDialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.observed.seen.clear();
        r.observed.claim = c.claim;
        RelayDialog dialog;
        if (c.dialog) {
            ASSERT_TRUE(dialog.CreateModeless(nullptr));
            r.app.m_pActiveDialog = &dialog;
        }
        r.frame->SendMessage(WM_USER, c.w, c.l);
        r.app.m_pActiveDialog = nullptr;
        EXPECT_EQ(r.observed.Who(), c.expected);
        for (const Seen& s : r.observed.seen) {
            if (s.who != "box") {
                EXPECT_EQ(s.wParam, c.w) << s.who;
                EXPECT_EQ(s.lParam, c.l) << s.who;
            }
        }
    }
    // The NO REL box: OK with the exclamation icon, once per report.
    std::size_t noRelBoxes = 0;
    for (const gui::MessageBoxCall& call : r.answers.boxes) {
        if (call.text.rfind("NO REL", 0) == 0) {
            ++noRelBoxes;
            EXPECT_EQ(call.type, UINT(MB_OK | MB_ICONEXCLAMATION));
        }
    }
    EXPECT_EQ(noRelBoxes, 1u);
}

TEST(MainFrameDispatch, TimerPayloadsAreDroppedWithoutATimerWindow) {
    Running r;
    ASSERT_TRUE(r.started);
    BYTE buffer[64];
    // A timer-unit report (either reply address): its payload is fetched.
    for (WPARAM w : {WPARAM{0xCA61}, WPARAM{0xC261}}) {
        const LPARAM key = r.StoredKey();
        r.frame->SendMessage(WM_USER, w, key);
        EXPECT_EQ(r.app.m_pDriver->GetEventData(static_cast<WORD>(key), buffer), -1) << w;
    }
    // The program-mask report carries its data itself: nothing is fetched.
    LPARAM key = r.StoredKey();
    r.frame->SendMessage(WM_USER, 0xCAD2, key);
    EXPECT_EQ(r.app.m_pDriver->GetEventData(static_cast<WORD>(key), buffer), 6);
    // With a Timer Window the window takes its own and drops their payloads
    // too; the program mask and other units' reports it leaves alone.
    r.app.CreateTimerWindow();
    ASSERT_NE(r.app.m_pTimerWindow, nullptr);
    key = r.StoredKey();
    const int before = r.app.m_pTimerWindow->NotificationsSeen();
    r.frame->SendMessage(WM_USER, 0xCA63, key);
    EXPECT_EQ(r.app.m_pTimerWindow->NotificationsSeen(), before + 1);
    EXPECT_EQ(r.app.m_pDriver->GetEventData(static_cast<WORD>(key), buffer), -1);
    for (WPARAM w : {WPARAM{0xCAD2}, WPARAM{0xC961}}) {
        key = r.StoredKey();
        r.frame->SendMessage(WM_USER, w, key);
        EXPECT_EQ(r.app.m_pDriver->GetEventData(static_cast<WORD>(key), buffer), 6) << w;
    }
    // A notification the registration claims still reaches the tuner and the Timer Window.
    r.observed.seen.clear();
    r.observed.claim = 1;
    const int offered = r.app.m_pTimerWindow->NotificationsSeen();
    r.frame->SendMessage(WM_USER, 0x9870, 5);
    EXPECT_EQ(r.observed.Who(), (Names{"system", "registration", "tuner"}));
    EXPECT_EQ(r.app.m_pTimerWindow->NotificationsSeen(), offered + 1);
    CTimerWin* timer = r.app.m_pTimerWindow;
    r.app.m_pTimerWindow = nullptr;
    timer->DestroyWindow();
    delete timer;
}

TEST(MainFrameMessages, QuitEndDialogSuspendAndSystemClose) {
    Running r(sim::Transport::kSerial, "QX-A190");
    ASSERT_TRUE(r.started);
    // The end-dialog request ends the active dialog with IDCANCEL.
    int result = 0;
    Dialog::SetModalHook([&](Dialog& d) {
        r.app.m_pActiveDialog = &d;
        r.frame->PostMessage(CMainFrame::kMsgEndDialog);
    });
    RelayDialog dialog;
    result = dialog.DoModal();
    r.app.m_pActiveDialog = nullptr;
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(r.app.m_quitRequested, 0);

    // Suspend queries are refused; other power events pass.
    EXPECT_EQ(r.frame->SendMessage(WM_POWERBROADCAST, 0, 0), CMainFrame::kBroadcastQueryDeny);
    EXPECT_NE(r.frame->SendMessage(WM_POWERBROADCAST, 7, 0), CMainFrame::kBroadcastQueryDeny);

    // The system-menu close goes to the bar's Quit, unless its transport lock is set.
    r.frame->GetView()->m_transportLock = 1;
    r.frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kScClose + 2, 0);
    gui::test::Pump();
    EXPECT_EQ(r.app.m_quitRequested, 0);
    r.frame->GetView()->m_transportLock = 0;
    // Connected, Quit asks first: the user quits without switching off.
    Dialog::SetModalHook([](Dialog& d) {
        if (d.GetTemplateId() == CPowerOffDlg::kTemplateId) {
            gui::test::ClickItem(&d, CPowerOffDlg::kQuitId);
        }
    });
    r.frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kScClose, 0);
    EXPECT_TRUE(r.PumpUntil([&] { return r.app.m_quitRequested == 1; }));
    Dialog::SetModalHook(nullptr);
}

TEST(MainFrameMessages, TimerTicksStepThePcSourcesAndDeviceChangesReachTheDriveFirst) {
    Running r(sim::Transport::kSerial, "QX-A190");  // a model with the PC CD-ROM drive
    ASSERT_TRUE(r.started);
    ASSERT_NE(r.app.GetDocument()->GetPcCdDrive(), nullptr);
    r.observed.seen.clear();
    for (WPARAM id : {0x7FF, 0x800, 0x801, 0x802, 0x803, 0x80F, 0x810, 0x811, 0x812, 0x813}) {
        r.frame->SendMessage(WM_TIMER, id, 0);
    }
    std::vector<std::pair<std::string, WPARAM>> steps;
    for (const Seen& s : r.observed.seen) {
        steps.emplace_back(s.who, s.wParam);
    }
    const std::vector<std::pair<std::string, WPARAM>> expected = {
        {"pccd step", 1},  {"pccd step", 2},  {"pccd step", 3},
        {"files step", 1}, {"files step", 2}, {"files step", 3}};
    EXPECT_EQ(steps, expected);

    r.observed.seen.clear();
    r.frame->SendMessage(WM_DEVICECHANGE, 0x8000, 0);  // a volume arrived
    ASSERT_EQ(r.observed.seen.size(), 1u);
    EXPECT_EQ(r.observed.seen[0].who, "pccd change");
    EXPECT_EQ(r.observed.seen[0].wParam, 0x8000u);
    EXPECT_NE(r.app.m_pDriver, nullptr);  // a serial link stays open
}

// What the exit writes, as the profile holds it.
std::vector<std::string> BarSettings() {
    return {profile::GetProfileString("MainBar", "Position"),
            std::to_string(profile::GetProfileInt("MainBar", "TimeMode", -1)),
            std::to_string(profile::GetProfileInt("MainBar", "MDDisp", -1)),
            std::to_string(profile::GetProfileInt("MainBar", "ToolBar", -1))};
}

TEST(MainFrameQuit, SigintAndSigtermTakeTheQuitPathWithEverySettingWritten) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        Running r(sim::Transport::kSerial, "QX-A190");
        ASSERT_TRUE(r.started);
        r.app.RouteQuitRequests();
        r.app.m_barY = 123;
        r.app.m_timeMode = 2;
        raise(sig);
        QTimer::singleShot(0, [] {});
        r.app.RunMessageLoop();
        EXPECT_EQ(r.app.m_quitRequested, 1);
        EXPECT_TRUE(r.app.IsMainWindowClosed());
        r.app.ExitInstance();
        EXPECT_EQ(BarSettings(), (std::vector<std::string>{"0,123", "2", "1", "0"}));
        EXPECT_EQ(r.app.m_pDriver, nullptr);
        synch::ProcessLock next(COrvalisApp::kInstanceMutex);
        EXPECT_TRUE(next.TryAcquire());
    }
}

TEST(MainFrameQuitDeathTest, ASecondSignalWhileQuittingEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CQuitRoutes routes([] {}, [] {});
            raise(SIGTERM);  // the first is served by the quit path
            raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST(MainFrameQuit, TheSessionsSaveWritesAndTheSessionsEndQuitsAfterTheDeviceWait) {
    Running r;
    ASSERT_TRUE(r.started);
    r.app.RouteQuitRequests();
    // The session manager's save (a checkpoint too) writes and ends nothing.
    r.app.m_barY = 77;
    r.app.SaveSettings();
    EXPECT_EQ(BarSettings(), (std::vector<std::string>{"0,77", "1", "1", "0"}));
    EXPECT_FALSE(r.app.IsMainWindowClosed());
    ASSERT_NE(r.app.GetDocument(), nullptr);

    // The session ends while a request waits for a late unit: the request
    // returns into its document, and the program closes after it.
    r.system.simulator.SetLate(0xC0, 300);
    int result = -1;
    bool documentAfterWait = false;
    bool closedDuringWait = true;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        std::array<BYTE, 6> status{};
        result = r.app.GetDocument()->GetSystemUnit()->QueryStatus(status);
        documentAfterWait = r.app.GetDocument() != nullptr;
        closedDuringWait = r.app.IsMainWindowClosed();
    });
    r.app.RunMessageLoop();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(documentAfterWait);
    EXPECT_FALSE(closedDuringWait);
    EXPECT_EQ(r.app.m_quitRequested, 1);
    EXPECT_TRUE(r.app.IsMainWindowClosed());
}

// A window whose handler asks the system unit and waits for its answer, as
// a button's request does.
class AskingWnd : public Wnd {
public:
    static constexpr UINT kAsk = WM_USER + 77;
    explicit AskingWnd(COrvalisApp& app) : m_app(app) {
        Create(nullptr, {0, 0, 40, 40}, WS_POPUP | WS_VISIBLE);
    }
    std::function<void()> onAsk;
    int result = -1;
    bool documentAfterWait = false;
    bool closedDuringWait = true;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kAsk) {
            onAsk();
            std::array<BYTE, 6> status{};
            result = m_app.GetDocument()->GetSystemUnit()->QueryStatus(status);
            documentAfterWait = m_app.GetDocument() != nullptr;
            closedDuringWait = m_app.IsMainWindowClosed();
            return 0;
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }

private:
    COrvalisApp& m_app;
};

TEST(MainFrameQuit, ACloseThatArrivesDuringAWindowsDeviceWaitClosesAfterIt) {
    Running r;
    ASSERT_TRUE(r.started);
    // The close comes while another window's handler waits for a late unit
    // (the quit without a link, the session's end): the handler returns into
    // its document, and the program closes after it.
    r.system.simulator.SetLate(0xC0, 300);
    AskingWnd asking(r.app);
    asking.onAsk = [&] { r.frame->PostMessage(WM_CLOSE); };
    asking.PostMessage(AskingWnd::kAsk);
    r.app.RunMessageLoop();
    EXPECT_EQ(asking.result, 0);
    EXPECT_TRUE(asking.documentAfterWait);
    EXPECT_FALSE(asking.closedDuringWait);
    EXPECT_TRUE(r.app.IsMainWindowClosed());
    EXPECT_EQ(r.app.GetDocument(), nullptr);
}

TEST(MainFrameGeometry, DockedAcrossTheWorkAreaAndDraggedOnlyVertically) {
    Running r(sim::Transport::kSerial, "QX-A190",
              [] { profile::WriteProfileInt("MainBar", "WinOffset", 100); });
    ASSERT_TRUE(r.started);
    const RECT work = gui::GetWorkArea();
    EXPECT_EQ(r.app.m_winOffset, 100);
    RECT created;
    r.frame->GetWindowRect(&created);
    EXPECT_EQ(created.left, work.left + 100);
    EXPECT_EQ(created.right, work.right);
    EXPECT_EQ(created.bottom - created.top, 30);
    const RECT docked = CMainFrame::DockedRect(work, 40);
    EXPECT_EQ(docked.left, work.left + 100);
    EXPECT_EQ(docked.right, work.right);
    EXPECT_EQ(docked.bottom - docked.top, 30);
    r.app.m_toolBar = 1;
    EXPECT_EQ(CMainFrame::DockedRect(work, 40).bottom, 40 + 68);
    r.app.m_toolBar = 0;

    struct Case {
        RECT in;
        int top;
    };
    const Case cases[] = {
        {{5, -30, 300, 0}, 0},                                            // above the screen
        {{0, 50, 10, 80}, 50},                                            // anywhere between
        {{0, work.bottom - 10, 10, work.bottom + 20}, work.bottom - 30},  // below the work area
    };
    for (const Case& c : cases) {
        RECT rect = c.in;
        r.frame->OnMoving(0, &rect);
        EXPECT_EQ(rect.left, work.left + 100);
        EXPECT_EQ(rect.right, work.right);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.bottom - rect.top, 30);
    }
    // A body drag through the test input: the frame clamps each move.
    RECT start;
    r.frame->GetWindowRect(&start);
    // Test input takes client coordinates; the drag is planned on the screen.
    auto client = [&](int x, int y) {
        POINT p{x, y};
        r.frame->ScreenToClient(&p);
        return p;
    };
    // Every place the bar takes on the way, seen as Qt moves it.
    struct Places : QObject {
        std::vector<QPoint> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Move) {
                seen.push_back(static_cast<QMoveEvent*>(e)->pos());
            }
            return false;
        }
    } places;
    r.frame->installEventFilter(&places);
    // The press lands on the bar's disc field, whose menu would wait for a
    // choice: the menu takes none.
    gui::SetMenuScript([](const gui::MenuTrackCall&) { return 0u; });
    const POINT grip{start.left + 200, start.top + 10};
    POINT at = client(grip.x, grip.y);
    gui::test::MouseDown(r.frame, at.x, at.y);
    r.frame->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grip.x, grip.y));
    gui::test::Pump();
    EXPECT_EQ(Wnd::GetCapture(), r.frame);
    struct Step {
        int dx, dy;
        int top;
    } const steps[] = {
        {-150, -500, 0},                             // above the screen
        {300, work.bottom + 400, work.bottom - 30},  // below the work area
        {40, 60 - start.top, 60},                    // anywhere between
    };
    for (const Step& s : steps) {
        at = client(grip.x + s.dx, grip.y + s.dy);
        gui::test::MouseMove(r.frame, at.x, at.y, true);
        RECT now;
        r.frame->GetWindowRect(&now);
        EXPECT_EQ(now.left, work.left + 100) << s.top;
        EXPECT_EQ(now.right, work.right) << s.top;
        EXPECT_EQ(now.top, s.top);
        EXPECT_EQ(now.bottom - now.top, 30) << s.top;
    }
    at = client(grip.x + 40, grip.y + 60 - start.top);
    gui::test::MouseUp(r.frame, at.x, at.y);
    gui::test::Pump();
    gui::SetMenuScript(nullptr);
    r.frame->removeEventFilter(&places);
    EXPECT_FALSE(places.seen.empty());
    for (const QPoint& p : places.seen) {
        // Clamped before each move, never put back after one.
        EXPECT_EQ(p.x(), work.left + 100);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), work.bottom - 30);
    }
    EXPECT_EQ(r.app.m_barY, 60);
    EXPECT_EQ(Wnd::GetCapture(), nullptr);

    // The desktop's own changes re-dock the bar: a panel, then the resolution.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    r.app.m_winOffset = 50;
    emit screen->availableGeometryChanged(screen->availableGeometry());
    gui::test::Pump();
    RECT redocked;
    r.frame->GetWindowRect(&redocked);
    EXPECT_EQ(redocked.left, work.left + 50);
    r.app.m_winOffset = 70;
    emit screen->geometryChanged(screen->geometry());
    gui::test::Pump();
    r.frame->GetWindowRect(&redocked);
    EXPECT_EQ(redocked.left, work.left + 70);
    EXPECT_EQ(redocked.right, work.right);
    r.app.m_winOffset = 100;

    // A settings change and a display change dock the bar again.
    for (UINT message : {UINT{WM_SETTINGCHANGE}, UINT{WM_DISPLAYCHANGE}}) {
        r.frame->SendMessage(message, 0, 0);
        gui::test::Pump();
        RECT now;
        r.frame->GetWindowRect(&now);
        EXPECT_EQ(now.left, work.left + 100) << message;
        EXPECT_EQ(now.right, work.right) << message;
    }
    // No maximise: a change to the work area's size is refused.
    EXPECT_FALSE(r.frame->OnWindowPosChanging(work.right - work.left, work.bottom - work.top));
    EXPECT_TRUE(r.frame->OnWindowPosChanging(work.right - work.left, 30));
    r.frame->ShowWindow(SW_SHOWMAXIMIZED);
    gui::test::Pump();
    EXPECT_FALSE(r.frame->isMaximized());
    RECT after;
    r.frame->GetWindowRect(&after);
    EXPECT_EQ(after.bottom - after.top, 30);
    EXPECT_EQ(after.left, work.left + 100);
}

TEST(MainFrameGeometry, TheToolBarSwitchedOnAtTheBottomKeepsTheBarOnTheWorkArea) {
    Running r(sim::Transport::kSerial, "QX-A190");
    ASSERT_TRUE(r.started);
    const RECT work = gui::GetWorkArea();
    COrvalisView* view = r.frame->GetView();
    ASSERT_TRUE(r.PumpUntil([&] { return view->IsFirstPaintPending() == 0; }));
    // A user's press and release on the switch; done once the bar has the
    // height the switch gives it.
    auto toggle = [&] {
        const bool had = r.app.m_toolBar != 0;
        const RECT sw = view->GetPartRect(COrvalisView::kPartToolBarSwitch);
        EXPECT_TRUE(
            gui::test::UserClicks(view, (sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2, 1));
        EXPECT_TRUE(r.PumpUntil([&] {
            RECT now;
            r.frame->GetWindowRect(&now);
            return (now.bottom - now.top == CMainFrame::kBarHeightWithToolBar) != had;
        }));
    };
    for (int top : {work.bottom - 30, work.top + 10}) {
        SCOPED_TRACE(top);
        RECT start;
        r.frame->GetWindowRect(&start);
        r.frame->MoveWindow(start.left, top, start.right - start.left, 30);
        r.app.m_toolBar = 0;
        toggle();
        RECT grown;
        r.frame->GetWindowRect(&grown);
        EXPECT_EQ(grown.bottom - grown.top, CMainFrame::kBarHeightWithToolBar);
        EXPECT_LE(grown.bottom, work.bottom);
        // Where there is room, the top stays where it was.
        EXPECT_EQ(grown.top, std::min(top, work.bottom - CMainFrame::kBarHeightWithToolBar));
        EXPECT_EQ(r.app.m_barY, grown.top);
        toggle();
    }
}

TEST(MainFrameGeometry, TheShapedRegionWithTheToolBar) {
    Running r(sim::Transport::kSerial, "QX-A190");
    ASSERT_TRUE(r.started);
    r.app.m_options = 1;
    r.app.m_toolBar = 1;
    const int cx = 700;
    r.frame->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, 68));
    const QRegion shape = r.frame->mask();
    EXPECT_TRUE(shape.contains(QPoint(cx - 1, 10)));
    EXPECT_FALSE(shape.contains(QPoint(cx - 1, 50)));
    EXPECT_TRUE(shape.contains(QPoint(200, 50)));
    EXPECT_FALSE(shape.contains(QPoint(450, 50)));
    r.app.m_toolBar = 0;
    r.frame->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, 30));
    EXPECT_TRUE(r.frame->mask().isEmpty());
}

TEST(MainFrameGeometry, MinimiseHidesTheComponentWindowAndRestoreBringsItBack) {
    Running r(sim::Transport::kSerial, "QX-A190");
    ASSERT_TRUE(r.started);
    r.app.CreateSubWindow(0x104);
    r.app.CreateSubWindow(0x201);
    CDiscWinBase* sub = r.app.m_pSubWindow;
    CDiscWinBase* rec = r.app.m_pRecWindow;
    ASSERT_TRUE(sub && rec);
    ASSERT_NE(sub->m_pView, nullptr);
    ASSERT_NE(rec->m_pView, nullptr);
    struct Case {
        bool subOpen, recOpen;
        bool subBack, recBack;
    };
    for (const Case& c : {Case{true, false, true, false}, Case{true, true, false, true}}) {
        SCOPED_TRACE(c.recOpen);
        sub->ShowWindow(c.subOpen ? SW_SHOW : SW_HIDE);
        sub->SetViewHidden(c.subOpen ? 0 : 1);
        rec->ShowWindow(c.recOpen ? SW_SHOW : SW_HIDE);
        rec->SetViewHidden(c.recOpen ? 0 : 1);
        r.frame->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
        EXPECT_FALSE(sub->IsWindowVisible());
        EXPECT_FALSE(rec->IsWindowVisible());
        EXPECT_EQ(r.frame->GetView()->m_hiddenWindow, c.recOpen ? 2 : 1);
        EXPECT_TRUE(r.frame->OnQueryOpen());
        EXPECT_EQ(sub->IsWindowVisible(), c.subBack);
        EXPECT_EQ(rec->IsWindowVisible(), c.recBack);
        EXPECT_EQ(r.frame->GetView()->m_hiddenWindow, 0);
    }
    r.app.m_pSubWindow = r.app.m_pRecWindow = nullptr;
    for (CDiscWinBase* w : {sub, rec}) {
        w->DestroyWindow();
        delete w;
    }
}

class MainFrameLink : public ::testing::TestWithParam<sim::Transport> {};

TEST_P(MainFrameLink, AReportFromTheSimulatorReachesItsDeviceObject) {
    Running r(GetParam());
    ASSERT_TRUE(r.started);
    r.observed.forward = true;
    r.observed.seen.clear();
    // The changer's play state: ten data bytes, stored and fetched by the CD changer.
    r.system.simulator.SendReport(0x98, 0x70, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto cdSaw = [&] {
        for (const Seen& s : r.observed.seen) {
            if (s.who == "cd" && s.wParam == 0x9870) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(r.PumpUntil(cdSaw));
    // It came through the system unit and the registration first.
    const Names who = r.observed.Who();
    EXPECT_EQ(who[0], "system");
    EXPECT_EQ(who[1], "registration");
}

TEST_P(MainFrameLink, TheSystemSwitchedOffAtTheUnitQuitsTheProgram) {
    Running r(GetParam());
    ASSERT_TRUE(r.started);
    r.observed.forward = true;
    r.system.simulator.SwitchOff();
    QTimer::singleShot(0, [] {});
    r.app.RunMessageLoop();
    EXPECT_EQ(r.app.m_quitRequested, 1);
    EXPECT_TRUE(r.app.IsMainWindowClosed());
}

INSTANTIATE_TEST_SUITE_P(Kit, MainFrameLink,
                         ::testing::Values(sim::Transport::kSerial, sim::Transport::kUsb),
                         [](const auto& info) {
                             return info.param == sim::Transport::kUsb ? "Usb" : "Serial";
                         });

TEST(MainFrameLinkUsb, AnUnpluggedKitIsClosedAndQuitsTheProgram) {
    Running r(sim::Transport::kUsb);
    ASSERT_TRUE(r.started);
    r.system.simulator.CloseLink();
    msg::PumpFor(300);
    dev::BroadcastDeviceChange(dev::kDeviceTreeChanged);
    EXPECT_TRUE(r.PumpUntil([&] { return r.app.m_quitRequested == 1; }));
    EXPECT_FALSE(r.app.m_pDriver->IsOpen());
}

}  // namespace
