// The component window view's mouse: the hit test and the area handlers,
// the splitter, the size grip, the close button, the window's move, the
// cursors and the commands that reach the view.
#include <QPointer>

#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "ui/ui_app.h"
#include "ui/frame_animation.h"
#include "ui/item_pane.h"
#include "ui/list_pane.h"
#include "ui/track_list_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"
#include "windows/tuner_disc_panel.h"
#include "windows/tuner_panel.h"

namespace {

// HitTest ORs the display panel's own hit code onto kAreaDisplay, so a display area is recognised
// by that bit and not by comparison. The sign is tested first because a negative code such as -1
// has every bit set and would pass the mask.
bool IsDisplayArea(int area) {
    return area >= 0 && (area & CDiscWin::kAreaDisplay) != 0;
}

}  // namespace

// Any one of the three states being nonzero locks the mouse. The handlers then drop their event
// and UpdateCursor shows the wait cursor.
bool CDiscWin::IsInputLocked() const {
    return m_busy != 0 || m_pasting != 0 || m_savingTitle != 0;
}

// The band straddles the source column's right edge, with the left end included and the right end
// not: an edge at 200 and a half width of 3 would take x from 197 to 202. Without a source panel
// there is no splitter.
bool CDiscWin::InSplitter(POINT pt) const {
    if (!m_source) {
        return false;
    }
    const RECT& column = m_source->GetRect();
    return pt.x >= column.right - kSplitterHalf && pt.x < column.right + kSplitterHalf &&
           pt.y >= column.top && pt.y < column.bottom;
}

// The grip is a square in the client area's bottom right corner. In a client area of 400 by 300, a
// square of 16 would cover x 384 to 399 and y 284 to 299.
bool CDiscWin::InGrip(POINT pt) const {
    const RECT client = GetClientRect();
    return pt.x >= client.right - kGripSquare && pt.x < client.right &&
           pt.y >= client.bottom - kGripSquare && pt.y < client.bottom;
}

// The order of the tests decides where areas meet: buttons first, then the source panel, then the
// display. The source panel is asked in screen coordinates and the others in client coordinates,
// so both forms of the point are kept. A missing source or display panel gives kAreaNone; a point
// on none of the areas gives kAreaElsewhere.
int CDiscWin::HitTest(POINT pt) {
    if (!m_source) {
        return kAreaNone;
    }
    const bool tuner = IsTunerView();
    CDiscPanel* display = tuner ? m_tunerDisplay.get() : m_display.get();
    if (display == nullptr) {
        return kAreaNone;
    }
    POINT screen = pt;
    ClientToScreen(&screen);
    // In this view outside mode 2 just the source panel is tested, so a press anywhere else comes
    // back as kAreaElsewhere and ClickComponent looks at m_sideRect for it.
    if (m_viewCode == kViewCodeOther && GetViewMode() != 2) {
        return m_source->HitTest(screen) ? kAreaSource : kAreaElsewhere;
    }
    if (tuner ? (m_tunerPanel && m_tunerPanel->HitTest(pt) != 0)
              : (m_transport && m_transport->HitTest(pt) != 0)) {
        return kAreaButton;
    }
    if (m_source->HitTest(screen)) {
        return kAreaSource;
    }
    if (!PtInRect(display->GetDisplayArea(), pt)) {
        return kAreaElsewhere;
    }
    return kAreaDisplay | display->HitTest(pt.x, pt.y);
}

// The result tells OnLButtonDown what to do next: -1 or a panel's area ends the press there, while
// another area lets it start a window move. A nonzero suppress keeps the press from the source and
// display areas, but the buttons still get it.
int CDiscWin::ClickComponent(UINT flags, POINT pt, int area, int suppress) {
    PanelCall call(this);
    if (area == kAreaSource) {
        if (suppress != 0) {
            return -1;
        }
        // The window itself can go away while the panel handles the press, so the guard is tested
        // before m_transport is read again.
        QPointer<CDiscWin> self(this);
        if (m_source) {
            m_source->OnLButtonDown(flags, pt);
        }
        // The source panel's handler may have pumped a hint that rebuilt
        // the panels.
        if (self && m_transport) {
            m_transport->OnLButtonDown(flags, pt);
        }
        return area;
    }
    if (IsDisplayArea(area)) {
        if (suppress != 0) {
            return -1;
        }
        if (m_viewCode != kViewCodeOther && m_display) {
            m_display->OnLButtonDown(flags, pt.x, pt.y);
        }
        return area;
    }
    if (area == kAreaButton) {
        if (m_transport) {
            m_transport->OnLButtonDown(flags, pt);
        }
        return area;
    }
    // A press beside the panels either goes to the input picture, where -1 stops the window move
    // if the picture took it, or clears the list selection. In the second case the area is
    // returned unchanged, so the move can still follow.
    if (PtInRect(m_sideRect, pt)) {
        if (m_viewCode == kViewCodeOther) {
            if (m_display && m_display->OnInputPictureClick(flags, pt)) {
                return -1;
            }
        } else {
            ClearListSelection();
        }
    }
    return area;
}

// Same contract as ClickComponent, which also takes the source area here. The display and button
// presses go to the tuner's own panels.
int CDiscWin::ClickTuner(UINT flags, POINT pt, int area, int suppress) {
    if (area == kAreaSource) {
        return ClickComponent(flags, pt, area, suppress);
    }
    PanelCall call(this);
    QPointer<CDiscWin> self(this);
    if (IsDisplayArea(area)) {
        if (suppress != 0) {
            return -1;
        }
        if (m_tunerDisplay) {
            m_tunerDisplay->OnLButtonDown(flags, pt.x, pt.y);
        }
        return area;
    }
    // A press on the buttons drops the preset selection first. That call may end the window, hence
    // the guard before m_tunerPanel is read.
    if (area == kAreaButton) {
        if (m_tunerDisplay) {
            m_tunerDisplay->ResetPresetSelection();
        }
        if (self && m_tunerPanel) {
            m_tunerPanel->OnLButtonDown(flags, pt.x, pt.y);
        }
        return area;
    }
    if (PtInRect(m_sideRect, pt) && m_tunerDisplay) {
        m_tunerDisplay->ResetPresetSelection();
    }
    return area;
}

// Source and button presses are shared with ClickComponent. Display presses are not, because
// ClickComponent withholds them under kViewCodeOther, while in mode 2 the display panel takes them
// whatever the view code.
int CDiscWin::ClickDiscLibrary(UINT flags, POINT pt, int area, int suppress) {
    PanelCall call(this);
    if (area == kAreaSource || area == kAreaButton) {
        return ClickComponent(flags, pt, area, suppress);
    }
    if (IsDisplayArea(area)) {
        if (suppress != 0) {
            return -1;
        }
        if (m_display) {
            m_display->OnLButtonDown(flags, pt.x, pt.y);
        }
        return area;
    }
    if (PtInRect(m_sideRect, pt)) {
        ClearListSelection();
    }
    return area;
}

// The point is a copy, so turning it into screen coordinates, which non-client messages carry,
// leaves the caller's client point alone. The message is posted and reaches the frame after the
// current handler has returned.
void CDiscWin::PostToFrame(UINT message, int hit, POINT pt) {
    Wnd* frame = GetParent();
    if (frame == nullptr) {
        return;
    }
    ClientToScreen(&pt);
    frame->PostMessage(message, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y));
}

void CDiscWin::OnLButtonDown(UINT flags, POINT pt) {
    if (m_inputEnabled == 0 || IsListBusy() || IsInputLocked()) {
        return;
    }
    // The splitter, grip and close button are tested before HitTest because they can overlap panel
    // areas: the left half of the splitter band lies inside the source column, which would
    // otherwise take the press.
    if (InSplitter(pt)) {
        TrackSplitter(pt);
        return;
    }
    if (InGrip(pt)) {
        // Reporting a hit on the frame's bottom right corner makes the system start its own
        // resize.
        PostToFrame(WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, pt);
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    if (PtInRect(m_closeRect, pt)) {
        TrackCloseButton();
        return;
    }
    const int area = HitTest(pt);
    if (area < 0) {
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    QPointer<CDiscWin> self(this);
    int result = 0;
    if (GetViewMode() == 2) {
        result = ClickDiscLibrary(flags, pt, area, 0);
    } else if (m_viewCode == kViewCodeTuner) {
        result = ClickTuner(flags, pt, area, 0);
    } else {
        result = ClickComponent(flags, pt, area, 0);
    }
    if (!self) {
        return;
    }
    // Presses that belong to a panel, and those answered with -1, stop here. What remains, such as
    // kAreaElsewhere, is passed to the frame as a caption hit, so the window can be dragged by its
    // free surface.
    if (result < 0 || result == kAreaSource || IsDisplayArea(result) || result == kAreaButton) {
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    PostToFrame(WM_NCLBUTTONDOWN, HTCAPTION, pt);
}

// The cursor state is set before tracking so that UpdateCursor shows the splitter shape; the next
// OnMouseMove sets it anew. The window may be gone when Track returns, so the guard comes before
// MoveSplitter.
void CDiscWin::TrackSplitter(POINT pt) {
    m_cursorState = kCursorSplitter;
    UpdateCursor();
    m_splitterTracker.Init(this, m_kind, m_flags);
    QPointer<CDiscWin> self(this);
    const int moved = m_splitterTracker.Track(pt);
    if (!self) {
        return;
    }
    MoveSplitter(moved);
}

// Follows the button from press to release in a message loop of its own. The button is drawn
// pressed while the cursor is over it and redrawn just when that changes. Sliding off draws it
// raised, and a release out there posts nothing; sliding back before the release still closes.
void CDiscWin::TrackCloseButton() {
    auto draw = [this](int pressed) {
        Dc* dc = GetDC();
        m_closeButton.SetPressed(dc, pressed);
        m_closeButton.Draw(dc);
        ReleaseDC(dc);
    };
    draw(1);
    QPointer<CDiscWin> self(this);
    CUiApp* app = GetUiApp();
    bool over = true;
    auto cursorOver = [this] {
        POINT p;
        gui::GetCursorPos(&p);
        ScreenToClient(&p);
        return PtInRect(m_closeRect, p);
    };
    while (app != nullptr && app->PumpMessageWhileLButtonDown()) {
        // A pumped message can destroy the window, so this test must come before cursorOver reads
        // m_closeRect.
        if (!self) {
            return;
        }
        const bool now = cursorOver();
        if (now != over) {
            over = now;
            draw(over ? 1 : 0);
        }
    }
    if (!self) {
        return;
    }
    draw(0);
    if (cursorOver()) {
        // Posted, not called, so the close runs from OnCommand once this handler has unwound.
        PostMessage(WM_COMMAND, kCmdClose, 0);
    }
}

void CDiscWin::OnLButtonUp(UINT flags, POINT pt) {
    if (IsListBusy() || IsInputLocked()) {
        return;
    }
    {
        // The braces end this PanelCall before the capture is released and the base handler runs.
        PanelCall call(this);
        // In mode 2 the release goes to m_display even when the view code is the tuner's; the
        // tuner display gets it in the other modes.
        if (m_viewCode == kViewCodeTuner && GetViewMode() != 2) {
            if (m_tunerDisplay) {
                m_tunerDisplay->OnLButtonUp(flags, pt.x, pt.y);
            }
        } else if ((m_viewCode != kViewCodeOther || GetViewMode() == 2) && m_display) {
            m_display->OnLButtonUp(flags, pt.x, pt.y);
        }
    }
    // A capture held by another window is left alone.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    Wnd::OnLButtonUp(flags, pt);
}

void CDiscWin::OnMouseMove(UINT flags, POINT pt) {
    if (IsListBusy() || IsInputLocked()) {
        return;
    }
    {
        PanelCall call(this);
        POINT screen = pt;
        ClientToScreen(&screen);
        // Off the source panel its OnMouseMove is not called, so a repeat button still in a
        // nonzero state is put back to 0 from here.
        if (m_source && m_source->HitTest(screen)) {
            m_source->OnMouseMove(flags, pt);
        } else if (m_source && m_source->GetRepeatButtonState() != 0) {
            m_source->SetRepeatButtonState(0);
        }
        if (m_kind != 2 && m_display) {
            m_display->OnMouseMove(flags, pt.x, pt.y);
        }
    }
    // The grip sets its cursor directly and leaves m_cursorState as it was. Elsewhere the state is
    // recomputed on each move, which also ends the shape left by TrackSplitter.
    if (InGrip(pt)) {
        gui::SetCursor(m_sizeCursor);
    } else {
        m_cursorState = InSplitter(pt) ? kCursorSplitter : kCursorArrow;
        UpdateCursor();
    }
    RefreshWindowRect();
    Wnd::OnMouseMove(flags, pt);
}

void CDiscWin::UpdateCursor() {
    if (IsListBusy() || IsInputLocked()) {
        gui::SetCursor(m_waitCursor);
        return;
    }
    // The state indexes m_dragCursors, so anything outside 0 to 3 falls back to the arrow.
    if (m_cursorState >= 0 && m_cursorState < 4) {
        gui::SetCursor(m_dragCursors[m_cursorState]);
    } else {
        gui::SetCursor(m_arrowCursor);
    }
}

// Returning true keeps the default handling from replacing the cursor. The base class decides just
// when input is free, the state is the arrow and the point is off the grip; a busy or locked
// window reaches UpdateCursor and gets the wait cursor.
bool CDiscWin::OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) {
    POINT pt;
    gui::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (!IsListBusy() && !IsInputLocked() && InGrip(pt)) {
        gui::SetCursor(m_sizeCursor);
        return true;
    }
    if (!IsListBusy() && !IsInputLocked() && m_cursorState == kCursorArrow) {
        return Wnd::OnSetCursor(wnd, hitTest, message);
    }
    UpdateCursor();
    return true;
}

bool CDiscWin::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kCmdClose:
            OnCloseButton();
            return true;
        case kCmdCopy:
        case kCmdPaste:
        case kCmdCut: {
            // The keys of the in-place title editors.
            static constexpr UINT kMessages[] = {WM_COPY, WM_PASTE, WM_CUT};
            if (Wnd* focus = GetFocus()) {
                // The message is found by the distance from kCmdCopy, 0 for WM_COPY up to 2 for
                // WM_CUT, so the three command ids must stay consecutive in the order copy, paste,
                // cut.
                focus->SendMessage(kMessages[LOWORD(wParam) - kCmdCopy]);
            }
            return true;
        }
        default:
            if (OnMenuCommand(LOWORD(wParam))) {
                return true;
            }
            return Wnd::OnCommand(wParam, lParam);
    }
}

void CDiscWin::OnLButtonDblClk(UINT flags, POINT pt) {
    if (m_inputEnabled == 0 || IsListBusy() || IsInputLocked()) {
        return;
    }
    // The buttons know no double click: a quick second press is a press.
    if (HitTest(pt) == kAreaButton) {
        OnLButtonDown(flags, pt);
        return;
    }
    PanelCall call(this);
    const bool library = GetViewMode() == 2;
    const bool windowed = IsWindowedKind(m_kind);
    POINT screen = pt;
    ClientToScreen(&screen);
    if (m_display && !IsTunerView() && PtInRect(m_display->GetDisplayArea(), pt)) {
        if (windowed || library) {
            CListPane* list = library ? m_display->GetActiveList() : m_display->SelectActiveList();
            if (list != nullptr) {
                list->OnLButtonDblClk(flags, pt.x, pt.y);
            }
        }
    } else if (m_tunerDisplay && IsTunerView() && PtInRect(m_tunerDisplay->GetDisplayArea(), pt)) {
        m_tunerDisplay->RelayClick(flags, pt.x, pt.y);
    } else if (m_source && m_source->HitTest(screen)) {
        // In mode 0 the source list gets the double click just for a windowed kind; in modes 1 and
        // 2 it gets it for any kind.
        if (GetViewMode() != 0 || windowed) {
            if (CItemPane* list = m_source->GetShownList()) {
                list->OnLButtonDblClk(flags, pt.x, pt.y);
            }
        }
    }
    Wnd::OnLButtonDblClk(flags, pt);
}

// The wheel goes to the list under the cursor, not to the one with the focus. While input is
// locked the event is swallowed by returning true.
bool CDiscWin::OnMouseWheel(UINT flags, short delta, POINT screenPt) {
    if (IsInputLocked()) {
        return true;
    }
    PanelCall call(this);
    POINT pt = screenPt;
    ScreenToClient(&pt);
    // The strip at the right edge is left out. With a right edge of 300 and a strip of 15, x 284
    // is the last that counts, since PtInRect excludes the right edge.
    auto inside = [&pt](RECT r, int strip) {
        r.right -= strip;
        return PtInRect(r, pt);
    };
    if (IsTunerView()) {
        CListPane* presets = PresetList();
        RECT r{};
        if (presets != nullptr && inside(*presets->GetListRect(&r), 15)) {
            presets->OnMouseWheel(flags, delta, pt.x, pt.y);
        }
    } else if (m_display && m_display->GetTrackList() != nullptr) {
        CListPane* shown = m_display->GetActiveList();
        RECT r{};
        if (shown != nullptr && inside(*shown->GetListRect(&r), 15)) {
            // The Disc Library's panel passes it to its shown list the same way.
            shown->OnMouseWheel(flags, delta, pt.x, pt.y);
        }
    }
    if (CItemPane* list = m_source ? m_source->GetShownList() : nullptr) {
        if (inside(list->GetPaneRect(), 12)) {
            list->OnMouseWheel(flags, delta, pt.x, pt.y);
        }
    }
    // The base class gets the untouched screen point, not the converted one.
    return Wnd::OnMouseWheel(flags, delta, screenPt);
}

void CDiscWin::OnTimer(UINT_PTR id) {
    if (id == m_animationTimer && m_display) {
        if (CTrackListPane* list = m_display->GetTrackList()) {
            if (CFrameAnimation* animation = list->GetAnimation()) {
                PanelCall call(this);
                animation->OnTimer(id);
            }
        }
    }
    if (id == kTimerChangeAnimation) {
        // Killing the timer makes it fire once; StopChangeAnimation then runs a single time per
        // start.
        KillTimer(id);
        if (CComponentList* list = m_source ? m_source->GetComponentList() : nullptr) {
            PanelCall call(this);
            list->StopChangeAnimation();
        }
    } else if (m_source) {
        // The source lists' own timers (the turning icon's frames).
        PanelCall call(this);
        m_source->OnTimer(id);
    }
    Wnd::OnTimer(id);
}

LRESULT CDiscWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The low four bits of a WM_SYSCOMMAND parameter are used by the system and must be masked
    // off: 0xF063 still means SC_CLOSE, 0xF060.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        // A close of the view is the program's quit.
        if (CUiApp* app = GetUiApp()) {
            app->QuitProgram();
        }
        return 0;
    }
    if (message == WM_NOTIFY && lParam != 0) {
        auto* request = reinterpret_cast<ToolTipRequest*>(lParam);
        if (request->hdr.code == TTN_NEEDTEXT) {
            // The text is looked up in the fixed table, then in the transport panel, then in the
            // tuner panel, and the first match ends the search. The request counts as handled even
            // if none of them knows the tool.
            const UINT id = static_cast<UINT>(request->hdr.idFrom);
            static constexpr struct {
                UINT tool;
                UINT text;
            } kToolTexts[] = {{200, 61272}, {201, 61273}, {202, 61274}, {206, 61276}, {208, 2242}};
            for (const auto& t : kToolTexts) {
                if (t.tool == id) {
                    request->text = res::LoadString(t.text);
                    return 0;
                }
            }
            if (m_transport && m_transport->GetToolText(id, request->text)) {
                return 0;
            }
            if (m_tunerPanel) {
                m_tunerPanel->GetToolText(id, request->text);
            }
            return 0;
        }
    }
    return Wnd::WindowProc(message, wParam, lParam);
}
