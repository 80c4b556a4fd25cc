#pragma once
// The frame of the Sub Window (0x100, the single component window) and of
// the Recording Window (0x200, the dubbing window). The shell creates each
// once, on demand, and keeps it until the program ends. The frame's view,
// with the window's panels, comes with the component windows themselves;
// until then the frame has none.
#include <string>

#include "platform/gui/wnd.h"

class CDiscWinBase : public Wnd {
public:
    static constexpr int kSingleWindow = 0x100;
    static constexpr int kDubbingWindow = 0x200;

    // flags: 0x100 or 0x200 plus the view mode in the low nibble.
    explicit CDiscWinBase(int flags);
    ~CDiscWinBase() override;

    // An overlapped window owned by parent at the default place.
    bool CreateFrame(Wnd* parent, const std::string& title);
    int GetFlags() const { return m_flags; }

    // 1 when the frame has no view or its view was hidden by the window's own
    // close button, else 0.
    int IsViewHidden() const;
    void SetViewHidden(int flag) { m_viewHidden = flag; }

    // The window's own close button (also WM_COMMAND 19 on the frame): the
    // view is marked hidden and the frame hidden.
    static constexpr UINT kCmdCloseButton = 19;
    void OnCloseButton();

    // The frame's view; nullptr while it has none.
    Wnd* m_pView = nullptr;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_flags;
    int m_viewHidden = 0;
};
