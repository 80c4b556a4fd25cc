#pragma once
// Posting window messages from any layer and any thread, and pumping the
// user-interface thread's messages while a wait runs.
#include <functional>
#include <memory>

#include "platform/core/types.h"

namespace msg {

// Whatever can receive messages: a window of the GUI layer or, in tests and
// below the GUI layer, a plain queue.
class Target {
public:
    virtual ~Target() = default;
    // Queues the message; safe from any thread; order is kept per target.
    virtual void Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Handles the message on the target's thread and returns the result;
    // from another thread it blocks until handled.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Timers by id, ticking as WM_TIMER on the target's thread; false when
    // the target keeps no timers.
    virtual bool StartTimer(UINT_PTR /*id*/, UINT /*elapseMs*/) { return false; }
    virtual bool StopTimer(UINT_PTR /*id*/) { return false; }
};

// Handles are issued for targets and stay unique for the life of the
// process, so a message to a destroyed target is dropped, never misrouted.
// Unregister waits until Post and Send calls that other threads are making
// on the target have returned (a Send running on the calling thread, such as
// a handler destroying its own window, is not waited for), so a target first
// releases any sender it keeps blocked, then unregisters, then goes away.
HWND Register(Target* target);
void Unregister(HWND hwnd);
bool IsWindow(HWND hwnd);

// false when hwnd names no live target.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A window's timer by id, so that the layers below the windows can keep their
// timers on one (the PC-side sources keep theirs on the main frame). Setting
// an id again restarts it with the new interval. false when hwnd names no
// live target or one that keeps no timers.
bool SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(HWND hwnd, UINT_PTR id);

// The user-interface thread's message pump.
class Pump {
public:
    virtual ~Pump() = default;
    // Dispatches what is pending, once; returns whether anything was.
    virtual bool DispatchPending() = 0;
    // Pumps messages until done() holds or timeoutMs of the clock's time ran
    // out (a negative timeout waits without limit). true when done() held.
    virtual bool WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) = 0;
    // Wakes a WaitWhilePumping so that it checks its condition again; safe
    // from any thread.
    virtual void Wake() = 0;
};

// The pump in use; a plain pump (below) unless the GUI layer installed its own.
Pump& GetPump();
void SetPump(Pump* pump);  // not owned; nullptr restores the plain one

// Wakes the pump in use; any thread calls it when a wait's condition may
// have changed.
inline void WakePump() {
    GetPump().Wake();
}

// Pumps messages for ms of the clock's time, whatever arrives meanwhile.
inline void PumpFor(int ms) {
    GetPump().WaitWhilePumping([] { return false; }, ms);
}

// A target that queues its messages and hands them to a handler when the
// thread that owns it (the one that created it) pumps; it is destroyed on
// that thread too. Used below the GUI layer and in tests.
class QueueTarget : public Target {
public:
    using Handler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    explicit QueueTarget(Handler handler);
    ~QueueTarget() override;
    HWND Handle() const { return m_hwnd; }
    void Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Its timers fire while its thread pumps (DispatchQueued).
    bool StartTimer(UINT_PTR id, UINT ms) override;
    bool StopTimer(UINT_PTR id) override;
    // Handles every queued message on the calling thread; returns how many.
    int DispatchAll();

private:
    struct State;
    std::shared_ptr<State> m_state;
    HWND m_hwnd;
};

// Dispatches what is pending for the queue targets created on the calling
// thread (messages sent from other threads first, then those posted before
// the call, in posting order, then the timers that are due); returns whether
// anything was. The plain pump
// runs on it; a GUI pump calls it too, so queue targets work under it.
bool DispatchQueued();

// The plain pump: dispatches the queue targets created on its thread.
class PlainPump : public Pump {
public:
    bool DispatchPending() override;
    bool WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) override;
    void Wake() override;
};

}  // namespace msg
