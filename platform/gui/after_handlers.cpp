#include "platform/gui/after_handlers.h"

#include <utility>
#include <vector>

#include <QObject>

namespace gui {
namespace {

// Per thread: each thread has its own stack (Wnd::Send runs handlers on the
// window's thread).
thread_local int g_handlers = 0;
thread_local int g_loops = 0;
// Frees whose deferred deletion came while something of ours was still on
// the stack.
thread_local std::vector<std::function<void()>> g_parked;

int Depth() {
    return g_handlers + (g_loops > 1 ? g_loops - 1 : 0);
}

// Carries frees through Qt's deferred deletion.
class Carrier : public QObject {
public:
    explicit Carrier(std::vector<std::function<void()>> frees) : m_frees(std::move(frees)) {}
    ~Carrier() override {
        if (Depth() > 0) {
            // Some handler pumps: what it stands on may be among the freed.
            for (auto& f : m_frees) {
                g_parked.push_back(std::move(f));
            }
            return;
        }
        for (auto& f : m_frees) {
            f();
        }
    }

private:
    std::vector<std::function<void()>> m_frees;
};

void Send(std::vector<std::function<void()>> frees) {
    (new Carrier(std::move(frees)))->deleteLater();
}

void SendParkedOnceUnwound() {
    if (Depth() == 0 && !g_parked.empty()) {
        // Still inside the outermost handler's event: the deferred deletion
        // comes after it.
        Send(std::exchange(g_parked, {}));
    }
}

}  // namespace

HandlerScope::HandlerScope() {
    ++g_handlers;
}

HandlerScope::~HandlerScope() {
    --g_handlers;
    SendParkedOnceUnwound();
}

LoopScope::LoopScope() {
    ++g_loops;
}

LoopScope::~LoopScope() {
    --g_loops;
    SendParkedOnceUnwound();
}

int HandlerDepth() {
    return Depth();
}

void FreeAfterHandlers(std::function<void()> free) {
    std::vector<std::function<void()>> frees;
    frees.push_back(std::move(free));
    Send(std::move(frees));
}

}  // namespace gui
