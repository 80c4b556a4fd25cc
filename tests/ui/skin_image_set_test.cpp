// Skin bitmaps, image sets and frame animations on the owner's back buffer:
// tiled edges cut at the frame, anchors, draw modes, strips and the
// animation's frames and slots.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/frame_animation.h"
#include "ui/skin_bitmap.h"
#include "ui/skin_image_set.h"

using uitest::Canvas;
using uitest::Coded;
using uitest::CodedImage;
using uitest::SkinRoot;

namespace {

TEST(SkinBitmap, DrawsTheUpperHalfThroughTheLowerHalfAtItsPlace) {
    SkinRoot root;
    QImage piece = CodedImage(1, 6, 8);
    for (int y = 4; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {  // mask: a black left column pair
            piece.setPixel(x, y, x < 2 ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    root.Add(600, piece);
    Canvas canvas;
    CSkinBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(600, 6, 4, 30, 40, 36, 44));
    bitmap.MoveTo(10, 12);
    bitmap.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(10, 12), Coded(1, 0, 0));
    EXPECT_EQ(canvas.At(11, 15), Coded(1, 1, 3));
    EXPECT_TRUE(canvas.Untouched(12, 12));
    EXPECT_TRUE(canvas.Untouched(10, 16));  // the mask half is not drawn
    EXPECT_TRUE(canvas.Untouched(30, 40));
}

// A window frame: right, left, top and bottom edges, then the corners.
const ImageSetRow kFrameRows[] = {
    {701, ImageSetRow::kTop, ImageSetRow::kRight, ImageSetRow::kTileDown},
    {702, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileDown},
    {703, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileAcross},
    {704, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kTileAcross},
    {705, ImageSetRow::kTop, ImageSetRow::kRight, ImageSetRow::kOnce},
    {706, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kOnce},
    {707, ImageSetRow::kBottom, ImageSetRow::kRight, ImageSetRow::kOnce},
    {708, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kOnce},
};

struct FrameSet {
    explicit FrameSet(SkinRoot& root) {
        root.Add(701, CodedImage(1, 3, 7));  // right edge
        root.Add(702, CodedImage(2, 3, 7));  // left edge
        root.Add(703, CodedImage(3, 9, 2));  // top edge
        root.Add(704, CodedImage(4, 9, 2));  // bottom edge
        for (int i = 5; i <= 8; ++i) {
            root.Add(700 + i, CodedImage(i, 2, 2));
        }
        set.Load(nullptr, cells, kFrameRows, 8);
    }
    ImageSetCell cells[8];
    CSkinImageSet set;
};

TEST(SkinImageSet, EdgesTileUpToTheFrameAndCornersSitOnTheirAnchors) {
    SkinRoot root;
    FrameSet frame(root);
    Canvas canvas;
    const RECT r{10, 20, 50, 45};  // 40 x 25: no edge length is a multiple
    frame.set.Draw(canvas.dc(), r, -1, 0);
    // Right edge: 3 wide at the right, tiled down every 7, the fourth copy
    // cut at 45.
    EXPECT_EQ(canvas.At(47, 40), Coded(1, 0, 6));
    EXPECT_EQ(canvas.At(47, 41), Coded(1, 0, 0));
    EXPECT_EQ(canvas.At(47, 42), Coded(1, 0, 1));
    EXPECT_TRUE(canvas.Untouched(47, 45));
    EXPECT_TRUE(canvas.Untouched(50, 30));
    // Left edge.
    EXPECT_EQ(canvas.At(12, 28), Coded(2, 2, 1));
    EXPECT_TRUE(canvas.Untouched(9, 28));
    // Top edge tiled across every 9, the last copy cut at 50.
    EXPECT_EQ(canvas.At(45, 20), Coded(3, 8, 0));
    EXPECT_EQ(canvas.At(46, 21), Coded(3, 0, 1));
    EXPECT_EQ(canvas.At(47, 20), Coded(3, 1, 0));
    EXPECT_TRUE(canvas.Untouched(50, 20));
    // Bottom edge on the frame's bottom.
    EXPECT_EQ(canvas.At(20, 43), Coded(4, 1, 0));
    EXPECT_EQ(canvas.At(20, 44), Coded(4, 1, 1));
    EXPECT_TRUE(canvas.Untouched(20, 45));
    // Corners drawn last, over the edges.
    EXPECT_EQ(canvas.At(48, 20), Coded(5, 0, 0));
    EXPECT_EQ(canvas.At(10, 20), Coded(6, 0, 0));
    EXPECT_EQ(canvas.At(49, 44), Coded(7, 1, 1));
    EXPECT_EQ(canvas.At(10, 44), Coded(8, 0, 1));
    EXPECT_EQ(canvas.At(11, 43), Coded(8, 1, 0));
    EXPECT_TRUE(canvas.Untouched(30, 30));  // the inside stays
}

TEST(SkinImageSet, IndexDrawsOneCellAndSingleDrawsItOnce) {
    SkinRoot root;
    FrameSet frame(root);
    Canvas canvas;
    const RECT r{10, 20, 50, 45};
    frame.set.Draw(canvas.dc(), r, 2, 1);  // the top edge, once
    EXPECT_EQ(canvas.At(10, 20), Coded(3, 0, 0));
    EXPECT_EQ(canvas.At(18, 21), Coded(3, 8, 1));
    EXPECT_TRUE(canvas.Untouched(19, 20));
    EXPECT_TRUE(canvas.Untouched(10, 22));
    canvas.Pattern();
    frame.set.Draw(canvas.dc(), r, 2, 0);  // by its row: tiled
    EXPECT_EQ(canvas.At(19, 20), Coded(3, 0, 0));
    EXPECT_TRUE(canvas.Untouched(47, 30));
    EXPECT_EQ(frame.set.GetCellExtent(2, 1), 2);
    EXPECT_EQ(frame.set.GetCellExtent(2, 2), 9);
    EXPECT_EQ(frame.set.GetCellExtent(2, 0), 2);
}

TEST(SkinImageSet, StripRowsTakeTheirFramesToTheirCorners) {
    SkinRoot root;
    root.Add(727, CodedImage(9, 5, 20));  // four 5 x 5 frames, downwards
    const ImageSetRow rows[] = {
        {727, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kStripCell},
        {727, ImageSetRow::kTop, ImageSetRow::kRight, ImageSetRow::kStripCell},
        {727, ImageSetRow::kBottom, ImageSetRow::kRight, ImageSetRow::kStripCell},
        {727, ImageSetRow::kBottom, ImageSetRow::kLeft, ImageSetRow::kStripCell},
    };
    ImageSetCell cells[4];
    CSkinImageSet set;
    set.Load(nullptr, cells, rows, 4);
    Canvas canvas;
    set.DrawStrip(canvas.dc(), {20, 10, 60, 40}, 5, 5, 1);
    EXPECT_EQ(canvas.At(20, 10), Coded(9, 0, 0));
    EXPECT_EQ(canvas.At(24, 14), Coded(9, 4, 4));
    EXPECT_TRUE(canvas.Untouched(25, 10));
    EXPECT_EQ(canvas.At(55, 10), Coded(9, 0, 5));
    EXPECT_EQ(canvas.At(59, 39), Coded(9, 4, 14));
    EXPECT_EQ(canvas.At(20, 35), Coded(9, 0, 15));
    EXPECT_TRUE(canvas.Untouched(40, 25));
}

TEST(SkinImageSet, StretchedCellSpansTheFrameWidth) {
    SkinRoot root;
    root.Add(720, uitest::Solid(4, 3, 0xFF3366CCu));
    const ImageSetRow rows[] = {{720, ImageSetRow::kBottom, ImageSetRow::kLeft, 3}};
    ImageSetCell cells[1];
    CSkinImageSet set;
    set.Load(nullptr, cells, rows, 1);
    Canvas canvas;
    set.DrawStretched(canvas.dc(), {5, 5, 45, 25}, 0);
    EXPECT_EQ(canvas.At(5, 22), 0xFF3366CCu);
    EXPECT_EQ(canvas.At(44, 24), 0xFF3366CCu);
    EXPECT_TRUE(canvas.Untouched(45, 24));
    EXPECT_TRUE(canvas.Untouched(20, 21));
}

TEST(SkinImageSet, UnknownModeAndMissingBitmapDrawNothing) {
    SkinRoot root;
    root.Add(721, CodedImage(1, 4, 4));
    const ImageSetRow rows[] = {
        {721, ImageSetRow::kTop, ImageSetRow::kLeft, 7},
        {799, ImageSetRow::kTop, ImageSetRow::kLeft, ImageSetRow::kTileDown},
    };
    ImageSetCell cells[2];
    CSkinImageSet set;
    set.Load(nullptr, cells, rows, 2);
    Canvas canvas;
    set.Draw(canvas.dc(), {0, 0, 30, 30}, -1, 0);
    EXPECT_TRUE(canvas.Untouched(0, 0));
    EXPECT_TRUE(canvas.Untouched(1, 1));
    EXPECT_EQ(set.GetCellExtent(1, 1), 0);
}

// A strip of 4 x 2 frames of 6 x 5, each a solid colour naming its number.
QImage NumberedStrip() {
    QImage image(24, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 24; ++x) {
            image.setPixel(x, y, 0xFF000100u * static_cast<QRgb>(1 + x / 6 + 4 * (y / 5)));
        }
    }
    return image;
}
QRgb FrameColour(int frame) {
    return 0xFF000000u | (0x000100u * static_cast<QRgb>(1 + frame));
}

TEST(FrameAnimation, StepsThroughTheFramesRowByRowIntoEverySlot) {
    SkinRoot root;
    root.Add(730, NumberedStrip());
    Canvas canvas;
    CFrameAnimation anim;
    const UINT_PTR id = anim.Init(730, {0, 0, 6, 5}, &canvas, 100);
    ASSERT_EQ(id, reinterpret_cast<UINT_PTR>(&anim));
    EXPECT_EQ(anim.GetFrameCount(), 8);
    EXPECT_EQ(anim.AddSlot({10, 10, 16, 15}), 0);
    EXPECT_EQ(anim.AddSlot({30, 10, 42, 20}), 1);  // stretched to twice the size
    anim.Start();
    for (int step = 0; step < 10; ++step) {
        anim.OnTimer(id);
        const QRgb expected = FrameColour(step % 8);
        EXPECT_EQ(canvas.At(10, 10), expected) << step;
        EXPECT_EQ(canvas.At(15, 14), expected) << step;
        EXPECT_EQ(canvas.At(41, 19), expected) << step;
    }
    EXPECT_TRUE(canvas.Untouched(16, 15));
    anim.OnTimer(id + 1);  // another animation's tick
    EXPECT_EQ(canvas.At(10, 10), FrameColour(1));
    anim.Start();  // starts again at frame 0
    anim.OnTimer(id);
    EXPECT_EQ(canvas.At(10, 10), FrameColour(0));
    anim.Stop();
}

TEST(FrameAnimation, SlotsAreReusedAndMovedOnlyWhileInUse) {
    SkinRoot root;
    root.Add(730, NumberedStrip());
    Canvas canvas;
    CFrameAnimation anim;
    anim.Init(730, {0, 0, 6, 5}, &canvas, 100);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(anim.AddSlot({i * 10, 50, i * 10 + 6, 55}), i);
    }
    EXPECT_EQ(anim.AddSlot({0, 0, 6, 5}), -1);
    anim.RemoveSlot(3);
    anim.SetSlotRect(3, {30, 80, 36, 85});  // free: stays free
    anim.OnTimer(anim.GetTimerId());
    EXPECT_TRUE(canvas.Untouched(30, 50));
    EXPECT_TRUE(canvas.Untouched(30, 80));
    EXPECT_EQ(canvas.At(40, 50), FrameColour(0));
    EXPECT_EQ(anim.AddSlot({100, 100, 106, 105}), 3);
    anim.SetSlotRect(3, {150, 100, 156, 105});
    anim.OnTimer(anim.GetTimerId());
    EXPECT_EQ(canvas.At(150, 100), FrameColour(1));
    EXPECT_TRUE(canvas.Untouched(100, 100));
}

TEST(FrameAnimation, StripSmallerThanItsCellDrawsNothing) {
    SkinRoot root;
    root.Add(731, uitest::Solid(4, 4, 0xFF0000FFu));
    Canvas canvas;
    CFrameAnimation anim;
    const UINT_PTR id = anim.Init(731, {0, 0, 6, 5}, &canvas, 100);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(anim.GetFrameCount(), 0);
    anim.AddSlot({0, 0, 6, 5});
    anim.OnTimer(id);
    EXPECT_TRUE(canvas.Untouched(0, 0));
    CFrameAnimation missing;
    EXPECT_EQ(missing.Init(799, {0, 0, 6, 5}, &canvas, 100), 0u);
}

}  // namespace
