#include "resources/generator/shared_sheet_art.h"

#include <QPainter>
#include <string>

#include "resources/generator/glyphs.h"
#include "resources/generator/skin_look.h"
#include "resources/icon_sheet.h"

namespace skin {

namespace {

struct Cell {
    int x;
    int w;
    int h;
    const char* glyph;
    const char* text;
};

// Cells by their left edge, as the transport panel's and the tuner panel's
// button tables place them. Where two tables overlap, the button a window
// actually shows is drawn last (the transport's Synchro-recording start is on
// neither target page; the tuner's hidden Cancel, Add and Undo are not drawn).
const Cell kButtonCells[] = {
    {768, 23, 20, "synchro", ""},  // code 22, under code 30
    {1311, 21, 16, "reload", ""},
    {1334, 21, 16, "eject", ""},
    {0, 23, 16, "play", ""},
    {184, 16, 16, "pause", ""},
    {207, 16, 16, "stop", ""},
    {92, 23, 16, "prev", ""},
    {115, 23, 16, "next", ""},
    {138, 23, 16, "rew", ""},
    {161, 23, 16, "ff", ""},
    {230, 23, 20, "undo", ""},
    {253, 23, 20, "move", ""},
    {299, 23, 20, "divide", ""},
    {276, 23, 20, "combine", ""},
    {322, 23, 20, "aberase", ""},
    {345, 23, 20, "fadein", ""},
    {368, 23, 20, "fadeout", ""},
    {391, 23, 20, "level", ""},
    {414, 23, 20, "trash", ""},
    {458, 21, 19, "unregister", ""},
    {700, 37, 29, "rec", "REC"},
    {1173, 51, 18, "", "SYNCHRO"},
    {1225, 51, 18, "", "MANUAL"},
    {586, 37, 29, "plus", "ADD"},
    {624, 37, 29, "undo", "UNDO"},
    {1412, 53, 17, "", "DISC MODE"},
    {851, 37, 19, "", "HIGH"},
    {889, 37, 19, "", "NORMAL"},
    {662, 37, 29, "fadein", "FADER"},
    {927, 37, 19, "", "LEVEL"},
    {737, 37, 19, "", "SET UP"},
    {437, 21, 19, "libsearch", ""},
    {58, 27, 19, "websearch", ""},
    {1276, 23, 18, "print", ""},
    {1520, 23, 21, "register", ""},
    {1472, 23, 21, "newfolder", ""},
    {1496, 23, 21, "newalbum", ""},
    {1544, 23, 21, "property", ""},
    {1357, 55, 18, "", "PLAY MODE"},
    // tuner panel
    {39, 16, 16, "reload", ""},
    {1817, 23, 19, "", "EDIT"},
    {1771, 46, 16, "", "BAND"},
    {1863, 16, 19, "down", ""},
    {1840, 16, 19, "up", ""},
};

void Radio(QPainter& p, const QRect& r, int row) {
    using namespace colour;
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF c = QRectF(r).adjusted(1, 1, -1, -1);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(row == kDisabled ? kBody : QColor(0xF2, 0xF2, 0xF2));
    p.drawEllipse(c);
    p.setPen(QPen(kShade, 1));
    p.drawArc(c.adjusted(1, 1, -1, -1), 45 * 16, 180 * 16);
    if (row == kPressed || row == kChecked) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLit.darker(120));
        p.drawEllipse(c.center(), c.width() / 4.2, c.height() / 4.2);
    }
}

void Lamp(QPainter& p, const QRect& r, int row) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF c = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(colour::kOutline, 1));
    bool lit = row == kPressed || row == kChecked;
    p.setBrush(lit ? QColor(0x40, 0xE0, 0x60) : QColor(0x2C, 0x4A, 0x32));
    p.drawEllipse(c);
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0xFF, 0xD8));
        p.drawEllipse(QRectF(c.left() + 2, c.top() + 2, 3, 3));
    }
}

void OnOff(QPainter& p, const QRect& r, int row, bool selectedRow) {
    bool on = row == kPressed || row == kChecked;
    QColor back = on ? (selectedRow ? QColor(0x30, 0xC0, 0x50) : QColor(0x28, 0x90, 0x40))
                     : (selectedRow ? QColor(0x9A, 0xB4, 0xE0) : colour::kBody);
    p.fillRect(r, back);
    p.setPen(colour::kOutline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    FitText(p, r.adjusted(1, 1, -1, -1), on ? "ON" : "OFF", on ? Qt::white : colour::kGlyph, true,
            7);
}

void Mark(QPainter& p, const QRect& r, int row) {
    // Options marks: a raised grey box, a sunken green one when pressed
    if (row == kPressed || row == kChecked) {
        p.fillRect(r, QColor(0x3C, 0xB4, 0x50));
        Bevel(p, r, false, QColor(0xC8, 0xF0, 0xD0), QColor(0x1C, 0x50, 0x28));
        DrawGlyph(p, QRectF(r).adjusted(2, 2, -2, -2), "check", Qt::white);
    } else {
        p.fillRect(r, row == kDisabled ? colour::kLabelBack : colour::kBody);
        Bevel(p, r, true);
        Bevel(p, r.adjusted(1, 1, -1, -1), true, colour::kLight, QColor(0xA8, 0xA8, 0xA8));
    }
}

// Cell 45 marks a preset that holds a station, cell 46 an empty one; row 1 is
// the highlighted look of the current or edited row. Sheet cells are copied
// without the mask, so they carry the preset pane's number-cell colour.
void PresetIcon(QPainter& p, const QRect& r, int row, bool empty) {
    p.fillRect(r, row == kPressed ? QColor(0x5A, 0x66, 0xA0) : QColor(0x7C, 0x84, 0xAC));
    QColor ink = row == kPressed ? QColor(0xFF, 0xE0, 0x40)
                                 : (row == kDisabled ? colour::kShade : QColor(0xE8, 0xE8, 0xF4));
    if (empty) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(r).adjusted(3.5, 3.5, -3.5, -3.5));
    } else {
        DrawGlyph(p, QRectF(r).adjusted(1, 1, -1, -1), "preset", ink);
    }
}

}  // namespace

QImage PaintSharedSheet(int width, int height) {
    using tessaly_resources::GetSheetCellRect;
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    auto rows = [&](int x, int top, int w, int h, auto&& draw, int step = 0) {
        for (int row = 0; row < 4; ++row) {
            QRect r(x, top + row * (step > 0 ? step : h), w, h);
            if (r.bottom() >= height) {
                break;
            }
            p.save();
            p.setClipRect(r);
            draw(r, row);
            p.restore();
        }
    };
    for (const Cell& c : kButtonCells) {
        rows(c.x, 0, c.w, c.h, [&](const QRect& r, int row) {
            // the tall recording buttons carry their word under the glyph
            DrawButtonCell(p, r, row, c.glyph, c.text, c.h >= 24);
        });
    }
    // cells by code
    auto cell = [](int code) { return GetSheetCellRect(code); };
    {
        auto c = cell(32);
        rows(c.left, c.top, c.width, c.height,
             [&](const QRect& r, int row) { DrawButtonCell(p, r, row, "x", ""); });
    }
    for (int code : {45, 46}) {
        auto c = cell(code);
        rows(c.left, c.top, c.width, c.height,
             [&](const QRect& r, int row) { PresetIcon(p, r, row, code == 46); });
    }
    // the lamp and the radio are used at 14 x 14 in their 16-px cells, whose
    // state rows lie 16 px apart
    {
        auto c = cell(47);
        rows(
            c.left, c.top, 14, 14, [&](const QRect& r, int row) { Lamp(p, r, row); }, c.height);
        auto d = cell(48);
        rows(
            d.left, d.top, 14, 14, [&](const QRect& r, int row) { Radio(p, r, row); }, d.height);
    }
    for (int code : {49, 50}) {
        auto c = cell(code);
        rows(c.left, c.top, c.width, c.height,
             [&](const QRect& r, int row) { OnOff(p, r, row, code == 49); });
    }
    // cell 44 starts one pixel above the sheet; its visible part is a check mark
    {
        auto c = cell(44);
        rows(c.left, 0, c.width, c.height, [&](const QRect& r, int row) {
            DrawButtonCell(p, r.adjusted(0, -1, 0, 0), row, "check", "");
        });
    }
    // the close button of the component, search result and timer windows
    rows(1587, 0, 12, 12, [&](const QRect& r, int row) { DrawButtonCell(p, r, row, "x", ""); });
    rows(1610, 0, 14, 14, [&](const QRect& r, int row) { Mark(p, r, row); });
    return img;
}

}  // namespace skin
