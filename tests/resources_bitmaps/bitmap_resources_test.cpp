// The embedded skin: every bitmap of the table at its size and kind, masks that
// fit their images, and every cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <vector>

#include "resources/icon_sheet.h"

namespace {

// Checks the bitmaps and cursors embedded as Qt resources against the tab-separated tables
// embedded with them. ReadTable turns a table into Row values, and the tests load the PNG of an id
// and compare its pixels and size with the row, with a fixed list or with the constants of
// icon_sheet.h. Both tables share Row: for cursors, width and height hold the hot spot's x and y,
// and kind stays empty. Tests that walk a table gather faults in a list and assert on it once at
// the end, so one run names every bad entry. The tests share no state and need no order.
struct Row {
    int id;
    int width;
    int height;
    QString kind;
    QString what;
};

// Table lines as the loaders see them: id, width, height, kind, text.
std::vector<Row> ReadTable(const QString& path, int fields) {
    QFile f(path);
    // Has to be EXPECT, since gtest's ASSERT macros only work in functions returning void. After a
    // failed open the read yields nothing, so the caller gets an empty table.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Row> rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        // A newline at the end of the file leaves an empty last piece after the split, which is
        // dropped here together with the # lines.
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        QStringList cols = line.split('\t');
        EXPECT_EQ(cols.size(), fields) << line.toStdString();
        // The expectation above only records the failure. This skip keeps the indexing below from
        // running past a short line.
        if (cols.size() != fields) {
            continue;
        }
        Row r{cols[0].toInt(), cols[1].toInt(), cols[2].toInt(), fields == 5 ? cols[3] : QString(),
              cols.last()};
        rows.push_back(r);
    }
    return rows;
}

std::vector<Row> Bitmaps() {
    return ReadTable(":/tessaly/bitmaps.tsv", 5);
}

QImage Bitmap(int id) {
    // A picture that is missing or unreadable gives a null QImage, not an error, so callers have
    // to notice it through isNull or a size of 0 x 0.
    return QImage(QString(":/tessaly/bitmaps/%1.png").arg(id));
}

bool IsBlackOrWhite(QRgb c) {
    // Masks off the alpha byte, so opaque black 0xFF000000 counts as black.
    return (c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF;
}

// The glyph's pixels of a cell, counted per row (or column): those of the
// darkest colour inside its outline and bevel. A pressed glyph sits one
// pixel lower and further right.
std::vector<int> InkRows(const QImage& img, const QRect& cell, bool byColumn) {
    // The ink is looked for two pixels in from each side, so a dark outline cannot win. In a cell
    // 8 high with its top at 0 these are rows 2 to 5.
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    QRgb ink = 0xFFFFFFFF;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            // Picks by grey value, but the count below compares the exact colour, so another shade
            // of equal grey is not ink.
            if (qGray(img.pixel(x, y)) < qGray(ink)) {
                ink = img.pixel(x, y);
            }
        }
    }
    // One pixel larger at the right and bottom than the search area, to take in a shifted pressed
    // glyph: rows 2 to 6 of a cell 8 high.
    const QRect area = cell.adjusted(2, 2, -1, -1);
    std::vector<int> counts;
    const int lines = byColumn ? area.width() : area.height();
    const int across = byColumn ? area.height() : area.width();
    for (int i = 0; i < lines; ++i) {
        int n = 0;
        for (int j = 0; j < across; ++j) {
            const QPoint at = byColumn ? QPoint(area.left() + i, area.top() + j)
                                       : QPoint(area.left() + j, area.top() + i);
            if (img.pixel(at) == ink) {
                ++n;
            }
        }
        // Lines without ink are left out, so the result starts at the glyph and not at the margin
        // around it.
        if (n > 0) {
            counts.push_back(n);
        }
    }
    return counts;
}

TEST(BitmapResources, TheSmallArrowsShowTheirDirection) {
    struct Case {
        int id;
        int cellHeight;  // the cells are stacked state rows
        const char* direction;
    };
    const Case cases[] = {
        {598, 8, "down"},  {599, 8, "up"},    {554, 10, "down"}, {619, 10, "down"},
        {620, 10, "down"}, {957, 10, "down"}, {676, 13, "left"}, {677, 13, "right"},
    };
    for (const Case& c : cases) {
        const QImage img = Bitmap(c.id);
        ASSERT_FALSE(img.isNull()) << c.id;
        // Steps through whole cells only. An image 20 high with cells of 10 is tested at 0 and 10.
        for (int top = 0; top + c.cellHeight <= img.height(); top += c.cellHeight) {
            SCOPED_TRACE(std::to_string(c.id) + " row at " + std::to_string(top));
            const std::string d = c.direction;
            const bool byColumn = d == "left" || d == "right";
            std::vector<int> rows =
                InkRows(img, QRect(0, top, img.width(), c.cellHeight), byColumn);
            // A solid arrow three rows deep at least, narrowing to its point.
            ASSERT_GE(rows.size(), 3u);
            // Up and left arrows are met point first. Turning them round, say 1, 3, 5 into 5, 3,
            // 1, lets the same checks serve all four directions.
            if (d == "up" || d == "left") {
                std::reverse(rows.begin(), rows.end());
            }
            EXPECT_GE(rows.front(), 5);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                // Strictly narrower each time: 5, 3, 3, 1 fails at index 2.
                EXPECT_LT(rows[i], rows[i - 1]) << i;
            }
            EXPECT_EQ(rows.back(), 1);
        }
    }
}

TEST(BitmapResources, EveryTableEntryIsEmbeddedAtItsSizeAndKind) {
    std::vector<Row> rows = Bitmaps();
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> faults;
    std::map<int, int> seen;
    for (const Row& r : rows) {
        std::string id = std::to_string(r.id) + ": ";
        // A new key starts at 0, so the first sighting makes 1 and only a repeat exceeds it.
        if (++seen[r.id] > 1) {
            faults.push_back(id + "listed twice");
        }
        QImage img = Bitmap(r.id);
        if (img.isNull()) {
            faults.push_back(id + "not embedded");
            continue;
        }
        if (img.width() != r.width || img.height() != r.height) {
            faults.push_back(id + "size differs from the table");
        }
        if (r.kind == "mono") {
            // Qt has two 1-bit formats that differ in bit order, and either will do.
            if (img.format() != QImage::Format_Mono && img.format() != QImage::Format_MonoLSB) {
                faults.push_back(id + "a mask must be a 1-bit image");
            }
        } else if (r.kind == "color" || r.kind == "skin") {
            if (img.depth() == 1 || img.hasAlphaChannel()) {
                faults.push_back(id + "a colour bitmap must be 24-bit RGB");
            }
        } else {
            faults.push_back(id + "unknown kind " + r.kind.toStdString());
        }
        if (r.kind == "skin") {
            // the lower half is the black-and-white mask of the upper half
            bool bw = r.height % 2 == 0;
            // For a height of 32 this reads rows 16 to 31. An odd height starts with bw false, so
            // no pixel is read and the fault is reported. The bounds come from the image, which
            // keeps reads inside it even when the table's size is wrong.
            for (int y = r.height / 2; bw && y < img.height(); ++y) {
                for (int x = 0; bw && x < img.width(); ++x) {
                    bw = IsBlackOrWhite(img.pixel(x, y));
                }
            }
            if (!bw) {
                faults.push_back(id + "lower half is not a black-and-white mask");
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(BitmapResources, MasksFitTheImagesTheyMask) {
    // Indexed by id first, so a mask may be listed before its image. Of two rows with one id, the
    // later stays.
    std::map<int, Row> byId;
    for (const Row& r : Bitmaps()) {
        byId[r.id] = r;
    }
    static const QRegularExpression kMaskOf(R"(^\[mask of=(\d+)\])");
    std::vector<std::string> faults;
    int masks = 0;
    for (const auto& [id, r] : byId) {
        if (r.kind != "mono") {
            continue;
        }
        ++masks;
        std::string name = std::to_string(id) + ": ";
        QRegularExpressionMatch m = kMaskOf.match(r.what);
        // The id must be known before byId is indexed below, because operator[] would insert an
        // empty Row into the map being walked.
        if (!m.hasMatch() || !byId.count(m.captured(1).toInt())) {
            faults.push_back(name + "does not name the image it masks");
            continue;
        }
        const Row& image = byId[m.captured(1).toInt()];
        if (image.kind == "mono") {
            faults.push_back(name + "masks another mask");
        }
        bool same = r.width == image.width && r.height == image.height;
        // The sheet's mask is documented smaller than the sheet; it must still lie within it.
        bool within = r.width <= image.width && r.height <= image.height;
        if (!(same || (id == tessaly_resources::kSharedSheetMaskId && within))) {
            faults.push_back(name + "size differs from its image");
        }
        QImage mask = Bitmap(id).convertToFormat(QImage::Format_RGB32);
        bool shows = false;
        for (int y = 0; !shows && y < mask.height(); ++y) {
            for (int x = 0; !shows && x < mask.width(); ++x) {
                // Black mask pixels are the ones where the image shows, so a single one is enough.
                // A null mask has no rows and ends up as a fault too.
                shows = (mask.pixel(x, y) & 0xFFFFFF) == 0;
            }
        }
        if (!shows) {
            faults.push_back(name + "shows nothing of its image");
        }
    }
    // Without this the test would pass on a table that lists no masks at all.
    EXPECT_GT(masks, 0);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(BitmapResources, StateRowsOfButtonsLookDifferent) {
    // [button ... rows=N]: N equal rows stacked downwards, one per state
    static const QRegularExpression kButton(R"(^\[button [^\]]*?\brows=(\d+))");
    std::vector<std::string> faults;
    int buttons = 0;
    for (const Row& r : Bitmaps()) {
        // The pattern stays within the opening bracket and needs rows as a word of its own:
        // "[button rows=4]" gives 4, while "arrows=4" does not count.
        QRegularExpressionMatch m = kButton.match(r.what);
        if (!m.hasMatch()) {
            continue;
        }
        ++buttons;
        int rows = m.captured(1).toInt();
        std::string name = std::to_string(r.id) + ": ";
        // The test for less than 1 comes first, as it guards the remainder against division by
        // zero.
        if (rows < 1 || r.height % rows != 0) {
            faults.push_back(name + "height is not a whole number of state rows");
            continue;
        }
        QImage img = Bitmap(r.id);
        int rowHeight = r.height / rows;
        for (int a = 0; a < rows; ++a) {
            // Starting at a + 1 compares each pair once: 4 rows make 6 comparisons. At a height of
            // 40 the rows begin at 0, 10, 20 and 30.
            for (int b = a + 1; b < rows; ++b) {
                if (img.copy(0, a * rowHeight, r.width, rowHeight) ==
                    img.copy(0, b * rowHeight, r.width, rowHeight)) {
                    faults.push_back(name + "rows " + std::to_string(a) + " and " +
                                     std::to_string(b) + " are the same");
                }
            }
        }
    }
    EXPECT_GT(buttons, 0);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(BitmapResources, SharedSheetHasTheSizesTheToolkitExpects) {
    QImage sheet = Bitmap(tessaly_resources::kSharedSheetId);
    QImage mask = Bitmap(tessaly_resources::kSharedSheetMaskId);
    EXPECT_EQ(sheet.size(),
              QSize(tessaly_resources::kSharedSheetWidth, tessaly_resources::kSharedSheetHeight));
    EXPECT_EQ(mask.size(), QSize(tessaly_resources::kSharedSheetMaskWidth,
                                 tessaly_resources::kSharedSheetMaskHeight));
}

TEST(CursorResources, EveryCursorLoadsWithItsHotSpotInside) {
    std::vector<Row> rows = ReadTable(":/tessaly/cursors.tsv", 4);
    std::vector<int> ids;
    std::vector<std::string> faults;
    for (const Row& r : rows) {
        // Recorded before the image is checked, so the id check at the end is about the table
        // alone and a broken picture is reported only once.
        ids.push_back(r.id);
        // in this table the second and third columns are the hot spot
        QImage img(QString(":/tessaly/cursors/%1.png").arg(r.id));
        std::string name = std::to_string(r.id) + ": ";
        if (img.isNull()) {
            faults.push_back(name + "not embedded");
            continue;
        }
        if (img.size() != QSize(32, 32) || !img.hasAlphaChannel()) {
            faults.push_back(name + "not a 32 x 32 image with alpha");
        }
        // Coordinates run from 0 to 31. The pixel is read only in the else branch, after the hot
        // spot has passed this range check.
        if (r.width < 0 || r.width >= 32 || r.height < 0 || r.height >= 32) {
            faults.push_back(name + "hot spot outside the image");
        } else if (qAlpha(img.pixel(r.width, r.height)) == 0) {
            faults.push_back(name + "hot spot on a transparent pixel");
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // the drag cursor states 0 to 3 of the component windows
    for (int id : {752, 105, 106, 751}) {
        // Also makes an empty or unreadable cursor table fail, which the fault list alone would
        // let through.
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
}

}  // namespace
