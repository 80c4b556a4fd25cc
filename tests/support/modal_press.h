#pragma once
// A user's press on a button of a box or dialog, from a hook that runs
// inside its modal loop. That loop is the program's wait for the user and
// has no end of its own: a press that does not close the window would hold
// the test in it for good. So the wait for it to close is bounded; a window
// still open then fails the test, naming it, and is closed as its Cancel
// closes it, so that the test goes on to its end.
#include <gtest/gtest.h>

#include <string>

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include "platform/core/messages.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"

namespace modaltest {

// True when the press closed the window within timeoutMs of real time (or
// of the clock, where that ends later).
inline bool PressToClose(QWidget& window, QAbstractButton& button, const std::string& what,
                         int timeoutMs) {
    QPointer<QWidget> shown(&window);
    gui::test::Click(&button, button.width() / 2, button.height() / 2);
    const bool closed =
        realwait::PumpUntil([&] { return shown.isNull() || !shown->isVisible(); }, timeoutMs);
    if (!closed) {
        ADD_FAILURE() << what << ": still open after a press on its \""
                      << button.text().toStdString() << "\" button";
        if (auto* dialog = qobject_cast<QDialog*>(shown.data())) {
            dialog->reject();
        } else if (shown) {
            shown->close();
        }
    }
    return closed;
}

}  // namespace modaltest
