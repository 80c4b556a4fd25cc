/*
 * Binds one component window to a kind of component and keeps the panels that show it built,
 * placed, painted and, when they are replaced, freed at a moment when none of their code is
 * running. SetComponent settles the kind, makes the panels that are missing and places them; until
 * it has run, Layout does little more than move the close button. A resize goes through Layout,
 * which snaps the height, corrects the splitter and then refreshes the stored rectangles and
 * tooltips. DeletePanels empties the panel members so that the next SetComponent builds new ones.
 * Flags, kind and splitter offset are the state these steps share.
 */
#include "windows/disc_win.h"

#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/component.h"
#include "model/label_printer.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/system_unit.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/tool_tip.h"
#include "ui/component_pane.h"
#include "ui/error_box.h"
#include "ui/item_pane.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_panel.h"
#include "windows/disc_track_panel.h"
#include "windows/track_pane.h"
#include "windows/source_panel.h"
#include "windows/transport_panel.h"
#include "windows/tuner_disc_panel.h"
#include "windows/tuner_panel.h"
#include "windows/window_rect.h"

namespace {

// The three colour bytes are equal, so the blue-green-red order of a COLORREF makes no difference
// here.
constexpr COLORREF kGrey = 0xCCCCCC;
constexpr UINT kFirstPaneId = 0xE900;
constexpr int kGripBitmap = 473;
constexpr int kGripCornerBitmap = 469;
// The close button's cell of the shared sheet.
constexpr RECT kCloseSource = {1587, 0, 1599, 12};
// The drag cursors by state 0, 1, 2, 3.
constexpr UINT kDragCursorIds[4] = {752, 105, 106, 751};
// The window's 8-px border.
constexpr ImageSetRow kFrameRows[8] = {
    {474, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileAcross},
    {470, ImageSetRow::kTop, ImageSetRow::kRight, ImageSetRow::kTileDown},
    {465, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kTileAcross},
    {466, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileDown},
    {468, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kOnce},
    {472, ImageSetRow::kTop, ImageSetRow::kRight, ImageSetRow::kOnce},
    {471, ImageSetRow::kBottom, ImageSetRow::kRight, ImageSetRow::kOnce},
    {467, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kOnce},
};
// The input-setting messages of the dubbing window.
constexpr UINT kTextFileMediaInput = 63157;
constexpr UINT kTextPcCdInput = 63158;
// The same number as CDiscWin::kNoKind but a separate meaning: this one is compared with the
// system unit's input code, not with a kind.
constexpr int kNoInputCode = 255;

// Null when there is no application object, as well as when the application has no document;
// callers test the result before using it.
COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

// Guards may nest, since a panel call can lead back into the view and on into another panel. The
// count therefore tells how many are open, and the panels in m_retired wait for the last one.
CDiscWin::PanelCall::PanelCall(CDiscWin* view) : m_view(view) {
    ++m_view->m_panelCalls;
}

// The pointer is tested before the count is lowered, so a view destroyed during the call is not
// written to. With two nested guards the inner one takes the count from 2 to 1 and frees nothing;
// the outer one reaches 0 and passes the retired panels on.
CDiscWin::PanelCall::~PanelCall() {
    // The view itself may have gone with its frame meanwhile.
    if (m_view && --m_view->m_panelCalls == 0) {
        m_view->FreeRetiredAfterEvent();
    }
}

void CDiscWin::FreeRetiredAfterEvent() {
    if (m_retired.empty()) {
        return;
    }
    // The event that retired them may be one of their windows', or a window
    // of theirs may pump further down the stack: freeing them now would pull
    // it from under its handler.
    const int batch = ++m_lastBatch;
    // Each batch gets a number of its own, so a callback erases just the panels it was queued for.
    // If batch 1 is still waiting when more panels retire, those become batch 2 and stay alive
    // when the callback for 1 runs.
    m_freeing.emplace(batch, std::move(m_retired));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before it collects the next panels.
    m_retired.clear();
    gui::FreeAfterHandlers([view = QPointer<CDiscWin>(this), batch] {
        if (view && view->m_freeing.erase(batch) != 0) {
            // A retired panel may have drawn over its successors meanwhile.
            view->Invalidate(true);
        }
    });
}

CDiscWin::CDiscWin() {
    // Its lists and rows take double clicks; its buttons take them as presses.
    SetClassStyle(CS_DBLCLKS);
    // The count 8 has to agree with both kFrameRows and the m_frameCells array in the class.
    m_frameSkin.Load(this, m_frameCells, kFrameRows, 8);
    m_accelerators = ResourceStore::Get().LoadAccelerators(kAcceleratorTable);
}

CDiscWin::~CDiscWin() {
    // The rectangle stays empty until RefreshWindowRect has run once; an empty one is not written,
    // so it cannot replace the stored position.
    if ((m_flags & kSingleWindow) != 0 && !IsRectEmpty(m_windowRect)) {
        WriteWindowRect(m_flags, m_windowRect);
    }
    // The view mode is read from the track list, so this has to come before DeletePanels empties
    // m_display.
    if (CComponentPane::IsDiscOrFileKind(m_kind) && m_display) {
        if (CTrackListPane* list = m_display->GetTrackList()) {
            WriteViewMode(m_flags, list->GetNameMode());
        }
    }
    m_grip.DeleteObject();
    m_gripCorner.DeleteObject();
    m_dbSearch.reset();
    m_source.reset();
    // With the count at zero, DeletePanels moves any panels it has to keep straight into
    // m_freeing, even if a panel call is still open further up the stack. The two clear calls
    // below then free them here, because the queued callbacks will find the view gone and do
    // nothing.
    m_panelCalls = 0;
    DeletePanels();
    m_freeing.clear();
    m_retired.clear();
    m_toolTip.reset();
    m_frameSkin.FreeBitmaps();
    if (COrvalisDoc* doc = Document()) {
        doc->RemoveView(this);
    }
}

bool CDiscWin::CreateView(Wnd* frame, int flags) {
    // Stored before Create, because window creation runs OnCreate, which hands the flags to the
    // splitter tracker.
    m_flags = flags;
    // Hidden and flat, sized as the frame will be.
    RECT stored;
    // The single window's rectangle serves for the dubbing window too. It matters only when the
    // frame has no client area yet; then its width and height, placed at 0,0, become the view's
    // first size.
    ReadWindowRect(kSingleWindow, stored);
    windowrect::ApplySizeRules(kSingleWindow, stored);
    RECT client = frame->GetClientRect();
    if (IsRectEmpty(client)) {
        client = {0, 0, stored.Width(), stored.Height()};
    }
    SetBackgroundColor(kGrey);
    // WS_CHILD without WS_VISIBLE keeps the view hidden until SetComponent has built its panels
    // and shows it.
    return Create(frame, client, WS_CHILD, kFirstPaneId);
}

int CDiscWin::OnCreate() {
    LoadBitmapWithSize(m_grip, &m_gripRect, kGripBitmap);
    LoadBitmapWithSize(m_gripCorner, &m_gripCornerRect, kGripCornerBitmap);
    CSkinPart::LoadSharedSheet();
    // The button starts at the origin just to get its size; SetComponent and Layout move it to the
    // right edge and copy its rectangle back into m_closeRect.
    m_closeRect = {0, 0, kCloseSize, kCloseSize};
    m_closeButton.Setup(m_closeRect, kCloseSource, CSkinPart::kSheetImage, -1);
    m_sizeCursor = gui::Cursor::System(IDC_SIZENWSE);
    m_arrowCursor = gui::Cursor::System(IDC_ARROW);
    m_waitCursor = gui::Cursor::System(IDC_WAIT);
    for (int i = 0; i < 4; ++i) {
        m_dragCursors[i] = gui::Cursor::Load(kDragCursorIds[i]);
    }
    m_splitterTracker.Init(this, m_kind, m_flags);
    return 0;
}

void CDiscWin::OnInitialUpdate() {
    if (COrvalisDoc* doc = Document()) {
        doc->AddView(this);
    }
    // Keys reach the top-level window; the frame passes the commands on.
    if (Wnd* frame = GetParent()) {
        frame->SetAccelerators(m_accelerators);
    }
}

// ---------------------------------------------------------------------------
// The operations of the table.

CComponent* CDiscWin::GetActiveComponent() {
    // Outside the dubbing window the qualified name bypasses virtual dispatch, so a derived
    // class's GetComponent has a say only when kDubbingWindow is set.
    return (m_flags & kDubbingWindow) == 0 ? CDiscWin::GetComponent() : GetComponent();
}

CComponent* CDiscWin::GetComponent() {
    return GetModelOfKind(m_kind);
}

bool CDiscWin::IsWindowedKind(int kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 10;
}

void CDiscWin::WarnMissingInputCode() {
    COrvalisDoc* doc = Document();
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    // A code other than 255 counts as present. When it is missing, the message depends on the
    // kind, and kinds other than File Media and PC CD stay silent.
    if (unit == nullptr || unit->GetInputCode(m_kind) != kNoInputCode) {
        return;
    }
    if (m_kind == CComponentPane::kKindFiles) {
        CErrorBox().ShowId(kTextFileMediaInput, MB_OK);
    } else if (m_kind == CComponentPane::kKindPcCd) {
        CErrorBox().ShowId(kTextPcCdInput, MB_OK);
    }
}

CComponent* CDiscWin::GetModelOfKind(int kind) {
    return CComponentPane::GetComponent(kind);
}

void CDiscWin::OnCloseButton() {
    // Title editing is ended while the window is still on screen. The window is then hidden, not
    // destroyed, so its panels and state are there when it is shown again.
    ResetLists();
    m_hidden = 1;
    // A hidden window that kept the capture would go on receiving the mouse input meant for
    // others.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    if (Wnd* frame = GetParent()) {
        frame->ShowWindow(SW_HIDE);
    }
}

int CDiscWin::GetViewMode() const {
    // Bit 1 is tested first and wins over bit 2. Flags 0x102 give 1, while 0x104 gives 0 because
    // bit 4 has no test of its own.
    if ((m_flags & 1) != 0) {
        return 2;
    }
    return (m_flags & 2) != 0 ? 1 : 0;
}

int CDiscWin::KindToViewCode(int kind) {
    // View codes and kinds are different numberings: kind 9 has code 10, while code 9 stands for a
    // kind that is not listed. SetComponent combines the code with idBits to form the control id.
    switch (kind) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return kViewCodeTuner;
        case 9:
            return 10;
        case 10:
            return 11;
        default:
            return kViewCodeOther;
    }
}

bool CDiscWin::IsTunerView() const {
    // Chooses between the two sets of panels throughout the class. A tuner kind in the Disc
    // Library view is not a tuner view and uses m_display and m_transport.
    return m_kind == CComponentPane::kKindTuner && GetViewMode() != 2;
}

// ---------------------------------------------------------------------------
// Binding.

void CDiscWin::SetComponent(int idBits, int kind) {
    // Covers the whole binding: if one of the panel calls below leads to DeletePanels, the panels
    // are set aside and not freed while their methods are still running.
    PanelCall call(this);
    const int previous = m_kind;
    if (kind == kNoKind) {
        // Starts as kNoKind, so without a document or system unit the binding goes on with 255 and
        // the view code for other kinds.
        int current = kNoKind;
        if (COrvalisDoc* doc = Document(); doc != nullptr && doc->GetSystemUnit() != nullptr) {
            doc->GetSystemUnit()->GetCurrentFunction(current);
        }
        kind = current;
    }
    m_kind = kind;
    m_viewCode = KindToViewCode(kind);
    SetDlgCtrlID(static_cast<UINT>(idBits | m_viewCode));
    const bool dubbing = (m_flags & kDubbingWindow) != 0;
    if (dubbing) {
        m_flags |= kDubbingSource;
        // The low four bits are replaced as a whole. Flags 0x204 with the File Media kind become
        // 0x10202, for which GetViewMode gives 1; another kind gets bit 4 and mode 0. Bit 1 is
        // cleared either way, so the dubbing window leaves here outside the Disc Library view.
        m_flags = (m_flags & ~kViewModeBits) | (kind == CComponentPane::kKindFiles ? 2 : 4);
        // A source panel that already exists has to be told of the change; one made further down
        // receives the new flags through its constructor.
        if (m_source) {
            CUpdateHint hint;
            hint.target = CUpdateHint::kSystem;
            hint.code = 100;
            hint.value = kind == CComponentPane::kKindFiles ? 1 : 0;
            hint.extra[0] = 1;
            m_source->OnComponentEvent(nullptr, 1, &hint);
        }
    }
    RECT side = GetClientRect();
    if (!dubbing) {
        RefreshWindowRect();
    }
    // Placed from the full client width, before the dubbing window cuts the side to its half. With
    // 800 pixels the button goes to x 770 and the side ends at 800 / 2 - 29 = 371. Layout uses the
    // same figures, and the two must stay in step.
    m_closeButton.MoveTo(side.right - kCloseRight, side.top + kCloseTop);
    m_closeRect = m_closeButton.GetRect();
    if (dubbing) {
        side.right = side.right / 2 - kDubbingSideGap;
    }
    m_sideRect = side;

    // The source panel outlives the others: DeletePanels leaves it alone, and a change of kind is
    // passed to it through SelectSource. The current disc is taken from it here only when it is
    // first made.
    if (!m_source) {
        m_source = std::make_unique<CSourcePanel>(kind, this, m_flags);
        if (CItemPane* list = m_source->GetShownList()) {
            list->ShowScrollBar(SW_SHOWNA);
        }
        m_currentDisc = m_source->GetDisc();
    } else if (m_source->GetKind() != kind) {
        m_source->SelectSource(kind);
    }
    // Set at the first binding and kept by later ones, since it no longer equals kNoKind.
    if (m_returnKind == kNoKind) {
        m_returnKind = m_source->GetListKind();
    }

    const bool library = GetViewMode() == 2;
    if (library) {
        // An existing display panel is reused whatever its type. Changing between the Disc Library
        // and the other modes therefore needs DeletePanels first, or the panel of the former mode
        // stays.
        if (!m_display) {
            m_display = std::make_unique<CDiscTrackPanel>(kind, this, m_flags,
                                                          m_source->GetMediaListSelection());
            m_display->CreatePanes();
        }
        DragAcceptFiles(false);
    } else {
        if (kind == CComponentPane::kKindTuner) {
            if (!m_tunerDisplay) {
                m_tunerDisplay = std::make_unique<CTunerDiscPanel>(kind, this, m_flags);
                m_tunerDisplay->CreatePanes();
            }
        } else if (!m_display) {
            m_display = std::make_unique<CDiscPanel>(kind, this, m_flags);
            m_display->CreatePanes();
        }
        DragAcceptFiles(true);
    }
    // Panels just made do not know the current splitter position yet; they must have it before
    // they are placed below.
    ApplySplitter();

    m_source->Layout(side.left, side.top, side.right, side.bottom);
    if (IsTunerView()) {
        if (m_tunerDisplay) {
            m_tunerDisplay->SetRect(side.left, side.top, side.right, side.bottom);
        }
    } else if (m_display) {
        m_display->SetRect(side.left, side.top, side.right, side.bottom);
        if (CComponentPane::IsDiscOrFileKind(kind) || library) {
            m_display->RedrawNameArea();
        }
    }
    // In the Disc Library view the tuner kind gets the transport panel too, and the tuner panel is
    // left out because IsTunerView is false. A kind that is neither disc, file nor tuner has no
    // button panel outside the library.
    if (CComponentPane::IsDiscOrFileKind(kind) || library) {
        if (!m_transport) {
            m_transport = std::make_unique<CTransportPanel>(kind, this, m_flags);
            m_transport->SetRect(side);
            m_transport->Create();
            m_transport->LayoutButtons(FALSE);
            m_transport->UpdateButtonStates();
        }
        m_transport->LayoutButtons(TRUE);
    }
    if (IsTunerView()) {
        if (!m_tunerPanel) {
            m_tunerPanel = std::make_unique<CTunerPanel>(kind, this, m_flags);
            m_tunerPanel->SetRect(side);
            m_tunerPanel->Init();
        }
        m_tunerPanel->LayoutButtons();
    }
    // On the first binding nothing of an earlier kind is on the screen, so no repaint of the side
    // is requested.
    if (previous != kNoKind) {
        InvalidateRect(&m_sideRect, true);
    }
    CreateTooltips();
    m_busy = 0;
    ShowWindow(SW_SHOW);
}

// Hands the offset to the panels that exist but does not place them; a layout has to follow before
// the change takes effect.
void CDiscWin::ApplySplitter() {
    if (m_source) {
        m_source->SetPaneOption(m_splitterOffset);
    }
    if (m_display) {
        m_display->SetSplitterOffset(m_splitterOffset);
    }
    if (m_tunerDisplay) {
        m_tunerDisplay->SetSplitterOffset(m_splitterOffset);
    }
}

void CDiscWin::DeletePanels() {
    // A panel whose call runs is kept until the call returns; with any other
    // handler or a nested loop on the stack (a zero-time timer fired inside a
    // modal box or a wait on the deck), until nothing of ours is on it.
    const bool keep = m_panelCalls > 0 || gui::HandlerDepth() > 0;
    // Either branch leaves the member null, and that null is what makes SetComponent build a new
    // panel. A retired panel lives on in m_retired, out of reach of the layout and drawing code.
    auto retire = [this, keep](auto& panel) {
        if (!panel) {
            return;
        }
        if (keep) {
            m_retired.push_back(std::move(panel));
        } else {
            panel.reset();
        }
    };
    retire(m_display);
    if (m_transport) {
        // Clean-up runs at once even if the panel object itself is kept for later.
        m_transport->CleanUp();
        retire(m_transport);
    }
    retire(m_tunerDisplay);
    if (m_tunerPanel) {
        m_tunerPanel->CleanUp();
        retire(m_tunerPanel);
    }
    if ((m_flags & kSingleWindow) != 0) {
        m_toolTip.reset();
    }
    // Inside a panel call the last PanelCall guard does this on its way out; otherwise nothing
    // else would pass the retired panels on.
    if (m_panelCalls == 0) {
        FreeRetiredAfterEvent();
    }
}

// ---------------------------------------------------------------------------
// Layout.

void CDiscWin::RefreshWindowRect() {
    if ((m_flags & kSingleWindow) != 0) {
        if (Wnd* frame = GetParent()) {
            frame->GetWindowRect(&m_windowRect);
        }
    }
}

bool CDiscWin::SnapHeight(int cx, int cy) {
    int base = 0;
    int row = 0;
    if (CComponentPane::IsDiscOrFileKind(m_kind) && m_display) {
        switch (m_display->GetListMode()) {
            case CDiscPanel::kTrackList: {
                const CTrackListPane* list = m_display->GetTrackList();
                const int mode = list != nullptr ? list->GetNameMode() : m_nameMode;
                base = 100;
                row = mode == 0x100000 ? 32 : 16;
                break;
            }
            case CDiscPanel::kDiscList:
                base = 68;
                row = 32;
                break;
            default:
                base = 100;
                row = 32;
                break;
        }
    } else if (m_kind == CComponentPane::kKindTuner && m_tunerDisplay) {
        const bool bands = m_tunerDisplay->GetListMode() == 1;
        base = bands ? 68 : 100;
        row = bands ? 32 : 16;
    }
    // A kind without rows, or one whose display panel is not made yet, keeps the height it was
    // given.
    if (row == 0) {
        return true;
    }
    // What is left over after whole rows. For a track list with 16-pixel rows and cy 500, 500 -
    // 100 - 81 = 319, and 319 % 16 = 15, so the frame loses 15 pixels. At 485 the rest is 0 and
    // the height stands, which ends the sequence. A height below the fixed parts gives a rest of
    // zero or less and is left alone.
    const int excess = (cy - base - 81) % row;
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
    if (cy < windowrect::kMinHeight) {
        r.bottom = r.top + windowrect::kMinHeight;
    }
    if (cx < windowrect::kMinWidthSingle) {
        r.right = r.left + windowrect::kMinWidthSingle;
    }
    // Resizing the frame brings a new layout, so false tells Layout to drop the pass it is in,
    // whose sizes are out of date.
    frame->MoveWindow(r);
    return false;
}

void CDiscWin::Layout(UINT, int cx, int cy) {
    m_closeButton.MoveTo(cx - kCloseRight, kCloseTop);
    m_closeRect = m_closeButton.GetRect();
    if (m_kind == kNoKind || !m_source) {
        return;
    }
    const bool library = GetViewMode() == 2;
    // LayoutPanels uses the display of the current view without testing it; this check is what
    // guarantees that it exists.
    if (library ? !m_display : (IsTunerView() ? !m_tunerDisplay : !m_display)) {
        return;
    }
    if ((m_flags & kSingleWindow) != 0 && !SnapHeight(cx, cy)) {
        return;
    }
    // Moving a window sends messages at once, and their handlers could destroy the view. The
    // pointer is tested before any member is touched again.
    QPointer<CDiscWin> self(this);
    MoveWindow(0, 0, cx, cy, true);
    if (!self) {
        return;
    }
    // A 12-pixel square set 5 pixels in from the corner: at 800 by 600 it is 783, 583, 795, 595.
    // OnDraw takes the size of the grip from this rectangle.
    m_gripRect = {cx - kGripInset - 12, cy - kGripInset - 12, cx - kGripInset, cy - kGripInset};
    const int width = (m_flags & kDubbingWindow) != 0 ? cx / 2 - kDubbingSideGap : cx;
    m_sideRect = {0, 0, width, cy};
    RefreshWindowRect();
    // The tooltips come after the panels because their rectangles are read back from them.
    LayoutPanels(width, cy);
    UpdateTooltips();
}

void CDiscWin::LayoutPanels(int width, int cy) {
    PanelCall call(this);
    m_repositioning = 1;
    // The splitter is corrected until both panels keep their minimums. When
    // the window is too narrow for both, the source panel's minimum wins.
    bool pushedRight = false;
    for (int round = 0; round < 4; ++round) {
        m_source->Layout(0, 0, width, cy);
        if (IsTunerView()) {
            if (m_tunerPanel) {
                m_tunerPanel->SetRect(m_sideRect);
                m_tunerPanel->LayoutButtons();
            }
            m_tunerDisplay->SetRect(0, 0, width, cy);
        } else {
            if (m_transport) {
                m_transport->SetRect(m_sideRect);
                m_transport->LayoutButtons(TRUE);
            }
            m_display->SetRect(0, 0, width, cy);
        }
        // A positive correction widens the source panel, a negative one the display panel. Once
        // the source has been pushed to the right, a negative answer ends the loop, as the two
        // demands would otherwise undo each other. The limit of four rounds bounds it in any case.
        const int c = CheckSplitter(m_source->GetRect().right, m_flags);
        if (c == 0 || (c < 0 && pushedRight)) {
            break;
        }
        pushedRight = pushedRight || c > 0;
        m_splitterOffset += c;
        ApplySplitter();
    }
    m_repositioning = 0;
}

int CDiscWin::CheckSplitter(int x, int) {
    if (!m_source) {
        return 0;
    }
    const int sourceWidth = x - m_source->GetRect().left;
    // The source panel is checked first, and its shortage is returned without looking at the
    // display. With its left edge at 0, x 90 gives 109 - 90 = 19. With x 300 and the display
    // ending at 500, 500 - 300 - 4 = 196 is short of 250, so the result is -54.
    if (sourceWidth < kMinSourceWidth) {
        return kMinSourceWidth - sourceWidth;
    }
    const CDiscPanel* display = IsTunerView() ? m_tunerDisplay.get() : m_display.get();
    if (display == nullptr) {
        return 0;
    }
    const int displayWidth = display->GetRect().right - x - 4;
    return displayWidth < kMinDisplayWidth ? displayWidth - kMinDisplayWidth : 0;
}

void CDiscWin::MoveSplitter(int dx) {
    m_splitterOffset += dx;
    ApplySplitter();
    const RECT client = GetClientRect();
    // The client size has not changed; the call is there for the panel placement and the splitter
    // correction, which takes back a drag past a minimum width.
    Layout(SIZE_RESTORED, client.right, client.bottom);
    RedrawWindow();
}

// ---------------------------------------------------------------------------
// Painting.

bool CDiscWin::OnEraseBkgnd(Dc* dc) {
    RECT client = GetClientRect();
    dc->FillSolidRect(client, kGrey);
    RECT border = client;
    border.bottom -= 1;
    m_frameSkin.Draw(dc, border, -1, 0);
    if (!m_gripCorner.IsNull()) {
        Dc memory;
        memory.CreateCompatibleDC(dc);
        memory.SelectObject(&m_gripCorner);
        const int w = m_gripCornerRect.Width();
        const int h = m_gripCornerRect.Height();
        dc->BitBlt(client.right - kGripInset - w, client.bottom - 4 - h, w, h, &memory, 0, 0,
                   SRCCOPY);
    }
    if (CComponentPane::IsDiscOrFileKind(m_kind)) {
        DrawExtra(dc);
    }
    // True tells Windows that the background is done, so it does not erase again with the class
    // brush.
    return true;
}

void CDiscWin::DrawExtra(Dc*) {}

void CDiscWin::OnPaint() {
    PaintDc dc(this);
    OnDraw(&dc);
}

void CDiscWin::OnDraw(Dc* dc) {
    PanelCall call(this);
    m_closeButton.Draw(dc);
    // Runs after a display panel has drawn, so that the panel does not paint over the grip. The
    // position comes from the present client area, and only the size from m_gripRect.
    auto drawGrip = [&] {
        if (m_grip.IsNull()) {
            return;
        }
        const RECT client = GetClientRect();
        Dc memory;
        memory.CreateCompatibleDC(dc);
        memory.SelectObject(&m_grip);
        const int w = m_gripRect.Width();
        const int h = m_gripRect.Height();
        dc->BitBlt(client.right - kGripInset - w, client.bottom - kGripInset - h, w, h, &memory, 0,
                   0, SRCCOPY);
    };
    if (m_source) {
        m_source->Draw(dc);
    }
    // Panels are drawn because they exist, not because they suit the kind, so one left over from
    // another kind would still appear.
    if (m_display) {
        m_display->Draw(dc);
        drawGrip();
    }
    if (m_tunerDisplay) {
        m_tunerDisplay->Draw(dc);
        drawGrip();
    }
    if (m_transport) {
        m_transport->DrawButtons(dc);
    }
    if (m_tunerPanel) {
        m_tunerPanel->DrawButtons(dc);
    }
}

// ---------------------------------------------------------------------------
// Tooltips.

void CDiscWin::CreateTooltips() {
    if (!m_toolTip) {
        m_toolTip = std::make_unique<ToolTip>(this);
    }
    // SetComponent calls this at each binding while the tooltip object may live on, so the old
    // tools are removed before the ones that suit the new kind are added.
    for (UINT id : {kTipClose, kTipTextMode, kTipTimeMode, kTipRepeat}) {
        m_toolTip->DelTool(id);
    }
    m_toolTip->AddTool(kTipClose, m_closeRect);
    if (!CComponentPane::IsDiscOrFileKind(m_kind)) {
        return;
    }
    const bool library = GetViewMode() == 2;
    if (m_source && !library) {
        m_toolTip->AddTool(kTipRepeat, m_source->GetRepeatArrowRect());
    }
    if (m_display) {
        m_toolTip->AddTool(kTipTimeMode, m_display->GetTimeRect());
        if (m_kind == CComponentPane::kKindFiles && !library) {
            m_toolTip->AddTool(kTipTextMode, m_display->GetNameButtonRect());
        }
    }
}

void CDiscWin::UpdateTooltips() {
    if (!m_toolTip) {
        return;
    }
    m_toolTip->SetToolRect(kTipClose, m_closeRect);
    if (m_source) {
        m_toolTip->SetToolRect(kTipRepeat, m_source->GetRepeatArrowRect());
    }
    if (m_display) {
        m_toolTip->SetToolRect(kTipTimeMode, m_display->GetTimeRect());
        m_toolTip->SetToolRect(kTipTextMode, m_display->GetNameButtonRect());
    }
}

// ---------------------------------------------------------------------------
// Lists, labels and the drag host.

void CDiscWin::ResetLists() {
    if (!m_display) {
        return;
    }
    // Ending a title edit stores the text, and the hints this raises may delete the panels; the
    // guard keeps the list alive until the call returns.
    PanelCall call(this);
    if (CTrackListPane* list = m_display->GetTrackList()) {
        list->EndTitleEdit(TRUE, FALSE);
    }
}

void CDiscWin::ResetLists(int, int) {
    ResetLists();
}

void CDiscWin::ClearListSelection() {
    if (m_display) {
        PanelCall call(this);
        m_display->ResetListSelection();
    }
}

bool CDiscWin::GetLabelDisc(CDiscDatabase** database, int* nameMode, int* disc, int* record) {
    if (!m_display) {
        return false;
    }
    if (GetViewMode() == 2) {
        // The Disc Library's track list names its own database and the
        // record chosen in the media list; the disc is 1.
        auto* library = dynamic_cast<CDiscTrackPanel*>(m_display.get());
        // A display panel that is not the Disc Library's gives null here and so false, as does a
        // pane with no database or a negative record. On false the caller's variables are left as
        // they were.
        CTrackPane* pane = library != nullptr ? library->GetTrackPane() : nullptr;
        if (pane == nullptr || pane->GetDatabase() == nullptr || pane->GetDiscRecord() < 0) {
            return false;
        }
        *database = pane->GetDatabase();
        *nameMode = pane->GetNameMode();
        *disc = 1;
        *record = pane->GetDiscRecord();
        return true;
    }
    // In the component views the track list supplies the name mode and the disc, and the component
    // turns that disc number into a record. The disc must therefore be filled in before the record
    // is asked for.
    CTrackListPane* list = m_display->GetTrackList();
    CComponent* component = GetComponent();
    if (list == nullptr || component == nullptr) {
        return false;
    }
    *database = component->GetDiscDatabase();
    *nameMode = list->GetNameMode();
    *disc = list->GetDisc();
    *record = component->GetDiscDbIndex(*disc);
    return true;
}

void CDiscWin::PrintLabel() {
    COrvalisDoc* doc = Document();
    CLabelPrinter* printer = doc != nullptr ? doc->GetLabelPrinter() : nullptr;
    CDiscDatabase* database = nullptr;
    int nameMode = 0;
    int disc = 0;
    int record = -1;
    if (printer != nullptr && GetLabelDisc(&database, &nameMode, &disc, &record)) {
        printer->PrintLabel(database, nameMode, disc, record);
    }
}

int CDiscWin::SetNameMode(int mode) {
    // Zero changes nothing, so SetNameMode(0) just reads the current mode.
    if (mode != 0) {
        m_nameMode = mode;
    }
    return m_nameMode;
}

int CDiscWin::GetNameMode(int) {
    return m_nameMode;
}

BOOL CDiscWin::IsListBusy() {
    return m_source && m_source->IsListBusy() ? TRUE : FALSE;
}

UINT_PTR* CDiscWin::AnimationTimerSlot(int) {
    // The caller gets the address and can store a timer id through it. Both sides share this one
    // slot.
    return &m_animationTimer;
}

void CDiscWin::UpdateTransportButtons(int) {
    if (m_transport) {
        PanelCall call(this);
        m_transport->UpdateButtonStates();
    }
}

CItemPane* CDiscWin::GetSourceItemPane() {
    return m_source ? m_source->GetShownList() : nullptr;
}

// ---------------------------------------------------------------------------
// Showing and hiding.

void CDiscWin::OnShowWindow(bool, UINT) {
    // The view's own showing: what the window reports follows its frame.
}

void CDiscWin::OnShowWindow(int show, int status) {
    // m_hidden starts at 1, so the first showing passes; a repeated one while the window is
    // visible is ignored. Hiding is handled each time.
    if (show != 0 && m_hidden == 0) {
        return;
    }
    // The deck calls and the warning box may let other messages run, and the view may be gone
    // afterwards. It is therefore tested after them, before members are used again.
    QPointer<CDiscWin> self(this);
    COrvalisDoc* doc = Document();
    if ((m_flags & kDubbingWindow) != 0 && m_hiddenWithParent == 0 && doc != nullptr) {
        if (CMdDeck* deck = doc->GetMdDeckA()) {
            if (show != 0) {
                deck->PrepareForEdit();
                deck->SetRemoteEditMode(1);
            } else {
                deck->SetRemoteEditMode(0);
            }
        }
        if (!self) {
            return;
        }
        if (show != 0) {
            WarnMissingInputCode();
            if (!self) {
                return;
            }
        }
    }
    if (show != 0) {
        m_hidden = 0;
        m_hiddenWithParent = 0;
        if (m_display) {
            if (CTrackListPane* list = m_display->GetTrackList()) {
                list->UpdateSelectedCount();
            }
        }
    } else {
        m_hidden = 1;
        if (status != 0) {
            m_hiddenWithParent = 1;
        }
    }
    CUiApp* app = GetUiApp();
    // With a minimised window in the application the players are not told, and the selection
    // ownership stays as it was.
    if (doc == nullptr || (app != nullptr && app->GetMinimisedWindow() != 0)) {
        return;
    }
    // The bit tells the players which window speaks, 0x200 for dubbing and 0x100 for the single
    // window, so that each can claim with 1 and give up with 0 separately.
    const int bits = (m_flags & kDubbingWindow) != 0 ? kDubbingWindow : kSingleWindow;
    if (CCdPlayer* cd = doc->GetCdPlayer()) {
        cd->SetSelectionOwner(bits, show != 0 ? 1 : 0);
    }
    if (!self) {
        return;
    }
    if (CMdDeck* deck = doc->GetMdDeckA()) {
        deck->SetSelectionOwner(bits, show != 0 ? 1 : 0);
    }
}
