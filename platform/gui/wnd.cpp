/*
 * Gives QWidget the behaviour of a system window: Qt events, posted messages and direct sends end
 * in WindowProc, which calls virtual handlers and leaves the rest to DefWindowProc. A send runs at
 * once on the window's own thread; from another thread it is queued, and the sender blocks on a
 * shared state until it is answered or the window is destroyed. Drawing is kept in an image buffer
 * that paintEvent copies to the screen. Capture, focus, the window under the mouse and a running
 * caption or grip drag are shared by all windows, and handlers may destroy windows, so these are
 * held in QPointers.
 */
#include "platform/gui/wnd.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "platform/core/clock.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/key_state.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/rgn.h"
#include "platform/gui/test_input.h"

// What an HDROP points at. The places below that send WM_DROPFILES build it on their stack, so a
// handler may use the handle only until it returns.
struct DropFiles {
    std::vector<std::string> files;
    POINT point{};
};

UINT DragQueryFileCount(HDROP drop) {
    return drop ? static_cast<UINT>(drop->files.size()) : 0;
}

std::string DragQueryFile(HDROP drop, UINT index) {
    if (!drop || index >= drop->files.size()) {
        return {};
    }
    return drop->files[index];
}

bool DragQueryPoint(HDROP drop, POINT* pt) {
    if (!drop || pt == nullptr) {
        return false;
    }
    *pt = drop->point;
    return true;
}

// Inside this function the plain name means the function itself, so the struct is written
// ::DropFiles.
void gui::test::DropFiles(Wnd* w, const std::vector<std::string>& files, POINT pt) {
    ::DropFiles drop;
    drop.files = files;
    drop.point = pt;
    w->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop));
}

// The answer to one send from another thread, reachable from the waiting sender, the queued event
// and the window's list of pending sends. The first Finish wins: a real result is not overwritten
// by the 0 that the event's destructor brings later.
struct SendState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;
    void Finish(LRESULT r) {
        std::lock_guard lock(mutex);
        if (!finished) {
            finished = true;
            result = r;
            done.notify_all();
        }
    }
};

namespace {

// Posted messages, sent messages from other threads, and the two messages
// that the system makes only when nothing else is queued.
const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::User + 101);
const QEvent::Type kSentEvent = static_cast<QEvent::Type>(QEvent::User + 102);
const QEvent::Type kPaintEvent = static_cast<QEvent::Type>(QEvent::User + 103);
const QEvent::Type kTimerEvent = static_cast<QEvent::Type>(QEvent::User + 104);
// Handled without a look at m_hwnd, since the handle is already gone when DestroyWindow posts it.
const QEvent::Type kNcDestroyEvent = static_cast<QEvent::Type>(QEvent::User + 105);
// Qt delivers higher priorities first, so a paint waits for the posted messages, and a timer
// message, one step lower, waits for the paint too.
constexpr int kPaintPriority = Qt::LowEventPriority;
constexpr int kTimerPriority = Qt::LowEventPriority - 1;

// Carries the raw values: a pointer in wParam or lParam must still be valid when the loop gets to
// it, as the poster does not wait.
struct PostedEvent : QEvent {
    PostedEvent(UINT m, WPARAM w, LPARAM l)
        : QEvent(kPostedEvent), message(m), wParam(w), lParam(l) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message sent from another thread; the sender waits until it was
// handled, or until the window went away with the message still queued.
struct SentEvent : QEvent {
    SentEvent(UINT m, WPARAM w, LPARAM l, std::shared_ptr<SendState> s)
        : QEvent(kSentEvent), message(m), wParam(w), lParam(l), state(std::move(s)) {}
    // Qt deletes an event that is removed from the queue or whose receiver dies, so the destructor
    // frees the sender even when the message never ran.
    ~SentEvent() override { Finish(0); }
    void Finish(LRESULT r) { state->Finish(r); }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendState> state;
};

// Carries the id and not the QTimer, so that a timer killed while the event waits is just not
// found in m_timers.
struct TimerEvent : QEvent {
    explicit TimerEvent(UINT_PTR i) : QEvent(kTimerEvent), id(i) {}
    UINT_PTR id;
};

// The windows that have a handle: Create adds them and DestroyWindow takes them out. There is no
// lock, so it is for the user-interface thread. Being a local static, it is built on first use.
std::unordered_map<HWND, Wnd*>& Windows() {
    static std::unordered_map<HWND, Wnd*> windows;
    return windows;
}

// A QPointer clears itself when the object is deleted, but an object can outlive its handle, so
// DestroyWindow also gives up the capture and the focus by hand.
QPointer<Wnd> g_capture;
QPointer<Wnd> g_focus;
QPointer<Wnd> g_mouse;

// A body drag (the program moves the window itself, asking it with
// WM_MOVING before each move) or a size-grip drag that the window manager
// did not take over.
struct CaptionDrag {
    QPointer<Wnd> window;
    // HTCAPTION for a body drag, HTBOTTOMRIGHT for the size grip.
    int hit = 0;
    // Where the pointer was on the screen when the drag began.
    QPoint start;
    // The window's geometry at that moment. Each move is worked out from start and geometry, not
    // from the move before, so a place that the window changed or refused adds no error to the
    // next one.
    QRect geometry;
};
CaptionDrag g_ncDrag;

// The coordinates are read as signed: with the capture, or on a screen to the left or above, they
// can be negative.
POINT PointOf(LPARAM lp) {
    return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

WPARAM MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM f = 0;
    if (buttons & Qt::LeftButton) {
        f |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        f |= MK_RBUTTON;
    }
    if (buttons & Qt::MiddleButton) {
        f |= MK_MBUTTON;
    }
    if (mods & Qt::ShiftModifier) {
        f |= MK_SHIFT;
    }
    if (mods & Qt::ControlModifier) {
        f |= MK_CONTROL;
    }
    return f;
}

// Brings the key table in line with what each mouse event says, so that a change made while
// another program had the input is caught up with. NcDrag asks the table for VK_LBUTTON before it
// starts a drag.
void NoteInput(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    gui::SetKeyDown(VK_LBUTTON, buttons & Qt::LeftButton);
    gui::SetKeyDown(VK_RBUTTON, buttons & Qt::RightButton);
    gui::SetKeyDown(VK_SHIFT, mods & Qt::ShiftModifier);
    gui::SetKeyDown(VK_CONTROL, mods & Qt::ControlModifier);
}

// Direct children only, as a copy: callers detach children while they walk the list, which changes
// Qt's own. The cast leaves out timers and plain Qt widgets.
std::vector<Wnd*> ChildWindows(const QObject* o) {
    std::vector<Wnd*> out;
    for (QObject* c : o->children()) {
        if (auto* w = dynamic_cast<Wnd*>(c)) {
            out.push_back(w);
        }
    }
    return out;
}

QColor ToColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

Wnd::Wnd() {
    // paintEvent covers its whole region from m_buffer, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and WM_SETCURSOR and hover
    // handling would stop.
    setMouseTracking(true);
    // The context menu is made from the right button's release in OnRButtonUp, so Qt's own context
    // menu event is kept out.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // An explicit hide keeps Qt from showing a child along with its parent, so a window without
    // WS_VISIBLE stays hidden.
    hide();
}

// The derived part is already gone here, so WM_DESTROY reaches only Wnd's own handlers. A class
// that needs its OnDestroy must have the window destroyed earlier, or clean up in its own
// destructor.
Wnd::~Wnd() {
    if (m_hwnd) {
        DestroyWindow();
    }
    // Child objects belong to whoever created them, never to Qt.
    for (Wnd* child : ChildWindows(this)) {
        child->setParent(nullptr);
    }
}

// Attaches the widget to Qt, registers the handle and only then sets the text and sends WM_CREATE,
// so that overrides of both can use the handle. The geometry is reported after WM_CREATE, so that
// OnSize finds the children that OnCreate made. False when the window exists already, when
// WM_CREATE answers -1, or when its handler destroyed the window.
bool Wnd::Create(Wnd* parent, const RECT& rect, DWORD style, UINT id, DWORD exStyle,
                 const std::string& text) {
    if (m_hwnd) {
        return false;
    }
    m_style = style;
    m_exStyle = exStyle;
    m_id = id;
    {
        std::lock_guard lock(m_sendMutex);
        // An object can be created again after DestroyWindow, so sends from other threads are let
        // in again.
        m_closing = false;
    }
    if (style & WS_CHILD) {
        setParent(parent, Qt::Widget);
    } else {
        Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so it is compared as a whole: a popup
        // with only a border stays frameless.
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) {
            flags |= Qt::FramelessWindowHint;
        }
        if (exStyle & WS_EX_TOPMOST) {
            flags |= Qt::WindowStaysOnTopHint;
        }
        // A top-level window has an owner but no Qt parent. DestroyWindow, GetParent and showEvent
        // go by m_owner.
        m_owner = parent;
        setParent(nullptr, flags);
    }
    setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    // A hidden widget gets its resize event only when it is shown, but a WM_CREATE handler may
    // already draw, so the buffer is sized now.
    SyncBuffer();
    m_hwnd = msg::Register(this);
    Windows()[m_hwnd] = this;
    SetWindowText(text);
    if (exStyle & WS_EX_ACCEPTFILES) {
        DragAcceptFiles(true);
    }
    if (style & WS_DISABLED) {
        setEnabled(false);
    }
    if (SendMessage(WM_CREATE) == -1) {
        DestroyWindow();
        return false;
    }
    // The WM_CREATE handler may have destroyed the window and still answered something other than
    // -1.
    if (!m_hwnd) {
        return false;
    }
    ReportGeometry();
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return true;
}

// Sends WM_DESTROY while the children still live, then destroys the children, then the top-level
// windows owned by this one, and only then drops timers, waiting senders, queued events and the
// handle. The object itself stays and can be created again. False when there is no window or it is
// already being destroyed.
bool Wnd::DestroyWindow() {
    if (!m_hwnd || m_destroying) {
        return false;
    }
    // Stops a second round when a WM_DESTROY handler, here or in a child, calls DestroyWindow on
    // this window again.
    m_destroying = true;
    if (g_capture == this) {
        ReleaseCapture();
    }
    SendMessage(WM_DESTROY);
    for (Wnd* child : ChildWindows(this)) {
        child->DestroyWindow();
    }
    // Each destroyed window erases itself from Windows(), which would upset the loop, so the owned
    // ones are collected first. The QPointers cover one that is deleted by another's handler.
    std::vector<QPointer<Wnd>> owned;
    for (auto& [h, w] : Windows()) {
        if (w->m_owner == this) {
            owned.emplace_back(w);
        }
    }
    for (auto& w : owned) {
        if (w) {
            w->DestroyWindow();
        }
    }
    for (auto& [id, timer] : m_timers) {
        delete timer;
    }
    m_timers.clear();
    {
        // Send registers under the same lock: a sender either sees m_closing and returns 0, or is
        // in the list and is released here. Without this, one that comes in between could wait for
        // ever.
        std::lock_guard lock(m_sendMutex);
        m_closing = true;
        for (auto& w : m_pendingSends) {
            if (auto state = w.lock()) {
                state->Finish(0);
            }
        }
        m_pendingSends.clear();
    }
    // Drops the posted messages, paints and timer messages still queued. It must come before
    // kNcDestroyEvent is posted below, or that would be dropped as well.
    QCoreApplication::removePostedEvents(this);
    hide();
    Windows().erase(m_hwnd);
    msg::Unregister(m_hwnd);
    m_hwnd = nullptr;
    m_invalid = QRegion();
    m_paintQueued = false;
    if (g_focus == this) {
        g_focus = nullptr;
    }
    for (Wnd* child : ChildWindows(this)) {
        child->setParent(nullptr);
    }
    m_destroying = false;
    // A window may delete itself on WM_NCDESTROY; that comes from the event
    // loop, never from inside the handler that destroyed the window.
    QCoreApplication::postEvent(this, new QEvent(kNcDestroyEvent));
    return true;
}

Wnd* Wnd::FromHandle(HWND hwnd) {
    auto it = Windows().find(hwnd);
    return it == Windows().end() ? nullptr : it->second;
}

// For a top-level window this is the owner given to Create. A child looks up past plain Qt widgets
// to the nearest Wnd.
Wnd* Wnd::GetParent() const {
    if (isWindow()) {
        return m_owner;
    }
    for (QObject* p = parent(); p; p = p->parent()) {
        if (auto* w = dynamic_cast<Wnd*>(p)) {
            return w;
        }
    }
    return nullptr;
}

// Stops at the top-level window itself; its owner is not followed.
Wnd* Wnd::GetTopLevelParent() {
    Wnd* w = this;
    while (!w->isWindow() && w->GetParent()) {
        w = w->GetParent();
    }
    return w;
}

// Looks at direct children only and skips those whose window was destroyed. Where an id occurs
// twice, the first in Qt's child order is taken.
Wnd* Wnd::GetDlgItem(UINT id) const {
    for (Wnd* child : ChildWindows(this)) {
        if (child->m_hwnd && child->m_id == id && !child->isWindow()) {
            return child;
        }
    }
    return nullptr;
}

// ---- messages ----

LRESULT Wnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(message, wParam, lParam);
}

bool Wnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hwnd) {
        return false;
    }
    Post(message, wParam, lParam);
    return true;
}

void Wnd::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    QCoreApplication::postEvent(this, new PostedEvent(message, wParam, lParam));
}

LRESULT Wnd::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // On the window's own thread the handler runs at once, inside whatever handler is already
    // running. The other path blocks until this thread gets to the message, so a caller there must
    // not hold a lock that a handler needs.
    if (QThread::currentThread() == thread()) {
        // A control's notification from its inner Qt widget comes this way.
        gui::HandlerScope handler;
        return WindowProc(message, wParam, lParam);
    }
    auto state = std::make_shared<SendState>();
    {
        std::lock_guard lock(m_sendMutex);
        if (m_closing) {
            return 0;
        }
        // A finished send leaves an expired pointer behind. These are swept at each new send, so
        // the list does not grow with the number of sends made.
        std::erase_if(m_pendingSends,
                      [](const std::weak_ptr<SendState>& w) { return w.expired(); });
        m_pendingSends.push_back(state);
    }
    QCoreApplication::postEvent(this, new SentEvent(message, wParam, lParam, state));
    // From here on this window may go away: only the state is touched.
    std::unique_lock lock(state->mutex);
    // The condition also covers a Finish that came before the wait began.
    state->done.wait(lock, [&] { return state->finished; });
    return state->result;
}

bool Wnd::event(QEvent* e) {
    // What a hint handled in here drops waits until this handler is off the
    // stack (after_handlers.h).
    gui::HandlerScope handler;
    const QEvent::Type t = e->type();
    if (t == kPostedEvent) {
        auto* p = static_cast<PostedEvent*>(e);
        // Post does not look at the handle, so a message can arrive when there is none; it is then
        // dropped.
        if (m_hwnd) {
            WindowProc(p->message, p->wParam, p->lParam);
        }
        return true;
    }
    if (t == kSentEvent) {
        auto* s = static_cast<SentEvent*>(e);
        // When the handler destroys this window, DestroyWindow has already finished the state with
        // 0, and the result given here is ignored.
        s->Finish(m_hwnd ? WindowProc(s->message, s->wParam, s->lParam) : 0);
        return true;
    }
    if (t == kNcDestroyEvent) {
        WindowProc(WM_NCDESTROY, 0, 0);
        return true;
    }
    if (t == kPaintEvent) {
        m_paintQueued = false;
        DoPaint();
        return true;
    }
    if (t == kTimerEvent) {
        const UINT_PTR id = static_cast<TimerEvent*>(e)->id;
        auto it = m_timers.find(id);
        if (it != m_timers.end()) {
            // Reset before WM_TIMER goes out: the handler may pump messages, and the next tick can
            // then be queued, or it may kill the timer, after which the iterator is no longer
            // valid.
            it->second->setProperty("queued", false);
            SendMessage(WM_TIMER, id, 0);
        }
        return true;
    }
    return QWidget::event(e);
}

// Turns a message into a virtual call, with wParam and lParam unpacked as the system packs them. A
// class that overrides it sees its messages first and passes the rest on to here. What has no case
// goes to DefWindowProc, which answers 0 for what it does not know.
LRESULT Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCDESTROY:
            PostNcDestroy();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
            return 0;
        case WM_MOUSEWHEEL:
            // The point is in screen coordinates, unlike those of the button messages, which are
            // in client coordinates.
            return OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam))
                       ? 1
                       : 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            // OnCommand says true for handled, while the message itself answers 0 for that.
            return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOVE:
            // Read as signed, unlike the size above, since a position can be negative.
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(wParam != 0, static_cast<UINT>(lParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_SETCURSOR:
            // wParam names the window the pointer is in, which may be a child that passed the
            // message up.
            return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam),
                               HIWORD(lParam))
                       ? 1
                       : 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CONTEXTMENU:
            OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), PointOf(lParam));
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<Dc*>(wParam)) ? 1 : 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_CAPTURECHANGED:
            OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        default:
            return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT Wnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCLBUTTONDOWN:
            NcDrag(static_cast<int>(wParam), PointOf(lParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            // The system keeps the low four bits of a WM_SYSCOMMAND for itself, so they are masked
            // off: 0xF063 & 0xFFF0 is 0xF060, which is SC_CLOSE. The command then becomes a
            // WM_CLOSE, whose handler may refuse.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessage(WM_CLOSE);
            }
            return 0;
        case WM_PAINT: {
            PaintDc dc(this);
            return 0;
        }
        default:
            return 0;
    }
}

// ---- default handlers ----

void Wnd::OnLButtonDown(UINT, POINT) {}
void Wnd::OnLButtonUp(UINT, POINT) {}
void Wnd::OnLButtonDblClk(UINT, POINT) {}
void Wnd::OnRButtonDown(UINT, POINT) {}

// An override that does not call this one gets no WM_CONTEXTMENU from the mouse.
void Wnd::OnRButtonUp(UINT, POINT pt) {
    // The system's default handling turns the release into a context menu.
    ClientToScreen(&pt);
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(pt.x, pt.y));
}

void Wnd::OnMouseMove(UINT, POINT) {}

// An unused turn goes up from parent to parent, and the answer comes back down. It ends at the
// top-level window, so the owner behind a dialog does not scroll.
bool Wnd::OnMouseWheel(UINT flags, short delta, POINT screenPt) {
    if (Wnd* p = isWindow() ? nullptr : GetParent()) {
        return p->SendMessage(WM_MOUSEWHEEL,
                              MAKELONG(static_cast<WORD>(flags), static_cast<WORD>(delta)),
                              MAKELPARAM(screenPt.x, screenPt.y)) != 0;
    }
    return false;
}

void Wnd::OnKeyDown(UINT, UINT, UINT) {}
void Wnd::OnKeyUp(UINT, UINT, UINT) {}
void Wnd::OnChar(UINT, UINT, UINT) {}
void Wnd::OnTimer(UINT_PTR) {}
bool Wnd::OnCommand(WPARAM, LPARAM) {
    return false;
}
void Wnd::OnSize(UINT, int, int) {}
void Wnd::OnMove(int, int) {}
void Wnd::OnShowWindow(bool, UINT) {}
void Wnd::OnClose() {
    DestroyWindow();
}

// The parent is asked first, so it can choose the cursor for its children; its true ends the
// matter. When no ancestor takes the message, the arrow is set.
bool Wnd::OnSetCursor(Wnd*, UINT hitTest, UINT message) {
    if (Wnd* p = isWindow() ? nullptr : GetParent()) {
        if (p->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hwnd),
                           MAKELPARAM(hitTest, message)) != 0) {
            return true;
        }
    }
    gui::SetCursor(gui::Cursor::System(IDC_ARROW));
    return false;
}

void Wnd::OnDropFiles(HDROP) {}

// Each step passes its own handle, so an ancestor learns which of its direct children passed the
// message on, not which window was first clicked.
void Wnd::OnContextMenu(Wnd*, POINT screenPt) {
    if (Wnd* p = isWindow() ? nullptr : GetParent()) {
        p->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd),
                       MAKELPARAM(screenPt.x, screenPt.y));
    }
}

// Fills only the clip box, which in a paint keeps the work to the part being redrawn. An override
// that returns true without drawing leaves the buffer as it was.
bool Wnd::OnEraseBkgnd(Dc* dc) {
    if (dc) {
        dc->FillSolidRect(dc->GetClipBox(), m_background);
    }
    return true;
}

void Wnd::OnPaint() {
    PaintDc dc(this);
}
void Wnd::OnSetFocus(Wnd*) {}
void Wnd::OnKillFocus(Wnd*) {}
void Wnd::OnCaptureChanged(Wnd*) {}
// Asked by OfferKeyToAncestors before the key message is sent; true swallows the key.
bool Wnd::PreTranslateKey(UINT, UINT) {
    return false;
}

// ---- timers ----

UINT_PTR Wnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    if (!m_hwnd) {
        return 0;
    }
    // An id already in use keeps its QTimer, which is only started again with the new interval.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, gui::Counted([this, id, t = timer] {
                             // Like the system's timer message: made when nothing else is
                             // queued, never more than one waiting.
                             if (!t->property("queued").toBool()) {
                                 t->setProperty("queued", true);
                                 QCoreApplication::postEvent(this, new TimerEvent(id),
                                                             kTimerPriority);
                             }
                         }));
    }
    // elapseMs is time on the program's clock, which may run faster than real time, and QTimer
    // needs real time. Both values are held to at least 1 ms, since a QTimer of 0 fires on each
    // pass of the event loop.
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
        clk::Get().RealDuration(std::max<UINT>(elapseMs, 1)));
    timer->start(std::max<int>(1, static_cast<int>(real.count())));
    return id;
}

// Deleting the QTimer stops it. A tick already queued then finds no entry and does nothing, unless
// the same id was set again meanwhile.
bool Wnd::KillTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return false;
    }
    delete it->second;
    m_timers.erase(it);
    return true;
}

// ---- capture and focus ----

Wnd* Wnd::SetCapture() {
    Wnd* previous = g_capture;
    // Changed before the loser is told, so that its WM_CAPTURECHANGED handler already sees the new
    // owner in GetCapture.
    g_capture = this;
    if (previous && previous != this) {
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hwnd));
    }
    return previous;
}

bool Wnd::ReleaseCapture() {
    Wnd* previous = g_capture;
    // Cleared before the message goes out: a handler that calls ReleaseCapture again finds nothing
    // to release, and the calls do not go round in circles.
    g_capture = nullptr;
    if (previous) {
        previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

Wnd* Wnd::GetCapture() {
    return g_capture;
}
Wnd* Wnd::GetFocus() {
    return g_focus;
}
Wnd* Wnd::GetMouseWindow() {
    // While a window has the capture, it counts as the one under the mouse.
    return g_capture ? g_capture.data() : g_mouse.data();
}

// g_focus is set before Qt's focus, so that the focusInEvent coming out of setFocus finds nothing
// to change and no message is sent twice. The old window hears WM_KILLFOCUS before the new one
// hears WM_SETFOCUS. setFocus is called even when g_focus is already this, as Qt's own focus may
// be on another widget.
Wnd* Wnd::SetFocus() {
    Wnd* old = g_focus;
    if (old != this) {
        g_focus = this;
        if (old) {
            old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hwnd));
        }
        SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? old->m_hwnd : nullptr));
    }
    setFocus(Qt::OtherFocusReason);
    return old;
}

// The other direction: Qt moved the focus by itself, and the messages follow in the same order as
// in SetFocus.
void Wnd::NoteFocusIn() {
    if (g_focus != this) {
        Wnd* old = g_focus;
        g_focus = this;
        if (old) {
            old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hwnd));
        }
        SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? old->m_hwnd : nullptr));
    }
}

void Wnd::focusInEvent(QFocusEvent*) {
    NoteFocusIn();
}
// Nothing is sent here. The old window hears WM_KILLFOCUS when another Wnd takes over, so g_focus
// stays where it is while the whole program is in the background.
void Wnd::focusOutEvent(QFocusEvent*) {}

// Asks this window and each parent up to the top-level one, whose accelerators come last. True
// means the key was used and the caller must not send it as a message. The owner of a top-level
// window is not asked.
bool Wnd::OfferKeyToAncestors(UINT message, UINT vk) {
    for (Wnd* w = this; w; w = w->isWindow() ? nullptr : w->GetParent()) {
        if (w->PreTranslateKey(message, vk)) {
            return true;
        }
        if (w->isWindow() && w->m_accel && message == WM_KEYDOWN) {
            const bool shift = gui::GetAsyncKeyState(VK_SHIFT) & 0x8000;
            const bool ctrl = gui::GetAsyncKeyState(VK_CONTROL) & 0x8000;
            const bool alt = gui::GetAsyncKeyState(VK_MENU) & 0x8000;
            for (const Accel& a : *w->m_accel) {
                // All three modifiers must match exactly: an entry for Ctrl+S does not answer to
                // Ctrl+Shift+S.
                if ((a.flags & FVIRTKEY) && a.key == vk && bool(a.flags & FSHIFT) == shift &&
                    bool(a.flags & FCONTROL) == ctrl && bool(a.flags & FALT) == alt) {
                    // A high word of 1 says that the command came from an accelerator, as on the
                    // system.
                    w->SendMessage(WM_COMMAND, MAKELONG(a.cmd, 1), 0);
                    return true;
                }
            }
        }
    }
    return false;
}

// ---- geometry ----

void Wnd::MoveWindow(int x, int y, int w, int h, bool repaint) {
    if (m_hwnd && isWindow()) {
        // A top-level window may change or refuse its new place first.
        const QRect g = geometry();
        WINDOWPOS pos{x, y, w, h, 0};
        SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // The handler changes pos in place. It can set SWP_NOMOVE or SWP_NOSIZE to refuse that
        // half, which then keeps the present geometry.
        x = (pos.flags & SWP_NOMOVE) ? g.x() : pos.x;
        y = (pos.flags & SWP_NOMOVE) ? g.y() : pos.y;
        w = (pos.flags & SWP_NOSIZE) ? g.width() : pos.cx;
        h = (pos.flags & SWP_NOSIZE) ? g.height() : pos.cy;
    }
    const QSize old = size();
    setGeometry(x, y, std::max(0, w), std::max(0, h));
    // Done here and not left to the Qt events, which a hidden widget gets only when it is shown.
    // ReportGeometry remembers what it sent, so the later events do not repeat it.
    SyncBuffer();
    ReportGeometry();
    // After a pure move the buffer still holds the right picture, so only a new size needs a
    // repaint.
    if (repaint && old != size()) {
        Invalidate(true);
    }
}

// The flags name what is to be left alone. Place and size go first, then the order, then showing
// or hiding, so a window being shown appears where it belongs. With SWP_NOMOVE or SWP_NOSIZE that
// half is filled in from the present geometry.
bool Wnd::SetWindowPos(ZOrder z, int x, int y, int cx, int cy, UINT flags) {
    const QRect g = geometry();
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        const int nx = (flags & SWP_NOMOVE) ? g.x() : x;
        const int ny = (flags & SWP_NOMOVE) ? g.y() : y;
        const int nw = (flags & SWP_NOSIZE) ? g.width() : cx;
        const int nh = (flags & SWP_NOSIZE) ? g.height() : cy;
        MoveWindow(nx, ny, nw, nh, !(flags & SWP_NOREDRAW));
    }
    if (!(flags & SWP_NOZORDER)) {
        // Read before setWindowFlag, which hides a top-level window; one that was visible must be
        // shown again.
        const bool visible = isVisible();
        switch (z) {
            case ZOrder::kTop:
                raise();
                break;
            case ZOrder::kBottom:
                lower();
                break;
            case ZOrder::kTopMost:
            case ZOrder::kNoTopMost:
                if (isWindow()) {
                    const bool on = z == ZOrder::kTopMost;
                    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
                        setWindowFlag(Qt::WindowStaysOnTopHint, on);
                        if (visible) {
                            show();
                        }
                    }
                }
                raise();
                break;
            case ZOrder::kNone:
                break;
        }
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(SW_HIDE);
    }
    return true;
}

void Wnd::GetClientRect(RECT* r) const {
    *r = {0, 0, width(), height()};
}
RECT Wnd::GetClientRect() const {
    return {0, 0, width(), height()};
}

void Wnd::GetWindowRect(RECT* r) const {
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    *r = {tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
}

void Wnd::ClientToScreen(POINT* p) const {
    const QPoint g = mapToGlobal(QPoint(p->x, p->y));
    *p = {g.x(), g.y()};
}

void Wnd::ClientToScreen(RECT* r) const {
    const QPoint d = mapToGlobal(QPoint(0, 0));
    OffsetRect(r, d.x(), d.y());
}

void Wnd::ScreenToClient(POINT* p) const {
    const QPoint c = mapFromGlobal(QPoint(p->x, p->y));
    *p = {c.x(), c.y()};
}

void Wnd::ScreenToClient(RECT* r) const {
    const QPoint d = mapToGlobal(QPoint(0, 0));
    OffsetRect(r, -d.x(), -d.y());
}

// A top-level window is centred over the alternate or its owner if that is visible, otherwise on
// the screen's free area; a child is centred in its parent's client area. A 200 by 100 dialog over
// an owner at (100, 50) of 600 by 400 goes to x = 100 + (600 - 200) / 2 = 300 and y = 50 + (400 -
// 100) / 2 = 200.
void Wnd::CenterWindow(Wnd* alternate) {
    QRect area;
    Wnd* around = alternate ? alternate : GetParent();
    if (isWindow()) {
        if (around && around->isVisible()) {
            RECT r;
            around->GetWindowRect(&r);
            area = QRect(r.left, r.top, r.Width(), r.Height());
        } else if (QScreen* s = screen()) {
            area = s->availableGeometry();
        }
    } else if (around) {
        area = QRect(0, 0, around->width(), around->height());
    }
    // With nothing to centre on, or an empty area, the window stays where it is.
    if (area.isValid()) {
        MoveWindow(area.x() + (area.width() - width()) / 2,
                   area.y() + (area.height() - height()) / 2, width(), height(), false);
    }
}

// Returns whether the window was visible before, not whether the call worked.
bool Wnd::ShowWindow(int cmd) {
    const bool was = isVisible();
    if (cmd == SW_HIDE) {
        // isHidden and not isVisible: a child that is shown inside a hidden parent is not visible
        // yet, but must still be hidden and told of it.
        if (!isHidden()) {
            SendMessage(WM_SHOWWINDOW, FALSE, 0);
            hide();
        }
        return was;
    }
    if (isHidden()) {
        SendMessage(WM_SHOWWINDOW, TRUE, 0);
    }
    // Set anew on each call, so that one SW_SHOWNA does not keep a later SW_SHOW from activating
    // the window.
    setAttribute(Qt::WA_ShowWithoutActivating, cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE);
    switch (cmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            showMaximized();
            break;
        case SW_RESTORE:
            showNormal();
            break;
        default:
            show();
            break;
    }
    return was;
}

bool Wnd::EnableWindow(bool enable) {
    const bool wasDisabled = !isEnabled();
    // Equal means a real change: disabled and to be enabled, or enabled and to be disabled.
    // WM_ENABLE is sent only then.
    if (wasDisabled == enable) {
        setEnabled(enable);
        SendMessage(WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

void Wnd::SetForegroundWindow() {
    Wnd* top = GetTopLevelParent();
    top->raise();
    top->activateWindow();
}

void Wnd::BringWindowToTop() {
    GetTopLevelParent()->raise();
}

// The bytes are kept as given, so GetWindowText returns them unchanged whatever the conversion for
// the title does. A child has no title; its class must draw the text.
void Wnd::SetWindowText(const std::string& text) {
    m_text = text;
    if (isWindow()) {
        setWindowTitle(ToQString(text));
    }
}

std::string Wnd::GetWindowText() const {
    return m_text;
}

int Wnd::SetWindowRgn(const Rgn* rgn, bool redraw) {
    if (rgn) {
        setMask(rgn->Region());
    } else {
        clearMask();
    }
    if (redraw) {
        Invalidate(true);
    }
    return 1;
}

void Wnd::DragAcceptFiles(bool accept) {
    m_dropFiles = accept;
    setAcceptDrops(accept);
}

// Both MoveWindow and the Qt events come here, so each message goes out only when the value
// differs from the last one sent. The new value is stored before the send, since the handler may
// move the window and come back here.
void Wnd::ReportGeometry() {
    if (!m_hwnd) {
        return;
    }
    if (size() != m_reportedSize) {
        m_reportedSize = size();
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
    }
    // The WM_SIZE handler may have destroyed the window, so the handle is checked again.
    if (m_hwnd && pos() != m_reportedPos) {
        m_reportedPos = pos();
        SendMessage(WM_MOVE, 0, MAKELPARAM(x(), y()));
    }
}

void Wnd::resizeEvent(QResizeEvent*) {
    SyncBuffer();
    ReportGeometry();
}

void Wnd::moveEvent(QMoveEvent*) {
    ReportGeometry();
}

void Wnd::NcDrag(int hit, POINT screenPt) {
    if (!(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        return;
    }
    Wnd* top = GetTopLevelParent();
    if (hit != HTCAPTION && hit != HTBOTTOMRIGHT) {
        return;
    }
    // Offscreen there is no window manager, so a size-grip drag is done by RouteMouse there, as it
    // is when startSystemResize refuses.
    const bool windowing = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (hit == HTBOTTOMRIGHT) {
        QWindow* w = top->windowHandle();
        if (w && windowing && w->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) {
            // The window manager takes the release.
            gui::SetKeyDown(VK_LBUTTON, false);
            return;
        }
    }
    g_ncDrag.window = top;
    g_ncDrag.hit = hit;
    g_ncDrag.start = QPoint(screenPt.x, screenPt.y);
    g_ncDrag.geometry = top->geometry();
    if (hit == HTCAPTION) {
        // The moves and the release come to the window while it moves, even
        // outside it.
        top->SetCapture();
        if (windowing) {
            top->grabMouse();
        }
    }
}

void Wnd::EndNcDrag() {
    Wnd* w = g_ncDrag.window;
    const bool moving = g_ncDrag.hit == HTCAPTION;
    // Cleared before the capture goes, so that a WM_CAPTURECHANGED handler finds no drag under
    // way.
    g_ncDrag = {};
    if (w && moving) {
        if (QWidget::mouseGrabber() == w) {
            w->releaseMouse();
        }
        if (g_capture == w) {
            ReleaseCapture();
        }
    }
}

// ---- input ----

void Wnd::RouteMouse(UINT message, QMouseEvent* e) {
    NoteInput(e->buttons(), e->modifiers());
    const QPoint global = e->globalPosition().toPoint();
    gui::NoteCursorPos(global);
    // A running drag takes every mouse event. The first one without the left button ends it, and
    // that event is not passed on, so the window gets no WM_LBUTTONUP for the drag.
    if (g_ncDrag.window) {
        QPointer<Wnd> w = g_ncDrag.window.data();
        if (!(e->buttons() & Qt::LeftButton)) {
            EndNcDrag();
            return;
        }
        // With the drag begun at (100, 100) and the pointer now at (130, 90), d is (30, -10), and
        // a window that stood at (200, 200) is proposed (230, 190).
        const QPoint d = global - g_ncDrag.start;
        const QRect g = g_ncDrag.geometry;
        if (g_ncDrag.hit == HTCAPTION) {
            // The window may change where it goes (keep to an edge, stay on
            // the screen) before it moves.
            RECT proposed = {g.x() + d.x(), g.y() + d.y(), g.x() + d.x() + g.width(),
                             g.y() + d.y() + g.height()};
            w->SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
            // The WM_MOVING handler may have deleted the window.
            if (w) {
                w->MoveWindow(proposed.left, proposed.top, proposed.Width(), proposed.Height(),
                              false);
            }
        } else {
            // The top left corner stays, and the size does not go below one pixel each way.
            w->MoveWindow(g.x(), g.y(), std::max(1, g.width() + d.x()),
                          std::max(1, g.height() + d.y()));
        }
        return;
    }
    // A QPointer, because the WM_SETCURSOR handler below may delete the window before its mouse
    // message is sent.
    QPointer<Wnd> target = g_capture ? g_capture.data() : this;
    // Worked out from the screen point, as the event's own position belongs to this widget and not
    // to the one with the capture.
    const QPoint local = target->mapFromGlobal(global);
    const WPARAM flags = MouseFlags(e->buttons(), e->modifiers());
    if (message == WM_MOUSEMOVE) {
        g_mouse = target.data();
        // While the mouse is captured, the cursor is left as the capturing window set it.
        if (!g_capture) {
            target->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(target->m_hwnd),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
    }
    // A window whose class does not ask for double clicks takes the second
    // quick press as a press, so that no click is lost.
    if (target && message == WM_LBUTTONDBLCLK && (target->m_classStyle & CS_DBLCLKS) == 0) {
        message = WM_LBUTTONDOWN;
    }
    if (target) {
        target->SendMessage(message, flags, MAKELPARAM(local.x(), local.y()));
    }
}

void Wnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        RouteMouse(WM_LBUTTONDOWN, e);
    } else if (e->button() == Qt::RightButton) {
        RouteMouse(WM_RBUTTONDOWN, e);
    }
}

void Wnd::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        RouteMouse(WM_LBUTTONUP, e);
    } else if (e->button() == Qt::RightButton) {
        RouteMouse(WM_RBUTTONUP, e);
    }
}

void Wnd::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        RouteMouse(WM_LBUTTONDBLCLK, e);
    } else if (e->button() == Qt::RightButton) {
        // A second quick right press is sent as an ordinary press.
        RouteMouse(WM_RBUTTONDOWN, e);
    }
}

void Wnd::mouseMoveEvent(QMouseEvent* e) {
    RouteMouse(WM_MOUSEMOVE, e);
}

void Wnd::wheelEvent(QWheelEvent* e) {
    NoteInput(e->buttons(), e->modifiers());
    // The wheel goes to the window with the keyboard focus, as on the system.
    Wnd* target = g_focus ? g_focus.data() : this;
    const QPoint g = e->globalPosition().toPoint();
    const short delta = static_cast<short>(e->angleDelta().y());
    target->SendMessage(WM_MOUSEWHEEL,
                        MAKELONG(static_cast<WORD>(MouseFlags(e->buttons(), e->modifiers())),
                                 static_cast<WORD>(delta)),
                        MAKELPARAM(g.x(), g.y()));
    e->accept();
}

void Wnd::keyPressEvent(QKeyEvent* e) {
    const int vk = gui::VkFromQtKey(e->key());
    gui::SetKeyDown(VK_SHIFT, e->modifiers() & Qt::ShiftModifier);
    gui::SetKeyDown(VK_CONTROL, e->modifiers() & Qt::ControlModifier);
    gui::SetKeyDown(VK_MENU, e->modifiers() & Qt::AltModifier);
    if (vk) {
        gui::SetKeyDown(vk, true);
    }
    e->accept();
    // Each of the handlers called below may delete this window, so self is checked before every
    // further send.
    QPointer<Wnd> self = this;
    // A key that an ancestor used sends neither WM_KEYDOWN nor WM_CHAR.
    if (vk && OfferKeyToAncestors(WM_KEYDOWN, vk)) {
        return;
    }
    if (vk && self) {
        // The low word is the repeat count. 0x4000 in the high word is bit 30 of lParam, the
        // system's mark that the key was already down.
        SendMessage(WM_KEYDOWN, vk, MAKELPARAM(1, e->isAutoRepeat() ? 0x4000 : 0));
    }
    const QString text = e->text();
    // Qt gives the Delete key this text, but the system sends no WM_CHAR for that key.
    if (self && !text.isEmpty() && text != QStringLiteral("\x7f")) {
        // One WM_CHAR goes out for each byte of the converted text, so a character of two bytes
        // comes as two messages.
        for (unsigned char c : FromQString(text)) {
            if (!self) {
                break;
            }
            SendMessage(WM_CHAR, c, MAKELPARAM(1, 0));
        }
    }
}

void Wnd::keyReleaseEvent(QKeyEvent* e) {
    const int vk = gui::VkFromQtKey(e->key());
    if (vk) {
        gui::SetKeyDown(vk, false);
        if (!OfferKeyToAncestors(WM_KEYUP, vk)) {
            // 0xC000 sets bits 30 and 31 of lParam: the key was down and is now going up.
            SendMessage(WM_KEYUP, vk, MAKELPARAM(1, 0xC000));
        }
    }
    e->accept();
}

void Wnd::closeEvent(QCloseEvent* e) {
    // An accepted close would make Qt hide the window behind the program's back. The window goes
    // only when the handling of WM_CLOSE calls DestroyWindow.
    e->ignore();
    // The window manager's close (its button, Alt+F4) is the system menu's
    // close command, which a window may refuse.
    if (m_hwnd) {
        SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void Wnd::showEvent(QShowEvent* e) {
    // The native windows may not exist yet in Create, so the tie to the owner is made when the
    // window is shown.
    if (m_owner && windowHandle() && m_owner->window()->windowHandle()) {
        windowHandle()->setTransientParent(m_owner->window()->windowHandle());
    }
    // A spontaneous show comes from the window system, as after minimizing, and m_buffer still
    // holds the picture then.
    if (!e->spontaneous()) {
        Invalidate(true);
    }
}

void Wnd::dragEnterEvent(QDragEnterEvent* e) {
    if (m_dropFiles && e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
    }
}

void Wnd::dropEvent(QDropEvent* e) {
    if (!m_dropFiles || !e->mimeData()->hasUrls()) {
        return;
    }
    DropFiles drop;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile()) {
            drop.files.push_back(FromQString(url.toLocalFile()));
        }
    }
    drop.point = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    e->acceptProposedAction();
    // Links that are not local files were left out; when nothing remains, no message is sent.
    if (!drop.files.empty()) {
        SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop));
    }
}

// ---- drawing ----

void Wnd::SyncBuffer() {
    // At least one pixel each way, since a QImage of no size is null and cannot be painted on.
    const QSize s(std::max(1, width()), std::max(1, height()));
    if (m_buffer.size() == s) {
        return;
    }
    QImage next(s, QImage::Format_RGB32);
    next.fill(ToColor(m_background));
    if (!m_buffer.isNull()) {
        QPainter p(&next);
        // The old picture stays at the top left. Growing from 100 to 120 pixels in width leaves 20
        // columns of background at the right until the next paint.
        p.drawImage(0, 0, m_buffer);
    }
    m_buffer = std::move(next);
}

Dc* Wnd::GetDC() {
    return new ClientDc(this);
}

// Every Dc from GetDC must come back here, as it was made with new.
int Wnd::ReleaseDC(Dc* dc) {
    delete dc;
    return 1;
}

void Wnd::Invalidate(bool erase) {
    InvalidateRect(nullptr, erase);
}

void Wnd::InvalidateRect(const RECT* r, bool erase) {
    if (!m_hwnd) {
        return;
    }
    const QRect all(0, 0, width(), height());
    // Cut to the client area: a rectangle wholly outside adds nothing, and SchedulePaint then has
    // no paint to queue.
    m_invalid += r ? QRect(r->left, r->top, r->Width(), r->Height()) & all : all;
    // Once one invalidation asked for erasing, a later one without it does not take that back.
    m_erase = m_erase || erase;
    SchedulePaint();
}

void Wnd::InvalidateRgn(const Rgn* rgn, bool erase) {
    if (!rgn) {
        Invalidate(erase);
        return;
    }
    if (!m_hwnd) {
        return;
    }
    m_invalid += rgn->Region() & QRect(0, 0, width(), height());
    m_erase = m_erase || erase;
    SchedulePaint();
}

void Wnd::ValidateRect(const RECT* r) {
    if (r) {
        m_invalid -= QRect(r->left, r->top, r->Width(), r->Height());
    } else {
        m_invalid = QRegion();
    }
}

// At most one paint event waits at a time, so invalidations made before the loop gets to it end in
// one WM_PAINT.
void Wnd::SchedulePaint() {
    if (!m_paintQueued && !m_invalid.isEmpty()) {
        m_paintQueued = true;
        QCoreApplication::postEvent(this, new QEvent(kPaintEvent), kPaintPriority);
    }
}

// Paints now. A paint event still queued later finds the region empty and does nothing.
void Wnd::UpdateWindow() {
    DoPaint();
}

void Wnd::DoPaint() {
    if (!m_hwnd || m_invalid.isEmpty() || !isVisible()) {
        return;
    }
    SendMessage(WM_PAINT);
    // Also covers a handler that made no PaintDc and so left the region untaken.
    m_invalid = QRegion();
    m_erase = false;
}

// Hands over the region and the erase flag and resets both, so a second call in the same paint
// gets an empty region.
QRegion Wnd::BeginPaintRegion(bool* erase) {
    QRegion r = m_invalid;
    *erase = m_erase;
    m_invalid = QRegion();
    m_erase = false;
    return r;
}

// Only copies the buffer and sends no WM_PAINT, so uncovering a window does not make the program
// draw again.
void Wnd::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    for (const QRect& r : e->region()) {
        p.drawImage(r.topLeft(), m_buffer, r);
    }
    if (m_style & WS_BORDER) {
        // The thin window frame, in the window-frame colour, over the
        // outermost pixels: the client area keeps the window's size.
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Climbs from Qt's innermost widget to the nearest Wnd with a handle, so a point on a control's
// inner Qt widget finds the control.
Wnd* Wnd::WindowFromPoint(POINT screenPt) {
    for (QWidget* w = QApplication::widgetAt(screenPt.x, screenPt.y); w; w = w->parentWidget()) {
        if (auto* wnd = dynamic_cast<Wnd*>(w); wnd && wnd->m_hwnd) {
            return wnd;
        }
    }
    return nullptr;
}

// Also nullptr when the active window is a plain Qt one.
Wnd* Wnd::GetActiveWindow() {
    return dynamic_cast<Wnd*>(QApplication::activeWindow());
}

Wnd* Wnd::SetActiveWindow() {
    Wnd* old = GetActiveWindow();
    Wnd* top = GetTopLevelParent();
    top->activateWindow();
    // The offscreen platform and some window managers activate later.
    QApplication::setActiveWindow(top);
    return old;
}
