/*
 * Shows and applies two paired settings of MD deck A, taken either from its play mode or from its
 * record options. The base dialog calls ReadSetting while it initialises, draws the choices and
 * calls DrawHeading, and on the apply button calls OnApply, which writes both settings back and
 * ends the dialog. The side is fixed in the constructor, before the first read needs it.
 */
#include "mdedit/md_play_mode_dlg.h"

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/dc.h"

namespace {

constexpr int kFontHeight = 12;
// The two sides number their settings the other way round: 2 is the disc range in SetPlayMode but
// seamless in the record options, and 3 the reverse.
constexpr int kDiscRange = 2;
constexpr int kSeamless = 3;
constexpr int kRecordAllDiscs = 3;
constexpr int kRecordSeamless = 2;
constexpr POINT kHeadingAt{25, 108};

}  // namespace

CMdPlayModeDlg::CMdPlayModeDlg(Wnd* parent, int kind, int recordingSide)
    : CPlayChoiceDlg(IDD, kApplyId, kind, parent, kFontHeight,
                     {"All discs", "1 disc", "ON", "OFF"}),
      m_recordingSide(recordingSide > 0) {}

CMdDeck* CMdPlayModeDlg::Deck() const {
    // The kind is tested before the cast, since the component of another kind need not be an MD
    // deck.
    return GetKind() == kMdDeckA ? static_cast<CMdDeck*>(GetComponent()) : nullptr;
}

bool CMdPlayModeDlg::OnInitDialog() {
    CPlayChoiceDlg::OnInitDialog();
    if (Wnd* title = GetDlgItem(kRecordTitleId)) {
        title->ShowWindow(m_recordingSide ? SW_SHOW : SW_HIDE);
    }
    if (Wnd* title = GetDlgItem(kPlayTitleId)) {
        title->ShowWindow(m_recordingSide ? SW_HIDE : SW_SHOW);
    }
    return true;
}

int CMdPlayModeDlg::ReadSetting(int pair) {
    CMdDeck* md = Deck();
    if (md == nullptr) {
        // Without a deck both pairs read 0, which selects "1 disc" and "OFF".
        return 0;
    }
    if (m_recordingSide) {
        const int bit = pair == 0 ? kRecordAllDiscs : kRecordSeamless;
        // Record options of 0x04 give 0 for pair 0 and 1 for pair 1: "1 disc" with seamless "ON".
        return (md->GetRecordOptions() >> bit) & 0x01;
    }
    return pair == 0 ? md->GetPlayModeBit5() : md->GetPlayModeBit6();
}

void CMdPlayModeDlg::DrawHeading(Dc* dc) {
    const RECT client = GetClientRect();
    dc->TextOut(client.left + kHeadingAt.x, client.top + kHeadingAt.y, "MD Seamless");
}

void CMdPlayModeDlg::OnApply() {
    QPointer<CMdPlayModeDlg> self(this);
    if (CMdDeck* md = Deck()) {
        // Choices 0 and 2 are the first of their pairs, "All discs" and "ON"; each partner is
        // simply the opposite.
        const int allDiscs = IsChosen(0) ? 1 : 0;
        const int seamless = IsChosen(2) ? 1 : 0;
        if (m_recordingSide) {
            md->SetRecordOption(kRecordAllDiscs, allDiscs);
            if (self) {
                md->SetRecordOption(kRecordSeamless, seamless);
            }
        } else {
            md->SetPlayMode(kDiscRange, allDiscs);
            if (self) {
                md->SetPlayMode(kSeamless, seamless);
            }
        }
    }
    if (self) {
        EndDialog(IDOK);
    }
}
