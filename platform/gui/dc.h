#pragma once
// A device context with the drawing semantics the system's windows rely on:
// ternary raster operations, monochrome masks converted with the text and
// background colours, stretching, pens, brushes, clipping and text in
// code-page bytes. It draws onto a window's back buffer (ClientDc, PaintDc)
// or onto a bitmap selected into a memory DC.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRegion>

#include "platform/gui/bitmap.h"
#include "platform/gui/brush.h"
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "platform/gui/gui_defs.h"
#include "platform/gui/pen.h"
#include "platform/gui/rgn.h"

class QPainter;
class Wnd;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmExternalLeading = 0;
};

enum StockObject : int {
    WHITE_BRUSH = 0,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
};

class Dc {
public:
    Dc();
    virtual ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // A memory DC: a 1 x 1 monochrome bitmap is selected until another is.
    bool CreateCompatibleDC(Dc* like);
    void DeleteDC();
    bool IsMono() const;
    // The window whose back buffer this DC draws on, or null.
    Wnd* GetWindow() const { return m_wnd; }

    Bitmap* SelectObject(Bitmap* bitmap);
    Pen* SelectObject(Pen* pen);
    Brush* SelectObject(Brush* brush);
    Font* SelectObject(Font* font);
    static Pen* StockPen(int which);
    static Brush* StockBrush(int which);
    Font* GetCurrentFont() const;

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_state.text; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_state.bk; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    int SetStretchBltMode(int mode);

    // Clipping, in device coordinates. A null region removes the clip.
    int SelectClipRgn(const Rgn* rgn);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    RECT GetClipBox() const;

    int SaveDC();
    bool RestoreDC(int saved);  // -1 restores the last saved state

    bool BitBlt(int x, int y, int w, int h, Dc* src, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh, DWORD rop);
    bool PatBlt(int x, int y, int w, int h, DWORD rop);
    // The skins' masked copy in one pass: the image where the mask is black,
    // the destination kept where it is white; the same pixels as the classic
    // sequence through a work bitmap (the destination, the image XORed in,
    // ANDed with the inverted mask, the destination XORed in again). Only for
    // a colour destination and with both sources covering the whole
    // rectangle; false, drawing nothing, otherwise.
    bool MaskedCopy(int x, int y, int w, int h, const Bitmap& image, POINT imageAt,
                    const Bitmap& mask, POINT maskAt);

    void FillRect(const RECT& r, const Brush* brush);
    // Sets the background colour to c as a side effect, as the framework's
    // own version does.
    void FillSolidRect(const RECT& r, COLORREF c);
    void FillSolidRect(int x, int y, int w, int h, COLORREF c) {
        FillSolidRect({x, y, x + w, y + h}, c);
    }
    void FrameRect(const RECT& r, const Brush* brush);
    // Exclusive-or of a dotted frame: drawing it twice leaves the pixels as
    // they were.
    void DrawFocusRect(const RECT& r);
    void InvertRect(const RECT& r);

    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position up to but not including (x, y).
    bool LineTo(int x, int y);
    bool LineTo(POINT p) { return LineTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return m_state.pos; }
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const RECT& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool RoundRect(int left, int top, int right, int bottom, int ellipseW, int ellipseH);
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const RECT& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    bool Polygon(const POINT* points, int count);
    bool FillRgn(const Rgn* rgn, const Brush* brush);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF c);

    // Text arguments are code-page bytes.
    bool TextOut(int x, int y, const std::string& text);
    // Returns the height of the text (with DT_VCENTER or DT_BOTTOM, the offset
    // of its bottom from the rectangle's top); DT_CALCRECT only measures,
    // widening or narrowing the rectangle to the text.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    SIZE GetTextExtent(const std::string& text) const;
    bool GetTextMetrics(TEXTMETRIC* tm) const;

    // The image drawn on: the window's back buffer or the selected bitmap.
    QImage* Surface() const;

protected:
    // Binds the DC to a window's back buffer; base is the clip that the
    // window itself imposes (the paint region for PaintDc).
    void AttachWindow(Wnd* wnd, const std::optional<QRegion>& base);
    void Detach();

private:
    struct State {
        Pen* pen = nullptr;
        Brush* brush = nullptr;
        Font* font = nullptr;
        COLORREF text = 0x000000;
        COLORREF bk = 0xFFFFFF;
        int bkMode = OPAQUE;
        int stretchMode = BLACKONWHITE;
        POINT pos;
        std::optional<QRegion> clip;
    };

    QRegion Clip(const QRect& area) const;
    // The clip of area as rectangles to draw in: one rectangle without a
    // region when RectClip finds one, the region's rectangles otherwise.
    struct ClipRects {
        QRect one;
        QRegion region;
        const QRect* first = nullptr;
        const QRect* last = nullptr;
        QRect bounds;
        const QRect* begin() const { return first; }
        const QRect* end() const { return last; }
    };
    void ClipOf(const QRect& area, ClipRects* out) const;
    // The clip of area as one rectangle, when every clip in force is one
    // rectangle (or none); false when a region with holes needs Clip.
    bool RectClip(const QRect& area, QRect* out) const;
    void Touched(const QRect& area);
    void Fill(const QRect& area, COLORREF c);
    void DrawPenLine(int x0, int y0, int x1, int y1);
    void BeginPainter(QPainter& p) const;
    void PaintShape(const std::function<void(QPainter&)>& shape, const QRect& bounds);
    bool Blit(int x, int y, int w, int h, const QImage* src, bool srcMono, COLORREF srcBk, int sx,
              int sy, DWORD rop);

    Wnd* m_wnd = nullptr;
    std::optional<QRegion> m_baseClip;
    bool m_memory = false;
    Bitmap* m_bitmap = nullptr;
    Bitmap m_defaultBitmap;
    State m_state;
    std::vector<State> m_saved;
};
