#include "platform/gui/qt_pump.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "platform/core/clock.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/soak_probe.h"

// Receives the wakes; on the user-interface thread it also hands the queue
// targets their messages.
class PumpWaker : public QObject {
public:
    explicit PumpWaker(QtPump* pump) : m_pump(pump) {}
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            m_pump->m_wakePending = false;
            m_pump->m_plain.DispatchPending();
            return true;
        }
        return QObject::event(e);
    }

private:
    QtPump* m_pump;
};

QtPump::QtPump() : m_waker(new PumpWaker(this)) {}

QtPump::~QtPump() {
    delete m_waker;
}

bool QtPump::DispatchPending() {
    const gui::LoopScope loop;
    const bool queued = m_plain.DispatchPending();
    QAbstractEventDispatcher* d = QThread::currentThread()->eventDispatcher();
    return (d && d->processEvents(QEventLoop::AllEvents)) || queued;
}

bool QtPump::WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) {
    using namespace std::chrono;
    if (done()) {
        return true;
    }
    // The soak's probe sees the waits that take input all the while.
    struct Seen {
        explicit Seen(int ms) { gui::soak::EnterWait(ms); }
        ~Seen() { gui::soak::LeaveWait(); }
        Seen(const Seen&) = delete;
        Seen& operator=(const Seen&) = delete;
    } seen(timeoutMs);
    const gui::LoopScope loop;
    const std::uint64_t deadline = timeoutMs < 0
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : clk::Now() + static_cast<std::uint64_t>(timeoutMs);
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    // A wait with a deadline looks at the clock again at least every slice,
    // so that a clock that a test advances, or the deadline itself, ends it.
    // An unlimited wait sleeps until something happens.
    const bool unlimited = deadline == std::numeric_limits<std::uint64_t>::max();
    QTimer slice;
    slice.setSingleShot(true);
    slice.setTimerType(Qt::PreciseTimer);
    QObject::connect(&slice, &QTimer::timeout, [] {});
    while (true) {
        m_plain.DispatchPending();
        if (done()) {
            return true;
        }
        const std::uint64_t now = clk::Now();
        if (now >= deadline) {
            return false;
        }
        if (!unlimited) {
            const auto real =
                std::min(clk::kWaitSlice,
                         duration_cast<milliseconds>(clk::Get().RealDuration(deadline - now)) +
                             milliseconds(1));
            slice.start(std::max<int>(1, static_cast<int>(real.count())));
        }
        if (!dispatcher) {
            return done();
        }
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void QtPump::Wake() {
    // Any event for an object of the user-interface thread ends its wait for
    // more events.
    if (!m_wakePending.exchange(true)) {
        QCoreApplication::postEvent(m_waker, new QEvent(QEvent::User));
    }
}
