/*
 * Joins a window of the system's kind to the Qt widget that is its face. Create makes the face
 * through CreateInner and filters its events; a control whose CreateInner returns null paints
 * itself. Keys meant for the face are offered to the ancestors, then sent to the control as
 * WM_KEYDOWN and WM_CHAR, and reach the face only if the handlers let them. Colours are asked of
 * the parent, and notifications go to it as WM_COMMAND.
 */
#include "platform/gui/control.h"

#include <QKeyEvent>
#include <QPalette>

#include "platform/core/text.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/key_state.h"
#include "platform/gui/qt_text.h"

namespace {
QColor ToColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
}  // namespace

Control::Control() {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool Control::Create(Wnd* parent, const RECT& rect, DWORD style, UINT id, DWORD exStyle,
                     const std::string& text) {
    // The window starts hidden and without text: SetWindowText needs the face made below, and
    // showing comes last so that text and colours are already in place.
    if (!Wnd::Create(parent, rect, style & ~WS_VISIBLE, id, exStyle, {})) {
        return false;
    }
    // A control made again after its window was destroyed gets a new face.
    delete m_inner.data();
    m_inner = CreateInner();
    if (m_inner) {
        m_inner->setGeometry(0, 0, width(), height());
        m_inner->installEventFilter(this);
        // Focus given to the control lands on the face, where the event filter sees the keys.
        setFocusProxy(m_inner);
        m_inner->show();
    }
    SetWindowText(text);
    RefreshColors();
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return true;
}

void Control::SetFont(const Font* font) {
    if (font && m_inner) {
        m_inner->setFont(font->QtFont());
    }
}

Brush* Control::OnCtlColorReflect(Dc*) {
    return nullptr;
}

void Control::RefreshColors() {
    if (!m_inner) {
        return;
    }
    // A scratch DC for the handler to set colours on; nothing is drawn with it, and its starting
    // colours show afterwards whether anything was changed.
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    const COLORREF text0 = dc.GetTextColor();
    const COLORREF bk0 = dc.GetBkColor();
    Brush* brush = nullptr;
    if (Wnd* p = GetParent()) {
        brush = reinterpret_cast<Brush*>(p->SendMessage(CtlColorMessage(),
                                                        reinterpret_cast<WPARAM>(&dc),
                                                        reinterpret_cast<LPARAM>(GetSafeHwnd())));
    }
    if (!brush) {
        brush = OnCtlColorReflect(&dc);
    }
    // No brush and untouched colours mean no answer, so Qt's palette stays.
    if (!brush && dc.GetTextColor() == text0 && dc.GetBkColor() == bk0) {
        return;
    }
    QPalette pal = m_inner->palette();
    const QColor text = ToColor(dc.GetTextColor());
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        pal.setColor(role, text);
    }
    // The background comes from the brush, not from the DC's background colour; a hollow brush
    // changes only the text colour.
    if (brush && !brush->IsHollow()) {
        const QColor back = ToColor(brush->Colour());
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
            pal.setColor(role, back);
        }
        m_inner->setAutoFillBackground(true);
    }
    m_inner->setPalette(pal);
}

void Control::Notify(WORD code) {
    if (Wnd* p = GetParent()) {
        // The id is the low word and the code the high one: id 100 with code 1 gives 0x00010064.
        p->SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID()), code),
                       reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

int Control::SortedPlace(int count, const std::function<std::string(int)>& textAt,
                         const std::string& text) {
    int index = 0;
    // Stops at the first greater item, so an equal text goes after those already there: adding "b"
    // to "a", "b", "c" gives 2. The list must already be in this order.
    while (index < count && cp932::CompareNoCase(textAt(index), text) <= 0) {
        ++index;
    }
    return index;
}

void Control::OnKeyDown(UINT, UINT, UINT) {
    // Getting here means no override kept the key, which tells eventFilter to let the face have
    // it.
    m_defaultKey = true;
}
void Control::OnChar(UINT, UINT, UINT) {
    m_defaultKey = true;
}

void Control::OnSetFocus(Wnd*) {
    // Skipped when the face already has the focus, so a focus change that began there does not set
    // it again.
    if (m_inner && !m_inner->hasFocus()) {
        m_inner->setFocus(Qt::OtherFocusReason);
    }
}

void Control::resizeEvent(QResizeEvent* e) {
    Wnd::resizeEvent(e);
    if (m_inner) {
        m_inner->setGeometry(0, 0, width(), height());
    }
}

void Control::paintEvent(QPaintEvent* e) {
    // A control with a Qt face lets its parent show through around it.
    if (!m_inner) {
        Wnd::paintEvent(e);
    }
}

void Control::keyPressEvent(QKeyEvent* e) {
    // Keys the inner widget did not take: only the dialog keys are left.
    const int vk = gui::VkFromQtKey(e->key());
    if (vk && OfferKeyToAncestors(WM_KEYDOWN, vk)) {
        return;
    }
    // Never on to the parent window: keys belong to the focus window.
    e->accept();
}

// Returning true keeps the event from the face. Only key presses can be held back; a focus change
// is noted and passed on.
bool Control::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_inner) {
        return false;
    }
    const gui::HandlerScope handler;
    if (e->type() == QEvent::FocusIn) {
        NoteFocusIn();
        return false;
    }
    if (e->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(e);
    const int vk = gui::VkFromQtKey(key->key());
    gui::SetKeyDown(VK_SHIFT, key->modifiers() & Qt::ShiftModifier);
    gui::SetKeyDown(VK_CONTROL, key->modifiers() & Qt::ControlModifier);
    gui::SetKeyDown(VK_MENU, key->modifiers() & Qt::AltModifier);
    // The ancestors come first, so a dialog can take its keys before the control's own handlers
    // see them.
    if (vk && !WantsAllKeys() && OfferKeyToAncestors(WM_KEYDOWN, vk)) {
        return true;
    }
    // A handler may destroy the control; the pointer then turns null, and the filter must leave
    // without touching a member.
    QPointer<Control> self = this;
    bool passOn = true;
    if (vk) {
        m_defaultKey = false;
        // 0x4000 in the high word sets bit 30, the mark of a key that was already down, so a
        // repeat arrives as 0x40000001.
        SendMessage(WM_KEYDOWN, vk, MAKELPARAM(1, key->isAutoRepeat() ? 0x4000 : 0));
        if (!self) {
            return true;
        }
        passOn = m_defaultKey;
    }
    const QString text = key->text();
    // The Delete key's text is the character 0x7f, which is not sent as WM_CHAR; the key itself
    // still reaches the face if WM_KEYDOWN let it.
    if (passOn && !text.isEmpty() && text != QStringLiteral("\x7f")) {
        // Each byte of the converted text is a message of its own, so a two-byte character sends
        // two. One byte kept by a handler holds the whole key back from the face, though the
        // remaining bytes are still sent.
        for (unsigned char c : FromQString(text)) {
            m_defaultKey = false;
            SendMessage(WM_CHAR, c, MAKELPARAM(1, 0));
            if (!self) {
                return true;
            }
            passOn = passOn && m_defaultKey;
        }
    }
    return !passOn;
}
