// The main bar view: creation, the update hints, the locks and their
// timers, the mouse and the bar's own menu.
#include "app/orvalis_view.h"

#include <QTimer>

#include <array>
#include <filesystem>

#include "app/main_frame.h"
#include "app/orvalis_app.h"
#include "app/options_dlg.h"
#include "app/power_off_dlg.h"
#include "app/volume_bar.h"
#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/component.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/shell.h"
#include "platform/gui/tool_tip.h"
#include "timer/clock_dlg.h"
#include "ui/error_box.h"
#include "ui/message_dlg.h"
#include "ui/skin_part.h"
#include "windows/disc_win.h"
#include "windows/disc_win_base.h"

namespace {

constexpr char kMainBar[] = "MainBar";
constexpr COLORREF kDefaultTextColor = 0xFFFFFF;
// Error codes whose text goes to the modeless message window; the one after
// which a component resets its play order.
constexpr int kErrMessageFirst = -8033;
constexpr int kErrMessageSecond = -8034;
constexpr int kErrPlayOrder = -8042;
constexpr UINT kTextNameChanged = 63264;
constexpr UINT kTextGroupFunction = 63265;
constexpr UINT kTextTimerActive = 61245;
constexpr UINT kTextGlintmark = 61221;
constexpr int kPrintAppGlintmark = 3;
constexpr int kTimerAddress = 0xC2;
constexpr char kNoHelpText[] = "No help file is installed.";

COrvalisApp* App() {
    return GetApp();
}

// Null while there is no application object or no document, so callers test the result before use.
COrvalisDoc* Doc() {
    return App() != nullptr ? App()->GetDocument() : nullptr;
}

CSystemUnit* Unit() {
    COrvalisDoc* doc = Doc();
    return doc != nullptr ? doc->GetSystemUnit() : nullptr;
}

}  // namespace

COrvalisView::COrvalisView() {
    LoadSettings();
}

// Undoes what OnInitialUpdate registered. The application's pointer is cleared only while it still
// names this view, so another view that has taken the place stays registered. Leaving the
// document's list keeps later hints from reaching a destroyed view.
COrvalisView::~COrvalisView() {
    FreeParts();
    if (COrvalisApp* app = GetApp()) {
        if (app->m_pView == this) {
            app->m_pView = nullptr;
        }
        if (COrvalisDoc* doc = app->GetDocument()) {
            doc->RemoveView(this);
        }
    }
}

void COrvalisView::LoadSettings() {
    m_background.LoadBitmap(401);
    m_backgroundRight.LoadBitmap(402);
    m_backgroundLeft.LoadBitmap(403);
    m_fieldLeft.LoadBitmap(404);
    m_fieldRight.LoadBitmap(405);
    m_fieldGap.LoadBitmap(406);
    m_separator.LoadBitmap(838);
    m_separator2.LoadBitmap(839);
    // Takes its size from the left background, so the bitmap has to be loaded before this line.
    m_dragArea = {0, 0, m_backgroundLeft.Width(), m_backgroundLeft.Height()};
    // Stays set until OnFirstPaint has begun; OnUpdate drops its hints for that long.
    m_firstPaint = 1;
    m_textColor = static_cast<COLORREF>(
        profile::GetProfileInt(kMainBar, "TextColor", static_cast<int>(kDefaultTextColor)));
    // Writing back what was just read puts the default into the settings when no colour was stored
    // there.
    profile::WriteProfileInt(kMainBar, "TextColor", static_cast<int>(m_textColor));
    // Kept for the settings file; the tooltips always show the same texts.
    profile::WriteProfileInt(kMainBar, "TipsOption",
                             profile::GetProfileInt(kMainBar, "TipsOption", 0));
}

bool COrvalisView::CreateView(CMainFrame* frame) {
    const RECT client = frame->GetClientRect();
    SetBackgroundColor(COrvalisApp::kSkinGrey);
    return Create(frame, client, WS_CHILD | WS_VISIBLE);
}

// From here on the application and the document know the view. The destructor takes both
// registrations back.
void COrvalisView::OnInitialUpdate() {
    if (COrvalisApp* app = GetApp()) {
        app->m_pView = this;
        if (COrvalisDoc* doc = app->GetDocument()) {
            doc->AddView(this);
        }
    }
    m_printPicture.LoadBitmap(kPrintPictureId);
}

// ---------------------------------------------------------------------------
// The model behind the bar.

CComponent* COrvalisView::GetCurrentComponent() const {
    COrvalisDoc* doc = Doc();
    if (doc == nullptr) {
        return nullptr;
    }
    switch (App()->m_currentInput) {
        case CSystemUnit::kFunctionCd:
            return doc->GetCdPlayer();
        case CSystemUnit::kFunctionMd:
            return doc->GetMdDeckA();
        case CSystemUnit::kFunctionPcCd:
            return doc->GetPcCdDrive();
        case CSystemUnit::kFunctionFileMedia:
            return doc->GetAudioFileDeck();
        default:
            return nullptr;
    }
}

CTunerUnit* COrvalisView::GetTunerUnit() const {
    COrvalisDoc* doc = Doc();
    return doc != nullptr ? doc->GetTuner() : nullptr;
}

CStationDatabase* COrvalisView::GetTunerPresets() const {
    COrvalisDoc* doc = Doc();
    return doc != nullptr ? doc->GetStationDatabase() : nullptr;
}

BOOL COrvalisView::IsRegistrationBusy() const {
    COrvalisDoc* doc = Doc();
    CRecRegistration* reg = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    if (reg == nullptr) {
        return FALSE;
    }
    const int state = reg->GetState();
    // States 1, 2, 3 and 6 and all negative ones count as busy. States 0, 4 and 5, or no
    // registration object at all, leave the bar free.
    return state == 1 || state == 2 || state == 3 || state == 6 || state < 0 ? TRUE : FALSE;
}

BOOL COrvalisView::IsSubWindowBusy() const {
    // The component windows' views are busy while they reposition their lists.
    COrvalisApp* app = App();
    if (app == nullptr) {
        return FALSE;
    }
    // Either window may not exist yet, or exist without its view, and then counts as not busy.
    for (const CDiscWinBase* frame : {app->m_pSubWindow, app->m_pRecWindow}) {
        if (frame != nullptr && frame->m_pView != nullptr &&
            frame->m_pView->IsRepositioning() != 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Update hints.

void COrvalisView::OnUpdate(CDocView*, LPARAM lHint, const CUpdateHint* hint) {
    // Hints that come before the first paint are dropped, because OnFirstPaint shows the parts for
    // the current input itself. The hint structure is read only when lHint is 1.
    if (m_firstPaint != 0 || lHint != 1 || hint == nullptr || !GetSafeHwnd()) {
        return;
    }
    switch (hint->code) {
        case hint::kPlayState:
            RedrawPlayState();
            if (hint->value == 22) {
                RedrawField(kPartTime);
            }
            break;
        case hint::kPlayTime:
            RedrawField(kPartTime);
            break;
        case hint::kSlotChanged:
            // A new slot redraws the input field and then, by falling through, everything that the
            // disc and track hints redraw.
            RedrawField(kPartInput);
            [[fallthrough]];
        case hint::kCurrentTrack:
        case hint::kDiscChanging:
        case hint::kTrackCount:
        case hint::kDiscListChanged:
        case hint::kTunerChanged: {
            RedrawField(kPartDisc);
            RedrawField(kPartTrack);
            RedrawField(kPartTime);
            RedrawPlayState();
            // With the tuner as input and a registration running, the URL button is left as it is;
            // the dubbing step below has turned it off.
            if (IsTunerInput() && IsRegistrationBusy()) {
                break;
            }
            ClientDc dc(this);
            UpdateUrlButton(&dc);
            break;
        }
        case hint::kDubbingStep:
            // Step 0 takes the transport lock and turns the source buttons off. The timer limits
            // the lock: if no later step arrives, OnTimer lifts it and turns the buttons on again.
            if (hint->value == 0) {
                SetTimer(kTimerTransportLock, kLockMs);
                m_transportLock = 1;
                EnableSourceButtons(FALSE);
            } else {
                if (m_transportLock != 0) {
                    KillTimer(kTimerTransportLock);
                }
                m_transportLock = 0;
                ClientDc dc(this);
                // A later step ends the lock but does not turn the source buttons on again; that
                // waits for kRegistrationEnded. The URL button, and with the tuner the preset and
                // band buttons, are turned off here.
                if (CSkinPart* url = GetPart(kPartUrl)) {
                    url->Disable(&dc);
                }
                if (IsTunerInput()) {
                    for (int part : {kPartPresetDown, kPartPresetUp, kPartBand}) {
                        if (CSkinPart* p = GetPart(part)) {
                            p->Disable(&dc);
                        }
                    }
                }
            }
            break;
        case hint::kFunctionChanged:
            SetCurrentInput(hint->value);
            break;
        case hint::kRegistrationEnded:
            EnableSourceButtons(TRUE);
            RedrawPlayState();
            break;
        case hint::kEditStep:
            // Step 0 starts the edit lock, during which OnLButtonDown accepts little more than
            // Close. Any other step ends it, and so does the timer when no further step comes.
            if (hint->value == 0) {
                SetTimer(kTimerMdEditLock, kLockMs);
                m_mdEditLock = 1;
            } else {
                if (m_mdEditLock != 0) {
                    KillTimer(kTimerMdEditLock);
                }
                m_mdEditLock = 0;
            }
            break;
        case hint::kVolume:
            if (m_volumeBar) {
                m_volumeBar->SetValue(hint->value, TRUE);
            }
            break;
        case hint::kError:
            OnHintError(*hint);
            break;
        case hint::kBusy:
            // While this is set, the mouse handlers and the context menu do nothing and
            // OnSetCursor keeps the wait cursor. The cursor is also set at once, so that it
            // changes without the mouse having to move.
            m_busy = hint->value != 0 ? 1 : 0;
            gui::SetCursor(gui::Cursor::System(m_busy ? IDC_WAIT : IDC_ARROW));
            break;
        case hint::kDiscNameChanged: {
            CErrorBox().ShowId(kTextNameChanged, MB_OK);
            // The deck's edit changed disc titles: take them into the database.
            if (CMdDeck* deck = Doc() != nullptr ? Doc()->GetMdDeckA() : nullptr) {
                deck->WriteBackTitles();
            }
            break;
        }
        case hint::kGroupFunction: {
            // The deck is stopped before the box opens, since the box waits for the user.
            if (CMdDeck* deck = Doc() != nullptr ? Doc()->GetMdDeckA() : nullptr) {
                deck->StopAndSendC8();
            }
            CErrorBox().ShowId(kTextGroupFunction, MB_OK);
            break;
        }
        case 106:
            RedrawPlayState();
            break;
        default:
            break;
    }
}

// The text comes from MD deck A for any error code, even when the CD player is the component to be
// reset. Without a deck the text stays empty, but the message is still shown.
void COrvalisView::OnHintError(const CUpdateHint& hint) {
    COrvalisDoc* doc = Doc();
    CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr;
    std::string text;
    if (deck != nullptr) {
        deck->GetErrorText(hint.value, text);
    }
    // These two codes replace a message window that is still open and return without waiting for
    // the user. Any other code goes to a box that has to be closed first.
    if (hint.value == kErrMessageFirst || hint.value == kErrMessageSecond) {
        if (m_messageWindow) {
            m_messageWindow->DestroyWindow();
            m_messageWindow.reset();
        }
        m_messageWindow = std::make_unique<CMessageDlg>(nullptr);
        m_messageWindow->ShowMessage(text);
        return;
    }
    CErrorBox().Show(text, MB_OK);
    if (hint.value == kErrPlayOrder && doc != nullptr) {
        // The first extra value names the source: 1 is the CD player, anything else the MD deck.
        // The reset follows the box, so the play order changes only after the user has closed the
        // message.
        CComponent* c = hint.extra[0] == 1 ? static_cast<CComponent*>(doc->GetCdPlayer())
                                           : static_cast<CComponent*>(deck);
        if (c != nullptr) {
            c->ResetPlayOrder();
        }
    }
}

void COrvalisView::OnTimer(UINT_PTR id) {
    if (id == kTimerTransportLock) {
        // The flag is tested because the lock may already have ended by a dubbing step. A late
        // timer then must not turn on buttons that the step has left off.
        if (m_transportLock != 0) {
            m_transportLock = 0;
            EnableSourceButtons(TRUE);
        }
    } else if (id == kTimerMdEditLock) {
        m_mdEditLock = 0;
    } else if (id == kTimerDialog) {
        // Passed on as a posted message, so the dialog handles it from its own message loop and
        // not inside this handler.
        if (Dialog* dialog = App() != nullptr ? App()->GetActiveDialog() : nullptr) {
            dialog->PostMessage(WM_TIMER, kTimerDialog);
        }
    }
    Wnd::OnTimer(id);
}

// ---------------------------------------------------------------------------
// Painting.

bool COrvalisView::OnEraseBkgnd(Dc* dc) {
    // The whole background is drawn here, and true tells the framework that nothing is left to
    // erase.
    DrawBackground(dc);
    return true;
}

void COrvalisView::OnFirstPaint() {
    // Cleared before anything else: the volume request below handles messages while it waits, and
    // a paint arriving then would otherwise enter this method again.
    m_firstPaint = 0;
    COrvalisApp* app = App();
    CommDriver* driver = app != nullptr ? app->m_pDriver.get() : nullptr;
    if (m_volumeBar) {
        // Only the system configuration has a volume to ask for. In any other case, and without a
        // driver, the bar shows 0 and is disabled. A failed request also shows 0 but leaves the
        // bar usable.
        if (driver != nullptr && driver->GetConfiguration() == CSystemUnit::kConfigSystem) {
            int volume = 0;
            CDeviceCmd cmd(CSystemUnit::kAddress, driver);
            if (cmd.GetVolume(volume) != 0) {
                volume = 0;
            }
            m_volumeBar->SetValue(volume, TRUE);
        } else {
            m_volumeBar->SetValue(0, TRUE);
            m_volumeBar->Enable(FALSE);
        }
    }
    ShowPartsForInput();
    // A changer silent since its start-up read is told once the bar shows,
    // out of the paint.
    QTimer::singleShot(0, this, gui::Counted([this] {
                           COrvalisDoc* doc = Doc();
                           if (CCdPlayer* cd = doc != nullptr ? doc->GetCdPlayer() : nullptr) {
                               cd->TellSilenceAtStart();
                           }
                       }));
}

void COrvalisView::OnPaint() {
    // The volume request of the first paint waits for its reply with the
    // interface live; the paint proper comes after it.
    if (m_firstPaint != 0 && m_buttonsCreated) {
        OnFirstPaint();
    }
    PaintDc dc(this);
    if (m_buttonsCreated) {
        DrawParts(&dc);
    }
}

// ---------------------------------------------------------------------------
// The mouse.

POINT COrvalisView::CursorInClient() const {
    POINT pt;
    gui::GetCursorPos(&pt);
    ScreenToClient(&pt);
    return pt;
}

// Shows the part pressed until the left button is released. TRUE means that the cursor was still
// on the part then, so sliding off it before release cancels the click. FALSE can also mean that
// the view is gone, so a caller must not touch the view after it.
BOOL COrvalisView::HoldPart(CSkinPart* part) {
    QPointer<COrvalisView> self(this);
    {
        // The block releases the drawing context before the message loop starts, so other drawing
        // during the hold does not meet it.
        ClientDc dc(this);
        part->SetPressed(&dc, 1);
    }
    CUiApp* app = GetUiApp();
    while (app != nullptr && app->PumpMessageWhileLButtonDown()) {
        // Any message handled in the loop may destroy the view. The guarded pointer is the only
        // thing that can still be read then.
        if (!self) {
            return FALSE;
        }
    }
    if (!self) {
        return FALSE;
    }
    ClientDc dc(this);
    part->SetPressed(&dc, 0);
    return PtInRect(part->GetRect(), CursorInClient()) ? TRUE : FALSE;
}

// Only these four run again while held. Play, Pause, Stop, Band and the URL act once for each
// press.
bool COrvalisView::IsRepeating(int part) {
    return part == kPartPrev || part == kPartNext || part == kPartPresetDown ||
           part == kPartPresetUp;
}

// The transport buttons go to the component of the current input, the preset and band buttons to
// the tuner whatever the input is. A button whose target does not exist does nothing.
void COrvalisView::RunSourceAction(int part) {
    CComponent* c = GetCurrentComponent();
    CTunerUnit* tuner = GetTunerUnit();
    switch (part) {
        case kPartPlay:
            if (c != nullptr) {
                c->Play();
            }
            break;
        case kPartPause:
            if (c != nullptr) {
                c->Pause();
            }
            break;
        case kPartStop:
            if (c != nullptr) {
                c->Stop();
            }
            break;
        case kPartPrev:
            if (c != nullptr) {
                c->PrevTrack();
            }
            break;
        case kPartNext:
            if (c != nullptr) {
                c->NextTrack();
            }
            break;
        case kPartPresetDown:
            if (tuner != nullptr) {
                tuner->PresetDown();
            }
            break;
        case kPartPresetUp:
            if (tuner != nullptr) {
                tuner->PresetUp();
            }
            break;
        case kPartBand:
            if (tuner != nullptr) {
                tuner->SelectBand(CTunerUnit::kNextBand);
            }
            break;
        case kPartUrl: {
            std::string url;
            GetCurrentUrl(url);
            // A source without an address leaves the string empty, and nothing is opened.
            if (!url.empty()) {
                ShellOpen(url);
            }
            break;
        }
        default:
            break;
    }
}

// Acts when the button goes down, unlike HoldPart, whose callers act on release. TRUE means that
// the point was on a source button, even if its action was held back or the view was destroyed
// meanwhile. OnLButtonDown then stops looking at other parts.
BOOL COrvalisView::PressSourceButton(POINT pt) {
    static constexpr int kOrder[] = {kPartPlay,     kPartPause, kPartStop,
                                     kPartPrev,     kPartNext,  kPartPresetDown,
                                     kPartPresetUp, kPartBand,  kPartUrl};
    for (int number : kOrder) {
        CSkinPart* part = GetPart(number);
        if (part == nullptr || !part->HitTest(pt)) {
            continue;
        }
        QPointer<COrvalisView> self(this);
        {
            ClientDc dc(this);
            part->SetPressed(&dc, 1);
        }
        bool act = true;
        // For audio files, the buttons act only if the current disc has at least one track. The
        // URL button is exempt. A button that does not act is still drawn pressed until release.
        if (App()->m_currentInput == CSystemUnit::kFunctionFileMedia && number != kPartUrl) {
            CComponent* c = GetCurrentComponent();
            act = c != nullptr && c->GetTrackCount(c->GetCurrentDisc()) >= 1;
        }
        if (act) {
            RunSourceAction(number);
        }
        // The time is taken after the first action, so the first repeat comes no sooner than
        // kRepeatMs after that action has returned.
        std::uint64_t last = clk::Now();
        CUiApp* app = GetUiApp();
        while (self && app != nullptr && app->PumpMessageWhileLButtonDown()) {
            if (!self) {
                return TRUE;
            }
            // Sliding off the button pauses the repeat and sliding back resumes it. The time is
            // taken anew after each repeat, so a slow action delays the next one instead of
            // letting several pile up.
            if (act && IsRepeating(number) && PtInRect(part->GetRect(), CursorInClient()) &&
                clk::Now() - last >= static_cast<std::uint64_t>(kRepeatMs)) {
                RunSourceAction(number);
                last = clk::Now();
            }
        }
        // The action or a message may have destroyed the view, and then the part must not be drawn
        // again.
        if (self) {
            ClientDc dc(this);
            part->SetPressed(&dc, 0);
        }
        return TRUE;
    }
    return FALSE;
}

// The areas are tried in a fixed order and the first that takes the click ends the method. The
// order matters where areas overlap: the fields come first and the drag area last, so a button
// lying on it still works.
void COrvalisView::OnLButtonDown(UINT flags, POINT pt) {
    if (m_busy || IsSubWindowBusy() || !m_buttonsCreated) {
        return;
    }
    // A running registration closes only the field and input menus. The MD edit lock closes those
    // too, and everything else but Close.
    const BOOL registration = IsRegistrationBusy();
    const bool md = m_mdEditLock != 0;
    bool onInputField = false;
    // 1. The disc, track and time fields open their menus.
    const int fields[] = {kPartDisc, kPartTrack, kPartTime};
    bool onField = false;
    for (int field : fields) {
        if (!PtInRect(GetPartRect(field), pt)) {
            continue;
        }
        onField = true;
        if (!registration && !md) {
            // A menu that does not open lets the click go on. Because onField is set by then, the
            // volume bar and the tool bar row are passed over, and the input field and the buttons
            // are tried next.
            const BOOL shown = field == kPartDisc    ? ShowDiscMenu(pt)
                               : field == kPartTrack ? ShowTrackFieldMenu(pt)
                                                     : ShowTimeMenu(pt);
            if (shown) {
                return;
            }
        }
        break;
    }
    if (!onField) {
        // 2. The volume bar.
        if (!md && m_volumeBar && m_volumeBar->HitTest(pt)) {
            m_volumeBar->OnLButtonDown(flags, pt);
            return;
        }
        // 3. The tool bar row.
        if (pt.y >= kToolbarTop && !md && OnToolbarButton(flags, pt)) {
            return;
        }
    }
    // 4. The input field.
    onInputField = PtInRect(GetPartRect(kPartInput), pt);
    if (onInputField && !registration && !md) {
        POINT screen = pt;
        ClientToScreen(&screen);
        ShowInputMenu(screen);
        return;
    }
    // 5. The source buttons.
    if (!md && PressSourceButton(pt)) {
        return;
    }
    // 6. Close.
    if (CSkinPart* close = GetPart(kPartClose); close != nullptr && close->HitTest(pt)) {
        // During the transport lock a click on Close is taken but does nothing. OnQuit runs only
        // if the button is released on the part.
        if (m_transportLock == 0 && HoldPart(close)) {
            OnQuit();
        }
        return;
    }
    // 7. Nothing more while an MD edit runs.
    if (md) {
        return;
    }
    if (CSkinPart* help = GetPart(kPartHelp); help != nullptr && help->HitTest(pt)) {
        if (HoldPart(help)) {
            OnHelp();
        }
        return;
    }
    // 8. Minimise.
    if (CSkinPart* minimize = GetPart(kPartMinimize);
        minimize != nullptr && minimize->HitTest(pt)) {
        if (HoldPart(minimize)) {
            MinimizeMainWindow();
        }
        return;
    }
    // 9. The tool bar switch.
    if (CSkinPart* sw = GetPart(kPartToolBarSwitch); sw != nullptr && sw->HitTest(pt)) {
        ToggleToolBar();
        return;
    }
    // 10. The drag area moves the bar.
    if (PtInRect(m_dragArea, pt)) {
        if (Wnd* frame = App() != nullptr ? App()->GetMainWnd() : nullptr) {
            POINT screen = pt;
            ClientToScreen(&screen);
            // The frame is told that its caption was pressed, so the system moves the window as if
            // by a title bar. That message carries screen coordinates, hence the conversion. It is
            // posted, so the move starts after this handler has returned.
            frame->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        }
    }
}

// The new state and the look of the switch change at once, but the window is resized only after
// the mouse button is released. Letting go elsewhere does not undo the change.
void COrvalisView::ToggleToolBar() {
    COrvalisApp* app = App();
    CSkinPart* sw = GetPart(kPartToolBarSwitch);
    if (app == nullptr || sw == nullptr) {
        return;
    }
    QPointer<COrvalisView> self(this);
    app->m_toolBar = app->m_toolBar != 0 ? 0 : 1;
    {
        ClientDc dc(this);
        sw->SetPressed(&dc, app->m_toolBar);
    }
    while (app->PumpMessageWhileLButtonDown()) {
        if (!self) {
            return;
        }
    }
    if (!self) {
        return;
    }
    if (CMainFrame* frame = app->GetMainFrame()) {
        const RECT work = gui::GetWorkArea();
        // The bar reaches from the offset to the right edge of the work area. A work area from 0
        // to 1920 with an offset of 100 gives a width of 1820.
        const int width = work.right - (work.left + app->m_winOffset);
        const int height =
            app->m_toolBar != 0 ? CMainFrame::kBarHeightWithToolBar : CMainFrame::kBarHeight;
        // A bar at the bottom of the work area grows upwards, not off it.
        RECT r;
        frame->GetWindowRect(&r);
        RECT grown{r.left, r.top, r.left + width, r.top + height};
        // OnMoving receives the wanted rectangle by pointer and may shift it, so the position is
        // taken from grown afterwards and not from r.
        frame->OnMoving(0, &grown);
        frame->SetWindowPos(ZOrder::kNone, grown.left, grown.top, width, height, SWP_NOZORDER);
    }
    Invalidate(true);
}

// Lights Close, Help and Minimise while the cursor is over them. m_litPart holds the number of the
// lit part, or -1, so a part is redrawn only when the cursor enters or leaves it.
void COrvalisView::OnMouseMove(UINT flags, POINT pt) {
    Wnd::OnMouseMove(flags, pt);
    if (m_busy || IsSubWindowBusy() || !m_buttonsCreated) {
        return;
    }
    ClientDc dc(this);
    for (int number : {kPartClose, kPartHelp, kPartMinimize}) {
        CSkinPart* part = GetPart(number);
        // A pressed part is passed over, since HoldPart decides how it looks until release.
        if (part == nullptr || part->IsPressed()) {
            continue;
        }
        const bool over = PtInRect(part->GetRect(), pt);
        if (over && m_litPart != number) {
            part->SetState(&dc, (part->GetFlags() & CSkinPart::kStateBits) | CSkinPart::kChecked);
            m_litPart = number;
            // With the capture the view still hears of a move outside its window. Without it, a
            // cursor leaving the bar quickly would leave the part lit.
            SetCapture();
        } else if (!over && m_litPart == number) {
            part->SetState(&dc, part->GetFlags() & CSkinPart::kStateBits & ~CSkinPart::kChecked);
            m_litPart = -1;
            // The capture may have passed to another window meanwhile, and that one must keep it.
            if (GetCapture() == this) {
                ReleaseCapture();
            }
        }
    }
}

bool COrvalisView::OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) {
    if (m_busy || IsSubWindowBusy()) {
        gui::SetCursor(gui::Cursor::System(IDC_WAIT));
        return true;
    }
    return Wnd::OnSetCursor(wnd, hitTest, message);
}

void COrvalisView::OnContextMenu(Wnd*, POINT screenPt) {
    if (m_busy || IsSubWindowBusy() || m_transportLock != 0) {
        return;
    }
    Menu bar;
    if (!bar.LoadMenu(kMenuMainBar)) {
        return;
    }
    Menu* popup = bar.GetSubMenu(0);
    if (popup == nullptr) {
        return;
    }
    CSystemUnit* unit = Unit();
    const bool timer = unit != nullptr && (unit->GetFlags() & CSystemUnit::kFlagTimer) != 0;
    // Without a system unit, or without its timer flag, the clock item is shown but greyed.
    popup->EnableMenuItem(kCmdSetClock, MF_BYCOMMAND | (timer ? MF_ENABLED : MF_GRAYED));
    // The print-application submenu: the Glintmark item on top.
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
        Menu* sub = popup->GetSubMenu(i);
        if (sub == nullptr) {
            continue;
        }
        COrvalisDoc* doc = Doc();
        const bool installed =
            doc != nullptr && doc->IsLabelPrintAppInstalled(kPrintAppGlintmark) == 1;
        // A text item is used when the application is not installed, then greyed, or when the
        // picture could not be loaded. Otherwise the submenu is built anew with the picture as its
        // first item and the old items after it.
        if (!installed || m_printPicture.IsNull()) {
            sub->InsertMenu(0, MF_BYPOSITION | MF_STRING | (installed ? UINT{0} : UINT{MF_GRAYED}),
                            kCmdGlintmark, res::LoadString(kTextGlintmark));
        } else {
            Menu rebuilt;
            rebuilt.CreatePopupMenu();
            rebuilt.AppendMenu(MF_BITMAP, kCmdGlintmark, &m_printPicture);
            for (const Menu::Item& item : sub->Items()) {
                rebuilt.AppendMenu(item.flags, item.id, item.text);
            }
            *sub = rebuilt;
            if (doc->GetLabelPrintApp() == kPrintAppGlintmark) {
                sub->CheckMenuItem(kCmdGlintmark, MF_BYCOMMAND | MF_CHECKED);
            }
        }
        // Only the first submenu found is the one to change; any others stay as loaded.
        break;
    }
    // The view is the menu's owner, so the chosen item comes back to OnCommand.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPt.x, screenPt.y, this);
}

// ---------------------------------------------------------------------------
// Commands.

LRESULT COrvalisView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return Wnd::WindowProc(message, wParam, lParam);
}

// The menu's own commands are handled first, then OnBarCommand may take the number. What neither
// knows goes to the base class.
bool COrvalisView::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kCmdHelp:
            OnHelp();
            return true;
        case kCmdSetClock:
            OnSetClock();
            return true;
        case kCmdAbout:
            OnAppAbout();
            return true;
        case kCmdQuit:
            OnQuit();
            return true;
        default:
            if (OnBarCommand(LOWORD(wParam))) {
                return true;
            }
            return Wnd::OnCommand(wParam, lParam);
    }
}

void COrvalisView::OnQuit() {
    // A second request while the power-off dialog is open would open another one; the flag turns
    // it away.
    if (m_quitInProgress != 0) {
        return;
    }
    m_quitInProgress = 1;
    COrvalisApp* app = App();
    Wnd* frame = app != nullptr && app->GetMainWnd() != nullptr ? app->GetMainWnd() : GetParent();
    if (frame == nullptr) {
        m_quitInProgress = 0;
        return;
    }
    if (app == nullptr || !app->m_pDriver) {
        // Without a link there is nothing to switch off; the guard stays set.
        frame->PostMessage(WM_CLOSE);
        return;
    }
    // The dialog handles messages while it is open, so the view and the frame may both be gone
    // when it returns. Each is tested before use.
    QPointer<COrvalisView> self(this);
    QPointer<Wnd> target(frame);
    CPowerOffDlg dialog;
    const int result = dialog.DoModal();
    // Only OK posts the quit message. Any other answer leaves the program running, and with the
    // flag cleared below the user can ask again.
    if (result == IDOK && target) {
        target->PostMessage(COrvalisApp::kMsgQuit);
    }
    if (self) {
        m_quitInProgress = 0;
    }
}

void COrvalisView::MinimizeMainWindow() {
    // The Recording Window's view keeps its own minimise flag once it exists.
    if (Wnd* frame = App() != nullptr ? App()->GetMainWnd() : nullptr) {
        frame->ShowWindow(SW_SHOWMINIMIZED);
    }
}

void COrvalisView::OnHelp() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    std::string path = app->m_appPath + kHelpFile;
    // A path longer than the limit is cut. If no file has the shortened name, the user gets the
    // message that no help is installed.
    if (path.size() > static_cast<std::size_t>(kHelpPathLimit)) {
        path.resize(kHelpPathLimit);
    }
    std::error_code ec;
    const std::filesystem::path file = folders::PathFromText(path);
    // The error code keeps a path that cannot be examined from throwing; it counts as no file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        CErrorBox().Show(kNoHelpText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    gui::OpenUrl(file.string());
}

void COrvalisView::OnSetClock() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return;
    }
    // Created first because SetClock gives up with IDCANCEL when there is no timer window.
    if (app->m_pTimerWindow == nullptr) {
        app->CreateTimerWindow();
    }
    SetClock();
}

// Returns the result of the clock dialog, or IDCANCEL when no dialog was opened: no link, an
// active timer or no timer window.
int COrvalisView::SetClock() {
    COrvalisApp* app = App();
    CommDriver* driver = app != nullptr ? app->m_pDriver.get() : nullptr;
    if (driver == nullptr) {
        return IDCANCEL;  // no clock to set without a link
    }
    CDeviceCmd cmd(kTimerAddress, driver);
    std::array<BYTE, 4> state{};
    // Only a successful answer with a third byte other than 0 refuses. If the request itself
    // fails, the method goes on to the dialog.
    if (cmd.GetTimerState(state) == 0 && state[2] != 0) {
        CErrorBox().ShowId(kTextTimerActive, MB_OK | MB_ICONSTOP);
        return IDCANCEL;
    }
    std::array<BYTE, 6> status{};
    // Bit 0x01 of the first status byte selects the dialog with the date. A first byte of 0x03
    // gives that dialog, while 0x02 or a failed request gives the one with the time alone.
    const bool calendar = cmd.GetStatus(status) == 0 && (status[0] & 0x01) != 0;
    CTimerWin* timer = app->m_pTimerWindow;
    if (timer == nullptr) {
        return IDCANCEL;  // the clock is read and sent through the timer window
    }
    if (calendar) {
        CDateClockDlg dialog(timer);
        return dialog.DoModal();
    }
    CClockDlg dialog(timer);
    return dialog.DoModal();
}

int COrvalisView::OnOptions() {
    return COptionsDlg().DoModal();
}

void COrvalisView::OnAppAbout() {
    if (COrvalisApp* app = App()) {
        app->OnAppAbout();
    }
}

// ---------------------------------------------------------------------------
// Size.

void COrvalisView::OnSize(UINT type, int cx, int cy) {
    // The base class handles the new size first, and then the parts are laid out again to match
    // it.
    Wnd::OnSize(type, cx, cy);
    RelayoutParts();
}
