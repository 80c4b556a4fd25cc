/*
 * Gives a deck-editing dialog its common behaviour: it finds the deck once at construction,
 * brackets the dialog's life with remote edit mode, and turns deck errors and function changes
 * into a close. WindowProc hands device notifications to OnDeviceNotify, which may post WM_CLOSE.
 * Waiting on the deck or showing a box can pump messages, and the dialog may be deleted meanwhile,
 * so the helpers that do this hold a QPointer and test it before touching the dialog again. Flags
 * record registration, edit mode and a started edit, so that the clean-up undoes just what was
 * done.
 */
#include "mdedit/md_edit_dlg.h"

#include <string>

#include <QPointer>

#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "ui/dialog_handlers.h"
#include "ui/error_box.h"
#include "ui/skin_part.h"
#include "ui/ui_app.h"

namespace {

constexpr UINT kOkUp = 444;
constexpr UINT kOkDown = 443;
constexpr UINT kCancelUp = 435;
constexpr UINT kCancelDown = 436;
// How long a stopped deck is given before a range edit on another track.
constexpr int kSettleMs = 200;

}  // namespace

CMdEditDlg::CMdEditDlg(UINT idd, int deckCode, Wnd* parent, UINT okId)
    : Dialog(idd, parent), m_deckCode(deckCode), m_mdDeck(DeckForCode(deckCode)) {
    BindControl(okId, &m_ok);
    BindControl(IDCANCEL, &m_cancel);
}

// Virtual calls made from this destructor stop at this class. A derived dialog whose OnDestroy
// override has to run must therefore destroy its window in its own destructor.
CMdEditDlg::~CMdEditDlg() {
    // The buttons are members: they go with the window, before the members.
    DestroyWindow();
}

CMdDeck* CMdEditDlg::DeckForCode(int deckCode) {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    if (doc == nullptr) {
        return nullptr;
    }
    switch (deckCode) {
        case kDeckA:
            return doc->GetMdDeckA();
        case kDeckB:
            return doc->GetMdDeckB();
        default:
            return nullptr;
    }
}

bool CMdEditDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_ok.LoadBitmaps(kOkUp, kOkDown);
    // The size comes from the bitmaps, so they are loaded first.
    m_ok.SizeToContent();
    m_cancel.LoadBitmaps(kCancelUp, kCancelDown);
    m_cancel.SizeToContent();
    return true;
}

void CMdEditDlg::MakeTextFont() {
    m_font.CreateFont(kTextHeight, 400, false, false, "Arial");
}

void CMdEditDlg::RegisterActive() {
    if (CUiApp* app = GetUiApp()) {
        app->SetActiveDialog(this);
        m_registered = true;
    }
}

void CMdEditDlg::EnterEditMode() {
    if (m_mdDeck == nullptr) {
        return;
    }
    m_mdDeck->PrepareForEdit();
    m_mdDeck->SetRemoteEditMode(2);
    // OnDestroy sends mode 0 only when this is set, so a dialog that never entered edit mode
    // leaves the deck's mode alone.
    m_editModeEntered = true;
}

void CMdEditDlg::OnDestroy() {
    m_font.DeleteObject();
    if (m_registered) {
        CUiApp* app = GetUiApp();
        // Another dialog may have registered since; its entry is left standing.
        if (app != nullptr && app->GetActiveDialog() == this) {
            app->SetActiveDialog(nullptr);
        }
        m_registered = false;
    }
    if (m_editModeEntered && m_mdDeck != nullptr) {
        m_mdDeck->SetRemoteEditMode(0);
    }
    m_editModeEntered = false;
    Dialog::OnDestroy();
}

void CMdEditDlg::OnCancel() {
    if (m_editStarted && m_mdDeck != nullptr) {
        // Cleared before the call, so that a second Cancel arriving during it does not cancel the
        // edit twice.
        m_editStarted = false;
        m_mdDeck->CancelEdit();
    }
    DialogOnCancel(this);
}

void CMdEditDlg::OnLButtonDown(UINT flags, POINT pt) {
    PostCaptionDrag(this, flags, pt);
}

BOOL CMdEditDlg::DrawDialogBackground(Dc* dc) {
    return ::DrawDialogBackground(this, dc);
}

LRESULT CMdEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A notification still goes on to the framework after it is handled, whereas a colour message
    // is answered here and goes no further.
    if (message == kDeviceNotifyMessage) {
        OnDeviceNotify(wParam, lParam);
    } else if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) {
        return CallOnGrayCtlColor(this, message, wParam, lParam);
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

void CMdEditDlg::OnDeviceNotify(WPARAM code, LPARAM) {
    if (code != kFunctionChange) {
        return;
    }
    // kCloseNever leaves this false, and so does a missing application, document or system unit
    // under kCloseInSystemConfig.
    bool close = m_functionClose == kCloseAlways;
    if (m_functionClose == kCloseInSystemConfig) {
        CUiApp* app = GetUiApp();
        COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
        CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
        close = unit != nullptr && unit->GetConfiguration() == CSystemUnit::kConfigSystem;
    }
    if (close) {
        CloseForFunctionChange();
    }
}

void CMdEditDlg::CloseForFunctionChange() {
    m_closedByFunctionChange = true;
    PostMessage(WM_CLOSE);
}

void CMdEditDlg::ShowDeckError(CComponent* component, int result) {
    if (result == 0 || component == nullptr) {
        return;
    }
    std::string text;
    component->GetErrorText(result, text);
    CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
}

std::optional<int> CMdEditDlg::SettleOnEditTrack(CMdDeck* md) {
    TrackSelection selection;
    const int track =
        md->GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : md->GetCurrentTrack();
    // With track 5 selected and the deck on 3, the deck is stopped, messages are pumped for 200 ms
    // and 5 is returned. A deck already on 5, or one reporting track 0, is not stopped.
    if (md->GetCurrentTrack() != 0 && md->GetCurrentTrack() != track) {
        QPointer<CMdEditDlg> self(this);
        md->Stop();
        CComponent::PumpMessagesFor(kSettleMs);
        if (!self) {
            return std::nullopt;
        }
    }
    return track;
}

void CMdEditDlg::CarryOutRange(CMdDeck* md, const MdRangeRecord& record) {
    QPointer<CMdEditDlg> self(this);
    const int rc = md->SendRangeEditNoReply(record);
    if (!self) {
        return;
    }
    if (rc != 0) {
        CancelOnError(md, rc);
        return;
    }
    // With the flag still set, a later Cancel would call CancelEdit on the edit just sent. The
    // refusal path above leaves the flag alone, so OnCancel can still withdraw a started edit.
    SetEditStarted(false);
    EndDialog(IDOK);
}

void CMdEditDlg::CancelOnError(CComponent* component, int result) {
    QPointer<CMdEditDlg> self(this);
    ShowDeckError(component, result);
    if (self) {
        OnCancel();
    }
}

Font* CMdEditDlg::SelectTextStyle(Dc* dc) {
    Font* font = GetTextFont();
    if (font == nullptr) {
        return nullptr;
    }
    Font* old = dc->SelectObject(font);
    // Only the font is handed back for restoring; the two colours stay set in dc.
    dc->SetBkColor(kTextBackground);
    dc->SetTextColor(kTextColour);
    return old;
}

void CMdEditDlg::HoldSearch(CSkinPart& button, bool forward) {
    CMdDeck* md = GetMdDeck();
    CUiApp* app = GetUiApp();
    if (md == nullptr || app == nullptr) {
        return;
    }
    {
        // The inner scope releases this DC before the message loop below starts.
        ClientDc dc(this);
        button.SetPressed(&dc, 1);
    }
    QPointer<CMdEditDlg> self(this);
    if (forward) {
        md->FastForward();
    } else {
        md->FastReverse();
    }
    // self is tested before each pump, because the message just handled may have deleted the
    // dialog.
    while (self && app->PumpMessageWhileLButtonDown()) {
    }
    if (!self) {
        return;
    }
    md->EndSearch();
    if (self) {
        ClientDc dc(this);
        button.SetPressed(&dc, 0);
    }
}
