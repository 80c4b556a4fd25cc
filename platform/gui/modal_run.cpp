#include "platform/gui/modal_run.h"

#include "platform/gui/gui_defs.h"
#include "platform/gui/key_state.h"
#include "platform/gui/wnd.h"

namespace gui {
namespace {

// The innermost running modal; each links to the one it runs inside.
ModalRun* g_innermost = nullptr;
bool g_ended = false;

}  // namespace

ModalRun::ModalRun(std::function<void()> cancel, QWidget* window)
    : m_cancel(std::move(cancel)), m_window(window), m_outer(g_innermost) {
    g_innermost = this;
    SetKeyDown(VK_LBUTTON, false);
    // A box or dialog coming up cancels the mouse capture of the window that
    // raised it, so that its own buttons take their presses and releases.
    if (Wnd::GetCapture() != nullptr) {
        Wnd::ReleaseCapture();
    }
    if (g_ended) {
        Cancel();
    }
}

ModalRun::~ModalRun() {
    // Runs end in the reverse order of their start: they nest.
    if (g_innermost == this) {
        g_innermost = m_outer;
    }
}

void ModalRun::Cancel() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    if (m_cancel) {
        auto cancel = m_cancel;
        cancel();
    }
}

void EndModals() {
    g_ended = true;
    // A cancel only asks its loop to end; none returns before the others
    // are asked, so the chain stays whole.
    for (ModalRun* run = g_innermost; run != nullptr; run = run->m_outer) {
        run->Cancel();
    }
}

QWidget* InnermostModalWindow() {
    for (ModalRun* run = g_innermost; run != nullptr; run = run->m_outer) {
        if (run->m_window && run->m_window->isVisible() && !run->m_window->isMinimized()) {
            return run->m_window;
        }
    }
    return nullptr;
}

void AllowModals() {
    g_ended = false;
}

bool ModalsEnded() {
    return g_ended;
}

}  // namespace gui
