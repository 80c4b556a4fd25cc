/*
 * Supplies the forward-running steps of a fade whose start and end are measured from the track's
 * beginning. The opening record leaves the end to the deck, and TakeOpeningAnswer shows a default
 * fade for it. Start Point reports move the whole window and begin a new default fade there; Rate
 * reports change one end and go through SendChange, which can undo them.
 */
#include "mdedit/fade_in_dlg.h"

#include <algorithm>

#include <QPointer>

MdRangeRecord CFadeInDlg::OpeningRecord(int track) const {
    MdRangeRecord r;
    // For track 7 this gives a start point of 0, 0, 0, an end point the deck places, and code 2
    // for the first curve.
    r.field = {1, track, 0, 0, 0, kPlacedCluster, 0, 0, kCurveCodes[0]};
    return r;
}

void CFadeInDlg::PlaceHandles() {
    // Each handle keeps its distance from the other one as it moves: the end
    // goes first, then the start, then the end once more where the start's
    // old place held it back.
    m_rate->SetEndHandle(m_end - m_base);
    m_rate->SetStartHandle(m_start - m_base);
    m_rate->SetEndHandle(m_end - m_base);
}

void CFadeInDlg::TakeOpeningAnswer() {
    m_start = 0;
    m_base = 0;
    // A track of 120 s gets the default end of 50000; one of 3 s ends at 30000, its full length.
    m_end = std::min(m_trackLength, kDefaultFade);
    m_length = m_end - m_start;
    FadeShowTimes();
    PlaceHandles();
    SetPoint(5, kPlacedCluster, 0, 0);
}

void CFadeInDlg::PutBackPlaceholders() {
    SetPoint(5, kPlacedCluster, 0, 0);
}

void CFadeInDlg::OnStartPoint(int position) {
    // A track that fits the window has nothing to place.
    if (m_trackLength <= kWindowUnits) {
        return;
    }
    // The product is formed in 64 bits because a long track overflows an int: 24000000 units (40
    // minutes) times position 100 is already 2400000000.
    m_start = FloorTime(static_cast<int>(static_cast<long long>(m_trackLength) * position /
                                         CStartPointCtrl::kBarLength));
    m_end = m_start + kDefaultFade;
    // On a track of 1000000 units, a start at 970000 would end at 1020000; the end is cut to
    // 1000000 and the fade lasts 3 s.
    if (m_end > m_trackLength) {
        m_end = m_trackLength;
    }
    m_length = m_end - m_start;
    SetStartPoint(m_start);
    SetEndPoint(m_end);
    m_default = false;
    // The window's left end moves to the new start, so PlaceHandles puts the start handle at 0.
    m_base = m_start;
    QPointer<CFadeInDlg> self(this);
    SendRangeWaiting();  // a refusal here is not shown
    if (!self) {
        return;
    }
    PlaceHandles();
    FadeShowTimes();
}

// Takes two forms of report. With a handle's number in wParam, lParam holds both handle positions
// on the strip; with -1 it is a single step, where a high word of 1 means the start and a low word
// of 1 means later.
void CFadeInDlg::OnRateReport(WPARAM wParam, LPARAM lParam) {
    const MdRangeRecord keptRecord = m_record;
    const int keptStart = m_start;
    const int keptEnd = m_end;
    const int handle = static_cast<int>(wParam);
    if (handle == CFadeRateCtrl::kStartHandle || handle == CFadeRateCtrl::kEndHandle) {
        const int x1 = LOWORD(lParam);
        const int x2 = HIWORD(lParam);
        const int t1 = FadeRoundTime(x1 * kWindowUnits / CFadeRateCtrl::kStrip);
        const int t2 = FadeRoundTime(x2 * kWindowUnits / CFadeRateCtrl::kStrip);
        // Keeps the end at least 1 s after the start: handles at 20000 and 25000 give a length of
        // 10000, not 5000.
        const int length = std::max(t2 - t1, kShortestFade);
        if (handle == CFadeRateCtrl::kStartHandle) {
            m_start = m_base + t1;
        } else {
            m_end = m_start + length;
        }
        SetStartPoint(m_start);
        SetEndPoint(m_end);
    } else if (static_cast<int>(wParam) == -1) {
        const bool start = static_cast<short>(HIWORD(lParam)) == 1;
        const bool later = static_cast<short>(LOWORD(lParam)) == 1;
        // The start may step up to 1 s before the end but no nearer: with the end at 50000, 39000
        // moves to 40000, and 40000 stays.
        if (start && later && m_start + kShortestFade < m_end) {
            m_start = FloorTime(m_start + kStepUnits);
            SetStartPoint(m_start);
            m_rate->SetStartHandle(m_start - m_base);
        } else if (start && !later && m_start != 0 && m_length < kWindowUnits &&
                   m_start >= kStepUnits) {
            m_start = FloorTime(m_start - kStepUnits);
            SetStartPoint(m_start);
            m_rate->SetStartHandle(m_start - m_base);
        } else if (!start && later && m_end > m_start && m_length < kWindowUnits &&
                   m_end + kStepUnits < m_trackLength) {
            m_end = FloorTime(m_end + kStepUnits);
            SetEndPoint(m_end);
            m_rate->SetEndHandle(m_end - m_base);
        } else if (!start && !later && m_start + kShortestFade < m_end) {
            m_end = FloorTime(m_end - kStepUnits);
            SetEndPoint(m_end);
            m_rate->SetEndHandle(m_end - m_base);
        }
    }
    m_length = m_end - m_start;
    const bool changed = m_start != keptStart || m_end != keptEnd;
    m_default = false;
    // A step stopped by one of the limits leaves both times as they were and sends no request.
    if (!changed) {
        return;
    }
    SendChange(keptRecord, keptStart, keptEnd);
}
