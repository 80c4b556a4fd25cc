/*
 * Keeps two program-wide caches of bitmaps, keyed by resource id: masked icons and plain parts.
 * The draw calls fetch from them, loading on first use, and draw nothing while a bitmap is still
 * null.
 */
#include "windows/list_icons.h"

#include <map>
#include <memory>

#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "ui/skin_bitmap.h"

namespace listicons {

namespace {

constexpr int kIconSize = 16;

// Never emptied: the bitmaps outlive every list.
std::map<int, std::unique_ptr<CSkinBitmap>>& Icons() {
    // Built on the first call, so no other static object's initialization order matters.
    static std::map<int, std::unique_ptr<CSkinBitmap>> icons;
    return icons;
}

std::map<int, std::unique_ptr<Bitmap>>& Parts() {
    static std::map<int, std::unique_ptr<Bitmap>> parts;
    return parts;
}

}  // namespace

CSkinBitmap& Icon(int bitmapId) {
    // Indexing inserts an empty pointer for a new id. Later insertions don't move map entries, so
    // references handed out earlier stay valid.
    std::unique_ptr<CSkinBitmap>& icon = Icons()[bitmapId];
    if (!icon) {
        icon = std::make_unique<CSkinBitmap>();
    }
    // A load that failed (resources not yet there) is tried again.
    if (icon->IsNull()) {
        icon->Load(bitmapId, kIconSize, kIconSize, 0, 0, kIconSize, kIconSize);
    }
    return *icon;
}

void DrawIcon(Dc* dc, int bitmapId, int x, int y) {
    CSkinBitmap& icon = Icon(bitmapId);
    if (dc == nullptr || icon.IsNull()) {
        return;
    }
    // One icon object serves every caller, so its position is set again before each draw.
    icon.MoveTo(x, y);
    icon.Draw(dc);
}

void DrawPart(Dc* dc, int bitmapId, int x, int y) {
    std::unique_ptr<Bitmap>& part = Parts()[bitmapId];
    if (!part) {
        part = std::make_unique<Bitmap>();
    }
    if (part->IsNull()) {
        part->LoadBitmap(static_cast<UINT>(bitmapId));
    }
    if (dc == nullptr || part->IsNull()) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(part.get());
    dc->BitBlt(x, y, part->Width(), part->Height(), &memory, 0, 0, SRCCOPY);
}

}  // namespace listicons
