/*
 * Reads one play-mode bit for the choice pair and sends the choice back as 1 for the first, 0 for
 * the second.
 */
#include "mdedit/play_range_dlg.h"

#include <QPointer>

#include "model/component.h"

namespace {

constexpr int kFontHeight = 13;
constexpr int kDiscRange = 2;

}  // namespace

CPlayRangeDlg::CPlayRangeDlg(Wnd* parent, int kind)
    : CPlayChoiceDlg(IDD, kApplyId, kind, parent, kFontHeight, {"All discs", "1 disc"}) {}

int CPlayRangeDlg::ReadSetting(int) {
    return GetComponent()->GetPlayModeBit5();
}

COLORREF CPlayRangeDlg::ChoiceColour() {
    CComponent* c = GetComponent();
    return c != nullptr && c->GetSlotCount() > 1 ? kTextColour : kGreyText;
}

void CPlayRangeDlg::OnApply() {
    // The dialog may be gone after SetPlayMode, so only a live one is ended.
    QPointer<CPlayRangeDlg> self(this);
    if (CComponent* c = GetComponent()) {
        c->SetPlayMode(kDiscRange, IsChosen(0) ? 1 : 0);
    }
    if (self) {
        EndDialog(IDOK);
    }
}
