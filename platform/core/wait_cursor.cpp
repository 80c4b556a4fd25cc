#include "platform/core/wait_cursor.h"

namespace waitcursor {
namespace {

// User-interface thread only, as the cursor itself.
Hook g_hook;
int g_depth = 0;

}  // namespace

void SetHook(Hook hook) {
    g_hook = std::move(hook);
}

Scope::Scope() {
    if (g_depth++ == 0 && g_hook) {
        g_hook(true);
    }
}

Scope::~Scope() {
    if (--g_depth == 0 && g_hook) {
        g_hook(false);
    }
}

}  // namespace waitcursor
