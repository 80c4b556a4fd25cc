/*
 * Draws bitmap cells against a frame as a table of rows directs. Load binds the caller's cell and
 * row arrays and fills each cell from the row of the same index; both arrays are kept by pointer,
 * so they must outlive their use by the set. Each drawing call stores the frame, Place turns a
 * row's anchors into a top-left corner, and DrawCell blits from there by mode. DrawStrip also
 * leaves its cell size behind, which Draw uses for strip rows.
 */
#include "ui/skin_image_set.h"

#include "platform/gui/dc.h"

void LoadBitmapWithSize(Bitmap& bitmap, RECT* out, int bitmapId) {
    bitmap.LoadBitmap(static_cast<UINT>(bitmapId));
    *out = {0, 0, bitmap.Width(), bitmap.Height()};
}

void CSkinImageSet::Load(Wnd* owner, ImageSetCell* cells, const ImageSetRow* rows, int count) {
    m_owner = owner;
    m_cells = cells;
    m_rows = rows;
    m_count = count;
    for (int i = 0; i < count; ++i) {
        cells[i].bitmapId = rows[i].bitmapId;
        LoadBitmapWithSize(cells[i].bitmap, &cells[i].rect, rows[i].bitmapId);
    }
}

// Only the bitmaps go: the cells stay bound and keep their rectangles, and later drawing skips
// them because their bitmaps are null.
void CSkinImageSet::FreeBitmaps() {
    for (int i = 0; i < m_count; ++i) {
        m_cells[i].bitmap.DeleteObject();
    }
}

// A right or bottom anchor subtracts the cell's size from that edge: with the frame's right at
// 200, a cell 16 wide starts at x = 184.
POINT CSkinImageSet::Place(const ImageSetRow& row, int width, int height) const {
    const int y = row.vertical == ImageSetRow::kBottom ? m_frame.bottom - height : m_frame.top;
    const int x = row.horizontal == ImageSetRow::kRight ? m_frame.right - width : m_frame.left;
    return {x, y};
}

void CSkinImageSet::DrawCell(Dc* dc, Bitmap* bitmap, POINT source, POINT at, int width, int height,
                             int mode) {
    if (bitmap->IsNull() || width <= 0 || height <= 0) {
        return;  // an unloaded cell has no size to step by
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(bitmap);
    m_x = at.x;
    m_y = at.y;
    m_mode = mode;
    switch (mode) {
        case ImageSetRow::kTileDown:
            // Tiles run from the starting point to the frame's edge and the last one is cut to
            // fit: from 0 to 100 with a height of 40 the blits are 40, 40 and 20 high.
            for (; m_y < m_frame.bottom; m_y += height) {
                const int h = std::min(height, m_frame.bottom - m_y);
                dc->BitBlt(m_x, m_y, width, h, &memory, source.x, source.y, SRCCOPY);
            }
            break;
        case ImageSetRow::kTileAcross:
            for (; m_x < m_frame.right; m_x += width) {
                const int w = std::min(width, m_frame.right - m_x);
                dc->BitBlt(m_x, m_y, w, height, &memory, source.x, source.y, SRCCOPY);
            }
            break;
        case ImageSetRow::kOnce:
        case ImageSetRow::kStripCell:
            dc->BitBlt(m_x, m_y, width, height, &memory, source.x, source.y, SRCCOPY);
            break;
        default:
            break;
    }
}

void CSkinImageSet::Draw(Dc* dc, const RECT& frame, int index, int single) {
    if (!m_cells || index >= m_count) {
        return;
    }
    m_frame = frame;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? m_count - 1 : index;
    for (int i = first; i <= last; ++i) {
        ImageSetCell& cell = m_cells[i];
        const ImageSetRow& row = m_rows[i];
        // The override needs a chosen cell; when the whole table is drawn, single is ignored and
        // each row keeps its own mode.
        int mode = index >= 0 && single == 1 ? ImageSetRow::kOnce : row.mode;
        int w = cell.rect.Width();
        int h = cell.rect.Height();
        // The strip size is the one stored by the last DrawStrip. Before any such call it is 0 x
        // 0, and DrawCell then draws nothing.
        if (mode == ImageSetRow::kStripCell) {
            w = m_stripWidth;
            h = m_stripHeight;
        }
        const POINT at = Place(row, cell.rect.Width(), cell.rect.Height());
        DrawCell(dc, &cell.bitmap, {cell.rect.left, cell.rect.top},
                 {at.x + cell.rect.left, at.y + cell.rect.top}, w, h, mode);
    }
}

void CSkinImageSet::DrawStrip(Dc* dc, const RECT& frame, int cellWidth, int cellHeight,
                              int direction) {
    if (!m_cells || m_count <= 0) {
        return;
    }
    m_frame = frame;
    m_stripWidth = cellWidth;
    m_stripHeight = cellHeight;
    ImageSetCell& strip = m_cells[0];
    for (int i = 0; i < m_count; ++i) {
        const ImageSetRow& row = m_rows[i];
        // The row number selects the frame: with direction 2 and cells 16 wide, row 3 reads from x
        // = 48. Any direction other than 1 or 2 leaves every row at the first frame.
        POINT source{0, 0};
        if (direction == 1) {
            source.y = i * cellHeight;
        } else if (direction == 2) {
            source.x = i * cellWidth;
        }
        POINT at = Place(row, cellWidth, cellHeight);
        int w = cellWidth;
        int h = cellHeight;
        if (row.mode != ImageSetRow::kStripCell) {
            // The other modes blit at the strip bitmap's own size, shifted
            // by the source offset so that the frame lands where it lies.
            at.x += source.x;
            at.y += source.y;
            w = strip.rect.Width();
            h = strip.rect.Height();
        }
        DrawCell(dc, &strip.bitmap, source, at, w, h, row.mode);
    }
}

void CSkinImageSet::DrawStretched(Dc* dc, const RECT& frame, int index) {
    if (!m_cells || index < 0 || index >= m_count) {
        return;
    }
    m_frame = frame;
    ImageSetCell& cell = m_cells[index];
    if (cell.bitmap.IsNull()) {
        return;
    }
    const POINT at = Place(m_rows[index], cell.rect.Width(), cell.rect.Height());
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(&cell.bitmap);
    // Only the width is stretched; the height stays the cell's own. The previous stretch mode is
    // put back because the DC belongs to the caller.
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(at.x, at.y, frame.Width(), cell.rect.Height(), &memory, 0, 0, cell.rect.Width(),
                   cell.rect.Height(), SRCCOPY);
    dc->SetStretchBltMode(oldMode);
}

int CSkinImageSet::GetCellExtent(int index, int which) const {
    // This test comes before the range check, so an index outside the table is also returned
    // unchanged when no extent is asked for.
    if (which != 1 && which != 2) {
        return index;
    }
    if (!m_cells || index < 0 || index >= m_count) {
        return 0;
    }
    if (which == 1) {
        return m_cells[index].rect.bottom;
    }
    return m_cells[index].rect.right;
}
