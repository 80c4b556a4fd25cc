// The media list's items, drawing, clicks and hints.
#include "windows/media_list_pane.h"

#include <algorithm>

#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/orvalis_doc.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/list_pane.h"
#include "ui/ui_app.h"
#include "windows/list_icons.h"
#include "windows/media_binding.h"

namespace {

// Bits tested in the system unit's flags. Without kSystemPcCd, Build leaves out the PCCD row;
// without kSystemCd, SetNameMode leaves the CD texts as they are.
constexpr DWORD kSystemCd = 0x1;
constexpr DWORD kSystemPcCd = 0x10000;

// The rows of ListRowColours: normal, current, current in the source panel.
constexpr int kColoursNormal = 7;
constexpr int kColoursCurrent = 8;
constexpr int kColoursLibraryCurrent = 11;

constexpr int kExpandedMark = 832;
constexpr int kCollapsedMark = 831;
constexpr int kMoreBelow = 830;
constexpr int kLastBelow = 829;
constexpr int kDots = 828;
// A medium row's text starts this far right of its expand mark's area.
constexpr int kMediumTextStep = 16;
// The records shown under a medium: its top level and two folder levels.
constexpr int kFolderLevels = 2;

struct Medium {
    int kind;
    const char* name;
};
// Build walks this table in order: name becomes the medium row's text and kind its data, which the
// records below it carry too.
constexpr Medium kMedia[] = {
    {CMediaBinding::kMediaCd, "CD"},
    {CMediaBinding::kMediaMd, "MD"},
    {CMediaBinding::kMediaPcCd, "PCCD"},
};

// Yields 0 without a document or a system unit, so both flag tests then fail.
DWORD SystemFlags() {
    COrvalisDoc* doc = CSourceTreePane::Document();
    CSystemUnit* unit = doc != nullptr ? doc->GetSystemUnit() : nullptr;
    return unit != nullptr ? unit->GetFlags() : 0;
}

// The window kinds whose titles the list shows, and their media.
int MediumOfKind(int kind) {
    // A kind outside these three gives -1, for which DatabaseOf has no database, so hint 105 ends
    // without touching an item.
    switch (kind) {
        case CComponentPane::kKindCd:
            return CMediaBinding::kMediaCd;
        case CComponentPane::kKindMd:
            return CMediaBinding::kMediaMd;
        case CComponentPane::kKindPcCd:
            return CMediaBinding::kMediaPcCd;
        default:
            return -1;
    }
}

// The current and the normal icon of an item's tag.
struct IconPair {
    int current;
    int normal;
};
// DrawRow skips the icon when normal is 0, as it is for an unknown tag. Tag 3, a CD disc, gives
// 687 on the current row and 689 elsewhere.
IconPair IconsOf(int tag) {
    switch (tag) {
        case 1:
        case 2:
            return {692, 693};
        case 3:
            return {687, 689};
        case 4:
            return {889, 934};
        case 5:
            return {891, 890};
        default:
            return {0, 0};
    }
}

}  // namespace

CMediaListPane::CMediaListPane(int kind, Wnd* owner, int flags)
    : CSourceTreePane(kind, owner, flags, 2) {}

// The icons stay: they are the program's, shared with every other list.
CMediaListPane::~CMediaListPane() = default;

// ---------------------------------------------------------------------------
// Items.

std::string CMediaListPane::RecordText(CDiscDatabase* db, int medium, int record) const {
    // b receives the first title and a the second. In the default mode kNameSecond an MD record
    // therefore shows a, while a PC CD record shows b.
    std::string a;
    std::string b;
    db->GetDiscTitles(record, a, b);
    // The PC's discs show their first title whatever the mode.
    if (medium == CMediaBinding::kMediaPcCd || m_nameMode == kNameFirst) {
        return b;
    }
    return a;
}

// Follows one chain through next and calls itself for a folder's firstChild. The budget is passed
// by reference, so the whole walk of a medium draws on one count instead of each level having its
// own.
void CMediaListPane::AddChain(CDiscDatabase* db, int medium, int parent, int first, int folderDepth,
                              int& budget) {
    const int tag = medium == CMediaBinding::kMediaMd ? kTagMdDisc : kTagCdDisc;
    // A folder is charged after its children, so the budget can end a little below 0. The test has
    // to be > 0; with != 0 a chain that loops would run on.
    for (int record = first; record >= 0 && budget > 0; --budget) {
        DiscRecord rec;
        // A failed read ends this chain alone: the items added so far stay, and the caller goes on
        // with its own next record.
        if (db->ReadRecordHead(record, rec) != 0) {
            return;
        }
        // Other record types get no row, but they still cost budget and their next link is
        // followed.
        if (rec.IsContainer()) {
            const int item = InsertItem(parent, kAsLastChild, 1, tag, record,
                                        RecordText(db, medium, record), medium);
            // A result of 0 or less means nothing was inserted; the children are then skipped, as
            // they would have no parent item.
            if (item > 0) {
                m_items[static_cast<std::size_t>(item)].expanded = 1;
                // The top chain has folderDepth 0, so folders at depths 0 and 1 add their
                // children. A folder at depth 2 gets a row of its own but nothing below it.
                if (rec.type == kRecFolder && folderDepth < kFolderLevels) {
                    AddChain(db, medium, item, rec.firstChild, folderDepth + 1, budget);
                }
            }
        }
        record = rec.next;
    }
}

// Rebuilds the items with all levels unfolded and counts the rows. Passing the count on to the
// display is the caller's part: Create uses SetItemCount, Refill ShowItemCount.
void CMediaListPane::Build() {
    DeleteAllItems();
    const DWORD flags = SystemFlags();
    int first = -1;
    for (const Medium& medium : kMedia) {
        if (medium.kind == CMediaBinding::kMediaPcCd && (flags & kSystemPcCd) == 0) {
            continue;
        }
        CDiscDatabase* db = CMediaBinding::DatabaseOf(medium.kind);
        // The result serves as the first record of the top chain; below 0 there is none.
        const int top = db != nullptr ? db->GetLink(-1, 1) : -1;
        if (top < 0) {
            continue;  // a missing or empty database has no row
        }
        // The first medium goes in under the root (-1) and later ones as siblings of it, so that
        // the medium rows share one level.
        const int item =
            first < 0 ? InsertItem(-1, kAsLastChild, 1, 0, -1, medium.name, medium.kind)
                      : InsertItem(first, kAsNextSibling, 1, 0, -1, medium.name, medium.kind);
        if (item <= 0) {
            continue;
        }
        first = first < 0 ? item : first;
        m_items[static_cast<std::size_t>(item)].expanded = 1;
        // Every record of the file at most once: a damaged chain cannot loop.
        int budget = std::max(0, db->GetHeader().allocated);
        AddChain(db, medium.kind, item, top, 0, budget);
    }
    m_visibleCount = CountVisibleItems();
}

void CMediaListPane::Create(int selectionStyle) {
    m_selectionStyle = selectionStyle;
    CreateRows(kNormalBack);
    Build();
    SetItemCount(nullptr, m_visibleCount, FALSE);
    // Items count from 1, so item 1 is the first medium row and its data is a media kind.
    m_currentMedia = m_count > 0 ? GetItemData(1) : -1;
}

void CMediaListPane::Refill() {
    // Both values are read before Build, which deletes the items they come from.
    const int medium = GetSelectedMediaKind();
    const int record = GetCurrentRecord();
    Build();
    // The row shown before stays current while it is still there.
    const int item = FindItemByData(medium, record);
    const ListItem* it = GetItem(item);
    // An item that is gone, or that has no row, makes row 1 current.
    m_currentRow = it != nullptr && it->row != 0 ? it->row : 1;
    if (m_count == 0) {
        m_currentMedia = -1;
    }
    ShowItemCount();
}

// Reads the current row's item instead of m_currentMedia. The two can differ between hint 103,
// which sets m_currentMedia, and the later move of the row.
int CMediaListPane::GetSelectedMediaKind() const {
    const ListItem* it = GetItem(FindItemByRow(m_currentRow));
    return it != nullptr ? it->data : -1;
}

// Changes the texts in place, so folding and the current row survive. Medium rows have no record
// and PC CD titles don't depend on the mode, so both are passed over. Nothing is drawn here; a
// repaint has to follow, such as the one hint 100 makes.
void CMediaListPane::SetNameMode(int mode) {
    if (mode == m_nameMode) {
        return;
    }
    m_nameMode = mode;
    const bool cd = (SystemFlags() & kSystemCd) != 0;
    for (int i = 1; i <= m_count; ++i) {
        ListItem& it = m_items[static_cast<std::size_t>(i)];
        if (it.record < 0 ||
            !((it.data == CMediaBinding::kMediaCd && cd) || it.data == CMediaBinding::kMediaMd)) {
            continue;
        }
        if (CDiscDatabase* db = CMediaBinding::DatabaseOf(it.data)) {
            it.text = RecordText(db, it.data, it.record);
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing.

void CMediaListPane::DrawFrame(Dc* dc, RECT rect) {
    dc->FillSolidRect(rect, kNormalBack);
}

void CMediaListPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    if (dc == nullptr || rect == nullptr || IsRectEmpty(*rect)) {
        return;
    }
    const int x = rect->left;
    const int y = rect->top;
    // The cell is 59 pixels wide plus m_offset. Text and fills end here even on deeply indented
    // rows.
    const int right = x + 59 + m_offset;
    const int item = FindItemByRow(row);
    const ListItem* it = GetItem(item);
    const bool current = it != nullptr && row == m_currentRow;
    const ListRowColour& colours =
        ListRowColours[!current                            ? kColoursNormal
                       : m_selectionStyle == kStyleLibrary ? kColoursLibraryCurrent
                                                           : kColoursCurrent];
    dc->FillSolidRect({x, y + 1, right, y + 16}, colours.cell);
    if (it == nullptr) {
        // A row past the last item is painted too, so that nothing of an earlier, longer list
        // remains on it.
        dc->FillSolidRect({x, y + 15, right, y + 16}, kNormalBack);
        return;
    }
    // Level 1 sits at the left edge, and level 3 two steps of kIndent further in.
    const int indent = kIndent * std::max(0, it->level - 1);
    const RECT iconArea{x + indent, y + 1, x + indent + 22, y + 16};
    // The right edge moves with the indent until the cell ends. With x and m_offset 0, no indent
    // gives 52, while an indent of 10 would give 62 and is cut to 59.
    RECT textArea{x + indent + 21, y + 1, std::min(x + 52 + m_offset + indent, right), y + 16};
    if (it->record < 0) {
        // A medium row.
        if (it->firstChild != 0) {
            listicons::DrawPart(dc, it->expanded ? kExpandedMark : kCollapsedMark, iconArea.left,
                                y);
            textArea.left = iconArea.left + kMediumTextStep;
        } else {
            // Without children there is no mark, and the text takes its place.
            textArea.left = iconArea.left;
        }
    } else {
        // The branch picture depends on the row below: when there is none or it is a medium row,
        // this record is the last of its medium.
        const ListItem* below = GetItem(FindItemByRow(row + 1));
        listicons::DrawPart(dc, below == nullptr || below->record < 0 ? kLastBelow : kMoreBelow,
                            iconArea.left - kIndent, y);
        listicons::DrawPart(dc, kDots, iconArea.left, y);
        const IconPair icons = IconsOf(it->tag);
        if (icons.normal != 0) {
            listicons::DrawIcon(dc, current ? icons.current : icons.normal, iconArea.left + 3, y);
        }
    }
    // Two pixels lower and one narrower than the text area.
    DrawRowText(dc, it->text,
                {textArea.left, textArea.top + 2, textArea.right - 1, textArea.bottom + 2},
                colours.text, DT_LEFT | DT_TOP, row, right);
    // Drawn after the text, whose box reaches down to y + 18 and so across this line at y + 15.
    dc->FillSolidRect({x, y + 15, right, y + 16}, kNormalBack);
}

// ---------------------------------------------------------------------------
// The mouse.

void CMediaListPane::Broadcast(int code, int value) {
    if (COrvalisDoc* doc = Document()) {
        doc->Broadcast(CUpdateHint::kSystem, code, value);
    }
}

// Choosing a record doesn't move the current row here. The choice goes out as hints, and
// SelectRecord moves the row when they return. The row already current sends nothing.
void CMediaListPane::OnLButtonDown(UINT flags, int x, int y) {
    int row = 0;
    const ListItem* chosen = ItemAt(x, y, &row);
    if (chosen == nullptr) {
        CRowList::OnLButtonDown(flags, x, y);
        return;
    }
    if (row == m_currentRow) {
        return;
    }
    const ListItem* was = GetItem(CurrentItem());
    // Copied out first, because chosen points into the item list, which a handler may rebuild
    // while a broadcast runs.
    const int record = chosen->record;
    const int medium = chosen->data;
    // Within one medium and level the record alone changes, so 103 is left out. Going from CD
    // record 4 to CD record 7 sends 102 with 7; going from there to an MD record sends 103 with 2
    // and then 102.
    if (record >= 0 && was != nullptr && was->record >= 0 && was->data == medium &&
        was->level == chosen->level) {
        // The selection moves when the hint comes back.
        Broadcast(102, record);
        return;
    }
    // Handling 103 can destroy this pane. The weak pointer tells so before a member is touched
    // again.
    const std::weak_ptr<int> alive = Life();
    Broadcast(103, medium);
    if (alive.expired()) {
        return;
    }
    // A medium row has no record to announce, so no 102 will come back and the row is made current
    // directly.
    if (record < 0) {
        SetCurrentRow(row);
        return;
    }
    Broadcast(102, record);
}

void CMediaListPane::OnLButtonDblClk(UINT, int x, int y) {
    int row = 0;
    const ListItem* it = ItemAt(x, y, &row);
    // The first press of the double click has normally made the row current already. Folding is
    // confined to the source side outside the dubbing window.
    if (it == nullptr || row != m_currentRow || it->firstChild == 0 ||
        (m_flags & kDubbingWindow) != 0 || !IsSourceSide()) {
        return;
    }
    ToggleMedium();
}

void CMediaListPane::ToggleMedium() {
    const int item = CurrentItem();
    const ListItem* it = GetItem(item);
    // A record row, folders included, doesn't fold this way.
    if (it == nullptr || it->record >= 0) {
        return;
    }
    SetExpanded(item, it->expanded == 0);
    // The medium's own row keeps its number: only rows below it change.
    ShowItemCount();
}

// ---------------------------------------------------------------------------
// Hints.

void CMediaListPane::SelectRecord(int record) {
    // Record numbers belong to one database, so the search needs m_currentMedia. When the medium
    // changes as well, 103 must therefore come before 102.
    const int item = FindItemByData(m_currentMedia, record);
    if (item < 1) {
        return;
    }
    const ListItem& it = m_items[static_cast<std::size_t>(item)];
    // Row 0 means the item lies under a folded one. It is revealed and the rows are counted again
    // first; it is a reference, so it.row then reads the new number.
    if (it.row == 0) {
        RevealItem(item);
        ShowItemCount();
    }
    SetCurrentRow(it.row);
}

void CMediaListPane::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case ::hint::kDiscTexts:
            Refill();
            RedrawScrollBar();
            return;
        case ::hint::kBusy:
            if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
                m_scrollBar->EnableWindow(hint->value == 0);
            }
            return;
        case 100:
            RedrawAll();
            return;
        case 102:
            SelectRecord(hint->value);
            return;
        case 103:
            // Stores the medium for the 102 that may follow; no row moves yet.
            m_currentMedia = hint->value;
            return;
        case 105: {
            // extra[0] carries the window kind and extra[1] the record whose title changed. A
            // folded item gets its new text as well, but has no row to redraw.
            const int medium = MediumOfKind(hint->extra[0]);
            const int item = medium > 0 ? FindItemByData(medium, hint->extra[1]) : -1;
            CDiscDatabase* db = CMediaBinding::DatabaseOf(medium);
            if (item < 1 || db == nullptr) {
                return;
            }
            SetItemText(item, RecordText(db, medium, hint->extra[1]));
            if (const ListItem* it = GetItem(item); it != nullptr && it->row != 0) {
                RedrawRow(it->row);
            }
            return;
        }
        default:
            return;
    }
}
