/*
 * Routes messages by handle to registered targets and runs one queue per thread for the targets
 * that have no window. A call by handle looks the target up in a process-wide registry and holds a
 * use count while it runs, which Unregister waits out. A QueueTarget puts its messages in the
 * queue of the thread that created it; that thread takes them out under the queue's mutex and
 * calls the handlers with it released. Queueing a message also bumps a generation counter that
 * wakes plain pump waits. The registry, queue and wake mutexes are not nested in one another.
 */
#include "platform/core/messages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"

namespace msg {
namespace {

// ---- Handle registry ------------------------------------------------------

struct Entry {
    Target* target = nullptr;
    int inFlight = 0;  // Post/Send calls running on the target right now
};

struct Registry {
    std::mutex mutex;
    std::condition_variable idle;
    std::unordered_map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 0x10000;  // never reused, so a stale handle finds nothing
};

Registry& Handles() {
    static Registry* r = new Registry;  // outlives every static target
    return *r;
}

std::uintptr_t Id(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

// Handles whose Send is running on this thread; a handler may unregister
// its own window while it runs.
thread_local std::vector<std::uintptr_t> t_sending;

// Keeps a target from being unregistered while a call runs on it.
class Use {
public:
    // An unknown or already unregistered handle leaves m_target null, and the destructor then has
    // no count to give back.
    explicit Use(HWND hwnd) : m_id(Id(hwnd)) {
        Registry& r = Handles();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(m_id);
        if (it != r.entries.end() && it->second.target) {
            ++it->second.inFlight;
            m_target = it->second.target;
        }
    }
    ~Use() {
        if (!m_target) {
            return;
        }
        Registry& r = Handles();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(m_id);
        if (it != r.entries.end() && --it->second.inFlight == 0 && !it->second.target) {
            r.entries.erase(it);
        }
        // Notified on every exit, not just at zero: Unregister may be waiting for a count above
        // zero, that of its own thread's sends.
        r.idle.notify_all();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Target* Get() const { return m_target; }

private:
    std::uintptr_t m_id;
    Target* m_target = nullptr;
};

// ---- Queue targets --------------------------------------------------------

struct SendSlot {
    bool done = false;
    LRESULT result = 0;
};

struct ThreadQueue;

struct Message {
    std::shared_ptr<QueueTarget::Handler> handler;  // null once the target is gone
    // An address to compare with, to tell whose message it is; it is not dereferenced.
    const void* owner;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The slot lives on the sender's stack, and the sender leaves as soon as it sees done, so
    // nothing may touch the slot after that.
    SendSlot* slot;  // a cross-thread Send waiting for its result
};

struct Timer {
    std::shared_ptr<QueueTarget::Handler> handler;
    const void* owner;
    UINT_PTR id;
    UINT interval;
    std::uint64_t due;
};

// The queue of one thread: every queue target created on it posts here, so
// messages keep their posting order across targets, as a thread's queue does.
struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable sendDone;
    std::deque<Message> sent;  // cross-thread sends, handled before posts
    std::deque<Message> posted;
    std::vector<Timer> timers;  // only the owning thread touches these
};

std::shared_ptr<ThreadQueue> QueueOfThisThread() {
    // Each target holds a share as well, so the queue outlasts its thread when a target does.
    thread_local std::shared_ptr<ThreadQueue> q = std::make_shared<ThreadQueue>();
    return q;
}

// ---- Wakes ------------------------------------------------------------------

struct WakeState {
    std::mutex mutex;
    std::condition_variable cv;
    std::uint64_t generation = 0;
};

WakeState& Wakes() {
    // Stays allocated through exit, so that a Post from a static object's destructor still finds
    // it.
    static WakeState* w = new WakeState;
    return *w;
}

void WakePlain() {
    WakeState& w = Wakes();
    {
        std::lock_guard lock(w.mutex);
        ++w.generation;
    }
    w.cv.notify_all();
}

PlainPump& ThePlainPump() {
    static PlainPump* p = new PlainPump;
    return *p;
}

std::atomic<Pump*> g_pump{nullptr};

// Leaves done to the caller, which sets it under the queue's mutex once the result is written. An
// empty handler is answered with 0, since calling it would throw.
void Deliver(Message& m) {
    LRESULT r = 0;
    if (m.handler && *m.handler) {
        r = (*m.handler)(m.message, m.wParam, m.lParam);
    }
    if (m.slot) {
        m.slot->result = r;
    }
}

}  // namespace

// ---- Registry ----------------------------------------------------------------

HWND Register(Target* target) {
    if (!target) {
        return nullptr;
    }
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    std::uintptr_t id = r.next++;
    r.entries[id].target = target;
    return reinterpret_cast<HWND>(id);
}

void Unregister(HWND hwnd) {
    Registry& r = Handles();
    std::uintptr_t id = Id(hwnd);
    std::unique_lock lock(r.mutex);
    auto it = r.entries.find(id);
    if (it == r.entries.end() || !it->second.target) {
        return;
    }
    it->second.target = nullptr;  // new calls find nothing from here on
    // Sends that this thread is inside of cannot return before Unregister does, so waiting for
    // them would deadlock. With two nested sends here and one call on another thread, inFlight is
    // 3 and own is 2; the wait ends when the other call leaves.
    const int own = static_cast<int>(std::count(t_sending.begin(), t_sending.end(), id));
    // Calls from other threads finish before the target may go away.
    r.idle.wait(lock, [&] {
        // Looked up afresh, because the wait releases the mutex and a Register meanwhile may
        // rehash the map and invalidate the iterator.
        auto e = r.entries.find(id);
        return e == r.entries.end() || e->second.inFlight <= own;
    });
    auto e = r.entries.find(id);
    // A count still above zero belongs to this thread's own sends. The entry then stays without a
    // target until the last Use erases it.
    if (e != r.entries.end() && e->second.inFlight == 0) {
        r.entries.erase(e);
    }
}

// Turns false as soon as Unregister clears the target, even while calls on it are still finishing.
bool IsWindow(HWND hwnd) {
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(Id(hwnd));
    return it != r.entries.end() && it->second.target;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Use use(hwnd);
    if (!use.Get()) {
        return false;
    }
    use.Get()->Post(message, wParam, lParam);
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Use use(hwnd);
    if (!use.Get()) {
        return 0;
    }
    // Lets Unregister, when a handler calls it during this Send, leave this call out of its wait.
    t_sending.push_back(Id(hwnd));
    LRESULT r = use.Get()->Send(message, wParam, lParam);
    t_sending.pop_back();
    return r;
}

bool SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    Use use(hwnd);
    return use.Get() != nullptr && use.Get()->StartTimer(id, elapseMs);
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    Use use(hwnd);
    return use.Get() != nullptr && use.Get()->StopTimer(id);
}

// ---- Pump selection ----------------------------------------------------------

Pump& GetPump() {
    // The acquire pairs with the release in SetPump: a thread that sees the new pointer also sees
    // the pump as it was set up before.
    Pump* p = g_pump.load(std::memory_order_acquire);
    return p ? *p : ThePlainPump();
}

// A wait already running stays on the pump it began with, so the caller keeps a replaced pump
// alive until the calls on it have ended.
void SetPump(Pump* pump) {
    g_pump.store(pump, std::memory_order_release);
    WakePlain();
}

// ---- QueueTarget ---------------------------------------------------------------

struct QueueTarget::State {
    std::shared_ptr<ThreadQueue> queue;
    std::thread::id owner;
    // Queued messages and timers hold shares, so a posted message's handler that destroys its
    // target lives until its call ends. Null here tells Post, Send and StartTimer to refuse.
    std::shared_ptr<Handler> handler;
};

QueueTarget::QueueTarget(Handler handler) : m_state(std::make_shared<State>()) {
    m_state->queue = QueueOfThisThread();
    m_state->owner = std::this_thread::get_id();
    m_state->handler = std::make_shared<Handler>(std::move(handler));
    // Comes last: once the handle is issued, other threads may post through it, and the state must
    // be complete by then.
    m_hwnd = Register(this);
}

QueueTarget::~QueueTarget() {
    {
        // Queued messages of this target are dropped, and a sender waiting on
        // another thread is released with 0.
        std::lock_guard lock(m_state->queue->mutex);
        for (auto* list : {&m_state->queue->sent, &m_state->queue->posted}) {
            for (auto it = list->begin(); it != list->end();) {
                if (it->owner != this) {
                    ++it;
                    continue;
                }
                if (it->slot) {
                    it->slot->done = true;
                }
                it = list->erase(it);
            }
        }
        std::erase_if(m_state->queue->timers, [this](const Timer& t) { return t.owner == this; });
        m_state->handler.reset();
    }
    // Must precede Unregister: a sender blocked in SendMessage still counts as a use, and
    // Unregister would wait for it without end.
    m_state->queue->sendDone.notify_all();
    Unregister(m_hwnd);
}

void QueueTarget::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(m_state->queue->mutex);
        if (!m_state->handler) {
            return;
        }
        m_state->queue->posted.push_back(
            Message{m_state->handler, this, message, wParam, lParam, nullptr});
    }
    // A PlainPump may be waiting even while another pump is installed, so both are woken.
    WakePlain();
    Pump* installed = g_pump.load(std::memory_order_acquire);
    if (installed) {
        installed->Wake();
    }
}

LRESULT QueueTarget::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // A local share keeps the mutex and the condition variable alive should the target go away
    // during the call.
    std::shared_ptr<ThreadQueue> queue = m_state->queue;
    // The owning thread runs the handler at once, ahead of messages already queued. Queueing would
    // block the very thread that has to dispatch the message.
    if (std::this_thread::get_id() == m_state->owner) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(queue->mutex);
            handler = m_state->handler;
        }
        return handler && *handler ? (*handler)(message, wParam, lParam) : 0;
    }
    SendSlot slot;
    {
        std::lock_guard lock(queue->mutex);
        if (!m_state->handler) {
            return 0;
        }
        queue->sent.push_back(Message{m_state->handler, this, message, wParam, lParam, &slot});
    }
    WakePlain();
    Pump* installed = g_pump.load(std::memory_order_acquire);
    if (installed) {
        installed->Wake();
    }
    std::unique_lock lock(queue->mutex);
    // All senders to this queue share one condition variable, so each checks its own slot. There
    // is no timeout: the wait lasts until the owner dispatches the message or destroys the target.
    queue->sendDone.wait(lock, [&] { return slot.done; });
    return slot.result;
}

bool QueueTarget::StartTimer(UINT_PTR id, UINT ms) {
    if (std::this_thread::get_id() != m_state->owner) {
        return false;
    }
    ThreadQueue& queue = *m_state->queue;
    std::lock_guard lock(queue.mutex);
    if (!m_state->handler) {
        return false;
    }
    // With an interval of 0 a timer would be due again at once, and the loop in FireDueTimers
    // would not end.
    const UINT interval = std::max<UINT>(ms, 1);
    const std::uint64_t due = clk::Now() + interval;
    for (Timer& t : queue.timers) {
        if (t.owner == this && t.id == id) {
            t.interval = interval;
            t.due = due;
            return true;
        }
    }
    queue.timers.push_back(Timer{m_state->handler, this, id, interval, due});
    return true;
}

// Ticks are made when a due timer is found and are not queued, so a stopped timer leaves none
// behind.
bool QueueTarget::StopTimer(UINT_PTR id) {
    ThreadQueue& queue = *m_state->queue;
    std::lock_guard lock(queue.mutex);
    return std::erase_if(queue.timers,
                         [&](const Timer& t) { return t.owner == this && t.id == id; }) > 0;
}

// Searches the sent list first on each turn, so a send arriving midway overtakes older posts.
// Unlike DispatchQueued it has no budget: a handler that posts to its own target on every call
// keeps the loop going. Timers and other targets' messages are left alone.
int QueueTarget::DispatchAll() {
    if (std::this_thread::get_id() != m_state->owner) {
        return 0;
    }
    // A handler may destroy this target: from here on only locals are used.
    std::shared_ptr<ThreadQueue> queue = m_state->queue;
    const void* self = this;
    const HWND hwnd = m_hwnd;
    int count = 0;
    for (;;) {
        Message m{};
        bool found = false;
        {
            std::lock_guard lock(queue->mutex);
            for (auto* list : {&queue->sent, &queue->posted}) {
                auto it = std::find_if(list->begin(), list->end(),
                                       [&](const Message& q) { return q.owner == self; });
                if (it != list->end()) {
                    m = std::move(*it);
                    list->erase(it);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            return count;
        }
        Deliver(m);
        if (m.slot) {
            std::lock_guard lock(queue->mutex);
            m.slot->done = true;
            queue->sendDone.notify_all();
        }
        ++count;
        // The copied handle tells whether the handler destroyed this target, without touching the
        // object.
        if (!IsWindow(hwnd)) {
            return count;
        }
    }
}

// ---- PlainPump ---------------------------------------------------------------------

namespace {

// Each timer that is due fires once; one that a handler stops or restarts
// meanwhile is looked up again, so it fires only if it is still due.
bool FireDueTimers(ThreadQueue& queue) {
    bool any = false;
    for (;;) {
        Message m{};
        {
            std::lock_guard lock(queue.mutex);
            const std::uint64_t now = clk::Now();
            auto it = std::find_if(queue.timers.begin(), queue.timers.end(),
                                   [now](const Timer& t) { return t.due <= now; });
            if (it == queue.timers.end()) {
                return any;
            }
            // Counted from now, not from the old due time, so missed ticks merge into one: due at
            // 1000 with interval 100 and found at 1350, the timer fires once and is next due at
            // 1450. Set before the handler runs, so that a restart or stop made there has the last
            // word.
            it->due = now + it->interval;
            m = Message{it->handler, it->owner, WM_TIMER, it->id, 0, nullptr};
        }
        any = true;
        Deliver(m);
    }
}

}  // namespace

bool DispatchQueued() {
    std::shared_ptr<ThreadQueue> queue = QueueOfThisThread();
    std::size_t postedBudget;
    {
        std::lock_guard lock(queue->mutex);
        postedBudget = queue->posted.size();  // what a handler posts now waits for the next round
    }
    bool any = false;
    for (;;) {
        Message m{};
        bool drained = false;
        {
            std::lock_guard lock(queue->mutex);
            // Checked on every turn and outside the budget, so a thread blocked in Send does not
            // wait behind the remaining posts.
            if (!queue->sent.empty()) {
                m = std::move(queue->sent.front());
                queue->sent.pop_front();
            } else if (postedBudget > 0 && !queue->posted.empty()) {
                m = std::move(queue->posted.front());
                queue->posted.pop_front();
                // The budget is a count, and a handler that dispatches or destroys a target can
                // shorten the queue below it; hence the test for an empty queue as well.
                --postedBudget;
            } else {
                drained = true;
            }
        }
        if (drained) {
            // FireDueTimers stands first so that the || cannot skip it when messages were
            // dispatched.
            return FireDueTimers(*queue) || any;
        }
        any = true;
        Deliver(m);
        if (m.slot) {
            std::lock_guard lock(queue->mutex);
            m.slot->done = true;
            queue->sendDone.notify_all();
        }
    }
}

bool PlainPump::DispatchPending() {
    return DispatchQueued();
}

bool PlainPump::WaitWhilePumping(const std::function<bool()>& done, int timeoutMs) {
    const bool limited = timeoutMs >= 0;
    const std::uint64_t deadline = limited ? clk::Now() + static_cast<std::uint64_t>(timeoutMs) : 0;
    WakeState& w = Wakes();
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(w.mutex);
            // Noted before dispatching and checking: a wake that comes after this changes the
            // number, and the wait below then returns at once instead of missing it.
            seen = w.generation;
        }
        // Runs before the time check, so even a timeout of 0 gets one round of dispatching and one
        // look at done().
        DispatchPending();
        if (done()) {
            return true;
        }
        // A timer coming due raises no wake, so the wait is cut into slices and the next round can
        // fire it.
        std::chrono::nanoseconds slice = clk::kWaitSlice;
        if (limited) {
            slice = clk::SliceUntil(deadline);
            if (slice == std::chrono::nanoseconds::zero()) {
                return false;
            }
        }
        std::unique_lock lock(w.mutex);
        w.cv.wait_for(lock, slice, [&] { return w.generation != seen; });
    }
}

void PlainPump::Wake() {
    WakePlain();
}

}  // namespace msg
