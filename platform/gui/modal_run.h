#pragma once
// Every modal loop of the program (a dialog, a message box, a popup menu, a
// file dialog) registers itself while it runs, so that
// - the program's quit request ends them all as their Cancel does, those that
//   run and those opened after it (EndModals), instead of waiting for the
//   user to close each one;
// - a press held when one opens is over: the box takes the release, which
//   the windows underneath never see, and a hold loop would repeat forever.
#include <functional>

#include <QPointer>
#include <QWidget>

#include "platform/gui/after_handlers.h"

namespace gui {

class ModalRun {
public:
    // cancel: ends the loop as its Cancel does. When modals are ended it
    // runs at once; the caller then shows nothing (see Ended).
    explicit ModalRun(std::function<void()> cancel, QWidget* window = nullptr);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    // True once the run was cancelled by EndModals.
    bool Ended() const { return m_ended; }

private:
    friend void EndModals();
    friend QWidget* InnermostModalWindow();
    void Cancel();

    std::function<void()> m_cancel;
    QPointer<QWidget> m_window;
    ModalRun* m_outer;
    LoopScope m_loop;
    bool m_ended = false;
};

// The window of the innermost modal dialog running and shown (a box or
// dialog raised now is raised from it, whichever window the desktop keeps
// active); nullptr when none.
QWidget* InnermostModalWindow();
// From now on every modal ends as its Cancel does, innermost first.
void EndModals();
// Modals stay open again (a new application object).
void AllowModals();
bool ModalsEnded();

}  // namespace gui
