// The display panel's drawing: its image sets, the frames, shadows, bars
// and labels, the name-mode text and button, the panes, and the pictures of
// the inputs without a component.
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/time_display.h"
#include "ui/track_list_pane.h"
#include "windows/caption_pane.h"
#include "windows/component_list.h"
#include "windows/disc_panel.h"
#include "windows/disc_list_pane.h"
#include "windows/program_list_pane.h"

namespace {

using R = ImageSetRow;

// The first four rows are the tiled sides, the last four the corners placed once.
constexpr ImageSetRow kOuterRows[8] = {
    {515, R::kTop, R::kRight, R::kTileDown},  {511, R::kTop, R::kLeft, R::kTileDown},
    {488, R::kTop, R::kLeft, R::kTileAcross}, {512, R::kBottom, R::kLeft, R::kTileAcross},
    {495, R::kTop, R::kRight, R::kOnce},      {514, R::kTop, R::kLeft, R::kOnce},
    {494, R::kBottom, R::kRight, R::kOnce},   {513, R::kBottom, R::kLeft, R::kOnce},
};
// A shadow along the bottom only: one tiled edge and its two corners, with nothing for the right
// side.
constexpr ImageSetRow kSingleShadowRows[3] = {
    {449, R::kBottom, R::kLeft, R::kTileAcross},
    {826, R::kBottom, R::kRight, R::kOnce},
    {497, R::kBottom, R::kLeft, R::kOnce},
};
// Adds a right edge and a top right corner to the bottom shadow. DrawShadow asks this set for a
// cell extent by number, so the row order matters there too.
constexpr ImageSetRow kDubbingShadowRows[5] = {
    {450, R::kTop, R::kRight, R::kTileDown}, {449, R::kBottom, R::kLeft, R::kTileAcross},
    {809, R::kTop, R::kRight, R::kOnce},     {825, R::kBottom, R::kRight, R::kOnce},
    {497, R::kBottom, R::kLeft, R::kOnce},
};
constexpr ImageSetRow kHeaderRows[8] = {
    {510, R::kTop, R::kLeft, R::kTileAcross}, {507, R::kTop, R::kRight, R::kTileDown},
    {504, R::kTop, R::kLeft, R::kTileDown},   {503, R::kBottom, R::kLeft, R::kTileAcross},
    {509, R::kTop, R::kRight, R::kOnce},      {508, R::kBottom, R::kRight, R::kOnce},
    {506, R::kTop, R::kLeft, R::kOnce},       {505, R::kBottom, R::kLeft, R::kOnce},
};
// Only a tiled top strip and two end pieces; a bar has no rows for a bottom or for side edges.
constexpr ImageSetRow kBarRows[3] = {
    {827, R::kTop, R::kLeft, R::kTileAcross},
    {501, R::kTop, R::kLeft, R::kOnce},
    {502, R::kTop, R::kRight, R::kOnce},
};
// Disc No., Disc Name, Display, Track, Track Name, Time, file No., file Name.
constexpr ImageSetRow kLabelRows[8] = {
    {484, R::kTop, R::kLeft, R::kOnce}, {483, R::kTop, R::kLeft, R::kOnce},
    {485, R::kTop, R::kLeft, R::kOnce}, {487, R::kTop, R::kLeft, R::kOnce},
    {489, R::kTop, R::kLeft, R::kOnce}, {490, R::kTop, R::kLeft, R::kOnce},
    {928, R::kTop, R::kLeft, R::kOnce}, {927, R::kTop, R::kLeft, R::kOnce},
};
// TAPE, ANALOG, OPTICAL, COAXIAL, DVD, VIDEO.
constexpr ImageSetRow kPictureRows[6] = {
    {724, R::kTop, R::kLeft, R::kOnce}, {733, R::kTop, R::kLeft, R::kOnce},
    {735, R::kTop, R::kLeft, R::kOnce}, {734, R::kTop, R::kLeft, R::kOnce},
    {725, R::kTop, R::kLeft, R::kOnce}, {972, R::kTop, R::kLeft, R::kOnce},
};
// One strip of four 6 x 6 corners: top-left, top-right, bottom-right,
// bottom-left.
constexpr ImageSetRow kCurrentCornerRows[4] = {
    {727, R::kTop, R::kLeft, R::kStripCell},
    {727, R::kTop, R::kRight, R::kStripCell},
    {727, R::kBottom, R::kRight, R::kStripCell},
    {727, R::kBottom, R::kLeft, R::kStripCell},
};
// Keeps the corner order of kCurrentCornerRows, because DrawInputPictures picks one of the two
// sets and draws both with the same DrawStrip call.
constexpr ImageSetRow kOtherCornerRows[4] = {
    {728, R::kTop, R::kLeft, R::kStripCell},
    {728, R::kTop, R::kRight, R::kStripCell},
    {728, R::kBottom, R::kRight, R::kStripCell},
    {728, R::kBottom, R::kLeft, R::kStripCell},
};
// Row 0 is the bar of the current input, row 1 that of the others; DrawInputPictures passes these
// indices.
constexpr ImageSetRow kInputBarRows[2] = {
    {729, R::kTop, R::kLeft, R::kOnce},
    {730, R::kTop, R::kLeft, R::kOnce},
};
// Indexed by the button state, 0 normal, 1 hover, 2 pressed. SetNameButtonState refuses other
// values, which keeps the index inside the array.
constexpr int kNameButtonIds[3] = {554, 619, 620};
constexpr int kCornerSize = 6;
constexpr int kPictureFrame = 2;
constexpr int kInputBarHeight = 4;

// Moves each side outwards, so the size grows by twice the amount: a 92 x 60 picture grown by 2
// and 2 becomes 96 x 64.
RECT Grown(const RECT& r, int dx, int dy) {
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// The result is an index into kPictureRows, so the two must change together. Inputs 4 and 5 share
// a picture, as do 6 and 7. DrawInputPictures skips a row that gets -1.
int CDiscPanel::GetPictureCell(int input) {
    switch (input) {
        case 3:
            return 0;
        case 4:
        case 5:
            return 1;
        case 6:
        case 7:
            return 2;
        case 8:
            return 3;
        case 11:
            return 4;
        case 12:
            return 5;
        default:
            return -1;
    }
}

// ---------------------------------------------------------------------------
// Bitmaps.

void CDiscPanel::LoadOuterFrame() {
    m_outerFrame.Load(m_owner, m_outerCells, kOuterRows, 8);
}

void CDiscPanel::LoadHeaderFrame() {
    m_headerFrame.Load(m_owner, m_headerCells, kHeaderRows, 8);
}

// Both sets are loaded whatever the window is; DrawShadow chooses between them by m_flags at each
// draw.
void CDiscPanel::LoadShadowSets() {
    m_singleShadow.Load(m_owner, m_singleShadowCells, kSingleShadowRows, 3);
    m_dubbingShadow.Load(m_owner, m_dubbingShadowCells, kDubbingShadowRows, 5);
}

void CDiscPanel::LoadBitmaps() {
    LoadOuterFrame();
    LoadShadowSets();
    LoadHeaderFrame();
    m_barFrame.Load(m_owner, m_barCells, kBarRows, 3);
    m_labels.Load(m_owner, m_labelCells, kLabelRows, 8);
    // This row is a member rather than a constant because its bitmap id follows the button state.
    // SetNameButtonState later replaces only the id and relies on the alignment and tiling set
    // here, so LoadBitmaps has to run first.
    m_nameButtonRow = {kNameButtonIds[m_nameButtonState], R::kTop, R::kRight, R::kOnce};
    m_nameButtonSet.Load(m_owner, m_nameButtonCell, &m_nameButtonRow, 1);
    m_pictures.Load(m_owner, m_pictureCells, kPictureRows, 6);
    m_currentCorners.Load(m_owner, m_currentCornerCells, kCurrentCornerRows, 4);
    m_otherCorners.Load(m_owner, m_otherCornerCells, kOtherCornerRows, 4);
    m_inputBars.Load(m_owner, m_inputBarCells, kInputBarRows, 2);
}

void CDiscPanel::FreeBitmaps() {
    // Names the image sets one by one; a set added to the class and to LoadBitmaps must be added
    // here as well.
    for (CSkinImageSet* set :
         {&m_outerFrame, &m_singleShadow, &m_dubbingShadow, &m_headerFrame, &m_barFrame, &m_labels,
          &m_nameButtonSet, &m_pictures, &m_currentCorners, &m_otherCorners, &m_inputBars}) {
        set->FreeBitmaps();
    }
}

// A state outside 0 to 2 is ignored and leaves the button as it was. Otherwise the one bitmap of
// the button set is exchanged and the name area repainted at once.
void CDiscPanel::SetNameButtonState(int state) {
    if (state < kButtonNormal || state > kButtonPressed) {
        return;
    }
    m_nameButtonState = state;
    m_nameButtonSet.FreeBitmaps();
    m_nameButtonRow.bitmapId = kNameButtonIds[state];
    m_nameButtonSet.Load(m_owner, m_nameButtonCell, &m_nameButtonRow, 1);
    RedrawNameArea();
}

// ---------------------------------------------------------------------------
// Frames, bars and labels.

void CDiscPanel::DrawBackground(Dc* dc) {
    // The fill covers the entire display area, so it has to come before the frame and before
    // everything else the panel draws.
    dc->FillSolidRect(m_display, kBackground);
    m_outerFrame.Draw(dc, m_display, -1, 0);
}

void CDiscPanel::DrawShadow(Dc* dc) {
    if ((m_flags & kDubbingWindow) != 0) {
        RECT area = m_shadow;
        // The area is widened by a cell's extent so that the right-aligned cells land beyond the
        // right side of m_shadow. The change is made on a copy; m_shadow keeps its layout value.
        area.right += m_dubbingShadow.GetCellExtent(0, 2);
        m_dubbingShadow.Draw(dc, area, -1, 0);
    } else {
        m_singleShadow.Draw(dc, m_shadow, -1, 0);
    }
}

void CDiscPanel::DrawHeaderBar(Dc* dc) {
    // Selector 0 makes DrawCellInArea stop its tiles at m_header, provided m_drawState is 2, which
    // Draw sets before calling this.
    m_barSelector = 0;
    dc->FillSolidRect(m_header, kHeaderColour);
    m_headerFrame.Draw(dc, m_header, -1, 0);
}

// For selectors 2 and 3 the passed rectangle is ignored in favour of the member. The selector is
// stored because DrawCellInArea takes its tiling limit from it, not from the rectangle given here.
void CDiscPanel::DrawBar(Dc* dc, int selector, const RECT& rect) {
    m_barSelector = selector;
    const RECT& bar = selector == 2 ? m_foot : selector == 3 ? m_upper : rect;
    m_barFrame.Draw(dc, bar, -1, 0);
}

// Paints background over the part of the alternative label that sticks out to the right of the
// drawn one. With right edges at 100 and 130 the strip from 100 to 130 is filled, as high as both
// labels together; with an equal or narrower alternative nothing is painted.
void CDiscPanel::ClearLabelRest(Dc* dc, int label, int alternative) {
    const RECT drawn = GetLabelRect(label);
    const RECT other = GetLabelRect(alternative);
    if (other.right > drawn.right) {
        dc->FillSolidRect({drawn.right, std::min(drawn.top, other.top), other.right,
                           std::max(drawn.bottom, other.bottom)},
                          kBackground);
    }
}

void CDiscPanel::DrawLabels(Dc* dc) {
    if (!IsDiscOrFileKind(m_kind)) {
        return;
    }
    const bool files = m_kind == kKindFiles;
    auto draw = [&](int label, const RECT& at) { m_labels.Draw(dc, at, label, 1); };
    // A label left from an earlier kind does not show beside a narrower one.
    const int number = files ? kLabelFileNo : kLabelDiscNo;
    const int name = files ? kLabelFileName : kLabelDiscName;
    draw(number, GetLabelRect(number));
    ClearLabelRest(dc, number, files ? kLabelDiscNo : kLabelFileNo);
    draw(name, GetLabelRect(name));
    ClearLabelRest(dc, name, files ? kLabelDiscName : kLabelFileName);
    RECT display = GetLabelRect(kLabelDisplay);
    // The label is drawn 12 pixels left of its nominal rectangle, while DrawNameModeLabel measures
    // from the unshifted one. Its text box, after widening, starts 10 pixels before the nominal
    // right edge and so 2 pixels clear of this label.
    OffsetRect(&display, -12, 0);
    if (files) {
        draw(kLabelDisplay, display);
    } else {
        // Disc kinds have no such label, so the place where the file kind draws it is wiped.
        dc->FillSolidRect(display, kBackground);
    }
    // The disc list has no track columns, and the time column belongs to the track list alone.
    if (m_shownList != kDiscList) {
        draw(kLabelTrack, GetLabelRect(kLabelTrack));
        draw(kLabelTrackName, GetLabelRect(kLabelTrackName));
        if (m_shownList == kTrackList) {
            draw(kLabelTime, GetLabelRect(kLabelTime));
        }
    }
}

// Erases before drawing. For a CD or MD, DrawNameModeLabel returns at once, so the call then only
// clears what the file kind had left here.
void CDiscPanel::DrawNameArea(Dc* dc) {
    RECT area = m_nameText;
    area.left -= 3;
    // Reaches over the button too: it starts 2 pixels after the text box and is 11 wide, so it
    // ends at 13 and the fill goes 3 pixels further. The 3 pixels on the left match the widening
    // of the text box in DrawNameModeLabel.
    area.right += 16;
    dc->FillSolidRect(area, kBackground);
    DrawNameModeLabel(dc);
}

void CDiscPanel::DrawNameModeLabel(Dc* dc) {
    if (m_kind != kKindFiles || m_shownList != kTrackList || !m_trackList) {
        return;
    }
    Font font;
    font.CreateFont(12, FW_NORMAL, false, false, "Arial");
    const char* text = nullptr;
    switch (m_trackList->GetNameMode()) {
        case CListPane::kNameFirst:
            text = "TitleName";
            break;
        case CListPane::kNameSecond:
            text = "FileName";
            break;
        case CListPane::kNameBoth:
            text = "TitleName/FileName";
            break;
        default:
            break;
    }
    // The boxes as the layout places them.
    const RECT& d = m_display;
    m_nameButton = {d.right - 20, d.top + 8, d.right - 9, d.top + 18};
    m_nameText = {GetLabelRect(kLabelDisplay).right - 7, d.top + 7, m_nameButton.left - 2,
                  d.top + 18};
    // Drawn before the check for a text, so the button appears even when the name mode is none of
    // the three known ones.
    m_nameButtonSet.Draw(dc, m_nameButton, -1, 0);
    if (text == nullptr) {
        return;
    }
    RECT box = m_nameText;
    box.left -= 3;
    // "TitleName/FileName" is wider than the box at 12 px: a smaller face
    // keeps the whole text readable rather than cutting both its ends.
    for (int height = 11; height >= 9 && font.Advance(QString::fromLatin1(text)) > box.Width() - 2;
         --height) {
        // Tries 11, 10 and 9 pixels in turn and stops at the first that fits. If even 9 is too
        // wide, the text is drawn at that size.
        font.CreateFont(height, FW_NORMAL, false, false, "Arial");
    }
    // Selected only now, after the loop has settled the size, since CreateFont replaces the font
    // held by this object.
    Font* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(kNameText);
    dc->DrawText(text, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    // The font is local, so the previous one must be back in the DC before this method returns.
    dc->SelectObject(old);
}

// The source rectangle serves twice: as the place in the bitmap to copy from and, moved by dx and
// dy, as the place of the first tile. Note that dy comes before dx in the parameters.
void CDiscPanel::DrawCellInArea(Dc* dc, Bitmap* bitmap, const RECT& source, int dy, int dx,
                                int mode) {
    if (dc == nullptr || bitmap == nullptr || bitmap->IsNull()) {
        return;
    }
    RECT tile = source;
    OffsetRect(&tile, dx, dy);
    const int w = tile.Width();
    const int h = tile.Height();
    // A tile without width or height would never reach the limit.
    if (w <= 0 || h <= 0) {
        return;
    }
    // The limit is the display area unless m_drawState says otherwise: 1 means the shadow area, 2
    // the bar named by m_barSelector.
    RECT limit = m_display;
    if (m_drawState == 1) {
        limit = m_shadow;
    } else if (m_drawState == 2) {
        switch (m_barSelector) {
            case 0:
                limit = m_header;
                break;
            case 1:
                limit = m_lower;
                break;
            case 2:
                limit = m_foot;
                break;
            default:
                limit = m_upper;
                break;
        }
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(bitmap);
    switch (mode) {
        case 3:
            // A single copy does not look at the limit at all.
            dc->BitBlt(tile.left, tile.top, w, h, &memory, source.left, source.top, SRCCOPY);
            break;
        case 2:
            // A tile is drawn only if it fits whole. From x 10 with width 20 and a limit of 75,
            // tiles go to 10, 30 and 50; the next would end at 90, so the last 5 pixels stay
            // uncovered.
            for (int x = tile.left; x + w <= limit.right; x += w) {
                dc->BitBlt(x, tile.top, w, h, &memory, source.left, source.top, SRCCOPY);
            }
            break;
        case 1:
            for (int y = tile.top; y + h <= limit.bottom; y += h) {
                dc->BitBlt(tile.left, y, w, h, &memory, source.left, source.top, SRCCOPY);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// The whole panel.

void CDiscPanel::Draw(Dc* dc) {
    if (dc == nullptr || IsRectEmpty(m_display)) {
        return;
    }
    DrawBackground(dc);
    DrawShadow(dc);
    if (!IsDiscOrFileKind(m_kind)) {
        DrawInputPictures(dc);
        return;
    }
    // Comes before the bars and labels because m_shownList and m_activeList, read from here on,
    // depend on the choice.
    SelectActiveList();
    // State 2 applies to the header and foot bars only. It is set back to 0 below so that later
    // cells are limited by the display area again.
    m_drawState = 2;
    if (m_shownList != kDiscList) {
        DrawHeaderBar(dc);
    }
    DrawBar(dc, 2, m_foot);
    m_drawState = 0;
    DrawLabels(dc);
    if (m_activeList != nullptr) {
        m_activeList->Draw(dc);
    }
    if (m_kind == kKindCd || m_kind == kKindMd || m_kind == kKindFiles) {
        DrawNameArea(dc);
    }
    if (m_caption && m_shownList != kDiscList) {
        m_caption->Draw(dc);
    }
    if (m_timeDisplay) {
        m_timeDisplay->Draw(dc);
    }
}

// ---------------------------------------------------------------------------
// The inputs without a component.

CComponentList* CDiscPanel::GetComponentList() {
    // Gives null both when there is no source list and when it is some other kind of list;
    // DrawInputPictures then draws nothing.
    return dynamic_cast<CComponentList*>(GetSourceList());
}

RECT CDiscPanel::GetPictureRect(int index) const {
    RECT r = m_firstPicture;
    // Pictures are stacked downwards, 74 apart and 60 high, leaving a gap of 14, or 10 between
    // their frames. With the first top at 100, index 2 starts at 248.
    OffsetRect(&r, 0, kPictureStep * index);
    return r;
}

void CDiscPanel::DrawInputPictures(Dc* dc) {
    // Reset before the early returns, so that a panel showing no pictures also reports a count of
    // zero and no first entry.
    m_pictureCount = 0;
    m_firstPictureEntry = -1;
    if (GetViewMode() == 2 || m_kind == kKindCd || m_kind == kKindMd || m_kind == kKindTuner) {
        return;
    }
    CComponentList* list = GetComponentList();
    if (list == nullptr) {
        return;
    }
    const int current = GetCurrentInput();
    const bool sourceSide = (m_flags & kDubbingSource) != 0;
    const auto& rows = list->GetRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int cell = GetPictureCell(rows[i].kind);
        // Sub-entries and inputs without a picture take up no place. For top-level rows of kinds
        // 1, 3 and 4, the last two become pictures 0 and 1, and m_firstPictureEntry is 1, the row
        // index of the first.
        if (rows[i].sub != 0 || cell < 0) {
            continue;
        }
        if (m_firstPictureEntry < 0) {
            m_firstPictureEntry = static_cast<int>(i);
        }
        const RECT picture = GetPictureRect(m_pictureCount++);
        const bool isCurrent = rows[i].kind == current;
        m_pictures.Draw(dc, picture, cell, 1);
        // A 2-px frame just outside the picture, then its corners.
        const RECT frame = Grown(picture, kPictureFrame, kPictureFrame);
        const COLORREF colour = isCurrent ? kCurrentInputFrame : kOtherInputFrame;
        // The top and bottom strips run the full frame width and the side strips only the
        // picture's height, so the four meet at the corners without overlapping.
        dc->FillSolidRect({frame.left, frame.top, frame.right, picture.top}, colour);
        dc->FillSolidRect({frame.left, picture.bottom, frame.right, frame.bottom}, colour);
        dc->FillSolidRect({frame.left, picture.top, picture.left, picture.bottom}, colour);
        dc->FillSolidRect({picture.right, picture.top, frame.right, picture.bottom}, colour);
        (isCurrent ? m_currentCorners : m_otherCorners)
            .DrawStrip(dc, frame, kCornerSize, kCornerSize, 2);
        // On the dubbing source side a line from the input towards the
        // recording side.
        if (sourceSide) {
            const int middle = (picture.top + picture.bottom) / 2;
            // Starts 7 pixels right of the picture, 5 beyond its frame, and ends 15 before the
            // display's right edge. It is centred on the picture: for top 100 and bottom 160 the
            // middle is 130 and the bar covers 128 to 132.
            const RECT bar{picture.right + 7, middle - 2, m_display.right - 15,
                           middle - 2 + kInputBarHeight};
            m_inputBars.DrawStretched(dc, bar, isCurrent ? 0 : 1);
        }
    }
}
