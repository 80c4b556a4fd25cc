/*
 * Drives an X display as a user would and serves clipboard text to other clients, all over one
 * connection. Open comes first, since the other calls use its display pointer without a check.
 * Input calls flush at once, because Xlib buffers requests and a press could otherwise wait for a
 * later call. SetClipboard only claims the selection; the text leaves when Pump answers a request,
 * so pasting depends on Pump being run.
 */
#include "tools/soak_driver/x_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace soak {

XInput::~XInput() {
    if (m_dpy) {
        // Closing the connection also destroys the owner window, so that needs no call of its own.
        XCloseDisplay(m_dpy);
    }
}

bool XInput::Open(const std::string& display) {
    m_dpy = XOpenDisplay(display.c_str());
    if (!m_dpy) {
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Failure here leaves the display open for the destructor to close.
    if (!XTestQueryExtension(m_dpy, &event, &error, &major, &minor)) {
        return false;
    }
    m_width = DisplayWidth(m_dpy, DefaultScreen(m_dpy));
    m_height = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
    // A selection needs a window as its owner; this 1x1 one is never mapped.
    m_owner = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, 0, 0);
    return true;
}

void XInput::Move(int x, int y) {
    // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay
    // in milliseconds, and CurrentTime is 0, so they act at once.
    XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
    XFlush(m_dpy);
}

void XInput::Button(int button, bool down) {
    XTestFakeButtonEvent(m_dpy, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(m_dpy);
}

bool XInput::Key(const std::string& keysym, bool down) {
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol) {
        return false;
    }
    // Only the key is looked up, not the modifiers: "A" and "a" usually share a keycode, so the
    // caller must hold Shift itself.
    const KeyCode code = XKeysymToKeycode(m_dpy, sym);
    if (code == 0) {
        return false;
    }
    XTestFakeKeyEvent(m_dpy, code, down ? True : False, CurrentTime);
    XFlush(m_dpy);
    return true;
}

void XInput::SetClipboard(const std::string& utf8) {
    m_clip = utf8;
    XSetSelectionOwner(m_dpy, XInternAtom(m_dpy, "CLIPBOARD", False), m_owner, CurrentTime);
    XFlush(m_dpy);
}

void XInput::Pump() {
    // XPending does not block, so Pump returns as soon as the queue is empty.
    while (XPending(m_dpy) > 0) {
        XEvent e;
        XNextEvent(m_dpy, &e);
        if (e.type != SelectionRequest) {
            continue;
        }
        const XSelectionRequestEvent& r = e.xselectionrequest;
        const Atom targets = XInternAtom(m_dpy, "TARGETS", False);
        const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        const Atom text = XInternAtom(m_dpy, "TEXT", False);
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.requestor = r.requestor;
        answer.selection = r.selection;
        answer.target = r.target;
        answer.time = r.time;
        // Old clients may send no property; the convention is then to use the target's atom as the
        // property name.
        answer.property = r.property == None ? r.target : r.property;
        if (r.target == targets) {
            // Format 32 data is passed to Xlib as an array of longs, which is what Atom is, even
            // where a long has 64 bits.
            Atom offered[] = {targets, utf8, XA_STRING, text};
            XChangeProperty(m_dpy, r.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 4);
        } else if (r.target == utf8 || r.target == XA_STRING || r.target == text) {
            XChangeProperty(m_dpy, r.requestor, answer.property, r.target == text ? utf8 : r.target,
                            8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_clip.data()),
                            static_cast<int>(m_clip.size()));
        } else {
            // A notify with property None tells the requestor that the conversion was refused, so
            // it does not wait for it.
            answer.property = None;
        }
        // Sent after the property is written, because the requestor reads it on this event. With
        // an empty mask the event goes to the client that created the window.
        XSendEvent(m_dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
        XFlush(m_dpy);
    }
}

void XInput::Held(std::vector<std::string>& keys, std::vector<int>& buttons) {
    char map[32] = {};
    XQueryKeymap(m_dpy, map);
    // X keycodes start at 8. The map has one bit per code: code 38 is byte 4, bit 6.
    for (int code = 8; code < 256; ++code) {
        if ((map[code / 8] >> (code % 8)) & 1) {
            // Group 0, level 0 gives the unshifted name, whatever modifiers are down. Names are
            // added to the caller's vectors, which are not cleared first.
            const KeySym sym = XkbKeycodeToKeysym(m_dpy, static_cast<KeyCode>(code), 0, 0);
            if (const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym)) {
                keys.push_back(name);
            }
        }
    }
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &x, &y, &mask)) {
        const unsigned masks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
        for (int b = 1; b <= 5; ++b) {
            if (mask & masks[b - 1]) {
                buttons.push_back(b);
            }
        }
    }
}

bool XInput::Pointer(int& x, int& y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &x, &y, &wx, &wy, &mask) !=
           0;
}

unsigned long XInput::FocusTop() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    const Window rootWindow = DefaultRootWindow(m_dpy);
    // The root as the focus (where it reverts when a focused window goes)
    // sends the keys to the window under the pointer, as PointerRoot does.
    if (focus == None) {
        return 0;
    }
    if (focus == PointerRoot || focus == rootWindow) {
        return kPointerRoot;
    }
    // Up to the root's child that holds it: the top-level window.
    for (int depth = 0; depth < 32 && focus != rootWindow; ++depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, focus, &root, &parent, &children, &count)) {
            return 0;
        }
        if (children) {
            XFree(children);
        }
        if (parent == rootWindow) {
            return focus;
        }
        focus = parent;
    }
    return 0;
}

std::map<unsigned long, int> XInput::Stacking() {
    std::map<unsigned long, int> z;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            // XQueryTree lists children from bottom to top, so the index is the height in the
            // stack. A failed query leaves the map empty.
            z[children[i]] = static_cast<int>(i);
        }
        if (children) {
            XFree(children);
        }
    }
    return z;
}

}  // namespace soak
