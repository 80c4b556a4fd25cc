/*
 * Rows of a tree held as a flat list of items in display order, each with a level, an expanded
 * flag and a row number that is 0 while the item is hidden. Expanding or collapsing changes only
 * those fields and the visible count; ShowItemCount then passes the count to the row list, and the
 * redraw methods paint through the owner's DC. Painting is skipped while IsShown says that another
 * view mode is up. Drawing a row's text also sets the tip for a name that was cut, and mouse moves
 * are passed on to those tips.
 */
#include "windows/source_tree_pane.h"

#include "model/orvalis_doc.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/name_tips.h"
#include "ui/tips_wnd.h"
#include "ui/ui_app.h"
#include "windows/disc_win.h"

namespace {
// The names' tips, in the component list's tip colour on the list's own.
constexpr COLORREF kNameTipText = 0xCCCCCC;
}  // namespace

CSourceTreePane::CSourceTreePane(int kind, Wnd* owner, int flags, int shownMode)
    : CItemPane(kind, owner, flags), m_shownMode(shownMode) {}

CSourceTreePane::~CSourceTreePane() = default;

void CSourceTreePane::BeginDraw() {
    // The rows drawn next set their names' tips again.
    nametips::ClearNameTips(m_nameTips.get(), -1);
}

void CSourceTreePane::OnMouseMove(UINT, int x, int y) {
    TrackNameTips({x, y});
}

void CSourceTreePane::TrackNameTips(POINT pt) {
    if (m_nameTips) {
        m_nameTips->TrackHover(pt);
    }
}

COrvalisDoc* CSourceTreePane::Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

int CSourceTreePane::CurrentItem() const {
    return FindItemByRow(m_currentRow);
}

const ListItem* CSourceTreePane::ItemAt(int x, int y, int* row) const {
    *row = HitTestRow(x, y);
    // Rows count from 1, so a point that hits no row looks up item 0.
    return GetItem(*row > 0 ? FindItemByRow(*row) : 0);
}

int CSourceTreePane::GetCurrentItemLevel() {
    const ListItem* it = GetItem(CurrentItem());
    return it != nullptr ? it->level : 0;
}

int CSourceTreePane::GetCurrentRecord() {
    const ListItem* it = GetItem(CurrentItem());
    return it != nullptr ? it->record : -1;
}

bool CSourceTreePane::IsShown() const {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return false;
    }
    // An owner that is not a CDiscWin has no view mode to compare, so there the pane counts as
    // shown.
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view == nullptr || view->GetViewMode() == m_shownMode;
}

void CSourceTreePane::CreateRows(COLORREF scrollColour) {
    // The font is made once and kept when the rows are created again.
    if (!m_font) {
        m_font = std::make_unique<Font>();
        m_font->CreateFont(14, 400, false, false, "Arial");
    }
    m_rowCell = {0, 1, 52, 16};
    m_listBack = scrollColour;
    CRowList::Create(m_paneRect, m_owner, scrollColour, kRowHeight, 0);
}

int CSourceTreePane::ParentOf(int item) const {
    const ListItem* it = GetItem(item);
    if (it == nullptr) {
        return 0;
    }
    // The items lie in display order: the parent is the nearest item above
    // one level up.
    for (int i = item - 1; i >= 1; --i) {
        // Any lower level ends the search: with levels 1, 2, 3, 3 in items 1 to 4, item 4 passes
        // over its sibling 3 and gets 2. A top item gets 0.
        if (m_items[static_cast<std::size_t>(i)].level < it->level) {
            return i;
        }
    }
    return 0;
}

void CSourceTreePane::SetExpanded(int item, bool expanded) {
    if (!InRange(item)) {
        return;
    }
    ListItem& it = m_items[static_cast<std::size_t>(item)];
    // The flag is kept even for an item that is hidden or has no children.
    it.expanded = expanded ? 1 : 0;
    if (it.firstChild == 0) {
        return;
    }
    if (expanded) {
        if (it.row != 0) {
            ShowChildren(item);
        }
    } else {
        // Hides the whole subtree, not just the children. Deeper items keep their own expanded
        // flags.
        for (int i = item + 1; i <= SubtreeEnd(item); ++i) {
            m_items[static_cast<std::size_t>(i)].row = 0;
        }
    }
    Renumber();
    m_visibleCount = CountVisibleItems();
}

void CSourceTreePane::RevealItem(int item) {
    int chain[8];
    int n = 0;
    for (int p = ParentOf(item); p != 0 && n < 8; p = ParentOf(p)) {
        // Filled from the nearest parent upwards: for item 9 under 5 under 2 it holds 5, 2, and
        // the loop below takes 2 first.
        chain[n++] = p;
    }
    // From the top down: a hidden item's children stay hidden.
    while (n > 0) {
        const int p = chain[--n];
        if (m_items[static_cast<std::size_t>(p)].expanded == 0) {
            SetExpanded(p, true);
        }
    }
}

void CSourceTreePane::ShowItemCount() {
    m_visibleCount = CountVisibleItems();
    if (IsShown()) {
        Dc* dc = m_owner->GetDC();
        SetItemCount(dc, m_visibleCount, TRUE);
        m_owner->ReleaseDC(dc);
    } else {
        // While hidden the count is still updated, but without a DC.
        SetItemCount(nullptr, m_visibleCount, FALSE);
    }
}

void CSourceTreePane::RedrawAll() {
    if (!IsShown()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRows(dc);
    m_owner->ReleaseDC(dc);
}

void CSourceTreePane::RedrawRow(int row) {
    if (!IsShown()) {
        return;
    }
    RECT rect;
    GetRowRect(row, &rect);
    if (IsRectEmpty(rect)) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRow(row, dc, &rect);
    m_owner->ReleaseDC(dc);
}

void CSourceTreePane::DrawRowText(Dc* dc, const std::string& text, const RECT& area,
                                  COLORREF colour, UINT format, int row, int rowRight) {
    Font* oldFont = m_font ? dc->SelectObject(m_font.get()) : nullptr;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(colour);
    int textTop = area.top;
    const bool cut = nametips::DrawName(dc, text, area, format, &textTop);
    if (row > 0 && (cut || m_nameTips)) {
        // The tip window is created only when a name is first cut.
        if (cut && !m_nameTips && m_owner != nullptr && m_owner->GetSafeHwnd()) {
            m_nameTips = std::make_unique<CTipsWnd>();
            if (m_nameTips->Create(m_owner)) {
                m_nameTips->SetFont(m_font.get());
                m_nameTips->SetColors(kNameTipText, m_listBack);
            } else {
                m_nameTips.reset();
            }
        }
        int first = 0;
        int last = 0;
        GetVisibleRange(&first, &last);
        // Reached for uncut names too once the window exists, so that the slot learns its name is
        // no longer cut. Slots count from the first visible row: with first 5, row 7 gives 2.
        nametips::SetNameTip(m_nameTips.get(), nametips::IndexOf(row - first, -1), area, textTop,
                             rowRight, m_font ? m_font->CellMetrics().height : area.Height(),
                             text, cut);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    if (oldFont != nullptr) {
        dc->SelectObject(oldFont);
    }
}
