// The component list's rows, tree, marks, kind and hints.
#include "windows/component_list.h"

#include <cstdio>

#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/gui/wnd.h"
#include "ui/frame_animation.h"
#include "ui/tips_wnd.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"

namespace {

// Entries with this kind are skipped by BuildRows, so their flags never produce a row.
constexpr int kNoKindInTable = -2;

// The system unit's flags and the kind each gives a row, in list order.
struct InputRow {
    DWORD flag;
    int kind;
};
// Rows appear in table order, not in flag order: flag 0x8 with kind 3 comes after 0x1000 with kind
// 8. Moving an entry moves its row in the list.
constexpr InputRow kInputRows[] = {
    {0x1, 0},        {0x2, 1},        {0x4, kNoKindInTable}, {0x10, 2},
    {0x100, 4},      {0x200, 5},      {0x400, 6},            {0x800, 7},
    {0x1000, 8},     {0x8, 3},        {0x10000, 9},          {0x20000, 10},
    {0x2000000, kNoKindInTable},      {0x4000000, kNoKindInTable},
    {0x2000, 11},    {0x4000, 12},
};

constexpr int kKindTape = 3;
constexpr int kKindDvd = 11;
constexpr int kKindVideo = 12;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

CSystemUnit* SystemUnit() {
    COrvalisDoc* doc = Document();
    return doc != nullptr ? doc->GetSystemUnit() : nullptr;
}

// Without a document or system unit the flags read as 0. No table entry then matches, and
// BuildRows leaves the list empty.
DWORD SystemFlags() {
    CSystemUnit* unit = SystemUnit();
    return unit != nullptr ? unit->GetFlags() : 0;
}

}  // namespace

CComponentList::CComponentList(int kind, Wnd* owner, int flags) : CItemPane(kind, owner, flags) {}

CComponentList::~CComponentList() {
    // The icons stay: every other window's list still draws them.
    EndChangeAnimation();
    m_tips.reset();
}

// ---------------------------------------------------------------------------
// Rows and tree.

bool CComponentList::IsComponentWindow() const {
    return (m_flags & kDubbingWindow) == 0;
}

bool CComponentList::IsTargetSide() const {
    return (m_flags & kDubbingTarget) != 0;
}

int CComponentList::SlotCountOf(int kind) const {
    CComponent* component = GetComponent(kind);
    // A unit the flags name but the document lacks counts as one slot.
    return component != nullptr ? component->GetSlotCount() : 1;
}

// Fills m_rows from the system unit's flags, filtered by which side and window this list serves. A
// row's sub is -1 for a header, 0 for a plain input, and 1 or more for a disc slot or tuner band;
// BuildTree, RowText and UpdateRowFlags all depend on that coding. The tuner rows come from
// m_bands, which must be loaded first.
void CComponentList::BuildRows() {
    m_rows.clear();
    const DWORD flags = SystemFlags();
    CSystemUnit* unit = SystemUnit();
    const bool source = IsSourceSide() != FALSE;
    const bool system =
        unit != nullptr && unit->GetConfiguration() == CSystemUnit::kConfigSystem;
    // A unit with several slots gets a header and one row per slot: a count of 3 gives subs -1, 1,
    // 2, 3. A count of 1 or less gives the single row with sub 1 and no header.
    auto addSlots = [this](int kind) {
        const int count = SlotCountOf(kind);
        if (count > 1) {
            m_rows.push_back({kind, -1});
        }
        for (int n = 1; n <= std::max(1, count); ++n) {
            m_rows.push_back({kind, n});
        }
    };
    for (const InputRow& entry : kInputRows) {
        if ((flags & entry.flag) != entry.flag || entry.kind == kNoKindInTable) {
            continue;
        }
        switch (entry.kind) {
            case kKindCd:
            case kKindPcCd:
                if (source) {
                    addSlots(entry.kind);
                }
                break;
            case kKindMd:
                // The deck records: the dubbing source side does not list it.
                if ((m_flags & kDubbingSource) == 0) {
                    addSlots(entry.kind);
                }
                break;
            case kKindTuner:
                if (source) {
                    m_rows.push_back({kKindTuner, -1});
                    for (const Band& band : m_bands) {
                        // The band code is stored plus one so that code 0 still gives a sub above
                        // 0, which BuildTree needs to treat the row as a child. RowText and
                        // TunerDisc use the same shift.
                        m_rows.push_back({kKindTuner, band.code + 1});
                    }
                }
                break;
            case kKindFiles:
                break;
            default:
                // The inputs are switched by the system unit: a component
                // window lists them only when that unit answers on the bus.
                if (source && (!IsComponentWindow() || system)) {
                    m_rows.push_back({entry.kind, 0});
                }
                break;
        }
    }
    // m_rowFlags runs parallel to m_rows, so it is resized whenever the rows are rebuilt.
    m_rowFlags.assign(m_rows.size(), 0);
}

std::string CComponentList::RowText(const Row& row) {
    std::string name;
    GetFunctionName(row.kind, name);
    if (IsDiscKind(row.kind)) {
        // A header or the only slot of a unit shows the bare name; numbers are added only where
        // there are several slots to tell apart.
        if (row.sub < 0 || SlotCountOf(row.kind) <= 1) {
            return name;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%s%1d", name.c_str(), row.sub);
        return text;
    }
    if (row.kind == kKindTuner && row.sub > 0) {
        for (const Band& band : m_bands) {
            if (band.code == row.sub - 1) {
                return band.name;
            }
        }
    }
    return name;
}

// Inserts one item per row, in row order. The rest of the class relies on this, taking item number
// i + 1 to belong to m_rows[i].
void CComponentList::BuildTree() {
    DeleteAllItems();
    int lastTop = -1;
    int header = 0;
    int headerKind = -1;
    int lastChild = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const std::string text = RowText(row);
        // The kind is compared as well because header stays set after its last child. A
        // single-slot unit, sub 1, that follows another unit's slots would otherwise be hung under
        // that unit's header.
        const bool child = header != 0 && row.kind == headerKind && row.sub > 0;
        int item = 0;
        if (child) {
            // The first child is attached to the header and later ones go after the previous
            // child. For subs -1, 1, 2 the item for 1 goes under the header and the item for 2
            // follows it.
            item = lastChild == 0
                       ? InsertItem(header, kAsLastChild, 1, row.kind, row.sub, text, row.kind)
                       : InsertItem(lastChild, kAsNextSibling, 1, row.kind, row.sub, text, row.kind);
            lastChild = item;
        } else {
            item = InsertItem(lastTop, kAsNextSibling, 1, row.kind, row.sub, text, row.kind);
            lastTop = item;
            // Only a header row can take children; after any other top-level row header is 0, so
            // the next row is top-level too.
            header = row.sub < 0 ? item : 0;
            headerKind = row.kind;
            lastChild = 0;
        }
        ExpandItem(item);
    }
    m_visibleCount = CountVisibleItems();
}

// The order matters: the bands feed BuildRows, the row count feeds CRowList::Create, and the tree
// must exist before its visible items are counted and set.
void CComponentList::Create() {
    if (!m_font) {
        m_font = std::make_unique<Font>();
        m_font->CreateFont(14, 400, false, false, "Arial");
    }
    m_rowCell = {0, 1, 52, 16};
    m_bands.clear();
    if (CTunerUnit* tuner = GetTunerUnit()) {
        TunerBandList list;
        const int count = tuner->GetBandList(list);
        // Bounded by the array size as well as the reported count, so a larger count cannot read
        // past the entries.
        for (int i = 0; i < count && i < TunerBandList::kSize; ++i) {
            const auto& entry = list.entries[static_cast<size_t>(i)];
            m_bands.push_back({entry.code, entry.name});
        }
    }
    BuildRows();
    RefreshRows();
    CRowList::Create(m_paneRect, m_owner, kNormalBack, kRowHeight,
                     static_cast<int>(m_rows.size()));
    BuildTree();
    SetItemCount(nullptr, m_visibleCount, FALSE);
    UpdateRowFlags(0);
    UpdateRowFlags(1);
    if (HasRowOfKind(4)) {
        CreateTips();
    }
}

// Renames the DVD or video row in place to follow the system flags, so the rows need not be
// rebuilt when the input changes between the two.
void CComponentList::RefreshRows() {
    if (IsSourceSide() == FALSE) {
        return;
    }
    const DWORD flags = SystemFlags();
    auto swap = [this](int from, int to) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].kind == from) {
                m_rows[i].kind = to;
                const int item = static_cast<int>(i) + 1;
                // The tree may hold no item for this row yet, as when Create calls this before
                // BuildTree; then only m_rows changes, and BuildTree picks up the new kind.
                if (GetItem(item) != nullptr) {
                    SetItemText(item, RowText(m_rows[i]));
                    m_items[static_cast<size_t>(item)].tag = to;
                    m_items[static_cast<size_t>(item)].data = to;
                }
                // Stopping at the first match keeps both rows when both flags are set: kinds 11,
                // 12 become 12, 12 in the first swap and 11, 12 again in the second.
                return;
            }
        }
    };
    if (flags & 0x4000) {
        swap(kKindDvd, kKindVideo);
    }
    if (flags & 0x2000) {
        swap(kKindVideo, kKindDvd);
    }
}

void CComponentList::GetFunctionName(int kind, std::string& text) {
    text.clear();
    if (CSystemUnit* unit = SystemUnit()) {
        unit->GetFunctionName(kind, text);
    }
}

// ---------------------------------------------------------------------------
// Marks.

int CComponentList::RegistrationState() const {
    COrvalisDoc* doc = Document();
    CRecRegistration* registration = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return registration != nullptr ? registration->GetState() : 0;
}

// Recomputes the marks from m_kind, m_disc and the registration state. Any mode other than 1 just
// clears them. Nothing is drawn here; callers redraw when they need to.
void CComponentList::UpdateRowFlags(int mode) {
    m_rowFlags.assign(m_rows.size(), 0);
    if (mode != 1) {
        return;
    }
    const int state = RegistrationState();
    int registered = 0;
    if (IsTargetSide()) {
        COrvalisDoc* doc = Document();
        if (CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr) {
            deck->GetRegisteredSlotMask(registered);
        }
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        WORD& flags = m_rowFlags[i];
        const bool current = row.kind == m_kind && row.sub == m_disc;
        if (row.kind == kKindMd && IsTargetSide()) {
            if (state >= 1 && state <= 3) {
                // Slot n is bit n - 1 of the mask, so a mask of 5 marks slots 1 and 3. The sub
                // test keeps the header's -1 out of the shift.
                if (row.sub > 0 && (registered & (1 << (row.sub - 1))) != 0) {
                    flags = kFlagTargetMark;
                } else if (current) {
                    flags = kFlagCurrent;
                }
            } else if (state == 0 || state == 4 || state == 5) {
                flags = current ? kFlagCurrent : 0;
            } else {
                // In the remaining states the current disc itself carries the target mark instead
                // of the plain one.
                flags = current ? kFlagTargetMark : 0;
            }
        } else if (IsDiscKind(row.kind) || row.kind == kKindTuner) {
            flags = current ? kFlagCurrent : 0;
        } else {
            // Plain inputs are matched by kind alone, so an m_disc left over from a disc unit does
            // not matter.
            flags = row.kind == m_kind ? kFlagCurrent : 0;
        }
    }
}

// Takes the row number counted from 1; anything out of range has no marks.
WORD CComponentList::GetRowFlags(int row) const {
    if (row < 1 || row > static_cast<int>(m_rowFlags.size())) {
        return 0;
    }
    return m_rowFlags[static_cast<size_t>(row - 1)];
}

// ---------------------------------------------------------------------------
// Queries.

int CComponentList::FindRowByKind(int kind) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == kind) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

BOOL CComponentList::HasRowOfKind(int kind) const {
    return FindRowByKind(kind) != 0 ? TRUE : FALSE;
}

BOOL CComponentList::IsChanging() const {
    return m_animating && m_changingDisc != 0 ? TRUE : FALSE;
}

BOOL CComponentList::IsRowExpanded(int kind, int sub) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == kind && m_rows[i].sub == sub) {
            return IsItemExpanded(static_cast<int>(i) + 1) == 1 ? TRUE : FALSE;
        }
    }
    // A row that is not in the list counts as expanded, so DiscUnderHeader passes the disc through
    // unchanged for a unit without a header.
    return TRUE;
}

// With the header collapsed the mark moves to the header itself, whose sub is -1: disc 3 becomes
// -1 and is 3 again once it is expanded.
int CComponentList::DiscUnderHeader(int kind, int disc) const {
    return IsRowExpanded(kind, -1) ? disc : -1;
}

int CComponentList::TunerDisc() const {
    if (m_tuner == nullptr) {
        return -1;
    }
    return DiscUnderHeader(kKindTuner, (m_tuner->GetBand() & 0xFF) + 1);
}

// Gives 255 for an empty list, 0 when the current item has children, and 1 otherwise, including
// when no row is current. The argument is ignored.
int CComponentList::GetItemDbState(int) {
    if (m_rows.empty()) {
        return 255;
    }
    for (size_t i = 0; i < m_rowFlags.size(); ++i) {
        if (m_rowFlags[i] & kFlagCurrent) {
            const ListItem* item = GetItem(static_cast<int>(i) + 1);
            return item != nullptr && item->firstChild != 0 ? 0 : 1;
        }
    }
    return 1;
}

int CComponentList::GetCurrentItemLevel() {
    for (size_t i = 0; i < m_rowFlags.size(); ++i) {
        if (m_rowFlags[i] == kFlagCurrent) {
            return GetItemLevel(static_cast<int>(i) + 1);
        }
    }
    return 0;
}

int CComponentList::GetCurrentRecord() {
    for (size_t i = 0; i < m_rowFlags.size(); ++i) {
        if (m_rowFlags[i] == kFlagCurrent) {
            return GetItemRecord(static_cast<int>(i) + 1);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Kind and disc.

void CComponentList::SetKind(int kind) {
    CComponentPane::SetKind(kind);
    if (kind == kKindTuner) {
        m_disc = TunerDisc();
    } else if (IsDiscKind(kind)) {
        const int disc = m_component != nullptr ? m_component->GetCurrentDisc() : m_disc;
        m_disc = SlotCountOf(kind) <= 1 ? disc : DiscUnderHeader(kind, disc);
    }
    UpdateRowFlags(1);
}

// Marks and draws the choice here first, then tells the document's views with hint code 7,
// carrying the disc in both value and extra[0].
void CComponentList::SelectDisc(int disc) {
    m_disc = disc;
    UpdateRowFlags(1);
    RedrawRows();
    if (COrvalisDoc* doc = Document()) {
        CUpdateHint hint;
        hint.target = KindToHintTarget(m_kind);
        hint.code = 7;
        hint.value = disc;
        hint.extra[0] = disc;
        doc->UpdateAllViews(nullptr, 1, &hint);
    }
}

// A nonzero m_changingDisc means a change is under way, so a second call ends the animation and
// clears it.
void CComponentList::ToggleChanging() {
    if (m_changingDisc != 0) {
        EndChangeAnimation();
        m_changingDisc = 0;
    } else {
        m_changingDisc = m_disc;
    }
    RedrawRows();
}

int CComponentList::OwnerViewMode() const {
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    // An owner that is not a CDiscWin gives mode 0, so OnUpdateHint still redraws the list there.
    return view != nullptr ? view->GetViewMode() : 0;
}

void CComponentList::OnUpdateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (hint == nullptr) {
        return;
    }
    switch (hint->code) {
        case 1:
            if (hint->value == 22) {
                UpdateRowFlags(1);
            }
            break;
        case 6:
            if (IsDiscKind(m_kind)) {
                // An animation already running for another disc is ended before the new disc
                // number replaces it.
                if (m_changingDisc != 0) {
                    EndChangeAnimation();
                }
                m_changingDisc = hint->value;
            }
            break;
        case 7:
        case 14:
        case 21:
            // These codes all end a disc change; only code 7 also moves the current mark to the
            // disc in the hint.
            EndChangeAnimation();
            m_changingDisc = 0;
            if (hint->code == 7 && IsDiscKind(m_kind) && m_component != nullptr) {
                m_disc = DiscUnderHeader(m_kind, hint->value);
                UpdateRowFlags(1);
            }
            break;
        case 10:
        case 15:
        case 20:
        case 25:
            UpdateRowFlags(1);
            break;
        case 23:
            if (m_tuner != nullptr) {
                // A band without a row of its own marks no band row.
                const int band = m_tuner->GetBand() & 0xFF;
                bool listed = false;
                for (const Band& b : m_bands) {
                    listed = listed || b.code == band;
                }
                m_disc = listed ? DiscUnderHeader(m_kind, band + 1) : -1;
            }
            UpdateRowFlags(1);
            break;
        case 30:
            if (m_scrollBar && m_scrollBar->GetSafeHwnd()) {
                m_scrollBar->EnableWindow(hint->value == 0);
            }
            break;
        default:
            break;
    }
    // A source-side list in view mode 2 skips the drawing only. Its marks and disc are already
    // updated, so a later redraw shows the right state.
    if (IsSourceSide() && OwnerViewMode() == 2) {
        return;
    }
    RedrawRows();
}

void CComponentList::RedrawRows() {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRows(dc);
    m_owner->ReleaseDC(dc);
}

// Takes an item number, while drawing goes by item->row, the place in the visible list; the two
// differ once a header is collapsed. Row 0 means there is nothing to draw.
void CComponentList::RedrawRowOf(int row) {
    const ListItem* item = GetItem(row);
    if (item == nullptr || item->row == 0 || m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    RECT rect;
    GetRowRect(item->row, &rect);
    if (IsRectEmpty(rect)) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRow(item->row, dc, &rect);
    m_owner->ReleaseDC(dc);
}

void CComponentList::SetPaneOption(int offset) {
    m_offset = offset;
}

void CComponentList::SetListRect(int left, int top, int right, int bottom, BOOL redraw) {
    // Noted before the base class changes the rectangle, so a running animation can tell that the
    // list has moved under it.
    if (m_animating) {
        m_animationMoved = TRUE;
    }
    CItemPane::SetListRect(left, top, right, bottom, redraw);
    UpdateTipRect();
}
