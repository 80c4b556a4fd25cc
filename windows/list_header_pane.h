#pragma once
// The disc header of the Disc Library's track list: three rows with the
// stored disc's artist, genre name and URL, each behind its label. It edits
// nothing; the Disc property command writes the record and refreshes it.
#include <memory>
#include <string>

#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "windows/media_binding.h"

class CDocView;
class CGenreTable;
struct CUpdateHint;

class CListHeaderPane : public CMediaBinding, public CComponentPane {
public:
    static constexpr COLORREF kBand = RGB(138, 135, 143);
    static constexpr COLORREF kTextBack = RGB(100, 92, 123);
    static constexpr COLORREF kText = RGB(255, 255, 255);
    static constexpr int kRowStep = 16;
    static constexpr int kTextLeft = 57;
    static constexpr UINT kLabelIds[3] = {874, 875, 876};

    CListHeaderPane(int kind, Wnd* owner, int flags, int mediaKind);
    ~CListHeaderPane() override;

    void Draw(Dc* dc) override;
    void SetRect(int left, int top, int right, int bottom);
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // A press inside the pane and its text area: the row it hit; 0 none.
    int OnLButtonDown(UINT flags, int x, int y);
    // Re-reads the record's artist, genre and URL.
    void RefreshTexts();
    // There is no editor and no selection here.
    void EndEdit(int close) { (void)close; }
    void ResetSelection() {}

    int GetRecord() const { return m_record; }
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetFirstRow() const { return m_firstRow; }
    const RECT& GetTextArea() const { return m_textArea; }
    const std::string& GetArtist() const { return m_artist; }
    const std::string& GetGenreName() const { return m_genreName; }
    const std::string& GetUrl() const { return m_url; }

private:
    void DrawRows(Dc* dc);
    void DrawRowText(Dc* dc, const std::string& text, int row);

    Font m_font;
    int m_record = -1;
    RECT m_rect{};
    RECT m_firstRow{};
    RECT m_textArea{};
    std::string m_artist;
    std::string m_genreName;
    std::string m_url;
    int m_genre = 0;
    std::unique_ptr<CGenreTable> m_genres;
};
