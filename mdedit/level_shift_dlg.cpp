/*
 * Runs the level shift of one track: opening it starts a range edit on the dialog's deck and asks
 * deck A for level reports, which OnDeviceNotify feeds to the graph. The shift is kept in
 * m_record.field[8]; OnOK carries it out, or cancels when it is 0. Both ways out end the edit mode
 * or the edit, and OnDestroy stops the reports and frees the graph.
 */
#include "mdedit/level_shift_dlg.h"

#include <QPointer>

#include "link/comm_driver.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {

constexpr WPARAM kLevelReportA = 0xB8C2;
constexpr WPARAM kRangeAnswerA = 0xB890;
constexpr int kReportSize = 5;
constexpr int kSearchBitmap = 571;
constexpr int kSearchWidth = 24;
constexpr int kSearchHeight = 19;
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;
constexpr UINT kSpinRepeatMs = 800;
// The deck reports levels while these are set, and ends them with these.
constexpr int kLevelsOn = 17;
constexpr int kLevelsAny = 255;

}  // namespace

CLevelShiftDlg::CLevelShiftDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {}

CLevelShiftDlg::~CLevelShiftDlg() = default;

// A peak line of 0 means that no report has come yet, and the graph's bottom stands in for it.
int CLevelShiftDlg::GetPeakLine() const {
    return m_graph.GetPeakLine() != 0 ? m_graph.GetPeakLine() : m_graph.GetRect().bottom;
}

// Null while the application, its document or the deck is absent, so each caller tests the result.
CMdDeck* CLevelShiftDlg::DeckA() const {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    return doc != nullptr ? doc->GetMdDeckA() : nullptr;
}

void CLevelShiftDlg::PlaceSearchButtons() {
    RECT ok;
    RECT cancel;
    OkButton().GetWindowRect(&ok);
    CancelButton().GetWindowRect(&cancel);
    ScreenToClient(&ok);
    ScreenToClient(&cancel);
    // Spaces the buttons by a fifth of the room between OK and Cancel: with OK ending at 100 and
    // Cancel starting at 200, gap is 20, back starts at 120 and forward at 160.
    const int gap = (cancel.left - ok.right) / 5;
    const int top = ok.top + 3;
    const int back = ok.right + gap;
    const int forward = cancel.left - 2 * gap;
    m_searchBack.Setup(RECT{back, top, back + kSearchWidth, top + kSearchHeight},
                       RECT{0, 0, kSearchWidth, kSearchHeight}, kSearchBitmap, -1);
    m_searchForward.Setup(RECT{forward, top, forward + kSearchWidth, top + kSearchHeight},
                          RECT{kSearchWidth, 0, 2 * kSearchWidth, kSearchHeight}, kSearchBitmap,
                          -1);
}

bool CLevelShiftDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return false;
    }
    EnterEditMode();
    SetEditStarted(true);
    PlaceSearchButtons();
    const int cw = GetClientRect().Width();
    m_spin.Create(RECT{cw / 2 - 53, 180, cw / 2 + 53, 208}, this, kFieldText, kFieldBack);
    m_spin.SetIndex(m_startIndex);
    m_spin.SetReadOnly();
    m_spin.ShowWindow(SW_SHOW);
    m_spin.SetRepeatInterval(kSpinRepeatMs);

    const std::optional<int> track = SettleOnEditTrack(md);
    // With no track settled on, the dialog opens without an edit, level reports or a graph.
    if (!track) {
        return true;
    }
    // The send may end in the dialog's destruction, so self is tested before the result is used.
    QPointer<CLevelShiftDlg> self(this);
    m_record.field = {0, *track, 0, 0, 0, 0xFFFF, 0xFF, 0xFF, 0};
    const int rc = md->SendRangeEdit(m_record, TRUE);
    if (!self) {
        return true;
    }
    if (rc != 0) {
        CancelOnError(md, rc);
        return true;
    }
    m_record.field[8] = 0;
    if (CMdDeck* a = DeckA()) {
        a->SetEditFlagA(1);
        a->SendC2(kLevelsOn, kLevelsAny);
        // Remembers that deck A was asked, so that OnDestroy ends just what was begun here.
        m_levelsAsked = true;
    }
    // Reports that arrive before this point are dropped by the IsCreated test in OnDeviceNotify.
    m_graph.Create(POINT{26, 52});
    RegisterActive();
    return true;
}

// Sends the edit again with a new shift. The end fields are written anew so that the range stays
// the same whatever the record held, and the code stays in field[8], where OnOK looks for it.
// Without a deck the result is 0, the same as for a send that worked.
int CLevelShiftDlg::StartLevelQuery(signed char code) {
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return 0;
    }
    m_record.field[5] = 0xFFFF;
    m_record.field[6] = 0xFF;
    m_record.field[7] = 0xFF;
    m_record.field[8] = code;
    return md->SendRangeEdit(m_record, FALSE);
}

void CLevelShiftDlg::OnDeviceNotify(WPARAM code, LPARAM lParam) {
    if (code != kLevelReportA && code != kRangeAnswerA) {
        return;
    }
    CUiApp* app = GetUiApp();
    CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
    if (driver == nullptr) {
        return;
    }
    // The buffer has room for the largest event; the size is tested afterwards because AddReport
    // reads bytes 1 to 4 without a length.
    BYTE data[DeviceEvent::kMaxData] = {};
    const int n = driver->GetEventData(static_cast<WORD>(lParam), data);
    // A range answer is dropped; a level report of another size too.
    if (code == kLevelReportA && n == kReportSize && m_graph.IsCreated()) {
        DrawLevelGraph(data);
    }
}

void CLevelShiftDlg::DrawLevelGraph(const BYTE* report) {
    m_graph.AddReport(report);
    // Draws straight to the window without waiting for a paint; the stored picture lets
    // OnEraseBkgnd restore it later.
    ClientDc client(this);
    m_graph.Paint(&client);
}

bool CLevelShiftDlg::OnEraseBkgnd(Dc* dc) {
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, GetClientRect());
    }
    // The edges go first, as the right one overlaps the picture by two pixels.
    m_graph.PaintEdges(dc);
    m_graph.Paint(dc);
    return true;
}

void CLevelShiftDlg::OnPaint() {
    // Made before the deck is tested, so the paint request is answered even when nothing is drawn.
    PaintDc dc(this);
    if (GetMdDeck() == nullptr) {
        return;
    }
    m_searchBack.Draw(&dc);
    m_searchForward.Draw(&dc);
}

void CLevelShiftDlg::OnLButtonDown(UINT flags, POINT pt) {
    if (GetMdDeck() != nullptr) {
        if (m_searchBack.HitTest(pt)) {
            HoldSearch(m_searchBack, false);
            return;
        }
        if (m_searchForward.HitTest(pt)) {
            HoldSearch(m_searchForward, true);
            return;
        }
    }
    // A press on neither search button, or with no deck, is handed to PostCaptionDrag.
    PostCaptionDrag(this, flags, pt);
}

void CLevelShiftDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    if (!guard.Taken() || md == nullptr) {
        return;
    }
    // No shift is no edit.
    if (m_record.field[8] == 0) {
        OnCancel();
        return;
    }
    // Remote edit mode and the level reports are ended before the shift is carried out.
    md->SetRemoteEditMode(0);
    md->SendC2(0, kLevelsAny);
    m_record.field[5] = 0xFFFF;
    m_record.field[6] = 0xFF;
    m_record.field[7] = 0xFF;
    CarryOutRange(md, m_record);
}

void CLevelShiftDlg::OnCancel() {
    CMdDeck* md = GetMdDeck();
    // The calls to the deck may destroy the dialog, so the base class is called only if it still
    // exists.
    QPointer<CLevelShiftDlg> self(this);
    if (md != nullptr) {
        SetEditStarted(false);
        md->CancelEdit();
        md->SendC2(0, kLevelsAny);
    }
    if (self) {
        CMdEditDlg::OnCancel();
    }
}

void CLevelShiftDlg::OnDestroy() {
    if (m_levelsAsked) {
        // Cleared before the deck is called, so a second pass sends nothing.
        m_levelsAsked = false;
        if (CMdDeck* a = DeckA()) {
            a->SendC2(0, 0);
            a->SetEditFlagA(0);
        }
    }
    m_graph.Destroy();
    CMdEditDlg::OnDestroy();
}
