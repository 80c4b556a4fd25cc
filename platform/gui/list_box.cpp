/*
 * Presents a QListWidget through list box calls that work with indexes and return LB_ERR on
 * failure. Each item carries its original text bytes and a number for the caller under private
 * roles, beside the converted text that Qt shows. Changes made by these calls are wrapped in
 * m_quiet, so a selection notice goes out for a row change from elsewhere, such as the user's
 * input. Before CreateInner has run there is no list, and the methods report failure or an empty
 * list.
 */
#include "platform/gui/list_box.h"

#include <QListWidget>

#include "platform/core/text.h"
#include "platform/gui/after_handlers.h"
#include "platform/gui/qt_text.h"

namespace {
// The bytes are kept so that GetText returns exactly what was added, whatever the conversion for
// display did.
constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
}  // namespace

QWidget* ListBox::CreateInner() {
    m_list = new QListWidget(this);
    // Either multiple-selection style gives Qt's extended selection.
    m_list->setSelectionMode((GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
                                 ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
    QObject::connect(m_list, &QListWidget::currentRowChanged, this, gui::Counted([this] {
                         // Qt emits this signal for changes made by code too, hence the test of
                         // m_quiet.
                         if (!m_quiet && (GetStyle() & LBS_NOTIFY)) {
                             Notify(LBN_SELCHANGE);
                         }
                     }));
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, this, gui::Counted([this] {
                         if (GetStyle() & LBS_NOTIFY) {
                             Notify(LBN_DBLCLK);
                         }
                     }));
    return m_list;
}

int ListBox::AddString(const std::string& text) {
    auto textAt = [this](int i) { return GetText(i); };
    // Only AddString looks for the sorted place; InsertString puts a text where it is told, even
    // in a sorted list.
    const int index = (GetStyle() & LBS_SORT) ? SortedPlace(GetCount(), textAt, text) : GetCount();
    return InsertString(index, text);
}

int ListBox::InsertString(int index, const std::string& text) {
    if (!m_list) {
        return LB_ERR;
    }
    // An index out of range appends: with 3 items, both -1 and 9 become 3.
    if (index < 0 || index > GetCount()) {
        index = GetCount();
    }
    auto* item = new QListWidgetItem(ToQString(text));
    item->setData(kTextRole, QByteArray::fromStdString(text));
    item->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
    // Inserting can move the current row, which would otherwise be reported as a selection.
    m_quiet = true;
    m_list->insertItem(index, item);
    m_quiet = false;
    return index;
}

int ListBox::DeleteString(int index) {
    if (!m_list || index < 0 || index >= GetCount()) {
        return LB_ERR;
    }
    m_quiet = true;
    // takeItem gives up ownership of the item, so it must be deleted here.
    delete m_list->takeItem(index);
    m_quiet = false;
    return GetCount();
}

void ListBox::ResetContent() {
    if (m_list) {
        m_quiet = true;
        m_list->clear();
        m_quiet = false;
    }
}

int ListBox::GetCount() const {
    return m_list ? m_list->count() : 0;
}

int ListBox::GetCurSel() const {
    if (!m_list) {
        return LB_ERR;
    }
    const int row = m_list->currentRow();
    // In Qt a row can be current without being selected, so both are checked.
    return row >= 0 && m_list->item(row)->isSelected() ? row : LB_ERR;
}

int ListBox::SetCurSel(int index) {
    if (!m_list) {
        return LB_ERR;
    }
    m_quiet = true;
    if (index < 0 || index >= GetCount()) {
        // The current row and the selection are separate, so both are cleared. A deliberate -1
        // also returns LB_ERR.
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        m_quiet = false;
        return LB_ERR;
    }
    m_list->setCurrentRow(index);
    m_quiet = false;
    return index;
}

std::string ListBox::GetText(int index) const {
    if (!m_list || index < 0 || index >= GetCount()) {
        return {};
    }
    return m_list->item(index)->data(kTextRole).toByteArray().toStdString();
}

int ListBox::SetItemData(int index, std::uintptr_t data) {
    if (!m_list || index < 0 || index >= GetCount()) {
        return LB_ERR;
    }
    m_list->item(index)->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

std::uintptr_t ListBox::GetItemData(int index) const {
    if (!m_list || index < 0 || index >= GetCount()) {
        // An item that stores this same value cannot be told from a bad index.
        return static_cast<std::uintptr_t>(LB_ERR);
    }
    return static_cast<std::uintptr_t>(m_list->item(index)->data(kDataRole).toULongLong());
}

int ListBox::FindStringExact(int after, const std::string& text) const {
    const int n = GetCount();
    for (int k = 1; k <= n; ++k) {
        // The search starts after the given item, wraps round and tries that item last: with 4
        // items and after 1 it visits 2, 3, 0, 1. Passing -1 starts at 0. An empty list never
        // reaches the division.
        const int i = (after + k) % n;
        if (cp932::EqualNoCase(GetText(i), text)) {
            return i;
        }
    }
    return LB_ERR;
}
