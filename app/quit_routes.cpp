/*
 * Leads several ways of ending the program into one quit callback: SIGINT, SIGTERM and Qt's Quit
 * event. A signal handler writes a byte to a pipe, and a socket notifier picks it up in the event
 * loop, where ordinary code may run. A session manager's request to save goes to the second
 * callback instead.
 */
#include "app/quit_routes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "platform/core/log.h"
#include "platform/gui/after_handlers.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Shared with the handler: written before it is installed, read only there.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_served = 0;
struct sigaction g_previous[2];

void OnQuitSignal(int sig) {
    if (g_served != 0) {
        // A second signal: the user insists, the program ends at once.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_served = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    if (write(g_pipe[1], &byte, 1) < 0) {
        // The pipe is full or gone: nothing more can be done in a handler.
    }
    errno = saved;
}

}  // namespace

CQuitRoutes::CQuitRoutes(std::function<void()> onQuit, std::function<void()> onSave)
    : m_onQuit(std::move(onQuit)), m_onSave(std::move(onSave)) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, this,
                         gui::Counted([this](QSessionManager&) {
                             if (m_onSave) {
                                 m_onSave();
                             }
                         }));
    }
    // A pipe already open belongs to another object, whose handlers stay. The event filter and the
    // save request still work here.
    if (g_pipe[0] != -1 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logs::Write("SIGINT and SIGTERM are not routed into the quit path");
        return;
    }
    g_served = 0;
    // Pipe and notifier are ready before the handlers are installed, so an early signal finds its
    // reader.
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this,
                     gui::Counted([this] { OnSignalPipe(); }));
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) {
        sigaddset(&sa.sa_mask, sig);  // one handler at a time
    }
    // Lets interrupted system calls resume where the system supports it.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &sa, &g_previous[i]);
    }
}

CQuitRoutes::~CQuitRoutes() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
    // No notifier means this object installed no handlers and owns no pipe.
    if (m_notifier == nullptr) {
        return;
    }
    // The old handlers return before the pipe closes, so no signal writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    delete m_notifier;
    m_notifier = nullptr;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_served = 0;
}

void CQuitRoutes::OnSignalPipe() {
    unsigned char bytes[16];
    // Empties the pipe, so several bytes lead to one quit call. The read end doesn't block and
    // ends the loop when nothing is left.
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_onQuit) {
        m_onQuit();
    }
}

bool CQuitRoutes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        // Qt would close every window now, whatever waits inside them.
        const gui::HandlerScope handler;
        if (m_onQuit) {
            m_onQuit();
        }
        // True stops the event here, leaving the decision to the callback.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
