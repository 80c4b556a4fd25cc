#pragma once
// The Timer Window frame: created once, on demand, and kept until the
// program ends. Its two program views come with the timer window itself;
// until then it shows an empty frame, and of the notifications it is offered
// it takes the timer unit's and drops their stored payloads, so that the
// link's store does not fill.
#include <string>

#include "platform/gui/wnd.h"

class CommDriver;

class CTimerWin : public Wnd {
public:
    CTimerWin();
    ~CTimerWin() override;

    // An overlapped window owned by parent at the default place.
    bool CreateFrame(Wnd* parent, const std::string& title);
    void CreateViews();
    // The link whose stored payloads the window fetches; nullptr without one.
    void SetDriver(CommDriver* driver) { m_pDriver = driver; }
    // Offered every device notification while the window exists.
    void OnDeviceNotify(WPARAM wParam, LPARAM lParam);
    // The notifications offered so far.
    int NotificationsSeen() const { return m_seen; }

    // A report of the timer unit (reply address 0xC2, bit 0x08 ignored)
    // whose payload waits in the link's store: all but the program-mask
    // report, which carries its data in lParam.
    static bool IsStoredTimerReport(WPARAM wParam);

private:
    CommDriver* m_pDriver = nullptr;
    int m_seen = 0;
};
