#pragma once
// One interactive skin element (a button, an arrow, a knob, an icon): a cell
// of its own bitmap or of the shared icon sheet, drawn in one of four state
// rows (normal, pressed, checked, disabled), optionally through a mask and
// over a saved background that Hide puts back. Not a window: the owner draws
// it into its own DC, hit-tests it and changes its state.
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"

class Dc;

class CSkinPart {
public:
    // State flags; the low four bits are the state bits.
    static constexpr DWORD kPressed = 0x1;
    static constexpr DWORD kChecked = 0x2;
    static constexpr DWORD kDisabled = 0x4;
    static constexpr DWORD kStateBits = 0xF;
    static constexpr DWORD kHasBackground = 0x100;
    static constexpr DWORD kHidden = 0x8000;
    // The image id of a part that shows a cell of the shared sheet.
    static constexpr int kSheetImage = -1;

    CSkinPart() = default;
    virtual ~CSkinPart();
    CSkinPart(const CSkinPart&) = delete;
    CSkinPart& operator=(const CSkinPart&) = delete;

    // Leaves the part hidden; a mask id of -1 also turns masking off.
    void Setup(const RECT& dest, const RECT& source, int imageId, int maskId);
    // A cell of the shared sheet, copied without the sheet's mask.
    void SetSheetCell(int code, const RECT& dest);
    // background: the point of the bitmap under the part's top-left corner
    // (taken only when one of its values is non-zero).
    void SetBackground(Dc* dc, int bitmapId, const RECT& background, BOOL redraw);
    // The flag stays set: the owner loads the next background right after.
    void FreeBackground();

    void Draw(Dc* dc);
    void Hide(Dc* dc);
    void Enable(Dc* dc);
    void Disable(Dc* dc);
    void Check(Dc* dc);
    void Uncheck(Dc* dc);
    // Both return 0 when nothing changed.
    int SetPressed(Dc* dc, int pressed);
    int SetState(Dc* dc, DWORD bits);
    BOOL HitTest(POINT pt) const;

    RECT GetRect() const { return m_dest; }
    void Offset(int dx, int dy) { OffsetRect(&m_dest, dx, dy); }
    void MoveTo(int x, int y) { OffsetRect(&m_dest, x - m_dest.left, y - m_dest.top); }
    DWORD GetTag() const { return m_tag; }
    void SetTag(DWORD tag) { m_tag = tag; }
    DWORD GetFlags() const { return m_flags; }
    BOOL IsHidden() const { return (m_flags & kHidden) != 0; }
    BOOL IsChecked() const { return (m_flags & kChecked) != 0; }
    BOOL IsDisabled() const { return (m_flags & kDisabled) != 0; }
    BOOL IsPressed() const { return (m_flags & kPressed) != 0; }
    void SetUseMask(BOOL use) { m_useMask = use; }

    // The part's sheet cell in any state row, anywhere; its own image and
    // place are not used.
    void DrawSheetRow(Dc* dc, int row, const RECT& dest) const;

    static void LoadSharedSheet();
    static void FreeSharedSheet();
    static bool IsSharedSheetLoaded();
    // The row-0 source rectangle of a sheet cell code.
    static RECT GetSheetCellRect(int code);

    // Shows the image where the mask is black and leaves the target where it
    // is white, writing the target once; without a mask (or with useMask
    // false) a plain copy.
    static void BlitMasked(Dc* dc, Bitmap* image, Bitmap* mask, POINT imageSource, POINT maskSource,
                           const RECT& dest, bool useMask = true);

private:
    void Redraw(Dc* dc);
    int StateRow() const;

    DWORD m_flags = 0;
    int m_imageId = kSheetImage;
    DWORD m_tag = 0;
    RECT m_dest;
    RECT m_source;
    RECT m_background;
    Bitmap m_image;
    Bitmap m_mask;
    Bitmap m_backgroundBitmap;
    BOOL m_useMask = TRUE;
};
