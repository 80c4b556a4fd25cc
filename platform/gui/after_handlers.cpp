#include "platform/gui/after_handlers.h"

#include <utility>
#include <vector>

#include <QObject>

namespace gui {
namespace {

int g_depth = 0;
// Frees whose deferred deletion came while a handler was still on the stack.
std::vector<std::function<void()>> g_parked;

// Carries frees through Qt's deferred deletion.
class Carrier : public QObject {
public:
    explicit Carrier(std::vector<std::function<void()>> frees) : m_frees(std::move(frees)) {}
    ~Carrier() override {
        if (g_depth > 0) {
            // Some handler pumps: its window may be among the freed.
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

}  // namespace

HandlerScope::HandlerScope() {
    ++g_depth;
}

HandlerScope::~HandlerScope() {
    if (--g_depth == 0 && !g_parked.empty()) {
        // Still inside the outermost handler's event: the deferred deletion
        // comes after it.
        Send(std::exchange(g_parked, {}));
    }
}

int HandlerDepth() {
    return g_depth;
}

void FreeAfterHandlers(std::function<void()> free) {
    std::vector<std::function<void()>> frees;
    frees.push_back(std::move(free));
    Send(std::move(frees));
}

}  // namespace gui
