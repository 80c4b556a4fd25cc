// Skin parts: state rows, the masked blit, backgrounds, hit tests and the
// cells of the shared icon sheet, checked on the owner's back buffer.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/skin_part.h"

using uitest::Canvas;
using uitest::Coded;
using uitest::SkinRoot;

namespace {

constexpr int kImage = 500;
constexpr int kMask = 501;
constexpr int kBack = 502;
constexpr QRgb kRowColour[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

// An 8 x 8 element with four state rows of solid colours.
QImage FourRows() {
    QImage image(8, 32, QImage::Format_RGB32);
    for (int row = 0; row < 4; ++row) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                image.setPixel(x, row * 8 + y, kRowColour[row]);
            }
        }
    }
    return image;
}

TEST(SkinPart, StateRowFollowsTheStateBitsCheckedBeatingDisabled) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    struct Case {
        DWORD bits;
        int row;
    };
    const Case cases[] = {
        {0, 0},
        {CSkinPart::kPressed, 1},
        {CSkinPart::kChecked, 2},
        {CSkinPart::kDisabled, 3},
        {CSkinPart::kChecked | CSkinPart::kDisabled, 2},
        {CSkinPart::kChecked | CSkinPart::kPressed, 1},
        {CSkinPart::kPressed | CSkinPart::kDisabled, 3},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        CSkinPart part;
        part.Setup({10, 10, 18, 18}, {0, 0, 8, 8}, kImage, -1);
        part.Draw(canvas.dc());
        part.SetState(canvas.dc(), c.bits);
        if (c.bits == 0) {
            part.Draw(canvas.dc());
        }
        EXPECT_EQ(canvas.At(10, 10), kRowColour[c.row]) << "bits " << c.bits;
        EXPECT_EQ(canvas.At(17, 17), kRowColour[c.row]) << "bits " << c.bits;
        EXPECT_TRUE(canvas.Untouched(18, 18));
    }
}

TEST(SkinPart, MaskedBlitShowsTheImageOnlyWhereTheMaskIsBlack) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    // Row 0 shows its left half, row 1 its top half.
    root.Add(kMask, uitest::Mask(8, 32, [](int x, int y) { return y < 8 ? x < 4 : y % 8 < 4; }));
    Canvas canvas;
    CSkinPart part;
    part.Setup({20, 30, 28, 38}, {0, 0, 8, 8}, kImage, kMask);
    part.Draw(canvas.dc());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (x < 4) {
                EXPECT_EQ(canvas.At(20 + x, 30 + y), kRowColour[0]);
            } else {
                EXPECT_TRUE(canvas.Untouched(20 + x, 30 + y)) << x << "," << y;
            }
        }
    }
    // The pressed row takes the mask's pressed row, over what is there now.
    canvas.Pattern();
    part.SetPressed(canvas.dc(), 1);
    EXPECT_EQ(canvas.At(26, 31), kRowColour[1]);
    EXPECT_TRUE(canvas.Untouched(21, 36));
    EXPECT_TRUE(canvas.Untouched(26, 36));
}

TEST(SkinPart, NeverDrawnPartIsInvisibleAndMissesHits) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    Canvas canvas;
    CSkinPart part;
    part.Setup({10, 10, 18, 18}, {0, 0, 8, 8}, kImage, -1);
    EXPECT_FALSE(part.HitTest({12, 12}));
    // State changes of a hidden part are kept, not drawn.
    EXPECT_NE(part.SetPressed(canvas.dc(), 1), 0);
    part.Check(canvas.dc());
    EXPECT_TRUE(canvas.Untouched(12, 12));
    part.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(12, 12), kRowColour[1]);
    EXPECT_TRUE(part.HitTest({12, 12}));
    EXPECT_FALSE(part.HitTest({18, 12}));
    part.Disable(canvas.dc());
    EXPECT_FALSE(part.HitTest({12, 12}));
}

TEST(SkinPart, UnchangedStateReturnsZeroAndDrawsNothing) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    Canvas canvas;
    CSkinPart part;
    part.Setup({10, 10, 18, 18}, {0, 0, 8, 8}, kImage, -1);
    part.Draw(canvas.dc());
    canvas.Pattern();
    EXPECT_EQ(part.SetPressed(canvas.dc(), 0), 0);
    EXPECT_EQ(part.SetPressed(canvas.dc(), 2), 0);  // only bit 0 counts
    EXPECT_EQ(part.SetState(canvas.dc(), 0x30), 0);
    part.Enable(canvas.dc());
    part.Uncheck(canvas.dc());
    EXPECT_TRUE(canvas.Untouched(12, 12));
    EXPECT_NE(part.SetPressed(canvas.dc(), 3), 0);
    EXPECT_EQ(canvas.At(12, 12), kRowColour[1]);
}

TEST(SkinPart, HideRestoresTheBackgroundWhenThereIsOne) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    root.Add(kBack, uitest::CodedImage(3, 40, 40));
    Canvas canvas;
    CSkinPart plain;
    plain.Setup({10, 10, 18, 18}, {0, 0, 8, 8}, kImage, -1);
    plain.Draw(canvas.dc());
    plain.Hide(canvas.dc());
    EXPECT_TRUE(plain.IsHidden());
    EXPECT_EQ(canvas.At(12, 12), kRowColour[0]);  // pixels stay until repainted

    CSkinPart backed;
    backed.Setup({50, 60, 58, 68}, {0, 0, 8, 8}, kImage, -1);
    backed.SetBackground(canvas.dc(), kBack, {5, 7, 13, 15}, FALSE);
    EXPECT_TRUE(canvas.Untouched(52, 62));  // hidden: nothing drawn yet
    backed.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(52, 62), kRowColour[0]);
    backed.Hide(canvas.dc());
    EXPECT_EQ(canvas.At(50, 60), Coded(3, 5, 7));
    EXPECT_EQ(canvas.At(57, 67), Coded(3, 12, 14));
    EXPECT_TRUE(canvas.Untouched(58, 68));
    // A second Hide leaves whatever the owner drew meanwhile.
    canvas.Pattern();
    backed.Hide(canvas.dc());
    EXPECT_TRUE(canvas.Untouched(50, 60));
}

TEST(SkinPart, MasklessCellOverABackgroundIsCopiedAfterTheBackground) {
    SkinRoot root;
    root.Add(kImage, FourRows());
    root.Add(kMask, uitest::Mask(8, 32, [](int x, int) { return x < 2; }));
    root.Add(kBack, uitest::CodedImage(2, 8, 8));
    Canvas canvas;
    CSkinPart part;
    part.Setup({0, 0, 8, 8}, {0, 0, 8, 8}, kImage, kMask);
    part.SetBackground(canvas.dc(), kBack, {0, 0, 8, 8}, FALSE);
    part.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(1, 1), kRowColour[0]);
    EXPECT_EQ(canvas.At(5, 3), Coded(2, 5, 3));  // the background under the mask's white
}

// The sheet's pixels name their own place (x in the high bits, y low).
QImage CodedSheet() {
    QImage image(2300, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 2300; ++x) {
            image.setPixel(x, y, 0xFF000000u | (static_cast<QRgb>(x) << 8) | static_cast<QRgb>(y));
        }
    }
    return image;
}
QRgb SheetPixel(int x, int y) {
    return 0xFF000000u | (static_cast<QRgb>(x) << 8) | static_cast<QRgb>(y);
}

TEST(SkinPart, SheetCellTableGivesEachCodeItsRowZeroCell) {
    struct Case {
        int code;
        RECT rect;
    };
    const Case cases[] = {
        {0, {0, 0, 16, 16}},        {3, {48, 0, 64, 16}},      {5, {80, 0, 112, 16}},
        {6, {96, 0, 128, 16}},      {11, {176, 0, 208, 16}},   {12, {192, 0, 208, 16}},
        {13, {208, 0, 256, 16}},    {32, {989, 0, 1005, 16}},  {38, {608, 0, 640, 32}},
        {44, {1012, -1, 1028, 15}}, {45, {1035, 0, 1051, 16}}, {48, {1104, 0, 1120, 16}},
        {49, {1127, 0, 1141, 14}},  {50, {1150, 0, 1164, 14}}, {60, {960, 0, 976, 16}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSkinPart::GetSheetCellRect(c.code), c.rect) << "code " << c.code;
    }
}

TEST(SkinPart, SheetCellsAreCopiedFromTheSharedSheetRowsOneCellApart) {
    SkinRoot root;
    root.Add(408, CodedSheet());
    root.Add(409, uitest::Mask(1360, 144, [](int, int) { return false; }));
    CSkinPart::LoadSharedSheet();
    ASSERT_TRUE(CSkinPart::IsSharedSheetLoaded());
    Canvas canvas;
    CSkinPart big;  // code 38: 32 x 32, rows 32 apart
    big.SetSheetCell(38, {0, 0, 32, 32});
    big.Check(canvas.dc());
    big.Draw(canvas.dc());
    // An all-white mask would hide everything: sheet cells go without it.
    EXPECT_EQ(canvas.At(0, 0), SheetPixel(608, 64));
    EXPECT_EQ(canvas.At(31, 31), SheetPixel(639, 95));

    CSkinPart small;  // code 49: 14 x 14
    small.SetSheetCell(49, {40, 0, 54, 14});
    small.DrawSheetRow(canvas.dc(), 3, {60, 20, 74, 34});
    EXPECT_EQ(canvas.At(60, 20), SheetPixel(1127, 42));
    EXPECT_EQ(canvas.At(73, 33), SheetPixel(1140, 55));
    EXPECT_TRUE(canvas.Untouched(74, 34));
    EXPECT_TRUE(canvas.Untouched(40, 0));  // its own place is not used
}

TEST(SkinPart, SheetIsLoadedOnceAndFreed) {
    SkinRoot root;
    root.Add(408, CodedSheet());
    CSkinPart::LoadSharedSheet();
    root.Add(408, uitest::Solid(2300, 150, 0xFF123456u));
    CSkinPart::LoadSharedSheet();  // already loaded: kept as it is
    Canvas canvas;
    CSkinPart part;
    part.SetSheetCell(2, {0, 0, 16, 16});
    part.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(1, 1), SheetPixel(33, 1));
    CSkinPart::FreeSharedSheet();
    EXPECT_FALSE(CSkinPart::IsSharedSheetLoaded());
}

}  // namespace
