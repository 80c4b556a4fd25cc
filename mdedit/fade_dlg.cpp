/*
 * Keeps one fade range in step between the controls, the dialog's times and the MD deck.
 * OnInitDialog requests an opening range and lets the derived class turn it into start and end
 * times. Later the controls report by window message; WindowProc passes the reports to the derived
 * class, which updates the times and m_record and sends the record through SendRangeWaiting or
 * SendChange. OnOK carries out whatever m_record then holds. m_busy marks a request being waited
 * for, during which control reports are dropped.
 */
#include "mdedit/fade_dlg.h"

#include <algorithm>

#include <QPointer>

#include "link/comm_driver.h"
#include "model/md_deck.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/paint_dc.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {

// The answer of MD deck A to a range request sent without wait.
constexpr WPARAM kRangeAnswerA = 0xB890;
constexpr RECT kStartPointRect{0, 0, 321, 90};
constexpr RECT kRateRect{0, 0, 321, 210};
constexpr int kCurveBitmapsIn[3] = {680, 681, 682};
constexpr int kCurveBitmapsOut[3] = {683, 684, 685};

}  // namespace

CFadeDlg::CFadeDlg(UINT idd, int deckCode, Wnd* parent, int kind)
    : CMdEditDlg(idd, deckCode, parent), m_kind(kind) {}

CFadeDlg::~CFadeDlg() = default;

bool CFadeDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return true;
    }
    EnterEditMode();
    SetEditStarted(true);
    m_busy = false;
    RegisterActive();
    const int* bitmaps = m_kind == 0 ? kCurveBitmapsIn : kCurveBitmapsOut;
    for (int i = 0; i < 3; ++i) {
        const RECT& r = kCurveRects[i];
        m_curveButtons[i].Setup(r, RECT{0, 0, r.Width(), r.Height()}, bitmaps[i], -1);
    }
    m_curve = 0;
    m_curveButtons[0].SetState(nullptr, CSkinPart::kChecked);
    m_startPoint = std::make_unique<CStartPointCtrl>(m_kind);
    m_startPoint->Create(kStartPointRect, this);
    m_rate = std::make_unique<CFadeRateCtrl>(m_kind, 0);
    m_rate->Create(kRateRect, this);

    const std::optional<int> track = SettleOnEditTrack(md);
    if (!track) {
        return true;
    }
    QPointer<CFadeDlg> self(this);
    m_record = OpeningRecord(*track);
    // Both controls exist by now and could report during the wait; WindowProc drops such reports
    // while this is set.
    m_busy = true;
    const int rc = md->SendRangeEdit(m_record, TRUE);
    if (!self) {
        return true;
    }
    m_busy = false;
    if (rc != 0) {
        CancelOnError(md, rc);
        return true;
    }
    m_record.field[8] = kCurveCodes[m_curve];
    const int seconds = md->GetTrackLengthAndAttr(0, *track, m_recordMode);
    // Seconds become units of 0.1 ms: a track of 200 s gives 2000000. This has to precede
    // TakeOpeningAnswer, where the fade-in kind limits its end by the track length.
    m_trackLength = seconds * 10000;
    TakeOpeningAnswer();
    // Marks the dialog as untouched. While it holds, OnOK and OnCurveButton put the deck-placed
    // points back into the record.
    m_default = true;
    return true;
}

// A point takes three neighbouring fields, and the argument is the index of the first: the start
// point lies in fields 2 to 4, the end point in 5 to 7. Field 8 holds the curve code.
void CFadeDlg::SetPoint(int field, int cluster, int sector, int group) {
    m_record.field[static_cast<std::size_t>(field)] = cluster;
    m_record.field[static_cast<std::size_t>(field) + 1] = sector;
    m_record.field[static_cast<std::size_t>(field) + 2] = group;
}

void CFadeDlg::SetTimePoint(int field, int t) {
    // Once, to the nearest sound group at the track's own rate: a time that
    // came from a point of the deck (the track's end) gives that point again;
    // cut down a second time it would fall a group short, and the fade would
    // leave the last group at full level.
    int cluster = 0, sector = 0, group = 0;
    // The lower limit of 0 matters because the time is passed as unsigned, where a negative value
    // would turn into a huge one.
    CMdDeck::TimeToNearestAddress(static_cast<unsigned>(std::max(t, 0)), m_recordMode, cluster,
                                  sector, group);
    SetPoint(field, cluster, sector, group);
}

void CFadeDlg::SetStartPoint(int t) {
    SetTimePoint(2, t);
}

void CFadeDlg::SetEndPoint(int t) {
    SetTimePoint(5, t);
}

// The way back from SetTimePoint, at the same record mode. Without a deck the result is 0, which
// cannot be told from the track's beginning.
int CFadeDlg::TimeOfPoint(int field) const {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return 0;
    }
    const auto& f = m_record.field;
    const std::size_t i = static_cast<std::size_t>(field);
    unsigned t = 0;
    md->GroupsToTime(f[i], f[i + 1], f[i + 2], t, m_recordMode);
    return static_cast<int>(t);
}

// The dialog may be destroyed during the wait, so a caller must check its own QPointer before
// touching a member. Without a deck the result is 0, the same as success.
int CFadeDlg::SendRangeWaiting() {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return 0;
    }
    m_busy = true;
    QPointer<CFadeDlg> self(this);
    const int rc = md->SendRangeEdit(m_record, TRUE);
    if (self) {
        m_busy = false;
        // The curve index is not the code: curve 1 is stored as 0 and curve 2 as 3.
        m_record.field[8] = kCurveCodes[m_curve];
    }
    return rc;
}

// Called after the times and the record have already been changed, so the caller must copy the
// kept values before its first change. On refusal the times are restored before PlaceHandles,
// which positions the handles from them.
void CFadeDlg::SendChange(const MdRangeRecord& keptRecord, int keptStart, int keptEnd) {
    QPointer<CFadeDlg> self(this);
    const int rc = SendRangeWaiting();
    if (!self) {
        return;
    }
    if (rc != 0) {
        // The deck keeps its range: so does the dialog, handles included.
        m_record = keptRecord;
        m_start = keptStart;
        m_end = keptEnd;
        m_length = m_end - m_start;
        PlaceHandles();
    }
    FadeShowTimes();
}

void CFadeDlg::FadeShowTimes() {
    if (m_rate) {
        m_rate->SetStartTime(m_start);
        m_rate->SetEndTime(m_end);
    }
}

void CFadeDlg::OnPaint() {
    PaintDc dc(this);
    if (GetMdDeck() == nullptr) {
        return;
    }
    for (CSkinPart& button : m_curveButtons) {
        button.Draw(&dc);
    }
}

void CFadeDlg::OnCurveButton(int index) {
    CUiApp* app = GetUiApp();
    QPointer<CFadeDlg> self(this);
    {
        // The inner block releases the device context before the loop below starts handling other
        // messages.
        ClientDc dc(this);
        m_curveButtons[index].SetPressed(&dc, 1);
    }
    // Holds here until the mouse button is released. Messages handled meanwhile can destroy the
    // dialog, so the loop also ends on that and nothing of the dialog is touched afterwards.
    while (app != nullptr && app->PumpMessageWhileLButtonDown() && self) {
    }
    if (!self) {
        return;
    }
    ClientDc dc(this);
    m_curveButtons[index].SetPressed(&dc, 0);
    for (int i = 0; i < 3; ++i) {
        if (i == index) {
            m_curveButtons[i].Check(&dc);
        } else {
            m_curveButtons[i].Uncheck(&dc);
        }
    }
    m_curve = index;
    if (m_rate) {
        m_rate->SetCurve(index);
    }
    CMdDeck* md = GetMdDeck();
    // Pressing the curve already in the record sends nothing. A new one is sent without waiting
    // for the deck's answer.
    if (md != nullptr && m_record.field[8] != kCurveCodes[index]) {
        m_record.field[8] = kCurveCodes[index];
        md->SendRangeEdit(m_record, FALSE);
        // A change of curve does not count as touching the range: m_default stays set and the
        // placed points remain the deck's to choose.
        if (self && m_default) {
            PutBackPlaceholders();
        }
    }
}

void CFadeDlg::OnLButtonDown(UINT flags, POINT pt) {
    // Without a deck OnPaint draws no buttons, so a press there drags the window like one anywhere
    // else.
    if (GetMdDeck() != nullptr) {
        for (int i = 0; i < 3; ++i) {
            if (PtInRect(m_curveButtons[i].GetRect(), pt)) {
                OnCurveButton(i);
                return;
            }
        }
    }
    PostCaptionDrag(this, flags, pt);
}

void CFadeDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    if (!guard.Taken() || md == nullptr) {
        return;
    }
    // An untouched dialog hands over the placeholders, leaving the deck to place those points
    // itself.
    if (m_default) {
        PutBackPlaceholders();
    }
    md->SetRemoteEditMode(0);
    CarryOutRange(md, m_record);
}

void CFadeDlg::FadeOnCancel() {
    CMdEditDlg::OnCancel();
}

void CFadeDlg::FadeOnDestroy() {
    // The controls go before the base class handles the destruction. Resetting the pointers lets
    // FadeShowTimes and OnCurveButton see that the rate control is gone.
    if (m_startPoint) {
        m_startPoint->DestroyWindow();
        m_startPoint.reset();
    }
    if (m_rate) {
        m_rate->DestroyWindow();
        m_rate.reset();
    }
    CMdEditDlg::OnDestroy();
}

void CFadeDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (code != kRangeAnswerA) {
        return;  // the fade dialogs close on no report
    }
    CUiApp* app = GetUiApp();
    if (CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr) {
        BYTE data[DeviceEvent::kMaxData];
        driver->GetEventData(static_cast<WORD>(lParam), data);
    }
}

LRESULT CFadeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 4 || message == WM_USER + 5) {
        // A report the controls posted while a request was on its way, or
        // in a dialog without a deck, is dropped.
        if (!m_busy && GetMdDeck() != nullptr) {
            if (message == WM_USER + 4) {
                OnStartPoint(static_cast<int>(wParam));
            } else {
                OnRateReport(wParam, lParam);
            }
        }
        return 0;
    }
    return CMdEditDlg::WindowProc(message, wParam, lParam);
}
