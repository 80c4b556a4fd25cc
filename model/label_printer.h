#pragma once
// Hands a disc's titles to an outside label-printing program and starts it,
// and exports a disc's track list as CSV. The chosen program kind lives in
// the profile ("PrintApp", "SelectApp"); the programs' locations come from
// the registry, read once at creation.
#include <filesystem>
#include <string>
#include <vector>

class CDiscDatabase;

// What printing asks of the windows: its boxes, starting a program and the
// save dialog of the export. The application installs one; without it a box
// goes to the log, no program starts and the dialog is cancelled.
class ILabelPrinterUi {
public:
    virtual ~ILabelPrinterUi() = default;
    // A box with the stop icon; text is code-page bytes.
    virtual void ShowStop(const std::string& text) = 0;
    // program is run directly with args as separate arguments, not waited for.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // The save dialog of the export ("temp.csv", "*.csv"); false on Cancel.
    virtual bool AskCsvPath(std::string& path) = 0;
};

// Not owned; nullptr restores the headless behaviour.
void SetLabelPrinterUi(ILabelPrinterUi* ui);

class CLabelPrinter {
public:
    // Program kinds.
    static constexpr int kGlintmark = 3;
    static constexpr int kStickerAtelier = 5;
    static constexpr int kAOne = 6;
    static constexpr int kHisago = 7;
    // The name display mode that asks for titles A.
    static constexpr int kNameModeA = 0x80000;

    // Reads the locations and the chosen kind, which stays only when that
    // program is installed; otherwise the highest installed kind, or 3.
    CLabelPrinter();
    virtual ~CLabelPrinter();  // writes the chosen kind back
    CLabelPrinter(const CLabelPrinter&) = delete;
    CLabelPrinter& operator=(const CLabelPrinter&) = delete;

    int GetSelectedApp() const { return m_kind; }
    void SetSelectedApp(int kind) { m_kind = kind; }
    // Installed: the kind's program file exists.
    virtual bool IsAppInstalled(int kind) const;
    // The kind's program file; empty for a kind without one.
    std::string GetAppPath(int kind) const;

    void PrintLabel(CDiscDatabase* database, int nameMode, int unused, int disc);
    void ExportCsv(CDiscDatabase* database, int nameMode, int unused, int disc);

    // 1, or 0 when the file cannot be created.
    int WriteTitleFile();
    int WriteCsvFile(const std::string& path);
    // Starts the chosen program on the file written; false when it cannot.
    bool LaunchLabelMaker();

    const std::filesystem::path& GetTitleFilePath() const { return m_titleFile; }
    std::filesystem::path GetCsvFilePath() const { return m_programFolder / "MD_Info.csv"; }
    // The program and arguments the chosen kind is started with.
    std::vector<std::string> GetCommand() const;

private:
    void Prepare(CDiscDatabase* database, int nameMode, int disc);
    std::string DiscTitle() const;
    std::string TrackTitle(int track) const;
    int TrackCount() const;

    CDiscDatabase* m_database = nullptr;
    std::string m_paths[4];  // the programs of kinds 3, 5, 6 and 7
    std::string m_templateFolder;
    std::filesystem::path m_titleFile;
    std::filesystem::path m_jacketFolder;
    std::filesystem::path m_programFolder;
    std::filesystem::path m_jacketPath;  // empty when the disc has no picture
    int m_nameMode = 0;
    int m_disc = -1;
    int m_kind = kGlintmark;
};
