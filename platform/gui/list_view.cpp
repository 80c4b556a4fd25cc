/*
 * Shows a report-style list on a QTreeWidget whose top-level items are the rows and whose item
 * columns are the cells. CreateInner builds the tree and passes its signals to the parent through
 * SendNotify; until then the row and column calls return a failure value. A cell keeps the
 * caller's bytes beside the text Qt draws, and column 0 also carries the row's data word and image
 * index. Methods that insert, delete, select or sort hold m_quiet, which keeps the selection
 * handler from reporting the program's own changes as LVN_ITEMCHANGED.
 */
#include "platform/gui/list_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QHeaderView>
#include <QPalette>
#include <QPixmap>
#include <QTreeWidget>

#include "platform/gui/after_handlers.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/qt_text.h"

namespace {
// Roles above Qt::UserRole stay clear of the ones Qt itself reads. The text role is filled per
// cell; the data and image roles are used in column 0 only.
constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
}  // namespace

QWidget* ListView::CreateInner() {
    m_tree = new QTreeWidget(this);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    // QTreeWidget starts with one column; from zero, the first InsertColumn makes column 0 rather
    // than a second one.
    m_tree->setColumnCount(0);
    m_tree->setSelectionMode((GetStyle() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_tree->header()->setSectionsClickable(!(GetStyle() & LVS_NOSORTHEADER));
    // Otherwise Qt would widen the last column to fill the view, whatever width InsertColumn gave
    // it.
    m_tree->header()->setStretchLastSection(false);
    // A heading belongs to no row, so the item is -1 and the column travels in iSubItem.
    QObject::connect(m_tree->header(), &QHeaderView::sectionClicked, this,
                     gui::Counted([this](int column) { SendNotify(LVN_COLUMNCLICK, -1, column); }));
    QObject::connect(m_tree, &QTreeWidget::itemSelectionChanged, this, gui::Counted([this] {
                         if (!m_quiet) {
                             // Reports the first selected row, not the one that changed: with rows
                             // 2 and 5 selected the item is 2, and with none it is -1.
                             SendNotify(LVN_ITEMCHANGED, GetNextItem(-1, LVNI_SELECTED));
                         }
                     }));
    QObject::connect(m_tree, &QTreeWidget::itemClicked, this,
                     gui::Counted([this](QTreeWidgetItem* item, int column) {
                         SendNotify(NM_CLICK, m_tree->indexOfTopLevelItem(item), column);
                     }));
    QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
                     gui::Counted([this](QTreeWidgetItem* item, int column) {
                         SendNotify(NM_DBLCLK, m_tree->indexOfTopLevelItem(item), column);
                     }));
    return m_tree;
}

// The structure lives on this stack frame and only its address goes in the message, so a handler
// must copy whatever it wants to keep. Without a parent the notification is dropped.
void ListView::SendNotify(int code, int item, int subItem) {
    NMLISTVIEW nm;
    nm.hdr = {GetSafeHwnd(), GetDlgCtrlID(), code};
    nm.iItem = item;
    nm.iSubItem = subItem;
    if (Wnd* p = GetParent()) {
        p->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm));
    }
}

int ListView::InsertColumn(int column, const std::string& heading, int format, int width) {
    if (!m_tree) {
        return -1;
    }
    const int count = m_tree->columnCount();
    // With 3 columns, 9 becomes 3 (append) and -1 becomes 0. The caller learns the real place from
    // the result.
    column = std::clamp(column, 0, count);
    QTreeWidgetItem* header = m_tree->headerItem();
    // The extra column is added at the right end first, so that the shift below has somewhere to
    // move the last one.
    m_tree->setColumnCount(count + 1);
    // Shift the headings (and the cells) right of the new column.
    for (int c = count; c > column; --c) {
        // Runs from right to left so that each column is read before it is overwritten: inserting
        // at 1 among 3 copies 2 to 3, then 1 to 2.
        header->setText(c, header->text(c - 1));
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = m_tree->topLevelItem(i);
            it->setText(c, it->text(c - 1));
            // The raw bytes must move with the drawn text, because GetItemText reads only the
            // bytes.
            it->setData(c, kTextRole, it->data(c - 1, kTextRole));
        }
    }
    header->setText(column, ToQString(heading));
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    header->setTextAlignment(column, align | Qt::AlignVCenter);
    // Qt keeps alignment per cell, not per column, so it is remembered on the tree under the
    // column's number for InsertItem to give to new rows.
    m_tree->setProperty(("align" + std::to_string(column)).c_str(), static_cast<int>(align));
    // A negative width leaves the column at Qt's default size.
    if (width >= 0) {
        m_tree->setColumnWidth(column, width);
    }
    return column;
}

int ListView::InsertItem(int index, const std::string& text, int image) {
    if (!m_tree) {
        return -1;
    }
    // SetItemText refuses a column that does not exist, so without this the text of a row added
    // before any column would be lost.
    if (m_tree->columnCount() == 0) {
        m_tree->setColumnCount(1);
    }
    // An index out of range appends: with 4 rows, both -1 and 9 become 4.
    index = (index < 0 || index > GetItemCount()) ? GetItemCount() : index;
    auto* item = new QTreeWidgetItem;
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        const QVariant a = m_tree->property(("align" + std::to_string(c)).c_str());
        // The property is missing for a column that InsertColumn did not make, such as the one
        // added just above; its cells keep Qt's default alignment.
        if (a.isValid()) {
            item->setTextAlignment(c, Qt::Alignment(a.toInt()) | Qt::AlignVCenter);
        }
    }
    m_quiet = true;
    m_tree->insertTopLevelItem(index, item);
    m_quiet = false;
    // Both setters look the row up by index, so they can run only once the item is in the tree.
    SetItemText(index, 0, text);
    SetItemImage(index, image);
    return index;
}

bool ListView::SetItemText(int item, int subItem, const std::string& text) {
    if (!m_tree || item < 0 || item >= GetItemCount() || subItem < 0 ||
        subItem >= m_tree->columnCount()) {
        return false;
    }
    QTreeWidgetItem* it = m_tree->topLevelItem(item);
    it->setText(subItem, ToQString(text));
    // The bytes are kept as given, so GetItemText returns them exactly, with no conversion back
    // from Qt's text.
    it->setData(subItem, kTextRole, QByteArray::fromStdString(text));
    return true;
}

std::string ListView::GetItemText(int item, int subItem) const {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return {};
    }
    // A cell that was never set, or a column that does not exist, has no value under this role and
    // gives an empty string.
    return m_tree->topLevelItem(item)->data(subItem, kTextRole).toByteArray().toStdString();
}

bool ListView::SetItemData(int item, std::uintptr_t data) {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return false;
    }
    // Stored on the item itself, so the word follows its row through inserts, deletes and sorting.
    m_tree->topLevelItem(item)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

// A missing row gives 0, which is also the word of a new row, so the result alone does not tell
// them apart.
std::uintptr_t ListView::GetItemData(int item) const {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return 0;
    }
    return static_cast<std::uintptr_t>(
        m_tree->topLevelItem(item)->data(0, kDataRole).toULongLong());
}

bool ListView::SetItemImage(int item, int image) {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return false;
    }
    QTreeWidgetItem* it = m_tree->topLevelItem(item);
    // The index is kept even when no such image exists yet, so that SetImageList can give the row
    // its icon later. With 3 images, 0 to 2 show a picture, while 3 or -1 shows none.
    it->setData(0, kImageRole, image);
    it->setIcon(0, image >= 0 && image < static_cast<int>(m_images.size())
                       ? QIcon(QPixmap::fromImage(m_images[static_cast<std::size_t>(image)]))
                       : QIcon());
    return true;
}

int ListView::GetItemCount() const {
    return m_tree ? m_tree->topLevelItemCount() : 0;
}

bool ListView::DeleteItem(int item) {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return false;
    }
    m_quiet = true;
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete m_tree->takeTopLevelItem(item);
    m_quiet = false;
    return true;
}

bool ListView::DeleteAllItems() {
    if (!m_tree) {
        return false;
    }
    m_quiet = true;
    // Removes the rows only; the columns and their headings stay.
    m_tree->clear();
    m_quiet = false;
    return true;
}

// The search begins after start, so feeding each result back in walks the list: with rows 1 and 4
// selected, -1 gives 1, 1 gives 4 and 4 gives -1. Without LVNI_SELECTED the next row matches
// whatever its state.
int ListView::GetNextItem(int start, int flags) const {
    for (int i = start + 1; i < GetItemCount(); ++i) {
        if (!(flags & LVNI_SELECTED) || m_tree->topLevelItem(i)->isSelected()) {
            return i;
        }
    }
    return -1;
}

// The mask says which bits to change and the state gives their new values: LVIS_SELECTED in the
// mask alone deselects the row. Focus can be given to a row here, but clearing its bit does
// nothing.
bool ListView::SetItemState(int item, UINT state, UINT mask) {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return false;
    }
    QTreeWidgetItem* it = m_tree->topLevelItem(item);
    m_quiet = true;
    if (mask & LVIS_SELECTED) {
        it->setSelected(state & LVIS_SELECTED);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
        // NoUpdate moves the focus without the change of selection that Qt would otherwise make
        // with it.
        m_tree->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    }
    m_quiet = false;
    return true;
}

bool ListView::EnsureVisible(int item) {
    if (!m_tree || item < 0 || item >= GetItemCount()) {
        return false;
    }
    m_tree->scrollToItem(m_tree->topLevelItem(item));
    return true;
}

// The callback receives the data words of two rows, not their indexes, and param unchanged. No
// LVN_ITEMCHANGED is sent, although the selection is cleared and rebuilt on the way.
bool ListView::SortItems(PFNLVCOMPARE compare, LPARAM param) {
    if (!m_tree || !compare) {
        return false;
    }
    m_quiet = true;
    // The rows stay in the list while they are compared: a comparison may
    // look rows up by their data. Each row's data is read once.
    std::vector<std::pair<LPARAM, QTreeWidgetItem*>> rows;
    rows.reserve(static_cast<std::size_t>(m_tree->topLevelItemCount()));
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        rows.emplace_back(static_cast<LPARAM>(item->data(0, kDataRole).toULongLong()), item);
    }
    // A negative result puts the first row ahead. The sort is stable, so rows that compare equal
    // keep their present order, and sorting by one column and then another keeps the first order
    // within ties.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return compare(a.first, b.first, param) < 0;
    });
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        items.push_back(row.second);
    }
    // The selection and the focused row go with their rows, as the list
    // view keeps them: taking the rows out would drop the one and leave the
    // other on whatever cell comes first.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    QTreeWidgetItem* current = m_tree->currentItem();
    // takeChildren detaches the rows without deleting them, so the pointers gathered above stay
    // valid and the same items go back in sorted order.
    m_tree->invisibleRootItem()->takeChildren();
    m_tree->invisibleRootItem()->addChildren(items);
    m_tree->clearSelection();
    if (current != nullptr) {
        m_tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    } else {
        // No row had the focus before, so whatever Qt picked while the rows were out is dropped.
        m_tree->setCurrentIndex(QModelIndex());
    }
    for (QTreeWidgetItem* item : selected) {
        item->setSelected(true);
    }
    m_quiet = false;
    return true;
}

// The new style replaces the whole set rather than adding to it, and the former one is returned so
// that a caller can combine or restore it.
DWORD ListView::SetExtendedStyle(DWORD style) {
    const DWORD old = std::exchange(m_exStyle, style);
    if (m_tree) {
        const bool fullRow = (style & LVS_EX_FULLROWSELECT) != 0;
        m_tree->setSelectionBehavior(fullRow ? QAbstractItemView::SelectRows
                                             : QAbstractItemView::SelectItems);
        // The focus frame, like the selection, spans the row: one cell
        // framed would read as a cell selected.
        m_tree->setAllColumnsShowFocus(fullRow);
        // Built afresh on each call, so a style bit left out also loses its look; with neither bit
        // the empty sheet removes the earlier one.
        QString sheet;
        if (style & LVS_EX_GRIDLINES) {
            sheet = QStringLiteral(
                "QTreeView::item { border-right: 1px solid #c0c0c0; "
                "border-bottom: 1px solid #c0c0c0; }");
        }
        if (fullRow) {
            // A style sheet for the cells takes their selected look with it:
            // the selected row is drawn in the selection colours, whether
            // the window is active or not.
            sheet += QStringLiteral(
                "QTreeView::item:selected { background: palette(highlight); "
                "color: palette(highlighted-text); }");
        }
        m_tree->setStyleSheet(sheet);
    }
    return old;
}

// A null or empty strip, or a width of 0 or less, leaves no images and so clears the icons of the
// rows.
void ListView::SetImageList(const Bitmap* strip, int cellWidth) {
    m_images.clear();
    if (strip && !strip->IsNull() && cellWidth > 0) {
        // Only whole cells are cut: a strip 50 wide with cells of 16 gives images at 0, 16 and 32,
        // and the last 2 pixels are left out.
        for (int x = 0; x + cellWidth <= strip->Width(); x += cellWidth) {
            m_images.push_back(strip->Image().copy(x, 0, cellWidth, strip->Height()));
        }
    }
    if (m_tree && !m_images.empty()) {
        m_tree->setIconSize(m_images.front().size());
    }
    // Existing rows still hold icons from the former list, so each is set again from its
    // remembered index.
    for (int i = 0; i < GetItemCount(); ++i) {
        SetItemImage(i, m_tree->topLevelItem(i)->data(0, kImageRole).toInt());
    }
}

int ListView::GetColumnWidth(int column) const {
    return m_tree && column >= 0 && column < m_tree->columnCount() ? m_tree->columnWidth(column)
                                                                   : 0;
}

namespace {
void SetRole(QWidget* w, QPalette::ColorRole role, COLORREF c) {
    if (!w) {
        return;
    }
    QPalette pal = w->palette();
    // COLORREF keeps red in its low byte, the reverse of Qt's packed colours, so the parts are
    // passed one by one.
    pal.setColor(role, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    w->setPalette(pal);
}
}  // namespace

void ListView::SetBkColor(COLORREF colour) {
    SetRole(m_tree, QPalette::Base, colour);
    if (m_tree) {
        m_tree->setAutoFillBackground(true);
    }
}

void ListView::SetTextBkColor(COLORREF colour) {
    SetRole(m_tree, QPalette::AlternateBase, colour);
}

void ListView::SetTextColor(COLORREF colour) {
    SetRole(m_tree, QPalette::Text, colour);
}
