// The cell codes of the shared icon sheet map to the listed source cells.
#include <gtest/gtest.h>

#include "resources/icon_sheet.h"

namespace {

using tessaly_resources::GetSheetCellRect;
using tessaly_resources::SheetCell;

struct Case {
    int code;
    SheetCell cell;
};

bool Same(const SheetCell& a, const SheetCell& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(IconSheet, CellCodesYieldTheListedRectangles) {
    const Case cases[] = {
        // the 16-pixel grid for codes not listed
        {0, {0, 0, 16, 16}},
        {1, {16, 0, 16, 16}},
        {4, {64, 0, 16, 16}},
        {12, {192, 0, 16, 16}},
        {14, {224, 0, 16, 16}},
        {31, {496, 0, 16, 16}},
        {33, {528, 0, 16, 16}},
        {37, {592, 0, 16, 16}},
        {39, {624, 0, 16, 16}},
        {43, {688, 0, 16, 16}},
        {51, {816, 0, 16, 16}},
        // the wide cells 5 to 11
        {5, {80, 0, 32, 16}},
        {6, {96, 0, 32, 16}},
        {11, {176, 0, 32, 16}},
        {13, {208, 0, 48, 16}},
        {38, {608, 0, 32, 32}},
        // codes on the 23-pixel column grid
        {32, {989, 0, 16, 16}},
        {44, {1012, -1, 16, 16}},
        {45, {1035, 0, 16, 16}},
        {46, {1058, 0, 16, 16}},
        {47, {1081, 0, 16, 16}},
        {48, {1104, 0, 16, 16}},
        {49, {1127, 0, 14, 14}},
        {50, {1150, 0, 14, 14}},
    };
    for (const Case& c : cases) {
        SheetCell got = GetSheetCellRect(c.code);
        EXPECT_TRUE(Same(got, c.cell)) << "code " << c.code << ": " << got.left << "," << got.top
                                       << " " << got.width << "x" << got.height;
    }
}

TEST(IconSheet, GridCellsAndTheirStateRowsStayOnTheSheet) {
    using namespace tessaly_resources;
    // codes 32 and 44 to 50 lie on columns 43 to 50 of 23 pixels
    EXPECT_EQ(GetSheetCellRect(32).left, 43 * 23);
    for (int code = 44; code <= 50; ++code) {
        EXPECT_EQ(GetSheetCellRect(code).left, code * 23) << code;
    }
    // every code up to the sheet's width keeps its four state rows inside the
    // sheet; only cell 44 starts above it, as documented
    for (int code = 0; 16 * code + 16 <= kSharedSheetWidth; ++code) {
        SheetCell c = GetSheetCellRect(code);
        EXPECT_LE(c.left + c.width, kSharedSheetWidth) << code;
        EXPECT_LE(c.top + 4 * c.height, kSharedSheetHeight) << code;
        EXPECT_GE(c.top, code == 44 ? -1 : 0) << code;
    }
}

}  // namespace
