#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <string>

class QPainter;

// The shared look: colours, bevels, text and the four button states.
namespace skin {

namespace colour {
inline const QColor kBody(0xCC, 0xCC, 0xCC);
inline const QColor kLight(0xF6, 0xF6, 0xF6);
inline const QColor kShade(0x8E, 0x8E, 0x8E);
inline const QColor kOutline(0x50, 0x50, 0x50);
inline const QColor kGlyph(0x2A, 0x2E, 0x36);
inline const QColor kLabel(50, 67, 149);  // dialog labels, 0x954332
inline const QColor kLabelBack(0xC9, 0xC9, 0xC9);
inline const QColor kDisplay(124, 132, 172);  // display panel
inline const QColor kDisplayHeader(128, 140, 188);
inline const QColor kLibrary(138, 135, 143);  // Disc Library panel
inline const QColor kLibraryHeader(145, 142, 150);
inline const QColor kPanel(0x7A, 0x6C, 0x91);     // source panel, 0x916C7A
inline const QColor kTitleBox(0x82, 0x75, 0x9A);  // 0x9A7582
inline const QColor kField(102, 111, 176);        // skinned fields
inline const QColor kWindow(0x1C, 0x22, 0x2C);    // dark display windows
inline const QColor kWindowText(0xD8, 0xF0, 0xFF);
inline const QColor kLit(0x2C, 0xB0, 0x4C);
inline const QColor kAccent(0x65, 0x6E, 0xAF);  // 0xAF6E65 bars and ramps
inline const QColor kYellow(249, 244, 0);
inline const QColor kBlueGrey(104, 115, 157);
}  // namespace colour

// Button states of the state rows.
enum ButtonState { kNormal = 0, kPressed = 1, kChecked = 2, kDisabled = 3, kHover = 4 };

// One-pixel bevel just inside the rectangle.
void Bevel(QPainter& p, const QRect& r, bool raised, const QColor& light = colour::kLight,
           const QColor& dark = colour::kShade);

// Text in Arial, as large as fits (at most maxPx), centred unless told otherwise;
// '|' breaks lines.
void FitText(QPainter& p, const QRect& r, const std::string& text, const QColor& c, bool bold,
             int maxPx, int align = 0, bool keepSize = false);

// A bevelled button cell in one of the states, with a glyph and/or a word.
void DrawButtonCell(QPainter& p, const QRect& r, int state, const std::string& glyph,
                    const std::string& text, bool big = false);

QColor StyleColour(const std::string& name);

QString Font();

}  // namespace skin
