/*
 * Keeps the state of a skin element as flag bits and turns it into a blit from the matching row of
 * its bitmap. Setup leaves a part hidden, and the first Draw makes it visible. After that Enable,
 * Check, SetPressed and the like go through SetState, which redraws only on a real change. All
 * drawing of the image ends in BlitMasked. Parts showing a sheet cell share one sheet and mask for
 * the whole process, so LoadSharedSheet must run before they can show anything.
 */
#include "ui/skin_part.h"

#include "platform/gui/dc.h"
#include "platform/gui/soak_probe.h"
#include "resources/icon_sheet.h"

namespace {

// The one icon sheet of the program and its mask, shared by every part that
// shows a sheet cell.
Bitmap& Sheet() {
    static Bitmap sheet;
    return sheet;
}
Bitmap& SheetMask() {
    static Bitmap mask;
    return mask;
}

// Copies a bitmap's area onto the target through a temporary memory DC.
void CopyFrom(Dc* dc, Bitmap* bitmap, int x, int y, int w, int h, int sx, int sy) {
    if (!bitmap || bitmap->IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(bitmap);
    dc->BitBlt(x, y, w, h, &memory, sx, sy, SRCCOPY);
}

}  // namespace

void CSkinPart::Setup(const RECT& dest, const RECT& source, int imageId, int maskId) {
    // This assignment drops the old state bits and the background flag too, so SetBackground has
    // to be called after Setup, not before it.
    m_flags = kHidden;
    m_dest = dest;
    m_source = source;
    m_imageId = imageId;
    if (imageId != kSheetImage) {
        m_image.LoadBitmap(static_cast<UINT>(imageId));
    }
    if (maskId != -1) {
        m_mask.LoadBitmap(static_cast<UINT>(maskId));
    } else {
        m_mask.DeleteObject();
        m_useMask = FALSE;
    }
}

void CSkinPart::SetSheetCell(int code, const RECT& dest) {
    Setup(dest, GetSheetCellRect(code), kSheetImage, -1);
}

void CSkinPart::SetBackground(Dc* dc, int bitmapId, const RECT& background, BOOL redraw) {
    m_flags |= kHasBackground;
    m_backgroundBitmap.LoadBitmap(static_cast<UINT>(bitmapId));
    // An all-zero rectangle keeps the point set earlier, which lets a caller swap the bitmap
    // alone.
    if (background.left || background.top || background.right || background.bottom) {
        m_background = background;
    }
    if (redraw && !IsHidden()) {
        Draw(dc);
    }
}

void CSkinPart::FreeBackground() {
    m_backgroundBitmap.DeleteObject();
}

int CSkinPart::StateRow() const {
    const bool checked = (m_flags & kChecked) != 0;
    const bool pressed = (m_flags & kPressed) != 0;
    // Checked outranks disabled: a part with both flags shows row 2, or row 1 while pressed, and
    // row 3 appears only when it is not checked.
    if (checked) {
        return pressed ? 1 : 2;
    }
    if (m_flags & kDisabled) {
        return 3;
    }
    return pressed ? 1 : 0;
}

CSkinPart::~CSkinPart() {
    gui::soak::ForgetPart(this);
}

void CSkinPart::Draw(Dc* dc) {
    // The background goes down first, because a masked blit leaves target pixels standing and the
    // previous state would show through.
    if (m_flags & kHasBackground) {
        CopyFrom(dc, &m_backgroundBitmap, m_dest.left, m_dest.top, m_dest.Width(), m_dest.Height(),
                 m_background.left, m_background.top);
    }
    m_flags &= ~kHidden;
    gui::soak::NotePart(this, dc ? dc->GetWindow() : nullptr, m_dest, true, !IsDisabled(), m_tag);
    // State rows lie below each other at the height of the source: with top 100 and height 20, a
    // disabled part reads from y = 160.
    const POINT source{m_source.left, m_source.top + StateRow() * m_source.Height()};
    if (m_imageId == kSheetImage) {
        BlitMasked(dc, &Sheet(), &SheetMask(), source, source, m_dest, m_useMask != FALSE);
    } else {
        BlitMasked(dc, &m_image, &m_mask, source, source, m_dest, m_useMask != FALSE);
    }
}

void CSkinPart::Redraw(Dc* dc) {
    if (!IsHidden()) {
        Draw(dc);
    }
}

void CSkinPart::Hide(Dc* dc) {
    if (!IsHidden() && (m_flags & kHasBackground)) {
        CopyFrom(dc, &m_backgroundBitmap, m_dest.left, m_dest.top, m_dest.Width(), m_dest.Height(),
                 m_background.left, m_background.top);
    }
    // The flag is set even without a background to restore. From here on state changes are stored
    // but not drawn, and HitTest fails until the next Draw.
    m_flags |= kHidden;
    gui::soak::NotePart(this, dc ? dc->GetWindow() : nullptr, m_dest, false, false, m_tag);
}

void CSkinPart::Enable(Dc* dc) {
    SetState(dc, m_flags & ~kDisabled);
}

void CSkinPart::Disable(Dc* dc) {
    SetState(dc, m_flags | kDisabled);
}

void CSkinPart::Check(Dc* dc) {
    SetState(dc, m_flags | kChecked);
}

void CSkinPart::Uncheck(Dc* dc) {
    SetState(dc, m_flags & ~kChecked);
}

int CSkinPart::SetPressed(Dc* dc, int pressed) {
    // Only the lowest bit of pressed counts, so 2 means released. The checked and disabled bits
    // pass through unchanged.
    return SetState(dc, (m_flags & ~kPressed) | (pressed & 1 ? kPressed : 0));
}

int CSkinPart::SetState(Dc* dc, DWORD bits) {
    // Only the low four bits are taken from the caller, so hiding and the background flag cannot
    // be changed this way. A hidden part still returns 1 for a new state, though nothing is drawn.
    const DWORD next = (m_flags & ~kStateBits) | (bits & kStateBits);
    if (next == m_flags) {
        return 0;
    }
    m_flags = next;
    Redraw(dc);
    return 1;
}

BOOL CSkinPart::HitTest(POINT pt) const {
    if (m_flags & (kHidden | kDisabled)) {
        return FALSE;
    }
    return PtInRect(m_dest, pt) ? TRUE : FALSE;
}

void CSkinPart::DrawSheetRow(Dc* dc, int row, const RECT& dest) const {
    const POINT source{m_source.left, m_source.top + row * m_source.Height()};
    BlitMasked(dc, &Sheet(), &SheetMask(), source, source, dest, m_useMask != FALSE);
}

void CSkinPart::LoadSharedSheet() {
    // Each bitmap is loaded only while it is null, so repeated calls do not load it again.
    if (Sheet().IsNull()) {
        Sheet().LoadBitmap(tessaly_resources::kSharedSheetId);
    }
    if (SheetMask().IsNull()) {
        SheetMask().LoadBitmap(tessaly_resources::kSharedSheetMaskId);
    }
}

void CSkinPart::FreeSharedSheet() {
    Sheet().DeleteObject();
    SheetMask().DeleteObject();
}

bool CSkinPart::IsSharedSheetLoaded() {
    return !Sheet().IsNull();
}

RECT CSkinPart::GetSheetCellRect(int code) {
    const tessaly_resources::SheetCell c = tessaly_resources::GetSheetCellRect(code);
    return {c.left, c.top, c.left + c.width, c.top + c.height};
}

void CSkinPart::BlitMasked(Dc* dc, Bitmap* image, Bitmap* mask, POINT imageSource, POINT maskSource,
                           const RECT& dest, bool useMask) {
    if (!dc || !image || image->IsNull()) {
        return;
    }
    const int w = dest.Width();
    const int h = dest.Height();
    if (w <= 0 || h <= 0) {
        return;
    }
    // When MaskedCopy reports success the work is done; otherwise the raster operations below
    // compose the same picture.
    if (useMask && mask && !mask->IsNull() &&
        dc->MaskedCopy(dest.left, dest.top, w, h, *image, imageSource, *mask, maskSource)) {
        return;
    }
    Dc imageDc;
    imageDc.CreateCompatibleDC(dc);
    imageDc.SelectObject(image);
    if (!useMask || !mask || mask->IsNull()) {
        dc->BitBlt(dest.left, dest.top, w, h, &imageDc, imageSource.x, imageSource.y, SRCCOPY);
        return;
    }
    Dc maskDc;
    maskDc.CreateCompatibleDC(dc);
    maskDc.SelectObject(mask);
    // Left half: the composition; right half: the inverted mask. The target
    // is read twice and written once, so the element never flickers.
    Bitmap work;
    work.CreateCompatibleBitmap(dc, 2 * w, h);
    Dc workDc;
    workDc.CreateCompatibleDC(dc);
    workDc.SelectObject(&work);
    // Per bit the result is ((target ^ image) & ~mask) ^ target. For target 0x0F and image 0x33
    // the XOR gives 0x3C; a black mask keeps it and the last XOR yields 0x33, the image, while a
    // white mask clears it and yields 0x0F, the target. The order of these steps must not change.
    workDc.BitBlt(0, 0, w, h, dc, dest.left, dest.top, SRCCOPY);
    workDc.BitBlt(w, 0, w, h, &maskDc, maskSource.x, maskSource.y, NOTSRCCOPY);
    workDc.BitBlt(0, 0, w, h, &imageDc, imageSource.x, imageSource.y, SRCINVERT);
    workDc.BitBlt(0, 0, w, h, &workDc, w, 0, SRCAND);
    workDc.BitBlt(0, 0, w, h, dc, dest.left, dest.top, SRCINVERT);
    dc->BitBlt(dest.left, dest.top, w, h, &workDc, 0, 0, SRCCOPY);
}
