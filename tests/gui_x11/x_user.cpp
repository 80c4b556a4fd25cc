/*
 * Plays a user's mouse and keyboard on an X server through an X connection of its own. Clicks and
 * keys are faked XTEST events, and each action ends in XSync, so the server has taken them when
 * the call returns.
 */
#include "tests/gui_x11/x_user.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xtest {
namespace {
Display* Dpy(void* d) {
    return static_cast<Display*>(d);
}
}  // namespace

XUser::XUser(const std::string& display) : m_dpy(XOpenDisplay(display.c_str())) {}

XUser::~XUser() {
    if (m_dpy) {
        XCloseDisplay(Dpy(m_dpy));
    }
}

bool XUser::Ready() const {
    int event = 0, error = 0, major = 0, minor = 0;
    // The null check comes first because the query needs an open display; Click and Key rely on
    // the caller having asked.
    return m_dpy != nullptr && XTestQueryExtension(Dpy(m_dpy), &event, &error, &major, &minor);
}

void XUser::Click(POINT at) {
    Display* d = Dpy(m_dpy);
    XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

bool XUser::Key(const std::string& keysym) {
    Display* d = Dpy(m_dpy);
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // An unknown name and a symbol on no key both end as 0, and then no event is sent.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) {
        return false;
    }
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    return true;
}

}  // namespace xtest
