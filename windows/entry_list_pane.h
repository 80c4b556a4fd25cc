#pragma once
// What the display panel's two entry lists share (the program list of a File
// Media folder and the disc list of a changer's slots or of the top-level
// File Media entries): 32-pixel rows with a number, a jacket thumbnail and
// one or two title lines; click, Ctrl and Shift selection; the in-place
// title editor with its Tab walk and pasted lines; drags into a folder or
// onto the ERASE button; the erase checks; double clicks that make an entry
// current. Each list says where it differs.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QPointer>

#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "ui/list_pane.h"
#include "ui/title_editor_host.h"

class CAudioFileDeck;
class CComponent;
class CItemPane;
class CTitleEdit;
class Dc;

class CEntryListPane : public CListPane {
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kLineHeight = 16;
    static constexpr COLORREF kScrollColour = 0xAC847C;
    static constexpr COLORREF kDropLine = 0x4080FF;
    static constexpr UINT kEditorId = 667;
    static constexpr int kEditLimit = 100;
    // A pasted line of this many bytes or more is refused.
    static constexpr std::size_t kPasteLimit = 256;
    static constexpr DWORD kSelected = 0x800;
    static constexpr UINT kNoPicture = 918;
    static constexpr UINT kFolderPicture = 919;
    // The thumbnail box of a picture cell, and the shadow under it.
    static constexpr RECT kPictureBox{3, 2, 27, 26};
    static constexpr RECT kPictureShadow{4, 3, 29, 28};

    // Drop zones of a drag.
    static constexpr int kZoneSourcePanel = 256;
    static constexpr int kZoneTransport = 1024;
    // Row states (rows of ListRowColours).
    static constexpr int kStateNormal = 0;
    static constexpr int kStatePlaying = 1;
    static constexpr int kStateRecording = 2;
    static constexpr int kStateSelected = 3;
    static constexpr int kStateMarked = 4;

    // What a drag ended with.
    struct DropOutcome {
        int zone = 0;
        int result = 0;
        CComponent* target = nullptr;
        POINT point{};
    };

    CEntryListPane(int kind, Wnd* owner, int flags);
    ~CEntryListPane() override;

    // The row list's and component pane's operations.
    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void BeginDraw() override;
    void Draw(Dc* dc) override;

    // The list pane's operations.
    void Create() override;
    void SetNameModeBoth() override;
    void SetNameModeSecond() override;
    void SetNameModeFirst() override;
    RECT* GetDefaultListRect(RECT* out) override;
    int SetListRect(int left, int top, int right, int bottom) override;
    void AppendReading(const std::string& text) override;
    void SetSelection(int row, int mode) override;
    void Rebind(int disc, BOOL redraw) override;
    void NotifySelectionChanged() override;
    void DrawDropLineAt(int x, int y, BOOL show) override;
    BOOL IsEditing() override;
    void PasteFollowingTitles(const std::vector<std::string>& lines) override;
    void EndTitleEdit(BOOL stay, BOOL backward) override;
    void CancelTitleEdit() override;
    void ResetSelection() override;
    void OpenTitleEditor(int row, int line, BOOL editable) override;
    int OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void StartDrag(UINT flags, int x, int y) override;

    // The entry lists' own operations.
    virtual int RowWordToIcon(DWORD word) const;
    virtual void ClickSelect(int row);
    virtual void ToggleOnRelease(int row);
    // The first and second title of a row as the list shows them.
    virtual void GetRowTitles(int row, std::string* first, std::string* second);
    virtual void UpdateRowCount() = 0;
    // One zero word per row; nothing selected.
    virtual void ResetRows();
    // The row's thumbnail, fitted into the picture box; false without one.
    virtual bool GetRowPicture(int row, QImage* out);
    // Title `line` (0 first, 1 second) of a row's entry.
    virtual void GetTitleText(int line, int row, std::string* out);
    virtual void GetTitleForEdit(int row, int line, std::string* out);
    // Writes both titles of a row's entry; the component's result.
    virtual int SetRowTitles(int row, const std::string& first, const std::string& second);
    virtual void DrawSecondTitle(Dc* dc, const RECT& line, const std::string& text);

    // Erase of the selected entries from the ERASE button (code 17) or the
    // registration cancel button (18); the checks refuse before any dialog.
    int EraseSelected(int code);
    // A drop of the selected entries on row `dropRow` of the source list.
    void DropOnEntry(int dropRow, CComponent* target);

    // The database record of a File Media row's entry; -1 none.
    int GetRowRecord(int row);
    DWORD GetRowWord(int row) const;
    BOOL IsRowSelected(int row) const { return (GetRowWord(row) & kSelected) != 0; }
    void RedrawRow(int row);
    void GetTitleCell(const RECT& row, RECT* out) const;
    void GetTitleEditRect(int row, int line, RECT* out) const;

    int GetNameMode() const { return m_nameMode; }
    int GetRowCount() const { return m_rowCount; }
    int GetSelectedCount() const { return m_selectedCount; }
    int GetAnchorRow() const { return m_anchorRow; }
    // A row put before the user: it becomes the anchor and is scrolled into
    // view.
    void MakeRowCurrent(int row);
    int GetEditedRow() const { return m_editedRow; }
    int GetEditedLine() const { return m_editedLine; }
    int GetDropRow() const { return m_dropRow; }
    BOOL IsEditingAllowed() const { return m_editor.IsBarred() ? FALSE : TRUE; }
    BOOL IsReadingPending() const { return m_editor.IsReadingPending() ? TRUE : FALSE; }
    const std::string& GetPendingSecondTitle() const { return m_editor.GetReadingText(); }
    CTitleEdit* GetEditor() const { return m_editor.data(); }

protected:
    // Where the two lists differ.
    virtual BOOL TakesNameMode() const { return TRUE; }
    // Whether a title press on the row may open an editor at all.
    virtual BOOL CanEditRowTitle(int row) { return row > 0 ? TRUE : FALSE; }
    // Whether a press outside the title starts a drag.
    virtual BOOL DragsOnPress() const { return TRUE; }
    // The checks before an editor opens on the row (the undo question).
    virtual BOOL ConfirmEditorOpen(int row) { return row > 0 ? TRUE : FALSE; }
    // The next or previous row is opened in every mode, not by title line.
    virtual BOOL WalksByRow() const { return m_nameMode != kNameBoth; }
    virtual BOOL DrawsDropLine() const { return TRUE; }
    // How much narrower than the list a dragged row's band is.
    virtual int DragBandInset() const { return 0; }
    virtual COLORREF ScrollColour() const { return kScrollColour; }
    virtual BOOL NotifiesInLibrary() const { return FALSE; }
    // The music files' rows keep one title, shown on every line.
    virtual BOOL ShowsFileTitles() const { return IsFiles(); }
    // The slot entry the MD checks read when a title is committed.
    virtual int SlotEntryForCommit(int row);

    // What the devices answer; a test may answer instead.
    virtual int GetRegistrationState();
    virtual BOOL HasPendingUndo();
    // Runs the modal drag from (x, y) over `band`; FALSE when none ran.
    virtual BOOL TrackDrag(const RECT& band, UINT flags, int x, int y, DropOutcome* out);

    static int ShowMessage(UINT id, UINT type);
    int ShowComponentError(int code);
    static bool IsCtrlDown();
    static bool IsShiftDown();

    CAudioFileDeck* Files() const;
    // The count's part the panes share: the tuner keeps its count, no
    // component counts none, the file deck the chosen album's entries.
    // FALSE where the component's slots are for the pane to count.
    BOOL CountRowsOfSource();
    CItemPane* SourceList() const;
    int Side() const;
    BOOL IsFiles() const { return m_kind == kKindFiles ? TRUE : FALSE; }
    // The editor may write the row's titles (the MD slot entry).
    BOOL MayRetitle(int row);
    BOOL IsPlaceholderTitle(int row);
    int DefaultTop() const;
    void SetNameMode(int mode);
    void ApplyNameMode(int mode);
    // Refresh, reset and repaint as most hints ask.
    void Reload(BOOL recount);
    void SetItemCountAndPaint(BOOL redraw);
    // The hints both lists take alike (7, 24, 30, 100); FALSE for others.
    BOOL OnCommonHint(const CUpdateHint& hint);
    void DiscardEditor();
    void PlaceEditor();
    void SetRowWord(int row, DWORD word);
    void SetSelectedBit(int row, BOOL on);
    void ExtendSelection(int row);
    void SelectRange(int from, int to);
    int WriteEntryTitle(int row, const std::string& text);
    int WriteEditedTitle(int row, int line, const std::string& text);
    int WritePastedTitle(int row, const std::string& text);
    void WalkEditor(int row, int line, BOOL backward);
    void OnDrop(const DropOutcome& drop);
    int NthChildItem(int n);
    void DrawDropLineRow(int row, COLORREF colour);
    void DrawNumberCell(Dc* dc, int row, const RECT& rect, const ListRowColour& c);
    void DrawTitleCell(Dc* dc, int row, const RECT& rect, const ListRowColour& c);
    void DrawPictureCell(Dc* dc, int row, const RECT& rect, const ListRowColour& c);
    void DrawPicture(Dc* dc, int row, const RECT& cell);
    // A picture file's thumbnail, read once while the file stays the same.
    const QImage* Thumbnail(const std::string& path);
    static void Blit(Dc* dc, const QImage& image, int x, int y);

    int m_anchorRow = 0;
    int m_nameMode = kNameFirst;
    int m_rowCount = 0;
    CTitleEditorHost m_editor;
    int m_editedRow = 0;
    int m_editedLine = -1;
    int m_selectedCount = 0;
    Font m_font;
    RECT m_numberCell{0, 1, 25, 32};
    RECT m_titleOffsets{26, 1, 58, 32};
    std::vector<DWORD> m_rowWords;
    int m_pressRow = 0;
    int m_dropRow = -1;

private:
    struct Thumb {
        std::filesystem::file_time_type stamp;
        std::uintmax_t size = 0;
        QImage image;
    };
    std::unordered_map<std::string, Thumb> m_thumbs;
    QImage m_noPicture;
    QImage m_folderPicture;
    bool m_picturesLoaded = false;
};
