#include "mdedit/level_shift_dlg.h"

#include <algorithm>

#include <QPointer>

#include "link/comm_driver.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/pen.h"
#include "platform/gui/rgn.h"
#include "ui/dialog_handlers.h"
#include "ui/ui_app.h"

namespace {

constexpr WPARAM kLevelReportA = 0xB8C2;
constexpr WPARAM kRangeAnswerA = 0xB890;
constexpr int kReportSize = 5;
constexpr int kSettleMs = 200;
constexpr int kSearchBitmap = 571;
constexpr int kSearchWidth = 24;
constexpr int kSearchHeight = 19;
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;
constexpr COLORREF kPeakColour = 0x9D81DE;
constexpr UINT kSpinRepeatMs = 800;
constexpr int kGraphIds[8] = {893, 894, 895, 896, 897, 898, 899, 900};
enum { kBackground, kBlank, kLeft, kRight, kTop, kBottom, kLeftEdge, kRightEdge };
// The deck reports levels while these are set, and ends them with these.
constexpr int kLevelsOn = 17;
constexpr int kLevelsAny = 255;

void Blit(Dc* dc, Bitmap& bitmap, int x, int y, int w, int h, int sx, int sy) {
    if (bitmap.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, w, h, &memory, sx, sy, SRCCOPY);
    memory.SelectObject(old);
}

}  // namespace

CLevelShiftDlg::CLevelShiftDlg(int deckCode, Wnd* parent) : CMdEditDlg(IDD, deckCode, parent) {}

CLevelShiftDlg::~CLevelShiftDlg() = default;

int CLevelShiftDlg::LevelIndex(int level) {
    for (int i = 0; i < kLevelSteps; ++i) {
        if (kLevelTable[i] >= level) {
            return i;
        }
    }
    return kLevelSteps - 1;
}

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

    TrackSelection selection;
    const int track =
        md->GetSelectedTracks(selection, 0) > 0 ? selection.tracks[0] : md->GetCurrentTrack();
    QPointer<CLevelShiftDlg> self(this);
    if (md->GetCurrentTrack() != 0 && md->GetCurrentTrack() != track) {
        md->Stop();
        CComponent::PumpMessagesFor(kSettleMs);
        if (!self) {
            return true;
        }
    }
    m_record.field = {0, track, 0, 0, 0, 0xFFFF, 0xFF, 0xFF, 0};
    const int rc = md->SendRangeEdit(m_record, TRUE);
    if (!self) {
        return true;
    }
    if (rc != 0) {
        ShowDeckError(md, rc);
        if (self) {
            OnCancel();
        }
        return true;
    }
    m_record.field[8] = 0;
    if (CMdDeck* a = DeckA()) {
        a->SetEditFlagA(1);
        a->SendC2(kLevelsOn, kLevelsAny);
        m_levelsAsked = true;
    }
    for (int i = 0; i < 8; ++i) {
        m_graphBitmaps[i].LoadBitmap(static_cast<UINT>(kGraphIds[i]));
    }
    const Bitmap& background = m_graphBitmaps[kBackground];
    m_graph.CreateBitmap(background.IsNull() ? 187 : background.Width(),
                         background.IsNull() ? 112 : background.Height(), 32);
    {
        Dc dc;
        dc.CreateCompatibleDC(nullptr);
        Bitmap* old = dc.SelectObject(&m_graph);
        Blit(&dc, m_graphBitmaps[kBackground], 0, 0, m_graph.Width(), m_graph.Height(), 0, 0);
        dc.SelectObject(old);
    }
    m_graphRect = RECT{26, 52, 26 + m_graph.Width(), 52 + m_graph.Height()};
    m_peakLine = m_graphRect.bottom;
    RegisterActive();
    return true;
}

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
    BYTE data[DeviceEvent::kMaxData] = {};
    const int n = driver->GetEventData(static_cast<WORD>(lParam), data);
    // A range answer is dropped; a level report of another size too.
    if (code == kLevelReportA && n == kReportSize && !m_graph.IsNull()) {
        DrawLevelGraph(data);
    }
}

void CLevelShiftDlg::DrawLevelGraph(const BYTE* report) {
    const int w = m_graph.Width();
    const int h = m_graph.Height();
    const auto level = [report](int i) {
        return static_cast<int>(static_cast<signed char>(report[i]));
    };
    m_peakLine = m_graphRect.bottom - BarHeight(std::max(level(3), level(4)));
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    Bitmap* old = dc.SelectObject(&m_graph);
    // Two columns to the left: the new ones come in at the right.
    Bitmap before;
    before.Attach(m_graph.Image().copy());
    Blit(&dc, before, 0, 0, w - 2, h, 2, 0);
    Blit(&dc, m_graphBitmaps[kBlank], w - 2, 0, 2, h, 0, 0);
    const int left = std::min(BarHeight(level(1)), h);
    const int right = std::min(BarHeight(level(2)), h);
    Blit(&dc, m_graphBitmaps[kLeft], w - 2, h - left, 1, left, 0, h - left);
    Blit(&dc, m_graphBitmaps[kRight], w - 1, h - right, 1, right, 0, h - right);
    dc.SelectObject(old);
    ClientDc client(this);
    PaintGraph(&client);
}

void CLevelShiftDlg::PaintGraph(Dc* dc) {
    if (m_graph.IsNull()) {
        return;
    }
    const RECT& g = m_graphRect;
    Rgn round;
    round.CreateRoundRectRgn(g.left, g.top, g.right, g.bottom, 6, 6);
    dc->SelectClipRgn(&round);
    Blit(dc, m_graph, g.left, g.top, g.Width(), g.Height(), 0, 0);
    Pen pen(PS_SOLID, 1, kPeakColour);
    Pen* old = dc->SelectObject(&pen);
    dc->MoveTo(g.left, m_peakLine);
    dc->LineTo(g.right, m_peakLine);
    dc->SelectObject(old);
    dc->SelectClipRgn(nullptr);
}

bool CLevelShiftDlg::OnEraseBkgnd(Dc* dc) {
    if (CUiApp* app = GetUiApp()) {
        app->DrawSkinFrame(dc, GetClientRect());
    }
    if (m_graph.IsNull()) {
        return true;
    }
    const RECT& g = m_graphRect;
    const auto edge = [&](int which, int x, int y) {
        Bitmap& b = m_graphBitmaps[which];
        Blit(dc, b, x, y, b.Width(), b.Height(), 0, 0);
    };
    edge(kTop, g.left - 6, g.top - 6);
    edge(kBottom, g.left - 6, g.bottom);
    edge(kLeftEdge, g.left - 6, g.top - 6);
    edge(kRightEdge, g.right - 2, g.top - 6);
    PaintGraph(dc);
    return true;
}

void CLevelShiftDlg::OnPaint() {
    PaintDc dc(this);
    if (GetMdDeck() == nullptr) {
        return;
    }
    m_searchBack.Draw(&dc);
    m_searchForward.Draw(&dc);
}

void CLevelShiftDlg::RunSearch(CSkinPart& button, bool forward) {
    CMdDeck* md = GetMdDeck();
    QPointer<CLevelShiftDlg> self(this);
    {
        ClientDc dc(this);
        button.SetPressed(&dc, 1);
    }
    if (forward) {
        md->FastForward();
    } else {
        md->FastReverse();
    }
    CUiApp* app = GetUiApp();
    while (self && app != nullptr && app->PumpMessageWhileLButtonDown()) {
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

void CLevelShiftDlg::OnLButtonDown(UINT flags, POINT pt) {
    if (GetMdDeck() != nullptr) {
        if (m_searchBack.HitTest(pt)) {
            RunSearch(m_searchBack, false);
            return;
        }
        if (m_searchForward.HitTest(pt)) {
            RunSearch(m_searchForward, true);
            return;
        }
    }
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
    QPointer<CLevelShiftDlg> self(this);
    md->SetRemoteEditMode(0);
    md->SendC2(0, kLevelsAny);
    m_record.field[5] = 0xFFFF;
    m_record.field[6] = 0xFF;
    m_record.field[7] = 0xFF;
    const int rc = md->SendRangeEditNoReply(m_record);
    if (!self) {
        return;
    }
    if (rc != 0) {
        // Nothing was carried out: no progress to follow.
        ShowDeckError(md, rc);
        if (self) {
            OnCancel();
        }
        return;
    }
    SetEditStarted(false);
    EndDialog(IDOK);
}

void CLevelShiftDlg::OnCancel() {
    CMdDeck* md = GetMdDeck();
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
        m_levelsAsked = false;
        if (CMdDeck* a = DeckA()) {
            a->SendC2(0, 0);
            a->SetEditFlagA(0);
        }
    }
    for (Bitmap& b : m_graphBitmaps) {
        b.DeleteObject();
    }
    CMdEditDlg::OnDestroy();
}
