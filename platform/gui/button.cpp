/*
 * Puts a Qt button or group box behind the system's button styles. CreateInner picks the widget
 * from the style bits and wires its clicked signal, which settles a radio group before it sends
 * BN_CLICKED to the parent. Click takes the same path as the mouse. A group box leaves m_button
 * null, so the check and click calls do nothing for it.
 */
#include "platform/gui/button.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/gui/after_handlers.h"
#include "platform/gui/qt_text.h"

namespace {

// The whole rectangle of a check box or radio button takes the click, as on
// the system, not only its mark and label.
template <class Base>
class WholeHit : public Base {
public:
    using Base::Base;

protected:
    // Qt asks this whether a mouse position counts as on the button.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

}  // namespace

bool Button::IsRadio() const {
    return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON;
}

QWidget* Button::CreateInner() {
    const DWORD kind = Kind();
    if (kind == BS_GROUPBOX) {
        return new QGroupBox(this);
    }
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
        m_button = new WholeHit<QCheckBox>(this);
    } else if (IsRadio()) {
        auto* radio = new WholeHit<QRadioButton>(this);
        radio->setAutoExclusive(false);  // groups follow WS_GROUP, not the parent
        m_button = radio;
    } else {
        auto* push = new QPushButton(this);
        // Inside a QDialog a push button is auto-default unless told otherwise and could take the
        // Enter key; here only the style decides which button is the default.
        push->setAutoDefault(false);
        push->setDefault(kind == BS_DEFPUSHBUTTON);
        m_button = push;
    }
    if (kind == BS_CHECKBOX || kind == BS_RADIOBUTTON) {
        // Plain (not auto) boxes change only when the program says so.
        m_button->setCheckable(false);
    }
    QObject::connect(m_button, &QAbstractButton::clicked, this, gui::Counted([this] {
                         if (Kind() == BS_AUTORADIOBUTTON) {
                             // With auto-exclusion off, Qt's click switches a checked radio button
                             // off, so it is set on again here.
                             SetCheck(BST_CHECKED);
                             // Clear the other radio buttons of the group.
                             Wnd* parent = GetParent();
                             if (parent) {
                                 std::vector<Button*> group;
                                 bool mine = false;
                                 // Collects radio buttons in the order of the parent's child list,
                                 // starting afresh at each one with WS_GROUP until this button has
                                 // been seen; the next group start then ends the walk. With A
                                 // (start), B, C (start), D, a click on D drops A and B at C and
                                 // clears only C, while a click on B stops at C and clears only A.
                                 for (QObject* o : parent->children()) {
                                     auto* b = dynamic_cast<Button*>(o);
                                     if (!b || !b->IsRadio()) {
                                         if (b && b->IsGroupStart() && mine) {
                                             break;
                                         }
                                         continue;
                                     }
                                     if (b->IsGroupStart()) {
                                         if (mine) {
                                             break;
                                         }
                                         group.clear();
                                     }
                                     group.push_back(b);
                                     mine = mine || b == this;
                                 }
                                 for (Button* b : group) {
                                     if (b != this) {
                                         b->SetCheck(BST_UNCHECKED);
                                     }
                                 }
                             }
                         }
                         // Sent after the group is settled, so the parent's handler reads the new
                         // checks.
                         Notify(BN_CLICKED);
                     }));
    return m_button;
}

int Button::GetCheck() const {
    if (!m_button) {
        return BST_UNCHECKED;
    }
    // The property exists only after SetCheck has run on a button that is not checkable, and holds
    // the value as given, so 2 is read back as 2. Without it the answer is Qt's own state, checked
    // or not.
    return m_button->property("tessalyChecked").isValid()
               ? m_button->property("tessalyChecked").toInt()
               : (m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED);
}

void Button::SetCheck(int check) {
    if (!m_button) {
        return;
    }
    if (!m_button->isCheckable()) {
        // Plain boxes keep the state themselves and show it.
        m_button->setProperty("tessalyChecked", check);
        m_button->setCheckable(true);
        m_button->setChecked(check != BST_UNCHECKED);
        m_button->setCheckable(false);
        return;
    }
    m_button->setChecked(check != BST_UNCHECKED);
}

void Button::SetButtonStyle(DWORD style) {
    // The style must change first, since Kind() below reads it back.
    SetStyleBits(BS_TYPEMASK, style);
    if (auto* push = dynamic_cast<QPushButton*>(m_button)) {
        push->setDefault(Kind() == BS_DEFPUSHBUTTON);
    }
}

void Button::SetWindowText(const std::string& text) {
    Wnd::SetWindowText(text);
    // The system's "&" prefixes are Qt's mnemonics too.
    if (m_button) {
        m_button->setText(ToQString(text));
    } else if (auto* group = dynamic_cast<QGroupBox*>(Inner())) {
        group->setTitle(ToQString(text));
    }
}

std::string Button::GetWindowText() const {
    return Wnd::GetWindowText();
}

void Button::Click() {
    // Qt's click() emits clicked, so the handler wired in CreateInner runs before this returns.
    if (m_button && isEnabled()) {
        m_button->click();
    }
}
