/*
 * Picks a source and a destination track, lets the user change the destination, and asks the deck
 * to move the track. The constructor works out the pair, OnInitDialog rejects an impossible one
 * before it builds the number field, and OnOK checks the typed number and sends the move. While
 * m_moved is false, OnDeviceNotify closes the dialog on a track change, because the numbers shown
 * may no longer fit; once it is set, notifications are ignored.
 */
#include "mdedit/move_dlg.h"

#include <cstdlib>
#include <string>

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "ui/error_box.h"

namespace {

constexpr UINT kTextMoving = 61218;
constexpr UINT kTextTo = 61219;
constexpr WPARAM kTrackChangedA = 0xB850;
constexpr WPARAM kTrackChangedB = 0xB950;
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;

}  // namespace

CMoveDlg::CMoveDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return;
    }
    const int disc = md->GetCurrentDisc();
    m_trackCount = md->GetTrackCount(disc);
    TrackSelection selection;
    const int selected = md->GetSelectedTracks(selection, disc);
    m_source = selected > 0 ? selection.tracks[0] : md->GetCurrentTrack();
    if (m_source == 0) {
        m_source = 1;
    }
    // On a disc of 5 tracks, source 3 gives 4 and source 5 gives 1. A single track gives 1 for
    // both, and an empty disc gives source 1 and destination 2; OnInitDialog closes the dialog in
    // these last two cases.
    m_destination = m_source == m_trackCount ? 1 : m_source + 1;
}

bool CMoveDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return true;
    }
    // Entered before the pair is checked; the base OnDestroy leaves the mode again on the early
    // close too.
    EnterEditMode();
    if (m_destination == m_source || m_destination > m_trackCount || m_source > m_trackCount) {
        // Posted, as the dialog is still being initialised. The number field and the font are not
        // made on this path, so OnPaint finds no font and draws nothing.
        PostMessage(WM_CLOSE);
        return true;
    }
    m_moved = false;
    RegisterActive();
    SetFunctionClose(kCloseInSystemConfig);
    const RECT client = GetClientRect();
    const int cx = client.Width() / 2;
    const int cy = client.Height() / 2;
    // Places are offsets from the client's centre: in a client of 300 by 100 the field spans 187
    // to 261 across and 36 to 64 down.
    m_spin.Create(RECT{cx + 37, cy - 14, cx + 111, cy + 14}, this, kFieldText, kFieldBack);
    m_spin.SetMaximum(m_trackCount);
    m_spin.SetValue(m_destination);
    m_spin.ShowWindow(SW_SHOW);
    m_numberRect = RECT{cx - 57, cy - 10, cx - 30, cy + 6};
    m_firstLabelRect = RECT{cx - 112, cy - 10, cx - 48, cy + 6};
    m_secondLabelRect = RECT{cx - 16, cy - 10, cx + 16, cy + 6};
    MakeTextFont();
    return true;
}

void CMoveDlg::OnPaint() {
    PaintDc dc(this);
    Font* old = SelectTextStyle(&dc);
    if (old == nullptr) {
        return;
    }
    RECT number = m_numberRect;
    dc.DrawText(std::to_string(m_source), &number, DT_RIGHT | DT_SINGLELINE);
    // The labels may be a little wider than their places in this font;
    // what follows them leaves room.
    RECT first = m_firstLabelRect;
    dc.DrawText(res::LoadString(kTextMoving), &first, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    RECT second = m_secondLabelRect;
    dc.DrawText(res::LoadString(kTextTo), &second, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    dc.SelectObject(old);
}

// Text that is no integer, or the source's own number, leaves the dialog open. Otherwise it ends
// with IDOK, even after an illegal number or a refusal, so only IsMoved() tells whether the track
// moved. With 5 tracks and source 2, "4" is sent to the deck, while "7" shows the error text and
// closes.
void CMoveDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    // Without a deck OK does nothing: there is no number to move.
    if (!guard.Taken() || md == nullptr) {
        return;
    }
    const std::string text = m_spin.GetText();
    if (!IsIntegerText(text)) {
        return;
    }
    const int n = std::atoi(text.c_str());
    if (n == m_source) {
        return;
    }
    m_destination = n;
    QPointer<CMoveDlg> self(this);
    // Track 0 and below are no tracks either: the deck is not asked.
    if (m_destination >= 1 && m_destination <= m_trackCount) {
        const int rc = md->MoveTrack(m_source, m_destination);
        // The dialog may have gone during the call, so m_moved is not written before this test.
        if (!self) {
            return;
        }
        if (rc == 0) {
            m_moved = true;
        } else {
            ShowDeckError(md, rc);
        }
    } else {
        CErrorBox().ShowId(kTextIllegal, MB_OK | MB_ICONEXCLAMATION);
    }
    if (self) {
        EndDialog(IDOK);
    }
}

void CMoveDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (m_moved) {
        return;
    }
    // Either code closes the dialog, whichever deck it works on.
    if (code == kTrackChangedA || code == kTrackChangedB) {
        PostMessage(WM_CLOSE);
        return;
    }
    CMdEditDlg::OnDeviceNotify(code, lParam);
}

LRESULT CMoveDlg::OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(message, wParam, lParam);
    auto* dc = reinterpret_cast<Dc*>(wParam);
    if (message == WM_CTLCOLOREDIT && dc != nullptr) {
        dc->SetTextColor(kFieldText);
        dc->SetBkMode(TRANSPARENT);
        // The brush's address is the answer, so the brushes are members that last as long as the
        // dialog. The transparent mode lets the brush show behind the text.
        return reinterpret_cast<LRESULT>(&m_editBrush);
    }
    if (message == WM_CTLCOLORSTATIC) {
        return reinterpret_cast<LRESULT>(&m_staticBrush);
    }
    return result;
}

LRESULT CMoveDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the base class, which would answer both with its gray colours; the other colour
    // messages still go there.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        return OnCtlColor(message, wParam, lParam);
    }
    return CMdEditDlg::WindowProc(message, wParam, lParam);
}
