#pragma once
// The Timer Window frame: created once, on demand, and kept until the
// program ends. Its two program views and the timer unit's notifications
// come with the timer window itself; until then it shows an empty frame and
// leaves the notifications it is offered alone.
#include <string>

#include "platform/gui/wnd.h"

class CTimerWin : public Wnd {
public:
    CTimerWin();
    ~CTimerWin() override;

    // An overlapped window owned by parent at the default place.
    bool CreateFrame(Wnd* parent, const std::string& title);
    void CreateViews();
    // Offered every device notification while the window exists.
    void OnDeviceNotify(WPARAM wParam, LPARAM lParam);
    int NotificationsSeen() const { return m_seen; }

private:
    int m_seen = 0;
};
