/*
 * Drives a QComboBox through the system's combo box calls. Each item carries its original bytes
 * and a number for the caller in two item roles beside the text Qt shows. Changes made by the
 * program run with m_quiet set, so CBN_SELCHANGE reaches the parent only for changes that come
 * from elsewhere, such as the user's choice. Before CreateInner has run, the calls return an error
 * or an empty result.
 */
#include "platform/gui/combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "platform/gui/after_handlers.h"
#include "platform/gui/placement.h"
#include "platform/gui/qt_text.h"

namespace {
// Roles from Qt::UserRole up are left to the application, so these do not collide with the ones Qt
// uses for display.
constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

// Keeps the dropped list in the popup area, clear of the bar, cut to its
// height when longer; the list then scrolls. Qt places the list again as
// it lays it out, so each move and resize is fitted.
class PlacedCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QWidget* list = view() != nullptr ? view()->window() : nullptr;
        // Fitted only when the list has a window of its own; otherwise the call would move the
        // window that holds the combo box.
        const bool own = list != nullptr && list != window();
        if (own) {
            gui::KeepInPopupArea(list);
        }
        QComboBox::showPopup();
        if (own) {
            gui::KeepInPopupArea(list);
        }
    }
};
}  // namespace

QWidget* ComboBox::CreateInner() {
    m_combo = new PlacedCombo(this);
    // The low two bits are the kind: 1 is simple, 2 a drop-down with an edit, 3 a plain list
    // without one.
    const DWORD kind = GetStyle() & 0x3;
    m_combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, this, gui::Counted([this] {
                         if (!m_quiet) {
                             Notify(CBN_SELCHANGE);
                         }
                     }));
    if (m_combo->lineEdit()) {
        QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, this,
                         gui::Counted([this] { Notify(CBN_EDITCHANGE); }));
    }
    return m_combo;
}

int ComboBox::AddString(const std::string& text) {
    auto textAt = [this](int i) { return GetLBText(i); };
    const int index = (GetStyle() & CBS_SORT) ? SortedPlace(GetCount(), textAt, text) : GetCount();
    return InsertString(index, text);
}

int ComboBox::InsertString(int index, const std::string& text) {
    if (!m_combo) {
        return CB_ERR;
    }
    if (index < 0 || index > GetCount()) {
        // An index out of range appends, so -1 adds at the end even to a sorted list.
        index = GetCount();
    }
    // Qt makes the first item of an empty list current by itself, so both that and the reset below
    // must stay silent.
    m_quiet = true;
    m_combo->insertItem(index, ToQString(text));
    // GetLBText returns these bytes, so the caller gets back what it added without a conversion
    // from Qt's text.
    m_combo->setItemData(index, QByteArray::fromStdString(text), kTextRole);
    m_combo->setItemData(index, QVariant::fromValue<qulonglong>(0), kDataRole);
    // The system's list starts with nothing chosen.
    if (GetCount() == 1) {
        m_combo->setCurrentIndex(-1);
    }
    m_quiet = false;
    return index;
}

int ComboBox::DeleteString(int index) {
    if (!m_combo || index < 0 || index >= GetCount()) {
        return CB_ERR;
    }
    m_quiet = true;
    m_combo->removeItem(index);
    m_quiet = false;
    return GetCount();
}

void ComboBox::ResetContent() {
    if (m_combo) {
        m_quiet = true;
        m_combo->clear();
        m_quiet = false;
    }
}

int ComboBox::GetCount() const {
    return m_combo ? m_combo->count() : 0;
}
int ComboBox::GetCurSel() const {
    return m_combo ? m_combo->currentIndex() : CB_ERR;
}

int ComboBox::SetCurSel(int index) {
    if (!m_combo) {
        return CB_ERR;
    }
    m_quiet = true;
    m_combo->setCurrentIndex(index >= 0 && index < GetCount() ? index : -1);
    m_quiet = false;
    // Passing -1 clears the choice and still returns CB_ERR, so that result alone does not mean a
    // failure.
    return index >= 0 && index < GetCount() ? index : CB_ERR;
}

std::string ComboBox::GetLBText(int index) const {
    if (!m_combo || index < 0 || index >= GetCount()) {
        return {};
    }
    return m_combo->itemData(index, kTextRole).toByteArray().toStdString();
}

int ComboBox::SetItemData(int index, std::uintptr_t data) {
    if (!m_combo || index < 0 || index >= GetCount()) {
        return CB_ERR;
    }
    m_combo->setItemData(index, QVariant::fromValue<qulonglong>(data), kDataRole);
    return 0;
}

std::uintptr_t ComboBox::GetItemData(int index) const {
    if (!m_combo || index < 0 || index >= GetCount()) {
        // The cast gives a number with all bits set; an item that stores this value cannot be told
        // from an error.
        return static_cast<std::uintptr_t>(CB_ERR);
    }
    return static_cast<std::uintptr_t>(m_combo->itemData(index, kDataRole).toULongLong());
}

void ComboBox::SetWindowText(const std::string& text) {
    Wnd::SetWindowText(text);
    // Without an edit field only the base class's text changes; the chosen item stays.
    if (m_combo && m_combo->lineEdit()) {
        m_combo->lineEdit()->setText(ToQString(text));
    }
}

std::string ComboBox::GetWindowText() const {
    if (!m_combo) {
        return {};
    }
    if (m_combo->lineEdit()) {
        return FromQString(m_combo->lineEdit()->text());
    }
    // With nothing chosen the index is -1, for which GetLBText returns an empty string.
    return GetLBText(GetCurSel());
}
