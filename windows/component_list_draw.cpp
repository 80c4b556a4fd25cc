// The component list's rows on screen: colours, icons, tree connectors, the
// turning icon of a disc change and the hover tip.
#include <memory>

#include "model/component.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/frame_animation.h"
#include "ui/name_tips.h"
#include "ui/tips_wnd.h"
#include "windows/component_list.h"
#include "windows/list_icons.h"

namespace {

// The icon pairs: the current and the normal icon of each kind.
struct IconEntry {
    // IconIndex searches by this value, so the table needs no order: kind 9 stands between 3 and
    // 4, and kind 10 has no entry, so a row of that kind gets no icon.
    int kind;
    // Bitmap for the row in use; DrawRowIcon decides which row that is, and not always by the
    // row's flags.
    int current;
    int normal;
};
constexpr IconEntry kIcons[] = {
    {0, 687, 689}, {1, 692, 693},  {2, 696, 697},  {3, 694, 695},
    {9, 687, 689}, {4, 742, 743},  {5, 742, 743},  {6, 744, 745},
    {7, 744, 745}, {8, 744, 745},  {11, 687, 689}, {12, 698, 699},
};
constexpr int kIconCount = static_cast<int>(std::size(kIcons));
constexpr int kIconSize = 16;

constexpr int kExpandedMark = 832;
constexpr int kCollapsedMark = 831;
constexpr int kMoreChildren = 830;
constexpr int kLastChild = 829;
constexpr int kDots = 828;
// Pixels per tree level below the first: level 1 starts at 0, level 2 at 7, level 3 at 14.
constexpr int kIndent = 7;
// The header's text starts this far right of its expand mark's area.
constexpr int kHeaderTextStep = 13;

// Turning icon strips (11 frames of 16 x 16).
constexpr int kCdStripNormal = 737;
constexpr int kCdStripCurrent = 738;
constexpr int kMdStripNormal = 739;
constexpr int kMdStripCurrent = 740;
constexpr int kMdStripMark = 741;

// The tip of the row of kind 4.
constexpr COLORREF kTipText = 0xCCCCCC;
// The slot of kind 4's own tip; the name tips get their slots through nametips::IndexOf, which is
// given this number too.
constexpr int kTipIndex = 1;

// Gives a position in kIcons, not a bitmap id; -1 for a kind without an entry.
int IconIndex(int kind) {
    for (int i = 0; i < kIconCount; ++i) {
        if (kIcons[i].kind == kind) {
            return i;
        }
    }
    return -1;
}

// The tree parts are the program's, shared with the other source lists.
void DrawPlain(Dc* dc, int bitmapId, int x, int y) {
    listicons::DrawPart(dc, bitmapId, x, y);
}

// The changers whose discs turn while they load.
bool IsChangerKind(int kind) {
    return kind == CComponentPane::kKindCd || kind == CComponentPane::kKindMd;
}

}  // namespace

// The row is a display row, which scrolling and folding separate from the item number;
// FindItemByRow converts it, and item - 1 indexes m_rows. Only the left and top of rect place the
// row: its width comes from m_offset and its height is fixed at 16.
void CComponentList::DrawRow(int row, Dc* dc, const RECT* rect) {
    if (dc == nullptr || rect == nullptr || IsRectEmpty(*rect)) {
        return;
    }
    const int x = rect->left;
    const int y = rect->top;
    const int right = x + 59 + m_offset;
    const RECT fill{x, y + 1, right, y + 16};
    const int item = FindItemByRow(row);
    const int index = item - 1;
    // Display rows past the last item are painted blank, which wipes what stood there before.
    if (item == 0 || index >= static_cast<int>(m_rows.size())) {
        dc->FillSolidRect(fill, kNormalBack);
        return;
    }
    // A turning icon whose row scrolled away (or was folded) stops.
    if (m_animating) {
        // m_animationRow is an item number, so the item's present display row is looked up before
        // it is compared with the visible range. m_changingDisc stays set, which lets DrawRowIcon
        // start the icon again later.
        const ListItem* animated = GetItem(m_animationRow);
        int first = 0;
        int last = 0;
        GetVisibleRange(&first, &last);
        if (animated == nullptr || animated->row < first || animated->row > last) {
            EndChangeAnimation();
        }
    }
    // m_rowFlags runs parallel to m_rows and is indexed without a check of its own, so both must
    // keep the same length.
    const WORD flags = m_rowFlags[static_cast<size_t>(index)];
    // The current mark wins when both flag bits are set.
    const ListRowColour& colours = ListRowColours[(flags & kFlagCurrent)      ? kColoursCurrent
                                                  : (flags & kFlagTargetMark) ? kColoursMark
                                                                              : kColoursNormal];
    const COLORREF text = colours.text;
    dc->FillSolidRect(fill, colours.cell);

    const ListItem* it = GetItem(item);
    const int indent = kIndent * std::max(0, it->level - 1);
    RECT iconArea{x + indent, y + 1, x + indent + 22, y + 16};
    // With x = 0, m_offset = 0 and level 2, the icon area spans 7 to 29 and the text 28 to 59. At
    // level 3 the sum would be 66, so the row's right edge cuts it to 59.
    RECT textArea{x + indent + 21, y + 1, std::min(x + 52 + m_offset + indent, right), y + 16};
    const Row& r = m_rows[static_cast<size_t>(index)];
    const bool tree = IsDiscKind(r.kind) || r.kind == kKindTuner;
    // A component with rows under it shows its fold mark in place of an icon, and its text starts
    // 16 pixels from the mark instead of 21.
    if (tree && it->firstChild != 0) {
        DrawPlain(dc, it->expanded ? kExpandedMark : kCollapsedMark, iconArea.left, y);
        textArea.left = iconArea.left + kHeaderTextStep + 3;
    } else {
        // The connector sits one indent left of the icon, and its shape depends on whether a
        // sibling follows.
        if (tree && it->level > 1) {
            DrawPlain(dc, it->next != 0 ? kMoreChildren : kLastChild, iconArea.left - kIndent, y);
        }
        DrawRowIcon(dc, index, iconArea, it->level, flags);
    }

    // Font, background mode and text colour are put back at the end, because the caller goes on
    // using the same Dc. Without m_font the font already selected is used.
    Font* oldFont = m_font ? dc->SelectObject(m_font.get()) : nullptr;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(text);
    const RECT textRect{textArea.left, textArea.top + 2, textArea.right - 1, textArea.bottom + 2};
    int textTop = textRect.top;
    const bool cut = nametips::DrawName(dc, it->text, textRect, DT_LEFT | DT_TOP, &textTop);
    // A name too long for the column shows whole in a tip; the row of kind 4
    // has its own.
    if (r.kind != 4 && (cut || m_tips)) {
        int first = 0;
        int last = 0;
        GetVisibleRange(&first, &last);
        if (cut) {
            EnsureTipsWnd();
        }
        // The slot belongs to the line on screen, not to the item: with first = 5, row 7 passes 2,
        // whatever item is shown there.
        nametips::SetNameTip(m_tips.get(), nametips::IndexOf(row - first, kTipIndex), textRect,
                             textTop, right,
                             m_font ? m_font->CellMetrics().height : textRect.Height(), it->text,
                             cut);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    if (oldFont != nullptr) {
        dc->SelectObject(oldFont);
    }
    // Drawn last on purpose: the icon is 16 pixels high from y, and this separator line covers its
    // lowest pixel row.
    dc->FillSolidRect({x, y + 15, right, y + 16}, kNormalBack);
}

// The order of the cases matters: a loading slot turns even if it is reported empty, then an empty
// slot shows dots, and only then is a still icon chosen.
void CComponentList::DrawRowIcon(Dc* dc, int index, const RECT& iconArea, int level,
                                 WORD flags) {
    const Row& row = m_rows[static_cast<size_t>(index)];
    const RECT iconRect{iconArea.left + 3, iconArea.top - 1, iconArea.left + 3 + kIconSize,
                        iconArea.top - 1 + kIconSize};
    // The slot a changer loads turns, whatever it held before.
    if (row.kind == m_kind && IsChangerKind(row.kind) && SlotCountOf(row.kind) > 1 &&
        m_changingDisc != 0 && row.sub == m_changingDisc) {
        if (!m_animating) {
            StartChangeAnimation(index, iconRect, flags);
        } else {
            FollowChangeAnimation(index, iconRect);
        }
        return;
    }
    CComponent* component = IsDiscKind(row.kind) ? GetComponent(row.kind) : nullptr;
    // Without a component the slot cannot be asked, and the row falls through to its normal icon.
    if (IsDiscKind(row.kind) && row.sub > 0 && component != nullptr &&
        component->IsDiscPresent(row.sub) < 1) {
        // An empty slot: the dotted connector takes the icon's place.
        if (level > 1) {
            DrawPlain(dc, kDots, iconArea.left, iconArea.top - 1);
        }
        return;
    }
    const int icon = IconIndex(row.kind);
    if (icon < 0) {
        return;
    }
    bool current = false;
    if (row.kind == m_kind) {
        // Disc rows ask the component for its current disc instead of using the flag, so the icon
        // can differ from the row's colours while the two disagree.
        current = IsDiscKind(row.kind)
                      ? component != nullptr && row.sub == component->GetCurrentDisc()
                      : (flags & kFlagCurrent) != 0;
    }
    // The icons live as long as the program: every window's lists draw them.
    listicons::DrawIcon(dc, current ? kIcons[icon].current : kIcons[icon].normal, iconRect.left,
                        iconRect.top);
}

// ---------------------------------------------------------------------------
// The turning icon.

void CComponentList::StartChangeAnimation(int index, const RECT& iconRect, WORD flags) {
    const Row& row = m_rows[static_cast<size_t>(index)];
    int strip = kCdStripNormal;
    // Only the MD strips include one for the dubbing target's mark; a CD row with that mark turns
    // with the normal strip.
    if (row.kind == kKindMd) {
        strip = (flags & kFlagCurrent)      ? kMdStripCurrent
                : (flags & kFlagTargetMark) ? kMdStripMark
                                            : kMdStripNormal;
    } else if (flags & kFlagCurrent) {
        strip = kCdStripCurrent;
    }
    m_animation = std::make_unique<CFrameAnimation>();
    m_animation->Init(strip, {0, 0, kIconSize, kIconSize}, m_owner, kAnimationMs);
    m_animationSlot = m_animation->AddSlot(iconRect);
    m_animation->Start();
    m_animating = TRUE;
    // Stored as a 1-based item number, which stays valid when scrolling changes the display row.
    m_animationRow = index + 1;
    m_animationKind = row.kind;
    m_animationTopRow = m_topRow;
    m_animationMoved = FALSE;
    gui::SetCursor(gui::Cursor::System(IDC_WAIT));
    if (m_owner != nullptr) {
        // Each start sets the timer again, so the 30 seconds count from the latest start, not from
        // the beginning of the disc change.
        m_owner->SetTimer(kChangeTimer, kChangeTimeoutMs);
    }
}

// Called for each redraw of the loading row while the icon turns. It does nothing unless the list
// has scrolled, m_animationMoved is set or the slot is missing, so the running animation is not
// disturbed needlessly.
void CComponentList::FollowChangeAnimation(int index, const RECT& iconRect) {
    if (!m_animation || index + 1 != m_animationRow) {
        return;
    }
    if (m_topRow == m_animationTopRow && !m_animationMoved && m_animationSlot != -1) {
        return;
    }
    if (m_animationSlot == -1) {
        m_animationSlot = m_animation->AddSlot(iconRect);
    } else {
        m_animation->SetSlotRect(m_animationSlot, iconRect);
    }
    m_animationTopRow = m_topRow;
    m_animationMoved = FALSE;
}

void CComponentList::StopChangeAnimation() {
    EndChangeAnimation();
    // The next draw would start the icon again for a disc still marked as
    // changing.
    m_changingDisc = 0;
    RedrawRows();
}

// Returns early when nothing turns, so repeated calls neither reset the cursor nor touch the
// timer.
void CComponentList::EndChangeAnimation() {
    if (!m_animation && !m_animating) {
        return;
    }
    if (m_animation) {
        m_animation->Stop();
        m_animation.reset();
    }
    m_animating = FALSE;
    m_animationSlot = -1;
    m_animationRow = 0;
    m_animationKind = -1;
    m_animationMoved = FALSE;
    if (m_owner != nullptr) {
        m_owner->KillTimer(kChangeTimer);
    }
    gui::SetCursor(gui::Cursor::System(IDC_ARROW));
}

BOOL CComponentList::OnTimer(UINT_PTR id) {
    if (id == kChangeTimer) {
        // A tick that arrives after the icon has stopped is reported as not handled.
        if (!m_animating) {
            return FALSE;
        }
        StopChangeAnimation();
        return TRUE;
    }
    if (m_animation && id == m_animation->GetTimerId()) {
        m_animation->OnTimer(id);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The hover tip.

bool CComponentList::EnsureTipsWnd() {
    if (m_tips) {
        return true;
    }
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return false;
    }
    m_tips = std::make_unique<CTipsWnd>();
    if (!m_tips->Create(m_owner)) {
        // Dropping the failed window keeps the rule that a set m_tips is a created window, and
        // lets a later call try again.
        m_tips.reset();
        return false;
    }
    m_tips->SetFont(m_font.get());
    m_tips->SetColors(kTipText, kNormalBack);
    return true;
}

void CComponentList::CreateTips() {
    const int row = FindRowByKind(4);
    if (row == 0 || !EnsureTipsWnd()) {
        return;
    }
    std::string name;
    GetFunctionName(4, name);
    RECT rect{};
    // A display row of 0 means that the item is not shown; the tip then gets an empty rectangle.
    if (const ListItem* item = GetItem(row); item != nullptr && item->row != 0) {
        GetRowRect(item->row, &rect);
        OffsetRect(&rect, 19, 1);
    }
    m_tips->SetTip(kTipIndex, rect, name);
}

void CComponentList::UpdateTipRect() {
    if (!m_tips) {
        return;
    }
    // Looked up afresh, since scrolling or folding may have moved the row; if it is not shown, an
    // empty rectangle replaces the old one.
    const int row = FindRowByKind(4);
    RECT rect{};
    if (const ListItem* item = GetItem(row); item != nullptr && item->row != 0) {
        GetRowRect(item->row, &rect);
        OffsetRect(&rect, 19, 1);
    }
    m_tips->SetTipRect(kTipIndex, rect.left, rect.top, rect.right, rect.bottom);
}

void CComponentList::BeginDraw() {
    UpdateTipRect();
    // The rows drawn next set their names' tips again.
    nametips::ClearNameTips(m_tips.get(), kTipIndex);
}

void CComponentList::OnMouseMove(UINT, int x, int y) {
    if (m_tips) {
        m_tips->TrackHover({x, y});
    }
}
