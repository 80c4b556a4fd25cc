#pragma once
// The modeless window that runs a disc database search and lists its
// results: one row per matching disc, album, track or music file, with an
// icon for its medium and the artist, genre, disc and track names. Rows sort
// by any column; a click on a row tells the component windows which record
// was chosen (hint 20, 101). Dragged by its body, resized from its corner,
// closed with its own button; its place and column widths are kept in the
// profile ("DBRESULT").
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/search_sources.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/list_view.h"
#include "ui/skin_part.h"
#include "ui/skinned_dialog.h"

struct DiscRecord;

// The row comparison of the result window's sort: the texts of column k of
// both rows (read once per row before the sort), byte by byte, ascending
// while that column's direction is 1.
int CompareSearchResultRows(LPARAM a, LPARAM b, LPARAM column);

class CSearchResultDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 841;
    static constexpr UINT kListId = 1077;
    static constexpr int kNoGenre = 0xFFFF;
    static constexpr int kColumns = 5;
    // Search flags by item.
    static constexpr int kArtistFlags = 0x110;
    static constexpr int kDiscFlags = 0x101;
    static constexpr int kFileTrackFlags = 0x108;
    static constexpr int kTrackFlags = 0x102;
    static constexpr int kAllFlags = 0x11B;
    // Hint of a chosen row.
    static constexpr int kHintChosen = 101;
    // Where the counts of each database go (media codes): [0] is the total.
    static constexpr int kCountSlots = 7;

    CSearchResultDlg(Wnd* parent, int media, int item, const std::string& keyword);
    ~CSearchResultDlg() override;

    // Created from its template without a parent, then shown.
    bool Open();
    BOOL IsOpen() const { return GetSafeHwnd() != nullptr; }
    void FillResults(int media, int item, const std::string& keyword);

    // The genre the keyword names (case ignored), or kNoGenre.
    int GenreIdOfName(const std::string& keyword) const;
    int GetMedia() const { return m_media; }
    int GetItem() const { return m_item; }
    int GetSearchFlags() const { return m_flags; }
    int GetGenreId() const { return m_genreId; }
    const std::array<int, kCountSlots>& GetTextCounts() const { return m_textCounts; }
    const std::array<int, kCountSlots>& GetGenreCounts() const { return m_genreCounts; }
    ListView& GetList() { return m_list; }
    // Per result, in the order of filling: its record and its media code.
    const std::vector<int>& GetResultRecords() const { return m_resultRecords; }
    const std::vector<int>& GetResultMedia() const { return m_resultMedia; }
    RECT GetCloseButtonRect() const { return m_close.GetRect(); }

    // The placement as stored, or its defaults, with the minimums applied:
    // the client rectangle on the screen and the five column widths.
    struct Placement {
        RECT rect;
        std::array<int, kColumns> widths;
    };
    static Placement LoadPlacement();
    void SavePlacement();
    // The sort direction of each column, shared by every result window.
    static std::array<int, kColumns>& Directions();

protected:
    bool OnInitDialog() override;
    BOOL PaintBackground(Dc* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetConditions(int media, int item, const std::string& keyword);
    void ChooseCurrentDatabase();
    void RunQuery();
    void SearchDatabase(int position, CDiscDatabase* db);
    void FillTextRows();
    void FillGenreRows();
    // The databases of an ALL search in their order, with their count slots.
    std::vector<std::pair<int, CDiscDatabase*>> AllOrder() const;
    void FillRows(bool genre, int firstNumber);
    void AddRow(int number, CDiscDatabase* db, const DiscRecord& rec);
    // The name of a genre id, empty when it names none.
    const std::string& GenreName(int id);
    void OnClickRow();
    void OnColumnClick(int column);
    void Layout(int cx, int cy);
    void Close();
    void BuildImages();

    CSearchSources m_sources;
    ListView m_list;
    CSkinPart m_close;
    RECT m_gripPicture{};
    RECT m_grip{};
    Bitmap m_gripBitmap;
    Bitmap m_images;
    int m_media;
    int m_item;
    int m_flags = 0;
    int m_genreId = 0;
    std::string m_keyword;
    BOOL m_listReady = FALSE;
    std::array<int, kCountSlots> m_textCounts{};
    std::array<int, kCountSlots> m_genreCounts{};
    // The record indexes each search found, by count slot.
    std::array<std::vector<std::int32_t>, kCountSlots> m_textHits;
    std::array<std::vector<std::int32_t>, kCountSlots> m_genreHits;
    std::map<int, std::string> m_genreNames;
    std::array<int, kColumns> m_widths{};
    CDiscDatabase* m_current = nullptr;
    std::vector<int> m_resultRecords;
    std::vector<int> m_resultMedia;
    bool m_layingOut = false;
};
