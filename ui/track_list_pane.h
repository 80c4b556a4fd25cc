#pragma once
// The track list of a disc in a component window: one row per track with a
// state icon, the number, one or two title lines, a mode box for MD and
// music files and the length. It shows the marks and the selection of the
// component's track words, animates the icon of the playing, recording or
// registered track, and hosts the in-place title editor, mouse selection,
// double-click play and the drags that reorder, register, move or erase
// tracks.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/gui/font.h"
#include "ui/list_pane.h"
#include "ui/title_editor_host.h"

class CComponent;
class CDiscDatabase;
class CFrameAnimation;
class CRecRegistration;
class CSkinBitmap;
class CTitleEdit;
class Dc;

class CTrackListPane : public CListPane {
public:
    // Row states.
    static constexpr int kStateNormal = 0;
    static constexpr int kStatePlaying = 1;
    static constexpr int kStateRecording = 2;
    static constexpr int kStateSelected = 3;
    static constexpr int kStateMarked = 4;
    static constexpr int kStateCount = 5;

    // The first rows of the lists' table: A the icon, number and time
    // columns and the lines, C the title column.
    using RowColours = ListRowColour;
    static constexpr const ListRowColour* kRowColours = ListRowColours;

    static constexpr int kRowHeight = 16;
    static constexpr int kBothRowHeight = 32;
    static constexpr int kModeWidth = 31;
    static constexpr int kTimeWidth = 43;
    static constexpr COLORREF kScrollColour = 0xAC847C;
    static constexpr COLORREF kLibraryScrollColour = 0x8F878A;
    static constexpr COLORREF kMissingText = 0xB47E7A;
    static constexpr COLORREF kDropLine = 0x4080FF;
    static constexpr int kAnimationMs = 500;
    static constexpr UINT kEditorId = 667;
    static constexpr int kEditLimit = 100;
    static constexpr int kPasteLimit = 255;
    static constexpr UINT_PTR kNoTimer = 0xFFFF;

    // Drop zones of the owner window.
    static constexpr int kZoneCaption = 513;
    static constexpr int kZoneTrackList = 514;
    static constexpr int kZoneSourcePanel = 256;
    static constexpr int kZoneTransport = 1024;

    // What a drag ended with.
    struct DropOutcome {
        int zone = 0;
        int result = 0;
        CComponent* target = nullptr;
        POINT point{};
    };

    CTrackListPane(int kind, Wnd* owner, int flags);
    ~CTrackListPane() override;

    // The row list's operations.
    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void BeginDraw() override;
    // The component pane's drawing.
    void Draw(Dc* dc) override;

    // The list pane's operations.
    void Create() override;
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void OnPlayStateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void SetNameModeBoth() override;
    void SetNameModeSecond() override;
    void SetNameModeFirst() override;
    RECT* GetDefaultListRect(RECT* out) override;
    BOOL IsOwnerHidden() override;
    int SetListRect(int left, int top, int right, int bottom) override;
    int SetKind(int kind) override;
    void AppendReading(const std::string& text) override;
    void SetSelection(int track, int mode) override;
    void Rebind(int disc, BOOL redraw) override;
    void NotifySelectionChanged() override;
    void DrawDropLineAt(int x, int y, BOOL show) override;
    BOOL IsEditing() override;
    void CycleNameMode() override;
    void PasteFollowingTitles(const std::vector<std::string>& lines) override;
    void EndTitleEdit(BOOL finish, BOOL backward) override;
    void CancelTitleEdit() override;
    void ResetSelection() override;
    void OpenTitleEditor(int row, int line, BOOL editable) override;
    int OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void StartDrag(UINT flags, int x, int y) override;
    int SetTrackTitle(int which, int track, const std::string& text, int disc) override;

    // The track list's own operations.
    virtual int PlayTrackAt(UINT flags, int x, int y);
    virtual void SelectOnPress(int row);
    virtual void ToggleOnRelease(int row);
    virtual int TrackWordToIcon(int word) const;
    virtual RECT* GetTitleRect(RECT* out, const RECT* row) const;
    virtual void DrawStateIcon(Dc* dc, RECT rect, int state);
    virtual int GetTrackWord(int track);
    virtual void SetTrackWord(int track, int word);
    virtual void GetTitlesByNameMode(int row, std::string* first, std::string* second);
    virtual int GetTrackLength(int row);
    virtual void RebindComponent();
    virtual void BeginTitleEdit(RECT title, int row, int x, int y);
    virtual void GetEditedRowTitle(int which, std::string* out);
    virtual void GetTitleForEdit(int row, int line, std::string* out);
    virtual void DrawSecondTitle(Dc* dc, RECT rect, const std::string& text, int editedLine);
    virtual BOOL HasModeColumn() const;
    virtual void GetModeText(std::string* out, int row);
    virtual void FormatNumber(int row, std::string* out) const;
    virtual void InitNameMode();

    void RedrawRow(int row);
    void GetIconRect(RECT* out, const RECT* row) const;
    void GetNumberRect(RECT* out, const RECT* row) const;
    void GetTimeRect(RECT* out, const RECT* row) const;
    void GetModeRect(RECT* out, const RECT* row) const;
    void GetRowIconRect(int row, RECT* out) const;
    void GetRowTitleRect(int row, RECT* out) const;
    void GetRowTimeRect(int row, RECT* out) const;

    void ClickSelect(int row);
    void ExtendSelection(int row);
    void SetRangeSelection(int from, int to, BOOL select);
    void UpdateSelectedCount();
    BOOL IsOnSecondLine(int y, int titleTop) const;
    void GetTitleEditRect(int row, RECT* out) const;
    int HitTestPoint(int x, int y) const;
    void FillTitlesFromDatabase(CDiscDatabase* db, int discRecord);
    void DrawDropLine(int x, int y, BOOL show);
    // The drop actions after a drag; public so that a drag that ends
    // elsewhere can hand its outcome on.
    void OnDrop(int draggedRow, const DropOutcome& drop);
    // True when the target took the tracks.
    bool RegisterDrop(CComponent* source, CComponent* target, int disc, int targetUnit);
    int MoveSelectedToAlbum(CComponent* same, int targetItem);
    int CheckSelectedForDubbing(int disc);
    // The reorder target of a drop on row `target` at pane offset y.
    int AdjustReorderTarget(int dragged, int target, int y) const;

    void StartRowAnimation(int row, int word);
    void StopRowAnimation();

    int GetNameMode() const { return m_nameMode; }
    int GetTrackCount() const { return m_trackCount; }
    int GetSelectedCount() const { return m_selectedCount; }
    int GetAnchorRow() const { return m_anchorRow; }
    int GetEditedRow() const { return m_editedRow; }
    int GetEditedLine() const { return m_editedLine; }
    int GetDropRow() const { return m_dropRow; }
    int GetAnimatedRow() const { return m_animatedRow; }
    int GetAnimationSlot() const { return m_animationSlot; }
    BOOL IsEditingAllowed() const { return m_editor.IsBarred() ? FALSE : TRUE; }
    BOOL IsReadingPending() const { return m_editor.IsReadingPending() ? TRUE : FALSE; }
    const std::string& GetReadingText() const { return m_editor.GetReadingText(); }
    CTitleEdit* GetEditor() const { return m_editor.data(); }
    CFrameAnimation* GetAnimation() const { return m_animation.get(); }
    // The animation's strip for a word; 0 none.
    static int AnimationStripFor(int word);

protected:
    // What the devices answer. The MD deck's editing state, its undo and
    // its title write that keeps a registration in step, the PC drive's
    // data-track flags and the registration's own operations are reached
    // here, so that a derived pane (or a test) can answer them.
    virtual BOOL IsDiscEditable();
    virtual BOOL HasPendingUndo();
    virtual int WriteTitleWithRegistration(int which, int track, const std::string& text, int disc);
    virtual int MoveMdTrack(int from, int to);
    virtual int GetTrackRecordMode(int row);
    virtual int GetPcCdTrackFlag(int row);
    virtual int GetRegistrationState();
    virtual int RegisterTracks(CComponent* source, int disc, int targetUnit);
    virtual int PrepareRecording(int targetUnit, const std::string& title);
    virtual int EndRegistration();
    // The document's registration controller; nullptr without one.
    CRecRegistration* Registration();
    // Runs the modal drag from (x, y) over the band `rect`; FALSE when no
    // drag could be tracked.
    virtual BOOL TrackDrag(const RECT& rect, UINT flags, int x, int y, DropOutcome* out);

    // A write error as the component's text; the box's answer.
    int ShowComponentError(CComponent* component, int code);
    static int ShowMessage(UINT id, UINT type);

    // What the tuner's preset pane draws and edits its rows with.
    int RowHeight() const { return m_nameMode == kNameBoth ? kBothRowHeight : kRowHeight; }
    void DiscardEditor();

    int m_anchorRow = 0;
    int m_nameMode = 0;
    int m_trackCount = 0;
    CTitleEditorHost m_editor;
    Font m_titleFont;
    RECT m_numberCell{0, 1, 40, kRowHeight};
    int m_editedRow = 0;
    int m_editedLine = -1;
    int m_dropRow = -1;

    // The row painters, fields and key tests the Disc Library's track pane
    // draws and selects with.
    void DrawRowBackground(int row, Dc* dc, const RECT& rect, int state, int word);
    void DrawRowMode(int row, Dc* dc, const RECT& rect, int state, int word);
    void DrawRowNumber(int row, Dc* dc, const RECT& rect, int word);
    void DrawRowTitle(int row, Dc* dc, const RECT& rect, int state, int word);
    void DrawRowTime(int row, Dc* dc, const RECT& rect, int state);
    static bool IsCtrlDown();

    int m_selectedCount = 0;
    int m_pressedRow = 0;
    std::array<std::unique_ptr<CSkinBitmap>, 7> m_rowBitmaps;

private:
    int StateOf(int row);
    BOOL IsSelected(int row) { return (GetTrackWord(row) & 0x800) != 0; }
    void SetSelectedBit(int row, BOOL on);
    // The running animation paints the icon cell of a playing or recording row.
    bool IsIconCellAnimated(int state) const {
        return (state == kStatePlaying || state == kStateRecording) && m_animating;
    }
    void DrawModeBox(Dc* dc, const RECT& rect, int state, int word);
    void SetNameMode(int mode);
    void RefreshCount();
    void ReadTrackCount();
    BOOL IsAnimatingPane() const;
    BOOL IsMusicFileNameLine(int line) const;
    void ApplyOwnerNameMode();
    void PlaceEditor();
    void ReorderDrop(int dragged, const DropOutcome& drop);
    void DubbingDrop(const DropOutcome& drop, BOOL announceWhileRecording);
    void DrawDropLineRow(int row, COLORREF colour);
    BOOL IsListEditable();
    static bool IsShiftDown();

    std::unique_ptr<CFrameAnimation> m_animation;
    RECT m_iconCell{0, 0, 15, 15};
    int m_animatedRow = 0;
    Font m_modeFont;
    RECT m_timeEdge;
    int m_animatedWord = 0;
    int m_animationSlot = -1;
    BOOL m_commitAllowed = TRUE;
    BOOL m_animating = FALSE;
    int m_animationTopRow = 0;
    BOOL m_animationMoved = FALSE;
};
