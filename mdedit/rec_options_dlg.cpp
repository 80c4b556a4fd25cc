/*
 * Edits a deck's record options: two OFF/ON pairs, a level in a spin, and a fade-in and a fade-out
 * time set by knobs or arrows. OnInitDialog copies the deck's values into members; clicks, arrows
 * and drags change these copies and the picture, and OnOK compares them with the deck and sends
 * what differs. Each fade is held twice, as a time in tenths of a second and as a knob x, and the
 * two must change together. m_created tells the handlers whether the parts exist.
 */
#include "mdedit/rec_options_dlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <QPointer>

#include "model/md_deck.h"
#include "platform/gui/brush.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "platform/gui/pen.h"
#include "ui/caption_drag.h"
#include "ui/ui_app.h"

namespace {

constexpr int kRadioCell = 48;
constexpr int kRadioSize = 14;
constexpr UINT kFaderBitmap = 940;
constexpr UINT kSeparatorBitmap = 941;
constexpr UINT kKnobBitmap = 848;
constexpr int kKnobW = 14;
constexpr int kKnobH = 16;
constexpr int kArrowW = 10;
constexpr int kArrowH = 13;
constexpr int kKnobY = 214;
// Knob x plus 17 is the knob's left edge and plus 24 its middle, as the knob is 14 wide; so the
// curve's lines stand over the knob centres.
constexpr int kKnobDx = 17;
constexpr int kCurveDx = 24;
constexpr int kCurveTop = 161;
constexpr int kCurveBottom = 214;
constexpr int kCurveEnd = 219;
constexpr POINT kFaderAt{12, 154};
constexpr POINT kSeparatorAt[2] = {{8, 77}, {8, 136}};
constexpr int kFaderTextBand = 20;  // the fader's bottom, where the times are
constexpr RECT kFadeInText{21, 232, 88, 245};
constexpr RECT kFadeOutText{157, 232, 220, 245};
constexpr RECT kSpinRect{101, 102, 193, 130};
constexpr COLORREF kFieldText = 0xFFFFFF;
constexpr COLORREF kFieldBack = 0xB06F66;
constexpr COLORREF kCurveColour = 0xAF6E65;
constexpr COLORREF kLineColour = 0x1A65E7;
constexpr COLORREF kLabelColour = 0x954332;
constexpr COLORREF kLabelBack = 0xC9C9C9;
constexpr COLORREF kFadeInColour = 0x2900DF;
constexpr COLORREF kFadeInBack = 0xC7BDBD;
constexpr COLORREF kFadeOutColour = 0x9CEE;
constexpr COLORREF kFadeOutBack = 0xAF6E65;
constexpr int kFontHeight = 14;

struct Label {
    const char* text;
    RECT rect;
};
constexpr Label kLabels[] = {
    {"Smart Space", {16, 44, 90, 55}}, {"Track Mark Level Sync", {16, 85, 160, 100}},
    {"Fader", {16, 143, 50, 155}},     {"OFF", {38, 60, 60, 72}},
    {"ON", {81, 60, 100, 72}},         {"OFF", {38, 104, 60, 116}},
    {"ON", {81, 104, 100, 116}},
};

RECT At(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}

void Blit(Dc* dc, Bitmap& bitmap, POINT at) {
    if (bitmap.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(at.x, at.y, bitmap.Width(), bitmap.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

std::string TimeText(int tenths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%ds", tenths / 10, tenths % 10);
    return text;
}

}  // namespace

CRecOptionsDlg::CRecOptionsDlg(Wnd* parent) : CMdEditDlg(IDD, kDeckA, parent) {}

CRecOptionsDlg::~CRecOptionsDlg() {
    // The spin is a member: it goes with the window, before the members.
    DestroyWindow();
}

bool CRecOptionsDlg::OnInitDialog() {
    CMdEditDlg::OnInitDialog();
    CMdDeck* md = GetMdDeck();
    if (md == nullptr) {
        return false;
    }
    // -1 is no drag, 0 the fade-in knob, 1 the fade-out knob.
    m_dragged = -1;
    const BYTE options = md->GetRecordOptions();
    // Bit 0 is the first option and bit 1 the second: 0x02 opens with the first OFF and the second
    // ON.
    m_smartSpace = options & 0x01;
    m_levelSync = (options >> 1) & 0x01;
    m_fadeIn = md->GetFadeTime(1);
    m_fadeOut = md->GetFadeTime(2);
    // The cast reads the byte as signed, so 0xFC is -4; OnOK casts alike before comparing.
    m_level = static_cast<signed char>(md->GetRecordLevel());
    // Needed before CreateParts, which places the knobs by these.
    m_fadeInX = FadeInToX(m_fadeIn);
    m_fadeOutX = FadeOutToX(m_fadeOut);
    m_fader.LoadBitmap(kFaderBitmap);
    m_separator.LoadBitmap(kSeparatorBitmap);
    m_spin.Create(kSpinRect, this, kFieldText, kFieldBack);
    // A level outside the spin's range leaves it at its first value.
    m_spin.SetValue(m_level);
    m_spin.SetReadOnly();
    m_spin.ShowWindow(SW_SHOW);
    m_font.CreateFont(kFontHeight, 400, false, false, "Arial");
    CreateParts();
    return true;
}

void CRecOptionsDlg::CreateParts() {
    CSkinPart::LoadSharedSheet();
    m_parts[kSmartOff].SetSheetCell(kRadioCell, At(21, 58, kRadioSize, kRadioSize));
    m_parts[kSmartOn].SetSheetCell(kRadioCell, At(63, 58, kRadioSize, kRadioSize));
    m_parts[kSyncOff].SetSheetCell(kRadioCell, At(21, 102, kRadioSize, kRadioSize));
    m_parts[kSyncOn].SetSheetCell(kRadioCell, At(63, 102, kRadioSize, kRadioSize));
    m_parts[kFadeInKnob].Setup(At(m_fadeInX + kKnobDx, kKnobY, kKnobW, kKnobH),
                               At(0, 0, kKnobW, kKnobH), kKnobBitmap, -1);
    m_parts[kFadeOutKnob].Setup(At(m_fadeOutX + kKnobDx, kKnobY, kKnobW, kKnobH),
                                At(0, 0, kKnobW, kKnobH), kKnobBitmap, -1);
    // The fade-out pair is mirrored, up on the left, because a longer fade-out has its knob
    // further left.
    const struct {
        Part part;
        int x;
        int bitmap;
    } arrows[] = {{kFadeInDown, 24, 676},
                  {kFadeInUp, 78, 677},
                  {kFadeOutUp, 160, 678},
                  {kFadeOutDown, 210, 679}};
    for (const auto& a : arrows) {
        m_parts[a.part].Setup(At(a.x, 232, kArrowW, kArrowH), At(0, 0, kArrowW, kArrowH), a.bitmap,
                              -1);
    }
    // Set last: painting, clicks and OnOK look at it before they go on.
    m_created = true;
}

void CRecOptionsDlg::DeleteParts() {
    for (CSkinPart& part : m_parts) {
        part.Setup(RECT{}, RECT{}, CSkinPart::kSheetImage, -1);
    }
    m_created = false;
}

void CRecOptionsDlg::OnPaint() {
    PaintDc dc(this);
    if (!m_created) {
        return;
    }
    Blit(&dc, m_fader, kFaderAt);
    Blit(&dc, m_separator, kSeparatorAt[0]);
    Blit(&dc, m_separator, kSeparatorAt[1]);
    const auto radio = [&](Part off, Part on, int set) {
        m_parts[off].SetPressed(&dc, set == 0 ? 1 : 0);
        m_parts[on].SetPressed(&dc, set != 0 ? 1 : 0);
        m_parts[off].Draw(&dc);
        m_parts[on].Draw(&dc);
    };
    radio(kSmartOff, kSmartOn, m_smartSpace);
    radio(kSyncOff, kSyncOn, m_levelSync);

    // The fader curve: the ramps up to the knobs and the plateau between.
    Brush curve(kCurveColour);
    Brush* oldBrush = dc.SelectObject(&curve);
    // No outline, so the two ramps join the rectangle without an edge between them.
    Pen* oldPen = dc.SelectObject(Dc::StockPen(NULL_PEN));
    const int in = m_fadeInX + kCurveDx;
    const int out = m_fadeOutX + kCurveDx;
    dc.FillRect(RECT{in, kCurveTop, out, kCurveBottom}, &curve);
    // With the fade-in knob at x 40, in is 64 and the ramp rises from 24 to 64; the plateau ends
    // at out, where the second ramp falls to 219.
    const POINT rampIn[] = {{kCurveDx, kCurveBottom}, {in, kCurveBottom}, {in, kCurveTop}};
    dc.Polygon(rampIn, 3);
    const POINT rampOut[] = {{out, kCurveTop}, {out, kCurveBottom}, {kCurveEnd, kCurveBottom}};
    dc.Polygon(rampOut, 3);
    Pen line(PS_SOLID, 1, kLineColour);
    dc.SelectObject(&line);
    for (int x : {in, out}) {
        dc.MoveTo(x, kCurveTop);
        dc.LineTo(x, kCurveBottom);
    }
    // The old pen and brush go back before curve and line leave scope, as dc outlives both.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);

    // Relies on the order of Part: those from kFadeInKnob up to kPartCount are drawn after the
    // curve, so that they lie over it.
    for (int p = kFadeInKnob; p < kPartCount; ++p) {
        m_parts[p].Draw(&dc);
    }
    DrawTexts(&dc);
}

void CRecOptionsDlg::DrawTexts(Dc* dc) {
    Font* oldFont = dc->SelectObject(&m_font);
    const COLORREF oldText = dc->SetTextColor(kLabelColour);
    const COLORREF oldBack = dc->SetBkColor(kLabelBack);
    for (const Label& label : kLabels) {
        RECT r = label.rect;
        // At least one line of the font, so that no descender is cut.
        r.bottom = std::max(r.bottom, r.top + m_font.CellMetrics().height);
        dc->DrawText(label.text, &r, 0);
    }
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT r = kFadeInText;
    dc->SetTextColor(kFadeInColour);
    dc->SetBkColor(kFadeInBack);
    dc->DrawText(TimeText(m_fadeIn), &r, centred);
    r = kFadeOutText;
    dc->SetTextColor(kFadeOutColour);
    dc->SetBkColor(kFadeOutBack);
    dc->DrawText(TimeText(m_fadeOut), &r, centred);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

// Returns true only when the setting changed. A press on the cell already chosen returns false
// like a miss, so the caller goes on with its other tests.
bool CRecOptionsDlg::ClickPair(POINT pt, Part off, Part on, int& setting) {
    const Part hit = m_parts[off].HitTest(pt) ? off : m_parts[on].HitTest(pt) ? on : kPartCount;
    const int want = hit == on ? 1 : 0;
    if (hit == kPartCount || want == setting) {
        return false;
    }
    setting = want;
    ClientDc dc(this);
    m_parts[hit].SetPressed(&dc, 1);
    m_parts[hit == on ? off : on].SetPressed(&dc, 0);
    return true;
}

// Holds the arrow pressed in a nested message loop and makes one step when the button is up,
// wherever the pointer then is.
void CRecOptionsDlg::RunArrow(Part arrow) {
    QPointer<CRecOptionsDlg> self(this);
    {
        ClientDc dc(this);
        m_parts[arrow].SetPressed(&dc, 1);
    }
    CUiApp* app = GetUiApp();
    while (self && app != nullptr && app->PumpMessageWhileLButtonDown()) {
    }
    // Messages handled in the loop may have destroyed the dialog.
    if (!self) {
        return;
    }
    // ArrowStep doesn't clamp, so the limits are tested here, after the loop, on the time as it is
    // then.
    switch (arrow) {
        case kFadeInDown:
            if (m_fadeIn > kFadeMin) {
                FadeInDown();
            }
            break;
        case kFadeInUp:
            if (m_fadeIn < kFadeMax) {
                FadeInUp();
            }
            break;
        case kFadeOutUp:
            if (m_fadeOut < kFadeMax) {
                FadeOutUp();
            }
            break;
        case kFadeOutDown:
            if (m_fadeOut > kFadeMin) {
                FadeOutDown();
            }
            break;
        default:
            break;
    }
    ClientDc dc(this);
    m_parts[arrow].SetPressed(&dc, 0);
}

void CRecOptionsDlg::OnLButtonDown(UINT flags, POINT pt) {
    // The cells are tested first, then the arrows, then the knobs; a press that none of them takes
    // goes to PostCaptionDrag.
    if (m_created) {
        if (ClickPair(pt, kSmartOff, kSmartOn, m_smartSpace) ||
            ClickPair(pt, kSyncOff, kSyncOn, m_levelSync)) {
            return;
        }
        for (Part arrow : {kFadeInDown, kFadeInUp, kFadeOutUp, kFadeOutDown}) {
            if (m_parts[arrow].HitTest(pt)) {
                RunArrow(arrow);
                return;
            }
        }
        for (Part knob : {kFadeInKnob, kFadeOutKnob}) {
            if (m_parts[knob].HitTest(pt)) {
                m_dragged = knob == kFadeInKnob ? 0 : 1;
                m_lastMouse = pt;
                SetCapture();
                return;
            }
        }
    }
    PostCaptionDrag(this, flags, pt);
}

void CRecOptionsDlg::OnMouseMove(UINT flags, POINT pt) {
    if (m_dragged == 0) {
        DragFadeIn(pt.x - m_lastMouse.x);
    } else if (m_dragged == 1) {
        DragFadeOut(pt.x - m_lastMouse.x);
    }
    // Moves on even when the clamp holds the knob, so the knob turns back as soon as the pointer
    // does.
    if (m_dragged >= 0) {
        m_lastMouse = pt;
    }
    CMdEditDlg::OnMouseMove(flags, pt);
}

void CRecOptionsDlg::OnLButtonUp(UINT flags, POINT pt) {
    if (m_dragged >= 0) {
        m_dragged = -1;
        ReleaseCapture();
    }
    if (Wnd* owner = GetOwner()) {
        owner->PostMessage(WM_LBUTTONUP, flags, MAKELONG(pt.x, pt.y));
    }
    CMdEditDlg::OnLButtonUp(flags, pt);
}

// half picks the part to repaint: negative the left, fade-in side, positive the right, 0 both. The
// lowest 20 pixels stay out, because the times there are invalidated on their own. Without a
// bitmap the rectangle is empty.
void CRecOptionsDlg::InvalidateFader(int half) {
    RECT r{kFaderAt.x, kFaderAt.y, kFaderAt.x, kFaderAt.y};
    if (!m_fader.IsNull()) {
        r.right += m_fader.Width();
        r.bottom += m_fader.Height() - kFaderTextBand;
    }
    const int middle = r.left + r.Width() / 2;
    if (half < 0) {
        r.right = middle;
    } else if (half > 0) {
        r.left = middle;
    }
    InvalidateRect(&r, true);
}

void CRecOptionsDlg::InvalidateTime(bool fadeIn) {
    const RECT r = fadeIn ? kFadeInText : kFadeOutText;
    InvalidateRect(&r, true);
}

void CRecOptionsDlg::DragFadeIn(int dx) {
    const int x = std::clamp(m_fadeInX + dx, kFadeInXMin, kFadeInXMax);
    // With no pixel moved the time stays too, so an odd tenth set by an arrow isn't lost to a mere
    // press on the knob.
    if (x == m_fadeInX) {
        return;
    }
    m_parts[kFadeInKnob].Offset(x - m_fadeInX, 0);
    m_fadeInX = x;
    // Two tenths of a second a pixel: x 40 is 80, shown as 8.0s.
    m_fadeIn = 2 * x;
    InvalidateFader(-1);
    InvalidateTime(true);
    UpdateWindow();
}

void CRecOptionsDlg::DragFadeOut(int dx) {
    const int x = std::clamp(m_fadeOutX + dx, kFadeOutXMin, kFadeOutXMax);
    if (x == m_fadeOutX) {
        return;
    }
    m_parts[kFadeOutKnob].Offset(x - m_fadeOutX, 0);
    m_fadeOutX = x;
    // Runs the other way: x 120 is 15.0 s, x 130 is 130 tenths or 13.0 s, and further right is
    // shorter.
    m_fadeOut = 150 - 2 * (x - 120);
    InvalidateFader(1);
    InvalidateTime(false);
    UpdateWindow();
}

// Changes one time by delta tenths and derives the knob from it, the reverse of a drag. The
// references write straight to the chosen pair of members.
void CRecOptionsDlg::ArrowStep(bool fadeIn, int delta) {
    int& time = fadeIn ? m_fadeIn : m_fadeOut;
    int& x = fadeIn ? m_fadeInX : m_fadeOutX;
    time += delta;
    const int next = fadeIn ? FadeInToX(time) : FadeOutToX(time);
    // A step that lands on the same pixel repaints the time alone.
    if (next != x) {
        m_parts[fadeIn ? kFadeInKnob : kFadeOutKnob].Offset(next - x, 0);
        x = next;
        InvalidateFader(0);
    }
    InvalidateTime(fadeIn);
}

void CRecOptionsDlg::FadeInDown() {
    ArrowStep(true, -1);
}

void CRecOptionsDlg::FadeInUp() {
    ArrowStep(true, 1);
}

void CRecOptionsDlg::FadeOutUp() {
    ArrowStep(false, 1);
}

void CRecOptionsDlg::FadeOutDown() {
    ArrowStep(false, -1);
}

void CRecOptionsDlg::OnOK() {
    OkGuard guard(*this);
    CMdDeck* md = GetMdDeck();
    // The requests below pump messages, so OK can come in again; a call that doesn't take the
    // guard leaves without sending.
    if (!guard.Taken()) {
        return;
    }
    if (md == nullptr || !m_created) {
        EndDialog(IDOK);
        return;
    }
    QPointer<CRecOptionsDlg> self(this);
    // Each request pumps messages: the dialog may be gone after it.
    const auto alive = [&self] { return !self.isNull(); };
    // One reading serves both options, and only differences are sent: with 0x01 on the deck and
    // both cells ON, a single request goes out, for option 1.
    const BYTE options = md->GetRecordOptions();
    if (m_smartSpace != (options & 0x01)) {
        md->SetRecordOption(0, m_smartSpace);
    }
    // alive() has to come first, because the comparison reads a member.
    if (alive() && m_levelSync != ((options >> 1) & 0x01)) {
        md->SetRecordOption(1, m_levelSync);
    }
    if (!alive()) {
        return;
    }
    const int level = m_spin.GetValue();
    if (level != static_cast<signed char>(md->GetRecordLevel())) {
        md->SetRecordLevel(level);
    }
    if (alive() && m_fadeIn != md->GetFadeTime(1)) {
        md->SetFadeTime(1, m_fadeIn);
    }
    if (alive() && m_fadeOut != md->GetFadeTime(2)) {
        md->SetFadeTime(2, m_fadeOut);
    }
    if (alive()) {
        EndDialog(IDOK);
    }
}

void CRecOptionsDlg::OnDestroy() {
    m_fader.DeleteObject();
    m_separator.DeleteObject();
    m_font.DeleteObject();
    // Also clears m_created, so a paint or click that still arrives touches no part.
    DeleteParts();
    CMdEditDlg::OnDestroy();
}
