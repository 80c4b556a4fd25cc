/*
 * Runs a splitter drag from the press to the release. Track puts the bar at the cursor and waits
 * in the message pump, while an application-wide filter hands the mouse moves to MoveBar. Init has
 * to come first, since Track returns 0 without an owner. During the drag m_rect is in screen
 * coordinates, and a shown bar must be hidden before m_rect changes, or the exclusive-or would not
 * erase it.
 */
#include "ui/drag_rect.h"

#include <QApplication>

#include "platform/core/messages.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/wnd.h"
#include "ui/drag_input_filter.h"

void CDragRect::Init(Wnd* owner, int kind, int flags) {
    m_owner = owner;
    m_kind = kind;
    m_flags = flags;
}

void CDragRect::SetShown(bool shown) {
    // Exclusive-or: drawn only to change its visibility, so the screen is
    // left as it was.
    if (shown != m_shown && m_desktopDc) {
        m_desktopDc->DrawFocusRect(m_rect);
        m_shown = shown;
    }
}

void CDragRect::MoveBar(POINT screenPt) {
    if (!m_owner) {
        return;
    }
    POINT client = screenPt;
    m_owner->ScreenToClient(&client);
    SetShown(false);
    int correction = 0;
    if (auto* owner = dynamic_cast<CSplitterOwner*>(m_owner.data())) {
        correction = owner->GetSplitterCorrection(client.x, m_flags);
    }
    // The correction is a distance, so it applies to screen coordinates unchanged. With the bar at
    // 400, the pointer at 450 and a correction of -20, the shift is 30 and the bar lands at 430.
    OffsetRect(&m_rect, screenPt.x + correction - m_rect.left, 0);
    SetShown(true);
}

int CDragRect::Track(POINT start) {
    if (!m_owner) {
        return 0;
    }
    // This guarded copy turns null if the window is destroyed while the pump runs, which also ends
    // the wait.
    QPointer<Wnd> owner = m_owner;
    owner->SetCapture();
    m_shown = false;
    m_desktopDc = DesktopOverlay::GetDesktopDc();
    const RECT client = owner->GetClientRect();
    m_rect = {client.left, client.top, client.left + kBarWidth, client.bottom};
    owner->ClientToScreen(&m_rect);
    m_start = start;
    owner->ClientToScreen(&m_start);
    POINT cursor;
    gui::GetCursorPos(&cursor);
    OffsetRect(&m_rect, cursor.x - m_rect.left, 0);

    CDragInputFilter filter([this](POINT pt) { MoveBar(pt); });
    qApp->installEventFilter(&filter);
    msg::GetPump().WaitWhilePumping(
        [&] { return filter.done || !owner || Wnd::GetCapture() != owner.data(); }, -1);
    qApp->removeEventFilter(&filter);

    // The bar has to go before the desktop context is given up, since SetShown does nothing
    // without one.
    SetShown(false);
    DesktopOverlay::ReleaseDesktopDc(m_desktopDc);
    m_desktopDc = nullptr;
    if (owner && Wnd::GetCapture() == owner.data()) {
        Wnd::ReleaseCapture();
    }
    // A press at screen x 403 and a bar that ends at 430 give 27.
    return filter.cancelled ? 0 : m_rect.left - m_start.x;
}
