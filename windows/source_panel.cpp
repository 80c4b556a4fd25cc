/*
 * Draws the source column and passes mouse and hints on to its parts. There is one list for each
 * of three view modes, and m_activeList points at the one in use; SwitchViewMode and
 * ShowActivePane move that pointer together with the scroll bars. Layout has to run before drawing
 * and hit tests, which work on its rectangles. A tab click sends a kCodeViewMode hint to the
 * window instead of switching, and OnComponentEvent makes the change when the hint reaches it.
 * SelectSource rebinds jacket and lists to another kind, and SetRepeatButtonState keeps the
 * arrow's picture and state together.
 */
#include "windows/source_panel.h"

#include <QPointer>

#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/menu.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/disc_win.h"
#include "windows/file_media_tree.h"
#include "windows/jacket_view.h"
#include "windows/media_list_pane.h"

namespace {

using R = ImageSetRow;

// The panel keeps its jacket view as a pane; it is always a CJacketView.
CJacketView* AsJacketView(const std::unique_ptr<CComponentPane>& pane) {
    return static_cast<CJacketView*>(pane.get());
}

// A row holds a picture number, the edges it is held to and how it repeats: 447 is held to the top
// and right and tiled downwards.
constexpr ImageSetRow kFrameRows[8] = {
    {447, R::kTop, R::kRight, R::kTileDown},     {492, R::kTop, R::kLeft, R::kTileDown},
    {453, R::kTop, R::kLeft, R::kTileAcross},    {491, R::kBottom, R::kLeft, R::kTileAcross},
    {448, R::kTop, R::kRight, R::kOnce},         {493, R::kTop, R::kLeft, R::kOnce},
    {752, R::kBottom, R::kRight, R::kOnce},      {753, R::kBottom, R::kLeft, R::kOnce},
};
constexpr ImageSetRow kShadowRows[5] = {
    {450, R::kTop, R::kRight, R::kTileDown},  {449, R::kBottom, R::kLeft, R::kTileAcross},
    {809, R::kTop, R::kRight, R::kOnce},      {806, R::kBottom, R::kLeft, R::kOnce},
    {451, R::kBottom, R::kRight, R::kOnce},
};
constexpr ImageSetRow kTitleRows[8] = {
    {464, R::kTop, R::kLeft, R::kTileAcross}, {461, R::kTop, R::kRight, R::kTileDown},
    {458, R::kTop, R::kLeft, R::kTileDown},   {457, R::kBottom, R::kLeft, R::kTileAcross},
    {463, R::kTop, R::kRight, R::kOnce},      {462, R::kBottom, R::kRight, R::kOnce},
    {460, R::kTop, R::kLeft, R::kOnce},       {459, R::kBottom, R::kLeft, R::kOnce},
};
constexpr ImageSetRow kSeparatorRows[3] = {
    {454, R::kTop, R::kLeft, R::kTileAcross},
    {456, R::kTop, R::kRight, R::kOnce},
    {455, R::kTop, R::kLeft, R::kOnce},
};
constexpr ImageSetRow kCaptionRows[1] = {{486, R::kTop, R::kLeft, R::kOnce}};
constexpr ImageSetRow kArrowRows[1] = {{570, R::kTop, R::kLeft, R::kOnce}};
constexpr ImageSetRow kTargetArrowRows[1] = {{587, R::kTop, R::kLeft, R::kOnce}};
constexpr ImageSetRow kListFrameRows[4] = {
    {810, R::kTop, R::kRight, R::kTileDown},
    {810, R::kBottom, R::kLeft, R::kTileAcross},
    {817, R::kTop, R::kLeft, R::kTileAcross},
    {817, R::kTop, R::kLeft, R::kTileDown},
};
// Cell 2i is tab i unselected, 2i + 1 selected.
constexpr ImageSetRow kTabRows[6] = {
    {819, R::kTop, R::kLeft, R::kOnce}, {822, R::kTop, R::kLeft, R::kOnce},
    {820, R::kTop, R::kLeft, R::kOnce}, {823, R::kTop, R::kLeft, R::kOnce},
    {818, R::kTop, R::kLeft, R::kOnce}, {821, R::kTop, R::kLeft, R::kOnce},
};

// The arrow's pictures.
constexpr int kArrowNormal = 570;
constexpr int kArrowHover = 623;
constexpr int kArrowPressed = 624;
constexpr int kArrowDisabled = 631;

// The column's fixed heights (client coordinates).
constexpr int kColumnTop = 24;
constexpr int kTabWidth = 16;
constexpr int kTabHeights[CSourcePanel::kTabCount] = {44, 44, 72};
constexpr COLORREF kLabelText = 0xFFFFFF;

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// kNoKind is the answer without a document or system unit, so a comparison with a real kind fails.
int CurrentFunction() {
    COrvalisDoc* doc = Document();
    int current = CComponentPane::kNoKind;
    if (doc != nullptr && doc->GetSystemUnit() != nullptr) {
        doc->GetSystemUnit()->GetCurrentFunction(current);
    }
    return current;
}

// The kinds that have a repeat mode. The label, its menu, its tool tip and the jacket's select-all
// click all ask here.
bool IsRepeatKind(int kind) {
    return kind == CComponentPane::kKindCd || kind == CComponentPane::kKindMd ||
           kind == CComponentPane::kKindPcCd || kind == CComponentPane::kKindFiles;
}

// Gives the small arrow a margin for the pointer: by 1, an edge pair of 10 and 22 becomes 9 and
// 23.
RECT Grown(const RECT& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Compares the items' texts exactly and returns null when none matches. The result is part of menu
// and must not be used after that is destroyed.
Menu* SubMenuNamed(Menu& menu, const char* name) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION) == name) {
            return menu.GetSubMenu(i);
        }
    }
    return nullptr;
}

}  // namespace

CSourcePanel::CSourcePanel(int kind, Wnd* owner, int flags) : CComponentPane(kind, owner, flags) {
    m_labelFont.CreateFont(12, 400, false, false, "Arial");
    CreatePanes();
}

CSourcePanel::~CSourcePanel() {
    // m_activeList owns nothing and points into one of the lists, so it is cleared first. The
    // jacket goes before the lists because it was handed pointers to the tree and the media list.
    m_activeList = nullptr;
    m_jacket.reset();
    m_componentList.reset();
    m_fileTree.reset();
    m_mediaList.reset();
    for (CSkinImageSet* set : {&m_frameSet, &m_shadowSet, &m_titleSet, &m_separatorSet,
                               &m_captionSet, &m_arrowSet, &m_listFrameSet, &m_tabSet}) {
        set->FreeBitmaps();
    }
}

bool CSourcePanel::IsSource() const {
    return IsSourceSide() != FALSE;
}

bool CSourcePanel::IsTarget() const {
    return (m_flags & kDubbingTarget) != 0;
}

// ---------------------------------------------------------------------------
// The jacket view.

void CSourcePanel::CreateJacketView() {
    if (!m_jacket) {
        m_jacket = std::make_unique<CJacketView>(m_kind, m_owner, m_flags);
    }
}

void CSourcePanel::PlaceJacket() {
    if (m_jacket) {
        AsJacketView(m_jacket)->SetFrame(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    }
}

void CSourcePanel::DrawJacket(Dc* dc) {
    if (m_jacket) {
        m_jacket->Draw(dc);
    }
}

void CSourcePanel::RedrawJacket() {
    if (m_jacket) {
        m_jacket->Redraw();
    }
}

BOOL CSourcePanel::JacketHit(POINT clientPt) const {
    return m_jacket && AsJacketView(m_jacket)->HitPicture(clientPt) ? TRUE : FALSE;
}

void CSourcePanel::ShowJacketMenu(POINT screenPt) {
    if (m_jacket) {
        AsJacketView(m_jacket)->ShowContextMenu(m_owner, screenPt.x, screenPt.y);
    }
}

void CSourcePanel::SetJacketKind(int kind) {
    if (m_jacket) {
        AsJacketView(m_jacket)->SetKind(kind);
    }
}

// ---------------------------------------------------------------------------
// Creation and layout.

void CSourcePanel::LoadSkin() {
    // The last argument repeats the length of the row table and has to change with it.
    m_frameSet.Load(m_owner, m_frameCells, kFrameRows, 8);
    m_shadowSet.Load(m_owner, m_shadowCells, kShadowRows, 5);
    m_titleSet.Load(m_owner, m_titleCells, kTitleRows, 8);
    m_separatorSet.Load(m_owner, m_separatorCells, kSeparatorRows, 3);
    m_captionSet.Load(m_owner, m_captionCells, kCaptionRows, 1);
    // The target side never draws the arrow.
    m_arrowSet.Load(m_owner, m_arrowCells, IsTarget() ? kTargetArrowRows : kArrowRows, 1);
    m_listFrameSet.Load(m_owner, m_listFrameCells, kListFrameRows, 4);
    m_tabSet.Load(m_owner, m_tabCells, kTabRows, 6);
}

void CSourcePanel::CreatePanes() {
    CreateJacketView();
    // The panel's own view mode bits are taken out and each list gets one bit of its own. A list's
    // flags thus equal the panel's when its mode is the chosen one, which Layout tests.
    const int others = m_flags & ~kViewModeBits;
    if (!m_componentList) {
        m_componentList = std::make_unique<CComponentList>(m_kind, m_owner, others | 4);
    }
    if (!m_fileTree) {
        m_fileTree = std::make_unique<CFileMediaTree>(m_kind, m_owner, others | 2);
    }
    if (!m_mediaList) {
        m_mediaList = std::make_unique<CMediaListPane>(m_kind, m_owner, others | 1);
    }
    LoadSkin();
    m_componentList->Create();
    m_fileTree->Create();
    static_cast<CMediaListPane*>(m_mediaList.get())->Create(CMediaListPane::kStyleLibrary);
    for (CItemPane* list :
         {static_cast<CItemPane*>(m_componentList.get()), m_fileTree.get(), m_mediaList.get()}) {
        list->SetPaneOption(m_offset);
    }
    const int mode = GetViewMode();
    // The lists share one place in the column, so the scroll bars of those not shown are hidden.
    for (int i = 0; i < kTabCount; ++i) {
        CItemPane* list = ListOfMode(i);
        if (list != nullptr && i != mode) {
            list->ShowScrollBar(SW_HIDE);
        }
    }
    m_activeList = ListOfMode(mode);
    // Done last: the jacket was made before the lists existed.
    if (m_jacket) {
        AsJacketView(m_jacket)->SetSourceLists(m_fileTree.get(), m_mediaList.get());
    }
}

// The mode is also the tab index. A mode outside 0 to 2 gives null, which callers must expect.
CItemPane* CSourcePanel::ListOfMode(int mode) const {
    switch (mode) {
        case 0:
            return m_componentList.get();
        case 1:
            return m_fileTree.get();
        case 2:
            return m_mediaList.get();
        default:
            return nullptr;
    }
}

// Places the column from its left and bottom edges; the other two arguments are unused. With
// bottom 400 the column ends at 370, its shadow at 376, the separator spans 325 to 333 and the
// lists 103 to 323.
void CSourcePanel::Layout(int left, int, int, int bottom) {
    const int l = left;
    const int b = bottom;
    const int w = kColumnWidth + m_offset;
    m_rect = {l, kColumnTop, l + w, b - 30};
    m_shadow = {l, kColumnTop, l + w + 4, b - 24};
    m_titleBasis = {l + 3, 7, l + w - 4, 28};
    m_titleBox = {l + 3, 82, l + w - 4, 100};
    m_separator = {l + 3, b - 75, l + w - 4, b - 67};
    m_repeatLabel = {l + 8, b - 47, l + w - 21, b - 35};
    m_repeatArrow = {l + w - 19, b - 47, l + w - 7, b - 33};
    const RECT list{l + 27, 103, l + w - 11, b - 77};
    for (int i = 0; i < kTabCount; ++i) {
        // The hidden lists get the same rectangle, so a later switch needs no new layout. The last
        // argument is TRUE for the list whose flags match the panel's.
        if (CItemPane* pane = ListOfMode(i)) {
            pane->SetListRect(list.left, list.top, list.right, list.bottom,
                              pane->GetFlags() == m_flags ? TRUE : FALSE);
        }
    }
    // The frame follows the rectangle the list reports, not the one it was given, so it still fits
    // if the list adjusts its size.
    const RECT active = m_activeList != nullptr ? m_activeList->GetPaneRect() : list;
    m_listFrame = {active.left - 4, active.top - 3, active.right + 5, active.bottom + 2};
    int top = m_listFrame.top;
    // The tabs stack downwards along the frame's left side, one pixel apart. From a frame top of
    // 100 they span 100 to 144, 145 to 189 and 190 to 262.
    for (int i = 0; i < kTabCount; ++i) {
        m_tabs[i] = {m_listFrame.left - kTabWidth, top, m_listFrame.left, top + kTabHeights[i]};
        top = m_tabs[i].bottom + 1;
    }
    // The jacket is given m_rect, so it comes after that is set.
    PlaceJacket();
}

// Passes the offset to the lists at once; the panel's own rectangles take it up at the next
// Layout.
void CSourcePanel::SetPaneOption(int offset) {
    m_offset = offset;
    for (int i = 0; i < kTabCount; ++i) {
        if (CItemPane* list = ListOfMode(i)) {
            list->SetPaneOption(offset);
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing.

BOOL CSourcePanel::HasTab(int tab) const {
    if (tab < 0 || tab >= kTabCount) {
        return FALSE;
    }
    // Outside the dubbing window all three tabs exist. Inside it the target side has tab 0 alone
    // and the source side tabs 0 and 1, so the media list has no tab there.
    if ((m_flags & kDubbingWindow) == 0) {
        return TRUE;
    }
    if (IsTarget()) {
        return tab == 0 ? TRUE : FALSE;
    }
    return tab < 2 ? TRUE : FALSE;
}

bool CSourcePanel::HasRepeatLabel() const {
    return IsRepeatKind(m_kind) && IsSource() && GetViewMode() != 2;
}

const char* CSourcePanel::RepeatText(int mode) {
    // Two bits count, so 6 reads as 2 and gives "Repeat 1". The value 3 gives dashes, and
    // ShowRepeatMenu checks no item for it.
    switch (mode & 3) {
        case 0:
            return "Repeat OFF";
        case 1:
            return "Repeat";
        case 2:
            return "Repeat 1";
        default:
            return "----------";
    }
}

void CSourcePanel::Draw(Dc* dc) {
    if (dc == nullptr || IsRectEmpty(m_rect)) {
        return;
    }
    // Painting runs from back to front. A fill covers what was there before, so the frame pieces
    // follow their backgrounds and the list's rows follow the list frame.
    dc->FillSolidRect(m_rect, kColumnColour);
    m_frameSet.Draw(dc, m_rect, -1, 0);
    m_shadowSet.Draw(dc, m_shadow, -1, 0);
    dc->FillSolidRect(m_titleBox, kTitleBoxColour);
    m_titleSet.Draw(dc, m_titleBox, -1, 0);
    m_separatorSet.Draw(dc, m_separator, -1, 0);
    // The caption sits 7 pixels in from the box's left and 7 above its bottom.
    const int captionHeight = m_captionSet.GetCellExtent(0, 1);
    const RECT caption{m_titleBox.left + 7, m_titleBox.bottom - 7 - captionHeight,
                       m_titleBox.right, m_titleBox.bottom - 7};
    m_captionSet.Draw(dc, caption, 0, 1);
    DrawListFrame(dc);
    DrawJacket(dc);
    if (m_activeList != nullptr) {
        m_activeList->Draw(dc);
    }
    if (IsRepeatKind(m_kind)) {
        DrawRepeatLabel(dc);
    }
    DrawTabs(dc);
}

void CSourcePanel::DrawListFrame(Dc* dc) {
    // The list fills its own frame because its background differs from the column's; without a
    // list the column colour takes its place.
    if (m_activeList != nullptr) {
        m_activeList->DrawFrame(dc, m_listFrame);
    } else {
        dc->FillSolidRect(m_listFrame, kColumnColour);
    }
    m_listFrameSet.Draw(dc, m_listFrame, -1, 0);
}

void CSourcePanel::DrawTabs(Dc* dc) {
    const int mode = GetViewMode();
    for (int i = 0; i < kTabCount; ++i) {
        if (!HasTab(i)) {
            continue;
        }
        if (i == mode) {
            m_tabSet.Draw(dc, m_tabs[i], 2 * i + 1, 1);
        } else {
            // A tab not shown is drawn one pixel right and down on a copy, so m_tabs, which clicks
            // are tested against, stays put.
            RECT at = m_tabs[i];
            OffsetRect(&at, 1, 1);
            m_tabSet.Draw(dc, at, 2 * i, 1);
        }
    }
}

void CSourcePanel::DrawRepeatLabel(Dc* dc) {
    // The place is cleared, not just skipped, so that an earlier label and arrow vanish when the
    // view or kind changes without a full repaint.
    if (!HasRepeatLabel()) {
        dc->FillSolidRect(m_repeatLabel, kColumnColour);
        dc->FillSolidRect(m_repeatArrow, kColumnColour);
        return;
    }
    dc->FillSolidRect(m_repeatLabel, kColumnColour);
    m_arrowSet.Draw(dc, m_repeatArrow, -1, 0);
    const int mode = m_component != nullptr ? m_component->GetPlayModeBits02() : 0;
    // The context belongs to the caller, who goes on painting with it, so font, colours and mode
    // are put back afterwards.
    Font* old = dc->SelectObject(&m_labelFont);
    const COLORREF oldText = dc->SetTextColor(kLabelText);
    const COLORREF oldBack = dc->SetBkColor(kColumnColour);
    const int oldMode = dc->SetBkMode(OPAQUE);
    RECT text{m_repeatLabel.left + 1, m_repeatLabel.top + 1, m_repeatLabel.right - 1,
              m_repeatLabel.bottom - 1};
    dc->DrawText(RepeatText(mode), &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    if (old != nullptr) {
        dc->SelectObject(old);
    }
}

void CSourcePanel::RedrawRepeatLabel() {
    // This paints directly, not through Draw, and so needs an existing window.
    if (m_owner == nullptr || !m_owner->GetSafeHwnd() || !IsRepeatKind(m_kind)) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    DrawRepeatLabel(dc);
    m_owner->ReleaseDC(dc);
}

void CSourcePanel::RedrawListFrameAndTabs(bool frame) {
    if (m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    // DrawFrame may fill the whole list area, as the media list's does. After a call with frame
    // set, the rows have to be painted again.
    if (frame && m_activeList != nullptr) {
        m_activeList->DrawFrame(dc, m_listFrame);
    }
    m_listFrameSet.Draw(dc, m_listFrame, -1, 0);
    DrawTabs(dc);
    m_owner->ReleaseDC(dc);
}

void CSourcePanel::RedrawActiveRows() {
    if (m_activeList == nullptr || m_owner == nullptr || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    m_activeList->DrawRows(dc);
    m_owner->ReleaseDC(dc);
}

// ---------------------------------------------------------------------------
// The mouse.

int CSourcePanel::RegistrationState() const {
    // Without a document or registration object this is 0, the same as no registration under way.
    COrvalisDoc* doc = Document();
    CRecRegistration* registration = doc != nullptr ? doc->GetRecRegistration() : nullptr;
    return registration != nullptr ? registration->GetState() : 0;
}

int CSourcePanel::WindowViewMode() const {
    // The window's mode comes first; the panel's own serves when the owner is another kind of
    // window.
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    return view != nullptr ? view->GetViewMode() : GetViewMode();
}

void CSourcePanel::OnLButtonDown(UINT flags, POINT pt) {
    // QPointer turns null when the window is destroyed. The panel goes with its window, so after a
    // call that may run messages this local is the one thing left to ask.
    QPointer<Wnd> owner(m_owner);
    if (IsSource()) {
        const bool dubbing = (m_flags & kDubbingWindow) != 0;
        const int current = WindowViewMode();
        for (int i = 0; i < kTabCount; ++i) {
            CItemPane* list = ListOfMode(i);
            // Skips tabs that can't be switched to: an empty list, the mode already shown, a tab
            // this side lacks, and the media list in the dubbing window.
            if ((dubbing && i == 2) || list == nullptr || list->GetCount() == 0 || i == current ||
                !HasTab(i) || !PtInRect(m_tabs[i], pt)) {
                continue;
            }
            // A tab click during a registration is dropped altogether.
            if (RegistrationState() != 0) {
                return;
            }
            CUpdateHint hint;
            hint.target = CUpdateHint::kSystem;
            hint.code = kCodeViewMode;
            hint.value = i;
            hint.extra[0] = 1;
            // The window receives the hint, so its other panes can change along with this one. The
            // return follows at once, since handling it may rebuild the panel.
            if (auto* view = dynamic_cast<CDocView*>(m_owner)) {
                view->OnUpdate(nullptr, 1, &hint);
            }
            return;
        }
    }
    // The press isn't used up here: it still goes on to the active list below.
    if (JacketHit(pt) && IsRepeatKind(m_kind)) {
        // The picture selects every track of the shown track list.
        if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
            CDiscPanel* display = view->GetDisplayPanel();
            if (display != nullptr && display->GetListMode() == CDiscPanel::kTrackList) {
                if (CTrackListPane* tracks = display->GetTrackList()) {
                    tracks->SetSelection(0, 1);
                }
            }
        }
    }
    if (m_activeList != nullptr) {
        m_activeList->OnLButtonDown(flags, pt.x, pt.y);
        // The list's click may have waited for a unit while the window
        // rebuilt itself or went.
        if (!owner) {
            return;
        }
    }
    // A press while the arrow still counts as pressed releases it and opens no second menu.
    if (m_repeatState == 2) {
        SetRepeatButtonState(0);
        return;
    }
    if (PtInRect(Grown(m_repeatArrow, 1), pt) && !m_repeatDisabled && HasRepeatLabel()) {
        // Set before the menu opens, so the pressed picture shows while it is up. The menu runs
        // messages of its own, so the owner is asked again before the state goes back to 0.
        SetRepeatButtonState(2);
        ShowRepeatMenu();
        if (owner) {
            SetRepeatButtonState(0);
        }
    }
}

void CSourcePanel::ShowRepeatMenu() {
    if (m_kind == kKindTuner || !IsRepeatKind(m_kind) || !IsSource() || m_owner == nullptr) {
        return;
    }
    if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
        CDiscPanel* display = view->GetDisplayPanel();
        // No menu while the display panel is in view mode 2, whose discs come from the stored
        // databases.
        if (display != nullptr && display->GetViewMode() == 2) {
            return;
        }
    }
    // The CD changer's repeat mode is offered when the changer is the unit's current function.
    if (m_kind == kKindCd && CurrentFunction() != kKindCd) {
        return;
    }
    Menu menu;
    if (!menu.LoadMenu(kRepeatMenu)) {
        return;
    }
    if (Menu* popup = SubMenuNamed(menu, "RepeatMode")) {
        const int mode = m_component != nullptr ? m_component->GetPlayModeBits02() & 3 : 0;
        static constexpr UINT kItems[3] = {kCmdRepeatOff, kCmdRepeat, kCmdRepeatOne};
        // kItems has three entries, so the mode value 3 must not index it and leaves the menu
        // without a check mark.
        if (mode < 3) {
            popup->CheckMenuItem(kItems[mode], MF_BYCOMMAND | MF_CHECKED);
        }
        // The menu's right edge lines up with the arrow's, so it opens leftwards below it.
        POINT at{m_repeatArrow.right, m_repeatArrow.bottom};
        m_owner->ClientToScreen(&at);
        popup->TrackPopupMenu(TPM_RIGHTALIGN, at.x, at.y, m_owner);
    }
    menu.DestroyMenu();
}

// Loads the picture into the arrow's single cell, together with its rectangle and number. The
// screen changes when the label is next drawn.
void CSourcePanel::SetArrowBitmap(int bitmapId) {
    LoadBitmapWithSize(m_arrowCells[0].bitmap, &m_arrowCells[0].rect, bitmapId);
    m_arrowCells[0].bitmapId = bitmapId;
}

// States are 0 normal, 1 hover and 2 pressed, but the disabled conditions are looked at first and
// win over them. As they are tested anew at each call, calling with 0 also serves to bring the
// arrow up to date after a change of function or registration.
void CSourcePanel::SetRepeatButtonState(int state) {
    // A CD or PC CD that isn't the unit's current function has its arrow disabled.
    const bool idleFunction =
        (m_kind == kKindCd || m_kind == kKindPcCd) && CurrentFunction() != m_kind;
    const bool dubbingRun = (m_flags & kDubbingWindow) != 0 &&
                            (m_kind == kKindCd || m_kind == kKindPcCd || m_kind == kKindFiles) &&
                            RegistrationState() > 0;
    if (idleFunction || dubbingRun) {
        // Loads and paints on the change to disabled, not on repeated calls. The requested state
        // is kept all the same.
        if (!m_repeatDisabled) {
            SetArrowBitmap(kArrowDisabled);
            m_repeatDisabled = TRUE;
            RedrawRepeatLabel();
        }
        m_repeatState = state;
        return;
    }
    static constexpr int kPictures[3] = {kArrowNormal, kArrowHover, kArrowPressed};
    if (state >= 0 && state <= 2) {
        m_repeatState = state;
        SetArrowBitmap(kPictures[state]);
        m_repeatDisabled = FALSE;
        RedrawRepeatLabel();
        return;
    }
    m_repeatDisabled = FALSE;
}

void CSourcePanel::OnMouseMove(UINT flags, POINT pt) {
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    const bool busy = view != nullptr && view->IsListBusy();
    if (!m_repeatDisabled && !busy) {
        const bool over = PtInRect(Grown(m_repeatArrow, 1), pt);
        // Comparing with the present state repaints the arrow when the pointer enters or leaves,
        // not at each move across it.
        if (over && m_repeatState != 1) {
            SetRepeatButtonState(1);
        } else if (!over && m_repeatState != 0) {
            SetRepeatButtonState(0);
        }
    }
    // The File Media tree's moves are a drag's hover, which the window
    // hands it itself.
    if (m_activeList != nullptr && m_activeList != m_fileTree.get()) {
        m_activeList->OnMouseMove(flags, pt.x, pt.y);
    } else if (m_activeList != nullptr && !busy) {
        // Its names' tips follow the pointer all the same.
        if (auto* tree = dynamic_cast<CSourceTreePane*>(m_fileTree.get())) {
            tree->TrackNameTips(pt);
        }
    }
}

BOOL CSourcePanel::HitTest(POINT screenPt) const {
    if (m_owner == nullptr) {
        return FALSE;
    }
    // screenPt is a copy, so the caller keeps its screen coordinates.
    m_owner->ScreenToClient(&screenPt);
    return PtInRect(m_rect, screenPt) ? TRUE : FALSE;
}

BOOL CSourcePanel::HitJacket(POINT screenPt) const {
    if (m_owner == nullptr) {
        return FALSE;
    }
    m_owner->ScreenToClient(&screenPt);
    return JacketHit(screenPt);
}

void CSourcePanel::OnJacketContextMenu(POINT screenPt) {
    // The point stays in screen coordinates for the menu; HitJacket converts its own copy. View
    // mode 2 has no jacket menu.
    if (HitJacket(screenPt) && GetViewMode() != 2) {
        ShowJacketMenu(screenPt);
    }
}

BOOL CSourcePanel::OnTimer(UINT_PTR id) {
    // The component list gets the timer even while another list is shown.
    return m_componentList != nullptr && m_componentList->OnTimer(id) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Hints.

void CSourcePanel::SwitchViewMode(int mode) {
    // Kept before the mode changes, because its scroll bar lies where the new list's will appear
    // and has to be hidden first.
    CItemPane* old = m_activeList;
    SetViewMode(mode);
    if (old != nullptr) {
        old->ShowScrollBar(SW_HIDE);
    }
    m_activeList = ListOfMode(GetViewMode());
    if (m_activeList != nullptr) {
        m_activeList->ShowScrollBar(SW_SHOWNA);
    }
    if (m_jacket) {
        // The jacket learns the mode before anything is repainted, since its picture source
        // depends on the view.
        m_jacket->SetViewMode(GetViewMode());
    }
    RedrawListFrameAndTabs(true);
}

void CSourcePanel::OnComponentEvent(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    // Hints come with lHint 1, as the tab click sends them; another value is ignored.
    if (hint == nullptr || lHint != 1) {
        return;
    }
    // Reaches the active list alone; the two hidden ones get nothing from here.
    auto listUpdate = [&] {
        if (m_activeList != nullptr) {
            m_activeList->OnUpdateHint(sender, lHint, hint);
        }
    };
    const int code = hint->code;
    switch (code) {
        case 19:
            return;
        case 1:
            // Most play states can at most change the repeat text. Value 19 also has the arrow's
            // disabled state worked out anew.
            if (hint->value != 19) {
                RedrawRepeatLabel();
                return;
            }
            SetRepeatButtonState(0);
            listUpdate();
            return;
        case 15:
        case 20:
        case 25:
            SetRepeatButtonState(0);
            listUpdate();
            return;
        case 3:
        case 4:
        case 10:
            if (code == 10) {
                SetRepeatButtonState(0);
            }
            RedrawRepeatLabel();
            listUpdate();
            return;
        case 6:
        case 7:
        case 21:
            // The list takes the hint before the jacket is repainted, because the jacket was given
            // the lists to look its disc up in.
            listUpdate();
            RedrawJacket();
            RedrawActiveRows();
            return;
        case 14:
        case 22:
            RedrawJacket();
            // In view mode 2 the background isn't filled, which would wipe the media list's rows.
            RedrawListFrameAndTabs(GetViewMode() != 2);
            RedrawRepeatLabel();
            listUpdate();
            return;
        case 16:
            // The jacket is repainted here when the current disc has no tracks, so no picture of
            // an earlier disc stays.
            if (IsRepeatKind(m_kind) && m_component != nullptr &&
                m_component->GetTrackCount(m_component->GetCurrentDisc()) < 1) {
                RedrawJacket();
            }
            return;
        case kCodeViewMode:
            // Switching first makes the same hint reach the list that has just become active.
            SwitchViewMode(hint->value);
            listUpdate();
            return;
        case 101:
        case 102:
        case 103:
            listUpdate();
            // The media list's selection decides the jacket in view mode 2; in the other modes
            // these hints leave the picture alone.
            if (GetViewMode() == 2) {
                RedrawJacket();
            }
            return;
        default:
            // What remains splits by range: code 8 goes to the list, while code 30 just repaints
            // the label.
            if (code >= 2 && code <= 25) {
                listUpdate();
            } else {
                RedrawRepeatLabel();
            }
            return;
    }
}

// ---------------------------------------------------------------------------
// Binding.

void CSourcePanel::UpdateRepeatTool() {
    auto* view = dynamic_cast<CDiscWin*>(m_owner);
    ToolTip* tips = view != nullptr ? view->GetToolTip() : nullptr;
    if (tips == nullptr) {
        return;
    }
    // The two sides have tools of their own. On the target side the dubbing target's kind decides,
    // not m_kind. The tool takes the arrow's rectangle from the last Layout.
    const UINT id = IsTarget() ? kTipTargetRepeat : kTipRepeat;
    const int kind = IsTarget() ? GetDubbingTargetKind() : m_kind;
    if (IsRepeatKind(kind)) {
        tips->AddTool(id, m_repeatArrow);
    } else {
        tips->DelTool(id);
    }
}

void CSourcePanel::SelectSource(int kind) {
    if (m_activeList != nullptr) {
        if (kind == 11 || kind == 12) {
            m_activeList->RefreshRows();
        }
        // The active list goes through its own SetKind, which may rebuild its rows.
        m_activeList->SetKind(kind);
    }
    SetJacketKind(kind);
    // m_kind changes here; UpdateRepeatTool and SetRepeatButtonState below read it and have to
    // come later.
    CComponentPane::SetKind(kind);
    UpdateRepeatTool();
    // The music-file deck takes the File Media tree's selected album.
    if (kind == kKindFiles) {
        COrvalisDoc* doc = Document();
        CAudioFileDeck* deck = doc != nullptr ? doc->GetAudioFileDeck() : nullptr;
        auto* tree = static_cast<CFileMediaTree*>(m_fileTree.get());
        // Three cases: without a tree the deck takes album 0; a selected album, 0 included, goes
        // to the deck; with none selected, deck, window and tree are all set to -1.
        if (deck != nullptr && tree == nullptr) {
            deck->SelectAlbum(0);
        } else if (deck != nullptr && tree->GetSelectedAlbum() >= 0) {
            deck->SelectAlbum(tree->GetSelectedAlbum());
        } else if (tree != nullptr) {
            QPointer<Wnd> owner(m_owner);
            if (deck != nullptr) {
                deck->SelectAlbum(-1);
            }
            if (auto* view = dynamic_cast<CDiscWin*>(m_owner)) {
                view->SetCurrentDisc(-1, TRUE);
            }
            // SetCurrentDisc may end with the window gone, and the tree with it, so the owner is
            // asked before the tree is used.
            if (!owner) {
                return;
            }
            tree->SetDisc(-1);
        }
    }
    // The component list takes the full change even while hidden; the test avoids doing it twice
    // when it is active.
    if (m_componentList && m_activeList != m_componentList.get()) {
        m_componentList->SetKind(kind);
    }
    for (CItemPane* list : {m_fileTree.get(), m_mediaList.get()}) {
        if (list != nullptr) {
            // The qualified call passes by the list's own override: these lists store the new kind
            // without rebuilding what they show.
            list->CComponentPane::SetKind(kind);
        }
    }
    // Brings the arrow in line with the new kind, including whether it is disabled.
    if (IsRepeatKind(kind)) {
        SetRepeatButtonState(0);
    }
}

CItemPane* CSourcePanel::ShowActivePane() {
    // Brings m_activeList in line with the present view mode. Unlike SwitchViewMode it neither
    // changes the mode nor paints. The result is null for a mode without a list.
    CItemPane* list = ListOfMode(GetViewMode());
    if (list != nullptr) {
        list->ShowScrollBar(SW_SHOWNA);
    }
    if (m_activeList != nullptr && m_activeList != list) {
        m_activeList->ShowScrollBar(SW_HIDE);
    }
    m_activeList = list;
    return list;
}

int CSourcePanel::GetMediaListSelection() const {
    const auto* media = static_cast<const CMediaListPane*>(m_mediaList.get());
    // 0 means there is no media list, -1 that the list has no current item; neither is a media
    // kind.
    return media != nullptr ? media->GetSelectedMediaKind() : 0;
}

int CSourcePanel::GetMediaListValue() const {
    const auto* media = dynamic_cast<const CMediaListPane*>(m_mediaList.get());
    // The name mode counts while the media list is the one shown; otherwise the answer is 0.
    return media != nullptr && GetViewMode() == 2 ? media->GetNameMode() : 0;
}

BOOL CSourcePanel::IsListBusy() const {
    return FALSE;
}

int CSourcePanel::GetListKind() const {
    if (m_componentList) {
        const auto& rows = m_componentList->GetRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Row numbers start at 1 and the vector at 0, so rows[0] is asked for as row 1. When
            // no row is marked current, the panel's own kind is the answer.
            if (m_componentList->GetRowFlags(static_cast<int>(i) + 1) &
                CComponentList::kFlagCurrent) {
                return rows[i].kind;
            }
        }
    }
    return m_kind;
}
