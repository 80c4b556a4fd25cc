#include "resources/icon_sheet.h"

namespace tessaly_resources {

// Codes 32 and 44 to 50 sit on the sheet's 23-pixel column grid; 44 starts one
// pixel above the sheet's top edge.
const SheetCellRow kSheetCellRows[] = {
    {5, 11, -1, 0, 32, 16},    {13, 13, 208, 0, 48, 16},   {38, 38, 608, 0, 32, 32},
    {32, 32, 989, 0, 16, 16},  {44, 44, 1012, -1, 16, 16}, {45, 45, 1035, 0, 16, 16},
    {46, 46, 1058, 0, 16, 16}, {47, 47, 1081, 0, 16, 16},  {48, 48, 1104, 0, 16, 16},
    {49, 49, 1127, 0, 14, 14}, {50, 50, 1150, 0, 14, 14},
};
const int kSheetCellRowCount = sizeof(kSheetCellRows) / sizeof(kSheetCellRows[0]);

SheetCell GetSheetCellRect(int code) {
    for (int i = 0; i < kSheetCellRowCount; ++i) {
        const SheetCellRow& row = kSheetCellRows[i];
        if (code >= row.firstCode && code <= row.lastCode) {
            return {row.left < 0 ? 16 * code : row.left, row.top, row.width, row.height};
        }
    }
    return {16 * code, 0, 16, 16};
}

}  // namespace tessaly_resources
