/*
 * Asks whether the last edit of an MD disc shall be undone and has the deck do it on OK. The
 * constructor stores the deck's undo code in m_operation, PromptText turns it into a name plus a
 * loaded text, and OnPaint draws that in a band 20 pixels high around the middle that OnInitDialog
 * has set.
 */
#include "mdedit/undo_dlg.h"

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/resource_store.h"
#include "ui/dialog_handlers.h"

CUndoDlg::CUndoDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {
    if (CMdDeck* md = GetMdDeck()) {
        m_operation = md->HasUndo();
    }
}

std::string CUndoDlg::OperationName(int operation) {
    // The codes are compared as whole values, so a sum such as 3 gives no name. The two trailing
    // spaces part the name from the text that follows it.
    switch (operation) {
        case 1:
            return "Erase  ";
        case 2:
            return "Move  ";
        case 4:
            return "Divide  ";
        case 8:
            return "Combine  ";
        case 32:
            return "ALL Erase  ";
        case 64:
            return "A-B Erase  ";
        case 128:
            return "Edit  ";
        default:
            return {};
    }
}

std::string CUndoDlg::PromptText() const {
    return OperationName(m_operation) + res::LoadString(kTextUndo);
}

bool CUndoDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    // Without an MD deck there is nothing to edit: edit mode is not entered and the text rectangle
    // stays empty.
    if (GetMdDeck() == nullptr) {
        return true;
    }
    EnterEditMode();
    const RECT client = GetClientRect();
    const int cw = client.Width();
    const int ch = client.Height();
    m_textRect = RECT{0, ch / 2 - 10, cw, ch / 2 + 10};
    RegisterActive();
    MakeTextFont();
    return true;
}

void CUndoDlg::OnPaint() {
    PaintDc dc(this);
    Font* old = SelectTextStyle(&dc);
    if (old == nullptr) {
        return;
    }
    RECT r = m_textRect;
    dc.DrawText(PromptText(), &r, DT_CENTER | DT_VCENTER);
    dc.SelectObject(old);
}

void CUndoDlg::OnOK() {
    OkGuard guard(*this);
    if (!guard.Taken()) {
        return;
    }
    // The dialog may be gone by the time Undo returns, so it is closed only if it still exists.
    QPointer<CUndoDlg> self(this);
    // Its result is not shown: the deck's refusal leaves the disc as it was.
    if (CMdDeck* md = GetMdDeck()) {
        md->Undo();
    }
    if (self) {
        EndDialog(IDOK);
    }
}

LRESULT CUndoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Notifications bypass the base class's handling and go straight to the default procedure.
    if (message == kDeviceNotifyMessage) {
        return CallDefWindowProc(this, message, wParam, lParam);
    }
    return CMdEditDlg::WindowProc(message, wParam, lParam);
}
