// The track list's structure: construction, geometry, name modes, painting,
// the row animation and the document's hints.
#include "ui/track_list_pane.h"

#include <algorithm>
#include <cstdio>

#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/component.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/wnd.h"
#include "ui/frame_animation.h"
#include "ui/list_pane_owner.h"
#include "ui/skin_bitmap.h"
#include "ui/title_edit.h"
#include "ui/ui_app.h"

namespace {

// The state icons in the order they are loaded, then the note icon twice.
constexpr int kRowBitmapIds[7] = {706, 707, 710, 709, 708, 881, 881};
// The loaded bitmap of each state.
constexpr int kStateBitmap[CTrackListPane::kStateCount] = {0, 1, 4, 2, 3};

// COLORREF keeps red in the low byte, so 0x9D6164 is red 0x64, green 0x61 and blue 0x9D.
constexpr COLORREF kModeBoxColour = 0x9D6164;
constexpr COLORREF kLibraryModeBoxColour = 0x806E72;
constexpr COLORREF kModeText = 0xEED6A8;
constexpr COLORREF kLibraryModeText = 0xFFE0EF;
constexpr COLORREF kModeNotch = 0xAC847C;
// Counted in bytes of the std::string; DrawRowTitle cuts the first title to this length before
// handing it to DrawText.
constexpr int kMaxDrawnTitle = 256;

// The marks share bits: 0x300 contains both 0x200 and 0x100. They have to be compared as whole
// values, because a bit test for recording would also match a playing track.
constexpr WORD kMarkPlaying = 0x300;
constexpr WORD kMarkRecording = 0x200;
constexpr WORD kMarkWaiting = 0x100;
constexpr WORD kPlayingFlags = 18;

// A one-pixel pen line across or down, drawn as the pen would (the end
// point left out) but as a fill, which costs far less than a pen.
void Line(Dc* dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    // The fill's far edge is exclusive, so a line from x 5 to x 9 covers pixels 5 to 8. A slanted
    // line matches neither branch and draws nothing.
    if (y0 == y1) {
        dc->FillSolidRect({std::min(x0, x1), y0, std::max(x0, x1), y0 + 1}, colour);
    } else if (x0 == x1) {
        dc->FillSolidRect({x0, std::min(y0, y1), x0 + 1, std::max(y0, y1)}, colour);
    }
}

}  // namespace

CTrackListPane::CTrackListPane(int kind, Wnd* owner, int flags) : CListPane(kind, owner, flags) {}

// Stopping a running animation writes to the host's timer slot, so the host must still be usable
// when the pane is destroyed.
CTrackListPane::~CTrackListPane() {
    StopRowAnimation();
    m_editor.Discard();
}

// ---- Geometry --------------------------------------------------------------

void CTrackListPane::GetIconRect(RECT* out, const RECT* row) const {
    *out = {row->left, row->top, row->left + 16, row->bottom};
}

void CTrackListPane::GetNumberRect(RECT* out, const RECT* row) const {
    *out = {row->left + 16, row->top, row->left + 40, row->bottom};
}

void CTrackListPane::GetTimeRect(RECT* out, const RECT* row) const {
    *out = {row->right - kTimeWidth, row->top, row->right, row->bottom};
}

// The title starts at 37 although the number cell runs to 40, so the two overlap by three pixels
// and whichever is painted later wins. The bottom stops one pixel above the row's bottom, which is
// why some fills add 1 to it. Returns out.
RECT* CTrackListPane::GetTitleRect(RECT* out, const RECT* row) const {
    RECT time;
    GetTimeRect(&time, row);
    const bool narrow = m_kind != kKindCd && m_kind != kKindTuner && m_kind != kKindPcCd;
    *out = {row->left + 37, row->top, time.left - (narrow ? kModeWidth : 0), row->bottom - 1};
    return out;
}

// The mode column is the gap between the title and time cells, so its width follows from
// GetTitleRect. Kinds without the column get an empty rectangle.
void CTrackListPane::GetModeRect(RECT* out, const RECT* row) const {
    if (!HasModeColumn()) {
        *out = {};
        return;
    }
    RECT title;
    RECT time;
    GetTitleRect(&title, row);
    GetTimeRect(&time, row);
    *out = {title.right, row->top, time.left, row->bottom};
}

void CTrackListPane::GetRowIconRect(int row, RECT* out) const {
    RECT r;
    GetRowRect(row, &r);
    GetIconRect(out, &r);
}

void CTrackListPane::GetRowTitleRect(int row, RECT* out) const {
    RECT r;
    GetRowRect(row, &r);
    GetTitleRect(out, &r);
}

void CTrackListPane::GetRowTimeRect(int row, RECT* out) const {
    RECT r;
    GetRowRect(row, &r);
    GetTimeRect(out, &r);
}

BOOL CTrackListPane::HasModeColumn() const {
    return m_kind == kKindMd || m_kind == kKindFiles;
}

// For a client area of 800 by 600 a plain pane gets left 105, top 105, right 776, bottom 533. A
// tuner gets top 61 and bottom 510, and the dubbing window ends the list at 800 / 2 - 42 = 358.
RECT* CTrackListPane::GetDefaultListRect(RECT* out) {
    RECT client{};
    if (m_owner) {
        m_owner->GetClientRect(&client);
    }
    out->left = client.left + 105;
    out->top = client.top + (m_kind == kKindTuner ? 61 : 105);
    out->right = (m_flags & kDubbingWindow) ? client.right / 2 - 42 : client.right - 24;
    out->bottom = client.bottom - 67 - (m_kind == kKindTuner ? 23 : 0);
    return out;
}

// A pane without a host counts as visible, so Create then works out the default rectangle.
BOOL CTrackListPane::IsOwnerHidden() {
    CListPaneOwner* host = Host();
    return host ? host->IsViewHidden() : FALSE;
}

// The rectangle is kept in m_paneRect because SetNameMode applies it again later. Returns the
// animation slot, or -1 when there is none.
int CTrackListPane::SetListRect(int left, int top, int right, int bottom) {
    m_paneRect = {left, top, right, bottom};
    CRowList::SetListRect(m_paneRect, FALSE);
    if (m_animationSlot != -1) {
        // The top row does not change when the pane moves, so StartRowAnimation needs this flag to
        // notice that its slot rectangle is out of date.
        m_animationMoved = TRUE;
    }
    return m_animationSlot;
}

// ---- Creation and binding --------------------------------------------------

void CTrackListPane::Create() {
    // The component comes first because it supplies m_trackCount, and the name mode is set before
    // RowHeight() is asked for; CRowList::Create takes both values at the end.
    RebindComponent();
    m_iconCell = {0, 0, 15, 15};
    InitNameMode();
    // The title font stands for both fonts: once it is valid, a repeated Create keeps the pair.
    if (!m_titleFont.IsValid()) {
        m_titleFont.CreateFont(14, FW_NORMAL, false, false, "Arial");
        m_modeFont.CreateFont(12, FW_NORMAL, false, false, "Arial");
    }
    for (int i = 0; i < 7; ++i) {
        // The five state icons are 15 pixels wide and the two copies of the note icon 14; all are
        // 15 high.
        const int size = i < 5 ? 15 : 14;
        m_rowBitmaps[i] = std::make_unique<CSkinBitmap>();
        m_rowBitmaps[i]->Load(kRowBitmapIds[i], size, 15, 0, 0, size, 15);
    }
    m_numberCell = {0, 1, 40, RowHeight()};
    // While the owner is hidden, m_paneRect keeps the rectangle it already has, for example one
    // given through SetListRect.
    if (!IsOwnerHidden()) {
        GetDefaultListRect(&m_paneRect);
    }
    CRowList::Create(m_paneRect, m_owner, GetViewMode() == 2 ? kLibraryScrollColour : kScrollColour,
                     RowHeight(), m_trackCount);
    UpdateSelectedCount();
}

// The tuner returns early and keeps its component and count untouched. For the other kinds the
// count is read at once, so that it belongs to the component just bound.
void CTrackListPane::RebindComponent() {
    if (m_kind == kKindTuner) {
        return;
    }
    m_component = GetComponent(m_kind);
    if (m_component) {
        m_trackCount = m_component->GetTrackCount(m_disc);
    }
}

void CTrackListPane::ReadTrackCount() {
    m_trackCount = m_component ? m_component->GetTrackCount(m_disc) : 0;
}

// Reads the count from the component and passes it to the row list without a device context; Draw
// passes its own context instead.
void CTrackListPane::RefreshCount() {
    ReadTrackCount();
    SetItemCount(nullptr, m_trackCount, FALSE);
}

// ---- Name modes ------------------------------------------------------------

void CTrackListPane::InitNameMode() {
    // A PC CD pane starts with the first name, the one GetTitlesByNameMode reads for it. A files
    // pane keeps the mode it already has.
    if (m_kind == kKindPcCd) {
        m_nameMode = kNameFirst;
    } else if (m_kind != kKindFiles) {
        m_nameMode = kNameSecond;
    }
}

void CTrackListPane::SetNameMode(int mode) {
    if (m_nameMode == mode) {
        return;
    }
    // The edit has to end while the old mode is still in force, since GetTitleForEdit and
    // DrawRowTitle use m_nameMode to tell which title the edited line belongs to.
    EndTitleEdit(TRUE, FALSE);
    m_nameMode = mode;
    // Without a scroll bar just the mode is stored, and the row height is left for Create to pass
    // on. Otherwise the rectangle and height are applied again, because showing both names needs a
    // second line in each row.
    if (m_scrollBar) {
        CRowList::SetListRect(m_paneRect, FALSE);
        SetRowHeight(RowHeight(), FALSE);
        if (mode == kNameBoth && m_owner && m_owner->GetSafeHwnd()) {
            m_owner->InvalidateRect(&m_paneRect);
        }
    }
}

void CTrackListPane::SetNameModeBoth() {
    SetNameMode(kNameBoth);
}

void CTrackListPane::SetNameModeSecond() {
    SetNameMode(kNameSecond);
}

void CTrackListPane::SetNameModeFirst() {
    SetNameMode(kNameFirst);
}

void CTrackListPane::CycleNameMode() {
    SetNameMode(NextCycledNameMode());
}

// In the single-name modes the chosen title goes into *first, whichever name it is, so the painter
// has one place to look. *second is written just in kNameBoth. Neither string is cleared here, so
// callers pass empty ones.
void CTrackListPane::GetTitlesByNameMode(int row, std::string* first, std::string* second) {
    if (!m_component) {
        return;
    }
    if (m_kind == kKindPcCd) {
        m_component->GetTrackTitle(CComponent::kTitleB, row, *first, m_disc);
        return;
    }
    if (m_kind != kKindCd && m_kind != kKindMd && m_kind != kKindFiles) {
        return;
    }
    switch (m_nameMode) {
        case kNameFirst:
            m_component->GetTrackTitle(CComponent::kTitleB, row, *first, m_disc);
            break;
        case kNameSecond:
            m_component->GetTrackTitle(CComponent::kTitleA, row, *first, m_disc);
            break;
        case kNameBoth:
            m_component->GetTrackTitle(CComponent::kTitleB, row, *first, m_disc);
            m_component->GetTrackTitle(CComponent::kTitleA, row, *second, m_disc);
            break;
        default:
            break;
    }
}

void CTrackListPane::GetTitleForEdit(int row, int line, std::string* out) {
    out->clear();
    if (!m_component) {
        return;
    }
    if (m_kind == kKindPcCd) {
        m_component->GetTrackTitle(CComponent::kTitleB, row, *out, 0);
        return;
    }
    if (m_kind != kKindCd && m_kind != kKindMd && m_kind != kKindFiles) {
        return;
    }
    const bool second = m_nameMode == kNameSecond || (m_nameMode == kNameBoth && line == 1);
    if (m_nameMode == kNameFirst || m_nameMode == kNameSecond || m_nameMode == kNameBoth) {
        m_component->GetTrackTitle(second ? CComponent::kTitleA : CComponent::kTitleB, row, *out,
                                   m_disc);
    }
}

// Picks the title by which alone, not by the name mode: 1 gives kTitleA, anything else kTitleB.
// Rows count from 1, so an m_editedRow of 0 means no row and leaves the result empty.
void CTrackListPane::GetEditedRowTitle(int which, std::string* out) {
    out->clear();
    if (m_component && m_editedRow > 0) {
        m_component->GetTrackTitle(which == 1 ? CComponent::kTitleA : CComponent::kTitleB,
                                   m_editedRow, *out, m_disc);
    }
}

// ---- Track words -----------------------------------------------------------

int CTrackListPane::GetTrackWord(int track) {
    // The mask keeps the low 16 bits, so a sign-extended word cannot upset the exact comparisons
    // with the marks. No component gives 0, an unmarked track.
    return m_component ? (m_component->GetTrackWord(track, m_disc) & 0xFFFF) : 0;
}

void CTrackListPane::SetTrackWord(int track, int word) {
    if (m_component) {
        m_component->SetTrackWord(track, static_cast<WORD>(word), m_disc);
    }
}

// Selection wins over any mark, so a selected playing track is drawn in the selected colours. An
// unselected word must equal a mark exactly; a mark with some further bit set falls through to
// kStateNormal.
int CTrackListPane::TrackWordToIcon(int word) const {
    if (word & CComponent::kTrackSelected) {
        return kStateSelected;
    }
    switch (word) {
        case kPlayingFlags:
        case kMarkPlaying:
            return kStatePlaying;
        case kMarkWaiting:
            return kStateMarked;
        case kMarkRecording:
            return kStateRecording;
        default:
            return kStateNormal;
    }
}

// Rows run from 1 to m_trackCount; a row outside that range is treated as word 0 and gets the
// normal state.
int CTrackListPane::StateOf(int row) {
    return TrackWordToIcon(row >= 1 && row <= m_trackCount ? GetTrackWord(row) : 0);
}

// 0x8000 is the flag for an unknown length, which DrawRowTime shows as dashes.
int CTrackListPane::GetTrackLength(int row) {
    return m_component ? m_component->GetTrackLength(m_disc, row) : 0x8000;
}

void CTrackListPane::FormatNumber(int row, std::string* out) const {
    char text[16];
    // The widths are minimums: row 7 gives "007" on an MD pane and "07" elsewhere, while row 100
    // gives "100" on both.
    std::snprintf(text, sizeof text, m_kind == kKindMd ? "%03d" : "%02d", row);
    *out = text;
}

void CTrackListPane::GetModeText(std::string* out, int row) {
    out->clear();
    if (!m_component) {
        return;
    }
    if (m_kind == kKindFiles) {
        static const char* const kTypes[] = {"DEF", "WMA", "MP3", "WAVE", "MIDI"};
        auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
        // A component that is not an audio file deck yields 0, which lies below the accepted range
        // and leaves the text empty.
        const int type = files ? files->GetTrackAttrA(row, m_disc) : 0;
        // The attribute is shifted down by 16 to index the table, so 18 gives "MP3". Values
        // outside 16 to 20 show no text.
        if (type >= 16 && type <= 20) {
            *out = kTypes[type - 16];
        }
        return;
    }
    static const char* const kModes[] = {"", "MONO", "LP2", "LP4"};
    const int mode = GetTrackRecordMode(row);
    // Mode 0 maps to an empty string, and so does any value outside the table, so the column shows
    // a bare box in both cases.
    if (mode >= 0 && mode <= 3) {
        *out = kModes[mode];
    }
}

// ---- Painting --------------------------------------------------------------

void CTrackListPane::Draw(Dc* dc) {
    // The count goes to the row list before the rows are drawn, so that both work from the same
    // m_trackCount.
    SetItemCount(dc, m_trackCount, FALSE);
    DrawRows(dc);
    RedrawScrollBar();
}

// Paints one row straight to the window instead of waiting for a paint message. A row out of view,
// or a pane without a window, is skipped, so callers may pass any row number.
void CTrackListPane::RedrawRow(int row) {
    int first = 0;
    int last = 0;
    GetVisibleRange(&first, &last);
    if (row < first || row > last || !m_owner || !m_owner->GetSafeHwnd()) {
        return;
    }
    Dc* dc = m_owner->GetDC();
    // A DC from GetDC has not been through the host's own setup, so the host prepares it before
    // the row's coordinates are used.
    if (CListPaneOwner* host = Host()) {
        host->PrepareDc(dc);
    }
    Font* old = dc->SelectObject(&m_titleFont);
    RECT r;
    GetRowRect(row, &r);
    DrawRow(row, dc, &r);
    // The font goes back before the DC is released, so that the DC is not handed back with the
    // pane's font still selected.
    dc->SelectObject(old);
    m_owner->ReleaseDC(dc);
}

void CTrackListPane::DrawRow(int row, Dc* dc, const RECT* rect) {
    Font* old = dc->SelectObject(&m_titleFont);
    if (m_component || GetViewMode() == 2) {
        // Rows past the last track are blank filler; word 0 gives them the normal colours, and
        // just their background is drawn.
        const int word = row <= m_trackCount ? GetTrackWord(row) : 0;
        const int state = TrackWordToIcon(word);
        DrawRowBackground(row, dc, *rect, state, word);
        if (row <= m_trackCount) {
            // The order matters: the title cell overlaps the last three pixels of the number cell
            // and has to be painted over it.
            DrawRowNumber(row, dc, *rect, word);
            DrawRowTitle(row, dc, *rect, state, word);
            if (m_kind != kKindCd && m_kind != kKindPcCd) {
                DrawRowMode(row, dc, *rect, state, word);
            }
            DrawRowTime(row, dc, *rect, state);
        } else if (m_animation && m_animatedRow > m_trackCount) {
            // The list has become shorter than the animated row, for example after a disc change,
            // so no track is left there to animate.
            StopRowAnimation();
        }
    }
    dc->SelectObject(old);
}

void CTrackListPane::DrawRowBackground(int row, Dc* dc, const RECT& rect, int state, int word) {
    const RowColours& c = kRowColours[state];
    RECT icon;
    RECT title;
    RECT time;
    GetIconRect(&icon, &rect);
    GetTitleRect(&title, &rect);
    GetTimeRect(&time, &rect);
    // While a line of this row is being edited the cell fills are skipped, so they do not paint
    // over the editor; the separator lines below are still drawn.
    if (!(row == m_editedRow && m_editedLine != -1)) {
        // A track's icon, title and time cells are filled again, in the same
        // colours, by DrawRowNumber, DrawRowTitle (unless the row is being
        // edited) and DrawRowTime; a full list paints much faster without
        // filling them twice.
        const bool track = row <= m_trackCount;
        if (!track) {
            // The number cell too: a row that held a track of a longer disc
            // keeps its digits otherwise.
            RECT number;
            GetNumberRect(&number, &rect);
            dc->FillSolidRect({icon.left, icon.top, number.right, rect.bottom}, c.frame);
        } else if (IsIconCellAnimated(state)) {
            // DrawRowNumber leaves the icon cell out of its fill while the cell is animated, so
            // the background has to be laid here.
            dc->FillSolidRect(icon, c.frame);
        }
        // An edited row gets this far just when m_editedLine is -1. The extra pixel at the bottom
        // makes up for the one GetTitleRect leaves off.
        if (!track || row == m_editedRow) {
            dc->FillSolidRect({title.left, title.top, title.right, title.bottom + 1}, c.cell);
        }
        if (!track) {
            // The time cell is painted four pixels beyond the row's right edge, the same width
            // DrawRowTime and the bottom line use.
            dc->FillSolidRect({time.left, time.top, time.right + 4, time.bottom}, c.frame);
        }
        if (HasModeColumn()) {
            RECT mode;
            GetModeRect(&mode, &rect);
            DrawModeBox(dc, mode, state, row <= m_trackCount ? word : 0);
        }
    }
    if (m_nameMode == kNameBoth) {
        // With both names shown, the first line takes pixels 0 to 14 of the title cell, this
        // divider pixel 15, and the second line starts at 16.
        Line(dc, title.left, title.top + 15, title.right, title.top + 15, c.frame);
    }
    // The rectangle's bottom is exclusive, so this separator lies just below the cells' fills.
    Line(dc, icon.left, rect.bottom, time.right + 4, rect.bottom, c.frame);
}

void CTrackListPane::DrawModeBox(Dc* dc, const RECT& rect, int state, int word) {
    if (!HasModeColumn()) {
        return;
    }
    const COLORREF stateBack = kRowColours[state].frame;
    // A marked or selected track takes the colour of its state; an unmarked one takes the box
    // colour of the current view.
    const COLORREF box =
        word != 0 ? stateBack : (GetViewMode() == 2 ? kLibraryModeBoxColour : kModeBoxColour);
    if (word != 0) {
        dc->FillSolidRect(rect, box);
    } else {
        // Filled twice over a frame colour: the corners stay notched.
        dc->FillSolidRect(rect, kModeNotch);
        // In a box 40 wide and 16 high this fill covers rows 1 to 14, and the next one columns 2
        // to 38. The notch colour survives at columns 0, 1 and 39 of the top and bottom rows,
        // until the line at the left edge covers column 0.
        dc->FillSolidRect({rect.left, rect.top + 1, rect.right, rect.bottom - 1}, box);
        dc->FillSolidRect({rect.left + 2, rect.top, rect.right - 1, rect.bottom}, box);
    }
    Line(dc, rect.left, rect.top, rect.left, rect.bottom, stateBack);
}

void CTrackListPane::DrawRowMode(int row, Dc* dc, const RECT& rect, int state, int word) {
    // DrawRow leaves out just the CD and PC CD kinds before calling, so other kinds without a mode
    // column are turned away here.
    if (!HasModeColumn()) {
        return;
    }
    RECT mode;
    GetModeRect(&mode, &rect);
    const bool library = GetViewMode() == 2;
    Font* old = dc->SelectObject(&m_modeFont);
    dc->SetTextColor(word != 0 ? kRowColours[state].text
                               : (library ? kLibraryModeText : kModeText));
    dc->SetBkColor(word != 0 ? kRowColours[state].frame
                             : (library ? kLibraryModeBoxColour : kModeBoxColour));
    DrawModeBox(dc, mode, state, word);
    std::string text;
    GetModeText(&text, row);
    // Moved after the box is drawn, so the shift of one pixel affects the text alone.
    OffsetRect(&mode, 1, 1);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &mode, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
    dc->SelectObject(old);
}

void CTrackListPane::DrawRowNumber(int row, Dc* dc, const RECT& rect, int word) {
    const int state = TrackWordToIcon(word);
    const RowColours& c = kRowColours[state];
    RECT icon;
    RECT number;
    GetIconRect(&icon, &rect);
    GetNumberRect(&number, &rect);
    // The running animation paints its own cell.
    const bool skipIcon = IsIconCellAnimated(state);
    dc->SetTextColor(c.text);
    dc->SetBkColor(c.frame);
    // The icon cell is 16 pixels wide, so skipping it starts the fill exactly at the number cell
    // and leaves the running animation's picture intact.
    dc->FillSolidRect({icon.left + (skipIcon ? 16 : 0), icon.top, number.right, rect.bottom},
                      c.frame);

    // Selection is stripped so that a selected track which is playing or recording still animates;
    // StartRowAnimation gets the full word and picks the strip for selected rows itself.
    const int mark = word & ~CComponent::kTrackSelected;
    const int regState = GetRegistrationState();
    // A waiting track animates in registration state 6, or at 0 and below, which includes having
    // no registration at all. In the other states it shows a still icon.
    const bool animated = mark == kMarkPlaying || mark == kMarkRecording || mark == kPlayingFlags ||
                          (mark == kMarkWaiting && (regState == 6 || regState <= 0));
    if (animated) {
        StartRowAnimation(row, word);
    } else {
        // This row was animated and has lost its mark, so the animation ends before the still icon
        // is drawn in its place.
        if (row == m_animatedRow && m_animation) {
            StopRowAnimation();
        }
        DrawStateIcon(dc, icon, state);
        int first = 0;
        int last = 0;
        GetVisibleRange(&first, &last);
        // The animated row has scrolled out of view, so its slot is removed before it paints over
        // the row now in that place. The animation object stays alive. Recording the top row here
        // lets StartRowAnimation see the next scroll and add the slot again when the row returns.
        if (m_animation && m_animationSlot != -1 &&
            (m_animatedRow < first || m_animatedRow > last)) {
            m_animation->RemoveSlot(m_animationSlot);
            m_animationSlot = -1;
            m_animationTopRow = m_topRow;
        }
    }
    std::string text;
    FormatNumber(row, &text);
    OffsetRect(&number, 0, 1);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &number, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
}

void CTrackListPane::DrawStateIcon(Dc* dc, RECT rect, int state) {
    if (state < 0 || state >= kStateCount) {
        return;
    }
    // States and bitmaps are numbered differently: state 2, for instance, maps to bitmap 4, which
    // was loaded from id 708.
    CSkinBitmap* bitmap = m_rowBitmaps[kStateBitmap[state]].get();
    if (!bitmap) {
        return;
    }
    bitmap->MoveTo(rect.left, rect.top);
    bitmap->Draw(dc);
}

void CTrackListPane::DrawRowTitle(int row, Dc* dc, const RECT& rect, int state, int word) {
    int edited = -1;
    if (row == m_editedRow) {
        edited = m_nameMode == kNameFirst ? 0 : m_editedLine;
    }
    std::string first;
    std::string second;
    GetTitlesByNameMode(row, &first, &second);
    RECT title;
    GetTitleRect(&title, &rect);
    RECT line1 = title;
    RECT line2 = title;
    if (m_nameMode == kNameBoth) {
        // For a title cell from 0 to 31, line one becomes 0 to 15 and line two 16 to 31. The
        // 15-pixel fills below then leave the divider at pixel 15 alone.
        line1.bottom -= 16;
        OffsetRect(&line2, 0, 16);
        line2.top = line1.top + 16;
        line2.bottom = title.bottom;
    }
    const RowColours& c = kRowColours[state];
    COLORREF text = c.text;
    // The missing colour applies to unmarked, unselected tracks outside view mode 2; a marked or
    // selected row keeps the text colour of its state.
    if (GetViewMode() != 2 && word == 0 && m_component) {
        bool marked = false;
        if (m_kind == kKindFiles) {
            auto* files = dynamic_cast<CAudioFileDeck*>(m_component);
            // The deck counts files from 0 here while rows count from 1, so row 1 asks about file
            // 0.
            marked = files && files->IsTrackFileMissing(row - 1) == 1;
        } else if (m_kind == kKindPcCd) {
            marked = GetPcCdTrackFlag(row) == 1;
        }
        if (marked) {
            text = kMissingText;
        }
    }
    dc->SetTextColor(text);
    dc->SetBkColor(c.cell);
    if (edited == 0) {
        // The editor covers the rest of the line.
        dc->FillSolidRect({line1.left, line1.top, line1.right, line1.top + 2}, c.cell);
        dc->FillSolidRect({line1.left, line1.bottom - 1, line1.right, line1.bottom}, c.cell);
    } else {
        dc->FillSolidRect({line1.left, line1.top, line1.right, line1.top + 15}, c.cell);
    }
    if (m_nameMode == kNameBoth) {
        if (edited == 1) {
            // The editor covers this line too, so just the thin strips above and below it are
            // filled; the lower strip reaches one pixel further, to the row's bottom.
            dc->FillSolidRect({line2.left, line2.top, line2.right, line2.top + 2}, c.cell);
            dc->FillSolidRect({line2.left, line2.bottom - 1, line2.right, line2.bottom + 1},
                              c.cell);
        } else {
            dc->FillSolidRect({line2.left, line2.top, line2.right, line2.top + 15}, c.cell);
        }
    }
    // The cells are already filled, so the text is drawn without a background of its own.
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    if (edited != 0) {
        if (first.size() > kMaxDrawnTitle) {
            first.resize(kMaxDrawnTitle);
        }
        // A left margin of four pixels, none on the right.
        RECT r{title.left + 1 + 4, title.top + 2, title.right - 2, line1.bottom};
        if (m_nameMode != kNameBoth) {
            r.bottom = title.bottom;
        }
        dc->DrawText(first, &r,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_EXPANDTABS);
    }
    DrawSecondTitle(dc, line2, second, edited);
    dc->SetBkMode(bkMode);
}

// Relies on the text colour and transparent mode DrawRowTitle has set. It draws nothing when there
// is no second line or when the editor stands on it.
void CTrackListPane::DrawSecondTitle(Dc* dc, RECT rect, const std::string& text, int editedLine) {
    if (m_kind == kKindPcCd || m_nameMode != kNameBoth || editedLine == 1) {
        return;
    }
    RECT r{rect.left + 2, rect.top + 1, rect.right - 2, rect.bottom - 1};
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CTrackListPane::DrawRowTime(int row, Dc* dc, const RECT& rect, int state) {
    const int length = GetTrackLength(row);
    const RowColours& c = kRowColours[state];
    RECT time;
    GetTimeRect(&time, &rect);
    dc->SetTextColor(c.text);
    dc->SetBkColor(c.frame);
    dc->FillSolidRect({time.left, rect.top, time.right + 4, rect.bottom}, c.frame);
    m_timeEdge = {0, 0, time.right + 4, 0};
    char text[24];
    // Bit 15 marks an unknown length; the lower 15 bits are seconds. A length of 245 prints as
    // 4'05", and 3725 as 62'05" because minutes are not carried into hours.
    if (length & 0x8000) {
        std::snprintf(text, sizeof text, "--'--\"");
    } else {
        std::snprintf(text, sizeof text, "%2d'%02d\"", (length & 0x7FFF) / 60,
                      (length & 0x7FFF) % 60);
    }
    OffsetRect(&time, 4, 1);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &time, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
}

// ---- Row animation ---------------------------------------------------------

BOOL CTrackListPane::IsAnimatingPane() const {
    // Both bits of 0x20200 must be set for a pane that is not on the source side; one of them
    // alone is not enough.
    return IsSourceSide() || (m_flags & 0x20200) == 0x20200;
}

// Checks selection first, in the same order as TrackWordToIcon, so the moving icon agrees with the
// row's colours. 0 means that the word has no strip.
int CTrackListPane::AnimationStripFor(int word) {
    if (word & CComponent::kTrackSelected) {
        return 711;
    }
    switch (word) {
        case kPlayingFlags:
        case kMarkPlaying:
            return 642;
        case kMarkWaiting:
            return 713;
        case kMarkRecording:
            return 712;
        default:
            return 0;
    }
}

// Called each time a marked row is painted, so an unchanged row and word must not restart the
// animation, or every repaint would set it back to its first frame.
void CTrackListPane::StartRowAnimation(int row, int word) {
    CListPaneOwner* host = Host();
    if (!IsAnimatingPane() || !host) {
        return;
    }
    RECT icon;
    GetRowIconRect(row, &icon);
    icon.right -= 2;
    icon.bottom -= 1;
    if (row != m_animatedRow || word != m_animatedWord || !m_animation) {
        // The old animation has to give up its slot and timer before m_animation is replaced. A
        // changed word restarts it too, since selecting the row calls for another strip.
        StopRowAnimation();
        m_animation = std::make_unique<CFrameAnimation>();
        const int side = IsSourceSide() ? CListPaneOwner::kSourceSide : CListPaneOwner::kTargetSide;
        UINT_PTR timer = 0;
        if (const int strip = AnimationStripFor(word); strip != 0) {
            timer = m_animation->Init(strip, m_iconCell, m_owner, kAnimationMs);
        }
        // The host keeps one timer slot per side; StopRowAnimation sets it back to kNoTimer.
        if (UINT_PTR* slot = host->AnimationTimerSlot(side)) {
            *slot = timer;
        }
        m_animationSlot = m_animation->AddSlot(icon);
        m_animation->Start();
        m_animating = TRUE;
        m_animatedRow = row;
        m_animatedWord = word;
        m_animationTopRow = m_topRow;
        m_animationMoved = FALSE;
        return;
    }
    // Same row and word, but the list has scrolled or the pane has moved: the animation runs on
    // and just its slot is moved, or added again if scrolling had removed it.
    if (m_topRow != m_animationTopRow || m_animationMoved) {
        int first = 0;
        int last = 0;
        GetVisibleRange(&first, &last);
        if (m_animatedRow >= first && m_animatedRow <= last) {
            if (m_animationSlot == -1) {
                m_animationSlot = m_animation->AddSlot(icon);
            } else {
                m_animation->SetSlotRect(m_animationSlot, icon);
            }
        }
        m_animationTopRow = m_topRow;
        m_animationMoved = FALSE;
    }
}

// Does nothing on panes that do not animate or have no animation running, so callers need not
// check first.
void CTrackListPane::StopRowAnimation() {
    if (!IsAnimatingPane() || !m_animation) {
        return;
    }
    // The animation is stopped and its slot removed while the object still exists; reset() comes
    // after both.
    m_animation->Stop();
    if (m_animationSlot != -1) {
        m_animation->RemoveSlot(m_animationSlot);
    }
    m_animation.reset();
    m_animating = FALSE;
    m_animationSlot = -1;
    // Row 0 means that no row is animated, which the hint handlers test. m_animatedWord can keep
    // its old value, because a null m_animation is enough to make StartRowAnimation begin afresh.
    m_animatedRow = 0;
    if (CListPaneOwner* host = Host()) {
        const int side = IsSourceSide() ? CListPaneOwner::kSourceSide : CListPaneOwner::kTargetSide;
        if (UINT_PTR* slot = host->AnimationTimerSlot(side)) {
            *slot = kNoTimer;
        }
    }
}

// ---- Hints -----------------------------------------------------------------

void CTrackListPane::OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    if (!hint) {
        return;
    }
    // The cases fall through from the most thorough to the least: stop the animation, end the
    // edit, refresh the count, repaint. Each code enters at the step it needs and runs all those
    // below, so code 7 just repaints.
    switch (hint->code) {
        case 1:
            OnPlayStateHint(sender, lHint, hint);
            return;
        case 6:
        case 14:
            StopRowAnimation();
            // Code 6 for the disc already shown stops here, after the animation has been stopped
            // but before the edit and the count are touched.
            if (hint->code == 6 && hint->value == m_disc) {
                return;
            }
            [[fallthrough]];
        case 13:
        case 22:
            EndTitleEdit(TRUE, FALSE);
            [[fallthrough]];
        case 15:
        case 16:
        case 20:
        case 21:
        case 25:
        case 101:
        case 104:
            RefreshCount();
            ReadTrackCount();
            CancelTitleEdit();
            [[fallthrough]];
        case 7:
            Redraw();
            return;
        case 8:
            if (m_animatedRow != 0) {
                if (m_animatedRow != hint->extra[0]) {
                    // The row animated so far is repainted first: if its mark is gone,
                    // DrawRowNumber stops the animation. Once the new row has started its own,
                    // m_animatedRow no longer tells which row was the old one.
                    RedrawRow(m_animatedRow);
                }
            } else {
                RefreshCount();
            }
            RedrawRow(hint->extra[0]);
            return;
        case 24:
            CancelTitleEdit();
            // A value of 0 bars title editing and any other value allows it again; an edit in
            // progress is cancelled either way.
            m_editor.SetBarred(hint->value == 0);
            return;
        case 30:
            if (m_scrollBar) {
                m_scrollBar->SetBusy(hint->value != 0);
            }
            return;
        case 100:
            SetViewMode(hint->value);
            return;
        default:
            return;
    }
}

void CTrackListPane::OnPlayStateHint(CDocView*, LPARAM, const CUpdateHint* hint) {
    if (!hint) {
        return;
    }
    const int current = m_component ? m_component->GetCurrentTrack() : 0;
    switch (hint->value) {
        case 0:
        case 1:
        case 6:
        case 19:
        case 22:
            RefreshCount();
            Redraw();
            return;
        case 16:
            // Without an animation slot on screen this value is ignored altogether, the count
            // included.
            if (m_animationSlot == -1) {
                return;
            }
            RefreshCount();
            CancelTitleEdit();
            // No current track means that playback has no row. Stopping also sets m_animatedRow to
            // 0, so the code below repaints the whole list.
            if (current <= 0) {
                StopRowAnimation();
            }
            if (m_kind == kKindMd) {
                RefreshCount();
            }
            if (m_animatedRow != 0) {
                // While the current track is still the animated one nothing needs painting. On a
                // change from track 3 to 4, row 3 is drawn first and gives up the animation, then
                // row 4 starts it.
                if (m_animatedRow != current) {
                    RedrawRow(m_animatedRow);
                    RedrawRow(current);
                }
            } else {
                Redraw();
            }
            return;
        case 17:
        case 18:
        case 21:
            if (m_animatedRow != 0) {
                if (m_animatedRow != current) {
                    RedrawRow(m_animatedRow);
                    RedrawRow(current);
                }
            } else {
                RefreshCount();
                RedrawRow(current);
            }
            return;
        default:
            return;
    }
}

// ---- Device answers --------------------------------------------------------

BOOL CTrackListPane::IsDiscEditable() {
    // The deck's own answer: a read disc that is not protected, while ready.
    return m_component && m_component->GetSlotEntry(m_disc) != 0;
}

// Just an MD deck can hold an undo; another component, or none, fails the cast and answers FALSE.
BOOL CTrackListPane::HasPendingUndo() {
    auto* deck = dynamic_cast<CMdDeck*>(m_component);
    return deck && deck->HasUndo() != 0;
}

// An MD deck writes the title through its registration call; other components use the base class's
// plain write.
int CTrackListPane::WriteTitleWithRegistration(int which, int track, const std::string& text,
                                               int disc) {
    auto* deck = dynamic_cast<CMdDeck*>(m_component);
    if (!deck) {
        return CListPane::SetTrackTitle(which, track, text, disc);
    }
    return deck->SetTrackTitleReg(which == 1 ? CComponent::kTitleA : CComponent::kTitleB, track,
                                  text, disc);
}

int CTrackListPane::MoveMdTrack(int from, int to) {
    auto* deck = dynamic_cast<CMdDeck*>(m_component);
    return deck ? deck->MoveTrack(from, to) : CDeviceCmd::kErrClosed;
}

int CTrackListPane::GetTrackRecordMode(int row) {
    if (!m_component) {
        return 0;
    }
    // Stays 0 if the component does not set it, and GetModeText shows mode 0 as an empty text.
    int attr = 0;
    m_component->GetTrackLengthAndAttr(m_disc, row, attr);
    return attr;
}

int CTrackListPane::GetPcCdTrackFlag(int row) {
    auto* drive = dynamic_cast<CPcCdDrive*>(m_component);
    return drive != nullptr ? drive->GetTrackFlag(row) : 0;
}

// Looked up on each call instead of being kept, so the pane holds no pointer that could outlive
// the document. Each caller has to handle a null result.
CRecRegistration* CTrackListPane::Registration() {
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app ? app->GetDocument() : nullptr;
    return doc ? doc->GetRecRegistration() : nullptr;
}

int CTrackListPane::GetRegistrationState() {
    CRecRegistration* reg = Registration();
    // No registration reads as state 0, which DrawRowNumber treats as a state in which waiting
    // tracks animate.
    return reg ? reg->GetState() : 0;
}

int CTrackListPane::RegisterTracks(CComponent* source, int disc, int targetUnit) {
    CRecRegistration* reg = Registration();
    // Without a registration the caller gets kErrClosed, the same answer MoveMdTrack gives without
    // an MD deck.
    return reg ? reg->Register(source, FALSE, disc, targetUnit) : CDeviceCmd::kErrClosed;
}

int CTrackListPane::PrepareRecording(int targetUnit, const std::string& title) {
    CRecRegistration* reg = Registration();
    return reg ? reg->PrepareRecording(targetUnit, title) : CDeviceCmd::kErrClosed;
}

int CTrackListPane::EndRegistration() {
    CRecRegistration* reg = Registration();
    // With no registration there is nothing to end, so this returns 0 where the two methods above
    // return kErrClosed.
    return reg ? reg->EndRegistration() : 0;
}
