#pragma once
// What the PC keeps for the tuner's presets (station names, texts and
// jacket pictures) and the regional station lists that come with the
// program. The three preset tables are shared by the bands: the AM table
// serves AM and MW, the second table SW and LW, the FM table FM; preset n of
// a band is entry n - 1 of its table, bounded by the tuner's count for that
// band. The tables live in the preset files of the program folder, which
// are rewritten whole whenever they change and when the database goes.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "model/station_files.h"

class CTunerUnit;
class CSystemUnit;

class CStationDatabase {
public:
    static constexpr int kAreaNone = 0xFFFF;
    static constexpr int kAreaCount = stationfile::kAreaNames;
    static constexpr int kFmPresets = 20;
    static constexpr int kAmPresets = 10;
    // A jacket picture could not be copied into the jacket folder.
    static constexpr int kErrJacketCopy = 57511;

    static constexpr char kFmPresetFile[] = "FM_Preset.INF";
    static constexpr char kAmPresetFile[] = "AM_Preset.INF";
    static constexpr char kAm2PresetFile[] = "AM2_Preset.INF";
    static constexpr char kFmListFile[] = "FM.INF";
    static constexpr char kAmListFile[] = "AM.INF";
    static constexpr char kAreaFile[] = "AREA.INF";
    // Left by the station pages in the program's temporary folder.
    static constexpr char kTempPage[] = "$temp.htm";

    // Loads the files; tuner (not owned) gives the preset counts.
    explicit CStationDatabase(CTunerUnit* tuner);
    virtual ~CStationDatabase();
    CStationDatabase(const CStationDatabase&) = delete;
    CStationDatabase& operator=(const CStationDatabase&) = delete;

    CTunerUnit* GetTuner() const { return m_tuner; }
    // The system unit that the reconciliation switches to the tuner; none
    // leaves the function as it is.
    void SetSystemUnit(CSystemUnit* unit) { m_systemUnit = unit; }

    void LoadFiles();
    // Rewrites the three preset files from the tables; false when one of
    // them was not written (the tables keep what they hold, so the next
    // write stores it).
    bool WritePresetFiles();
    // Reads every preset frequency from the tuner again, then reconciles.
    void SyncWithComponent();
    // Asks, preset by preset, which of the PC's and the tuner's differing
    // frequencies holds (the frequency-mismatch question).
    void ReconcilePresets();
    bool IsBusy() const { return m_busy; }

    // Per preset: band 0 FM, 1 AM, 2 LW, 3 MW, 4 SW; n from 1.
    int GetBandPresetCount(int band) const;
    int GetPresetFrequency(int n, int band) const;
    void GetPresetName(std::string& out, int n, int band) const;
    void GetStationText(std::string& out, int band, int n) const;
    // The station text of the preset the tuner is on.
    void GetCurrentStationName(std::string& out) const;
    void GetJacketSam(std::string& out, int band, int n) const;
    void GetJacketOrg(std::string& out, int band, int n) const;
    void SetPresetName(int n, int band, const std::string& name);
    void SetPresetText(int n, int band, const std::string& text);
    void SetPresetFrequency(int n, int band, int frequency);
    // Copies the picture into the jacket folder and keeps its path: 0 or
    // kErrJacketCopy.
    int SetJacketSamFromFile(const std::string& path, int band, int n);
    int SetJacketOrgFromFile(const std::string& path, int band, int n);
    // 1 for n = 0 (nothing done), else 0; the files are rewritten.
    int ClearJacketSam(int band, int n);
    int ClearJacketOrg(int band, int n);
    // Appends the AREA.INF records of the area, in file order; their number.
    int FindAreaStations(const std::string& area, std::vector<AreaStation>& out) const;

    // The station lists and areas.
    const std::vector<StationListEntry>& GetFmStations() const { return m_fm.stations; }
    const std::vector<StationListEntry>& GetAmStations() const { return m_am.stations; }
    const std::vector<StationEntry>& GetFmTexts() const { return m_fm.texts; }
    const std::vector<StationEntry>& GetAmTexts() const { return m_am.texts; }
    const std::vector<AreaStation>& GetAreaStations() const { return m_areaStations; }
    const std::string& GetAreaName(int index) const;
    const std::string& GetAllAreasText() const { return m_fm.allAreas; }
    const std::string& GetPresetArea() const { return m_presetArea; }
    int GetAreaIndex() const { return m_areaIndex; }
    void SetAreaIndex(int index) { m_areaIndex = index; }
    // Where the files were found.
    const std::filesystem::path& GetFolder() const { return m_folder; }

private:
    // The table entry of preset n of a band; nullptr when it has none.
    StationPreset* Preset(int band, int n);
    const StationPreset* Preset(int band, int n) const;
    // Presets each file holds: the larger count of the bands it serves.
    int AmFileCount() const;
    int SecondFileCount() const;
    bool HasSecondTable() const;
    // A preset file as loading left it: whether it may be written, and its
    // blocks beyond the presets the tuner has, kept as they were.
    struct PresetFile {
        bool writable = false;
        std::string unused;
    };
    enum { kFileFm, kFileAm, kFileSecond, kPresetFiles };
    void LoadPresetFile(const char* name, StationPreset* table, int count, bool fm,
                        PresetFile& file);
    std::string AreaLine() const;
    int SetJacketFromFile(const std::string& path, int band, int n, bool small);
    void WriteToTuner(int band, int n, int frequency);

    int m_areaIndex = kAreaNone;
    std::string m_presetArea;
    bool m_busy = false;
    std::array<PresetFile, kPresetFiles> m_presetFiles{};
    CTunerUnit* m_tuner;
    CSystemUnit* m_systemUnit = nullptr;
    std::vector<AreaStation> m_areaStations;
    std::array<StationPreset, kAmPresets> m_amTable;
    std::array<StationPreset, kAmPresets> m_secondTable;
    std::array<StationPreset, kFmPresets> m_fmTable;
    std::array<int, 7> m_counts{};  // by band code
    stationfile::StationList m_am;
    stationfile::StationList m_fm;
    std::filesystem::path m_folder;
};
