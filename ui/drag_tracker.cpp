/*
 * Carries one drag from the press to the drop. Track runs a loop in which mouse moves reach MoveTo
 * through an input filter and a deadline re-evaluates a resting pointer. Both paths use Evaluate,
 * where OnMove records the accepted target and its feedback and UpdateCursor picks the cursor.
 * m_last is the latest pointer position, while m_targetPoint is the last point that a zone
 * accepted. The caller runs Track first and then EndDrag for the zone; the drop value and the
 * target component are read through their getters.
 */
#include "ui/drag_tracker.h"

#include <QApplication>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/desktop_overlay.h"
#include "platform/gui/wnd.h"
#include "ui/drag_input_filter.h"
#include "ui/item_pane.h"

CDragTracker::CDragTracker(int kind, Wnd* owner, RECT rect, int flags)
    : CComponentPane(kind, owner, flags), m_rect(rect), m_host(owner) {}

CDragTracker::~CDragTracker() = default;

// Looked up through the guarded pointer on each call, so the result is null once the window is
// gone, and also when the owner does not implement CDragHost.
CDragHost* CDragTracker::Host() const {
    return dynamic_cast<CDragHost*>(m_host.data());
}

UINT CDragTracker::CursorIdFor(int state) {
    switch (state) {
        case kCursorMove:
            return 752;
        case kCursorCopy:
            return 105;
        case kCursorNoDrop:
            return 106;
        case kCursorSplitter:
            return 751;
        default:
            return 0;
    }
}

// Without an owner the point comes back unconverted.
POINT CDragTracker::ToClient(POINT screenPt) const {
    if (m_host) {
        m_host->ScreenToClient(&screenPt);
    }
    return screenPt;
}

void CDragTracker::GetDropPoint(POINT* out) const {
    *out = ToClient(m_targetPoint);
}

namespace {

// The window under a screen point, looking through windows that let the
// mouse pass (the overlay that shows the rectangle itself).
Wnd* WindowUnder(POINT screenPt) {
    Wnd* under = Wnd::WindowFromPoint(screenPt);
    if (under && !under->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        return under;
    }
    const QPoint global(screenPt.x, screenPt.y);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            !top->geometry().contains(global)) {
            continue;
        }
        QWidget* child = top->childAt(top->mapFromGlobal(global));
        // childAt gives the innermost widget, which may be a plain Qt widget, so its parents are
        // climbed until one is a Wnd with a handle.
        for (QWidget* w = child ? child : top; w; w = w->parentWidget()) {
            if (auto* wnd = dynamic_cast<Wnd*>(w); wnd && wnd->GetSafeHwnd()) {
                return wnd;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool CDragTracker::HasWindowAt(POINT screenPt) const {
    // A top-level window without a parent is no drop place; the hosts'
    // views are children of their frames.
    Wnd* under = WindowUnder(screenPt);
    return under && under->GetParent();
}

bool CDragTracker::InPanel(POINT client) const {
    CDragHost* host = Host();
    return host && PtInRect(host->GetPanelRect(), client);
}

void CDragTracker::SetShown(BOOL shown) {
    // Exclusive-or: drawn only to change its visibility.
    if ((shown != FALSE) != (m_shown != FALSE) && m_desktopDc) {
        m_desktopDc->DrawFocusRect(m_rect);
        m_shown = shown;
    }
}

void CDragTracker::Evaluate() {
    OnMove(m_last);
    UpdateCursor(m_last);
}

void CDragTracker::MoveTo(POINT screenPt) {
    m_last = screenPt;
    // The exclusive-or erases only at the place where it drew, so the rectangle is hidden before
    // it moves. It stays hidden during Evaluate, because the host may draw feedback beneath it.
    SetShown(FALSE);
    OffsetRect(&m_rect, screenPt.x - m_grab.x - m_rect.left, screenPt.y - m_grab.y - m_rect.top);
    Evaluate();
    SetShown(TRUE);
}

void CDragTracker::ShowFeedback(CDragHost* host, POINT client, int zone) {
    // The old feedback is taken away at the point where it was shown. m_targetPoint still holds
    // that point, because OnMove updates it only after this call; setting it earlier would send
    // the removal to the wrong place.
    if (m_feedback != kFeedbackNone && m_feedbackZone != zone) {
        const POINT target = ToClient(m_targetPoint);
        host->ShowDropFeedback(target.x, target.y, FALSE, m_feedbackZone);
    }
    host->ShowDropFeedback(client.x, client.y, TRUE, zone);
    m_feedbackZone = zone;
}

void CDragTracker::OnMove(POINT screenPt) {
    CDragHost* host = Host();
    if (!host || !HasWindowAt(screenPt)) {
        return;
    }
    // Cleared before the zone is examined, so that only a zone that accepts the drop sets it
    // again. The initial -1 stays until the first acceptance and, like 0, means no target to
    // EndDrag.
    if (m_overTarget == 1) {
        m_overTarget = 0;
    }
    const POINT client = ToClient(screenPt);
    const POINT target = ToClient(m_targetPoint);
    int zone = host->HitTest(client.x, client.y);
    const bool inPanel = InPanel(client);
    // A restricted drag finds no zone outside the panel rectangle, and a drag that is not from the
    // source side finds none inside it. Both then take the default branch, which removes the
    // feedback.
    if ((m_restricted && !inPanel) || (!IsSourceSide() && inPanel)) {
        zone = kZoneNone;
    }
    const bool library = host->GetHostViewMode() == 2;
    switch (zone) {
        case kZoneSourcePanel:
        case kZoneTransport:
            if (host->AcceptsDrop(client.x, client.y)) {
                ShowFeedback(host, client, zone);
                // In view mode 2 m_dropTarget keeps its earlier value, which is null if nothing
                // has set it.
                if (!library) {
                    m_dropTarget = host->GetComponentAt(client.x, client.y);
                }
                // Both panel zones store this one value; m_feedbackZone tells 256 from 1024 when
                // the feedback has to be removed.
                m_feedback = kFeedbackPanel;
                m_overTarget = 1;
                m_targetPoint = screenPt;
            }
            return;
        case kZoneCaption:
            if (host->AcceptsDrop(client.x, client.y)) {
                ShowFeedback(host, client, kFeedbackCaption);
                m_dropTarget = host->GetComponentAt(client.x, client.y);
                m_targetPoint = screenPt;
                m_overTarget = 1;
                m_feedback = kFeedbackCaption;
            }
            return;
        case kZoneTrackList:
            if (host->AcceptsDrop(client.x, client.y)) {
                ShowFeedback(host, client, kFeedbackDropLine);
                if (!library) {
                    m_dropTarget = host->GetComponentAt(client.x, client.y);
                }
                m_feedback = kFeedbackDropLine;
                m_overTarget = 1;
                m_targetPoint = screenPt;
            }
            return;
        default:
            if (m_feedback != kFeedbackNone) {
                host->ShowDropFeedback(target.x, target.y, FALSE, m_feedbackZone);
                // m_feedbackZone may keep its old value, since ShowFeedback compares it only while
                // some feedback is recorded here.
                m_feedback = kFeedbackNone;
            }
            return;
    }
}

void CDragTracker::UpdateCursor(POINT screenPt) {
    CDragHost* host = Host();
    if (!host || !HasWindowAt(screenPt)) {
        return;
    }
    const POINT client = ToClient(screenPt);
    const bool inPanel = InPanel(client);
    const int zone = host->HitTest(client.x, client.y);
    int state = kCursorCopy;
    if (m_restricted && !inPanel) {
        state = kCursorNoDrop;
    } else if (zone == kZoneTrackList && zone == m_startZone) {
        const bool source = IsSourceSide() != FALSE;
        // Move is shown only when the drag began in a track list, is over one now and is still on
        // its own side of the panel rectangle. A source-side drag from zone 514 thus shows move
        // inside the rectangle and copy over a track list outside it.
        state = (source && inPanel) || (!source && !inPanel) ? kCursorMove : kCursorCopy;
    }
    // The host is called only on a change, so the repeated evaluation of a resting pointer does
    // not set the same cursor again.
    if (state != host->GetDragCursorState()) {
        host->SetDragCursorState(state);
        host->UpdateCursor();
    }
}

void CDragTracker::Track(POINT start) {
    CDragHost* host = Host();
    if (!host || !m_host) {
        return;
    }
    QPointer<Wnd> owner = m_host;
    // The loop takes the input from here on: showing the overlay may
    // already dispatch what is queued.
    CDragInputFilter filter([this](POINT pt) { MoveTo(pt); });
    qApp->installEventFilter(&filter);
    // HitTest takes client coordinates, so this has to run before start is converted to screen
    // coordinates below.
    m_startZone = host->HitTest(start.x, start.y);
    // The overlay first: a window that appears could take the capture.
    m_desktopDc = DesktopOverlay::GetDesktopDc();
    owner->SetCapture();
    m_shown = FALSE;
    owner->ClientToScreen(&m_rect);
    owner->ClientToScreen(&start);
    // The grip inside the object, which MoveTo keeps constant. A press at (120, 80) on an object
    // whose corner is at (100, 70) gives (20, 10), and a pointer at (300, 200) then puts the
    // corner at (280, 190).
    m_grab = {start.x - m_rect.left, start.y - m_rect.top};
    POINT cursor;
    gui::GetCursorPos(&cursor);
    // Gives the first timed evaluation a valid point even if the mouse never moves.
    m_last = cursor;
    OffsetRect(&m_rect, cursor.x - m_grab.x - m_rect.left, cursor.y - m_grab.y - m_rect.top);

    // The drag is over when the filter says so, when the window is destroyed or when another
    // window has taken the capture.
    const auto ended = [&] { return filter.done || !owner || Wnd::GetCapture() != owner.data(); };
    std::uint64_t nextTick = clk::Now() + kReevaluateMs;
    while (!ended()) {
        const std::uint64_t now = clk::Now();
        // Mouse moves are handled inside this wait and do not push nextTick back, so the timed
        // evaluation also runs while the pointer is moving. The next deadline counts from the
        // current time, so one late wake-up does not cause a burst of evaluations.
        if (now < nextTick) {
            msg::GetPump().WaitWhilePumping([&] { return ended() || clk::Now() >= nextTick; },
                                            static_cast<int>(nextTick - now));
            continue;
        }
        // A resting pointer is evaluated again, so a list under it scrolls.
        nextTick = now + kReevaluateMs;
        SetShown(FALSE);
        Evaluate();
        SetShown(TRUE);
    }
    qApp->removeEventFilter(&filter);

    // Esc, or a capture lost before the release (a box may have swallowed
    // it), drops nothing.
    m_cancelled = filter.cancelled || !filter.done;
    if (m_cancelled) {
        // host points into the owner window, so the guarded pointer is tested before the feedback
        // is removed through it.
        if (owner && m_feedback != kFeedbackNone) {
            const POINT target = ToClient(m_targetPoint);
            host->ShowDropFeedback(target.x, target.y, FALSE, m_feedbackZone);
        }
        m_feedback = kFeedbackNone;
        // Makes EndDrag return kZoneNone after a cancelled drag.
        m_overTarget = 0;
    } else if (m_overTarget == 1) {
        const POINT client = ToClient(m_last);
        // The host numbers its panes differently from its zones: 513 is asked for as type 1 and
        // 514 as type 2, while 256 and 1024 serve as both.
        switch (host->HitTest(client.x, client.y)) {
            case kZoneCaption:
                m_dropResult =
                    host->GetHostViewMode() == 2 ? 0 : host->GetDropValue(client.x, client.y, 1);
                break;
            case kZoneTrackList:
                m_dropResult = host->GetDropValue(client.x, client.y, 2);
                break;
            case kZoneSourcePanel:
                m_dropResult = host->GetDropValue(client.x, client.y, kZoneSourcePanel);
                break;
            case kZoneTransport:
                m_dropResult = host->GetDropValue(client.x, client.y, kZoneTransport);
                break;
            default:
                break;
        }
    }
    // Needs the desktop context, so it comes before the release.
    SetShown(FALSE);
    DesktopOverlay::ReleaseDesktopDc(m_desktopDc);
    m_desktopDc = nullptr;
    // A capture that another window has taken meanwhile is left alone.
    if (owner && Wnd::GetCapture() == owner.data()) {
        Wnd::ReleaseCapture();
    }
}

// Looks up the zone at the last accepted point, not at the pointer. It clears m_overTarget, so a
// second call returns kZoneNone; callers should keep the first result.
int CDragTracker::EndDrag() {
    CDragHost* host = Host();
    if (!host || m_overTarget != 1) {
        return kZoneNone;
    }
    const POINT target = ToClient(m_targetPoint);
    const int zone = host->HitTest(target.x, target.y);
    switch (zone) {
        case kZoneCaption:
            host->ShowDropFeedback(target.x, target.y, FALSE, kFeedbackCaption);
            break;
        case kZoneTrackList:
            host->ShowDropFeedback(target.x, target.y, FALSE, kFeedbackDropLine);
            break;
        case kZoneSourcePanel:
            if (host->GetHostViewMode() == 1) {
                if (int* row = host->GetDropHighlightRow()) {
                    // The row is reset before the redraw, so that the pane no longer finds it
                    // highlighted when it paints. Rows count from 1, so an old value of -1 needs
                    // no redraw.
                    const int old = *row;
                    *row = -1;
                    CItemPane* items = host->GetSourceItemPane();
                    if (old >= 1 && items) {
                        items->RedrawRow(old);
                    }
                }
            }
            break;
        default:
            break;
    }
    m_overTarget = 0;
    return zone;
}
