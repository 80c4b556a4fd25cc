/*
 * Runs the A-B erase as a small state machine held in m_step, which OK and a release of the bar
 * move forward. The child windows send their drags and steps through WindowProc. A changed point
 * is written to m_reported, sent to the deck and given a second to be answered; the deck's report
 * stops that timer, replaces m_reported and refreshes the bar and the active point window.
 * m_current and m_previous hold the point in force and the one before it, so that an unanswered
 * backward step can be taken back. The point windows and the bar exist only when a deck was found
 * in OnInitDialog.
 */
#include "mdedit/ab_erase_dlg.h"

#include <QPointer>

#include "link/comm_driver.h"
#include "link/device_records.h"
#include "link/event_store.h"
#include "model/md_deck.h"
#include "platform/gui/cursor.h"
#include "platform/gui/paint_dc.h"
#include "ui/a_point_wnd.h"
#include "ui/ab_position_bar.h"
#include "ui/b_point_wnd.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {

// These notifications come in pairs, 0xB8xx and 0xB9xx, and OnDeviceNotify treats both codes of a
// pair alike.
constexpr WPARAM kNoFunctionA = 0xB80E;
constexpr WPARAM kNoFunctionB = 0xB90E;
constexpr WPARAM kPointA = 0xB838;
constexpr WPARAM kPointB = 0xB938;
constexpr WPARAM kTimeA = 0xB851;
constexpr WPARAM kTimeB = 0xB951;

// The bytes of an edit point report: which, cluster high, low, sector, group.
constexpr int kPointBytes = 5;
// A forward step from the track's start goes this many sound groups on.
constexpr int kFirstStep = 22;
constexpr int kSearchWidth = 24;
constexpr int kSearchHeight = 19;

// The child windows, in client pixels: the bar's track (49 px down in its
// window) just under the dialog's title, the point windows' pictures (102
// px down in theirs) under the bar, all inside the dialog's frame.
constexpr RECT kBarRect{6, 6, 356, 106};
constexpr RECT kARect{6, 4, 186, 224};
constexpr RECT kBRect{186, 4, 356, 224};
// What the children do not paint of their windows shows the dialog's grey.
constexpr COLORREF kBody = 0xCCCCCC;

}  // namespace

CABEraseDlg::CABEraseDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {}

CABEraseDlg::~CABEraseDlg() {
    // While this body runs, virtual calls still reach this class's OnDestroy; from the base
    // destructor they would not.
    DestroyWindow();
}

// Any value but 0 means B. The result is null before OnInitDialog has created the windows and
// after OnDestroy. The cast gives both branches the common base type.
CPointSettingWnd* CABEraseDlg::GetPointWindow(int which) const {
    return which == 0 ? static_cast<CPointSettingWnd*>(m_aWindow.get()) : m_bWindow.get();
}

int CABEraseDlg::StepWidth(int recordMode) {
    switch (recordMode) {
        case 1:
        case 2:
            return 2;
        case 3:
            return 4;
        default:
            return 1;
    }
}

// A step that would land on or cross to a whole second by one group stops exactly there, whatever
// the record mode: from g = 85 forward the answer is 86. Otherwise the width is added to
// `reported`, not to g: with both at 100, record mode 3 goes to 104 or 96. From 0 forward the jump
// is 22 groups.
int CABEraseDlg::ArrowStepTarget(int g, int reported, bool forward, int recordMode) {
    if (!forward && g == 0) {
        return -1;
    }
    const int next = forward ? g + 1 : g - 1;
    if (next % kGroupsPerSecond == 0) {
        return next;
    }
    int target = 0;
    if (forward) {
        target = reported + (g == 0 ? kFirstStep : StepWidth(recordMode));
    } else {
        target = reported - StepWidth(recordMode);
    }
    // A wide step near the start can pass it: 2 - 4 gives -2, which becomes 0. A result of -1 is
    // kept for "no step" and must not leave here.
    return target < 0 ? 0 : target;
}

bool CABEraseDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return true;
    }
    SetFunctionClose(kCloseAlways);
    // The old mode has to be read before mode 0 is set. The flag tells RestoreTimeMode that the
    // saved value is real and not just the initial 0.
    m_savedTimeMode = md->GetTimeMode();
    m_timeModeSaved = true;
    md->SetTimeMode(0);
    EnterEditMode();
    SetEditStarted(true);
    RegisterActive();
    PointInfo info;
    // If the deck gives no point, m_reported keeps its defaults: point A at the start of the
    // track.
    if (md->ReadAbPoint(0, info) == 0) {
        m_reported = {info.v[0], info.v[1], info.v[2], info.v[3]};
    }
    // Until the deck reports a point, the one it gave is where A stands: an
    // unanswered step goes back there, not to the track's start.
    m_current = m_reported;
    m_previous = m_reported;
    m_step = kStepSetA;

    // The search buttons stand between OK and Cancel.
    const QRect ok = OkButton().geometry();
    const QRect cancel = CancelButton().geometry();
    const int okRight = ok.x() + ok.width();
    // The gap between OK and Cancel is cut into fifteenths, and both buttons keep six of them from
    // their neighbour. A gap of 150 px gives d = 10: back covers 60 to 84 and forward 90 to 114,
    // counted from OK's right edge.
    const int d = (cancel.x() - okRight) / 15;
    const int top = ok.y() + 3;
    m_back.Setup(RECT{okRight + 6 * d, top, okRight + 6 * d + kSearchWidth, top + kSearchHeight},
                 RECT{0, 0, kSearchWidth, kSearchHeight}, kSearchBitmap, -1);
    const int forwardLeft = cancel.x() - 6 * d;
    m_forward.Setup(RECT{forwardLeft, top, forwardLeft + kSearchWidth, top + kSearchHeight},
                    RECT{kSearchWidth, 0, 2 * kSearchWidth, kSearchHeight}, kSearchBitmap, -1);

    int mode = 0;
    // The length counts seconds, the unit in which UpdatePointDisplay and OnPlayTime place the
    // bar.
    m_trackLength = md->GetTrackLengthAndAttr(md->GetCurrentDisc(), md->GetCurrentTrack(), mode);
    m_recordMode = mode;

    // The bar goes on top: the point windows' pictures lie below its track.
    m_aWindow = std::make_unique<CAPointWnd>();
    m_aWindow->Create(kARect, this);
    m_bWindow = std::make_unique<CBPointWnd>();
    m_bWindow->Create(kBRect, this);
    m_bar = std::make_unique<CABPositionBar>(m_trackLength);
    m_bar->Create(kBarRect, this);
    for (Wnd* child : {static_cast<Wnd*>(m_aWindow.get()), static_cast<Wnd*>(m_bWindow.get()),
                       static_cast<Wnd*>(m_bar.get())}) {
        KeepInsideDialogFrame(child);
        child->SetBackgroundColor(kBody);
    }
    // The dialog's title picture stays in front of the bar's empty top.
    if (Wnd* title = GetDlgItem(static_cast<UINT>(-1))) {
        title->raise();
    }
    m_bar->SetMode(kStepSetA);
    m_aWindow->SetMode(kStepSetA);
    m_bWindow->SetMode(kStepSetA);
    UpdatePointDisplay();
    MakeTextFont();
    return true;
}

void CABEraseDlg::SetStep(int step) {
    m_step = step;
    // The bar is created last and released first, so a bar that is present vouches for both point
    // windows too. Other methods rely on the same test.
    if (m_bar) {
        m_bar->SetMode(step);
        m_aWindow->SetMode(step);
        m_bWindow->SetMode(step);
    }
}

// Derives all displayed values from m_reported. m_position is whole seconds times 10000, so 1 min
// 5 s becomes 650000; the frame is dropped there and shows only in the point window's time. The
// numbers are set before the test for the bar, so they hold without any windows.
void CABEraseDlg::UpdatePointDisplay() {
    CMdDeck::AddressToGroups(m_reported.cluster, m_reported.sector, m_reported.group,
                             m_groupPosition);
    MdClock clock;
    CMdDeck::AddressToClock(m_reported.cluster, m_reported.sector, m_reported.group, clock);
    const int seconds = clock.hours * 3600 + clock.minutes * 60 + clock.seconds;
    m_position = seconds * 10000;
    if (!m_bar) {
        return;
    }
    m_bar->SetPosition(seconds);
    CPointSettingWnd* active = GetPointWindow(m_step == kStepSetA ? 0 : 1);
    // After a knob move the knob stays where the user left it; moving it to the deck's answer
    // would pull it away during a drag.
    if (m_lastChange != kChangeKnob) {
        active->SetPosition(m_groupPosition, m_lastChange);
    }
    active->SetTime(seconds, clock.frame);
}

// Steps and most bar moves change just the address, so the point goes out under the `which` that
// was last read from the deck.
void CABEraseDlg::SendReportedPoint() {
    if (CMdDeck* md = GetMdDeck()) {
        md->SetAbPoint(m_reported.which, m_reported.cluster, m_reported.sector, m_reported.group);
    }
}

void CABEraseDlg::OnOK() {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return;
    }
    // OK and a release of the bar in step 1 both ask for this guard before they read B; the one
    // that does not get it returns without a change.
    OkGuard guard(*this);
    if (!guard.Taken() || m_step >= kStepErased) {
        return;
    }
    QPointer<CABEraseDlg> self(this);
    // m_step moves on before the deck is called, so notifications handled meanwhile see the new
    // step; `pressed` remembers which one OK answered.
    const int pressed = m_step;
    SetStep(m_step + 1);
    int rc = 0;
    if (pressed == kStepSetA) {
        rc = md->ConfirmAbPoint(0);
    } else if (pressed == kStepToB) {
        PointInfo info;
        rc = md->ReadAbPoint(1, info);
        if (self && rc == 0) {
            m_reported = {info.v[0], info.v[1], info.v[2], info.v[3]};
            // A may have been set last with the knob. Without this, UpdatePointDisplay would skip
            // the knob of B's window and leave it off the point just read.
            m_lastChange = kChangeBar;
            UpdatePointDisplay();
        }
    } else {
        rc = md->ConfirmAbPoint(1);
    }
    // The pointer turns null if the dialog was destroyed during the deck call; from then on no
    // member may be touched.
    if (!self) {
        return;
    }
    if (rc != 0) {
        ShowDeckError(md, rc);
    } else if (pressed == kStepSetB) {
        // Erased: nothing is left to cancel.
        SetEditStarted(false);
        RestoreTimeMode();
        EndDialog(IDOK);
    }
    // Checked again because the dialog may have gone while the error was shown. The redraw brings
    // the search buttons in line with the new step.
    if (self) {
        RedrawWindow();
    }
}

void CABEraseDlg::RestoreTimeMode() {
    CMdDeck* md = GetMdDeck();
    if (md != nullptr && m_timeModeSaved) {
        md->SetTimeMode(m_savedTimeMode);
    }
}

void CABEraseDlg::OnCancel() {
    if (CMdDeck* md = GetMdDeck()) {
        SetEditStarted(false);
        md->CancelEdit();
        RestoreTimeMode();
    }
    CMdEditDlg::OnCancel();
}

// The search buttons work only in step 1, while the deck plays towards B. Their state is set here
// and not in SetStep, so a step change reaches them with the next paint.
void CABEraseDlg::OnPaint() {
    PaintDc dc(this);
    for (CSkinPart* button : {&m_back, &m_forward}) {
        if (m_step == kStepToB) {
            button->Enable(&dc);
        } else {
            button->Disable(&dc);
        }
        button->Draw(&dc);
    }
}

void CABEraseDlg::OnLButtonDown(UINT flags, POINT pt) {
    for (CSkinPart* button : {&m_back, &m_forward}) {
        // Hidden or disabled buttons take no hits.
        if (button->HitTest(pt)) {
            HoldSearch(*button, button == &m_forward);
            return;
        }
    }
    // The point windows and the bar hand on their presses in their own
    // coordinates: the drag starts where the cursor is.
    POINT screen;
    gui::GetCursorPos(&screen);
    // A press reported as one on the caption lets the user move the dialog by its body.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    (void)flags;
}

// The timer runs from the sending of a point until its report, so it fires only when the deck
// stayed silent. It would repeat by itself and is stopped first.
void CABEraseDlg::OnTimer(UINT_PTR id) {
    if (id != kPointTimer) {
        CMdEditDlg::OnTimer(id);
        return;
    }
    KillTimer(kPointTimer);
    // The first timeout fixes m_first, and later ones leave it alone. OnPointReport compares
    // against it before it moves m_previous.
    if (!m_firstSaved) {
        m_first = m_current;
        m_firstSaved = true;
    }
    // A backward step the deck did not answer within the second: the point
    // before it is set again.
    if (m_undoPending && GetMdDeck() != nullptr) {
        m_undoPending = false;
        GetMdDeck()->SetAbPoint(m_previous.which, m_previous.cluster, m_previous.sector,
                                m_previous.group);
        // The display is not refreshed here; that happens when the deck next reports a point.
        m_current = m_previous;
    }
}

void CABEraseDlg::OnDestroy() {
    KillTimer(kPointTimer);
    for (Wnd* child : {static_cast<Wnd*>(m_bar.get()), static_cast<Wnd*>(m_aWindow.get()),
                       static_cast<Wnd*>(m_bWindow.get())}) {
        // Without a deck the children were never created.
        if (child != nullptr) {
            child->DestroyWindow();
        }
    }
    m_bar.reset();
    m_aWindow.reset();
    m_bWindow.reset();
    CMdEditDlg::OnDestroy();
}

void CABEraseDlg::OnPointReport(LPARAM key) {
    // This comes before the payload is read, so even a report that cannot be used ends the wait
    // and keeps OnTimer from undoing the step.
    KillTimer(kPointTimer);
    CUiApp* app = GetUiApp();
    CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
    if (driver == nullptr) {
        return;
    }
    BYTE data[DeviceEvent::kMaxData] = {};
    // A short or missing payload is no point.
    if (driver->GetEventData(static_cast<WORD>(key), data) < kPointBytes) {
        return;
    }
    // The point being left becomes the one to return to, except when it has the address saved at
    // the first timeout; m_previous then stays as it is.
    if (!(m_firstSaved && m_current.SameAddress(m_first))) {
        m_previous = m_current;
    }
    // The cluster arrives high byte first: bytes 0x01 and 0x2C give 300.
    m_reported = {data[0], data[1] << 8 | data[2], data[3], data[4]};
    m_current = m_reported;
    UpdatePointDisplay();
}

void CABEraseDlg::OnPlayTime() {
    CMdDeck* md = GetMdDeck();
    // This runs from a posted message, so the step may have changed since the time report that
    // caused it.
    if (md == nullptr || m_step != kStepToB || !m_bar) {
        return;
    }
    const int t = md->GetPlayTime();
    m_bar->SetPosition(t);
    m_bWindow->SetTime(t, 0);
}

void CABEraseDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (GetMdDeck() == nullptr) {
        return;
    }
    switch (code) {
        case kNoFunctionA:
        case kNoFunctionB:
            // In step 2 the notice is ignored. Otherwise the close is posted, so that this handler
            // returns before the dialog ends.
            if (m_step != kStepSetB) {
                PostMessage(WM_CLOSE);
            }
            break;
        case kPointA:
        case kPointB:
            OnPointReport(lParam);
            break;
        case kTimeA:
        case kTimeB:
            // The deck takes the report after the dialog has seen it.
            if (m_step == kStepToB) {
                PostMessage(kPlayTimeRead);
            }
            break;
        default:
            CMdEditDlg::OnDeviceNotify(code, lParam);
            break;
    }
}

// Shows the time under the knob without telling the deck. The bar's place is scaled to the track:
// 60 of 160 in a 240 s track is 240 * 60 / 160 = 90 s. A bar of length 0 counts as the start.
void CABEraseDlg::OnBarDragged(int position, int length) {
    const int t = length != 0 ? m_trackLength * position / length : 0;
    if (m_bar) {
        GetPointWindow(m_step == kStepSetA ? 0 : 1)->SetTime(t, 0);
    }
}

void CABEraseDlg::OnBarReleased(int position, int length) {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return;
    }
    m_lastChange = kChangeBar;
    if (length == 0) {
        m_reported = {m_step == kStepSetA ? 0 : 1, 0, 0, 0};
    } else {
        const int t = m_trackLength * position / length;
        m_position = t * 10000;
        CMdDeck::TimeToAddress(static_cast<unsigned>(m_position), m_reported.cluster,
                               m_reported.sector, m_reported.group);
    }
    QPointer<CABEraseDlg> self(this);
    // While the deck plays, the release itself is the signal: B is read from the deck and replaces
    // the address computed from the bar. If the read fails the step stays 1, and OK or another
    // release can try again.
    if (m_step == kStepToB) {
        OkGuard guard(*this);
        if (!guard.Taken()) {
            return;
        }
        PointInfo info;
        const int rc = md->ReadAbPoint(1, info);
        if (!self) {
            return;
        }
        if (rc == 0) {
            m_reported = {info.v[0], info.v[1], info.v[2], info.v[3]};
            SetStep(kStepSetB);
            UpdatePointDisplay();
            RedrawWindow();
        }
    } else if (m_step != kStepErased) {
        SendReportedPoint();
    }
    // Bar moves are not taken back when the deck stays silent, but the timer still runs, since its
    // first timeout sets m_first.
    m_undoPending = false;
    SetTimer(kPointTimer, kPointTimerMs);
}

// A positive wParam is a knob move with a signed distance in sound groups in lParam; otherwise the
// low word of lParam is 1 for forward and anything else for back. Steps are dropped while the deck
// plays to B and after the erase.
void CABEraseDlg::OnPointStep(WPARAM wParam, LPARAM lParam) {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr || m_step == kStepToB || m_step == kStepErased) {
        return;
    }
    const int g = m_groupPosition;
    int target = 0;
    const int step = static_cast<int>(wParam);
    if (step > 0) {
        target = g + static_cast<int>(lParam);
        m_lastChange = kChangeKnob;
        m_undoPending = false;
    } else {
        const bool forward = static_cast<short>(LOWORD(lParam)) == 1;
        // m_reported already holds the target of an earlier step the deck has not answered, while
        // g waits for the report. Quick arrow presses therefore add up.
        int reported = 0;
        CMdDeck::AddressToGroups(m_reported.cluster, m_reported.sector, m_reported.group, reported);
        target = ArrowStepTarget(g, reported, forward, m_recordMode);
        if (target < 0) {
            return;
        }
        m_lastChange = kChangeArrow;
        m_undoPending = !forward;
    }
    // A knob move can point before the track: 100 with a distance of -120 gives -20 and ends at 0.
    if (target < 0) {
        target = 0;
    }
    CMdDeck::GroupsToAddress(target, m_reported.cluster, m_reported.sector, m_reported.group);
    SendReportedPoint();
    SetTimer(kPointTimer, kPointTimerMs);
}

LRESULT CABEraseDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kBarReleased:
            OnBarReleased(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case kBarDragged:
            OnBarDragged(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case kPointStep:
            OnPointStep(wParam, lParam);
            return 0;
        case kPlayTimeRead:
            OnPlayTime();
            return 0;
        default:
            return CMdEditDlg::WindowProc(message, wParam, lParam);
    }
}
