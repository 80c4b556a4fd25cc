#include "platform/gui/static_ctrl.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "platform/gui/bitmap.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_store.h"

QWidget* StaticCtrl::CreateInner() {
    m_label = new QLabel(this);
    const DWORD style = GetStyle();
    const DWORD kind = style & SS_TYPEMASK;
    Qt::Alignment align = kind == SS_CENTER  ? Qt::AlignHCenter
                          : kind == SS_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft;
    align |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    m_label->setAlignment(align);
    m_label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    m_label->setTextFormat(Qt::PlainText);
    // Clicks go to the control itself, where SS_NOTIFY reports them.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return m_label;
}

void StaticCtrl::SetWindowText(const std::string& text) {
    Wnd::SetWindowText(text);
    if (!m_label) {
        return;
    }
    if ((GetStyle() & SS_TYPEMASK) == SS_BITMAP) {
        // The template names a picture by its resource id ("#123" or "123").
        const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
            Bitmap b;
            if (b.LoadBitmap(static_cast<UINT>(std::stoul(digits)))) {
                SetBitmap(&b);
            }
        }
        return;
    }
    // The system's "&" prefixes: "&&" shows one ampersand, a single one none.
    QString q = ToQString(text);
    QString shown;
    for (int i = 0; i < q.size(); ++i) {
        if (q[i] == QLatin1Char('&') && i + 1 < q.size()) {
            ++i;
        }
        shown += q[i];
    }
    m_label->setText(shown);
}

void StaticCtrl::SetBitmap(const Bitmap* bitmap) {
    if (!m_label) {
        return;
    }
    const bool shown = bitmap != nullptr && !bitmap->IsNull();
    m_label->setPixmap(shown ? QPixmap::fromImage(bitmap->Image()) : QPixmap());
    // A picture control takes its picture's size, as the system's does,
    // unless it centres the picture in the place it was given.
    if (shown && (GetStyle() & SS_TYPEMASK) == SS_BITMAP && !(GetStyle() & SS_CENTERIMAGE)) {
        SetWindowPos(ZOrder::kNone, 0, 0, bitmap->Width(), bitmap->Height(),
                     SWP_NOMOVE | SWP_NOZORDER);
    }
}

void StaticCtrl::OnLButtonDown(UINT flags, POINT pt) {
    if (GetStyle() & SS_NOTIFY) {
        Notify(0);  // STN_CLICKED
        return;
    }
    // A plain label is part of its parent's body, as on the system.
    if (Wnd* p = GetParent()) {
        POINT q = pt;
        ClientToScreen(&q);
        p->ScreenToClient(&q);
        p->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(q.x, q.y));
    }
}
