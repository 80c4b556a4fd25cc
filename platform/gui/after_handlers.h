#pragma once
// Freeing what a window's handler may still stand on. A handler can pump
// (a wait, a press held, a drag, a modal box), and whatever runs inside can
// drop windows or panels whose own handler is further down the stack; such
// things are freed only once nothing of ours is on the stack: no window
// handler, no slot or timer callback the program installed, and no loop of
// ours nested in another.
#include <concepts>
#include <functional>
#include <utility>

namespace gui {

// Counts a handler on the stack for as long as it lives: a window's, or a
// slot or timer callback of the program's.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Counts a loop of ours (a wait that pumps, a modal run) for as long as it
// lives. The outermost one is the program's own loop (or a test's) and
// stands on nothing; each one inside it counts as a handler does.
class LoopScope {
public:
    LoopScope();
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;
};

// Handlers and nested loops on the stack now; 0 in the outermost loop.
int HandlerDepth();

// Runs free after the event under way has been handled (Qt's deferred
// deletion: never inside a loop nested in that event's handlers) and once
// HandlerDepth() is 0. User-interface thread only.
void FreeAfterHandlers(std::function<void()> free);

// A slot or timer callback that counts as a handler while it runs: every
// callback the program hands Qt goes through it.
template <class F>
class CountedCall {
public:
    explicit CountedCall(F f) : m_f(std::move(f)) {}
    template <class... A>
    requires std::invocable<F&, A...>
    decltype(auto) operator()(A&&... args) const {
        HandlerScope handler;
        return std::invoke(m_f, std::forward<A>(args)...);
    }

private:
    mutable F m_f;
};

template <class F>
CountedCall<F> Counted(F f) {
    return CountedCall<F>(std::move(f));
}

}  // namespace gui
