// Build-time generator of the skin: draws every bitmap and cursor of the
// tables into <out>/bitmaps/<id>.png and <out>/cursors/<id>.png.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <cstdio>

#include "resources/generator/bitmap_table.h"
#include "resources/generator/cursor_painter.h"
#include "resources/generator/skin_look.h"
#include "resources/generator/skin_painter.h"

namespace {

// Reads the file as raw bytes, without line-ending translation; out is written only when the file
// opens.
bool ReadAll(const char* path, std::string& out) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    out = f.readAll().toStdString();
    return true;
}

// Arial where it is installed, else the metric-compatible Liberation Sans.
void EnsureFont() {
    // QFontInfo reports the family that is really used after substitution, not the one requested,
    // so it shows whether a fallback took over.
    QFontInfo info{QFont(skin::Font())};
    if (info.family().contains("Arial") || info.family().contains("Liberation Sans")) {
        return;
    }
    for (const char* file : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"}) {
        QFontDatabase::addApplicationFont(file);
    }
}

}  // namespace

// Exits with 2 on wrong usage and 1 on the first failure, so a build step can stop; images written
// before the failure stay on disk.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s bitmaps.tsv cursors.tsv outdir\n", argv[0]);
        return 2;
    }
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed; offscreen needs no display. The font check follows because Qt's font database
    // needs the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EnsureFont();

    std::string bitmaps, cursors;
    if (!ReadAll(argv[1], bitmaps) || !ReadAll(argv[2], cursors)) {
        std::fprintf(stderr, "cannot read the tables\n");
        return 1;
    }
    skin::BitmapTable table;
    // Bitmaps are parsed first and a failure skips the cursors, so Error() holds the one failure
    // that occurred.
    if (!table.ParseBitmaps(bitmaps) || !table.ParseCursors(cursors)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], table.Error().c_str());
        return 1;
    }
    QDir out(QString::fromLocal8Bit(argv[3]));
    if (!out.mkpath("bitmaps") || !out.mkpath("cursors")) {
        std::fprintf(stderr, "cannot create %s\n", argv[3]);
        return 1;
    }
    skin::SkinPainter painter(table);
    for (const skin::BitmapEntry& e : table.Bitmaps()) {
        QImage img = painter.Render(e);
        // Checks the picture against the table's size before saving, so a mismatch ends the run
        // instead of reaching the output. The painter's own message is preferred when it has one.
        if (img.isNull() || img.width() != e.width || img.height() != e.height) {
            std::fprintf(stderr, "bitmap %d: %s\n", e.id,
                         painter.Error().empty() ? "wrong size" : painter.Error().c_str());
            return 1;
        }
        if (!img.save(out.filePath(QString("bitmaps/%1.png").arg(e.id)), "PNG")) {
            std::fprintf(stderr, "bitmap %d: cannot write\n", e.id);
            return 1;
        }
    }
    for (const skin::CursorEntry& c : table.Cursors()) {
        if (!skin::PaintCursor(c).save(out.filePath(QString("cursors/%1.png").arg(c.id)), "PNG")) {
            std::fprintf(stderr, "cursor %d: cannot write\n", c.id);
            return 1;
        }
    }
    return 0;
}
