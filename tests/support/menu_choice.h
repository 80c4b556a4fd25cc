#pragma once
// A user's choice from a popup menu: the press that opens it (a left click
// on a field, a right click for a window's own menu), then a click on the
// item. The chosen command reaches its window as the menu sends it, through
// the event loop; the test waits for what the choice does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/core/messages.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "tests/support/real_wait.h"

// Qt's own entry for input from the window system, as the tests' input uses.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace menutest {

// A right click at a client point of w, its press and its release each sent
// from the event loop as the window system sends a user's. False when they
// were not sent within the time.
inline bool UserRightClicks(QWidget* w, int x, int y, int timeoutMs = 120000) {
    QPointer<QWidget> widget(w);
    auto sent = std::make_shared<int>(0);
    static int stamp = 50000000;
    stamp += 100000;
    const int at = stamp;
    auto send = [widget, x, y, sent](QEvent::Type type, int time) {
        QWidget* top = widget ? widget->window() : nullptr;
        QWindow* window = top != nullptr ? top->windowHandle() : nullptr;
        if (window != nullptr) {
            const QPoint local = widget->mapTo(top, QPoint(x, y));
            const QPoint global = widget->mapToGlobal(QPoint(x, y));
            qt_handleMouseEvent(window, QPointF(local), QPointF(global),
                                type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                                Qt::RightButton, type, {}, time);
        }
        ++*sent;
        msg::GetPump().Wake();
    };
    // The release is queued before the press goes: a press whose handler
    // runs a loop of its own gets it there.
    QTimer::singleShot(0, [send, at] {
        QTimer::singleShot(0, [send, at] { send(QEvent::MouseButtonRelease, at + 60); });
        send(QEvent::MouseButtonPress, at);
    });
    return realwait::PumpUntil([sent] { return *sent == 2; }, timeoutMs);
}

// Runs open (the user's press) with the menu it opens answered by a click
// on the item of command id. The item must be there and not greyed, as a
// user could not choose it otherwise; exactly one menu must open.
inline void ChooseFromMenu(const std::function<void()>& open, UINT id) {
    int menus = 0;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) -> UINT {
        ++menus;
        const UINT state = call.menu->GetMenuState(id, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1)) {
            std::string shown;
            for (const Menu::Item& item : call.menu->Items()) {
                shown += " " + std::to_string(item.id) + " \"" + item.text + "\"";
            }
            ADD_FAILURE() << "the menu has no item " << id << "; it holds" << shown;
            return 0;
        }
        if ((state & MF_GRAYED) != 0) {
            ADD_FAILURE() << "the item " << id << " is greyed";
            return 0;
        }
        return id;
    });
    open();
    gui::SetMenuScript(nullptr);
    EXPECT_EQ(menus, 1) << "menus opened for the choice of " << id;
}

// A left click at a client point that opens a menu, and the item id chosen.
inline void ClickAndChoose(QWidget* w, POINT at, UINT id) {
    ChooseFromMenu([&] { EXPECT_TRUE(gui::test::UserClicks(w, at.x, at.y, 1)); }, id);
}

// A right click at a client point that opens the window's menu, and the item
// id chosen.
inline void RightClickAndChoose(QWidget* w, POINT at, UINT id) {
    ChooseFromMenu([&] { EXPECT_TRUE(UserRightClicks(w, at.x, at.y)); }, id);
}

}  // namespace menutest
