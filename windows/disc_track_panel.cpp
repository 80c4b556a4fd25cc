// The Disc Library panel: its panes, the grey skin, the layout with the
// header bar moving below a shown disc's header, drawing, mouse and wheel
// routing, and the hints that switch the shown list and the database.
#include "windows/disc_track_panel.h"

#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/tool_tip.h"
#include "platform/gui/wnd.h"
#include "ui/item_pane.h"
#include "windows/db_item_pane.h"
#include "windows/disc_win.h"
#include "windows/list_header_pane.h"
#include "windows/media_caption_pane.h"
#include "windows/track_pane.h"

namespace {

using R = ImageSetRow;

// Four tiled rows for the sides come first, then four rows drawn once for the corners.
// LoadOuterFrame passes the count 8 by hand, so it must change with the table.
constexpr ImageSetRow kGreyOuterRows[8] = {
    {861, R::kTop, R::kRight, R::kTileDown},  {862, R::kTop, R::kLeft, R::kTileDown},
    {855, R::kTop, R::kLeft, R::kTileAcross}, {858, R::kBottom, R::kLeft, R::kTileAcross},
    {856, R::kTop, R::kRight, R::kOnce},      {857, R::kTop, R::kLeft, R::kOnce},
    {859, R::kBottom, R::kRight, R::kOnce},   {860, R::kBottom, R::kLeft, R::kOnce},
};
// Built like the outer frame, with tiled sides before single corners; LoadHeaderFrame passes its
// count of 8 separately.
constexpr ImageSetRow kGreyHeaderRows[8] = {
    {863, R::kTop, R::kLeft, R::kTileAcross}, {869, R::kTop, R::kRight, R::kTileDown},
    {870, R::kTop, R::kLeft, R::kTileDown},   {866, R::kBottom, R::kLeft, R::kTileAcross},
    {864, R::kTop, R::kRight, R::kOnce},      {867, R::kBottom, R::kRight, R::kOnce},
    {865, R::kTop, R::kLeft, R::kOnce},       {868, R::kBottom, R::kLeft, R::kOnce},
};
// Disc No., Disc Name, Display, Track, Track Name, Time.
constexpr ImageSetRow kGreyLabelRows[6] = {
    {878, R::kTop, R::kLeft, R::kOnce}, {879, R::kTop, R::kLeft, R::kOnce},
    {880, R::kTop, R::kLeft, R::kOnce}, {871, R::kTop, R::kLeft, R::kOnce},
    {872, R::kTop, R::kLeft, R::kOnce}, {873, R::kTop, R::kLeft, R::kOnce},
};
// The header bar's place without and with a shown disc header.
constexpr int kHeaderTop = 83;
// The upper place is 17 pixels high (83 to 100) and the lower one 20 (130 to 150). Moving the bar
// therefore changes its height too, and SetRect derives the track list's top from its bottom edge.
constexpr int kHeaderBottom = 100;
constexpr int kDiscHeaderTop = 130;
constexpr int kDiscHeaderBottom = 150;

// Paints through the owner's DC; nothing while the owner has no window.
template <typename F>
void PaintThrough(Wnd* owner, F paint) {
    if (owner == nullptr || !owner->GetSafeHwnd()) {
        return;
    }
    // The DC is released after paint returns. A return inside the passed lambda leaves only the
    // lambda, so an early exit there still gets to ReleaseDC.
    Dc* dc = owner->GetDC();
    paint(dc);
    owner->ReleaseDC(dc);
}

}  // namespace

// Loads the pictures only; the panes come later from CreatePanes. During construction the call
// runs this class's LoadBitmaps, so an override in a further derived class would not be used.
CDiscTrackPanel::CDiscTrackPanel(int kind, Wnd* owner, int flags, int mediaKind)
    : CDiscPanel(kind, owner, flags), CMediaBinding(mediaKind) {
    LoadBitmaps();
}

// Defined in this file because CListHeaderPane is a complete type here. The class header only
// forward-declares it, and unique_ptr cannot delete an incomplete type.
CDiscTrackPanel::~CDiscTrackPanel() {
    m_discHeader.reset();
}

// Both casts are checked, so a null owner, another kind of window or another kind of panel all
// give null.
CDiscTrackPanel* CDiscTrackPanel::Of(Wnd* owner) {
    auto* window = dynamic_cast<CDiscWin*>(owner);
    return window != nullptr ? dynamic_cast<CDiscTrackPanel*>(window->GetDisplayPanel()) : nullptr;
}

CTrackPane* CDiscTrackPanel::GetTrackPane() const {
    // The cast is unchecked and relies on CreatePanes storing a CTrackPane in the base's pointer.
    // The two getters below rest on the same rule for their panes.
    return static_cast<CTrackPane*>(m_trackList.get());
}

CDbItemPane* CDiscTrackPanel::GetDbItemPane() const {
    return static_cast<CDbItemPane*>(m_discList.get());
}

CMediaCaptionPane* CDiscTrackPanel::GetMediaCaption() const {
    return static_cast<CMediaCaptionPane*>(m_caption.get());
}

BOOL CDiscTrackPanel::IsCdOrMd() const {
    // Decides on the media kind, not on m_kind. It governs the name area, the button's hover state
    // and the time tip.
    return GetMediaKind() == kMediaCd || GetMediaKind() == kMediaMd ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Panes.

void CDiscTrackPanel::CreatePanes() {
    const int media = GetMediaKind();
    // Each pane is made only when it does not exist yet, so a repeated call keeps the panes and
    // their state.
    if (!m_trackList) {
        m_trackList = std::make_unique<CTrackPane>(m_kind, m_owner, m_flags, media);
        // Has to run before the mode is read below, because the database list and the caption take
        // their name mode from the track list.
        InitNameMode(m_flags);
    }
    const int mode = m_trackList->GetNameMode();
    if (!m_discList) {
        m_discList = std::make_unique<CDbItemPane>(m_kind, m_owner, m_flags, media);
        ApplyNameMode(m_discList.get(), mode);
    }
    if (!m_discHeader) {
        m_discHeader = std::make_unique<CListHeaderPane>(m_kind, m_owner, m_flags, media);
    }
    if (!m_caption) {
        m_caption = std::make_unique<CMediaCaptionPane>(m_kind, m_owner, m_flags, media);
    }
    m_trackList->Create();
    // For a PC CD the caption is held at the first name, whatever mode an already existing track
    // list has.
    ApplyCaptionNameMode(media == kMediaPcCd ? CListPane::kNameFirst : mode);
    m_discList->Create();
    // A stored mode of 0 means the window has none for these flags yet, so it takes over the track
    // list's mode. Any other stored mode is left as it is.
    if (auto* window = dynamic_cast<CDiscWin*>(m_owner);
        window != nullptr && window->GetNameMode(m_flags) == 0) {
        window->SetNameMode(m_trackList->GetNameMode());
    }
    // Comes last because ShowList needs both lists; with one of them absent it would leave no
    // active list.
    SelectActiveList();
}

// The flags argument is ignored: the start mode depends on the media kind alone, the first name
// for a PC CD and the second for the rest.
void CDiscTrackPanel::InitNameMode(int) {
    if (!m_trackList) {
        return;
    }
    ApplyNameMode(m_trackList.get(),
                  GetMediaKind() == kMediaPcCd ? CListPane::kNameFirst : CListPane::kNameSecond);
}

CListPane* CDiscTrackPanel::SelectActiveList() {
    CItemPane* source = GetSourceList();
    // Without a source list the record is -1, which ShowListFor answers with the database list.
    return ShowListFor(source != nullptr ? source->GetCurrentRecord() : -1);
}

CListPane* CDiscTrackPanel::ShowListFor(int record) {
    // The test for -1 comes first, so the database is not asked about a record that stands for no
    // selection.
    const bool items = record == -1 || IsFolderRecord(GetDatabase(), record) != FALSE;
    ShowList(items ? kDiscList : kTrackList);
    return m_activeList;
}

void CDiscTrackPanel::ShowList(int shown) {
    // Both lists must exist. Otherwise m_activeList becomes null, which is why OnMouseWheel tests
    // it, and m_shownList keeps its old value.
    if (!m_trackList || !m_discList) {
        m_activeList = nullptr;
        return;
    }
    const bool changed = shown != m_shownList;
    // Stored before the layout below, since ComputeArea and SetRect read it to place the header
    // bar and the caption.
    m_shownList = shown;
    m_activeList = shown == kDiscList ? static_cast<CListPane*>(m_discList.get())
                                      : static_cast<CListPane*>(m_trackList.get());
    // The header bar moves with the disc header.
    if (changed && !IsRectEmpty(m_rect)) {
        // The coordinates are passed by value, so SetRect can overwrite m_rect. An empty m_rect
        // means no layout has been done yet, and the first SetRect will then use the new
        // m_shownList.
        SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    }
    // Read after the layout, which may just have moved the pane.
    m_listRect = m_activeList->GetPaneRect();
    ShowListScrollBars();
}

// ---------------------------------------------------------------------------
// Areas and layout.

RECT CDiscTrackPanel::ComputeArea(int area) {
    switch (area) {
        case kAreaDisplay:
        case kAreaShadow:
            return CDiscPanel::ComputeArea(area);
        case kAreaHeader: {
            // The bar goes down only when there is a disc header to make room for and the tracks
            // are shown.
            const bool lower = m_discHeader && m_shownList == kTrackList;
            // The left edge follows the panel and the right edge the display, but top and bottom
            // are fixed values that do not move with m_rect.
            m_header = {m_rect.left + 116 + m_offset, lower ? kDiscHeaderTop : kHeaderTop,
                        m_display.right - 7, lower ? kDiscHeaderBottom : kHeaderBottom};
            return m_header;
        }
        default:
            // No list foot bar or upper bar in this panel.
            return {};
    }
}

void CDiscTrackPanel::SetRect(int left, int top, int right, int bottom) {
    m_rect = {left, top, right, bottom};
    // The results are dropped because the areas are kept in members. The display comes first, as
    // the header bar's right edge is taken from m_display.
    ComputeArea(kAreaDisplay);
    ComputeArea(kAreaShadow);
    ComputeArea(kAreaHeader);
    const RECT& d = m_display;
    const RECT& h = m_header;
    const int lowerTop = d.bottom - 24;
    m_lower = {h.left, lowerTop, h.right, lowerTop + h.Height()};
    // The tracks start one pixel under the header bar, at 101 with the bar in its upper place and
    // at 151 in its lower one. The database items start 20 pixels below the display's top wherever
    // the bar is.
    const RECT tracks{h.left + 5, h.bottom + 1, d.right - 10, d.bottom - 10};
    const RECT items{h.left + 5, d.top + 20, d.right - 10, d.bottom - 10};
    if (m_trackList) {
        m_trackList->SetListRect(tracks.left, tracks.top, tracks.right, tracks.bottom);
    }
    if (m_discList) {
        m_discList->SetListRect(items.left, items.top, items.right, items.bottom);
    }
    m_listRect = m_shownList == kDiscList ? items : tracks;
    if (m_discHeader) {
        // Ends 8 pixels above the header bar: with the bar at 130 the disc header reaches down to
        // 122.
        m_discHeader->SetRect(h.left + 5, d.top + 58, d.right - 10, h.top - 8);
        // With the tracks shown, the caption is a band 30 pixels high that ends 8 pixels above the
        // disc header. Otherwise it has the whole space down to 8 pixels above the header bar.
        m_captionRect = m_shownList == kTrackList
                            ? RECT{d.left + 5, d.top + 20, d.right - 10, d.top + 50}
                            : RECT{d.left + 5, d.top + 20, d.right - 10, h.top - 8};
    } else {
        m_captionRect = {d.left + 5, d.top + 20, d.right - 10, h.top - 8};
    }
    if (m_caption) {
        m_caption->SetRect(m_captionRect.left, m_captionRect.top, m_captionRect.right,
                           m_captionRect.bottom);
    }
    // This panel shows no time and no input pictures, so the boxes inherited for them are emptied.
    m_timeRect = m_timeText = m_firstPicture = {};
    m_nameText = {d.right - 71, d.top + 8, d.right - 21, d.top + 20};
    // The button's size comes from its loaded picture, so LoadBitmaps must have run before the
    // layout; the constructor sees to that. With the display's right edge at 400, the name text
    // ends at 379 and the button starts at 385.
    const RECT& button = m_nameButtonCell[0].rect;
    m_nameButton = {m_nameText.right + 6, m_nameText.top - 3, m_nameText.right + 6 + button.Width(),
                    m_nameText.top - 3 + button.Height()};
}

int CDiscTrackPanel::HitTest(int x, int y) {
    if (!m_caption || !m_trackList) {
        return kPartMissing;
    }
    const POINT pt{x, y};
    // Tested before the list, so the caption wins where the two rectangles overlap.
    if (PtInRect(m_caption->GetRect(), pt)) {
        return kPartCaption;
    }
    if (PtInRect(m_trackList->GetPaneRect(), pt)) {
        return kPartList;
    }
    return kPartElsewhere;
}

// ---------------------------------------------------------------------------
// Skin.

void CDiscTrackPanel::LoadOuterFrame() {
    m_outerFrame.Load(m_owner, m_outerCells, kGreyOuterRows, 8);
}

void CDiscTrackPanel::LoadHeaderFrame() {
    m_headerFrame.Load(m_owner, m_headerCells, kGreyHeaderRows, 8);
}

void CDiscTrackPanel::LoadBitmaps() {
    LoadOuterFrame();
    LoadShadowSets();
    LoadHeaderFrame();
    m_labels.Load(m_owner, m_labelCells, kGreyLabelRows, 6);
    // Built from the current state, so reloading the pictures keeps a hovered or pressed button as
    // it was.
    m_nameButtonRow = {static_cast<int>(kNameButtonIds[m_nameButtonState]), R::kTop, R::kRight,
                       R::kOnce};
    m_nameButtonSet.Load(m_owner, m_nameButtonCell, &m_nameButtonRow, 1);
}

void CDiscTrackPanel::FreeBitmaps() {
    CDiscPanel::FreeBitmaps();
}

void CDiscTrackPanel::SetNameButtonState(int state) {
    // Keeps the index inside the three entries of kNameButtonIds; a state out of range changes
    // nothing.
    if (state < kButtonNormal || state > kButtonPressed) {
        return;
    }
    m_nameButtonState = state;
    // The old picture is freed before the set is loaded again with the new id. The method does not
    // check whether the state is new, so callers such as OnMouseMove compare first.
    m_nameButtonSet.FreeBitmaps();
    m_nameButtonRow.bitmapId = static_cast<int>(kNameButtonIds[state]);
    m_nameButtonSet.Load(m_owner, m_nameButtonCell, &m_nameButtonRow, 1);
    RedrawNameArea();
}

void CDiscTrackPanel::UpdateTools() {
    auto* window = dynamic_cast<CDiscWin*>(m_owner);
    ToolTip* tips = window != nullptr ? window->GetToolTip() : nullptr;
    // Null when the owner is not a CDiscWin or has no tool tip; there is then nothing to update.
    if (tips == nullptr) {
        return;
    }
    // The panel has no time display: the box is empty and shows no tip.
    if (IsCdOrMd()) {
        tips->AddTool(kTipTime, m_timeText);
    } else {
        tips->DelTool(kTipTime);
    }
}

// ---------------------------------------------------------------------------
// Drawing.

void CDiscTrackPanel::DrawBackground(Dc* dc) {
    // The fill covers the whole display, so it has to come before the frame.
    dc->FillSolidRect(m_display, kGrey);
    m_outerFrame.Draw(dc, m_display, -1, 0);
}

void CDiscTrackPanel::DrawHeaderBar(Dc* dc) {
    m_barSelector = 0;
    dc->FillSolidRect(m_header, kHeaderGrey);
    m_headerFrame.Draw(dc, m_header, -1, 0);
}

void CDiscTrackPanel::DrawLabels(Dc* dc) {
    // The label number picks both the place and the picture, so the label constants must keep the
    // order of kGreyLabelRows.
    auto draw = [&](int label) { m_labels.Draw(dc, GetLabelRect(label), label, 1); };
    draw(kLabelDiscName);
    // The database list has no columns for track, track name and time, so only the disc name label
    // stays.
    if (m_shownList != kDiscList) {
        draw(kLabelTrack);
        draw(kLabelTrackName);
        draw(kLabelTime);
    }
}

void CDiscTrackPanel::DrawNameArea(Dc* dc) {
    RECT area = m_nameText;
    // Widens the 50 pixel name text to a strip of 78 pixels. DrawNameModeLabel is empty in this
    // class, so the strip stays plain grey.
    area.left -= 12;
    area.right += 16;
    dc->FillSolidRect(area, kGrey);
    DrawNameModeLabel(dc);
}

void CDiscTrackPanel::FillBelowLastRow(Dc* dc) {
    if (!m_trackList) {
        return;
    }
    RECT text;
    m_trackList->GetTextArea(&text);
    const RECT& list = m_trackList->GetPaneRect();
    // Clears what longer contents left behind. With rows ending at 220 in a pane down to 300, the
    // band from 220 to 300 is filled; a full pane needs nothing.
    if (text.bottom < list.bottom) {
        dc->FillSolidRect({list.left, text.bottom, list.right, list.bottom}, kGrey);
    }
}

void CDiscTrackPanel::Draw(Dc* dc) {
    // m_display is empty until the first layout, and there is nothing to draw on before that.
    if (dc == nullptr || IsRectEmpty(m_display)) {
        return;
    }
    DrawBackground(dc);
    DrawShadow(dc);
    const bool tracks = m_shownList == kTrackList;
    if (tracks) {
        // Set only around the two bars and put back to 0 at once, so the drawing that follows does
        // not see it. The hint 102 below does the same.
        m_drawState = 2;
        DrawHeaderBar(dc);
        DrawBar(dc, 2, m_foot);
        m_drawState = 0;
    }
    DrawLabels(dc);
    if (m_trackList) {
        // Called whichever list is shown. The database list is drawn after it, so that list ends
        // up on top when it is the shown one.
        GetTrackPane()->DrawPane(dc);
        if (IsCdOrMd()) {
            DrawNameArea(dc);
        }
    }
    if (m_discList && m_shownList == kDiscList) {
        m_discList->Draw(dc);
        if (IsCdOrMd()) {
            DrawNameArea(dc);
        }
    }
    // The disc header and the caption belong to the tracks and come last, over the background and
    // the labels.
    if (tracks) {
        if (m_discHeader) {
            m_discHeader->Draw(dc);
        }
        if (m_caption) {
            m_caption->Draw(dc);
        }
    }
}

// ---------------------------------------------------------------------------
// Menu and mouse.

const char* CDiscTrackPanel::NameMenuName() const {
    // Goes by the media kind, where the base class goes by m_kind.
    return GetMediaKind() == kMediaCd ? "CD" : "Normal";
}

void CDiscTrackPanel::OnLButtonDown(UINT flags, int x, int y) {
    const POINT pt{x, y};
    // Replaces the base's handling and does not call SelectActiveList: the press goes by the list
    // already shown. The track list is tried first, then the caption, then the disc header.
    if (m_shownList == kTrackList && m_trackList) {
        if (PtInRect(m_trackList->GetPaneRect(), pt)) {
            m_trackList->OnLButtonDown(flags, x, y);
            RedrawNameArea();
            return;
        }
        if (CMediaCaptionPane* caption = GetMediaCaption();
            caption != nullptr && PtInRect(caption->GetRect(), pt)) {
            // The label starts a drag at once, without the base's tests of the disc slot and the
            // recording state.
            if (PtInRect(caption->GetMediaLabelBox(), pt)) {
                caption->StartDiscDrag(flags, x, y);
            } else {
                caption->OnRowPress(flags, x, y);
            }
            return;
        }
        // The press must lie in the header and in its text. Beside the text it falls through and
        // clears the selection.
        if (m_discHeader && PtInRect(m_discHeader->GetRect(), pt) &&
            PtInRect(m_discHeader->GetTextArea(), pt)) {
            m_discHeader->OnLButtonDown(flags, x, y);
            return;
        }
    } else if (m_shownList == kDiscList && m_discList && PtInRect(m_discList->GetPaneRect(), pt)) {
        m_discList->OnLButtonDown(flags, x, y);
        return;
    }
    // Reached when no pane took the press, also when the shown list's pane does not exist.
    if (auto* window = dynamic_cast<CDiscWin*>(m_owner)) {
        window->ClearListSelection();
    }
}

void CDiscTrackPanel::OnMouseMove(UINT, int x, int y) {
    if (!IsCdOrMd()) {
        return;
    }
    const int state = PtInRect(m_nameButton, {x, y}) ? kButtonHover : kButtonNormal;
    // Setting the state reloads the picture and redraws the name area, so it is done only on a
    // change.
    if (state != m_nameButtonState) {
        SetNameButtonState(state);
    }
}

void CDiscTrackPanel::OnLButtonUp(UINT flags, int x, int y) {
    // Only the database list is told of the release; the base passes it to whichever list is
    // active.
    if (m_shownList == kDiscList && m_discList) {
        m_discList->OnLButtonUp(flags, x, y);
    }
}

int CDiscTrackPanel::OnMouseWheel(UINT flags, short delta, int x, int y) {
    if (m_activeList == nullptr || m_owner == nullptr) {
        return 0;
    }
    POINT pt{x, y};
    // The position arrives in screen coordinates while the pane rectangles are in client
    // coordinates, so it is converted before the test and passed on converted.
    m_owner->ScreenToClient(&pt);
    // A copy, so narrowing it does not touch the pane. With a right edge of 500 the wheel counts
    // up to x 484; beyond that the result is 0, for not handled.
    RECT list = m_activeList->GetPaneRect();
    list.right -= kWheelStrip;
    if (!PtInRect(list, pt)) {
        return 0;
    }
    return m_activeList->OnMouseWheel(flags, delta, pt.x, pt.y);
}

// ---------------------------------------------------------------------------
// Hints.

void CDiscTrackPanel::OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    // The disc header is not required here because hintAll tests for it itself.
    if (hint == nullptr || !m_trackList || !m_caption || !m_discList) {
        return;
    }
    // Passes the unchanged hint to panes by number, in the order given: 0 the track list, 1 the
    // database list, 2 the caption, any other number the disc header.
    auto hintAll = [&](std::initializer_list<int> which) {
        for (int pane : which) {
            switch (pane) {
                case 0:
                    m_trackList->OnUpdateHint(sender, lHint, hint);
                    break;
                case 1:
                    m_discList->OnUpdateHint(sender, lHint, hint);
                    break;
                case 2:
                    m_caption->OnUpdateHint(sender, lHint, hint);
                    break;
                default:
                    if (m_discHeader) {
                        m_discHeader->OnUpdateHint(sender, lHint, hint);
                    }
                    break;
            }
        }
    };
    switch (hint->code) {
        case 21:
            hintAll({2});
            // Without a disc only the caption is told.
            if (m_disc >= 0) {
                hintAll({0, 1});
            }
            RedrawNameArea();
            return;
        case 29:
            // Switches first, so the database list is already the active one when its hint
            // arrives.
            ShowList(kDiscList);
            hintAll({1});
            return;
        case 30:
            hintAll({0, 1});
            return;
        case 102: {
            // Both lists end a title edit before the switch, while the panes still have the layout
            // in which it was begun.
            m_trackList->EndTitleEdit(TRUE, FALSE);
            m_discList->EndTitleEdit(TRUE, FALSE);
            // Kept to tell below whether the list was exchanged, which decides between a full and
            // a partial repaint.
            const int before = m_shownList;
            ShowListFor(hint->value);
            // ShowList lays out only when the list changes; this makes sure of a fresh layout when
            // the record changes but the list stays.
            SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
            // Only the shown list is told, then the caption and the disc header: a record that is
            // no folder gives 0, 2, 3.
            hintAll({m_shownList == kDiscList ? 1 : 0, 2, 3});
            PaintThrough(m_owner, [&](Dc* dc) {
                if (before != m_shownList) {
                    // Another list: the whole panel anew.
                    Draw(dc);
                    return;
                }
                // The same list stays, so only the bars, the space under the last row and the
                // labels are painted.
                if (m_shownList == kTrackList) {
                    m_drawState = 2;
                    DrawHeaderBar(dc);
                    DrawBar(dc, 2, m_foot);
                    m_drawState = 0;
                    FillBelowLastRow(dc);
                }
                DrawLabels(dc);
            });
            return;
        }
        case 103: {
            // Must come first: InitNameMode picks the name mode by the new media kind.
            SetMediaKind(hint->value);
            const int before = m_shownList;
            // A 0 in extra[0] brings up the database list; any other value leaves the shown list
            // as it is.
            if (hint->extra[0] == 0) {
                ShowList(kDiscList);
            }
            InitNameMode(m_flags);
            // Read back after InitNameMode, so the caption and the database list get the same mode
            // as the track list.
            const int mode = m_trackList->GetNameMode();
            ApplyCaptionNameMode(mode);
            ApplyNameMode(m_discList.get(), mode);
            if (hint->extra[0] == 0) {
                RedrawNameArea();
            }
            hintAll({1, 0, 2, 3});
            // The full repaint comes after the hints, so it shows what the panes took from them,
            // and it is left out when the list did not change.
            if (hint->extra[0] == 0 && before != m_shownList) {
                PaintThrough(m_owner, [&](Dc* dc) { Draw(dc); });
            }
            return;
        }
        case 104:
            // Repaints from the present state; no pane gets this hint.
            PaintThrough(m_owner, [&](Dc* dc) { Draw(dc); });
            return;
        case 107:
            // The caption is told before the lists, and the disc header not at all.
            hintAll({2, 0, 1});
            RedrawNameArea();
            return;
        default:
            return;
    }
}
