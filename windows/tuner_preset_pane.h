#pragma once
// The preset list of a tuner window: one row per preset memory of the
// tuner's current band with its state icon, number, station name and
// frequency. A press on the number or the frequency tunes the tuner to that
// preset; on the name it opens the in-place name editor, whose keys walk
// the band's names; a drag onto the dubbing window's MD side registers the
// tuner as the recording source. Rows are never selected: the current
// preset shows in the playing colours, the edited row in the selected ones.
#include <memory>
#include <string>
#include <vector>

#include "ui/skin_part.h"
#include "ui/track_list_pane.h"

class CStationDatabase;
class CTunerUnit;

class CTunerPresetPane : public CTrackListPane {
public:
    // Icon-sheet cells: a stored preset, an empty or edited one.
    static constexpr int kIconCell = 45;
    static constexpr int kEmptyIconCell = 46;
    static constexpr UINT kNameEditorId = 1000;
    static constexpr int kNameLimit = 255;
    static constexpr UINT kTextTooLong = 61332;
    static constexpr UINT kTextNoDisc = 61331;
    static constexpr UINT kTextRecording = 61335;
    // The tuning mode of a status (bits 5-6 of its flags) that recalls presets.
    static constexpr int kPresetMode = 2;
    static constexpr int kFunctionTuner = 2;

    CTunerPresetPane(int kind, Wnd* owner, int flags);
    ~CTunerPresetPane() override;

    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    // Without a tuner nothing is created. The row list is made once; later
    // calls keep it (and its scroll position) and take the new count.
    void Create() override;
    // 23 creates again and draws, 22 draws.
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    // Redraws the row only: presets are never selected.
    void SetSelection(int row, int flag) override;
    void PasteFollowingTitles(const std::vector<std::string>& lines) override;
    // Stores the name; stay closes, else the name of the next (backwards:
    // the previous) preset is opened, and after the band's last one the
    // editor closes.
    void EndTitleEdit(BOOL stay, BOOL backwards) override;
    // Esc: the editor goes without storing, and its row is drawn again
    // without the editing colours.
    void CancelTitleEdit() override;
    void ResetSelection() override;
    void OpenTitleEditor(int row, int line, BOOL editable) override;
    int OnLButtonUp(UINT flags, int x, int y) override;
    void StartDrag(UINT flags, int x, int y) override;
    // The end of a drag: onto the dubbing window's MD side it registers the
    // tuner as the recording source.
    void DropOnTarget(const DropOutcome& drop);

    // Preset count and item count from the tuner's current band.
    void UpdateRowCount();
    CTunerUnit* GetTuner() const { return m_tuner; }
    int GetPresetCount() const { return m_presetCount; }
    int GetAreaCode() const { return m_areaCode; }
    // The frequency column's text of a stored frequency (FM in 10 kHz, the
    // other bands in kHz); the area code decides FM's decimals.
    static std::string FrequencyText(int band, int frequency, int areaCode);

    // The columns of a row rectangle: icon and number, frequency.
    RECT GetNumberArea(const RECT& row) const;
    RECT GetFrequencyRect(const RECT& row) const;

private:
    int Band() const;
    CStationDatabase* Stations() const;
    void TuneTo(int row);
    void DrawRowFrame(Dc* dc, const RECT& rect, int row, int state);
    void DrawNumber(Dc* dc, const RECT& rect, int row, int state, int word);
    void DrawName(Dc* dc, const RECT& rect, int row, int state);
    void DrawFrequency(Dc* dc, const RECT& rect, int row, int state);
    // Stores a name and rewrites the preset files; false when a file was
    // not written (the name stays in the table for the next write).
    bool StoreName(int row, const std::string& name);
    // The database-failure box of a write that did not reach the files.
    static void ShowNotWritten();
    // Stores a preset's name, with the tuner's frequency when the PC has none.
    void KeepName(CStationDatabase& stations, int preset, int band, const std::string& name);

    int m_presetCount = 0;
    int m_editedBand = 0;  // the band the name editor was opened on
    std::unique_ptr<CSkinPart> m_firstIcon;
    std::unique_ptr<CSkinPart> m_secondIcon;
    int m_areaCode = 7;
    bool m_created = false;
    // Expires with the pane: a hint, a box or a drag that pumps may delete it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
