/*
 * Shows a check box that mirrors a deck's flag: OnInitDialog reads the flag, and OnOK and OnCancel
 * both write it back before ending the dialog. Deck() looks the deck up anew at each call; without
 * one, the box opens unchecked and nothing is stored.
 */
#include "app/disc_name_warn_dlg.h"

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "ui/ui_app.h"

CDiscNameWarnDlg::CDiscNameWarnDlg(Wnd* parent) : Dialog(kTemplateId, parent) {}

CMdDeck* CDiscNameWarnDlg::Deck() const {
    if (m_deck) {
        return m_deck;
    }
    const CUiApp* app = GetUiApp();
    const COrvalisDoc* doc = app ? app->GetDocument() : nullptr;
    return doc ? doc->GetMdDeckA() : nullptr;
}

bool CDiscNameWarnDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const CMdDeck* deck = Deck();
    CheckDlgButton(kCheckId,
                   deck && deck->GetDiscNameWarnFlag() == 1 ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

void CDiscNameWarnDlg::StoreCheck() {
    if (CMdDeck* deck = Deck()) {
        deck->SetDiscNameWarnFlag(IsDlgButtonChecked(kCheckId) == BST_CHECKED ? 1 : 0);
    }
}

void CDiscNameWarnDlg::OnOK() {
    StoreCheck();
    EndDialog(IDOK);
}

void CDiscNameWarnDlg::OnCancel() {
    StoreCheck();
    EndDialog(IDCANCEL);
}
