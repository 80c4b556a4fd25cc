/*
 * Keeps the start and end times of a fade-out in step with the record sent to the deck and with
 * the two handles of the Rate strip. The answer to the opening record sets the times first. After
 * that a Start Point move or a Rate report changes them, writes the points into m_record and sends
 * it. Handle times are measured back from m_base, so both handles keep one scale while m_end moves
 * below it.
 */
#include "mdedit/fade_out_dlg.h"

#include <algorithm>

#include <QPointer>

MdRangeRecord CFadeOutDlg::OpeningRecord(int track) const {
    MdRangeRecord r;
    r.field = {2, track, kPlacedCluster, 0, 0, kEndCluster, 0xFF, 0xFF, kCurveCodes[0]};
    return r;
}

void CFadeOutDlg::PlaceHandles() {
    // The start goes first, then the end, then the start once more where
    // the end's old place held it back.
    m_rate->SetStartHandle(m_base - m_start);
    // The old handles can block the new ones: with the end at 180 a start meant for 200 stops at
    // 164, and it reaches 200 once the end stands at 245.
    m_rate->SetEndHandle(m_base - m_end);
    m_rate->SetStartHandle(m_base - m_start);
}

void CFadeOutDlg::TakeAnsweredPoints() {
    m_start = TimeOfPoint(2);
    m_end = TimeOfPoint(5);
    m_base = m_end;
    m_length = m_end - m_start;
}

void CFadeOutDlg::TakeOpeningAnswer() {
    // The answered points must be read before PutBackPlaceholders overwrites them in the record.
    TakeAnsweredPoints();
    m_trackEnd = m_end;
    FadeShowTimes();
    PlaceHandles();
    PutBackPlaceholders();
}

void CFadeOutDlg::PutBackPlaceholders() {
    SetPoint(2, kPlacedCluster, 0, 0);
    SetPoint(5, kEndCluster, 0xFF, 0xFF);
}

void CFadeOutDlg::OnStartPoint(int position) {
    if (m_trackLength <= kWindowUnits) {
        return;
    }
    if (position == CStartPointCtrl::kBarLength) {
        // Back at the track's end: the deck places the fade again.
        m_end = m_trackEnd;
        SetPoint(2, kPlacedCluster, 0, 0);
        SetPoint(5, kEndCluster, 0, 0);
        m_default = true;
    } else {
        // The product is formed in 64 bits, as a long track times a bar position can pass the
        // range of int before the division brings it back.
        const int end = FloorTime(static_cast<int>(static_cast<long long>(m_trackLength) *
                                                   position / CStartPointCtrl::kBarLength));
        if (end > m_trackEnd) {
            return;
        }
        m_end = end;
        m_base = m_end;
        m_start = std::max(m_end - kDefaultFade, 0);
        m_length = m_end - m_start;
        SetStartPoint(m_start);
        SetEndPoint(m_end);
        m_default = false;
    }
    // The dialog may be destroyed while the send waits, so no member is touched until self has
    // been checked.
    QPointer<CFadeOutDlg> self(this);
    SendRangeWaiting();  // a refusal here is not shown
    if (!self) {
        return;
    }
    if (m_default) {
        TakeAnsweredPoints();
        SetPoint(2, kPlacedCluster, 0, 0);
        SetPoint(5, kEndCluster, 0, 0);
    }
    PlaceHandles();
    FadeShowTimes();
}

void CFadeOutDlg::OnRateReport(WPARAM wParam, LPARAM lParam) {
    const MdRangeRecord keptRecord = m_record;
    const int keptStart = m_start;
    const int keptEnd = m_end;
    const int handle = static_cast<int>(wParam);
    if (handle == CFadeRateCtrl::kStartHandle || handle == CFadeRateCtrl::kEndHandle) {
        const int x1 = LOWORD(lParam);
        const int x2 = HIWORD(lParam);
        const int strip = CFadeRateCtrl::kStrip;
        // Turns the mirrored pixels back into times before the base: with a window of 150000, x1 =
        // 164 gives 81 * 150000 / 245 = 49591, which rounds to 50000.
        const int t1 = FadeRoundTime((strip - x1) * kWindowUnits / strip);
        const int t2 = FadeRoundTime((strip - x2) * kWindowUnits / strip);
        int length = std::max(t1 - t2, kShortestFade);
        if (handle == CFadeRateCtrl::kStartHandle) {
            if (m_end - length < 0) {
                // The fade cannot start before the track.
                if (m_start == 0) {
                    m_rate->SetStartHandle(m_base - m_start);
                    return;
                }
                m_start = 0;
                length = m_end;
                m_rate->SetStartHandle(m_base - m_start);
            } else {
                // The end keeps its exact time here; the end pixel x2 serves for the length alone.
                m_start = m_end - length;
            }
        } else {
            m_end = std::max(m_base - t2, kShortestFade);
        }
        SetStartPoint(m_start);
        SetEndPoint(m_end);
    } else if (static_cast<int>(wParam) == -1) {
        // A -1 travels as the word 0xFFFF, so each half is read as a short.
        const bool start = static_cast<short>(HIWORD(lParam)) == 1;
        const bool later = static_cast<short>(LOWORD(lParam)) == 1;
        // Until it is worked out again below, m_length is the length before this step; the two
        // steps that lengthen the fade test it against the window.
        if (start && later && m_start + kShortestFade < m_end) {
            m_start += kStepUnits;
            SetStartPoint(m_start);
            m_rate->SetStartHandle(m_base - m_start);
        } else if (start && !later && m_start != 0 && m_length < kWindowUnits &&
                   m_start >= kStepUnits) {
            m_start -= kStepUnits;
            SetStartPoint(m_start);
            m_rate->SetStartHandle(m_base - m_start);
        } else if (!start && later && m_end < m_base && m_length < kWindowUnits &&
                   m_end + kStepUnits <= m_trackEnd) {
            m_end += kStepUnits;
            SetEndPoint(m_end);
            m_rate->SetEndHandle(m_base - m_end);
        } else if (!start && !later && m_start + kShortestFade < m_end) {
            m_end -= kStepUnits;
            SetEndPoint(m_end);
            m_rate->SetEndHandle(m_base - m_end);
        }
    }
    m_length = m_end - m_start;
    const bool changed = (m_start != keptStart || m_end != keptEnd) && m_end <= m_trackEnd;
    m_default = false;
    if (!changed) {
        return;
    }
    SendChange(keptRecord, keptStart, keptEnd);
}
