#include "ui/message_dlg.h"

#include "ui/caption_drag.h"
#include "ui/showing_name.h"

CMessageDlg::CMessageDlg(Wnd* parent) : Dialog(kTemplateId, parent) {}

CMessageDlg::~CMessageDlg() {
    DestroyWindow();
}

int CMessageDlg::ShowMessage(const std::string& text) {
    if (CShowingName::Exists(kShowingName)) {
        return -1;
    }
    m_showing = std::make_unique<CShowingName>(kShowingName);
    CreateModeless(nullptr);
    SetDlgItemText(kTextId, text);
    ShowWindow(SW_SHOW);
    return 0;
}

void CMessageDlg::OnOK() {
    // The name goes at once, so the next message may show before the owner
    // gets round to deleting this window.
    m_showing.reset();
    Dialog::OnOK();
}

void CMessageDlg::OnDestroy() {
    m_showing.reset();
    Dialog::OnDestroy();
}

void CMessageDlg::OnLButtonDown(UINT flags, POINT pt) {
    PostCaptionDrag(this, flags, pt);
}
