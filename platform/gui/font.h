#pragma once
// A font chosen as the system chooses it: a face name and a height in pixels
// (positive: the cell height, ascent plus descent; negative: the character
// height), weight, italic and underline.
#include <string>

#include <QFont>

class Font {
public:
    Font() = default;
    // face is in code-page bytes ("Arial", or a Japanese face name).
    bool CreateFont(int height, int weight, bool italic, bool underline, const std::string& face);
    // The common case: face and height, normal weight.
    bool CreatePointFont(int height, const std::string& face) {
        return CreateFont(height, 400, false, false, face);
    }
    void DeleteObject() { m_valid = false; }
    bool IsValid() const { return m_valid; }
    const QFont& QtFont() const { return m_font; }

private:
    QFont m_font;
    bool m_valid = false;
};
