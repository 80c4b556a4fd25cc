#pragma once

// The shared icon sheet: one bitmap that many skinned windows cut their small
// buttons and marks from, with its mask. State rows lie one cell height apart.
namespace tessaly_resources {

constexpr int kSharedSheetId = 408;
constexpr int kSharedSheetMaskId = 409;
constexpr int kSharedSheetWidth = 2300;
constexpr int kSharedSheetHeight = 150;
constexpr int kSharedSheetMaskWidth = 1360;
constexpr int kSharedSheetMaskHeight = 144;

// Row-0 source cell of a sheet cell code.
struct SheetCell {
    int left;
    int top;
    int width;
    int height;
};

// One row of the code table; codes not listed take the 16-pixel grid.
struct SheetCellRow {
    int firstCode;
    int lastCode;
    int left;  // -1: 16 x code
    int top;
    int width;
    int height;
};

extern const SheetCellRow kSheetCellRows[];
extern const int kSheetCellRowCount;

SheetCell GetSheetCellRect(int code);

}  // namespace tessaly_resources
