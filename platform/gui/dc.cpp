/*
 * Draws GDI-style graphics straight into 32-bit QImages: the back buffer of an attached window, or
 * the bitmap selected into a memory DC. Surface picks the target, and the clip helpers cut each
 * operation to that image, the base clip given with the window and the DC's own clip. Fills,
 * blits, thin lines and cached text then write pixels directly, while wide lines, curves, polygons
 * and other text go through a QPainter set up by BeginPainter. Operations finish with Touched,
 * which asks an attached window to repaint the changed area. Pen, brush, font, colours, position
 * and clip live in one state value that SaveDC and RestoreDC copy as a whole.
 */
#include "platform/gui/dc.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <vector>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include "platform/gui/qt_text.h"
#include "platform/gui/raster.h"
#include "platform/gui/wnd.h"

namespace {

// COLORREF is 0x00bbggrr, Qt's pixels 0xAArrggbb.
QRgb ToRgb(COLORREF c) {
    // qRgb sets the top byte to 0xFF, so COLORREF 0x00FF8040 becomes 0xFF4080FF. Code that
    // combines colours bit by bit therefore masks with 0xFFFFFF first and puts the opaque byte
    // back when storing.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF ToColorRef(QRgb p) {
    return RGB(qRed(p), qGreen(p), qBlue(p));
}
QColor ToColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A run of one pixel value. glibc's wide-character fill stores 32-bit
// values the widest way the processor has, several times faster than a plain
// loop over a long run; short runs are not worth the call.
void FillPixels(QRgb* d, int n, QRgb v) {
    // The cast in the wide-character fill is right only where wchar_t has four bytes; on a
    // platform with two-byte wchar_t the build stops here instead of filling half the run.
    static_assert(sizeof(wchar_t) == sizeof(QRgb));
    if (n >= 16) {
        std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(v),
                     static_cast<std::size_t>(n));
        return;
    }
    for (int i = 0; i < n; ++i) {
        d[i] = v;
    }
}

// Meant for pixels of a monochrome image, which are black or white: one colour bit set is enough
// to count as white, and the alpha byte is ignored.
bool IsWhite(QRgb p) {
    return (p & 0xFFFFFF) != 0;
}
// Weighs the channels by brightness and splits at 128. Pure red gives 255 * 30 / 100 = 76 and
// turns black; pure green gives 255 * 59 / 100 = 150 and turns white. The result has no alpha
// byte, so callers add it when they store a pixel.
std::uint32_t MonoOf(std::uint32_t rgb) {
    const int lum = (qRed(rgb) * 30 + qGreen(rgb) * 59 + qBlue(rgb) * 11) / 100;
    return lum >= 128 ? 0xFFFFFFu : 0u;
}

// The default objects are shared by all DCs and live until the program ends, so a DC can point at
// them without owning them.
Pen& DefaultPen() {
    static Pen pen(PS_SOLID, 1, 0);
    return pen;
}
Brush& DefaultBrush() {
    static Brush brush(0xFFFFFF);
    return brush;
}
Font& DefaultFont() {
    static Font font = [] {
        Font f;
        f.CreateFont(16, FW_NORMAL, false, false, "Arial");
        return f;
    }();
    return font;
}

// The system's text with its prefix characters: "&&" is one "&", a single
// "&" underlines what follows (not drawn here).
QString StripPrefix(const QString& s) {
    // "Save && E&xit" becomes "Save & Exit". The second "&" of a pair is skipped so that it cannot
    // start a prefix of its own, and a lone "&" at the end of the text is dropped.
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

Dc::Dc() {
    m_state.pen = &DefaultPen();
    m_state.brush = &DefaultBrush();
    // The default font is made on first use, so that drawing without text
    // needs no application object.
    m_state.font = nullptr;
}

Dc::~Dc() = default;

bool Dc::CreateCompatibleDC(Dc*) {
    m_memory = true;
    m_wnd = nullptr;
    // Memory DCs come and go for every masked blit: they share one white
    // pixel until something draws on it.
    static const Bitmap onePixel = [] {
        Bitmap b;
        b.CreateBitmap(1, 1, 1);
        return b;
    }();
    // m_bitmap points at a member of this Dc from here on, so the object must stay at its address
    // while the default bitmap is selected.
    m_defaultBitmap = onePixel;
    m_bitmap = &m_defaultBitmap;
    return true;
}

void Dc::DeleteDC() {
    m_bitmap = nullptr;
    m_memory = false;
    m_wnd = nullptr;
}

// The clip given here stays in force under whatever the drawing code selects later: SelectClipRgn
// and the other clip calls change only the clip in m_state. Clearing m_memory also makes bitmap
// selection fail while a window is attached.
void Dc::AttachWindow(Wnd* wnd, const std::optional<QRegion>& base) {
    m_wnd = wnd;
    m_baseClip = base;
    m_memory = false;
    m_bitmap = nullptr;
}

void Dc::Detach() {
    // Attaching already cleared m_bitmap, so after this Surface returns nullptr and drawing calls
    // have no effect.
    m_wnd = nullptr;
}

bool Dc::IsMono() const {
    return m_bitmap && m_bitmap->IsMono();
}

QImage* Dc::Surface() const {
    // The window comes before a bitmap. The buffer is asked for again on each call rather than
    // remembered; a null image, or a DC with neither target, gives nullptr, and callers must test
    // for that before drawing.
    if (m_wnd) {
        QImage& buffer = m_wnd->BackBuffer();
        return buffer.isNull() ? nullptr : &buffer;
    }
    if (m_bitmap && !m_bitmap->IsNull()) {
        return &m_bitmap->Image();
    }
    return nullptr;
}

Bitmap* Dc::SelectObject(Bitmap* bitmap) {
    if (!m_memory) {
        return nullptr;
    }
    // The 1 x 1 bitmap a memory DC starts with comes back like any other,
    // so that putting back what a selection returned always works.
    Bitmap* old = m_bitmap;
    m_bitmap = bitmap ? bitmap : &m_defaultBitmap;
    return old;
}

// The DC stores the pointer and does not own the pen, which must outlive its selection. A null
// argument selects the default, so m_state.pen is never null and the drawing code uses it without
// a test. The brush overload follows the same rule.
Pen* Dc::SelectObject(Pen* pen) {
    Pen* old = m_state.pen;
    m_state.pen = pen ? pen : &DefaultPen();
    return old;
}

Brush* Dc::SelectObject(Brush* brush) {
    Brush* old = m_state.brush;
    m_state.brush = brush ? brush : &DefaultBrush();
    return old;
}

Font* Dc::SelectObject(Font* font) {
    Font* old = m_state.font;
    m_state.font = font;
    // An unset font is reported as the default one, so the caller gets a pointer it can select
    // again later. Unlike the pen and brush, m_state.font itself may be null; read it through
    // GetCurrentFont.
    return old ? old : &DefaultFont();
}

Font* Dc::GetCurrentFont() const {
    return m_state.font ? m_state.font : &DefaultFont();
}

// The stock objects are statics shared by all callers and must not be deleted. An id other than
// the two tested gives the black pen; StockBrush likewise falls back to white.
Pen* Dc::StockPen(int which) {
    static Pen white(PS_SOLID, 1, 0xFFFFFF);
    static Pen black(PS_SOLID, 1, 0);
    static Pen none(PS_NULL, 1, 0);
    return which == WHITE_PEN ? &white : which == NULL_PEN ? &none : &black;
}

Brush* Dc::StockBrush(int which) {
    static Brush white(0xFFFFFF);
    static Brush black(0x000000);
    static Brush hollow = Brush::Hollow();
    return which == BLACK_BRUSH ? &black : which == NULL_BRUSH ? &hollow : &white;
}

COLORREF Dc::SetTextColor(COLORREF c) {
    // The top byte is dropped so that later comparisons and bit operations see 24-bit colours. The
    // previous colour is returned for the caller to put back.
    return std::exchange(m_state.text, c & 0xFFFFFF);
}
COLORREF Dc::SetBkColor(COLORREF c) {
    return std::exchange(m_state.bk, c & 0xFFFFFF);
}
int Dc::SetBkMode(int mode) {
    return std::exchange(m_state.bkMode, mode);
}
int Dc::SetStretchBltMode(int mode) {
    return std::exchange(m_state.stretchMode, mode);
}

// ---- clipping ----

QRegion Dc::Clip(const QRect& area) const {
    QImage* s = Surface();
    if (!s) {
        return QRegion();
    }
    // Cutting to the surface comes first and is never skipped: the pixel loops do no bounds checks
    // of their own and rely on the clip staying inside the image.
    QRegion r = QRegion(area) & QRect(0, 0, s->width(), s->height());
    if (m_baseClip) {
        r &= *m_baseClip;
    }
    if (m_state.clip) {
        r &= *m_state.clip;
    }
    return r;
}

// Works out the clip without building a region when it is one rectangle. The return value tells
// whether that was possible, not whether there is something to draw: true with an empty rectangle
// means nothing is visible, false means the caller must use the full region.
bool Dc::RectClip(const QRect& area, QRect* out) const {
    *out = QRect();
    QImage* s = Surface();
    if (!s || area.isEmpty()) {
        return true;
    }
    QRect r = area & QRect(0, 0, s->width(), s->height());
    for (const std::optional<QRegion>* clip : {&m_baseClip, &m_state.clip}) {
        if (!*clip) {
            continue;
        }
        // More than one rectangle is refused even if the area would touch just one of them. An
        // empty region has no rectangles and passes; its empty bounding rectangle then empties the
        // result.
        if ((*clip)->rectCount() > 1) {
            return false;
        }
        r &= (*clip)->boundingRect();
    }
    if (!r.isEmpty()) {
        *out = r;
    }
    return true;
}

// Gives the pixel loops one form of iteration for both cases. The range points into the ClipRects
// itself, either at its single rectangle or at its region, so the object must not be copied or
// moved while it is being walked.
void Dc::ClipOf(const QRect& area, ClipRects* out) const {
    if (RectClip(area, &out->one)) {
        out->first = &out->one;
        // An empty rectangle gives an empty range, first equal to last, so that loops run zero
        // times.
        out->last = out->one.isEmpty() ? &out->one : &out->one + 1;
        out->bounds = out->one;
        return;
    }
    out->region = Clip(area);
    out->first = out->region.begin();
    out->last = out->region.end();
    out->bounds = out->region.boundingRect();
}

static int RegionKind(const QRegion& r) {
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int Dc::SelectClipRgn(const Rgn* rgn) {
    if (!rgn) {
        // No clip of its own is not the same as an empty clip: the DC may then draw on the whole
        // surface, still cut by the base clip of the window.
        m_state.clip.reset();
        return SIMPLEREGION;
    }
    m_state.clip = rgn->Region();
    return RegionKind(*m_state.clip);
}

int Dc::IntersectClipRect(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive: 0, 0, 10, 10 keeps the pixels 0 to 9 in each direction.
    const QRect r(left, top, right - left, bottom - top);
    if (m_state.clip) {
        *m_state.clip &= r;
    } else {
        m_state.clip = QRegion(r);
    }
    return RegionKind(*m_state.clip);
}

int Dc::ExcludeClipRect(int left, int top, int right, int bottom) {
    QImage* s = Surface();
    // A rectangle can only be taken out of something, so a DC without a clip starts from its whole
    // surface. Without a surface that start is empty, and the clip stays set and empty afterwards.
    if (!m_state.clip) {
        m_state.clip = QRegion(0, 0, s ? s->width() : 0, s ? s->height() : 0);
    }
    *m_state.clip -= QRect(left, top, right - left, bottom - top);
    return RegionKind(*m_state.clip);
}

RECT Dc::GetClipBox() const {
    QImage* s = Surface();
    if (!s) {
        return {};
    }
    const QRect b = Clip(QRect(0, 0, s->width(), s->height())).boundingRect();
    // QRect's right() is the last pixel inside, while a RECT ends one past it, so the end is
    // computed from the width: pixels 5 to 9 give left 5 and right 5 + 5 = 10.
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

int Dc::SaveDC() {
    // The copy holds pointers to the pen, brush and font, not the objects, so these must still
    // exist when the state is restored. The returned number is the depth of the stack, starting at
    // 1.
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool Dc::RestoreDC(int saved) {
    if (m_saved.empty()) {
        return false;
    }
    // A negative number means the latest save, whatever its size. A positive one names a level:
    // after three saves, RestoreDC(1) takes entry 0 and discards all three. Zero wraps to a huge
    // index and fails the range test below.
    const std::size_t index = saved < 0 ? m_saved.size() - 1 : static_cast<std::size_t>(saved - 1);
    if (index >= m_saved.size()) {
        return false;
    }
    m_state = m_saved[index];
    m_saved.resize(index);
    return true;
}

// Has an effect only for a window. The pixels are already in its back buffer; update schedules the
// repaint, so nothing appears on the screen during the drawing call itself.
void Dc::Touched(const QRect& area) {
    if (m_wnd) {
        m_wnd->update(area);
    }
}

// ---- blits ----

bool Dc::Blit(int x, int y, int w, int h, const QImage* src, bool srcMono, COLORREF srcBk, int sx,
              int sy, DWORD rop) {
    QImage* dst = Surface();
    if (!dst || w <= 0 || h <= 0) {
        return false;
    }
    // The third byte of the raster operation is its truth table and the only part used here:
    // SRCCOPY, 0x00CC0020, gives 0xCC.
    const auto code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    const bool useSrc = raster::UsesSource(code);
    // Operations that ignore the source, such as those PatBlt is used for, may come without an
    // image; the others fail before the destination is touched.
    if (useSrc && !src) {
        return false;
    }
    const bool dstMono = IsMono();
    // A hollow brush has no colour to offer, so it takes part in the operation as white.
    std::uint32_t pat =
        m_state.brush->IsHollow() ? 0xFFFFFFu : ToRgb(m_state.brush->Colour()) & 0xFFFFFF;
    if (dstMono) {
        pat = MonoOf(pat);
    }
    // A monochrome source takes the destination's text colour for black and
    // its background colour for white; a colour source going to a monochrome
    // destination is white where it has the source's background colour.
    const std::uint32_t fore = ToRgb(m_state.text) & 0xFFFFFF;
    const std::uint32_t back = ToRgb(m_state.bk) & 0xFFFFFF;
    const std::uint32_t srcBack = ToRgb(srcBk) & 0xFFFFFF;
    QRect area(x, y, w, h);
    if (useSrc) {
        // This is the source image laid over the destination, so that no read falls outside it.
        // With x = 10, sx = 4 and a source 20 wide it covers 6 to 25, which leaves at most 16
        // pixels from 10 on; the rest of the destination is left unchanged.
        area &= QRect(x - sx, y - sy, src->width(), src->height());
    }
    ClipRects clip;
    ClipOf(area, &clip);
    if (clip.bounds.isEmpty()) {
        // Being fully clipped counts as success, unlike a missing surface or source.
        return true;
    }
    // Reading the source while writing the same image needs a copy, unless
    // the two rectangles are apart.
    QImage copy;
    // Moving rows 0 to 99 down by 10 in place would overwrite row 10 with row 0 before row 10 is
    // read, and the top ten rows would repeat down the image. The copy starts at the old sx, sy,
    // which is why both become 0 afterwards.
    if (useSrc && src == dst && QRect(sx, sy, w, h).intersects(QRect(x, y, w, h))) {
        copy = src->copy(QRect(sx, sy, w, h));
        src = &copy;
        sx = 0;
        sy = 0;
    }
    // bits() can detach a shared QImage and move its pixels. It has to come before the source
    // pointer is taken, because source and destination may be the same image here.
    uchar* bits = dst->bits();
    const qsizetype stride = dst->bytesPerLine();
    const uchar* srcBits = useSrc ? src->constBits() : nullptr;
    const qsizetype srcStride = useSrc ? src->bytesPerLine() : 0;
    // Gives the source pixel that belongs to destination column left in row yy. With x = 10 and sx
    // = 4, column 12 reads source column 6.
    auto srcLine = [&](int yy, int left) {
        return reinterpret_cast<const QRgb*>(srcBits + (yy - y + sy) * srcStride) + (left - x + sx);
    };
    // The plain copy between bitmaps of one kind is the common case.
    if (code == 0xCC && srcMono == dstMono) {
        for (const QRect& r : clip) {
            for (int yy = r.top(); yy <= r.bottom(); ++yy) {
                const QRgb* in = srcLine(yy, r.left());
                std::copy(in, in + r.width(),
                          reinterpret_cast<QRgb*>(bits + yy * stride) + r.left());
            }
        }
        Touched(clip.bounds);
        return true;
    }
    // The source row converted, for one line of one clip rectangle (no wider
    // than the blit).
    thread_local std::vector<std::uint32_t> row;
    // The buffer keeps its memory between calls on the same thread. Clip rectangles lie inside the
    // w pixels of the blit, so w entries are enough for each of them.
    row.resize(static_cast<std::size_t>(std::max(0, w)));
    // Each kind of source and destination has its own loops, so that the
    // compiler can keep them tight.
    auto apply = [&](auto op) {
        std::uint32_t* converted = row.data();
        for (const QRect& r : clip) {
            for (int yy = r.top(); yy <= r.bottom(); ++yy) {
                auto* d = reinterpret_cast<QRgb*>(bits + yy * stride) + r.left();
                const int n = r.width();
                if (!useSrc) {
                    // The operation ignores this value, but op still receives it, so it must be
                    // defined; there is no source row to read.
                    std::fill(converted, converted + n, 0u);
                } else if (const QRgb* in = srcLine(yy, r.left()); srcMono && !dstMono) {
                    for (int i = 0; i < n; ++i) {
                        converted[i] = IsWhite(in[i]) ? back : fore;
                    }
                } else if (!srcMono && dstMono) {
                    for (int i = 0; i < n; ++i) {
                        converted[i] = (in[i] & 0xFFFFFF) == srcBack ? 0xFFFFFFu : 0u;
                    }
                } else {
                    for (int i = 0; i < n; ++i) {
                        converted[i] = in[i] & 0xFFFFFF;
                    }
                }
                if (dstMono) {
                    for (int i = 0; i < n; ++i) {
                        std::uint32_t out = op(pat, converted[i], d[i] & 0xFFFFFFu) & 0xFFFFFFu;
                        // A monochrome image must hold nothing but black and white, so a mixed
                        // result is reduced by brightness before it is stored.
                        if (out != 0 && out != 0xFFFFFF) {
                            out = MonoOf(out);
                        }
                        d[i] = 0xFF000000u | out;
                    }
                } else {
                    for (int i = 0; i < n; ++i) {
                        d[i] = 0xFF000000u | (op(pat, converted[i], d[i] & 0xFFFFFFu) & 0xFFFFFFu);
                    }
                }
            }
        }
    };
    using U = std::uint32_t;
    // The usual operations get their own small functions that can be inlined into the pixel loops.
    // The remaining codes go through Rop3, which is handed the code for each pixel.
    switch (code) {
        case 0xCC:
            apply([](U, U s, U) { return s; });
            break;
        case 0x88:
            apply([](U, U s, U d) { return s & d; });
            break;
        case 0x66:
            apply([](U, U s, U d) { return s ^ d; });
            break;
        case 0xEE:
            apply([](U, U s, U d) { return s | d; });
            break;
        case 0x33:
            apply([](U, U s, U) { return ~s; });
            break;
        default:
            apply([code](U p, U s, U d) { return raster::Rop3(code, p, s, d); });
            break;
    }
    Touched(clip.bounds);
    return true;
}

bool Dc::BitBlt(int x, int y, int w, int h, Dc* src, int sx, int sy, DWORD rop) {
    const QImage* s = src ? src->Surface() : nullptr;
    // The background colour passed on is the source's, which decides what turns white when a
    // colour image goes to a monochrome one. A null source still works for operations that do not
    // read it.
    return Blit(x, y, w, h, s, src && src->IsMono(), src ? src->m_state.bk : 0, sx, sy, rop);
}

bool Dc::PatBlt(int x, int y, int w, int h, DWORD rop) {
    return Blit(x, y, w, h, nullptr, false, 0, 0, 0, rop);
}

bool Dc::MaskedCopy(int x, int y, int w, int h, const Bitmap& image, POINT imageAt,
                    const Bitmap& mask, POINT maskAt) {
    QImage* dst = Surface();
    const QImage& img = image.Image();
    const QImage& msk = mask.Image();
    // The direct loop handles only a colour destination and rectangles that lie wholly inside both
    // images, neither of which may be the destination. In other cases it returns false with
    // nothing drawn, so the caller can tell that the copy did not happen.
    if (!dst || w <= 0 || h <= 0 || IsMono() ||
        !img.rect().contains(QRect(imageAt.x, imageAt.y, w, h)) ||
        !msk.rect().contains(QRect(maskAt.x, maskAt.y, w, h)) || &img == dst || &msk == dst) {
        return false;
    }
    ClipRects clip;
    ClipOf(QRect(x, y, w, h), &clip);
    if (clip.bounds.isEmpty()) {
        return true;
    }
    // The work bitmap would be a colour one with the default colours, which
    // turn a monochrome source's white into 0xFFFFFF and its black into 0.
    // The XOR, AND, XOR then take each bit from the image where the mask's
    // bit is clear and keep the destination's where it is set.
    auto colour = [](const Bitmap& b, QRgb px) {
        return b.IsMono() ? (IsWhite(px) ? 0xFFFFFFu : 0u) : (px & 0xFFFFFFu);
    };
    uchar* bits = dst->bits();
    const qsizetype stride = dst->bytesPerLine();
    for (const QRect& r : clip) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* d = reinterpret_cast<QRgb*>(bits + yy * stride) + r.left();
            const int sx = r.left() - x;
            const int sy = yy - y;
            const auto* in =
                reinterpret_cast<const QRgb*>(img.constScanLine(imageAt.y + sy)) + imageAt.x + sx;
            const auto* m =
                reinterpret_cast<const QRgb*>(msk.constScanLine(maskAt.y + sy)) + maskAt.x + sx;
            for (int i = 0; i < r.width(); ++i) {
                // The mask works bit by bit, not as a yes or no per pixel. With image 0x112233,
                // destination 0xAABBCC and mask 0x0000FF, red and green come from the image and
                // blue stays, giving 0x1122CC.
                const QRgb keep = colour(mask, m[i]);
                d[i] = 0xFF000000u | (colour(image, in[i]) & ~keep) | (d[i] & keep & 0xFFFFFFu);
            }
        }
    }
    Touched(clip.bounds);
    return true;
}

bool Dc::StretchBlt(int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh,
                    DWORD rop) {
    // Equal sizes need no scaled image, and BitBlt also deals with a source and destination that
    // overlap.
    if (w == sw && h == sh) {
        return BitBlt(x, y, w, h, src, sx, sy, rop);
    }
    const QImage* s = src ? src->Surface() : nullptr;
    if (!s || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
        return false;
    }
    bool mono = src->IsMono();
    QImage scaled;
    if (m_state.stretchMode == HALFTONE) {
        QImage part = s->copy(sx, sy, sw, sh);
        if (mono && !IsMono()) {
            // Averaging needs the colours the mask stands for.
            const QRgb fore = ToRgb(m_state.text);
            const QRgb back = ToRgb(m_state.bk);
            for (int yy = 0; yy < part.height(); ++yy) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(yy));
                for (int xx = 0; xx < part.width(); ++xx) {
                    line[xx] = IsWhite(line[xx]) ? back : fore;
                }
            }
            // The pixels now hold real colours, so Blit must not translate black and white a
            // second time.
            mono = false;
        }
        scaled = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    } else {
        scaled = QImage(w, h, QImage::Format_RGB32);
        for (int yy = 0; yy < h; ++yy) {
            // Picks the nearest source row by integer division: 2 rows stretched to 4 give 0, 0,
            // 1, 1, and 4 rows shrunk to 2 give 0 and 2. Rows outside the source are clamped to
            // its edge, while columns outside it come out black.
            const int syy = std::clamp(sy + yy * sh / h, 0, s->height() - 1);
            const auto* in = reinterpret_cast<const QRgb*>(s->constScanLine(syy));
            auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(yy));
            for (int xx = 0; xx < w; ++xx) {
                const int sxx = sx + xx * sw / w;
                out[xx] = (sxx >= 0 && sxx < s->width()) ? in[sxx] : 0xFF000000u;
            }
        }
    }
    // The scaled image is separate from the destination, so stretching within one image needs no
    // further copy. The source offset is 0, 0 because the wanted part was already cut out.
    return Blit(x, y, w, h, &scaled, mono, src->m_state.bk, 0, 0, rop);
}

// ---- rectangles ----

void Dc::Fill(const QRect& area, COLORREF c) {
    QImage* dst = Surface();
    if (!dst) {
        return;
    }
    // Converted once before the loops: on a monochrome surface a colour fill becomes solid black
    // or white by its brightness.
    QRgb v = ToRgb(c);
    if (IsMono()) {
        v = 0xFF000000u | MonoOf(v);
    }
    ClipRects clip;
    ClipOf(area, &clip);
    if (clip.bounds.isEmpty()) {
        return;
    }
    uchar* bits = dst->bits();
    const qsizetype stride = dst->bytesPerLine();
    for (const QRect& r : clip) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            FillPixels(reinterpret_cast<QRgb*>(bits + yy * stride) + r.left(), r.width(), v);
        }
    }
    Touched(clip.bounds);
}

void Dc::FillRect(const RECT& r, const Brush* brush) {
    if (brush && !brush->IsHollow()) {
        Fill(QRect(r.left, r.top, r.Width(), r.Height()), brush->Colour());
    }
}

void Dc::FillSolidRect(const RECT& r, COLORREF c) {
    // The background colour stays changed after the call, so later opaque text and the gaps of
    // dotted lines use it too.
    SetBkColor(c);
    Fill(QRect(r.left, r.top, r.Width(), r.Height()), c);
}

void Dc::FrameRect(const RECT& r, const Brush* brush) {
    if (!brush || brush->IsHollow() || IsRectEmpty(r)) {
        return;
    }
    const COLORREF c = brush->Colour();
    // The four edges are one pixel thick and lie inside the rectangle, since right and bottom are
    // exclusive. The corners are painted twice, which does no harm with a solid colour.
    Fill(QRect(r.left, r.top, r.Width(), 1), c);
    Fill(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    Fill(QRect(r.left, r.top, 1, r.Height()), c);
    Fill(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void Dc::DrawFocusRect(const RECT& r) {
    QImage* dst = Surface();
    if (!dst || IsRectEmpty(r)) {
        return;
    }
    // Every other pixel of the frame, by screen parity, so that a second
    // call restores exactly what the first changed.
    QRegion frame = QRegion(r.left, r.top, r.Width(), r.Height());
    // A rectangle at most two pixels wide or high has no inside, so all of it belongs to the
    // frame.
    if (r.Width() > 2 && r.Height() > 2) {
        frame -= QRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
    }
    const QRegion clip = Clip(frame.boundingRect()) & frame;
    // The rectangles of a region do not overlap, so no pixel is flipped twice within one call,
    // which would undo it.
    for (const QRect& c : clip) {
        for (int yy = c.top(); yy <= c.bottom(); ++yy) {
            auto* d = reinterpret_cast<QRgb*>(dst->scanLine(yy));
            for (int xx = c.left(); xx <= c.right(); ++xx) {
                if (((xx + yy) & 1) == 0) {
                    // Flips the colour bits and leaves alpha alone: 0x123456 becomes 0xEDCBA9, and
                    // a second flip brings it back.
                    d[xx] ^= 0x00FFFFFFu;
                }
            }
        }
    }
    Touched(clip.boundingRect());
}

void Dc::InvertRect(const RECT& r) {
    PatBlt(r.left, r.top, r.Width(), r.Height(), DSTINVERT);
}

// ---- lines and shapes ----

POINT Dc::MoveTo(int x, int y) {
    return std::exchange(m_state.pos, POINT{x, y});
}

void Dc::DrawPenLine(int x0, int y0, int x1, int y1) {
    const Pen* pen = m_state.pen;
    QImage* dst = Surface();
    if (!dst || pen->Style() == PS_NULL) {
        return;
    }
    if (pen->PenWidth() > 1) {
        QPainter p(dst);
        BeginPainter(p);
        QPen qp(ToColor(pen->Colour()), pen->PenWidth());
        qp.setCapStyle(Qt::FlatCap);
        p.setPen(qp);
        p.drawLine(x0, y0, x1, y1);
        // A wide pen paints on both sides of the line, so the repaint area grows by the pen width
        // in each direction.
        Touched(
            QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                  QPoint(std::max(x0, x1), std::max(y0, y1)))
                .adjusted(-pen->PenWidth(), -pen->PenWidth(), pen->PenWidth(), pen->PenWidth()));
        return;
    }
    // One-pixel lines stop before their end point; dotted pens draw 3 on,
    // 3 off, their gaps in the background colour when it is opaque.
    const QRgb c = ToRgb(pen->Colour());
    const QRgb bk = ToRgb(m_state.bk);
    const int on = pen->Style() == PS_DOT ? 3 : pen->Style() == PS_DASH ? 18 : 0;
    const int off = pen->Style() == PS_DOT ? 3 : 6;
    const QRegion clip = Clip(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                                    QPoint(std::max(x0, x1), std::max(y0, y1))));
    // Integer line stepping: dx is kept positive and dy negative, and err tells which direction is
    // due. From 0,0 to 4,2 err starts at 2 and the pixels are 0,0, 1,1, 2,1 and 3,2. A line whose
    // ends are equal draws nothing.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0, n = 0;
    while (x != x1 || y != y1) {
        QRgb v = c;
        bool draw = true;
        // n counts each step, also those that are clipped, so the pattern is fixed to the start of
        // the line and does not shift when only part is repainted. For a dotted pen n % 6 draws at
        // 0, 1, 2 and leaves a gap at 3, 4, 5.
        if (on > 0 && n % (on + off) >= on) {
            draw = m_state.bkMode == OPAQUE;
            v = bk;
        }
        // The clip test also keeps x and y inside the image, so it must come before scanLine.
        if (draw && clip.contains(QPoint(x, y))) {
            reinterpret_cast<QRgb*>(dst->scanLine(y))[x] = IsMono() ? 0xFF000000u | MonoOf(v) : v;
        }
        ++n;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    Touched(clip.boundingRect());
}

bool Dc::LineTo(int x, int y) {
    DrawPenLine(m_state.pos.x, m_state.pos.y, x, y);
    // The position moves even when nothing was drawn. The next segment then starts on the end
    // pixel this one left out, so joined lines paint it once.
    m_state.pos = {x, y};
    return true;
}

bool Dc::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) {
        return false;
    }
    const bool noPen = m_state.pen->Style() == PS_NULL;
    // Without a pen the filled area ends one pixel short, as on the system.
    if (!m_state.brush->IsHollow()) {
        Fill(noPen ? QRect(left, top, right - left - 1, bottom - top - 1)
                   : QRect(left, top, right - left, bottom - top),
             m_state.brush->Colour());
    }
    if (!noPen) {
        // The outline is drawn with LineTo, which moves the current position, so it is put back
        // afterwards. Each side leaves its last pixel to the next one, and the fourth ends on the
        // corner the first began with. The fill comes before it and would cover it otherwise.
        const POINT saved = m_state.pos;
        MoveTo(left, top);
        LineTo(right - 1, top);
        LineTo(right - 1, bottom - 1);
        LineTo(left, bottom - 1);
        LineTo(left, top);
        m_state.pos = saved;
    }
    return true;
}

// Brings the painter to the same clip and the same unsmoothed edges as the direct pixel code. The
// painter must already be active on the surface, and callers must have checked that there is one.
void Dc::BeginPainter(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QImage* s = Surface();
    // A one-rectangle clip goes to the painter as a rectangle: the raster
    // engine clips a one-rectangle region the same way, without the region.
    if (QRect r; RectClip(QRect(0, 0, s->width(), s->height()), &r) && !r.isEmpty()) {
        p.setClipRect(r);
        return;
    }
    // Reached for a clip of several rectangles and also for an empty one, which is handed over as
    // an empty region.
    QRegion clip(0, 0, s->width(), s->height());
    if (m_baseClip) {
        clip &= *m_baseClip;
    }
    if (m_state.clip) {
        clip &= *m_state.clip;
    }
    p.setClipRegion(clip);
}

void Dc::PaintShape(const std::function<void(QPainter&)>& shape, const QRect& bounds) {
    QImage* dst = Surface();
    if (!dst) {
        return;
    }
    {
        // The inner block ends the painter before the window is told to repaint.
        QPainter p(dst);
        BeginPainter(p);
        const Pen* pen = m_state.pen;
        const Brush* brush = m_state.brush;
        // A width of 0 is Qt's cosmetic pen, always one pixel wide, and is used for pens of width
        // 1 or less.
        p.setPen(pen->Style() == PS_NULL
                     ? QPen(Qt::NoPen)
                     : QPen(ToColor(pen->Colour()), pen->PenWidth() > 1 ? pen->PenWidth() : 0));
        p.setBrush(brush->IsHollow() ? QBrush(Qt::NoBrush) : QBrush(ToColor(brush->Colour())));
        shape(p);
    }
    Touched(bounds.adjusted(-m_state.pen->PenWidth(), -m_state.pen->PenWidth(),
                            m_state.pen->PenWidth(), m_state.pen->PenWidth()));
}

bool Dc::RoundRect(int left, int top, int right, int bottom, int ellipseW, int ellipseH) {
    // Qt's outline runs one pixel beyond the width of a QRect, so one is taken off: 0 to 10 gives
    // a width of 9 and an outline on pixels 0 to 9. The ellipse sizes are full widths and are
    // halved into radii. Ellipse shrinks its rectangle in the same way.
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    PaintShape([&](QPainter& p) { p.drawRoundedRect(r, ellipseW / 2.0, ellipseH / 2.0); }, r);
    return true;
}

bool Dc::Ellipse(int left, int top, int right, int bottom) {
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    PaintShape([&](QPainter& p) { p.drawEllipse(r); }, r);
    return true;
}

bool Dc::Polygon(const POINT* points, int count) {
    if (count < 2) {
        return false;
    }
    QPolygon poly;
    for (int i = 0; i < count; ++i) {
        poly << QPoint(points[i].x, points[i].y);
    }
    // drawPolygon joins the last point to the first, so callers need not repeat the first one.
    PaintShape([&](QPainter& p) { p.drawPolygon(poly); }, poly.boundingRect());
    return true;
}

bool Dc::FillRgn(const Rgn* rgn, const Brush* brush) {
    if (!rgn || !brush || brush->IsHollow()) {
        return false;
    }
    for (const QRect& r : rgn->Region()) {
        Fill(r, brush->Colour());
    }
    return true;
}

COLORREF Dc::GetPixel(int x, int y) const {
    QImage* s = Surface();
    // Only the image's bounds matter for reading; the clip is not consulted. The value returned on
    // failure cannot be mistaken for a colour, whose top byte is 0.
    if (!s || x < 0 || y < 0 || x >= s->width() || y >= s->height()) {
        return 0xFFFFFFFFu;  // CLR_INVALID
    }
    return ToColorRef(s->pixel(x, y));
}

COLORREF Dc::SetPixel(int x, int y, COLORREF c) {
    QImage* s = Surface();
    // Unlike reading, writing respects the clip, and a clipped pixel reports failure.
    if (!s || !Clip(QRect(x, y, 1, 1)).contains(QPoint(x, y))) {
        return 0xFFFFFFFFu;
    }
    QRgb v = ToRgb(c);
    if (IsMono()) {
        v = 0xFF000000u | MonoOf(v);
    }
    s->setPixel(x, y, v);
    Touched(QRect(x, y, 1, 1));
    // Returns the colour really stored, which on a monochrome surface is black or white rather
    // than the one asked for.
    return ToColorRef(v);
}

// ---- text ----

SIZE Dc::GetTextExtent(const std::string& text) const {
    // Measures the text as one line, with no removal of "&" as in DrawText, so the two can differ
    // for text with prefixes.
    const QFontMetrics fm(GetCurrentFont()->QtFont());
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

bool Dc::GetTextMetrics(TEXTMETRIC* tm) const {
    const QFontMetrics fm(GetCurrentFont()->QtFont());
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmExternalLeading = std::max(0, fm.leading());
    return true;
}

bool Dc::TextOut(int x, int y, const std::string& text) {
    QImage* dst = Surface();
    if (!dst) {
        return false;
    }
    const QString s = ToQString(text);
    const QFontMetrics fm(GetCurrentFont()->QtFont());
    // The cell starts at y and is one font height tall. Qt places text by its baseline, hence the
    // ascent added when drawing below.
    const QRect cell(x, y, fm.horizontalAdvance(s), fm.height());
    QPainter p(dst);
    BeginPainter(p);
    if (m_state.bkMode == OPAQUE) {
        p.fillRect(cell, ToColor(m_state.bk));
    }
    p.setFont(GetCurrentFont()->QtFont());
    p.setPen(ToColor(m_state.text));
    p.drawText(x, y + fm.ascent(), s);
    Touched(cell);
    return true;
}

// Lays the text out first: prefixes, line breaks, wrapping, ellipsis, then widths and the top
// line. It returns early when only the size is wanted, and otherwise draws the lines either from
// cached masks or through a painter. Both ways use the same widths and positions, so a change to
// one has to be made in the other.
int Dc::DrawText(const std::string& text, RECT* rect, UINT format) {
    QImage* dst = Surface();
    if (!rect) {
        return 0;
    }
    // With DT_TABSTOP the second byte holds the tab width in characters
    // instead of flags.
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        // A format with 4 in its second byte gives tab stops of 4 characters. Those bits are then
        // cleared, together with all higher ones, so that the width is not read as flags; flags
        // kept up there have no effect along with DT_TABSTOP.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= 0xFF;
    }
    const Font* current = GetCurrentFont();
    const QFont& font = current->QtFont();
    const Font::Metrics& metrics = current->CellMetrics();
    const int lineHeight = metrics.height;
    // Both factors are at least 1, since the tab stops are found by dividing by this width.
    const int tabWidth = std::max(1, tabChars) * std::max(1, metrics.averageCharWidth);
    QString s = ToQString(text);
    if (!(format & DT_NOPREFIX)) {
        s = StripPrefix(s);
    }
    const bool expandTabs = format & DT_EXPANDTABS;
    auto width = [&](const QString& line) {
        if (!expandTabs) {
            return current->Advance(line);
        }
        int w = 0;
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            w += current->Advance(parts[i]);
            if (i + 1 < parts.size()) {
                // Moves to the next stop, even from a position exactly on one: with stops 40
                // apart, 35 goes to 40 and 40 goes to 80.
                w = (w / tabWidth + 1) * tabWidth;
            }
        }
        return w;
    };

    QStringList lines;
    if (format & DT_SINGLELINE) {
        s.remove(QLatin1Char('\r'));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << s;
    } else {
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Empty text still gives one empty line, so its height is one line and not 0.
        lines = s.split(QLatin1Char('\n'));
    }
    const int boxWidth = rect->Width();
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        QStringList wrapped;
        for (const QString& line : lines) {
            QString current;
            for (const QString& word : line.split(QLatin1Char(' '))) {
                const QString candidate =
                    current.isEmpty() ? word : current + QLatin1Char(' ') + word;
                // Fills each line greedily. With words of 20 pixels, spaces of 5 and a box of 50,
                // two words take 45 and fit, while a third would make 70 and starts a new line. A
                // word wider than the box gets a line to itself and is not split.
                if (!current.isEmpty() && width(candidate) > boxWidth) {
                    wrapped << current;
                    current = word;
                } else {
                    current = candidate;
                }
            }
            wrapped << current;
        }
        lines = wrapped;
    }
    if (format & DT_END_ELLIPSIS) {
        const QString dots = QStringLiteral("...");
        for (QString& line : lines) {
            if (width(line) > boxWidth) {
                // Measured together with the dots, so that the finished line fits. In a box too
                // narrow even for them the line shrinks to the dots alone.
                while (!line.isEmpty() && width(line + dots) > boxWidth) {
                    line.chop(1);
                }
                line += dots;
            }
        }
    }
    // Measured after wrapping and shortening, because alignment and background cells need the
    // widths of the final lines.
    QVarLengthArray<int, 4> widths;
    int textWidth = 0;
    for (const QString& line : lines) {
        widths.append(width(line));
        textWidth = std::max(textWidth, widths.back());
    }
    const int textHeight = lineHeight * static_cast<int>(lines.size());

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            // A line of 16 in a box of 20 starts 2 below the top. A line taller than the box
            // starts above it. Vertical placement applies to single-line text only.
            y = rect->top + (rect->Height() - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            y = rect->bottom - lineHeight;
        }
    }
    if (format & DT_CALCRECT) {
        // Wrapped text keeps the box's width unless a word is wider.
        const bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
        rect->right = rect->left + (wraps ? std::max(boxWidth, textWidth) : textWidth);
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    // Tested only now, so that measuring with DT_CALCRECT works on a DC that has no surface.
    if (!dst) {
        return 0;
    }
    // For single-line text placed in the middle or at the bottom, the result is the distance from
    // the box's top to the line's end: 2 + 16 = 18 in a box of 20.
    const int result = (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE)
                           ? y - rect->top + lineHeight
                           : textHeight;
    auto lineLeft = [&](int w) {
        if (format & DT_CENTER) {
            // A line of 40 in a box of 100 starts 30 in; one wider than the box sticks out on both
            // sides.
            return rect->left + (boxWidth - w) / 2;
        }
        return format & DT_RIGHT ? rect->right - w : rect->left;
    };

    // Under a one-rectangle clip, lines whose pixels the font keeps are
    // copied without a painter (the common case of lists that draw the same
    // texts on every paint); anything else goes through the painter.
    QRect clip;
    // Stays true only if each line gets a usable mask. One failure sends the whole text to the
    // painter, so the two ways are never mixed in a call.
    bool direct = RectClip(QRect(0, 0, dst->width(), dst->height()), &clip);
    QVarLengthArray<const Font::Mask*, 4> masks;
    for (const QString& line : lines) {
        if (!direct) {
            break;
        }
        const Font::Mask* mask = nullptr;
        if (!(expandTabs && line.contains(QLatin1Char('\t')))) {
            // The masks are held by pointer until the drawing loop, which relies on later TextMask
            // calls leaving the earlier masks in place.
            mask = &current->TextMask(line);
        }
        direct = mask && mask->usable;
        masks.push_back(mask);
    }
    if (direct) {
        if (!(format & DT_NOCLIP)) {
            clip &= QRect(rect->left, rect->top, rect->Width(), rect->Height());
        }
        const QRgb ink = ToRgb(m_state.text);
        const QRgb paper = ToRgb(m_state.bk);
        // With nothing visible the pointer stays null and no pixel is written, but the loop still
        // runs to gather the area for Touched.
        uchar* bits = clip.isEmpty() ? nullptr : dst->bits();
        const qsizetype stride = dst->bytesPerLine();
        auto run = [&](int row, int from, int to, QRgb v) {
            FillPixels(reinterpret_cast<QRgb*>(bits + row * stride) + from, to - from, v);
        };
        QRect touched;
        int lineY = y;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int w = widths[i];
            const int x = lineLeft(w);
            const QRect cell(x, lineY, w, lineHeight);
            if (bits && m_state.bkMode == OPAQUE) {
                // The paper is laid before the ink of the same line, since it would cover the
                // letters otherwise.
                const QRect paint = cell & clip;
                for (int yy = paint.top(); yy <= paint.bottom(); ++yy) {
                    run(yy, paint.left(), paint.right() + 1, paper);
                }
            }
            const Font::Mask& mask = *masks[i];
            // When all of the line's ink lies inside the clip, its spans are written without
            // testing each one. Only lines that cross the edge pay for the cutting below.
            if (bits && clip.contains(mask.bounds.translated(x, lineY))) {
                for (const Font::Span& span : mask.spans) {
                    auto* d = reinterpret_cast<QRgb*>(bits + (lineY + span.y) * stride) + x;
                    for (int xx = span.left; xx < span.right; ++xx) {
                        d[xx] = ink;
                    }
                }
            } else if (bits) {
                for (const Font::Span& span : mask.spans) {
                    const int yy = lineY + span.y;
                    const int from = std::max(x + span.left, clip.left());
                    // Spans end one past their last pixel while QRect's right() is the last one,
                    // hence the added 1. A span from 5 to 12 at x = 0, under a clip ending at
                    // pixel 9, is cut to 10 and paints 5 to 9.
                    const int to = std::min(x + span.right, clip.right() + 1);
                    if (yy >= clip.top() && yy <= clip.bottom() && from < to) {
                        run(yy, from, to, ink);
                    }
                }
            }
            touched |= cell;
            lineY += lineHeight;
        }
        Touched(touched);
        return result;
    }

    QPainter p(dst);
    BeginPainter(p);
    if (!(format & DT_NOCLIP)) {
        // Intersected with the clip BeginPainter has set; replacing it would let text escape the
        // window's and the DC's own clip.
        p.setClipRect(QRect(rect->left, rect->top, rect->Width(), rect->Height()),
                      Qt::IntersectClip);
    }
    p.setFont(font);
    p.setPen(ToColor(m_state.text));
    QRect touched;
    int lineY = y;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int w = widths[i];
        const int x = lineLeft(w);
        const QRect cell(x, lineY, w, lineHeight);
        if (m_state.bkMode == OPAQUE) {
            p.fillRect(cell, ToColor(m_state.bk));
        }
        if (expandTabs && line.contains(QLatin1Char('\t'))) {
            // Steps through the parts with the same tab rule as the width function above, so what
            // is drawn ends where it was measured.
            int cx = 0;
            const QStringList parts = line.split(QLatin1Char('\t'));
            for (int i = 0; i < parts.size(); ++i) {
                p.drawText(x + cx, lineY + metrics.ascent, parts[i]);
                cx += current->Advance(parts[i]);
                if (i + 1 < parts.size()) {
                    cx = (cx / tabWidth + 1) * tabWidth;
                }
            }
        } else if (const QList<QGlyphRun>& runs = current->Shaped(line); !runs.isEmpty()) {
            // Glyphs the font has already shaped are drawn as they are. Only when there are none
            // does the painter shape the text again.
            for (const QGlyphRun& run : runs) {
                p.drawGlyphRun(QPointF(x, lineY + metrics.ascent), run);
            }
        } else {
            p.drawText(x, lineY + metrics.ascent, line);
        }
        touched |= cell;
        lineY += lineHeight;
    }
    Touched(touched);
    return result;
}
