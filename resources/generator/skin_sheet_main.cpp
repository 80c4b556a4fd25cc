// Contact sheet of the skin: every embedded bitmap with its id and size, so
// the whole set can be looked at in one go.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>

#include "resources/generator/bitmap_table.h"

// Tiles are laid out first and painted last, because the sheet's height is known only once the
// last row is placed. The exit status is 1 when the bitmap table cannot be read, the sheet cannot
// be saved or an image is missing.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString outPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("skin-sheet.png");
    // atoi gives 0 for text that is no number; the floor of 1 turns that, 0 and negatives into the
    // natural size.
    int zoom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    QFile tsv(":/tessaly/bitmaps.tsv");
    if (!tsv.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the bitmap table is not embedded\n");
        return 1;
    }
    skin::BitmapTable table;
    if (!table.ParseBitmaps(tsv.readAll().toStdString())) {
        std::fprintf(stderr, "bitmaps.tsv: %s\n", table.Error().c_str());
        return 1;
    }

    const int kWidth = 2320 * zoom;
    const int kGap = 6;
    const int kLabel = 12;
    QFont font("Arial");
    font.setPixelSize(10);

    struct Tile {
        QImage img;
        QRect at;
        QString label;
    };
    std::vector<Tile> tiles;
    // x and y are the top left corner of the next tile, rowH the height of the tallest tile in the
    // row so far.
    int x = kGap, y = kGap, rowH = 0, missing = 0;
    // The next tile, w wide and as high as its image and label; a new row
    // when it does not fit.
    auto place = [&](QImage img, int w, QString label) {
        const int h = img.height() + kLabel;
        // At zoom 1 a row ends at 2314: a tile 100 wide still fits at x 2214 and wraps from 2215
        // on. rowH must be added to y before it is cleared, or the rows would overlap.
        if (x + w > kWidth - kGap) {
            x = kGap;
            y += rowH + kGap;
            rowH = 0;
        }
        tiles.push_back({std::move(img), QRect(QPoint(x, y), QSize(w, h)), std::move(label)});
        x += w + kGap;
        rowH = std::max(rowH, h);
    };
    for (const skin::BitmapEntry& e : table.Bitmaps()) {
        QImage img(QString(":/tessaly/bitmaps/%1.png").arg(e.id));
        // A bitmap without an image still gets a tile, magenta and in the table's size, so the gap
        // shows on the sheet.
        if (img.isNull()) {
            ++missing;
            img = QImage(e.width, e.height, QImage::Format_RGB32);
            img.fill(Qt::magenta);
        }
        const QSize shown = img.size() * zoom;
        // A slot is at least 62 wide to leave room for the label. Only the slot grows: at zoom 1 a
        // bitmap 16 wide is drawn 16 wide, and the next tile starts 68 further on.
        place(img.scaled(shown), std::max(shown.width(), 62),
              QString("%1 %2x%3").arg(e.id).arg(e.width).arg(e.height));
    }
    // The cursors, on white so their outlines show, with the hot spot marked.
    QFile cursorTsv(":/tessaly/cursors.tsv");
    // The cursors are optional: when their table does not open or parse, the sheet is made without
    // them and nothing counts as missing.
    if (cursorTsv.open(QIODevice::ReadOnly) &&
        table.ParseCursors(cursorTsv.readAll().toStdString())) {
        for (const skin::CursorEntry& c : table.Cursors()) {
            QImage cur(QString(":/tessaly/cursors/%1.png").arg(c.id));
            QImage shown(64, 64, QImage::Format_ARGB32);
            shown.fill(Qt::white);
            if (cur.isNull()) {
                ++missing;
            } else {
                QPainter cp(&shown);
                cp.drawImage(QRect(0, 0, 64, 64), cur);
                // The factor 2 fits a cursor image of 32 by 32 drawn at 64 by 64: hot spot 5,3
                // marks pixels 10 to 11 across and 6 to 7 down.
                cp.fillRect(QRect(c.hotX * 2, c.hotY * 2, 2, 2), Qt::green);
            }
            place(shown.scaled(64 * zoom, 64 * zoom), 64 * zoom, QString("cursor %1").arg(c.id));
        }
    }
    // Frame sets put together as their windows draw them: edges tiled, corners on top.
    std::map<std::string, std::map<std::string, QImage>> sets;
    for (const skin::BitmapEntry& e : table.Bitmaps()) {
        if (e.look == "frame" && !e.Arg("set").empty()) {
            // An image that is null here was already counted as missing in the first loop, so it
            // is only stored.
            sets[e.Arg("set")][e.Arg("at")] = QImage(QString(":/tessaly/bitmaps/%1.png").arg(e.id));
        }
    }
    y += rowH + kGap;
    x = kGap;
    rowH = 0;
    std::vector<std::pair<QRect, QImage>> composed;
    for (auto& [name, cells] : sets) {
        const int w = 120 * zoom, h = 70 * zoom;
        QImage box(120, 70, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        QPainter bp(&box);
        auto tile = [&](const QImage& img, QRect area) {
            // A null image has width and height 0, which would leave the loops below without a
            // step.
            if (img.isNull())
                return;
            bp.save();
            bp.setClipRect(area);
            // The clip cuts the last copy: an edge image 50 wide lands at 0, 50 and 100 and ends
            // at 120.
            for (int ty = area.top(); ty <= area.bottom(); ty += img.height())
                for (int tx = area.left(); tx <= area.right(); tx += img.width())
                    bp.drawImage(tx, ty, img);
            bp.restore();
        };
        // operator[] adds a null image for an edge the set lacks, which tile then skips. The
        // references stay valid while put adds further keys, because a std::map does not move its
        // elements.
        const QImage& t = cells["t"];
        const QImage& b = cells["b"];
        const QImage& l = cells["l"];
        const QImage& r = cells["r"];
        tile(t, QRect(0, 0, 120, t.height()));
        tile(b, QRect(0, 70 - b.height(), 120, b.height()));
        tile(l, QRect(0, 0, l.width(), 70));
        tile(r, QRect(120 - r.width(), 0, r.width(), 70));
        // A negative px or py means flush with the right or bottom side: a corner 10 wide put at
        // -1 starts at x 110.
        auto put = [&](const char* k, int px, int py) {
            const QImage& c = cells[k];
            if (!c.isNull())
                bp.drawImage(px < 0 ? 120 - c.width() : px, py < 0 ? 70 - c.height() : py, c);
        };
        put("tl", 0, 0);
        put("tr", -1, 0);
        put("bl", 0, -1);
        put("br", -1, -1);
        bp.end();
        place(box.scaled(w, h), w, QString("set %1").arg(QString::fromStdString(name)));
    }
    // y is the top of the last row, so that row's height and one gap close the sheet.
    QImage sheet(kWidth, y + rowH + kGap, QImage::Format_RGB32);
    sheet.fill(QColor(0x58, 0x60, 0x68));
    QPainter p(&sheet);
    p.setFont(font);
    for (const Tile& t : tiles) {
        p.setPen(Qt::white);
        p.drawText(QRect(t.at.left(), t.at.top(), t.at.width(), kLabel),
                   Qt::AlignLeft | Qt::AlignVCenter, t.label);
        p.drawImage(t.at.left(), t.at.top() + kLabel, t.img);
    }
    p.end();
    if (!sheet.save(outPath, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bitmaps, %d missing\n", outPath.toLocal8Bit().constData(),
                table.Bitmaps().size(), missing);
    return missing ? 1 : 0;
}
