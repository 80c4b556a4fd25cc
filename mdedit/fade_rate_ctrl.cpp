/*
 * Draws a fade as a ramp between two handles and turns mouse actions into WM_USER + 5 messages for
 * the parent. The handles m_start and m_end are pixels, kept apart from the times shown as text,
 * which the parent sets separately. A drag moves its handle here at once and is reported on
 * release. An arrow moves nothing itself: it posts a request, and the parent answers by setting
 * the time and the handle. Painting and hit testing both follow the knob places that PlaceKnobs
 * derives from the handles.
 */
#include "mdedit/fade_rate_ctrl.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/pen.h"

namespace {

// A COLORREF holds blue in its high byte and red in its low one, so 0x1A65E7 is an orange with red
// E7, green 65 and blue 1A.
constexpr COLORREF kQuietText = 0x8B5750;
constexpr COLORREF kQuietBack = 0xC7BDBD;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kMarkLine = 0x1A65E7;

constexpr int kFrameBitmap = 527;
constexpr int kSheetIn = 528;
constexpr int kSheetOut = 529;
constexpr int kMaskIn = 672;
constexpr int kMaskOut = 674;
constexpr int kKnobTop = 162;
constexpr int kKnobSize = 16;
// The knob's picture lies in rows 16 to 31 of the same sheet whose first 12 rows hold the
// full-level top cell.
constexpr RECT kKnobCell{0, 16, 16, 32};
// The full-level side's top cells, row 0 of the sheet.
constexpr int kTopCellWidth = 8;
constexpr int kTopCellHeight = 12;
// Everything the control draws: label, frame, knobs and arrows.
constexpr RECT kDrawnArea{24, 88, 289, 194};

// Bitmaps and places of the arrows, in the order end +, end -, start +,
// start -; the fade-out kind swaps the bitmaps of the two pairs.
struct ArrowPlace {
    int x;
    int bitmapIn;
    int bitmapOut;
};
constexpr ArrowPlace kArrowPlaces[4] = {
    {262, 679, 677},
    {193, 678, 676},
    {107, 677, 679},
    {38, 676, 678},
};
constexpr int kArrowTop = 180;

void DrawText(Dc* dc, Font& font, const std::string& text, RECT box, UINT format, COLORREF colour,
              COLORREF back) {
    Font* old = dc->SelectObject(&font);
    dc->SetTextColor(colour);
    dc->SetBkColor(back);
    // Opaque text fills only behind itself: the arrows at the box's ends stay.
    dc->SetBkMode(OPAQUE);
    dc->DrawText(text, &box, format);
    dc->SelectObject(old);
}

}  // namespace

CFadeRateCtrl::CFadeRateCtrl(int kind, int curve) : m_curve(curve), m_kind(kind) {
    const bool out = kind != 0;
    m_frame.LoadBitmap(kFrameBitmap);
    m_sheet.LoadBitmap(out ? kSheetOut : kSheetIn);
    m_sheetMask.LoadBitmap(out ? kMaskOut : kMaskIn);
    m_curves[0].LoadBitmap(out ? 538 : 536);
    m_curves[1].LoadBitmap(out ? 539 : 537);
    for (int i = 0; i < 4; ++i) {
        const ArrowPlace& p = kArrowPlaces[i];
        m_arrows[i].Setup(RECT{p.x, kArrowTop, p.x + 10, kArrowTop + 13}, RECT{0, 0, 10, 13},
                          out ? p.bitmapOut : p.bitmapIn, -1);
    }
    const int sheet = out ? kSheetOut : kSheetIn;
    const int mask = out ? kMaskOut : kMaskIn;
    m_endKnob.Setup(RECT{0, kKnobTop, kKnobSize, kKnobTop + kKnobSize}, kKnobCell, sheet, mask);
    m_startKnob.Setup(RECT{0, kKnobTop, kKnobSize, kKnobTop + kKnobSize}, kKnobCell, sheet, mask);
    // The default fade of 5 s.
    if (out) {
        m_end = kStrip;
        // 50000 * 245 / 150000 is 81 after truncation, so the start stands at 164 here, and the
        // end at 81 in the fade-in kind.
        m_start = kStrip - 50000 * kStrip / kWindowUnits;
    } else {
        m_start = 0;
        m_end = 50000 * kStrip / kWindowUnits;
    }
    // The knobs were set up at x = 0 and get their real places here.
    PlaceKnobs();
}

BOOL CFadeRateCtrl::Create(const RECT& rect, Wnd* parent, UINT id) {
    return CreateStrip(rect, parent, id, kDrawnArea);
}

// The fraction of a pixel is cut off and the result is clamped after mirroring: 50000 gives 81 for
// kind 0 and 164 for kind 1, while 200000 gives 326, held at 245, or -81, held at 0.
int CFadeRateCtrl::PixelOf(int kind, int t) {
    const long long x = static_cast<long long>(t) * kStrip / kWindowUnits;
    const long long pixel = kind == 0 ? x : kStrip - x;
    return static_cast<int>(std::clamp<long long>(pixel, 0, kStrip));
}

// Rounds to the nearest for times from 0 up; integer division cuts towards zero, so TimeText
// raises negative times to 0 first.
int CFadeRateCtrl::RoundTime(int t) {
    return (t + 500) / 1000 * 1000;
}

// Rounding comes before the split so that a carry reaches the minutes: 599600 becomes 600000 and
// reads 1'00.0. Likewise 754600 becomes 755000 and reads 1'15.5.
std::string CFadeRateCtrl::TimeText(int t) {
    const int r = RoundTime(std::max(t, 0));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d'%02d.%d", r / 600000, r / 10000 % 60, r / 1000 % 10);
    return buffer;
}

// Centres each knob on its handle, so a handle at 164 puts the knob's left side at 35 + 164 - 8 =
// 191. It must follow every change of m_start or m_end, since the mouse is tested against the
// knobs' rectangles.
void CFadeRateCtrl::PlaceKnobs() {
    m_startKnob.MoveTo(kStripLeft + m_start - kKnobSize / 2, kKnobTop);
    m_endKnob.MoveTo(kStripLeft + m_end - kKnobSize / 2, kKnobTop);
}

// Changes the text alone; the handle has to be set by a call of its own.
void CFadeRateCtrl::SetStartTime(int t) {
    m_startTime = t;
    InvalidateRect(&m_startTextRect, true);
}

void CFadeRateCtrl::SetEndTime(int t) {
    m_endTime = t;
    InvalidateRect(&m_endTextRect, true);
}

// Keeps the rule that SetEndHandle and MoveHandle share: 0 <= m_start, m_start + kGap <= m_end and
// m_end <= kStrip. std::clamp needs its lower limit not above its upper one, and this rule
// guarantees that. The limit is the end handle's present place, so the order matters when both
// handles move.
void CFadeRateCtrl::SetStartHandle(int t) {
    const int x = std::clamp(PixelOf(m_kind, t), 0, m_end - kGap);
    if (x != m_start) {
        m_start = x;
        PlaceKnobs();
        RedrawWindow();
    }
}

void CFadeRateCtrl::SetEndHandle(int t) {
    const int x = std::clamp(PixelOf(m_kind, t), m_start + kGap, kStrip);
    if (x != m_end) {
        m_end = x;
        PlaceKnobs();
        RedrawWindow();
    }
}

// Curves 1 and 2 select a bitmap in DrawRamp; any other value gives the straight ramp.
void CFadeRateCtrl::SetCurve(int curve) {
    m_curve = curve;
    RedrawWindow();
}

void CFadeRateCtrl::MoveHandle(int dx) {
    int* handle = nullptr;
    int next = 0;
    if (m_drag == kStartHandle) {
        handle = &m_start;
        next = std::clamp(m_start + dx, 0, m_end - kGap);
    } else if (m_drag == kEndHandle) {
        handle = &m_end;
        next = std::clamp(m_end + dx, m_start + kGap, kStrip);
    } else {
        return;
    }
    if (next != *handle) {
        *handle = next;
        PlaceKnobs();
        RedrawWindow();
    }
}

// ---- Mouse -------------------------------------------------------------------

bool CFadeRateCtrl::ArrowMayStep(int arrow) const {
    // The strip knows room only in pixels; whether start + or end - would make the fade too short
    // is left to the parent.
    if (arrow == kStartMinus) {
        return m_start > 0;
    }
    if (arrow == kEndPlus) {
        return m_end < kStrip;
    }
    return true;
}

// Packs the request as wParam -1, the direction in the low word and the side in the high word: end
// - is (-1, -1) and start + is (1, 1). Posting lets the mouse or timer handler finish before the
// parent moves a handle.
void CFadeRateCtrl::PostArrowStep(int arrow) {
    Wnd* parent = GetParent();
    if (parent == nullptr || !ArrowMayStep(arrow)) {
        return;
    }
    const int later = arrow == kEndPlus || arrow == kStartPlus ? 1 : -1;
    const int start = arrow == kStartPlus || arrow == kStartMinus ? 1 : -1;
    parent->PostMessage(WM_USER + 5, static_cast<WPARAM>(-1),
                        MAKELPARAM(static_cast<WORD>(later), static_cast<WORD>(start)));
}

void CFadeRateCtrl::OnLButtonDown(UINT flags, POINT pt) {
    if (PtInRect(m_startKnob.GetRect(), pt) || PtInRect(m_endKnob.GetRect(), pt)) {
        m_drag = PtInRect(m_startKnob.GetRect(), pt) ? kStartHandle : kEndHandle;
        m_dragPoint = pt;
        SetCapture();
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!PtInRect(m_arrows[i].GetRect(), pt)) {
            continue;
        }
        // One arrow is held at a time, and a press during a handle's redraw starts nothing.
        if (!m_moving && m_heldArrow < 0) {
            m_heldArrow = i;
            m_repeating = false;
            {
                ClientDc dc(this);
                m_arrows[i].SetPressed(&dc, 1);
            }
            // The first step comes with the press itself; the timer adds the later ones, at about
            // 800, 900 and 1000 ms.
            PostArrowStep(i);
            SetCapture();
            SetTimer(kRepeatTimer, kRepeatDelayMs);
        }
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    // A press on no knob or arrow goes on to the parent, with its coordinates unchanged because
    // the strip lies at the dialog's origin.
    if (Wnd* parent = GetParent()) {
        parent->PostMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
    }
    Wnd::OnLButtonDown(flags, pt);
}

void CFadeRateCtrl::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Wnd::OnTimer(id);
        return;
    }
    // A tick may still arrive after the arrow was let go.
    if (m_heldArrow < 0) {
        KillTimer(kRepeatTimer);
        return;
    }
    if (!m_repeating) {
        m_repeating = true;
        // Setting the same timer id again replaces the long first delay with the short one.
        SetTimer(kRepeatTimer, kRepeatMs);
    }
    POINT cursor;
    // The steps pause while the pointer is off the held arrow and go on when it returns.
    gui::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (PtInRect(m_arrows[m_heldArrow].GetRect(), cursor)) {
        PostArrowStep(m_heldArrow);
    }
}

// May be called twice for one release, by OnLButtonUp and again by OnCaptureChanged; the second
// call finds m_heldArrow at -1 and returns.
void CFadeRateCtrl::EndArrow() {
    if (m_heldArrow < 0) {
        return;
    }
    KillTimer(kRepeatTimer);
    const int arrow = m_heldArrow;
    m_heldArrow = -1;
    ClientDc dc(this);
    m_arrows[arrow].SetPressed(&dc, 0);
}

void CFadeRateCtrl::OnMouseMove(UINT flags, POINT pt) {
    if (m_drag != kNone && !m_moving) {
        // Moving the handle redraws the window, and the flag keeps a mouse message handled
        // meanwhile from moving it again.
        m_moving = true;
        MoveHandle(pt.x - m_dragPoint.x);
        // The next move counts from here even when the handle stopped at its limit, so it turns
        // back as soon as the pointer does.
        m_dragPoint = pt;
        m_moving = false;
    }
    Wnd::OnMouseMove(flags, pt);
}

void CFadeRateCtrl::OnLButtonUp(UINT flags, POINT pt) {
    EndArrow();
    if (m_drag != kNone) {
        // The drag is taken and reported before ForwardRelease gives up the capture; the other way
        // round, OnCaptureChanged could clear m_drag and the report would be lost.
        const int state = m_drag;
        m_drag = kNone;
        if (Wnd* parent = GetParent()) {
            parent->PostMessage(WM_USER + 5, static_cast<WPARAM>(state),
                                MAKELPARAM(static_cast<WORD>(m_start), static_cast<WORD>(m_end)));
        }
    }
    ForwardRelease(flags, pt);
    Wnd::OnLButtonUp(flags, pt);
}

void CFadeRateCtrl::OnCaptureChanged(Wnd* wnd) {
    // A box raised meanwhile takes the release: nothing stays held.
    if (wnd != this) {
        EndArrow();
        m_drag = kNone;
    }
    Wnd::OnCaptureChanged(wnd);
}

// ---- Painting ----------------------------------------------------------------

void CFadeRateCtrl::DrawRamp(Dc* dc) {
    const int left = kStripLeft + m_start;
    const int right = kStripLeft + m_end;
    if (right <= left) {
        return;
    }
    if (m_curve == 1 || m_curve == 2) {
        Bitmap& curve = m_curves[m_curve - 1];
        if (curve.IsNull()) {
            return;
        }
        Dc memory;
        memory.CreateCompatibleDC(dc);
        Bitmap* old = memory.SelectObject(&curve);
        // HALFTONE averages the source pixels, which keeps the curve smooth when it is squeezed
        // into a short fade.
        dc->SetStretchBltMode(HALFTONE);
        dc->StretchBlt(left, kRampTop, right - left, kRampBottom - kRampTop, &memory, 0, 0,
                       curve.Width(), curve.Height(), SRCCOPY);
        memory.SelectObject(old);
        return;
    }
    POINT triangle[3];
    if (m_kind == 0) {
        triangle[0] = {left, kRampBottom};
        triangle[1] = {right, kRampTop};
        triangle[2] = {right, kRampBottom};
    } else {
        triangle[0] = {left, kRampTop};
        triangle[1] = {right, kRampBottom};
        triangle[2] = {left, kRampBottom};
    }
    Brush brush(kBlue);
    // The pen has the brush's colour so that the outline merges with the filled triangle.
    Pen pen(PS_SOLID, 1, kBlue);
    Brush* oldBrush = dc->SelectObject(&brush);
    Pen* oldPen = dc->SelectObject(&pen);
    dc->Polygon(triangle, 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CFadeRateCtrl::DrawFullLevel(Dc* dc) {
    // The full level lies after a fade-in and before a fade-out; with the opening fade-out handles
    // it runs from 35 to 199.
    const int left = m_kind == 0 ? kStripLeft + m_end : kStripLeft;
    const int right = m_kind == 0 ? kStripLeft + kStrip : kStripLeft + m_start;
    if (right <= left) {
        return;
    }
    dc->FillSolidRect(RECT{left, kRampTop, right, kRampBottom}, kBlue);
    if (m_sheet.IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    Bitmap* old = memory.SelectObject(&m_sheet);
    // The last cell is cut to what is left: 164 pixels take 20 whole cells and one of 4.
    for (int x = left; x < right; x += kTopCellWidth) {
        dc->BitBlt(x, kRampTop, std::min(kTopCellWidth, right - x), kTopCellHeight, &memory, 0, 0,
                   SRCCOPY);
    }
    memory.SelectObject(old);
}

void CFadeRateCtrl::DrawTimes(Dc* dc) {
    const bool in = m_kind == 0;
    // The time on the full-level side is white on blue, the one on the silent side is in the quiet
    // colours.
    DrawText(dc, m_font, TimeText(m_startTime), m_startTextRect,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE, in ? kQuietText : kWhite,
             in ? kQuietBack : kBlue);
    DrawText(dc, m_font, TimeText(m_endTime), m_endTextRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
             in ? kWhite : kQuietText, in ? kBlue : kQuietBack);
}

void CFadeRateCtrl::Paint(Dc* dc) {
    // Later parts cover earlier ones: the ramp and full level go over the frame, then the knobs,
    // and the dotted handle lines last.
    dc->FillSolidRect(GetClientRect(), kBody);
    Blit(dc, m_frame, m_frameAt.x, m_frameAt.y);
    DrawRamp(dc);
    DrawFullLevel(dc);
    m_endKnob.Draw(dc);
    m_startKnob.Draw(dc);
    for (CSkinPart& arrow : m_arrows) {
        arrow.Draw(dc);
    }
    DrawTimes(dc);
    DrawLabel(dc, "Rate", m_labelRect, m_frameAt.y);
    Pen dotted(PS_DOT, 1, kMarkLine);
    Pen* old = dc->SelectObject(&dotted);
    for (const int handle : {m_start, m_end}) {
        dc->MoveTo(kStripLeft - 1 + handle, kRampTop);
        dc->LineTo(kStripLeft - 1 + handle, kRampBottom);
    }
    dc->SelectObject(old);
}
