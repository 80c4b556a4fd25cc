#pragma once
// A font chosen as the system chooses it: a face name and a height in pixels
// (positive: the cell height, ascent plus descent; negative: the character
// height), weight, italic and underline.
#include <string>

#include <QFont>

#include "platform/core/types.h"

class Font {
public:
    Font() = default;
    // face is in code-page bytes ("Arial", or a Japanese face name).
    bool CreateFont(int height, int weight, bool italic, bool underline, const std::string& face);
    // The full form; width, angles, precisions, quality and pitch are the
    // system's defaults here whatever is passed.
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                    const std::string& face) {
        (void)width, (void)escapement, (void)orientation, (void)strikeOut, (void)charSet;
        (void)outPrecision, (void)clipPrecision, (void)quality, (void)pitchAndFamily;
        return CreateFont(height, weight, italic != 0, underline != 0, face);
    }
    // A size in tenths of a point, at 96 dots per inch.
    bool CreatePointFont(int tenthsOfPoint, const std::string& face) {
        return CreateFont(-(tenthsOfPoint * 96 + 360) / 720, 400, false, false, face);
    }
    void DeleteObject() { m_valid = false; }
    bool IsValid() const { return m_valid; }
    const QFont& QtFont() const { return m_font; }

private:
    QFont m_font;
    bool m_valid = false;
};
