#pragma once
// A table-driven set of bitmap cells placed against a frame rectangle: edges
// tiled up to the frame's edge, corners anchored, single pictures and the
// frames of a strip. The frames and fixed decorations of windows and panes.
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"

class Dc;
class Wnd;

// One row of a window's or pane's static table.
struct ImageSetRow {
    // Anchors and draw modes.
    static constexpr BYTE kTop = 0;
    static constexpr BYTE kBottom = 1;
    static constexpr BYTE kLeft = 0;
    static constexpr BYTE kRight = 1;
    static constexpr int kTileDown = 1;
    static constexpr int kTileAcross = 2;
    static constexpr int kOnce = 3;
    static constexpr int kStripCell = 4;

    int bitmapId;
    BYTE vertical;
    BYTE horizontal;
    int mode;
};

struct ImageSetCell {
    Bitmap bitmap;
    RECT rect;  // (0, 0, width, height) of the loaded bitmap
    int bitmapId = 0;
};

// Loads the resource and sets *out to (0, 0, width, height); an empty
// rectangle when it is missing.
void LoadBitmapWithSize(Bitmap& bitmap, RECT* out, int bitmapId);

class CSkinImageSet {
public:
    CSkinImageSet() = default;
    virtual ~CSkinImageSet() = default;
    CSkinImageSet(const CSkinImageSet&) = delete;
    CSkinImageSet& operator=(const CSkinImageSet&) = delete;

    // cells (count of them) belong to the owner and stay bound to the set.
    void Load(Wnd* owner, ImageSetCell* cells, const ImageSetRow* rows, int count);
    void FreeBitmaps();
    // index < 0: every cell in table order; otherwise that cell only, and
    // with single 1 as one blit whatever its row says.
    void Draw(Dc* dc, const RECT& frame, int index, int single);
    // The frames of the first cell's bitmap, one per table row; direction 1
    // steps the source down by the cell height, 2 across by the cell width.
    void DrawStrip(Dc* dc, const RECT& frame, int cellWidth, int cellHeight, int direction);
    // One cell stretched across the frame's width.
    void DrawStretched(Dc* dc, const RECT& frame, int index);
    // which 1: the cell's height; 2: its width; otherwise the index.
    int GetCellExtent(int index, int which) const;
    int GetCount() const { return m_count; }

private:
    // Places a cell of the given size against the frame by the row's anchors.
    POINT Place(const ImageSetRow& row, int width, int height) const;
    void DrawCell(Dc* dc, Bitmap* bitmap, POINT source, POINT at, int width, int height, int mode);

    Wnd* m_owner = nullptr;
    RECT m_frame;
    ImageSetCell* m_cells = nullptr;
    const ImageSetRow* m_rows = nullptr;
    int m_y = 0;
    int m_x = 0;
    int m_mode = 0;
    int m_count = 0;
    int m_stripWidth = 0;
    int m_stripHeight = 0;
};
