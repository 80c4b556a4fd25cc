/*
 * Runs a window with two component sides: the source side inherited from CDiscWin and, right of
 * the middle, a target side that starts as the MD kind. CreatePanes builds the three target
 * panels, and until IsTargetComplete holds, layout and hints are turned away. Hints enter at
 * OnUpdate, which serves the target side first and passes system hints and those of other
 * components to the base class. Flags or a side number tell the shared methods which half is
 * meant. Many calls can delete the window, so a QPointer is tested before members are used again.
 * Clicks stay locked during a record start and an erase pause, until a hint or a timer ends the
 * wait.
 */
#include "windows/dubbing_win.h"

#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/tool_tip.h"
#include "ui/component_pane.h"
#include "ui/error_box.h"
#include "ui/frame_animation.h"
#include "ui/time_display.h"
#include "ui/item_pane.h"
#include "ui/track_list_pane.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/disc_list_pane.h"
#include "windows/disc_panel.h"
#include "windows/program_list_pane.h"
#include "windows/jacket_view.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"
#include "windows/window_rect.h"

namespace {

constexpr COLORREF kGrey = 0xCCCCCC;
constexpr UINT kFirstPaneId = 0xE900;
// The smallest widths of the target's source column and display. CheckSplitter measures against
// them and returns the shift needed to restore them.
constexpr int kTargetMinSource = 109;
constexpr int kTargetMinDisplay = 250;
// The target side starts this far right of the middle once laid out.
constexpr int kTargetStart = 29;
// Used by CreatePanes until the first Layout: in a client area 800 wide the target side starts at
// 419 here and at 429 after layout.
constexpr int kCreateTargetStart = 19;
// The animation strip: ten 50 x 62 frames every 200 ms.
constexpr int kAnimationStrip = 953;
constexpr int kAnimationMs = 200;
constexpr RECT kAnimationCell = {0, 0, 50, 62};
// The registration buttons that the divider's two parts frame.
constexpr int kUpperRegButton = 20;
constexpr int kLowerRegButton = 21;
// Tool ids of the target side.
constexpr UINT kTipTargetRepeat = 209;
constexpr UINT kTipTargetTextMode = 204;
constexpr UINT kTipTargetTimeMode = 207;
constexpr UINT kTipRecMode = 205;
// The bitmaps of the record-mode button by state, and unavailable.
constexpr int kRecButtonBitmaps[3] = {582, 621, 622};
constexpr int kRecButtonOff = 736;
// The close questions and the function-change message.
constexpr UINT kTextCloseRecording = 61328;
constexpr UINT kTextCancelRegistration = 61329;
constexpr UINT kTextFunctionChanged = 61279;

// Both dividers tile bitmap 566 down their length and differ only in the pieces set once at the
// top and the bottom. The row count given to Load has to match the table.
constexpr ImageSetRow kUpperDividerRows[3] = {
    {566, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileDown},
    {567, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kOnce},
    {944, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kOnce},
};
constexpr ImageSetRow kLowerDividerRows[3] = {
    {566, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileDown},
    {945, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kOnce},
    {569, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kOnce},
};
constexpr ImageSetRow kRecButtonRows[1] = {
    {582, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kOnce},
};

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// Without a document or a registration the answer is 0, so callers that test for a nonzero state
// treat that case as no registration.
int RegistrationState() {
    COrvalisDoc* doc = Document();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return reg != nullptr ? reg->GetState() : 0;
}

}  // namespace

CDubbingWin::CDubbingWin() {
    m_upperDivider.Load(this, m_upperCells, kUpperDividerRows, 3);
    m_lowerDivider.Load(this, m_lowerCells, kLowerDividerRows, 3);
    m_recButtonSet.Load(this, m_recButtonCell, kRecButtonRows, 1);
}

// Works in two stages: the frame and the panels are read for what has to be stored, and only then
// are the panels taken down. The name mode comes from the target's track list, so it must be
// written before m_targetDisplay is reset.
CDubbingWin::~CDubbingWin() {
    // The window's place and both sides' name modes are what a new window
    // opens with.
    if (Wnd* frame = GetParent()) {
        frame->GetWindowRect(&m_windowRect);
    }
    // An empty rectangle is not written, so the place stored earlier stays valid. If the frame is
    // already gone, m_windowRect still holds what CreatePanes or Layout last read.
    if (!IsRectEmpty(m_windowRect)) {
        WriteWindowRect(kDubbingWindow, m_windowRect);
    }
    if (!CComponentPane::IsDiscOrFileKind(m_kind)) {
        WriteViewMode(kDubbingSource, 0x40000);
    }
    if (m_targetDisplay) {
        if (CTrackListPane* list = m_targetDisplay->GetTrackList()) {
            // Stored under m_targetFlags, the same key CreatePanes reads it back with.
            WriteViewMode(m_targetFlags, list->GetNameMode());
        }
    }
    // Stopped here directly and not through StopAnimation, which would also redraw the divider of
    // a window that is going away.
    if (m_animation) {
        m_animation->Stop();
        m_animation.reset();
    }
    if (m_targetTransport) {
        m_targetTransport->CleanUp();
    }
    m_targetTransport.reset();
    m_targetDisplay.reset();
    m_targetSource.reset();
    m_upperDivider.FreeBitmaps();
    m_lowerDivider.FreeBitmaps();
    m_recButtonSet.FreeBitmaps();
}

// The stored size, once the size rules have been applied, serves only as a fallback: a frame that
// already has a client area decides the view's size, and an empty one gives way to the stored
// width and height.
bool CDubbingWin::CreateView(Wnd* frame, int flags) {
    m_flags = flags;
    RECT stored;
    ReadWindowRect(kDubbingWindow, stored);
    windowrect::ApplySizeRules(kDubbingWindow, stored);
    RECT client = frame->GetClientRect();
    if (IsRectEmpty(client)) {
        client = {0, 0, stored.Width(), stored.Height()};
    }
    SetBackgroundColor(kGrey);
    return Create(frame, client, WS_CHILD, kFirstPaneId);
}

// ---------------------------------------------------------------------------
// The panes.

void CDubbingWin::CreatePanes() {
    // Builds the target panels first, then lets the base class set up the source side, and lays
    // out the target side last. IsTargetComplete therefore already holds while SetComponent runs.
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // The target's view code is derived from its kind, so the kind is set first.
    m_targetKind = CComponentPane::kKindMd;
    m_targetOffset = 0;
    m_targetFlags = kTargetFlags;
    m_targetViewCode = KindToViewCode(m_targetKind);
    if (Wnd* frame = GetParent()) {
        frame->GetWindowRect(&m_windowRect);
    }
    const RECT client = GetClientRect();
    const int cx = client.right;
    const int cy = client.bottom;
    // Provisional places that Layout replaces. For a client area of 800 by 500, x0 is 419, the
    // divider runs from 375 to 431, and the record-mode button takes 494 to 507 across and 475 to
    // 486 down.
    const int x0 = cx / 2 + kCreateTargetStart;
    m_targetRect = {x0, 0, cx, cy};
    m_dividerRect = {x0 - 44, 0, x0 + 12, cy};
    m_recButtonRect = {x0 + 75, cy - 25, x0 + 88, cy - 14};
    m_recTextRect = {x0 + 30, cy - 25, x0 + 72, cy - 14};

    // Each panel is made only if it is absent, so a repeated call keeps the existing ones.
    if (!m_targetSource) {
        m_targetSource = std::make_unique<CSourcePanel>(m_targetKind, this, m_targetFlags);
        if (CItemPane* list = m_targetSource->GetShownList()) {
            list->ShowScrollBar(SW_SHOWNA);
        }
    }
    m_targetDisc = m_targetSource->GetDisc();
    if (!m_targetDisplay) {
        m_targetDisplay = std::make_unique<CDiscPanel>(m_targetKind, this, m_targetFlags);
        m_targetDisplay->CreatePanes();
    }
    if (!m_targetTransport) {
        m_targetTransport = std::make_unique<CTransportPanel>(m_targetKind, this, m_targetFlags);
        m_targetTransport->SetRect(m_targetRect);
    }
    // Zero means no stored mode, and m_targetNameMode then keeps its value.
    if (const int stored = ReadViewMode(m_targetFlags); stored != 0) {
        m_targetNameMode = stored;
    }

    // The source side follows the system's function.
    CDiscWin::SetComponent(3, kNoKind);
    // Setting the component may have deleted this window, so nothing of it is touched before this
    // test.
    if (!self) {
        return;
    }

    // The buttons must exist and be laid out before the rectangle of the upper registration button
    // is read below.
    m_targetTransport->Create();
    m_targetTransport->UpdateButtonStates();
    ApplyTargetSplitter();
    m_targetSource->Layout(m_targetRect.left, m_targetRect.top, m_targetRect.right,
                           m_targetRect.bottom);
    m_targetDisplay->SetRect(m_targetRect.left, m_targetRect.top, m_targetRect.right,
                             m_targetRect.bottom);
    m_targetDisplay->RedrawNameArea();
    m_targetTransport->LayoutButtons(FALSE);
    const RECT first = m_targetTransport->GetButton(kUpperRegButton).GetRect();
    // The animation fills the divider between a fixed top and 10 above the upper registration
    // button. With the divider's left at 375 and the button's top at 300 it is 379 to 429 by 132
    // to 290, whose width of 50 equals one frame's.
    m_animationRect = {m_dividerRect.left + 4, m_dividerRect.top + 132, m_dividerRect.left + 54,
                       first.top - 10};
    // Without a deck the button keeps the bitmap it had; only a deck that lacks the capability
    // turns it to the unavailable one.
    if (CMdDeck* deck = RecordingDeck(); deck != nullptr && !deck->IsCapabilityBit3Clear()) {
        m_recButtonBitmap = kRecButtonOff;
    }
    AddTargetTooltips();
}

void CDubbingWin::AddTargetTooltips() {
    if (!m_toolTip) {
        m_toolTip = std::make_unique<ToolTip>(this);
    }
    // The four ids are removed before they are added, so a second call does not register a tool
    // twice.
    for (UINT id : {kTipTargetRepeat, kTipTargetTextMode, kTipTargetTimeMode, kTipRecMode}) {
        m_toolTip->DelTool(id);
    }
    if (m_targetSource) {
        m_toolTip->AddTool(kTipTargetRepeat, m_targetSource->GetRepeatArrowRect());
    }
    if (m_targetDisplay) {
        if (m_kind == CComponentPane::kKindFiles && GetViewMode() != 2) {
            m_toolTip->AddTool(kTipTargetTextMode, m_targetDisplay->GetNameButtonRect());
        }
        m_toolTip->AddTool(kTipTargetTimeMode, m_targetDisplay->GetTimeRect());
    }
    m_toolTip->AddTool(kTipRecMode, m_recButtonRect);
}

// Only moves tools. The rectangles are read from the panels, so this has to run after they are
// laid out, and Layout calls it last.
void CDubbingWin::MoveTargetTooltips() {
    UpdateTooltips();
    if (!m_toolTip) {
        return;
    }
    if (m_targetSource) {
        m_toolTip->SetToolRect(kTipTargetRepeat, m_targetSource->GetRepeatArrowRect());
    }
    if (m_targetDisplay) {
        m_toolTip->SetToolRect(kTipTargetTextMode, m_targetDisplay->GetNameButtonRect());
        m_toolTip->SetToolRect(kTipTargetTimeMode, m_targetDisplay->GetTimeRect());
    }
    m_toolTip->SetToolRect(kTipRecMode, m_recButtonRect);
}

// One test that lets the methods use all three target panels without checking each pointer. It
// must be asked again after a call that can change or delete them.
bool CDubbingWin::IsTargetComplete() const {
    return m_targetKind != kNoKind && m_targetSource && m_targetDisplay && m_targetTransport;
}

// The deck recorded to is deck A of the document, whatever kind the target side shows at the time.
CMdDeck* CDubbingWin::RecordingDeck() const {
    COrvalisDoc* doc = Document();
    return doc != nullptr ? doc->GetMdDeckA() : nullptr;
}

CComponent* CDubbingWin::GetActiveComponent() {
    return CDiscWin::GetComponent();
}

CComponent* CDubbingWin::GetComponent() {
    // The source side's operations read the source component; the target's
    // is GetTargetComponent.
    return CDiscWin::GetComponent();
}

// Follows m_targetKind, so it changes its answer as soon as that field is set. The result can be
// null, and callers test it.
CComponent* CDubbingWin::GetTargetComponent() {
    return GetModelOfKind(m_targetKind);
}

CComponent* CDubbingWin::GetActiveComponent(POINT pt) {
    return InTarget(pt) ? GetTargetComponent() : CDiscWin::GetComponent();
}


// Turns the target side to another kind. The field is set first because GetTargetComponent reads
// it, then the disc is settled, and the three panels get the new kind last. Without complete
// target panels nothing changes.
void CDubbingWin::SetTargetKind(int kind) {
    if (!IsTargetComplete()) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    m_targetKind = kind;
    CComponent* component = GetTargetComponent();
    int disc = -1;
    if (component != nullptr) {
        CItemPane* list = m_targetSource->GetShownList();
        const int wanted = component->GetCurrentDisc();
        // A list without rows can't refuse a disc, so the component's own is taken. Otherwise the
        // list has to find it: if the current row is 0 after asking for disc 5, the side shows -1.
        if (list == nullptr || list->GetItemCount() == 0) {
            disc = wanted;
        } else {
            list->SetCurrentDisc(wanted, 0);
            disc = list->GetCurrentRow() > 0 ? wanted : -1;
        }
    }
    SetCurrentDisc(disc, m_targetFlags);
    // SetCurrentDisc can delete the window or its panels, so both are checked before the panels
    // are told their kind.
    if (!self || !IsTargetComplete()) {
        return;
    }
    m_targetSource->SelectSource(kind);
    m_targetDisplay->SetKind(kind);
    m_targetTransport->SetKind(kind);
    m_targetViewCode = KindToViewCode(kind);
}

// Ends at once what OnTimer would end when kTimerChangeAnimation fires; the timer is killed first
// so that it does not fire afterwards.
void CDubbingWin::CancelTargetRefresh() {
    KillTimer(kTimerChangeAnimation);
    if (CComponentList* list = m_targetSource ? m_targetSource->GetComponentList() : nullptr) {
        PanelCall call(this);
        list->StopChangeAnimation();
    }
}

// ---------------------------------------------------------------------------
// Layout.

bool CDubbingWin::SnapHeight(int cy) {
    // Trims the frame so that the lists show whole rows, and returns false if it had to. A height
    // 90 above the grid base loses 10 with rows of 16 and 26 with rows of 32.
    int row = 16;
    auto both = [](CDiscPanel* panel) {
        CTrackListPane* list = panel != nullptr ? panel->GetTrackList() : nullptr;
        return list != nullptr && list->GetNameMode() == CListPane::kNameBoth;
    };
    // Rows are 32 high as soon as one side lists both names. The source side counts only for the
    // PC CD and file kinds, the target side for any kind.
    if (((m_kind == CComponentPane::kKindPcCd || m_kind == CComponentPane::kKindFiles) &&
         both(m_display.get())) ||
        both(m_targetDisplay.get())) {
        row = 32;
    }
    const int excess = (cy - windowrect::kGridBase) % row;
    // For a height below the grid base the remainder is zero or negative, so a small window is
    // never enlarged or trimmed here.
    if (excess <= 0) {
        return true;
    }
    Wnd* frame = GetParent();
    if (frame == nullptr) {
        return true;
    }
    RECT r;
    frame->GetWindowRect(&r);
    r.bottom -= excess;
    frame->MoveWindow(r);
    return false;
}

// The source column and the display share one splitter, so both must be given the same offset
// whenever it changes.
void CDubbingWin::ApplyTargetSplitter() {
    if (m_targetSource) {
        m_targetSource->SetPaneOption(m_targetOffset);
    }
    if (m_targetDisplay) {
        m_targetDisplay->SetSplitterOffset(m_targetOffset);
    }
}

// Lays the panels out, measures them and shifts the splitter by what CheckSplitter returns. A
// source column 100 wide gets 9 added to the offset and passes at 109 in the next round. The
// panels are used without a test, so the caller must have checked them.
void CDubbingWin::LayoutTarget(int x0, int cx, int cy) {
    // A correction that keeps both panels at their minimums settles in a
    // step or two; a window too narrow for both ends the search.
    for (int round = 0; round < 4; ++round) {
        m_targetSource->Layout(x0, 0, cx, cy);
        m_targetTransport->SetRect({x0, 0, cx, cy});
        m_targetDisplay->SetRect(x0, 0, cx, cy);
        const int c = CheckSplitter(m_targetSource->GetRect().right, m_targetFlags);
        if (c == 0) {
            break;
        }
        m_targetOffset += c;
        ApplyTargetSplitter();
    }
}

// Places the target side, then has the base class place the source side, and finally moves what
// depends on the finished buttons: the animation and the tooltips.
void CDubbingWin::Layout(UINT sizeType, int cx, int cy) {
    if (!IsTargetComplete() || !m_source) {
        return;
    }
    // The frame has just been given another height, so the size passed in is out of date and must
    // not be laid out.
    if (!SnapHeight(cy)) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // For a width of 800 the target side starts at 429 and the divider ends there; the record-mode
    // button then spans 504 to 517.
    const int x0 = cx / 2 + kTargetStart;
    LayoutTarget(x0, cx, cy);
    m_targetRect = {x0, 0, cx, cy};
    m_dividerRect = {x0 - kDividerWidth, 0, x0, cy};
    m_recButtonRect = {x0 + 75, cy - 25, x0 + 88, cy - 14};
    m_recTextRect = {x0 + 30, cy - 25, x0 + 72, cy - 14};
    CDiscWin::Layout(sizeType, cx, cy);
    // The base layout may have deleted the window or its panels, hence both tests.
    if (!self || !IsTargetComplete()) {
        return;
    }
    m_targetTransport->LayoutButtons(GetSafeHwnd() ? TRUE : FALSE);
    const RECT first = m_targetTransport->GetButton(kUpperRegButton).GetRect();
    m_animationRect = {m_dividerRect.left + 4, m_dividerRect.top + 132, m_dividerRect.left + 54,
                       first.top - 10};
    MoveAnimation();
    if (Wnd* frame = GetParent()) {
        frame->GetWindowRect(&m_windowRect);
    }
    MoveTargetTooltips();
}

// Gives the shift that restores the minimum widths: positive moves the splitter right, negative
// left, 0 means it fits. Flags with the source bit, or without the target bit, are left to the
// base class.
int CDubbingWin::CheckSplitter(int x, int flags) {
    if ((flags & kDubbingSource) != 0 || (flags & kDubbingTarget) == 0) {
        return CDiscWin::CheckSplitter(x, flags);
    }
    if (!m_targetSource || !m_targetDisplay) {
        return 0;
    }
    // The column is judged before the display. With its left edge at 429, x at 529 gives a width
    // of 100 and the answer 9. With the right edge at 800, x at 560 leaves 800 - 560 - 4 = 236 for
    // the display and the answer -14.
    const int sourceWidth = x - m_targetSource->GetRect().left;
    if (sourceWidth < kTargetMinSource) {
        return kTargetMinSource - sourceWidth;
    }
    const int displayWidth = m_targetDisplay->GetRect().right - x - 4;
    return displayWidth < kTargetMinDisplay ? displayWidth - kTargetMinDisplay : 0;
}

// The splitter can be caught in a band three pixels wide, from one left of the column's right edge
// to one right of it.
bool CDubbingWin::InTargetSplitter(POINT pt) const {
    if (!m_targetSource) {
        return false;
    }
    const RECT& column = m_targetSource->GetRect();
    return pt.x >= column.right - 1 && pt.x <= column.right + 1 && pt.y >= column.top &&
           pt.y < column.bottom;
}

// Asks the target side first, buttons before source column before display, and leaves points
// outside them to the base class. If the target's source column or display is absent, the answer
// is no area, even over the source side.
int CDubbingWin::HitTest(POINT pt) {
    if (!m_targetSource || !m_targetDisplay) {
        return kAreaNone;
    }
    if (m_targetTransport && m_targetTransport->HitTest(pt) != 0) {
        return kAreaButton;
    }
    // The source panel's hit test takes screen coordinates, while the other tests here take client
    // ones.
    POINT screen = pt;
    ClientToScreen(&screen);
    if (m_targetSource->HitTest(screen)) {
        return kAreaSource;
    }
    if (!PtInRect(m_targetDisplay->GetDisplayArea(), pt)) {
        return CDiscWin::HitTest(pt);
    }
    // The display's own answer is combined with the area bit, so callers get the area and the part
    // hit in one number.
    return kAreaDisplay | m_targetDisplay->HitTest(pt.x, pt.y);
}

// ---------------------------------------------------------------------------
// Painting.

void CDubbingWin::OnPaint() {
    PaintDc dc(this);
    OnDraw(&dc);
}

// The target side is drawn only when complete; the base class draws the source side in either
// case.
void CDubbingWin::OnDraw(Dc* dc) {
    PanelCall call(this);
    if (IsTargetComplete()) {
        DrawDivider(dc);
        DrawRecModeBox(dc);
        m_targetSource->Draw(dc);
        m_targetTransport->DrawButtons(dc);
        m_targetDisplay->Draw(dc);
    }
    CDiscWin::OnDraw(dc);
}

void CDubbingWin::DrawAll(Dc* dc) {
    OnEraseBkgnd(dc);
    OnDraw(dc);
}

// Draws the divider in two parts that leave the registration buttons free by 6 on either side.
// With the upper button's top at 300 and the lower one's bottom at 360, the first part ends at 294
// and the second starts at 366. A part without height is left out.
void CDubbingWin::DrawDivider(Dc* dc) {
    if (!m_targetTransport) {
        return;
    }
    RECT strip = m_dividerRect;
    OffsetRect(&strip, 2, 0);
    const RECT upper = m_targetTransport->GetButton(kUpperRegButton).GetRect();
    const RECT lower = m_targetTransport->GetButton(kLowerRegButton).GetRect();
    RECT top{strip.left, strip.top, strip.right, upper.top - 6};
    RECT bottom{strip.left, lower.bottom + 6, strip.right, strip.bottom - 1};
    if (top.bottom > top.top) {
        m_upperDivider.Draw(dc, top, -1, 0);
    }
    if (bottom.bottom > bottom.top) {
        m_lowerDivider.Draw(dc, bottom, -1, 0);
    }
}

// Redraws the divider and the target side at once, leaving the source side alone, unlike OnDraw.
// It needs a window handle for the device context.
void CDubbingWin::RedrawAll() {
    if (!IsTargetComplete() || !GetSafeHwnd()) {
        return;
    }
    PanelCall call(this);
    Dc* dc = GetDC();
    DrawDivider(dc);
    DrawRecModeBox(dc);
    m_targetSource->Draw(dc);
    m_targetTransport->DrawButtons(dc);
    m_targetDisplay->Draw(dc);
    ReleaseDC(dc);
}

void CDubbingWin::RedrawRecModeBox() {
    if (!GetSafeHwnd()) {
        return;
    }
    Dc* dc = GetDC();
    DrawRecModeBox(dc);
    ReleaseDC(dc);
}

// ---------------------------------------------------------------------------
// Hints.

void CDubbingWin::RouteTarget(int panel, CDocView* sender, const CUpdateHint* hint) {
    PanelCall call(this);
    // The target side's counterpart of RouteHint: a missing panel or an unknown number is passed
    // over.
    switch (panel) {
        case kTargetSource:
            if (m_targetSource) {
                m_targetSource->OnComponentEvent(sender, 1, hint);
            }
            return;
        case kTargetDisplay:
            if (m_targetDisplay) {
                m_targetDisplay->OnUpdateHint(sender, 1, hint);
            }
            return;
        case kTargetButtons:
            if (m_targetTransport) {
                m_targetTransport->OnHint(sender, 1, hint);
            }
            return;
        default:
            return;
    }
}

// Other components' hints go to the base class, the target's own stay here, and system hints serve
// the target side first and the base class after it. While the target side is incomplete all hints
// are dropped, the source side's included.
void CDubbingWin::OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    if (lHint != 1 || hint == nullptr || !IsTargetComplete()) {
        return;
    }
    // The dubbing window stays open on the close hint.
    if (hint->code == 19) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // Derived again for each hint, since SetTargetKind can have changed the kind since the last
    // one.
    m_targetViewCode = KindToViewCode(m_targetKind);
    if (hint->target != m_targetViewCode && hint->target != CUpdateHint::kSystem) {
        if (hint->code == CUpdateHint::kFunctionChanged) {
            OnFunctionChanged(hint->value, sender, hint);
            return;
        }
        CDiscWin::OnUpdate(sender, lHint, hint);
        return;
    }
    OnTargetHint(sender, hint);
    // A function change is not passed on here, because OnFunctionChanged decides itself whether
    // the base class sees it; passing it on again would make the source side handle it twice.
    if (!self || hint->target != CUpdateHint::kSystem ||
        hint->code == CUpdateHint::kFunctionChanged) {
        return;
    }
    CDiscWin::OnUpdate(sender, lHint, hint);
}

void CDubbingWin::OnTargetHint(CDocView* sender, const CUpdateHint* hint) {
    QPointer<CDubbingWin> self(this);
    // Delivers the hint to the panels in the order listed and stops as soon as one of them has
    // deleted the window.
    auto route = [&](std::initializer_list<int> panels) {
        for (int panel : panels) {
            if (!self) {
                return;
            }
            RouteTarget(panel, sender, hint);
        }
    };
    switch (hint->code) {
        case 1:
            // Value 16 also ends the animation, 19 leaves the record-mode button's state alone,
            // and 22 adds the source panel. Other values reset the button and inform buttons and
            // display.
            if (hint->value == 16) {
                StopAnimation();
                SetRecModeButtonState(kButtonNormal);
                route({kTargetButtons, kTargetDisplay});
            } else if (hint->value == 19) {
                route({kTargetButtons, kTargetDisplay});
            } else if (hint->value == 22) {
                SetRecModeButtonState(kButtonNormal);
                route({kTargetSource, kTargetDisplay, kTargetButtons});
            } else {
                SetRecModeButtonState(kButtonNormal);
                route({kTargetButtons, kTargetDisplay});
            }
            return;
        case 3:
            route({kTargetSource});
            if (self) {
                RedrawRecModeBox();
            }
            return;
        case 5:
        case 9:
        case 11:
        case 12:
        case 18:
        case 24:
            route({kTargetDisplay});
            return;
        case 16:
            route({kTargetSource, kTargetDisplay});
            return;
        case 17:
            route({kTargetButtons});
            return;
        case 7:
            // The disc is set before the panels hear of it, and the target flags keep the source
            // side's disc unchanged.
            SetCurrentDisc(hint->value, m_targetFlags);
            route({kTargetSource, kTargetButtons, kTargetDisplay});
            return;
        case 8:
        case 13:
            route({kTargetButtons, kTargetDisplay});
            return;
        case 6:
        case 14:
        case 20:
        case 21:
            route({kTargetSource, kTargetButtons, kTargetDisplay});
            return;
        case 10:
            RedrawRecModeBox();
            SetRecModeButtonState(kButtonNormal);
            route({kTargetSource, kTargetButtons, kTargetDisplay});
            return;
        case 15:
            // Value 1 ends the wait for the recording: clicks are unlocked, the timer is killed
            // and the cursor restored, and both sides take over their components' discs. Other
            // values skip all this and only inform the panels.
            if (hint->value == 1) {
                m_recordingIdle = 1;
                KillTimer(kTimerRecordStart);
                gui::SetCursor(gui::Cursor::System(IDC_ARROW));
                SyncCurrentDiscs();
                if (!self) {
                    return;
                }
                // A hint addressed to the target component is not handed to the base class, so a
                // tuner on the source side has to be told from here.
                if (m_kind == CComponentPane::kKindTuner) {
                    RouteHint(kHintTunerPanel, sender, hint);
                }
                // The animation starts only with a registration present; a plain recording hint
                // leaves it off.
                if (RegistrationState() != 0) {
                    StartAnimation();
                }
            }
            SetRecModeButtonState(kButtonNormal);
            route({kTargetSource, kTargetButtons, kTargetDisplay});
            return;
        case 25:
            StopAnimation();
            // Value 0 locks clicks until a later hint, code 15 with value 1 or this code with a
            // nonzero value, unlocks them. The timer is the limit in case neither arrives.
            if (hint->value == 0) {
                SetTimer(kTimerRecordStart, kRecordHintWaitMs);
                m_recordingIdle = 0;
                gui::SetCursor(gui::Cursor::System(IDC_WAIT));
            } else {
                KillTimer(kTimerRecordStart);
                m_recordingIdle = 1;
                SetRecModeButtonState(kButtonNormal);
            }
            route({kTargetSource, kTargetButtons, kTargetDisplay});
            return;
        case 22:
            OnFunctionChanged(hint->value, sender, hint);
            return;
        case 26:
            if (hint->value == 0 || hint->value == 1) {
                m_inputEnabled = hint->value;
            }
            return;
        case 30: {
            m_busy = hint->value != 0 ? 1 : 0;
            // Only the active list and the source column's list get this hint, not the panels as a
            // whole.
            if (m_targetDisplay) {
                if (CListPane* list = m_targetDisplay->GetActiveList()) {
                    list->OnUpdateHint(sender, 1, hint);
                }
            }
            if (!self) {
                return;
            }
            if (CItemPane* list = m_targetSource ? m_targetSource->GetShownList() : nullptr) {
                list->OnUpdateHint(sender, 1, hint);
            }
            return;
        }
        default:
            return;
    }
}

// Decides which sides follow the system's function. A change to the target's own kind leaves the
// source side's kind alone; for another kind the target follows if its component list has a row
// for it, and the base class then handles the source side.
void CDubbingWin::OnFunctionChanged(int function, CDocView* sender, const CUpdateHint* hint) {
    QPointer<CDubbingWin> self(this);
    const int state = RegistrationState();
    // A registration can't outlive a change away from the source's kind, so a visible window shows
    // its message and hides. When the function equals m_kind or the window is already hidden, no
    // message appears.
    if ((state == CRecRegistration::kStateRegistered ||
         state == CRecRegistration::kStateAfterLastPause) &&
        function != m_kind && m_hidden == 0) {
        CloseOnFunctionChange();
        if (!self) {
            return;
        }
    }
    if (!IsTargetComplete()) {
        return;
    }
    // The target already shows this function, so the base class is not called and the source keeps
    // its kind. Only the target's disc may need to catch up: with the deck at 2 and 1 shown, the
    // side is set to 2.
    if (function == m_targetKind) {
        if ((m_kind == 0 || m_kind == 9 || m_kind == 10) && m_source) {
            m_source->SetRepeatButtonState(0);
        }
        CComponent* deck = GetTargetComponent();
        if (deck != nullptr && deck->GetCurrentDisc() != m_targetDisc) {
            SetCurrentDisc(deck->GetCurrentDisc(), 0x20200);
            if (!self) {
                return;
            }
        }
        RouteTarget(kTargetButtons, sender, hint);
        if (self && !IsWindowedKind(m_kind) && m_display) {
            m_display->SetKind(m_kind);
        }
        return;
    }
    CComponentList* list = m_targetSource->GetComponentList();
    // Without a list or a matching row the target keeps its kind, and only the source side follows
    // below.
    if (list != nullptr && list->HasRowOfKind(function)) {
        SetTargetKind(function);
        if (!self) {
            return;
        }
        RedrawAll();
    }
    CDiscWin::OnUpdate(sender, 1, hint);
    if (self) {
        RouteTarget(kTargetButtons, sender, hint);
    }
}

// ---------------------------------------------------------------------------
// The discs shown, the selection and the lists' edits.

void CDubbingWin::SetCurrentDisc(int disc, int flags) {
    // The source bit alone decides: with it the base class handles the disc, and flags without it
    // mean the target side.
    if ((flags & kDubbingSource) != 0) {
        CDiscWin::SetCurrentDisc(disc, 1);
        return;
    }
    if (!IsTargetComplete()) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    // The field is set before the edits are ended, and those are ended before the lists are bound
    // to the new disc. Ending an edit can delete the window, so the state is checked again
    // afterwards.
    m_targetDisc = disc;
    EndTargetListEdit(1);
    EndTargetListEdit(2);
    if (!self || !IsTargetComplete()) {
        return;
    }
    m_targetSource->SetDisc(disc);
    if (CItemPane* list = m_targetSource->GetShownList()) {
        list->SetCurrentDisc(disc, 0);
        list->Redraw();
    }
    // The jacket pane can be of another type or absent; the cast then gives null and the step is
    // skipped.
    if (auto* jacket = dynamic_cast<CJacketView*>(m_targetSource->GetJacketPane())) {
        jacket->SetDisc(disc);
    }
    m_targetDisplay->SetDisc(disc);
    // Each of the three lists may be missing. The casts give them a common type so that one loop
    // can rebind them.
    for (CListPane* list : {static_cast<CListPane*>(m_targetDisplay->GetTrackList()),
                            static_cast<CListPane*>(m_targetDisplay->GetProgramList()),
                            static_cast<CListPane*>(m_targetDisplay->GetDiscList())}) {
        if (list != nullptr) {
            list->Rebind(disc, FALSE);
        }
    }
    if (CCaptionPane* caption = m_targetDisplay->GetCaptionPane()) {
        caption->SetDisc(disc);
    }
    if (CTimeDisplay* time = m_targetDisplay->GetTimeDisplay()) {
        time->SetDisc(disc);
    }
    // The buttons never get a negative disc: -1 becomes 0 for them, while the other panels receive
    // -1 itself.
    m_targetTransport->SetDisc(disc < 0 ? 0 : disc);
    m_targetTransport->UpdateButtonStates();
    RedrawAll();
}

// Brings the disc shown on each side into line with its component, the source side first. Sides
// whose kind is neither disc nor file are left alone, and a side already in step is not reloaded.
void CDubbingWin::SyncCurrentDiscs() {
    QPointer<CDubbingWin> self(this);
    if (CComponentPane::IsDiscOrFileKind(m_kind) && m_source) {
        CComponent* source = CDiscWin::GetComponent();
        CItemPane* list = m_source->GetShownList();
        const int current = source != nullptr ? source->GetCurrentDisc() : -1;
        if (source != nullptr && list != nullptr && current != m_currentDisc) {
            // For the file deck the album is selected before the disc is set, so the lists are
            // bound after the deck has changed.
            if (m_kind == CComponentPane::kKindFiles) {
                if (auto* files = dynamic_cast<CAudioFileDeck*>(source)) {
                    files->SelectAlbum(current);
                }
                if (!self) {
                    return;
                }
            }
            SetCurrentDisc(current, 0x10200);
            if (!self) {
                return;
            }
        }
    }
    if (CComponentPane::IsDiscOrFileKind(m_targetKind)) {
        CComponent* target = GetTargetComponent();
        if (target != nullptr && target->GetCurrentDisc() != m_targetDisc) {
            SetCurrentDisc(target->GetCurrentDisc(), 0x20200);
        }
    }
}

void CDubbingWin::ClearSelection(int flags) {
    // Compared as a whole and not as a bit: only exactly kDubbingTarget clears the target side,
    // and every other value takes the base class's way.
    if (flags != kDubbingTarget) {
        ClearListSelection();
        return;
    }
    if (!m_targetDisplay) {
        return;
    }
    PanelCall call(this);
    QPointer<CDubbingWin> self(this);
    if (CTrackListPane* list = m_targetDisplay->GetTrackList()) {
        list->ResetSelection();
    }
    if (self) {
        EndTargetListEdit(2);
    }
}

// With 1 the track list's title edit ends, with any other number the caption's.
void CDubbingWin::EndTargetListEdit(int which) {
    if (!m_targetDisplay) {
        return;
    }
    PanelCall call(this);
    if (which == 1) {
        if (CTrackListPane* list = m_targetDisplay->GetTrackList()) {
            list->EndTitleEdit(TRUE, FALSE);
        }
    } else if (CCaptionPane* caption = m_targetDisplay->GetCaptionPane()) {
        caption->EndEdit(1, 0);
    }
}

// The base class's lists are reset in every case. With the target bit only the edit named by which
// ends; without it both target edits end and which is not read.
void CDubbingWin::ResetListsBySide(int flags, int which) {
    QPointer<CDubbingWin> self(this);
    CDiscWin::ResetLists();
    if (!self) {
        return;
    }
    if ((flags & kDubbingTarget) != 0) {
        EndTargetListEdit(which);
        return;
    }
    EndTargetListEdit(1);
    if (self) {
        EndTargetListEdit(2);
    }
}

void CDubbingWin::ResetLists(int flags, int which) {
    ResetListsBySide(flags, which);
}

int CDubbingWin::GetNameMode(int flags) {
    return (flags & kDubbingSource) != 0 ? CDiscWin::GetNameMode(flags) : m_targetNameMode;
}

// Zero changes nothing and only asks for the present mode, which is returned in either case.
int CDubbingWin::SetNameMode(int mode) {
    if (mode != 0) {
        m_targetNameMode = mode;
    }
    return m_targetNameMode;
}

void CDubbingWin::ReloadList(int flags) {
    CSourcePanel* panel = (flags & kDubbingTarget) != 0 ? m_targetSource.get() : m_source.get();
    if (CItemPane* list = panel != nullptr ? panel->GetShownList() : nullptr) {
        PanelCall call(this);
        list->RefreshRows();
    }
}

// One busy side is enough to make the window count as busy.
BOOL CDubbingWin::IsListBusy() {
    if (m_targetSource && m_targetSource->IsListBusy()) {
        return TRUE;
    }
    return CDiscWin::IsListBusy();
}

// Answers -1 when there is no list.
int CDubbingWin::GetTargetUnit() {
    // The component list's current entry is the disc it shows.
    CItemPane* list = m_targetSource ? m_targetSource->GetShownList() : nullptr;
    return list != nullptr ? list->GetDisc() : -1;
}

// Gives out the address, so the timer id written there is the one OnTimer later compares with
// m_targetAnimationTimer.
UINT_PTR* CDubbingWin::AnimationTimerSlot(int side) {
    return side == kTargetSide ? &m_targetAnimationTimer : CDiscWin::AnimationTimerSlot(side);
}

void CDubbingWin::UpdateTransportButtons(int side) {
    if (side == kTargetSide) {
        if (m_targetTransport) {
            PanelCall call(this);
            m_targetTransport->UpdateButtonStates();
        }
        return;
    }
    CDiscWin::UpdateTransportButtons(side);
}

// The announcement has no field of its own here: it is the recording page of the target's buttons,
// where any page but 0 counts. Without those buttons the answer is FALSE and SetSynchroAnnounced
// does nothing.
BOOL CDubbingWin::IsSynchroAnnounced() const {
    return m_targetTransport != nullptr && m_targetTransport->GetRecordingPage() != 0 ? TRUE
                                                                                   : FALSE;
}

void CDubbingWin::SetSynchroAnnounced(BOOL on) {
    if (m_targetTransport) {
        m_targetTransport->SetRecordingPage(on ? 1 : 0);
    }
}

void CDubbingWin::OpenEraseDialog(int side) {
    CTransportPanel* panel = side == kTargetSide ? m_targetTransport.get() : m_transport.get();
    if (panel != nullptr) {
        PanelCall call(this);
        panel->OpenEraseDialog(nullptr);
    }
}

// ---------------------------------------------------------------------------
// The run's start and the erase pause.

void CDubbingWin::BeginRecordStart() {
    // Locks clicks through IsClickLocked until CancelRecordStart, a hint or the timer sets
    // m_recordingIdle back to 1.
    m_recordingIdle = 0;
    SetTimer(kTimerRecordStart, kRecordStartMs);
    UpdateCursor();
}

void CDubbingWin::CancelRecordStart() {
    m_recordingIdle = 1;
    KillTimer(kTimerRecordStart);
    UpdateCursor();
}

void CDubbingWin::BeginErasePause() {
    // Only the timer set here ends the pause; no other method sets the field back.
    m_erasePauseOver = 0;
    SetTimer(kTimerErasePause, kErasePauseMs);
}

// The three fields are inverted flags, where 0 means locked. One of them at 0 is enough, as is the
// base class's own lock.
bool CDubbingWin::IsClickLocked() const {
    return m_recordingIdle == 0 || m_inputEnabled == 0 || m_erasePauseOver == 0 ||
           IsInputLocked();
}

// The window's own timers end here. Others may concern several owners, so after the target side
// has had its turn they are passed on to the base class.
void CDubbingWin::OnTimer(UINT_PTR id) {
    if (id == kTimerRecordStart) {
        // The timer would go on firing, so it is killed to make the wait end once.
        KillTimer(id);
        m_recordingIdle = 1;
        UpdateCursor();
        return;
    }
    if (id == kTimerErasePause) {
        KillTimer(id);
        m_erasePauseOver = 1;
        return;
    }
    if (m_animation && id == m_animationTimerId) {
        m_animation->OnTimer(id);
        // Goes straight to Wnd and past CDiscWin, since this timer belongs to the animation alone.
        Wnd::OnTimer(id);
        return;
    }
    // No return follows, so the source panel and the base class see this id as well.
    if (id == m_targetAnimationTimer && m_targetDisplay) {
        if (CTrackListPane* list = m_targetDisplay->GetTrackList()) {
            if (CFrameAnimation* animation = list->GetAnimation()) {
                PanelCall call(this);
                animation->OnTimer(id);
            }
        }
    }
    if (id == kTimerChangeAnimation) {
        if (CComponentList* list = m_targetSource ? m_targetSource->GetComponentList() : nullptr) {
            PanelCall call(this);
            list->StopChangeAnimation();
        }
    } else if (m_targetSource) {
        PanelCall call(this);
        m_targetSource->OnTimer(id);
    }
    CDiscWin::OnTimer(id);
}

// ---------------------------------------------------------------------------
// The animation.

void CDubbingWin::StartAnimation() {
    // A second start keeps the running animation and its timer.
    if (m_animation) {
        return;
    }
    auto animation = std::make_unique<CFrameAnimation>();
    const UINT_PTR id = animation->Init(kAnimationStrip, kAnimationCell, this, kAnimationMs);
    // An id of 0 means the animation could not be set up. It is freed on return and no member has
    // changed, so a later start can try again.
    if (id == 0) {
        return;
    }
    m_animationSlot = animation->AddSlot(m_animationRect);
    // The members are filled before the start, so the first tick already finds its id in OnTimer.
    m_animationTimerId = id;
    m_animation = std::move(animation);
    m_animation->Start();
}

// Does nothing without an animation. Otherwise it clears the slot and the timer id and paints the
// divider over the last frame.
void CDubbingWin::StopAnimation() {
    if (!m_animation) {
        return;
    }
    m_animation->Stop();
    m_animation->RemoveSlot(m_animationSlot);
    m_animation.reset();
    m_animationSlot = -1;
    m_animationTimerId = 0;
    if (GetSafeHwnd()) {
        RECT r = m_animationRect;
        // The animation lies 4 right of the divider's left edge and DrawDivider starts 2 right of
        // it, so moving 2 to the left makes the repaired piece line up with the strip.
        OffsetRect(&r, -2, 0);
        Dc* dc = GetDC();
        m_upperDivider.Draw(dc, r, -1, 0);
        ReleaseDC(dc);
    }
}

// Without a running animation nothing is needed, since StartAnimation takes m_animationRect when
// it adds the slot.
void CDubbingWin::MoveAnimation() {
    if (m_animation && m_animationSlot >= 0) {
        m_animation->SetSlotRect(m_animationSlot, m_animationRect);
    }
}

// ---------------------------------------------------------------------------
// Closing.

void CDubbingWin::HideWindow() {
    // Hides the frame and keeps the window and its panels. Open edits are ended first, while the
    // window still shows.
    QPointer<CDubbingWin> self(this);
    CDiscWin::ResetLists();
    if (!self) {
        return;
    }
    EndTargetListEdit(1);
    if (!self) {
        return;
    }
    // Read by OnFunctionChanged and FollowFunction, which then skip the message and the deck's
    // preparation.
    m_hidden = 1;
    // A hidden window must not keep the mouse, or other windows would get no clicks.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    if (Wnd* frame = GetParent()) {
        frame->ShowWindow(SW_HIDE);
    }
    if (!self) {
        return;
    }
    if (COrvalisDoc* doc = Document()) {
        if (CComponent* cd = doc->GetCdPlayer()) {
            cd->SetSelectionOwner(kDubbingWindow, 0);
        }
    }
}

// Asks before closing if a registration or recording is under way, and hides the window if there
// is nothing to ask or the answer is Yes.
void CDubbingWin::OnCloseButton() {
    // The question box lets events through while it is open, so a second close would otherwise
    // open a second question.
    if (m_closing != 0) {
        return;
    }
    QPointer<CDubbingWin> self(this);
    const int state = RegistrationState();
    UINT question = 0;
    // States 2, 3, 6 and -1 ask about the recording, 1 and -2 about the registration; others, such
    // as 0, close without a question.
    if (state == 2 || state == 3 || state == 6 || state == -1) {
        question = kTextCloseRecording;
    } else if (state == 1 || state == -2) {
        question = kTextCancelRegistration;
    }
    if (question != 0) {
        m_closing = 1;
        const int answer = CErrorBox().ShowId(question, MB_YESNO | MB_ICONQUESTION);
        if (!self) {
            return;
        }
        m_closing = 0;
        // A suppressed question (-1) keeps the window as an answer of No.
        if (answer != IDYES) {
            return;
        }
        // Only the registration question ends the registration. A Yes to the recording question
        // just goes on to hide the window.
        if (question == kTextCancelRegistration) {
            if (COrvalisDoc* doc = Document()) {
                if (CRecRegistration* reg = doc->GetRecRegistration()) {
                    reg->EndRegistration();
                }
            }
            if (!self) {
                return;
            }
        }
    }
    HideWindow();
}

// The window can be deleted while the message is open, so it is tested before hiding, and the
// caller tests again.
void CDubbingWin::CloseOnFunctionChange() {
    QPointer<CDubbingWin> self(this);
    CErrorBox().ShowId(kTextFunctionChanged, MB_OK | MB_ICONEXCLAMATION);
    if (self) {
        HideWindow();
    }
}
