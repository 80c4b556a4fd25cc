#pragma once
// The Options dialog: three self-drawn tabs choosing the inputs that carry
// the PC CD drive's and the music-file deck's sound, the web search service
// and the six user genres. Everything is stored only from its OK button.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/font.h"
#include "ui/drop_down_edit3.h"
#include "ui/skin_part.h"
#include "ui/skinned_dialog.h"

class CGenreTable;
class CUpdateSink;

// One candidate input of the PC Input tab.
struct OptionListEntry {
    int inputCode = 0;
    int labelFunction = 0;  // the function whose display name labels it
    std::string name;
    int selected = 0;
};

// The web search services, by their stored number.
const std::vector<std::string>& SearchEngineNames();

// What the dialog reads and changes of the system unit.
class COptionsUnit {
public:
    virtual ~COptionsUnit() = default;
    virtual DWORD GetFlags() const = 0;
    virtual int GetConfiguration() const = 0;
    virtual int GetInputCode(int function) const = 0;
    virtual int SetInputCode(int function, int input) = 0;
    virtual int GetFunctionName(int function, std::string& text) const = 0;
    // The function the program has now.
    virtual int GetCurrentFunction() const = 0;
    virtual int SelectFunction(int function) = 0;
};

class COptionsDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 907;
    static constexpr UINT kOkButtonId = 1092;
    static constexpr int kTabCount = 3;
    static constexpr int kMaxEntries = 5;
    static constexpr int kGenreCount = 6;

    COptionsDlg();
    ~COptionsDlg() override;

    // Not owned; nullptr for each goes back to the application's.
    static void SetForTest(COptionsUnit* unit, CGenreTable* genres, CUpdateSink* document);

    int GetCurrentTab() const { return m_currentTab; }
    int GetSearchEngine() const { return m_searchEngine; }
    int GetEntryCount() const { return m_entryCount; }
    const OptionListEntry& GetAudioFileEntry(int i) const { return m_audioEntries[Index(i)]; }
    const OptionListEntry& GetPcCdEntry(int i) const { return m_pcCdEntries[Index(i)]; }
    CSkinPart& GetEngineMark(int i) { return m_engineMarks[Index(i)]; }
    CSkinPart& GetAudioFileMark(int i) { return m_audioMarks[Index(i)]; }
    CSkinPart& GetPcCdMark(int i) { return m_pcCdMarks[Index(i)]; }
    CDropDownEdit3& GetGenreField(int n) { return m_genreFields[Index(n)]; }
    void OnOkButton();

protected:
    bool OnInitDialog() override;
    // The template has no IDOK button: Enter does nothing.
    void OnOK() override {}
    void OnDestroy() override;
    BOOL PaintBackground(Dc* dc) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    void CreateControls();
    void LoadEntries();
    void DrawColumn(Dc* dc, const char* title, POINT at, std::array<CSkinPart, kMaxEntries>& marks,
                    const std::array<OptionListEntry, kMaxEntries>& entries);
    void ShowGenreFields(bool show);
    // A press on column's mark i: ticks it alone, or unticks it.
    void ToggleMark(Dc* dc, std::array<CSkinPart, kMaxEntries>& marks,
                    std::array<OptionListEntry, kMaxEntries>& entries, int i);
    void StoreInput(DWORD flag, int function,
                    const std::array<OptionListEntry, kMaxEntries>& entries);

    int m_currentTab = 0;
    int m_searchEngine = 0;
    int m_genreFocus = 0;
    std::array<Bitmap, kTabCount> m_tabPages;
    BitmapButton m_okButton;
    BitmapButton m_cancelButton;
    std::array<CSkinPart, kTabCount> m_engineMarks;
    std::array<CSkinPart, kMaxEntries> m_audioMarks;
    std::array<CSkinPart, kMaxEntries> m_pcCdMarks;
    std::array<CDropDownEdit3, kGenreCount> m_genreFields;
    Font m_textFont;
    CGenreTable* m_genres = nullptr;
    std::array<OptionListEntry, kMaxEntries> m_audioEntries;
    std::array<OptionListEntry, kMaxEntries> m_pcCdEntries;
    int m_entryCount = 0;
    std::unique_ptr<COptionsUnit> m_documentUnit;
    COptionsUnit* m_unit = nullptr;
    CUpdateSink* m_document = nullptr;
};
