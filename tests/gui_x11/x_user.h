#pragma once
// A user's pointer and keyboard through an X server's XTEST extension, as
// the soak sends them.
#include <string>

#include "platform/gui/geometry.h"

namespace xtest {

class XUser {
public:
    explicit XUser(const std::string& display);
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;
    // The display is open and has XTEST.
    bool Ready() const;
    // A press and release of the left button at a point of the screen.
    void Click(POINT at);
    // A press and release of the key of an X key name ("x", "Escape").
    bool Key(const std::string& keysym);

private:
    void* m_dpy = nullptr;
};

}  // namespace xtest
