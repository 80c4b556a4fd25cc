#pragma once
// The user-interface thread's message pump on Qt's event loop: waits run a
// nested loop that wakes when msg::WakePump is called, when a message is
// handled and when their time (in the system's clock) runs out. Queue
// targets of the thread (below the GUI layer) are dispatched by it too.
#include <atomic>
#include <functional>

#include "platform/core/messages.h"

class QObject;

class QtPump : public msg::Pump {
public:
    QtPump();
    ~QtPump() override;
    bool DispatchPending() override;
    bool WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) override;
    void Wake() override;

private:
    friend class PumpWaker;
    msg::PlainPump m_plain;
    QObject* m_waker;
    std::atomic<bool> m_wakePending{false};
};
