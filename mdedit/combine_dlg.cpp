/*
 * Lets the user join two tracks: the constructor picks the pair, OnInitDialog has the deck
 * rehearse it, a swap rehearses the reverse order, and OK has the deck combine it. m_result is
 * kept in step with m_first and m_second and is what OnPaint shows as the new number. A failed
 * rehearsal at the start or a failed combine goes to CancelOnError, while a failed swap is just
 * reported. After deck calls and message boxes a QPointer tells whether the dialog still exists.
 */
#include "mdedit/combine_dlg.h"

#include <string>

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "ui/error_box.h"

namespace {

constexpr UINT kSwapUp = 588;
constexpr UINT kSwapDown = 589;
constexpr UINT kTextCombining = 61215;
constexpr UINT kTextAnd = 61216;
constexpr UINT kTextInto = 61217;

}  // namespace

CCombineDlg::CCombineDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {
    BindControl(kSwapId, &m_swap);
    // Without a deck there is no disc to read.
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return;
    }
    const int disc = md->GetCurrentDisc();
    m_trackCount = md->GetTrackCount(disc);
    TrackSelection selection;
    const int selected = md->GetSelectedTracks(selection, disc);
    m_first = selected > 0 ? selection.tracks[0] : md->GetCurrentTrack();
    if (m_first == 0) {
        m_first = 1;
    }
    if (selected > 1) {
        m_second = selection.tracks[1];
    } else {
        // After the last track the choice wraps to 1. On a disc with a single track both numbers
        // become 1, which PairIsUsable turns down.
        m_second = m_first == m_trackCount ? 1 : m_first + 1;
    }
    m_result = ResultOf(m_first, m_second);
}

// Also false for an empty disc: the pair is then 1 and 2 with a track count of 0. The dialog still
// opens, but no rehearsal starts and OK answers with the message.
bool CCombineDlg::PairIsUsable() const {
    return m_first != m_second && m_first <= m_trackCount && m_second <= m_trackCount;
}

bool CCombineDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return true;
    }
    EnterEditMode();
    SetEditStarted(true);
    RegisterActive();
    SetFunctionClose(kCloseInSystemConfig);
    m_swap.LoadBitmaps(kSwapUp, kSwapDown);
    m_swap.SizeToContent();
    const RECT client = GetClientRect();
    const int cx = client.Width() / 2;
    const int cy = client.Height() / 2;
    // Seven edges bound six places, for a label and a number in turn, 264 px in all around the
    // middle. A client 300 px wide puts them at 18, 114, 138, 186, 210, 258 and 282.
    const int edges[7] = {cx - 132, cx - 36, cx - 12, cx + 36, cx + 60, cx + 108, cx + 132};
    for (int i = 0; i < 6; ++i) {
        m_rects[i] = RECT{edges[i], cy - 14, edges[i + 1], i == 3 ? cy + 13 : cy + 2};
    }
    MakeTextFont();
    if (PairIsUsable()) {
        QPointer<CCombineDlg> self(this);
        const int rc = md->BeginCombine(m_first, m_second);
        if (self && rc != 0) {
            CancelOnError(md, rc);
        }
    }
    return true;
}

void CCombineDlg::OnPaint() {
    PaintDc dc(this);
    Font* old = SelectTextStyle(&dc);
    if (old == nullptr) {
        return;
    }
    const std::string texts[6] = {res::LoadString(kTextCombining), std::to_string(m_first),
                                  res::LoadString(kTextAnd),       std::to_string(m_second),
                                  res::LoadString(kTextInto),      std::to_string(m_result)};
    // A label a little wider than its place in this font spills evenly
    // into the numbers' places, which leave room.
    for (int i = 0; i < 6; ++i) {
        RECT r = m_rects[i];
        dc.DrawText(texts[i], &r, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    // The old font goes back before the paint context ends, so that it does not keep ours
    // selected.
    dc.SelectObject(old);
}

void CCombineDlg::OnSwap() {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return;
    }
    std::swap(m_first, m_second);
    // The result depends on the order: 2 and 5 give 2, but swapped, 5 and 2 give 4.
    m_result = ResultOf(m_first, m_second);
    QPointer<CCombineDlg> self(this);
    const int rc = md->BeginCombine(m_first, m_second);
    if (!self) {
        return;
    }
    // A refused rehearsal of the new order leaves the dialog open.
    ShowDeckError(md, rc);
    if (self) {
        RedrawWindow();
    }
}

bool CCombineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kSwapId && HIWORD(wParam) == BN_CLICKED) {
        OnSwap();
        return true;
    }
    return CMdEditDlg::OnCommand(wParam, lParam);
}

void CCombineDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    if (!guard.Taken() || md == nullptr) {
        return;
    }
    QPointer<CCombineDlg> self(this);
    if (!PairIsUsable()) {
        CErrorBox().ShowId(kTextIllegal, MB_OK | MB_ICONEXCLAMATION);
        if (self) {
            EndDialog(IDOK);
        }
        return;
    }
    const int rc = md->Combine(m_first, m_second);
    if (!self) {
        return;
    }
    if (rc == 0) {
        // Combined: nothing is left to cancel.
        SetEditStarted(false);
        EndDialog(IDOK);
        return;
    }
    // Unlike a refused swap, a refused combine gives up the edit.
    CancelOnError(md, rc);
}

LRESULT CCombineDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The range takes in the colour messages of edits, lists, buttons, dialogs and scroll bars as
    // well; they get the default answer, not the base dialog's. Statics get m_staticBrush, a
    // member, because the brush must outlive this call.
    if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        return message == WM_CTLCOLORSTATIC ? reinterpret_cast<LRESULT>(&m_staticBrush) : result;
    }
    return CMdEditDlg::WindowProc(message, wParam, lParam);
}
