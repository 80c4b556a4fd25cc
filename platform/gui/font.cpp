#include "platform/gui/font.h"

#include <cstdlib>

#include <QFontMetrics>

#include "platform/gui/qt_text.h"

bool Font::CreateFont(int height, int weight, bool italic, bool underline,
                      const std::string& face) {
    QFont f(ToQString(face.empty() ? std::string("Arial") : face));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    if (height == 0) {
        height = -12;
    }
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // A positive height is the whole cell: pick the largest em size whose
        // ascent plus descent fits.
        int px = height;
        f.setPixelSize(px);
        while (px > 1 && QFontMetrics(f).height() > height) {
            f.setPixelSize(--px);
        }
    }
    m_font = f;
    m_valid = true;
    return true;
}
