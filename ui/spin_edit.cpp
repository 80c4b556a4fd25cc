/*
 * Runs a text field with two press-and-hold arrows. ArrowAt matches a press to an arrow and
 * BeginHold marks it pressed, takes the mouse capture, starts the repeat timer and makes the first
 * step; timer ticks then step again through OnRepeat while the cursor is over that arrow. A
 * non-null m_held is the sign that a hold is on, and EndHold finishes it on the button's release
 * or a loss of capture. The steps are empty virtuals here, so a subclass gives them their effect.
 */
#include "ui/spin_edit.h"

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/paint_dc.h"

namespace {
constexpr int kArrowArea = 20;
constexpr int kArrowWidth = 12;
constexpr int kArrowHeight = 8;
}  // namespace

CSpinEdit::CSpinEdit() {
    m_font.CreateFont(14, 400, false, false, "Arial");
}

CSpinEdit::~CSpinEdit() {
    // The inner window exists only once Create has got that far, so its handle is checked first.
    if (m_edit.GetSafeHwnd()) {
        m_edit.DestroyWindow();
    }
}

void CSpinEdit::SetTextHeight(int height) {
    m_font.CreateFont(height, 400, false, false, "Arial");
}

BOOL CSpinEdit::Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back) {
    if (!Wnd::Create(parent, rect, WS_CHILD | WS_VISIBLE, 0)) {
        return FALSE;
    }
    const int w = rect.Width();
    const int h = rect.Height();
    m_edit.SetColors(text, back);
    if (!CFieldFrame::CreateInnerEdit(m_edit, this, w, h, m_font, false)) {
        return FALSE;
    }
    // The hit areas are 20 pixels wide but the drawn arrows only 12: in a field 80 wide, presses
    // count from x 60 to 80 and the arrow is drawn from 60 to 72.
    m_upHit = RECT{w - kArrowArea, 5, w, 13};
    m_downHit = RECT{w - kArrowArea, h - 13, w, h - 5};
    const RECT cell{0, 0, kArrowWidth, kArrowHeight};
    m_up.Setup(RECT{m_upHit.left, m_upHit.top, m_upHit.left + kArrowWidth, m_upHit.bottom}, cell,
               kUpArrowId, -1);
    m_down.Setup(
        RECT{m_downHit.left, m_downHit.top, m_downHit.left + kArrowWidth, m_downHit.bottom}, cell,
        kDownArrowId, -1);
    return TRUE;
}

void CSpinEdit::GetText(std::string& text) const {
    text = m_edit.GetWindowText();
}

std::string CSpinEdit::GetText() const {
    return m_edit.GetWindowText();
}

void CSpinEdit::SetText(const std::string& text) {
    m_edit.SetWindowText(text);
}

void CSpinEdit::SetReadOnly() {
    m_edit.SetReadOnly(true);
}

int CSpinEdit::GetSelStart() const {
    return m_edit.GetSelStart();
}

void CSpinEdit::SetSel(int start, int end) {
    m_edit.SetSel(start, end);
    m_edit.ScrollCaret();
}

UINT CSpinEdit::SetRepeatInterval(UINT ms) {
    const UINT old = m_repeatMs;
    // A hold already under way keeps its pace, since BeginHold handed the old interval to the
    // timer.
    m_repeatMs = ms;
    return old;
}

void CSpinEdit::UpdateInnerEdit() {
    m_edit.UpdateWindow();
}

bool CSpinEdit::OnEraseBkgnd(Dc* dc) {
    // The frame is drawn as the background, so the arrows that OnPaint draws later lie on top of
    // it.
    m_frame.Draw(dc, GetClientRect().Width());
    return true;
}

void CSpinEdit::OnPaint() {
    PaintDc dc(this);
    m_up.Draw(&dc);
    m_down.Draw(&dc);
}

int CSpinEdit::ArrowAt(POINT pt) const {
    // The arrows count from creation, whether or not they have been painted.
    if (!m_up.IsDisabled() && PtInRect(m_upHit, pt)) {
        return 1;
    }
    if (!m_down.IsDisabled() && PtInRect(m_downHit, pt)) {
        return -1;
    }
    return 0;
}

void CSpinEdit::OnLButtonDown(UINT flags, POINT pt) {
    const int arrow = ArrowAt(pt);
    if (arrow == 0) {
        Wnd::OnLButtonDown(flags, pt);
        return;
    }
    BeginHold(arrow > 0, m_repeatMs);
}

void CSpinEdit::BeginHold(bool up, UINT intervalMs) {
    // A hold still on is finished first, so its arrow is drawn released before m_held moves to the
    // new one.
    EndHold();
    m_held = up ? &m_up : &m_down;
    m_heldUp = up;
    {
        ClientDc dc(this);
        m_held->SetPressed(&dc, 1);
    }
    SetCapture();
    SetTimer(kRepeatTimer, intervalMs);
    // A step runs subclass code that may destroy this window; the guarded pointer is then null and
    // the members are not touched.
    QPointer<CSpinEdit> self = this;
    if (up) {
        StepUp();
    } else {
        StepDown();
    }
    // A step that pumps can see the release before it returns.
    if (self && m_held && !(gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        EndHold();
    }
}

void CSpinEdit::OnRepeat(bool up) {
    if (up) {
        StepUp();
    } else {
        StepDown();
    }
}

void CSpinEdit::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Wnd::OnTimer(id);
        return;
    }
    if (!m_held) {
        KillTimer(kRepeatTimer);
        return;
    }
    POINT cursor;
    gui::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Off the arrow the repeats pause; the arrow stays pressed.
    if (ArrowAt(cursor) == (m_heldUp ? 1 : -1)) {
        OnRepeat(m_heldUp);
    }
}

void CSpinEdit::EndHold() {
    if (!m_held || m_ending) {
        return;
    }
    // Releasing the capture leads back here through OnCaptureChanged; the flag and the cleared
    // m_held make that inner call return at once.
    m_ending = true;
    KillTimer(kRepeatTimer);
    {
        ClientDc dc(this);
        m_held->SetPressed(&dc, 0);
    }
    m_held = nullptr;
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    m_ending = false;
}

void CSpinEdit::OnLButtonUp(UINT flags, POINT pt) {
    // Read before EndHold clears m_held: the release that ends a hold stops here, while other
    // releases go to the base class.
    const bool held = m_held != nullptr;
    EndHold();
    if (!held) {
        Wnd::OnLButtonUp(flags, pt);
    }
}

void CSpinEdit::OnCaptureChanged(Wnd* wnd) {
    // A box raised during the hold takes the release: the hold ends too.
    if (wnd != this) {
        EndHold();
    }
    Wnd::OnCaptureChanged(wnd);
}

bool CSpinEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == CColorEdit::kControlId && HIWORD(wParam) == EN_CHANGE) {
        OnEditChange();
        return true;
    }
    return Wnd::OnCommand(wParam, lParam);
}
