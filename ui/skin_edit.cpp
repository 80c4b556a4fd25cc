/*
 * Builds a text field from a host window, an inner edit control and an optional drop arrow.
 * CreateDropDown and Create both end in CreateWithStyle, which makes the host first because the
 * edit is created inside it. Text, limit and focus calls go straight to the edit, and its change
 * notices come back through OnCommand to OnEditChange. The frame is drawn while erasing, the arrow
 * while painting.
 */
#include "ui/skin_edit.h"

#include "platform/gui/client_dc.h"
#include "platform/gui/cursor.h"
#include "platform/gui/paint_dc.h"
#include "ui/lbutton_pump.h"

namespace {
constexpr int kDropWidth = 20;
constexpr int kArrowWidth = 12;
constexpr int kArrowHeight = 8;
}  // namespace

CSkinEdit::CSkinEdit() {
    m_font.CreateFont(12, 400, false, false, "Arial");
}

CSkinEdit::~CSkinEdit() {
    // m_font is declared after m_edit and so is destroyed before it; closing the edit window here
    // ends it while the font still exists.
    if (m_edit.GetSafeHwnd()) {
        m_edit.DestroyWindow();
    }
}

BOOL CSkinEdit::CreateDropDown(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back) {
    return CreateWithStyle(rect, parent, text, back, 1, 1);
}

BOOL CSkinEdit::Create(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back, int dropFlag) {
    return CreateWithStyle(rect, parent, text, back, dropFlag, 1);
}

BOOL CSkinEdit::CreateWithStyle(const RECT& rect, Wnd* parent, COLORREF text, COLORREF back,
                                int dropFlag, int editableFlag) {
    if (!Wnd::Create(parent, rect, WS_CHILD | WS_VISIBLE, 0)) {
        return FALSE;
    }
    const int w = rect.Width();
    const int h = rect.Height();
    m_edit.SetColors(text, back);
    if (!CFieldFrame::CreateInnerEdit(m_edit, this, w, h, m_font, editableFlag == 0)) {
        return FALSE;
    }
    m_hasDrop = dropFlag == 1;
    if (m_hasDrop) {
        // In a field of 100 x 20 the hit area is (80, 2, 100, 10) and the picture (80, 2, 92, 10),
        // so the 8 pixels right of the arrow also react to a click.
        m_dropHit = RECT{w - kDropWidth, h - 18, w, h - 10};
        m_dropButton.Setup(RECT{w - kDropWidth, h - 18, w - kDropWidth + kArrowWidth, h - 10},
                           RECT{0, 0, kArrowWidth, kArrowHeight}, kDropArrowId, -1);
        m_dropButton.Enable(nullptr);
    }
    return TRUE;
}

void CSkinEdit::GetText(std::string& text) const {
    text = m_edit.GetWindowText();
}

std::string CSkinEdit::GetText() const {
    return m_edit.GetWindowText();
}

void CSkinEdit::SetText(const std::string& text) {
    m_edit.SetWindowText(text);
}

void CSkinEdit::SetReadOnly() {
    m_edit.SetReadOnly(true);
}

void CSkinEdit::LimitText(int bytes) {
    m_edit.LimitText(bytes);
}

void CSkinEdit::SetFocus() {
    m_edit.SetFocus();
}

BOOL CSkinEdit::HasFocus() const {
    return Wnd::GetFocus() == &m_edit ? TRUE : FALSE;
}

void CSkinEdit::DrawFrame(Dc* dc) {
    m_frame.Draw(dc, GetClientRect().Width());
}

bool CSkinEdit::OnEraseBkgnd(Dc* dc) {
    DrawFrame(dc);
    return true;
}

void CSkinEdit::DrawDropButton(Dc* dc) {
    if (m_hasDrop) {
        m_dropButton.Draw(dc);
    }
}

void CSkinEdit::PaintFrame() {
    PaintDc dc(this);
    DrawDropButton(&dc);
}

void CSkinEdit::OnPaint() {
    PaintFrame();
}

void CSkinEdit::OnLButtonDown(UINT flags, POINT pt) {
    if (m_hasDrop && !m_dropButton.IsDisabled() && PtInRect(m_dropHit, pt)) {
        {
            ClientDc dc(this);
            m_dropButton.SetPressed(&dc, 1);
        }
        // Messages handled inside the loop may destroy this field. The guarded pointer is then
        // null, and the handler must leave without touching a member.
        QPointer<CSkinEdit> self = this;
        while (PumpIfLButtonDown()) {
        }
        if (!self) {
            return;
        }
        {
            ClientDc dc(this);
            m_dropButton.SetPressed(&dc, 0);
        }
        // pt is where the press began, so the cursor is read again after the release: letting go
        // outside the hit area cancels the click. The handler gets screen coordinates, the test
        // needs client ones.
        POINT cursor;
        gui::GetCursorPos(&cursor);
        POINT client = cursor;
        ScreenToClient(&client);
        if (PtInRect(m_dropHit, client)) {
            OnDropButton(cursor.x, cursor.y);
            if (!self) {
                return;
            }
        }
    }
    Wnd::OnLButtonDown(flags, pt);
}

bool CSkinEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == CColorEdit::kControlId && HIWORD(wParam) == EN_CHANGE) {
        OnEditChange();
        return true;
    }
    return Wnd::OnCommand(wParam, lParam);
}
