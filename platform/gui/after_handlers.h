#pragma once
// Freeing what a window's handler may still stand on. A handler can pump
// (a wait, a press held, a drag), and a hint handled inside can drop windows
// whose own handler is further down the stack; such windows are freed only
// once no window handler is on the stack at all, in the outermost loop.
#include <functional>

namespace gui {

// Counts a window handler on the stack for as long as it lives.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Window handlers on the stack now.
int HandlerDepth();

// Runs free after the event under way has been handled (Qt's deferred
// deletion: never inside a loop nested in that event's handlers) and once
// no window handler is on the stack. User-interface thread only.
void FreeAfterHandlers(std::function<void()> free);

}  // namespace gui
