// Drawing: raster operations against the truth table, monochrome
// conversions, the masked blit of the skins, stretching, lines and text.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/text.h"
#include "platform/gui/dc.h"

namespace {

// A drawing surface for one test. The members are destroyed in reverse order, so the bitmap,
// declared first, outlives the dc it is selected into; swapping the two declarations would turn
// that round. The tests pass it by pointer or reference, because the dc was given the address of
// this object's own bitmap.
struct MemoryDc {
    explicit MemoryDc(int w, int h, int bits = 24) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(w, h, bits);
        dc.SelectObject(&bitmap);
    }
    Bitmap bitmap;
    Dc dc;
};

// The ternary raster operations as the system's documentation tables them.
struct RopCase {
    const char* name;
    DWORD rop;
    // Takes pattern, source and destination in that order. The result may carry bits above the 24
    // colour bits, since ~0 is 0xFFFFFFFF, so the caller has to mask it before comparing.
    std::function<std::uint32_t(std::uint32_t p, std::uint32_t s, std::uint32_t d)> expected;
};

// Each entry pairs a code with the same operation written in plain bit operators; an unnamed
// parameter is an operand the operation does not depend on. A new operation needs only a new line
// here, as the test below walks the whole table.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
    {"SRCPAINT", SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
    {"SRCAND", SRCAND, [](auto, auto s, auto d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](auto, auto s, auto d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](auto p, auto, auto) { return p; }},
    {"PATPAINT", PATPAINT, [](auto p, auto s, auto d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](auto, auto, auto d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
    {"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }},
};

TEST(DcRaster, EveryRopMatchesTheTruthTableOnEveryPixel) {
    // Black and white give the table's eight rows; the colours check that
    // each bit of a pixel is combined on its own.
    const COLORREF sources[] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x12AB5C, 0xF0F00F};
    // Paired with the sources by index: pixels 0 to 3 give source and destination as 0/0, 1/0, 0/1
    // and 1/1, and the black and white patterns double that to eight rows. For SRCERASE, pixel 4
    // is 0x12AB5C & ~0x3C5AA5 = 0x02A158, which a blit that only copes with black and white would
    // miss.
    const COLORREF dests[] = {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x3C5AA5, 0x0FF0FF};
    const COLORREF patterns[] = {0x000000, 0xFFFFFF, 0x5A3CC3};
    const int n = static_cast<int>(std::size(sources));
    for (const RopCase& c : kRops) {
        for (COLORREF pat : patterns) {
            // New surfaces for each operation and pattern, so that no result is left over as the
            // next one's destination.
            MemoryDc src(n, 1), dst(n, 1);
            for (int i = 0; i < n; ++i) {
                src.dc.SetPixel(i, 0, sources[i]);
                dst.dc.SetPixel(i, 0, dests[i]);
            }
            Brush brush(pat);
            dst.dc.SelectObject(&brush);
            ASSERT_TRUE(dst.dc.BitBlt(0, 0, n, 1, &src.dc, 0, 0, c.rop)) << c.name;
            for (int i = 0; i < n; ++i) {
                // The mask drops the top byte that the inverting operations set: NOTSRCCOPY of
                // black is expected as 0xFFFFFFFF and read back as 0xFFFFFF.
                EXPECT_EQ(dst.dc.GetPixel(i, 0), c.expected(pat, sources[i], dests[i]) & 0xFFFFFF)
                    << c.name << " pattern " << std::hex << pat << " pixel " << i;
            }
        }
    }
}

TEST(DcRaster, MonochromeSourcesTakeTheTextAndBackgroundColours) {
    MemoryDc mono(2, 1, 1);
    mono.dc.SetPixel(0, 0, 0x000000);
    mono.dc.SetPixel(1, 0, 0xFFFFFF);
    MemoryDc colour(2, 1);
    // The two colours are set on the destination dc, not on the monochrome one: a black source
    // pixel becomes the destination's text colour and a white one its background colour.
    colour.dc.SetTextColor(RGB(10, 20, 30));
    colour.dc.SetBkColor(RGB(200, 100, 50));
    colour.dc.BitBlt(0, 0, 2, 1, &mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.dc.GetPixel(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(colour.dc.GetPixel(1, 0), RGB(200, 100, 50));

    // The other way: white where the colour source has its background colour.
    MemoryDc picture(3, 1);
    picture.dc.SetPixel(0, 0, RGB(255, 0, 255));
    picture.dc.SetPixel(1, 0, RGB(1, 2, 3));
    picture.dc.SetPixel(2, 0, RGB(255, 0, 255));
    // In this direction it is the source dc whose background colour decides, so it is set on the
    // picture. The result is a mask that is white on the key colour and black on everything else,
    // the polarity the masked blit expects.
    picture.dc.SetBkColor(RGB(255, 0, 255));
    MemoryDc mask(3, 1, 1);
    mask.dc.BitBlt(0, 0, 3, 1, &picture.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mask.dc.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(mask.dc.GetPixel(1, 0), 0x000000u);
    EXPECT_EQ(mask.dc.GetPixel(2, 0), 0xFFFFFFu);
}

TEST(DcRaster, MaskedBlitShowsTheImageWhereTheMaskIsBlack) {
    // The skins' six-step composition through a work bitmap, with the
    // fixture mask 301 (left half black) over the fixture picture 300.
    Bitmap image, mask;
    ASSERT_TRUE(image.LoadBitmap(300));
    // The picture and mask kinds are checked first because the steps below rely on the mask's
    // black and white expanding to all-zero and all-one pixels in the colour work bitmap.
    ASSERT_TRUE(mask.LoadBitmap(301));
    ASSERT_FALSE(image.IsMono());
    ASSERT_TRUE(mask.IsMono());
    const int w = 4, h = 2;
    MemoryDc screen(8, 2);
    screen.dc.FillSolidRect(0, 0, 8, 2, RGB(0x11, 0x22, 0x33));

    Dc imageDc, maskDc;
    imageDc.CreateCompatibleDC(&screen.dc);
    maskDc.CreateCompatibleDC(&screen.dc);
    imageDc.SelectObject(&image);
    maskDc.SelectObject(&mask);
    // Twice the width of the picture: the left half gathers the result, the right half holds the
    // inverted mask.
    MemoryDc work(2 * w, h);
    // The mask's left 4 columns are black, so try both halves of it: mask x 0
    // shows the image, mask x 4 keeps the screen.
    for (int maskX : {0, 4}) {
        // Painted again on each round, because the round with mask x 0 leaves the image in columns
        // 2 to 5 and the next one must start from the plain colour.
        screen.dc.FillSolidRect(0, 0, 8, 2, RGB(0x11, 0x22, 0x33));
        work.dc.BitBlt(0, 0, w, h, &screen.dc, 2, 0, SRCCOPY);
        work.dc.BitBlt(w, 0, w, h, &maskDc, maskX, 0, NOTSRCCOPY);
        work.dc.BitBlt(0, 0, w, h, &imageDc, 0, 0, SRCINVERT);
        // Source and destination are the same bitmap, but columns 4 to 7 are read and 0 to 3
        // written, so the copy never reads a pixel it has already changed.
        work.dc.BitBlt(0, 0, w, h, &work.dc, w, 0, SRCAND);
        // This cancels the D taken in the first step, so the screen must not be drawn on between
        // the two.
        work.dc.BitBlt(0, 0, w, h, &screen.dc, 2, 0, SRCINVERT);
        screen.dc.BitBlt(2, 0, w, h, &work.dc, 0, 0, SRCCOPY);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const COLORREF want = maskX == 0 ? imageDc.GetPixel(x, y) : RGB(0x11, 0x22, 0x33);
                EXPECT_EQ(screen.dc.GetPixel(2 + x, y), want)
                    << "mask " << maskX << " at " << x << "," << y;
            }
        }
        // Columns 0 and 7 lie outside the blit's columns 2 to 5 and must keep the background.
        EXPECT_EQ(screen.dc.GetPixel(0, 0), RGB(0x11, 0x22, 0x33));
        EXPECT_EQ(screen.dc.GetPixel(7, 1), RGB(0x11, 0x22, 0x33));
    }
}

// The one-pass masked copy against the six-step sequence it stands for, on
// patterned pixels, with clips that cut it and rectangles that leave the
// surface.
TEST(DcRaster, MaskedCopyMatchesTheBlitSequence) {
    // Images and masks of both kinds; a colour mask selects bit by bit.
    MemoryDc image(12, 10);
    MemoryDc mask(12, 10, 1);
    MemoryDc monoImage(12, 10, 1);
    MemoryDc colourMask(12, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Red follows x and green follows y, with no value above 255, so every pixel differs
            // from the others and a copy that is off by one pixel shows.
            image.dc.SetPixel(x, y, RGB(x * 20, y * 25, 255 - x * y));
            // Row 0 runs white, black, black, white, black and repeats every five columns, and
            // each row is shifted against the one above, so a wrong mask offset in either
            // direction changes the result.
            mask.dc.SetPixel(x, y, (x * 7 + y * 3) % 5 < 2 ? 0xFFFFFF : 0);
            monoImage.dc.SetPixel(x, y, (x + y) % 3 ? 0xFFFFFF : 0);
            // Here a pixel can take some bits from each side. At x 3, y 0 the mask's red is 63
            // (0x3F), so the low six bits of red stay the screen's and the top two come from the
            // image.
            colourMask.dc.SetPixel(x, y, (x * 7 + y * 3) % 5 < 2 ? RGB(x * 21, 0xF0, y * 17) : 0);
        }
    }
    // A gradient that stays between 0 and 255 over the 20 by 20 surface, so a screen pixel kept in
    // the wrong place is noticed too.
    auto paintScreen = [](MemoryDc& m) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                m.dc.SetPixel(x, y, RGB(200 - x * 9, 40 + y * 8, 99));
            }
        }
    };
    // The source offsets plus the size of dest stay within the 12 by 10 images: the third case is
    // 10 by 8 with its mask at (2, 2), which ends exactly at (12, 10). Only dest may leave the
    // surface, as that case does on the left and at the bottom. A case that overran its image or
    // mask would be refused instead, as the checks at the end show.
    struct Case {
        MemoryDc* image;
        MemoryDc* mask;
        RECT dest;
        POINT imageAt;
        POINT maskAt;
        RECT clip;      // empty: none
        bool twoRects;  // a region of two rectangles instead
    } cases[] = {
        {&image, &mask, {3, 4, 13, 12}, {1, 2}, {0, 1}, {}, false},
        {&image, &mask, {3, 4, 13, 12}, {2, 0}, {1, 1}, {5, 0, 9, 9}, false},
        {&image, &mask, {-4, 15, 6, 23}, {0, 0}, {2, 2}, {}, false},
        {&image, &mask, {6, 2, 18, 12}, {0, 0}, {0, 0}, {0, 0, 10, 20}, true},
        {&image, &colourMask, {3, 4, 13, 12}, {1, 2}, {0, 1}, {5, 0, 9, 9}, false},
        {&monoImage, &mask, {6, 2, 18, 12}, {0, 0}, {0, 0}, {}, false},
    };
    for (const Case& c : cases) {
        const int w = c.dest.Width();
        const int h = c.dest.Height();
        MemoryDc classic(20, 20);
        MemoryDc onePass(20, 20);
        // Both surfaces get the same pixels and the same clip, so any difference afterwards comes
        // from the way of copying.
        for (MemoryDc* m : {&classic, &onePass}) {
            paintScreen(*m);
            if (c.twoRects) {
                Rgn a, b, both;
                a.CreateRectRgnIndirect(c.clip);
                b.CreateRectRgn(14, 0, 20, 5);
                // The target of CombineRgn is created as an empty region first, since the call
                // fills an existing region. In the fourth case the result shows columns 6 to 9 in
                // full and columns 14 to 17 in rows 2 to 4, with a gap between them.
                both.CreateRectRgn(0, 0, 0, 0);
                both.CombineRgn(&a, &b, RGN_OR);
                m->dc.SelectClipRgn(&both);
            } else if (!IsRectEmpty(c.clip)) {
                m->dc.IntersectClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            }
        }
        MemoryDc work(2 * w, h);
        // The work surface has no clip, so it is filled as far as the sources reach. Clip and
        // surface edge take effect in the last blit, the only one that draws on classic, so work
        // pixels read from outside the surface never show.
        work.dc.BitBlt(0, 0, w, h, &classic.dc, c.dest.left, c.dest.top, SRCCOPY);
        work.dc.BitBlt(w, 0, w, h, &c.mask->dc, c.maskAt.x, c.maskAt.y, NOTSRCCOPY);
        work.dc.BitBlt(0, 0, w, h, &c.image->dc, c.imageAt.x, c.imageAt.y, SRCINVERT);
        work.dc.BitBlt(0, 0, w, h, &work.dc, w, 0, SRCAND);
        work.dc.BitBlt(0, 0, w, h, &classic.dc, c.dest.left, c.dest.top, SRCINVERT);
        classic.dc.BitBlt(c.dest.left, c.dest.top, w, h, &work.dc, 0, 0, SRCCOPY);
        ASSERT_TRUE(onePass.dc.MaskedCopy(c.dest.left, c.dest.top, w, h, c.image->bitmap, c.imageAt,
                                          c.mask->bitmap, c.maskAt));
        // Compares whole surfaces, not just the rectangle, so a pixel set outside the clip or
        // beside dest fails as well.
        EXPECT_EQ(onePass.bitmap.Image(), classic.bitmap.Image())
            << c.dest.left << "," << c.dest.top;
    }

    // What it does not handle it leaves to the sequence, drawing nothing.
    MemoryDc screen(20, 20);
    paintScreen(screen);
    // A deep copy, which drawing on the bitmap cannot change afterwards.
    const QImage before = screen.bitmap.Image().copy();
    // Eight columns from x 6 would end at 14 in an image 12 wide; in the next call eight mask rows
    // from y 3 would end at 11 of 10.
    EXPECT_FALSE(screen.dc.MaskedCopy(0, 0, 8, 8, image.bitmap, {6, 0}, mask.bitmap, {0, 0}));
    EXPECT_FALSE(screen.dc.MaskedCopy(0, 0, 8, 8, image.bitmap, {0, 0}, mask.bitmap, {0, 3}));
    EXPECT_EQ(screen.bitmap.Image(), before);
    MemoryDc mono(20, 20, 1);
    // A monochrome destination is refused even though both sources cover the rectangle.
    EXPECT_FALSE(mono.dc.MaskedCopy(0, 0, 8, 8, image.bitmap, {0, 0}, mask.bitmap, {0, 0}));
}

TEST(DcRaster, BlitsAreClippedToTheRegionAndTheSource) {
    MemoryDc src(2, 2), dst(6, 6);
    src.dc.FillSolidRect(0, 0, 2, 2, RGB(255, 0, 0));
    dst.dc.FillSolidRect(0, 0, 6, 6, 0);
    Rgn clip;
    clip.CreateRectRgn(0, 0, 3, 6);
    dst.dc.SelectClipRgn(&clip);
    // Wider than the source and crossing the clip: only (2,2) gets red.
    dst.dc.BitBlt(2, 2, 4, 4, &src.dc, 0, 0, SRCCOPY);
    // Column 2 is the last one inside the clip, and the source's two rows land on rows 2 and 3.
    EXPECT_EQ(dst.dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dst.dc.GetPixel(2, 3), RGB(255, 0, 0));
    // Here the source has a pixel but the clip ends at column 3; at (2, 4) it is the other way
    // round, inside the clip but below the source's last row.
    EXPECT_EQ(dst.dc.GetPixel(3, 2), 0u);
    EXPECT_EQ(dst.dc.GetPixel(2, 4), 0u);
}

TEST(DcStretch, ColorOnColorRepeatsPixelsAndHalftoneAverages) {
    MemoryDc src(2, 1);
    src.dc.SetPixel(0, 0, 0x000000);
    src.dc.SetPixel(1, 0, 0xFFFFFF);
    MemoryDc big(4, 2);
    // The mode is set on the destination dc. Each source pixel is repeated twice across, so
    // columns 0 and 1 are black and 2 and 3 white, with no mixed colour at the border.
    big.dc.SetStretchBltMode(COLORONCOLOR);
    big.dc.StretchBlt(0, 0, 4, 2, &src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(big.dc.GetPixel(0, 1), 0u);
    EXPECT_EQ(big.dc.GetPixel(1, 0), 0u);
    EXPECT_EQ(big.dc.GetPixel(2, 1), 0xFFFFFFu);
    EXPECT_EQ(big.dc.GetPixel(3, 0), 0xFFFFFFu);

    MemoryDc small(1, 1);
    small.dc.SetStretchBltMode(HALFTONE);
    small.dc.StretchBlt(0, 0, 1, 1, &src.dc, 0, 0, 2, 1, SRCCOPY);
    const COLORREF grey = small.dc.GetPixel(0, 0);
    // The mean of 0 and 255 is about 127. The wide range leaves room for rounding and filter
    // weights but excludes both source values, which is what picking a single pixel would give.
    EXPECT_GT(GetRValue(grey), 60);
    EXPECT_LT(GetRValue(grey), 200);
}

TEST(DcShapes, LinesStopBeforeTheirEndAndFramesCoverTheEdges) {
    MemoryDc m(8, 8);
    m.dc.FillSolidRect(0, 0, 8, 8, 0xFFFFFF);
    Pen red(PS_SOLID, 1, RGB(255, 0, 0));
    m.dc.SelectObject(&red);
    m.dc.MoveTo(1, 1);
    // Draws columns 1 to 4. The current position still moves to the end point (5, 1), so a
    // following LineTo would start on the pixel left out here.
    m.dc.LineTo(5, 1);
    EXPECT_EQ(m.dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(m.dc.GetPixel(4, 1), RGB(255, 0, 0));
    EXPECT_EQ(m.dc.GetPixel(5, 1), 0xFFFFFFu);
    EXPECT_EQ(m.dc.GetCurrentPosition(), (POINT{5, 1}));

    // Rectangle: the pen on the outermost pixels, the brush inside.
    Brush blue(RGB(0, 0, 255));
    m.dc.SelectObject(&blue);
    // Right and bottom are exclusive: the frame's last pixel is (5, 6), and (6, 7) stays white.
    m.dc.Rectangle(2, 3, 6, 7);
    EXPECT_EQ(m.dc.GetPixel(2, 3), RGB(255, 0, 0));
    EXPECT_EQ(m.dc.GetPixel(5, 6), RGB(255, 0, 0));
    EXPECT_EQ(m.dc.GetPixel(3, 4), RGB(0, 0, 255));
    EXPECT_EQ(m.dc.GetPixel(6, 7), 0xFFFFFFu);
}

TEST(DcShapes, FocusRectDrawnTwiceLeavesThePixelsAsTheyWere) {
    MemoryDc m(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            m.dc.SetPixel(x, y, RGB(x * 20, y * 20, 77));
        }
    }
    const QImage before = m.bitmap.Image().copy();
    m.dc.DrawFocusRect({1, 1, 9, 9});
    // Makes sure the first call drew something; otherwise the final comparison would also hold for
    // a function that does nothing.
    EXPECT_NE(m.bitmap.Image(), before);
    EXPECT_EQ(m.dc.GetPixel(5, 5), RGB(100, 100, 77));  // inside stays
    m.dc.DrawFocusRect({1, 1, 9, 9});
    EXPECT_EQ(m.bitmap.Image(), before);
}

// Where text ink lies in a white bitmap drawn black on.
RECT Ink(const Bitmap& b) {
    // Starts inside out, so the first ink pixel sets all four sides. Right and bottom are
    // exclusive: ink in column 12 alone gives 12 and 13. A bitmap without ink returns right below
    // left, which the callers' width checks catch.
    RECT r{1 << 20, 1 << 20, -1, -1};
    const QImage& img = b.Image();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // pixel() also returns the alpha byte, so it is masked off. Anything not pure white
            // counts, including the grey edges of smoothed glyphs.
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
            }
        }
    }
    return r;
}

TEST(DcText, DrawTextPlacesTheTextByItsAlignmentFlags) {
    Font font;
    font.CreateFont(16, FW_NORMAL, false, false, "Arial");
    struct Case {
        UINT flags;
        const char* what;
    } cases[] = {{DT_LEFT, "left"}, {DT_CENTER, "centre"}, {DT_RIGHT, "right"}};
    const RECT box{10, 5, 190, 45};
    for (const Case& c : cases) {
        MemoryDc m(200, 50);
        m.dc.FillSolidRect(0, 0, 200, 50, 0xFFFFFF);
        m.dc.SelectObject(&font);
        m.dc.SetBkMode(TRANSPARENT);
        RECT r = box;
        m.dc.DrawText("Wide", &r, c.flags | DT_SINGLELINE | DT_VCENTER);
        const RECT ink = Ink(m.bitmap);
        ASSERT_GT(ink.right, ink.left) << c.what;
        const int inkMid = (ink.left + ink.right) / 2;
        if (c.flags == DT_LEFT) {
            // The few pixels of tolerance are for the space a glyph keeps at its sides, as ink
            // need not begin exactly at the text's origin.
            EXPECT_LE(ink.left, box.left + 3) << c.what;
        } else if (c.flags == DT_CENTER) {
            EXPECT_NEAR(inkMid, (box.left + box.right) / 2, 3) << c.what;
        } else {
            EXPECT_GE(ink.right, box.right - 3) << c.what;
        }
        // Vertically centred: as much room above as below, within a pixel
        // or two of the font's own ascent and descent.
        EXPECT_NEAR((ink.top + ink.bottom) / 2, (box.top + box.bottom) / 2, 4) << c.what;
    }
}

TEST(DcText, CalcRectMeasuresAndEllipsisCutsToTheBox) {
    Font font;
    font.CreateFont(14, FW_NORMAL, false, false, "Arial");
    MemoryDc m(300, 40);
    m.dc.SelectObject(&font);
    const SIZE extent = m.dc.GetTextExtent("Elapsed Time:");
    // A box of one pixel that is not at the origin: measuring has to grow the right and bottom
    // sides and leave left at 5.
    RECT r{5, 5, 6, 6};
    const int height = m.dc.DrawText("Elapsed Time:", &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.Width(), extent.cx);
    EXPECT_EQ(height, extent.cy);
    EXPECT_EQ(r.Height(), extent.cy);
    EXPECT_EQ(r.left, 5);

    // Two lines measure twice the height and the wider line's width.
    RECT two{0, 0, 1, 1};
    // The carriage return and line feed together count as one break; as two they would give three
    // lines.
    EXPECT_EQ(m.dc.DrawText("a\r\nlonger line", &two, DT_CALCRECT), 2 * extent.cy);
    EXPECT_EQ(two.Width(), m.dc.GetTextExtent("longer line").cx);

    // Word breaks wrap into the box's width, which stays.
    RECT wrapped{0, 0, m.dc.GetTextExtent("Elapsed").cx + 2, 1};
    EXPECT_EQ(m.dc.DrawText("Elapsed Time: more", &wrapped, DT_WORDBREAK | DT_CALCRECT),
              3 * extent.cy);
    EXPECT_EQ(wrapped.Width(), m.dc.GetTextExtent("Elapsed").cx + 2);

    // Tabs expand to 8 average characters, or to the count in the second
    // byte with DT_TABSTOP (which leaves no room for DT_CALCRECT).
    TEXTMETRIC tm;
    m.dc.GetTextMetrics(&tm);
    RECT tabbed{0, 0, 1, 1};
    m.dc.DrawText("a\tb", &tabbed, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
    // The tab moves to the stop at 8 average widths from the line's start, not 8 widths past the
    // "a", so the width of "a" does not appear in the sum.
    EXPECT_EQ(tabbed.Width(), 8 * tm.tmAveCharWidth + m.dc.GetTextExtent("b").cx);
    m.dc.FillSolidRect(0, 0, 300, 40, 0xFFFFFF);
    m.dc.SetBkMode(TRANSPARENT);
    RECT stops{0, 0, 300, 40};
    // 4 << 8 is 0x400, the very bit of DT_CALCRECT, so this text is drawn and its ink measured
    // instead.
    m.dc.DrawText("\tb", &stops, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    EXPECT_NEAR(Ink(m.bitmap).left, 4 * tm.tmAveCharWidth, 2);

    // A text too long for its box ends in "..." and stays inside it.
    const std::string longText = "A title much too long for its little box";
    RECT cut{0, 0, 80, 20};
    m.dc.DrawText(longText, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(cut.Width(), 80);
    // A lower bound as well: the cut may lose no more than about one wide letter and the dots, so
    // a result that drops far too much text fails.
    EXPECT_GT(cut.Width(), 80 - m.dc.GetTextExtent("W...").cx);
    m.dc.FillSolidRect(0, 0, 300, 40, 0xFFFFFF);
    m.dc.SetBkMode(TRANSPARENT);
    RECT drawn{0, 0, 80, 20};
    m.dc.DrawText(longText, &drawn, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(Ink(m.bitmap).right, 80);
    // Without the flag the text is clipped at the box, not shortened.
    RECT plain{0, 0, 80, 20};
    m.dc.DrawText(longText, &plain, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(plain.Width(), 80);

    // Prefix characters vanish unless DT_NOPREFIX keeps them.
    RECT p1{0, 0, 1, 1}, p2{0, 0, 1, 1};
    m.dc.DrawText("&Open", &p1, DT_SINGLELINE | DT_CALCRECT);
    m.dc.DrawText("&Open", &p2, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(p1.Width(), m.dc.GetTextExtent("Open").cx);
    EXPECT_EQ(p2.Width(), m.dc.GetTextExtent("&Open").cx);
}

TEST(DcText, FontsAreChosenByCellHeightAndJapaneseTextHasGlyphs) {
    for (int height : {12, 14, 16}) {
        Font f;
        f.CreateFont(height, FW_NORMAL, false, false, "Arial");
        MemoryDc m(10, 10);
        m.dc.SelectObject(&f);
        TEXTMETRIC tm;
        m.dc.GetTextMetrics(&tm);
        EXPECT_LE(tm.tmHeight, height);
        // The cell may come out one pixel smaller than asked for but never larger, so text still
        // fits rows laid out for the requested height.
        EXPECT_GE(tm.tmHeight, height - 1);
        // A negative height is the character height without the leading.
        Font em;
        em.CreateFont(-height, FW_NORMAL, false, false, "Arial");
        m.dc.SelectObject(&em);
        m.dc.GetTextMetrics(&tm);
        EXPECT_GT(tm.tmHeight, height);
    }
    Font f;
    f.CreateFont(16, FW_NORMAL, false, false, "Arial");
    MemoryDc m(100, 20);
    m.dc.FillSolidRect(0, 0, 100, 20, 0xFFFFFF);
    m.dc.SelectObject(&f);
    m.dc.SetBkMode(TRANSPARENT);
    const std::string japanese =
        cp932::FromUtf8("\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf");
    // Four characters of three UTF-8 bytes each become two bytes each in code page 932. A failed
    // conversion stops the test here, before it can look like a missing glyph.
    ASSERT_EQ(japanese.size(), 8u);
    m.dc.TextOut(0, 0, japanese);
    const RECT ink = Ink(m.bitmap);
    // Text that left no ink would give a large negative width here, because of the way Ink starts
    // its rectangle.
    EXPECT_GT(ink.right - ink.left, 30);
}

TEST(DcText, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    Font font;
    font.CreateFont(12, FW_NORMAL, false, false, "Arial");
    MemoryDc m(100, 20);
    m.dc.FillSolidRect(0, 0, 100, 20, 0);
    m.dc.SelectObject(&font);
    m.dc.SetBkColor(RGB(0, 255, 0));
    m.dc.SetTextColor(RGB(255, 0, 0));
    m.dc.SetBkMode(OPAQUE);
    m.dc.TextOut(0, 0, "ii");
    const SIZE s = m.dc.GetTextExtent("ii");
    EXPECT_LE(s.cy, 12);
    // The cell's bottom right corner, which the letters leave free, so it shows the background
    // fill. The pixel checked next lies just past the cell and must still be black.
    EXPECT_EQ(m.dc.GetPixel(s.cx - 1, s.cy - 1), RGB(0, 255, 0));
    EXPECT_EQ(m.dc.GetPixel(s.cx + 1, 0), 0u);
}

// Text under a one-rectangle clip is copied from the pixels the font keeps;
// under a clip of several rectangles the painter draws it. Both must set the
// same pixels, wherever the text lands and however the clip cuts it.
TEST(DcText, KeptTextPixelsMatchThePainter) {
    struct Style {
        int height;
        int weight;
        bool italic;
    } styles[] = {{12, FW_NORMAL, false},
                  {14, FW_NORMAL, false},
                  {16, FW_BOLD, false},
                  {16, FW_NORMAL, true}};
    const std::string japanese =
        cp932::FromUtf8("\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf 12");
    struct Case {
        std::string text;
        RECT box;
        RECT clip;
        UINT flags;
        int bkMode;
    } cases[] = {
        {"A rather long title of track number 17",
         {3, 2, 290, 20},
         {0, 0, 300, 60},
         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
         TRANSPARENT},
        {"Wij 4'07\"",
         {41, 7, 120, 31},
         {0, 0, 300, 60},
         DT_CENTER | DT_SINGLELINE | DT_VCENTER,
         OPAQUE},
        {"MONO", {10, 30, 101, 43}, {78, 33, 96, 39}, DT_RIGHT | DT_SINGLELINE, OPAQUE},
        {"fjord Qy", {5, 5, 30, 15}, {0, 0, 300, 60}, DT_SINGLELINE | DT_NOCLIP, TRANSPARENT},
        {"two\nlines", {100, 3, 200, 50}, {100, 12, 160, 40}, DT_LEFT, TRANSPARENT},
        {japanese, {150, 20, 299, 45}, {0, 0, 300, 60}, DT_SINGLELINE | DT_VCENTER, OPAQUE},
    };
    for (const Style& style : styles) {
        Font font;
        font.CreateFont(style.height, style.weight, style.italic, false, "Arial");
        for (const Case& c : cases) {
            MemoryDc kept(300, 60);
            MemoryDc painted(300, 60);
            for (MemoryDc* m : {&kept, &painted}) {
                // Stripes of three rows in different colours, so that transparent text is blended
                // with many backgrounds and a vertical shift of the glyphs shows.
                for (int y = 0; y < 60; y += 3) {
                    m->dc.FillSolidRect(0, y, 300, 3, RGB(y * 4, 90, 200 - y * 3));
                }
                m->dc.SelectObject(&font);
                m->dc.SetTextColor(RGB(250, 10, 20));
                m->dc.SetBkColor(RGB(0, 120, 0));
                m->dc.SetBkMode(c.bkMode);
            }
            kept.dc.IntersectClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            // The same clip and one far pixel that no text reaches.
            Rgn clip, far, both;
            clip.CreateRectRgnIndirect(c.clip);
            far.CreateRectRgn(299, 59, 300, 60);
            both.CreateRectRgn(0, 0, 0, 0);
            both.CombineRgn(&clip, &far, RGN_OR);
            painted.dc.SelectClipRgn(&both);
            // Taken before any text is drawn; the check after the passes uses it to rule out that
            // the two surfaces agree only because neither was drawn on.
            const QImage before = kept.bitmap.Image().copy();
            // The second pass draws over the first without clearing. Both surfaces carry the same
            // first pass, so they must still be equal, even where smoothed edges are blended
            // twice.
            for (int pass = 0; pass < 2; ++pass) {  // building the kept pixels, then using them
                // Each call gets its own copy of the box, since DrawText takes a pointer and could
                // change it for the other call.
                RECT a = c.box;
                RECT b = c.box;
                EXPECT_EQ(kept.dc.DrawText(c.text, &a, c.flags),
                          painted.dc.DrawText(c.text, &b, c.flags));
                EXPECT_EQ(kept.bitmap.Image(), painted.bitmap.Image())
                    << c.text << " height " << style.height << " pass " << pass;
            }
            EXPECT_NE(kept.bitmap.Image(), before) << c.text;
        }
    }
}

}  // namespace
