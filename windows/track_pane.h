#pragma once
// The Disc Library's track list: the track records of one disc of a disc
// database, with number, title lines by the name mode, the MD record mode
// and the stored length. It reads the database on every row it draws and
// keeps only the record indexes and its own selection words; nothing is
// edited, played or dragged here.
#include <string>
#include <vector>

#include "ui/track_list_pane.h"
#include "windows/media_binding.h"

class CTrackPane : public CTrackListPane, public CMediaBinding {
public:
    // Row states (rows of ListRowColours).
    static constexpr int kStateLibrary = 12;
    static constexpr int kStateLibrarySelected = 13;
    static constexpr int kNoteBitmap = 5;

    CTrackPane(int kind, Wnd* owner, int flags, int mediaKind);
    ~CTrackPane() override;

    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void Draw(Dc* dc) override;
    // The base's steps, with the selection counted from this pane's words.
    void Create() override;
    int SetKind(int kind) override;
    void Rebind(int disc, BOOL redraw) override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void NotifySelectionChanged() override {}
    void EndTitleEdit(BOOL finish, BOOL backward) override;
    void OnLButtonDblClk(UINT, int, int) override {}
    void StartDrag(UINT, int, int) override {}
    void ToggleOnRelease(int row) override;
    int TrackWordToIcon(int word) const override;
    RECT* GetTitleRect(RECT* out, const RECT* row) const override;
    void DrawStateIcon(Dc* dc, RECT rect, int state) override;
    int GetTrackWord(int track) override;
    void SetTrackWord(int track, int word) override;
    void GetTitlesByNameMode(int row, std::string* first, std::string* second) override;
    int GetTrackLength(int row) override;
    // The rows are the disc's track records: the count read anew.
    void RebindComponent() override { UpdateRowCount(); }
    void BeginTitleEdit(RECT, int, int, int) override {}
    void GetEditedRowTitle(int which, std::string* out) override;
    void GetTitleForEdit(int row, int line, std::string* out) override;
    void DrawSecondTitle(Dc* dc, RECT rect, const std::string& text, int editedLine) override;
    BOOL HasModeColumn() const override;
    void GetModeText(std::string* out, int row) override;
    void FormatNumber(int row, std::string* out) const override;
    void InitNameMode() override;

    // Re-reads the disc's track records; the track count. A disc record
    // below 0 leaves the rows as they are.
    int UpdateRowCount();
    // Writes line 0 as the first title and line 1 as the second.
    int SetEntryTitle(int row, int line, const std::string& text);
    // Only while the panel shows the track list.
    void DrawPane(Dc* dc);

    int GetDiscRecord() const { return m_discRecord; }
    void SetDiscRecord(int record) { m_discRecord = record; }
    const std::vector<int>& GetTrackRecords() const { return m_trackRecords; }

protected:
    // No disc of a device is edited here.
    BOOL IsDiscEditable() override { return TRUE; }
    int GetRegistrationState() override { return 0; }

private:
    BOOL IsCdOrMd() const;
    void CountSelected();
    // The panel shows this list (or there is no panel to ask).
    BOOL IsShown() const;

    int m_discRecord = -1;
    std::vector<int> m_trackRecords;
    std::vector<int> m_trackWords;
};
