/*
 * Lets the user choose where the current track is divided while the deck rehearses the place.
 * Slider and point window messages come in through WindowProc, become an address in m_reported and
 * go to the deck with a timer running. The deck's report stops the timer and refreshes both
 * children through UpdatePointDisplay; if none comes, OnTimer takes a backward step back. OK
 * divides at the point the deck holds, and the time mode changed in OnInitDialog is restored on
 * every way out.
 */
#include "mdedit/divide_dlg.h"

#include <algorithm>

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/rgn.h"
#include "ui/dialog_handlers.h"
#include "ui/divide_point_wnd.h"
#include "ui/time_slider.h"

namespace {

constexpr WPARAM kDividePointA = 0xB846;
constexpr WPARAM kDividePointB = 0xB946;
constexpr COLORREF kBody = 0xCCCCCC;
// The slider's labels, track and knob, and the point window's picture: the
// two children share the dialog's top, each showing only its own part.
constexpr RECT kSliderRect{0, 0, 321, 92};
// The slider's part ends at y = 92, where the point window's begins, so the two overlapping
// windows never show in the same place.
constexpr RECT kSliderShown{0, 40, 321, 92};
constexpr RECT kPointRect{0, 0, 321, 210};
constexpr RECT kPointShown{0, 92, 321, 190};

void ShowOnly(Wnd& wnd, const RECT& shown) {
    KeepInsideDialogFrame(&wnd, &shown);
    wnd.SetBackgroundColor(kBody);
}

}  // namespace

CDivideDlg::CDivideDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {}

CDivideDlg::~CDivideDlg() = default;

int CDivideDlg::StepWidth(int recordMode) {
    return recordMode == 1 || recordMode == 2 ? 2 : recordMode == 3 ? 4 : 1;
}

// As one group from g may reach a whole second, that second wins over the width: 171 forward gives
// 172, twice 86. Otherwise the step starts from `reported`, so 100 becomes 104 in record mode 3.
// Results below 0 become 0.
int CDivideDlg::StepTarget(int g, int reported, bool forward, int recordMode) {
    const int next = forward ? g + 1 : g - 1;
    if (next % kGroupsPerSecond == 0) {
        return std::max(next, 0);
    }
    const int width = StepWidth(recordMode);
    return std::max(forward ? reported + width : reported - width, 0);
}

bool CDivideDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return true;
    }
    // Read before mode 0 is set, and flagged so that RestoreTimeMode acts only on a mode that was
    // really saved.
    m_savedTimeMode = md->GetTimeMode();
    m_timeModeSet = true;
    md->SetTimeMode(0);
    EnterEditMode();
    SetEditStarted(true);
    RegisterActive();
    SetFunctionClose(kCloseInSystemConfig);
    QPointer<CDivideDlg> self(this);
    DividePoint point;
    // A refused rehearsal leaves m_reported as it was, and the dialog opens all the same.
    if (md->BeginDivide(point) == 0) {
        m_reported = {point.v[0], point.v[1], point.v[2]};
    }
    // The dialog may have been destroyed during the deck call; creating children would then touch
    // a dead object.
    if (!self) {
        return true;
    }
    // Until the deck reports otherwise, every point is where it began.
    m_current = m_previous = m_first = m_reported;
    m_trackLength = md->GetTrackLengthAndAttr(0, md->GetCurrentTrack(), m_recordMode);
    m_slider = std::make_unique<CTimeSlider>(m_trackLength);
    m_slider->Create(kSliderRect, this);
    ShowOnly(*m_slider, kSliderShown);
    m_pointWnd = std::make_unique<CDividePointWnd>();
    m_pointWnd->Create(kPointRect, this);
    ShowOnly(*m_pointWnd, kPointShown);
    UpdatePointDisplay();
    MakeTextFont();
    return true;
}

void CDivideDlg::SendPoint(const Point& point) {
    if (CMdDeck* md = GetMdDeck()) {
        md->SetDividePoint(point.cluster, point.sector, point.group);
    }
}

// Moves only the time display; the deck hears of the new place on release. In a 180 s track, 50 of
// a slider length of 200 is 45 s.
void CDivideDlg::OnSliderDragged(int position, int length) {
    const int t = length != 0 ? m_trackLength * position / length : 0;
    if (m_pointWnd) {
        m_pointWnd->SetTime(t, 0);
    }
}

void CDivideDlg::OnSliderReleased(int position, int length) {
    m_lastChange = kBySlider;
    if (length == 0) {
        m_reported = {};
    } else {
        const int t = m_trackLength * position / length;
        // Seconds times 10000 is the unit TimeToAddress takes: 45 s goes in as 450000.
        m_position = t * 10000;
        CMdDeck::TimeToAddress(static_cast<unsigned>(m_position), m_reported.cluster,
                               m_reported.sector, m_reported.group);
    }
    SendPoint(m_reported);
    // A slider move is not undone if the deck stays silent; the timer then serves only to save
    // m_first.
    m_undoPending = false;
    SetTimer(kTimerReport, kReportWaitMs);
}

// A positive wParam is a move of the fine knob, with its signed distance in sound groups in
// lParam. Any other value is an arrow, whose direction is in the low word of lParam, 1 being
// forward.
void CDivideDlg::OnPointStep(WPARAM wParam, LPARAM lParam) {
    const int g = m_groupPosition;
    int next = 0;
    if (static_cast<int>(wParam) > 0) {
        next = std::max(g + static_cast<int>(lParam), 0);
        m_lastChange = kByFineKnob;
        m_undoPending = false;
    } else {
        const bool forward = static_cast<short>(LOWORD(lParam)) == 1;
        // Back from the start goes nowhere, so nothing is sent and no timer is started.
        if (!forward && g == 0) {
            return;
        }
        m_lastChange = kByArrow;
        m_undoPending = !forward;
        // Taken from m_reported, which an earlier unanswered step has already moved, while g
        // changes only with a report; repeated arrow presses thus add up.
        int reported = 0;
        CMdDeck::AddressToGroups(m_reported.cluster, m_reported.sector, m_reported.group, reported);
        next = StepTarget(g, reported, forward, m_recordMode);
    }
    CMdDeck::GroupsToAddress(next, m_reported.cluster, m_reported.sector, m_reported.group);
    SendPoint(m_reported);
    SetTimer(kTimerReport, kReportWaitMs);
}

void CDivideDlg::UpdatePointDisplay() {
    CMdDeck::AddressToGroups(m_reported.cluster, m_reported.sector, m_reported.group,
                             m_groupPosition);
    MdClock clock;
    CMdDeck::AddressToClock(m_reported.cluster, m_reported.sector, m_reported.group, clock);
    const int seconds = clock.hours * 3600 + clock.minutes * 60 + clock.seconds;
    m_position = seconds * 10000;
    if (m_slider) {
        m_slider->SetPosition(seconds);
    }
    if (m_pointWnd) {
        // A pixel of the fine knob is a sound group; after a drag of its
        // own the knob stays where the user left it.
        if (m_lastChange != kByFineKnob) {
            m_pointWnd->SetPosition(m_groupPosition, m_lastChange);
        }
        m_pointWnd->SetTime(seconds, clock.frame);
    }
}

void CDivideDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    CMdDeck* md = GetMdDeck();
    // The two codes belong to the two deck addresses. A report for the other deck must not move
    // this dialog's point and goes to the base class.
    const WPARAM own =
        md != nullptr && md->GetAddress() == CMdDeck::kAddressB ? kDividePointB : kDividePointA;
    if (code != own) {
        CMdEditDlg::OnDeviceNotify(code, lParam);
        return;
    }
    KillTimer(kTimerReport);
    // The point being left is remembered for an undo, unless it equals the one saved at the first
    // timeout.
    if (!(m_firstSaved && m_current == m_first)) {
        m_previous = m_current;
    }
    // The point is packed in lParam itself, from the lowest byte up: cluster high, cluster low,
    // sector, group. 0x05042C01 means cluster 300, sector 4, group 5.
    const auto byte = [lParam](int i) { return static_cast<int>((lParam >> (8 * i)) & 0xFF); };
    m_reported = {byte(0) << 8 | byte(1), byte(2), byte(3)};
    m_current = m_reported;
    UpdatePointDisplay();
}

void CDivideDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerReport) {
        CMdEditDlg::OnTimer(id);
        return;
    }
    // A timer repeats until it is killed, and one timeout must cause one undo at most.
    KillTimer(kTimerReport);
    if (!m_firstSaved) {
        m_first = m_current;
        m_firstSaved = true;
    }
    // A backward step the deck did not answer: back to where it was.
    if (m_undoPending) {
        m_undoPending = false;
        SendPoint(m_previous);
        m_current = m_previous;
    }
}

void CDivideDlg::RestoreTimeMode() {
    CMdDeck* md = GetMdDeck();
    if (md != nullptr && m_timeModeSet) {
        // Cleared so that the mode is set back once: OK and Cancel restore it, and OnDestroy calls
        // this again.
        m_timeModeSet = false;
        md->SetTimeMode(m_savedTimeMode);
    }
}

void CDivideDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    if (!guard.Taken() || md == nullptr) {
        return;
    }
    QPointer<CDivideDlg> self(this);
    const int rc = md->Divide();
    if (!self) {
        return;
    }
    // Confirmed or refused, the rehearsal is over.
    SetEditStarted(false);
    // The dialog closes after an error too. The time it takes to show one is why the pointer is
    // checked again below.
    ShowDeckError(md, rc);
    if (!self) {
        return;
    }
    RestoreTimeMode();
    EndDialog(IDOK);
}

void CDivideDlg::OnCancel() {
    QPointer<CDivideDlg> self(this);
    CMdDeck* md = GetMdDeck();
    if (md != nullptr) {
        // The edit is marked as ended first, because this method cancels it itself.
        SetEditStarted(false);
        md->CancelEdit();
    }
    if (!self) {
        return;
    }
    RestoreTimeMode();
    CMdEditDlg::OnCancel();
}

void CDivideDlg::OnDestroy() {
    KillTimer(kTimerReport);
    // Ended from outside (the program's end request): the time mode too.
    RestoreTimeMode();
    // The children are missing when no deck was found or the dialog went away during BeginDivide.
    // They are destroyed before the base class finishes with the parent.
    if (m_slider) {
        m_slider->DestroyWindow();
        m_slider.reset();
    }
    if (m_pointWnd) {
        m_pointWnd->DestroyWindow();
        m_pointWnd.reset();
    }
    CMdEditDlg::OnDestroy();
}

void CDivideDlg::OnPaint() {
    PaintNothing(this);
}

void CDivideDlg::OnLButtonDown(UINT flags, POINT pt) {
    BeginCaptionDrag(this, flags, pt);
}

LRESULT CDivideDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Both slider messages carry the position in wParam and the slider's length in lParam, so
        // the handlers can scale without asking the slider.
        case WM_USER + 14:
            OnSliderDragged(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_USER + 4:
            OnSliderReleased(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_USER + 5:
            OnPointStep(wParam, lParam);
            return 0;
        default:
            return CMdEditDlg::WindowProc(message, wParam, lParam);
    }
}
