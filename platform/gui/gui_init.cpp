/*
 * Connects the GUI layer to Qt once: font substitutes, the message pump, the wait cursor, the idle
 * hook, key state and screen changes. Init runs on the GUI thread after the QApplication exists,
 * since it uses that thread's event dispatcher and the list of screens. From then on Qt's signals
 * drive the code: a screen change is posted to the top-level windows, and a dispatcher about to
 * wait calls the hook held in g_idle.
 */
#include "platform/gui/gui_init.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "platform/core/messages.h"
#include "platform/core/wait_cursor.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/placement.h"
#include "platform/gui/qt_pump.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {

std::function<void()> g_idle;
// Set while the hook runs, so a hook that pumps messages itself is not entered again when that
// inner loop is about to wait.
bool g_inIdle = false;

void InstallFaces() {
    // Faces with the system's metrics: Liberation Sans measures as Arial
    // does; IPA Gothic carries the Japanese texts.
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("IPAPGothic")};
    const QStringList gothic = {QStringLiteral("IPAGothic"), QStringLiteral("Liberation Sans")};
    const QStringList pgothic = {QStringLiteral("IPAPGothic"), QStringLiteral("Liberation Sans")};
    QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("System"), sans);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), gothic);
    // The full-width spelling is a different family name to Qt, so it needs its own entry.
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), pgothic);
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), pgothic);
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), pgothic);
}

// Posted, as the system's broadcasts reach each top-level window in turn.
void TellTopLevelWindows(UINT message, WPARAM wParam, LPARAM lParam) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Top-level widgets that are not a Wnd, or have no handle, are passed over.
        if (auto* wnd = dynamic_cast<Wnd*>(w); wnd && wnd->GetSafeHwnd()) {
            wnd->PostMessage(message, wParam, lParam);
        }
    }
}

void WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::availableGeometryChanged, gui::Counted([](const QRect&) {
                         TellTopLevelWindows(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
                     }));
    // The colour depth goes in wParam and the size in lParam: 1920 by 1080 puts 1920 in the low
    // word. The captured pointer is also the sender, so the connection ends with the screen.
    QObject::connect(screen, &QScreen::geometryChanged, gui::Counted([screen](const QRect& g) {
                         TellTopLevelWindows(WM_DISPLAYCHANGE, static_cast<WPARAM>(screen->depth()),
                                             MAKELPARAM(g.width(), g.height()));
                     }));
}

}  // namespace

void Init() {
    // A second run would connect each signal again and post every change twice.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    InstallFaces();
    // Static because the message layer is given its address and uses it after Init returns.
    static QtPump pump;
    msg::SetPump(&pump);
    waitcursor::SetHook([](bool show) {
        if (show) {
            BeginWaitCursor();
        } else {
            EndWaitCursor();
        }
    });
    if (QAbstractEventDispatcher* d = QThread::currentThread()->eventDispatcher()) {
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, gui::Counted([] {
                             if (g_idle && !g_inIdle) {
                                 g_inIdle = true;
                                 // A copy is called, so the hook may replace or remove itself
                                 // through SetIdleHook while it runs.
                                 auto hook = g_idle;
                                 hook();
                                 g_inIdle = false;
                             }
                         }));
    }
    ReadKeyboardAtStart();
    WatchInput();
    for (QScreen* screen : QGuiApplication::screens()) {
        WatchScreen(screen);
    }
    // Screens added later need the same connections as those present at start.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::screenAdded, gui::Counted(&WatchScreen));
    }
}

void SetIdleHook(std::function<void()> hook) {
    g_idle = std::move(hook);
}

bool PumpMessage() {
    return msg::GetPump().DispatchPending();
}

}  // namespace gui
