/*
 * Finds how many data bytes follow a unit's report code. The reply address picks a table of rows,
 * and a linear search through the codes of each row gives the length.
 */
#include "link/notify_table.h"

#include <initializer_list>

namespace {

struct Row {
    int length;
    std::initializer_list<BYTE> codes;
};

// A miss gives -1 and not 0, because 0 is a real length here: such a report is just address and
// code.
int Find(std::initializer_list<Row> rows, BYTE code) {
    for (const Row& row : rows) {
        for (BYTE listed : row.codes) {
            if (listed == code) {
                return row.length;
            }
        }
    }
    return -1;
}

}  // namespace

int NotifyDataLength(BYTE replyAddress, BYTE code) {
    // Two addresses that differ only in bit 0x08 share a table: 0x99 becomes 0x91, so its code
    // 0x0E gives 1.
    const BYTE cls = replyAddress & ~0x08;
    if (cls == 0x02) {
        return code == 0xC0 ? 1 : -1;
    }
    // Six classes share this one table, so a change to a row here changes the frame length for all
    // of them.
    if (cls >= 0x90 && cls <= 0x95) {
        return Find({{0, {0x00, 0x01, 0x02, 0x03, 0x0D, 0x20, 0x21, 0xD6}},
                     {1, {0x0E, 0x0F, 0xD0}},
                     {2, {0x52, 0x53, 0x54}},
                     {4, {0xD1}},
                     {5, {0x51, 0x61, 0xD9}},
                     {6, {0x50, 0xCD}},
                     {10, {0x70}},
                     {11, {0x71, 0x72}}},
                    code);
    }
    switch (cls) {
        case 0xB0:
        case 0xB1:
            return Find({{0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x07, 0x20, 0x21}},
                         {1, {0x0E, 0x0F, 0x33, 0x36, 0x57, 0xC7, 0xC8}},
                         {2, {0x31, 0x74, 0xC4}},
                         {3, {0x32, 0x91}},
                         {4, {0x46, 0xD1, 0xDA}},
                         {5, {0x38, 0x51, 0xC2, 0xCE}},
                         {6, {0x50}},
                         {11, {0x72, 0x90}},
                         {13, {0x70, 0x71}}},
                        code);
        case 0xA4:
            return Find({{3, {0x70}}}, code);
        case 0xC0:
            return Find({{0, {0x2F}}, {1, {0x0E, 0x0F, 0xC7}}, {4, {0x70}}, {6, {0x61}}}, code);
        case 0xC1:
            return Find({{1, {0xDD}}, {6, {0x70}}}, code);
        case 0xC2:
            return Find({{4, {0xD2}}, {5, {0xD0}}, {9, {0x63}}, {12, {0xD3}}}, code);
        default:
            return -1;
    }
}
