// The File Media tree's items, drawing, clicks and hints.
#include "windows/file_media_tree.h"

#include <algorithm>
#include <set>

#include "model/audio_file_deck.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/drag_tracker.h"
#include "ui/list_pane.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"
#include "windows/list_icons.h"

namespace {

// The rows of ListRowColours: normal, current, hover.
constexpr int kColoursNormal = 6;
constexpr int kColoursCurrent = 8;
constexpr int kColoursHover = 14;

constexpr int kRootIcon = 888;
constexpr int kExpandedMark = 832;
constexpr int kCollapsedMark = 831;
constexpr int kMoreBelow = 830;
constexpr int kLastBelow = 829;
constexpr int kFolderLine = 903;
constexpr int kAlbumIcon = 934;
constexpr int kAlbumIconOpen = 889;
constexpr int kFolderIcon = 890;
constexpr int kFolderIconCurrent = 891;
// A folder's icon and text sit this far right, beside its expand mark.
constexpr int kFolderStep = 8;
// The root's text starts this far right of its icon.
constexpr int kRootTextStep = 14;

// Gives 0 when there is no document or no registration object, so the test for 2 or above in the
// double click handler lets the album open in that case.
int RegistrationState() {
    COrvalisDoc* doc = CSourceTreePane::Document();
    CRecRegistration* registration = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return registration != nullptr ? registration->GetState() : 0;
}

}  // namespace

CFileMediaTree::CFileMediaTree(int kind, Wnd* owner, int flags)
    : CSourceTreePane(kind, owner, flags, 1) {}

// The icons stay: they are the program's, shared with every other list.
CFileMediaTree::~CFileMediaTree() = default;

CAudioFileDeck* CFileMediaTree::Deck() const {
    COrvalisDoc* doc = Document();
    return doc != nullptr ? doc->GetAudioFileDeck() : nullptr;
}

CDiscDatabase* CFileMediaTree::Database() const {
    COrvalisDoc* doc = Document();
    return doc != nullptr ? doc->GetDiscDatabase(COrvalisDoc::kDbFiles) : nullptr;
}

// Gives -1 when there is no deck. The root item's record is -1 as well, so a caller that compares
// records with this must rule out the root by tag or record type where that matters.
int CFileMediaTree::OpenAlbum() const {
    CAudioFileDeck* deck = Deck();
    return deck != nullptr ? deck->GetCurrentDisc() : -1;
}

// ---------------------------------------------------------------------------
// Items.

std::string CFileMediaTree::NameOf(CDiscDatabase* db, int record) {
    // Both titles are read because the call fills both, but only the second is shown in the tree;
    // the first is dropped.
    std::string a;
    std::string b;
    db->GetDiscTitles(record, a, b);
    return b;
}

// Walks a chain of sibling records from `first` and adds a row under `folder` for each album.
// `budget` is the caller's counter, taken by reference, so records read here also count against
// the limit of the whole build. A record that cannot be read ends the chain, since its `next` is
// not known.
void CFileMediaTree::AddAlbums(CDiscDatabase* db, int folder, int first, int& budget) {
    for (int record = first; record >= 0 && budget > 0; --budget) {
        DiscRecord rec;
        if (db->ReadRecordHead(record, rec) != 0) {
            return;
        }
        // A folder holds albums; anything else in its chain has no row.
        if (rec.type == kRecAlbum) {
            const int item =
                InsertItem(folder, kAsLastChild, 1, kTagAlbum, record, NameOf(db, record), 0);
            if (item > 0) {
                m_items[static_cast<std::size_t>(item)].expanded = 1;
            }
        }
        record = rec.next;
    }
}

// Throws away all items and fills the tree from the database: the root at level 1, folders and
// loose albums at level 2, albums of a folder at level 3. Everything starts expanded; Rebuild
// folds folders again afterwards. Item numbers do not survive this call, so whatever must outlast
// it has to be kept as a record number.
void CFileMediaTree::Build() {
    DeleteAllItems();
    // The root carries record -1, which is how "no album" is selected and looked up elsewhere. It
    // is added before the database is checked, so the tree still has its first row without one.
    const int root = InsertItem(-1, kAsLastChild, 1, 0, -1, kRootText, 0);
    m_items[static_cast<std::size_t>(root)].expanded = 1;
    CDiscDatabase* db = Database();
    if (db == nullptr) {
        m_visibleCount = CountVisibleItems();
        return;
    }
    // Every record of the file at most once: a damaged chain cannot loop.
    int budget = std::max(0, db->GetHeader().allocated);
    for (int record = db->GetLink(-1, 1); record >= 0 && budget > 0; --budget) {
        DiscRecord rec;
        if (db->ReadRecordHead(record, rec) != 0) {
            break;
        }
        if (rec.type == kRecFolder || rec.type == kRecAlbum) {
            const bool folder = rec.type == kRecFolder;
            const int item = InsertItem(root, kAsLastChild, 1, folder ? kTagFolder : kTagAlbum,
                                        record, NameOf(db, record), 0);
            if (item > 0) {
                m_items[static_cast<std::size_t>(item)].expanded = 1;
                if (folder) {
                    // The folder's albums draw on the same budget. With 10 allocated records and a
                    // first folder of 4 albums, the inner walk leaves 6 and the folder's own step
                    // leaves 5. The inner walk may use up the budget and the outer step then takes
                    // it to -1, which is why the loops test for above 0.
                    AddAlbums(db, item, rec.firstChild, budget);
                }
            }
        }
        // A record of another type has no row, nor what hangs under it.
        record = rec.next;
    }
    m_visibleCount = CountVisibleItems();
}

void CFileMediaTree::Create() {
    CreateRows(kNormalBack);
    m_hoverRow = -1;
    SetRecordSource(Database());
    Build();
    SetItemCount(nullptr, m_visibleCount, FALSE);
    // Only a pane bound to the file deck may move the deck's open and selected album; with another
    // kind the tree is just filled.
    if (m_kind != kKindFiles) {
        return;
    }
    CAudioFileDeck* deck = Deck();
    const int album = GetCurrentRecord();
    // A negative record means the root is current, so there is no album to open and both the deck
    // and the pane are set to -1.
    if (deck != nullptr && album >= 0) {
        deck->OpenAlbum(album);
        deck->SelectAlbum(album);
    } else {
        if (deck != nullptr) {
            deck->SelectAlbum(-1);
        }
        CComponentPane::SetDisc(-1);
    }
}

// Builds the tree anew while keeping the folds and the selection. Both are remembered by record,
// because Build hands out new item numbers. A folder that was not in the tree before is not in the
// unfolded set, so it comes up folded.
void CFileMediaTree::Rebuild() {
    std::set<int> unfolded;
    for (int c = GetItem(1) != nullptr ? GetItem(1)->firstChild : 0; InRange(c);) {
        const ListItem& it = m_items[static_cast<std::size_t>(c)];
        if (it.tag == kTagFolder && it.expanded != 0) {
            unfolded.insert(it.record);
        }
        // A sibling must have a higher item number than the one before it. The test ends the walk
        // at 0, the end of the chain, and also at a link that points back.
        if (it.next <= c) {
            break;
        }
        c = it.next;
    }
    // Has to be read before Build, which deletes the items it comes from.
    const int selected = GetCurrentRecord();
    SetRecordSource(Database());
    Build();
    for (int i = 1; i <= m_count; ++i) {
        const ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.level == 2 && it.tag == kTagFolder && unfolded.count(it.record) == 0) {
            SetExpanded(i, false);
        }
    }
    // The selected album or folder stays selected while it is still there.
    m_currentRow = 1;
    for (int i = 1; i <= m_count; ++i) {
        const ListItem& it = m_items[static_cast<std::size_t>(i)];
        // Row 0 marks an item hidden in a folded folder. A selected album that is hidden this way,
        // or gone, leaves the selection on the root's row 1.
        if (it.record == selected && it.row != 0) {
            m_currentRow = it.row;
            break;
        }
    }
    m_visibleCount = CountVisibleItems();
    SetItemCount(nullptr, m_visibleCount, FALSE);
}

int CFileMediaTree::GetLastSiblingRecord() {
    const int item = CurrentItem();
    return item != 0 ? GetItemRecord(GetLastSibling(item)) : -1;
}

// Selects by record, so -1 finds the root. A record that is not in the tree leaves the selection
// as it was.
void CFileMediaTree::SelectItemById(int record) {
    for (int i = 1; i <= m_count; ++i) {
        const ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.record != record) {
            continue;
        }
        if (it.row == 0) {
            // Inside a folded folder: the folder unfolds first.
            RevealItem(i);
            ShowItemCount();
        }
        // `it` is a reference into the item table, so this reads the row the item has after the
        // reveal, not the 0 tested above.
        SetCurrentRow(it.row);
        return;
    }
}

// Only a level 2 item whose database record is a folder can fold; the root and the albums are left
// alone.
void CFileMediaTree::ToggleFolder(int item) {
    const ListItem* it = GetItem(item);
    if (it == nullptr || it->level != 2 || GetItemDbState(it->record) != kRecFolder) {
        return;
    }
    SetExpanded(item, it->expanded == 0);
    ShowItemCount();
}

// ---------------------------------------------------------------------------
// Drawing.

void CFileMediaTree::DrawFrame(Dc* dc, RECT rect) {
    dc->FillSolidRect(rect, kNormalBack);
}

// The hovered row is kept by the owner when it is a drag host that offers a place for it,
// otherwise in the pane's own field. Reading and writing both go through here, so a highlight set
// by the host is drawn like one set by the mouse.
int* CFileMediaTree::HoverSlot() {
    if (auto* host = dynamic_cast<CDragHost*>(m_owner)) {
        if (int* row = host->GetDropHighlightRow()) {
            return row;
        }
    }
    return &m_hoverRow;
}

int CFileMediaTree::GetHoverRow() const {
    return const_cast<CFileMediaTree*>(this)->HoverSlot()[0];
}

void CFileMediaTree::DrawRow(int row, Dc* dc, const RECT* rect) {
    // Bound to another kind the tree draws nothing.
    if (m_kind != kKindFiles || dc == nullptr || rect == nullptr || IsRectEmpty(*rect)) {
        return;
    }
    const int x = rect->left;
    const int y = rect->top;
    const int right = x + 59 + m_offset;
    const int item = FindItemByRow(row);
    const ListItem* it = GetItem(item);
    // Hover wins over current, so the selected row also shows the hover colours while the pointer
    // is on it.
    const int colourRow = it == nullptr          ? kColoursNormal
                          : row == GetHoverRow() ? kColoursHover
                          : row == m_currentRow  ? kColoursCurrent
                                                 : kColoursNormal;
    const ListRowColour& colours = ListRowColours[colourRow];
    // The cell fill covers y+1 to y+15, and the background line drawn at y+15 takes the last of
    // these back, leaving 14 coloured lines. For a row with an item that line is drawn last, over
    // icons and text.
    dc->FillSolidRect({x, y + 1, right, y + 16}, colours.cell);
    if (it == nullptr) {
        dc->FillSolidRect({x, y + 15, right, y + 16}, kNormalBack);
        return;
    }
    const int indent = kIndent * std::max(0, it->level - 1);
    RECT iconArea{x + indent, y + 1, x + indent + 22, y + 16};
    // The text box moves right with the indent but stops at the cell's right edge: 52 plus the
    // indent passes 59 once the indent is above 7.
    RECT textArea{x + indent + 21, y + 1, std::min(x + 52 + m_offset + indent, right), y + 16};
    if (it->level == 1) {
        listicons::DrawPart(dc, kRootIcon, iconArea.left, y);
        textArea.left = iconArea.left + kRootTextStep + 2;
    } else {
        const bool last = it->next == 0;
        // The branch mark sits one indent left of the icon; for a level 2 item that is x itself.
        listicons::DrawPart(dc, last ? kLastBelow : kMoreBelow, iconArea.left - kIndent, y);
        if (it->level == 3) {
            const int folder = ParentOf(item);
            const ListItem* parent = GetItem(folder);
            // Under a folder that has a later sibling, the folder's line runs on past its albums.
            // Two indents left of a level 3 icon is again x, the column of the level 2 branch
            // marks.
            if (parent != nullptr && parent->next != 0) {
                listicons::DrawPart(dc, kFolderLine, iconArea.left - 2 * kIndent, y);
            }
        }
        int icon = 0;
        if (it->tag == kTagFolder) {
            // An empty folder has nothing to unfold, so it gets no mark and its icon and text stay
            // unshifted.
            if (it->firstChild != 0) {
                listicons::DrawPart(dc, it->expanded ? kExpandedMark : kCollapsedMark,
                                    iconArea.left, y);
                OffsetRect(&iconArea, kFolderStep, 0);
                textArea.left += kFolderStep;
            }
            icon = row == m_currentRow ? kFolderIconCurrent : kFolderIcon;
        } else if (it->tag == kTagAlbum) {
            // The open icon follows the album open in the deck, not the selected row; the two
            // differ after a single click.
            icon = it->record == OpenAlbum() ? kAlbumIconOpen : kAlbumIcon;
        }
        if (icon != 0) {
            listicons::DrawIcon(dc, icon, iconArea.left + 3, y);
        }
    }
    DrawRowText(dc, it->text, textArea, colours.text, DT_LEFT | DT_VCENTER, row, right);
    dc->FillSolidRect({x, y + 15, right, y + 16}, kNormalBack);
}

// ---------------------------------------------------------------------------
// The mouse.

void CFileMediaTree::CommitTitleEdit() {
    if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
        view->ResetLists();
    }
}

void CFileMediaTree::OnLButtonDown(UINT flags, int x, int y) {
    int row = 0;
    const ListItem* chosen = ItemAt(x, y, &row);
    if (chosen == nullptr) {
        CRowList::OnLButtonDown(flags, x, y);
        return;
    }
    if (row == m_currentRow) {
        return;
    }
    // The root stands for no album.
    const int album = chosen->level == 1 ? -1 : chosen->record;
    // The reset below may destroy this tree. The weak pointer shows that afterwards, and `album`
    // was copied beforehand because `chosen` may no longer be valid by then.
    const std::weak_ptr<int> alive = Life();
    CommitTitleEdit();
    if (alive.expired()) {
        return;
    }
    // Looked up by record again, since the rows may have moved during the reset.
    SelectItemById(album);
    if (m_kind == kKindFiles) {
        if (CAudioFileDeck* deck = Deck()) {
            deck->SelectAlbum(album);
        }
    }
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(CUpdateHint::kAudioFileDeck, ::hint::kSlotChanged, album, album);
    }
}

void CFileMediaTree::OnLButtonDblClk(UINT, int x, int y) {
    int row = 0;
    const ListItem* it = ItemAt(x, y, &row);
    if (it == nullptr) {
        return;
    }
    const int album = it->record;
    const int type = GetItemDbState(album);
    if (type == 0 || album == OpenAlbum()) {
        return;
    }
    if (type == kRecFolder) {
        const ListItem* current = GetItem(CurrentItem());
        // The fold is toggled on the current item; the first press of the double click has
        // normally made the clicked folder current.
        if (current != nullptr && current->firstChild != 0 && IsSourceSide()) {
            ToggleFolder(CurrentItem());
        }
        return;
    }
    if (type != kRecAlbum) {
        return;
    }
    // The edit's write may come back as hints that rebuild the tree.
    const std::weak_ptr<int> alive = Life();
    CommitTitleEdit();
    if (alive.expired()) {
        return;
    }
    SelectItemById(album);
    // From state 2 of the registration on, the album is selected but not opened.
    if (RegistrationState() >= 2) {
        return;
    }
    // The deck opens the album first, so the view and the panes reached by the broadcast find it
    // already open. Each call may destroy the tree, hence the repeated checks before the next
    // member is used.
    if (CAudioFileDeck* deck = Deck()) {
        deck->OpenAlbum(album);
        if (alive.expired()) {
            return;
        }
    }
    if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
        // The dubbing window's view is a component window view too.
        view->SetCurrentDisc(album, TRUE);
        if (alive.expired()) {
            return;
        }
    }
    if (COrvalisDoc* doc = Document()) {
        // This tree answers code 104 with a full repaint, which moves the open album icon.
        doc->Broadcast(CUpdateHint::kSystem, 104, 0);
    }
}

void CFileMediaTree::OnMouseMove(UINT, int x, int y) {
    int* hover = HoverSlot();
    const int old = *hover;
    int now = -1;
    if (PtInRect(m_paneRect, {x, y})) {
        const int row = HitTestRow(x, y);
        // Rows below the last item count as no hover, like points outside the pane.
        now = row > 0 && FindItemByRow(row) != 0 ? row : -1;
    }
    if (now == old) {
        return;
    }
    *hover = now;
    // The new hover row is stored before this, because DrawRow reads it to choose the colours: the
    // old row must lose them and the new one gain them. Only these two rows are repainted.
    if (old >= 1) {
        RedrawRow(old);
    }
    if (now >= 1) {
        RedrawRow(now);
    }
}

// ---------------------------------------------------------------------------
// Hints.

void CFileMediaTree::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case ::hint::kSlotChanged:
            if (m_kind == kKindFiles) {
                SelectItemById(hint->extra[0]);
            }
            return;
        case ::hint::kFunctionChanged:
        case 100:
        case 104:
            RedrawAll();
            return;
        case ::hint::kBusy:
            // The scroll bar is disabled while the hint's value is not 0 and enabled again at 0.
            if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
                m_scrollBar->EnableWindow(hint->value == 0);
            }
            return;
        case 105:
            if (hint->extra[0] == kWholeTree) {
                Rebuild();
                RedrawAll();
                return;
            }
            if (CAudioFileDeck* deck = Deck()) {
                // The child the hint names (the item itself for none).
                const int child = hint->extra[1];
                int target = CurrentItem();
                if (child > 0 && GetItem(target) != nullptr) {
                    int c = GetItem(target)->firstChild;
                    // Children count from 1: for child 3 the loop steps twice from the first child
                    // and stops on the third.
                    for (int i = 1; i < child && InRange(c); ++i) {
                        const int n = m_items[static_cast<std::size_t>(c)].next;
                        if (!InRange(n) || n <= c) {
                            break;
                        }
                        c = n;
                    }
                    target = c;
                }
                const ListItem* it = GetItem(target);
                // The root has record -1 and no title in the deck, so its text is never replaced
                // here.
                if (it == nullptr || it->record < 0) {
                    return;
                }
                std::string title;
                deck->GetDiscTitle(CComponent::kTitleB, title, it->record);
                SetItemText(target, title);
                // An item in a folded folder takes the new text but has no row to repaint.
                if (it->row != 0) {
                    RedrawRow(it->row);
                }
            }
            return;
        default:
            return;
    }
}
