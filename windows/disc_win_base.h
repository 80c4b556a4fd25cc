#pragma once
// The frame of the Sub Window (0x100, the single component window) and of
// the Recording Window (0x200, the dubbing window): a bare popup shaped as a
// rounded rectangle, with the stored rectangle and the size rules of its
// type, holding one view that fills it and gets the frame's close, size and
// show events. The shell creates each once, on demand, and keeps it until
// the program ends; closing the window only hides it.
#include <string>

#include "platform/gui/rgn.h"
#include "platform/gui/wnd.h"

class CDiscWin;

class CDiscWinBase : public Wnd {
public:
    static constexpr int kSingleWindow = 0x100;
    static constexpr int kDubbingWindow = 0x200;
    // The corner ellipse of the window's shape.
    static constexpr int kCornerEllipse = 15;
    // Heights from 1 to this are refused.
    static constexpr int kRefusedHeight = 30;

    CDiscWinBase();
    // flags: 0x100 or 0x200 plus the view mode in the low nibble.
    explicit CDiscWinBase(int flags);
    ~CDiscWinBase() override;

    // A popup owned by parent at the stored rectangle of its type, after
    // the size rules; it makes and binds its view and shows itself.
    bool CreateFrame(Wnd* parent, const std::string& title);
    // The rectangle a frame of these flags opens at.
    static RECT PreCreateRect(int flags);
    int GetFlags() const { return m_flags; }

    // 1 when the frame has no view, else the view's hidden flag.
    int IsViewHidden() const;
    // The caller makes sure the frame has a view.
    void SetViewHidden(int hidden);

    // WM_COMMAND 19 on the frame, and the system menu's Close: the view's
    // close button (hides the window).
    static constexpr UINT kCmdCloseButton = 19;
    void OnCloseButton();

    // The frame's view; null until it is made, or when it could not be.
    CDiscWin* m_pView = nullptr;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnShowWindow(bool show, UINT status) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The Recording Window's view with both its sides.
    int CreateDubbingView();
    // false refuses the change.
    bool AcceptsPlacement(const WINDOWPOS& pos) const;

private:
    int m_flags;
    Rgn m_region;
};
