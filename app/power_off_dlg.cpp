/*
 * Asks how to quit and, if wanted, switches the system off first. The units come from SetDevices
 * or, failing that, from the document when the dialog opens. Shutting off stops the components'
 * work, sends the power-off, waits for its confirmation and then closes with IDOK.
 */
#include "app/power_off_dlg.h"

#include <QPointer>

#include "app/orvalis_app.h"
#include "model/cd_player.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "ui/caption_drag.h"
#include "ui/error_box.h"

void CPowerOffDlg::SetDevices(CSystemUnit* unit, CComponent* cd, CComponent* mdA) {
    // Marks the units as given even if they are null, so TakeDevices won't replace them; call this
    // before the dialog opens.
    m_given = true;
    m_unit = unit;
    m_cd = cd;
    m_md = mdA;
}

void CPowerOffDlg::TakeDevices() {
    if (m_given) {
        return;
    }
    COrvalisApp* app = GetApp();
    COrvalisDoc* doc = app ? app->GetDocument() : nullptr;
    if (doc) {
        m_unit = doc->GetSystemUnit();
        m_cd = doc->GetCdPlayer();
        m_md = doc->GetMdDeckA();
    }
}

bool CPowerOffDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    TakeDevices();
    // A long read of disc texts must not be cut by the power going off.
    if ((m_cd && m_cd->IsBusy()) || (m_md && m_md->IsBusy())) {
        // Only the shut-off button is blocked; quitting without it and staying remain possible.
        if (Wnd* button = GetDlgItem(kShutOffId)) {
            button->EnableWindow(false);
        }
    }
    return true;
}

void CPowerOffDlg::OnShutOff() {
    // All three buttons go off so that no second choice can be made during the procedure.
    for (UINT id : {kShutOffId, kQuitId, kStayId}) {
        if (Wnd* button = GetDlgItem(id)) {
            button->EnableWindow(false);
        }
    }
    SetDlgItemText(kTextId, "Now doing power off procedure...");
    if (Wnd* text = GetDlgItem(kTextId)) {
        // Paints the text now, before the wait begins.
        text->UpdateWindow();
    }
    for (CComponent* component : {m_cd, m_md}) {
        if (component) {
            component->RequestAbort();
        }
    }
    // Turns null if the dialog is destroyed during the wait or the message box; after that no
    // member may be touched.
    QPointer<CPowerOffDlg> self = this;
    // Only 0 counts as confirmed, so without a unit the warning appears too.
    int acknowledged = -1;
    if (m_unit) {
        m_unit->PowerOff();
        acknowledged = m_unit->WaitForPowerOffAck();
    }
    if (!self) {
        return;
    }
    if (acknowledged != 0) {
        // The program quits all the same; the user learns that the system
        // may still be on.
        CErrorBox().ShowId(kNoAckText, MB_OK | MB_ICONEXCLAMATION);
        if (!self) {
            return;
        }
    }
    EndDialog(IDOK);
}

bool CPowerOffDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kShutOffId:
                OnShutOff();
                return true;
            case kQuitId:
                OnOK();
                return true;
            case kStayId:
                EndDialog(IDCANCEL);
                return true;
            default:
                break;
        }
    }
    return Dialog::OnCommand(wParam, lParam);
}

void CPowerOffDlg::OnLButtonDown(UINT flags, POINT pt) {
    PostCaptionDrag(this, flags, pt);
}
