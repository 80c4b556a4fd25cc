// Modal dialogs on a plain X server (Xvfb, no window manager, as the soak
// runs the program): a real press on a window a modal dialog disabled (the
// bar, or the dialog under a dialog) moves X's input focus there, and the
// keys typed next must still reach the innermost dialog. The presses and
// keys go through the X server (XTEST), as a user's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "platform/core/messages.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/wnd.h"
#include "tests/gui_x11/x_user.h"

namespace {

// Why the X server is not there, empty when it is.
std::string g_noServer;
std::string g_display;

// An X server of the tests' own on the first free display (Xvfb picks it
// and tells it through -displayfd), and the application on it.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        if (pipe(fds) != 0) {
            g_noServer = "no pipe for Xvfb";
            return;
        }
        m_server = fork();
        if (m_server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_server < 0) {
            close(fds[0]);
            g_noServer = "Xvfb could not be started";
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            g_noServer = "Xvfb did not start (is it installed? see tools/deps)";
            return;
        }
        g_display = ":" + number;
        setenv("DISPLAY", g_display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "gui_x11_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        gui::Init();
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
        if (m_server > 0) {
            kill(m_server, SIGTERM);  // the server this environment started
            waitpid(m_server, nullptr, 0);
        }
    }

private:
    pid_t m_server = -1;
    QApplication* m_app = nullptr;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    return msg::GetPump().WaitWhilePumping(done, ms);
}

POINT CentreOf(const Wnd& w) {
    RECT r{};
    w.GetWindowRect(&r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Notes the releases of the button each window takes, and every window
// that takes X's input focus.
class Watch : public QObject {
public:
    Watch() {
        qApp->installEventFilter(this);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this,
                         [this](QWindow* w) { focused.emplace_back(w); });
    }
    std::vector<QPointer<QObject>> released;
    std::vector<QPointer<QWindow>> focused;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && qobject_cast<QWindow*>(watched)) {
            released.emplace_back(watched);
        }
        return false;
    }
};

constexpr UINT kEdit = 1000;
constexpr UINT kOpen = 1001;

DialogTemplate TemplateOf(const std::string& caption, bool opens) {
    constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
    DialogTemplate t;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = {0, 0, 160, 60};
    t.items.push_back(
        {kEdit, "EDIT", {7, 7, 100, 21}, "", kControl | ES_AUTOHSCROLL | WS_TABSTOP, 0});
    t.items.push_back(
        {IDCANCEL, "BUTTON", {110, 7, 150, 21}, "Cancel", kControl | BS_PUSHBUTTON, 0});
    if (opens) {
        t.items.push_back(
            {kOpen, "BUTTON", {110, 30, 150, 44}, "More", kControl | BS_PUSHBUTTON, 0});
    }
    return t;
}

// A dialog at a place of its own; the outer one runs the inner one from
// its More button and closes when that closes.
class PlacedDlg : public Dialog {
public:
    PlacedDlg(POINT at, PlacedDlg* inner, Wnd* parent)
        : Dialog(0, parent), m_at(at), m_inner(inner) {
        SetTemplate(TemplateOf(inner != nullptr ? "Outer" : "Inner", inner != nullptr));
    }

protected:
    bool OnInitDialog() override {
        SetWindowPos(ZOrder::kNone, m_at.x, m_at.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == kOpen && HIWORD(wParam) == BN_CLICKED && m_inner != nullptr) {
            m_inner->DoModal();
            EndDialog(IDOK);
            return true;
        }
        return false;
    }

private:
    POINT m_at;
    PlacedDlg* m_inner;
};

// With one modal dialog, and with a second one opened from it by a press on
// its button: a press on the bar (or on the outer dialog) the dialogs
// disabled, then a letter typed: the letter lands in the innermost dialog's
// field.
TEST(ModalActivationX11, KeysTypedAfterAPressOnADisabledWindowReachTheInnermostDialog) {
    if (!g_noServer.empty()) {
        GTEST_SKIP() << g_noServer;
    }
    struct Case {
        const char* name;
        bool nested;
        bool pressOuter;  // else the bar
    };
    const Case cases[] = {
        {"one dialog, press on the bar", false, false},
        {"a dialog from a dialog, press on the bar", true, false},
        {"a dialog from a dialog, press on the outer dialog", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xtest::XUser user(g_display);
        ASSERT_TRUE(user.Ready()) << "no XTEST on " << g_display;
        Wnd bar;
        ASSERT_TRUE(bar.Create(nullptr, {0, 700, 1024, 768}, WS_POPUP | WS_VISIBLE));
        PlacedDlg inner({560, 120}, nullptr, nullptr);
        PlacedDlg outer({80, 120}, c.nested ? &inner : nullptr, &bar);
        Watch watch;
        // A press or key the dialogs never see fails the case, not the run.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [&] {
            inner.EndDialog(IDCANCEL);
            outer.EndDialog(IDCANCEL);
        });
        stuck.start(60000);
        std::string typed;
        bool reached = false;
        Dialog::SetModalHook([&](Dialog& d) {
            auto shown = [](QWidget& w) {
                return WaitFor([&w] { return w.windowHandle() && w.windowHandle()->isExposed(); });
            };
            EXPECT_TRUE(shown(bar));
            EXPECT_TRUE(shown(d));
            // The dialog has the activation its opening gave it.
            EXPECT_TRUE(
                WaitFor([&d] { return QGuiApplication::focusWindow() == d.windowHandle(); }));
            if (&d == &outer && c.nested) {
                Wnd* more = d.GetDlgItem(kOpen);
                ASSERT_NE(more, nullptr);
                user.Click(CentreOf(*more));
                return;
            }
            reached = true;
            Wnd& pressed = c.pressOuter ? static_cast<Wnd&>(outer) : bar;
            const std::size_t focusedBefore = watch.focused.size();
            user.Click(CentreOf(pressed));
            EXPECT_TRUE(WaitFor([&] {
                return std::any_of(watch.released.begin(), watch.released.end(),
                                   [&](auto& w) { return w == pressed.windowHandle(); });
            }));
            // Where X gave the pressed window the focus, it comes back to
            // the dialog; the letter is typed once it has (or once that
            // could have come).
            WaitFor(
                [&] {
                    bool moved = false;
                    for (std::size_t i = focusedBefore; i < watch.focused.size(); ++i) {
                        moved = moved || watch.focused[i] == pressed.windowHandle();
                    }
                    return moved && QGuiApplication::focusWindow() == d.windowHandle();
                },
                3000);
            EXPECT_TRUE(user.Key("x"));
            WaitFor([&] { return d.GetDlgItemText(kEdit) == "x"; });
            typed = d.GetDlgItemText(kEdit);
            d.EndDialog(IDCANCEL);
        });
        outer.DoModal();
        Dialog::SetModalHook(nullptr);
        EXPECT_TRUE(reached);
        EXPECT_EQ(typed, "x");
        EXPECT_TRUE(bar.IsWindowEnabled());
        bar.DestroyWindow();
    }
}

}  // namespace
