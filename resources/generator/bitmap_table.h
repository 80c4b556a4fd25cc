#pragma once

#include <map>
#include <string>
#include <vector>

// The skin tables as text: bitmaps.tsv and cursors.tsv (see resources/).
namespace skin {

enum class BitmapKind { kColor, kMono, kSkin };

struct BitmapEntry {
    int id = 0;
    int width = 0;
    int height = 0;
    BitmapKind kind = BitmapKind::kColor;
    std::string look;                         // first word inside the brackets
    std::map<std::string, std::string> args;  // key=value pairs after it
    std::string what;                         // the rest of the line
    std::string Arg(const std::string& key, const std::string& fallback = "") const;
    int IntArg(const std::string& key, int fallback) const;
};

struct CursorEntry {
    int id = 0;
    int hotX = 0;
    int hotY = 0;
    std::string what;
};

class BitmapTable {
public:
    // Returns false and sets the error (with its line number) on a malformed line.
    bool ParseBitmaps(const std::string& text);
    bool ParseCursors(const std::string& text);

    const std::vector<BitmapEntry>& Bitmaps() const { return m_bitmaps; }
    const std::vector<CursorEntry>& Cursors() const { return m_cursors; }
    const BitmapEntry* Find(int id) const;
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int line, const std::string& why);

    std::vector<BitmapEntry> m_bitmaps;
    std::vector<CursorEntry> m_cursors;
    std::string m_error;
};

}  // namespace skin
