/*
 * Reports from inside a running program what its windows show and whether its user-interface
 * thread still turns. A timer on that thread writes the visible windows, their controls and the
 * noted parts to one file; a second thread writes ages and counters to another, and so goes on
 * when the first is stuck. An event filter counts input and logs shown windows. The threads share
 * changing state through atomics, and the stop flag through a mutex. Start belongs on the
 * user-interface thread once the QApplication exists, and each EnterWait needs its LeaveWait.
 */
#include "platform/gui/soak_probe.h"

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/dialog.h"
#include "platform/gui/modal_run.h"
#include "platform/gui/wnd.h"

namespace gui::soak {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The steady clock keeps ages right when the wall clock is set. Elsewhere 0 stands for a time not
// set.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

// rect is in the owner's client coordinates. owner turns null when the window is destroyed, so a
// leftover entry is skipped. kind is kept as a bare pointer and must outlive the entry, as a
// string literal does.
struct Part {
    QPointer<Wnd> owner;
    RECT rect{};
    bool shown = false;
    bool enabled = false;
    unsigned tag = 0;
    const char* kind = "Part";
};

// The blocking sleeps of the user-interface thread are the program's own
// waits: the clock in use is wrapped to see them.
class SleepWatch : public clk::Clock {
public:
    explicit SleepWatch(clk::Clock& inner) : m_inner(inner) {}
    std::uint64_t Now() override { return m_inner.Now(); }
    void Sleep(std::uint32_t ms) override {
        const bool ui = std::this_thread::get_id() == m_uiThread;
        if (ui) {
            m_sleeping = true;
        }
        m_inner.Sleep(ms);
        if (ui) {
            m_sleeping = false;
            m_lastSleepEnd = NowMs();
        }
    }
    std::chrono::nanoseconds RealDuration(std::uint64_t ms) override {
        return m_inner.RealDuration(ms);
    }

    std::thread::id m_uiThread = std::this_thread::get_id();
    std::atomic<bool> m_sleeping{false};
    std::atomic<std::int64_t> m_lastSleepEnd{0};

private:
    clk::Clock& m_inner;
};

class Probe : public QObject {
public:
    // m_sleep takes the clock in use before clk::Set puts m_sleep in its place, so it wraps the
    // old clock and not itself. The writer thread starts last, when the members it reads are
    // ready.
    explicit Probe(std::filesystem::path folder)
        : m_folder(std::move(folder)), m_sleep(clk::Get()) {
        clk::Set(&m_sleep);
        m_beat = NowMs();
        qApp->installEventFilter(this);
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
        m_writer = std::thread([this] { WriteStatus(); });
    }
    ~Probe() override {
        {
            // Set under the lock, so the writer cannot check m_stop and then miss the wake-up. The
            // join must come before the members the writer uses are destroyed.
            std::lock_guard<std::mutex> lock(m_stopMutex);
            m_stop = true;
        }
        m_stopCv.notify_all();
        m_writer.join();
        qApp->removeEventFilter(this);
        clk::Set(nullptr);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Qt hands one event on to each parent that ignores it: the
                // first delivery counts.
                if (watched->isWidgetType() || watched->isWindowType()) {
                    ++m_input;
                }
                break;
            default:
                break;
        }
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            // A window gone before the next snapshot was reached all the same.
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) {
                std::ostringstream line;
                WriteHeader(line, w);
                std::ofstream(m_folder / "shown", std::ios::app) << line.str() << std::flush;
            }
        }
        return false;
    }

    // Keyed by the part's address, which serves as identity only and is never dereferenced.
    std::map<const void*, Part> m_parts;

    void EnterWait(int timeoutMs) {
        if (std::this_thread::get_id() != m_sleep.m_uiThread) {
            return;
        }
        // A wait without an end of its own entered with a modal window
        // shown is that modal's loop: it waits for the user, not for the
        // program.
        QWidget* modal = ModalNow();
        // With a message box up, EnterWait(-1) is marked as the user's wait, while EnterWait(50)
        // stays the program's own. The modal is kept to notice later whether another one has
        // opened.
        m_waits.push_back({NowMs(), timeoutMs < 0 && modal != nullptr, modal});
        UpdateOwnWait();
    }
    void LeaveWait() {
        // m_waits can be empty here when the probe started in the middle of a wait, whose
        // EnterWait was then ignored.
        if (std::this_thread::get_id() != m_sleep.m_uiThread || m_waits.empty()) {
            return;
        }
        // The wait it returns to goes on: counted from its own start.
        m_waits.pop_back();
        UpdateOwnWait();
    }

private:
    struct PumpWait {
        std::int64_t since = 0;
        bool user = false;
        QPointer<QWidget> modal;  // the modal window shown as it began
    };

    // The innermost wait is the program's own unless it is a modal's loop,
    // or a modal opened from inside it (a box in a handler) waits for the
    // user now.
    void UpdateOwnWait() {
        const PumpWait* top = m_waits.empty() ? nullptr : &m_waits.back();
        const bool own = top && !top->user && top->modal.data() == ModalNow();
        // An outer wait begun at 1000 and interrupted by an inner one until 6000 reads as 6000 ms
        // old at 7000.
        m_ownWaitSince = own ? top->since : 0;
    }

    // What takes the user's input now over the other windows: an open
    // popup menu, Qt's modal box or file dialog, or a modal dialog of ours.
    static QWidget* ModalNow() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return modal;
        }
        return gui::InnermostModalWindow();
    }

    // Since when the modal window over the others has had every button
    // disabled (0: it has one to press, or there is none).
    void WatchModal() {
        // An open popup counts as no modal, so the time of a dead one starts afresh after the
        // popup closes.
        QWidget* modal = QApplication::activePopupWidget() ? nullptr : ModalNow();
        bool dead = false;
        if (modal) {
            bool any = false, pressable = false;
            for (QWidget* w : modal->findChildren<QWidget*>()) {
                if (w->isVisible() &&
                    (qobject_cast<QPushButton*>(w) || dynamic_cast<BitmapButton*>(w))) {
                    any = true;
                    pressable = pressable || w->isEnabled();
                }
            }
            // A skin part it draws to press counts as a button to press.
            for (const auto& [key, part] : m_parts) {
                Wnd* owner = part.owner.data();
                pressable = pressable || (owner && part.shown && part.enabled &&
                                          owner->window() == modal && owner->isEnabled());
            }
            // A modal without a visible QPushButton or BitmapButton is not called dead, since any
            // stays false.
            dead = any && !pressable;
        }
        // A modal that stays dead keeps its first time; a live one, or a different one, resets it.
        // m_deadModal turns null on destruction, so a new window at the same address is not
        // mistaken for the old.
        if (!dead || modal != m_deadModal) {
            m_deadModal = dead ? modal : nullptr;
            m_deadModalSince = dead ? NowMs() : 0;
        }
    }

    void Tick() {
        // Stamped only when the event loop runs, so a blocked thread shows as a growing
        // beat_age_ms in the status file.
        m_beat = NowMs();
        WatchModal();
        // A modal may have opened or closed since the last EnterWait or LeaveWait, so the answer
        // is worked out again.
        UpdateOwnWait();
        KeepOnScreen();
        std::ostringstream out;
        out << "snapshot " << ++m_seq << " input " << m_input.load() << "\n";
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                WriteWindow(out, top, focus);
            }
        }
        out << "end\n";
        const std::filesystem::path path = m_folder / "windows";
        std::filesystem::path temp = path;
        temp += ".tmp";
        {
            std::ofstream f(temp, std::ios::trunc);
            f << out.str();
        }
        std::error_code ec;
        // The block above has closed the stream, and the rename swaps the whole file in, so a
        // reader does not meet half a snapshot. A failure is dropped and the next tick writes
        // again.
        std::filesystem::rename(temp, path, ec);
    }

    void KeepOnScreen() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowType() == Qt::Popup ||
                top->windowType() == Qt::ToolTip || !top->screen() ||
                top->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                continue;
            }
            const QRect screen = top->screen()->geometry();
            const QRect g = top->frameGeometry();
            if (screen.contains(g)) {
                continue;
            }
            // right() is x + width - 1, hence the + 1. On a screen 1024 wide starting at 0, a
            // frame at x 900 of width 300 goes to 724.
            int x = std::min(g.x(), screen.right() + 1 - g.width());
            int y = std::min(g.y(), screen.bottom() + 1 - g.height());
            // The left and top edges win: a frame 1200 wide on that screen gets at most -176 above
            // and 0 here, so its left edge stays in view.
            x = std::max(x, screen.x());
            y = std::max(y, screen.y());
            if (x != g.x() || y != g.y()) {
                top->move(top->pos() + QPoint(x - g.x(), y - g.y()));
            }
        }
    }

    // For a Wnd the C++ type is named, since className() gives only the nearest class declared
    // with Q_OBJECT.
    static std::string Kind(QWidget* w) {
        if (dynamic_cast<Wnd*>(w)) {
            int status = 0;
            const char* mangled = typeid(*w).name();
            // __cxa_demangle returns a malloc buffer, so std::free must release it.
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
            return status == 0 && name ? name.get() : mangled;
        }
        return w->metaObject()->className();
    }

    // Records end at a newline and set off their text with a tab, so neither may occur inside the
    // text.
    static std::string OneLine(std::string text) {
        for (char& c : text) {
            if (c == '\n' || c == '\r' || c == '\t') {
                c = ' ';
            }
        }
        return text;
    }

    static std::string TextOf(QWidget* w) {
        // Wnd is tried first because its text is in code page 932 and must be converted; Qt's own
        // texts come out as UTF-8.
        if (auto* wnd = dynamic_cast<Wnd*>(w)) {
            return OneLine(cp932::ToUtf8(wnd->GetWindowText()));
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            return OneLine(b->text().toStdString());
        }
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            return OneLine(e->text().toStdString());
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            return OneLine(box->text().toStdString());
        }
        return OneLine(w->windowTitle().toStdString());
    }

    static void WriteRect(std::ostringstream& out, const QRect& r) {
        out << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height();
    }

    static void WriteHeader(std::ostringstream& out, QWidget* top) {
        // internalWinId() reads the handle without creating a native window, as winId() would; 0
        // means there is none yet.
        out << "W " << top->internalWinId() << ' ';
        WriteRect(out, top->frameGeometry());
        unsigned templateId = 0;
        if (auto* d = dynamic_cast<Dialog*>(top)) {
            templateId = d->GetTemplateId();
        }
        out << ' ' << Kind(top) << " tid=" << templateId << " en=" << top->isEnabled()
            << " popup=" << (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip)
            << " active=" << top->isActiveWindow() << '\t' << TextOf(top) << '\n';
    }

    void WriteWindow(std::ostringstream& out, QWidget* top, QWidget* focus) {
        WriteHeader(out, top);
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible()) {
                    continue;
                }
                const QRect r = menu->actionGeometry(a);
                // A scrolled menu places the items out of view outside itself: a press there
                // would miss, so only the items the user can see are offered.
                if (!menu->rect().contains(r)) {
                    continue;
                }
                out << "C ";
                WriteRect(out, QRect(menu->mapToGlobal(r.topLeft()), r.size()));
                out << " MenuItem id=0 en=" << a->isEnabled() << " focus=0\t"
                    << OneLine(a->text().toStdString()) << '\n';
            }
        }
        WriteChildren(out, top, focus);
        for (const auto& [key, part] : m_parts) {
            Wnd* owner = part.owner.data();
            if (!owner || !part.shown || owner->window() != top || !owner->isVisible()) {
                continue;
            }
            const QPoint at = owner->mapToGlobal(QPoint(part.rect.left, part.rect.top));
            out << "P ";
            WriteRect(out, QRect(at, QSize(part.rect.Width(), part.rect.Height())));
            out << ' ' << part.kind << " id=" << part.tag
                << " en=" << (part.enabled && owner->isEnabled()) << " focus=0\t" << Kind(owner)
                << '\n';
        }
    }

    void WriteChildren(std::ostringstream& out, QWidget* parent, QWidget* focus) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // A child that is itself a window is among topLevelWidgets() and gets its own W
            // record. A hidden child drops its whole subtree.
            if (!w || w->isWindow() || !w->isVisible()) {
                continue;
            }
            auto* wnd = dynamic_cast<Wnd*>(w);
            const bool control = wnd || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QAbstractItemView*>(w);
            if (control && w->width() > 0 && w->height() > 0) {
                out << "C ";
                WriteRect(out, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
                out << ' ' << Kind(w) << " id=" << (wnd ? wnd->GetDlgCtrlID() : 0)
                    << " en=" << w->isEnabled() << " focus=" << (w == focus) << '\t' << TextOf(w)
                    << '\n';
            }
            // Containers that are not controls write no record, but their children are still
            // searched.
            WriteChildren(out, w, focus);
        }
    }

    // Once every 250 ms, whatever the user-interface thread does.
    void WriteStatus() {
        const std::filesystem::path path = m_folder / "status";
        std::filesystem::path temp = path;
        temp += ".tmp";
        // The lock is released only while waiting, so the destructor lets a status write in
        // progress finish. wait_for gives false on a timeout, which runs the body, and true once
        // m_stop is set.
        std::unique_lock<std::mutex> lock(m_stopMutex);
        while (
            !m_stopCv.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; })) {
            const std::int64_t now = NowMs();
            const std::int64_t lastSleep = m_sleep.m_lastSleepEnd.load();
            {
                std::ofstream f(temp, std::ios::trunc);
                f << "beat_age_ms " << now - m_beat.load() << " input " << m_input.load()
                  << " sleeping " << m_sleep.m_sleeping.load() << " sleep_age_ms "
                  << (lastSleep == 0 ? -1 : now - lastSleep) << " seq " << m_seq.load()
                  << " ui_tid " << m_uiTid << " own_wait_ms " << AgeOf(m_ownWaitSince.load(), now)
                  << " dead_modal_ms " << AgeOf(m_deadModalSince.load(), now) << '\n';
            }
            std::error_code ec;
            std::filesystem::rename(temp, path, ec);
        }
    }

    // -1 keeps a state that is not going on apart from one that has just begun, whose age is 0 ms.
    static std::int64_t AgeOf(std::int64_t since, std::int64_t now) {
        return since == 0 ? -1 : now - since;
    }

    std::filesystem::path m_folder;
    SleepWatch m_sleep;
    const pid_t m_uiTid = gettid();
    // Touched on the user-interface thread alone, so it needs no lock; the writer sees only
    // m_ownWaitSince.
    std::vector<PumpWait> m_waits;
    std::atomic<std::int64_t> m_ownWaitSince{0};
    QPointer<QWidget> m_deadModal;
    std::atomic<std::int64_t> m_deadModalSince{0};
    QTimer m_timer;
    std::atomic<std::int64_t> m_beat{0};
    std::atomic<std::uint64_t> m_input{0};
    std::atomic<std::uint64_t> m_seq{0};
    std::thread m_writer;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stop = false;
};

Probe* g_probe = nullptr;

}  // namespace

bool Start() {
#ifdef TESSALY_SOAK_PROBE
    const char* folder = std::getenv("TESSALY_SOAK_PROBE");
    // The macro compiles the probe in, the variable of the same name gives the folder. A second
    // Start, an unset or empty variable, or no QApplication gives false and leaves things as they
    // are.
    if (g_probe || !folder || !*folder || !qApp) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    g_probe = new Probe(folder);
    return true;
#else
    return false;
#endif
}

void Stop() {
    // The destructor joins the writer and uses qApp, so the application object must still exist.
    delete g_probe;
    g_probe = nullptr;
}

bool Active() {
    return g_probe != nullptr;
}

void NotePart(const void* part, Wnd* owner, const RECT& rect, bool shown, bool enabled,
              unsigned tag, const char* kind) {
    if (!g_probe) {
        return;
    }
    if (!owner) {
        // Hidden through a DC of no window: where it was is gone all the same.
        auto it = g_probe->m_parts.find(part);
        if (!shown && it != g_probe->m_parts.end()) {
            it->second.shown = false;
        }
        return;
    }
    // A first note creates the entry and later ones overwrite it; without an owner none is
    // created.
    Part& p = g_probe->m_parts[part];
    p.owner = owner;
    p.rect = rect;
    p.shown = shown;
    p.enabled = enabled;
    p.tag = tag;
    p.kind = kind;
}

// Without this the entry of a destroyed part could still be listed while its owner lives.
void ForgetPart(const void* part) {
    if (g_probe) {
        g_probe->m_parts.erase(part);
    }
}

void EnterWait(int timeoutMs) {
    if (g_probe) {
        g_probe->EnterWait(timeoutMs);
    }
}

void LeaveWait() {
    if (g_probe) {
        g_probe->LeaveWait();
    }
}

}  // namespace gui::soak
