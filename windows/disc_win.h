#pragma once
// The view of a component window frame: it shows one component kind through
// its panels (source panel on the left, display panel on the right, the
// transport or tuner buttons over the source panel's button area), lays them
// out, routes the mouse to them, paints them and carries the window's own
// controls: the close button, the size grip, the splitter, tooltips and
// cursors. Panels are not windows; the view calls them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "model/disc_key.h"
#include "model/doc_view.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/cursor.h"
#include "platform/gui/wnd.h"
#include "ui/drag_rect.h"
#include "ui/drag_tracker.h"
#include "ui/list_pane_owner.h"
#include "ui/skin_image_set.h"
#include "ui/skin_part.h"

class CComponent;
class CDiscDatabase;
class CFileMediaTree;
class CJacketView;
class CListPane;
class CMediaListPane;
class CDiscPanel;
class CSourcePanel;
class CTransportPanel;
class CTunerDiscPanel;
class CTunerPanel;
class ToolTip;

class CDiscWin : public Wnd,
                 public CDocView,
                 public CListPaneOwner,
                 public CSplitterOwner,
                 public CDragHost {
public:
    // Window flags.
    static constexpr int kSingleWindow = 0x100;
    static constexpr int kDubbingWindow = 0x200;
    static constexpr int kDubbingSource = 0x10000;
    static constexpr int kViewModeBits = 0xF;
    static constexpr int kNoKind = 255;
    // Area codes of HitTest.
    static constexpr int kAreaNone = -1;
    static constexpr int kAreaSource = 256;
    static constexpr int kAreaDisplay = 0x200;
    static constexpr int kAreaButton = 1024;
    static constexpr int kAreaElsewhere = 2048;
    // The view code of a kind without component.
    static constexpr int kViewCodeOther = 9;
    static constexpr int kViewCodeTuner = 6;
    // Commands.
    static constexpr UINT kCmdClose = 19;
    static constexpr UINT kCmdCopy = 756;
    static constexpr UINT kCmdPaste = 757;
    static constexpr UINT kCmdCut = 758;
    static constexpr UINT kAcceleratorTable = 705;
    static constexpr UINT kCmdListNext = 663;
    static constexpr UINT kCmdListBack = 665;
    static constexpr UINT kCmdCaptionNext = 669;
    static constexpr UINT kCmdCaptionBack = 671;
    static constexpr UINT kCmdEditUp = 673;
    static constexpr UINT kCmdEditDown = 675;
    static constexpr UINT kCmdEditCancel = 956;
    static constexpr UINT kCmdNameFirst = 32774;
    static constexpr UINT kCmdNameSecond = 32778;
    static constexpr UINT kCmdNameBoth = 32780;
    static constexpr UINT kCmdTimeTotal = 32842;
    static constexpr UINT kCmdTimeRemain = 32788;
    static constexpr UINT kCmdTimeElapsed = 32843;
    static constexpr UINT kCmdTimeTrackRemain = 32844;
    static constexpr UINT kCmdTimeDiscRemain = 32845;
    static constexpr UINT kCmdAllDiscs = 32816;
    static constexpr UINT kCmdOneDisc = 32817;
    static constexpr UINT kCmdRepeatOff = 32832;
    static constexpr UINT kCmdRepeat = 32833;
    static constexpr UINT kCmdRepeatOne = 32834;
    static constexpr UINT kCmdSaveCsv = 32806;
    static constexpr UINT kCmdCopyAllText = 32835;
    static constexpr UINT kCmdPasteAllText = 32836;
    static constexpr UINT kCmdInitImage = 32825;
    static constexpr UINT kCmdEnglish = 32849;
    static constexpr UINT kCmdJapanese = 32850;
    static constexpr UINT kTextMenu = 608;
    // The component list's turning disc icon.
    static constexpr UINT_PTR kTimerChangeAnimation = 14;
    // Tooltip ids.
    static constexpr UINT kTipClose = 200;
    static constexpr UINT kTipTextMode = 202;
    static constexpr UINT kTipTimeMode = 206;
    static constexpr UINT kTipRepeat = 208;
    // Geometry.
    static constexpr int kCloseRight = 30;
    static constexpr int kCloseTop = 7;
    static constexpr int kCloseSize = 12;
    static constexpr int kGripSquare = 20;
    static constexpr int kGripInset = 5;
    static constexpr int kSplitterHalf = 2;
    static constexpr int kMinSourceWidth = 109;
    static constexpr int kMinDisplayWidth = 250;
    static constexpr int kDubbingSideGap = 29;
    // Cursor states.
    static constexpr int kCursorArrow = -1;
    static constexpr int kCursorSplitter = 3;

    CDiscWin();
    ~CDiscWin() override;

    // Creates the view in the frame under the framework's first pane id,
    // hidden and flat, sized by the stored single-window rectangle.
    bool CreateView(Wnd* frame, int flags);
    void OnInitialUpdate();
    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }

    // The operations of the view, in their table order.
    virtual CComponent* GetActiveComponent();
    virtual CComponent* GetComponent();
    virtual void OnCloseButton();
    virtual void OnNameModeSecond();
    virtual void OnNameModeFirst();
    virtual void OnNameModeBoth();
    virtual void OnTimeTotal();
    virtual void OnTimeRemain();
    virtual void OnTimeElapsed();
    virtual void OnTimeTrackRemain();
    virtual void OnTimeDiscRemain();
    virtual void OnPlayModeOneDisc();
    virtual void OnPlayModeAllDiscs();
    virtual void OnInitImageData();
    virtual void OnRepeatOff();
    virtual void OnRepeatAll();
    virtual void OnRepeatOne();
    virtual void OnCopyAllText();
    virtual void OnPasteAllText();
    virtual void OnLanguageJapanese();
    virtual void OnLanguageEnglish();
    // kind 255: the system unit's current function.
    virtual void SetComponent(int idBits, int kind);
    // From the frame's WM_SHOWWINDOW; status non-zero when the parent hid it.
    virtual void OnShowWindow(int show, int status);
    virtual void Layout(UINT sizeType, int cx, int cy);
    virtual void PrintLabel();
    virtual void DrawExtra(Dc* dc);
    virtual int HitTest(POINT pt);
    virtual int SetNameMode(int mode);
    virtual int DropHitTest(int x, int y, int area);
    virtual BOOL AcceptsDrops();
    virtual void TrackDragOver(int x, int y, BOOL show, int area);
    static int KindToViewCode(int kind);
    virtual void ReloadList();
    virtual BOOL IsListBusy();
    virtual int CheckSplitter(int x, int flags);

    // Modes and the disc shown. SwitchViewMode tells whether it rebuilt the
    // panels; hint is handed on to the source panel, extra > 0 also
    // switches the system's function.
    bool SwitchViewMode(int mode, const CUpdateHint* hint, int extra);
    void SetViewMode(int mode);
    void ChangeKind(int kind);
    void SetCurrentDisc(int disc, int redraw);
    // The system switched to another function.
    void FollowFunction(int function);
    // The dubbing side's message when the system unit has no input code
    // for the File Media or PC CD kind shown.
    void WarnMissingInputCode();
    // In the Disc Library view the selected database entries go.
    void DeleteSelectedDbEntries();
    int GetReturnKind() const { return m_returnKind; }
    int GetCurrentDisc() const { return m_currentDisc; }
    int IsInputEnabled() const { return m_inputEnabled; }
    // The disc that "Copy all text data" remembered: its record, and the
    // record's type and key, so that a paste never fills in another disc
    // that the record was reused for meanwhile.
    struct CopiedDisc {
        CDiscDatabase* database = nullptr;
        int record = -1;
        BYTE type = 0;
        DiscKey key;
    };
    const CopiedDisc& GetCopiedDisc() const { return m_copied; }
    void SetCopiedDisc(const CopiedDisc& copied) { m_copied = copied; }
    // The record still holds the disc that was copied.
    bool IsCopiedDiscValid() const;

    // The kinds with a component window of their own (0, 1, 2, 9, 10).
    static bool IsWindowedKind(int kind);
    // The document's component of a kind: 0 CD changer, 1 MD deck A, 9 PC
    // CD-ROM drive, 10 music-file deck; null for the others.
    static CComponent* GetModelOfKind(int kind);
    // 2 Disc Library, 1 File Media, 0 component view.
    int GetViewMode() const;
    // Ends in-place editing in the display panel's lists, storing it.
    void ResetLists();
    void ClearListSelection();
    // Deletes the display, transport, tuner display and tuner panels (and
    // the single window's tooltips). A panel whose call is still running
    // (a handler waiting in a pump) is freed once that call returns.
    void DeletePanels();
    void ApplySplitter();
    // The end of a splitter drag: the offset moves by dx, the panels are
    // laid out again and the view is drawn anew.
    void MoveSplitter(int dx);
    // The single window's height to whole list rows; false when the frame
    // was resized for it (a new layout follows).
    bool SnapHeight(int cx, int cy);
    void CreateTooltips();
    void UpdateTooltips();
    void UpdateCursor() override;
    // The single window's screen rectangle, stored when the view goes.
    void RefreshWindowRect();
    int GetOtherInput() const { return m_otherInput; }
    int GetNameMode() const { return m_nameMode; }
    int GetKind() const { return m_kind; }
    int GetViewCode() const { return m_viewCode; }
    int GetSplitterOffset() const { return m_splitterOffset; }
    const RECT& GetSideRect() const { return m_sideRect; }
    const RECT& GetWindowRectStored() const { return m_windowRect; }
    const RECT& GetCloseRect() const { return m_closeRect; }
    int GetHiddenFlag() const { return m_hidden; }
    void SetHiddenFlag(int hidden) { m_hidden = hidden; }
    int GetCursorState() const { return m_cursorState; }
    // The busy byte (the system reports busy) and the layout's own flag,
    // 1 while the window repositions its lists.
    BYTE IsBusy() const { return m_busy; }
    int IsRepositioning() const { return m_repositioning; }

    CSourcePanel* GetSourcePanel() const { return m_source.get(); }
    CDiscPanel* GetDisplayPanel() const { return m_display.get(); }
    CTransportPanel* GetTransportPanel() const { return m_transport.get(); }
    CTunerDiscPanel* GetTunerDisplayPanel() const { return m_tunerDisplay.get(); }
    CTunerPanel* GetTunerPanel() const { return m_tunerPanel.get(); }
    // Runs the window's disc database search, made at its first search
    // command and kept with the view, so that its result window outlives
    // the panels that a chosen row rebuilds.
    void OpenDbSearch();
    ToolTip* GetToolTip() const { return m_toolTip.get(); }

    // CDocView: the hints come with the window's hint handling.
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;

    // CListPaneOwner.
    BOOL IsViewHidden() const override { return m_hidden != 0 ? TRUE : FALSE; }
    UINT_PTR* AnimationTimerSlot(int side) override;
    void SetListWriteFlag(BYTE on) override { m_pasting = on; }
    void SetTitleWriteFlag(BYTE on) override { m_savingTitle = on; }
    void SetDragCursorState(int state) override { m_cursorState = state; }
    void ResetLists(int flags, int which) override;
    int GetNameMode(int flags) override;
    void UpdateTransportButtons(int side) override;
    BOOL IsSynchroAnnounced() const override { return FALSE; }
    void SetSynchroAnnounced(BOOL) override {}
    int GetTargetUnit() override { return kNoKind; }
    void OpenEraseDialog(int) override {}
    CItemPane* GetSourceItemPane() override;
    void ShowDropFeedback(int x, int y, BOOL on, int zone) override;
    // The entry lists' requests (windows/disc_win_lists.cpp).
    void EraseRecords(int side, const int* records) override;
    void MakeRecordCurrent(int record, int flags) override;
    void SelectComponentDisc(int disc) override;

    // CSplitterOwner.
    int GetSplitterCorrection(int x, int flags) override { return CheckSplitter(x, flags); }

    // CDragHost.
    int HitTest(int x, int y) override { return HitTest(POINT{x, y}); }
    BOOL AcceptsDrop(int, int) override { return AcceptsDrops(); }
    int GetDropValue(int x, int y, int type) override { return DropHitTest(x, y, type); }
    CComponent* GetComponentAt(int, int) override { return GetActiveComponent(); }
    int GetHostViewMode() override { return GetViewMode(); }
    RECT GetPanelRect() override { return m_sideRect; }
    int GetDragCursorState() const override { return m_cursorState; }
    int* GetDropHighlightRow() override { return &m_dropHighlightRow; }

protected:
    // The panels a hint is handed to (absent panels are skipped).
    enum HintPanel {
        kHintSource,
        kHintTransport,
        kHintDisplay,
        kHintTunerPanel,
        kHintTunerDisplay,
        kHintShownList,
        kHintMediaList,
        kHintFileTree,
    };
    virtual void RouteHint(int panel, CDocView* sender, const CUpdateHint* hint);
    // The window has the panels a hint needs.
    bool IsComplete() const;
    void OnOwnHint(CDocView* sender, const CUpdateHint* hint);
    void OnFunctionHint(CDocView* sender, const CUpdateHint* hint);
    void OnTunerHint(CDocView* sender, const CUpdateHint* hint);
    void OnShowRecordHint(CDocView* sender, const CUpdateHint* hint);
    // The buttons and the display of the window: the tuner panel and the
    // tuner display panel in a tuner window.
    void RouteButtonsAndDisplay(CDocView* sender, const CUpdateHint* hint);
    // The application's window of this type rebuilds its panels for kind.
    void Rebuild(int kind);
    // The source panel's shown list selects the component's row of a disc.
    bool SelectSourceRow(int disc);
    // The component's current disc (the album for File Media).
    int ComponentDisc();
    // The lists of the display panel (or the tuner's preset list).
    void EndListEdits(int close, int back);
    void EndCaptionEdit(int close, int back);
    void CancelEdits();
    CListPane* PresetList() const;
    // The source panel's jacket view, File Media tree and media list, once
    // they are made.
    CJacketView* JacketView() const;
    CFileMediaTree* FileTree() const;
    CMediaListPane* MediaList() const;
    // The name-mode store of the window side.
    virtual void StoreNameMode(int mode);
    void ApplyNameMode(UINT command);
    void ApplyTimeMode(int mode);
    void ApplyPlayMode(int type, int value);
    void OnEditorCommand(UINT command);
    void SaveCsv();
    // What the label printer is handed for the shown disc: database, name
    // mode, disc and record; false when nothing is shown.
    bool GetLabelDisc(CDiscDatabase** database, int* nameMode, int* disc, int* record);
    void RegisterDroppedFiles(HDROP drop, POINT pt);
    bool OnMenuCommand(UINT command);

    // The area handlers; suppress 1 gives -1 for the source and display.
    int ClickComponent(UINT flags, POINT pt, int area, int suppress);
    int ClickTuner(UINT flags, POINT pt, int area, int suppress);
    int ClickDiscLibrary(UINT flags, POINT pt, int area, int suppress);

    // Wnd.
    int OnCreate() override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;
    void OnDraw(Dc* dc);
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    bool OnSetCursor(Wnd* wnd, UINT hitTest, UINT message) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(bool show, UINT status) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnContextMenu(Wnd* wnd, POINT screenPt) override;
    void OnTimer(UINT_PTR id) override;
    void OnDropFiles(HDROP drop) override;
    bool OnMouseWheel(UINT flags, short delta, POINT screenPt) override;

    // Counts the view's calls into its panels, so that DeletePanels from a
    // hint handled inside one of them does not free a panel under it.
    class PanelCall {
    public:
        explicit PanelCall(CDiscWin* view);
        ~PanelCall();
        PanelCall(const PanelCall&) = delete;
        PanelCall& operator=(const PanelCall&) = delete;

    private:
        QPointer<CDiscWin> m_view;
    };
    void FreeRetiredAfterEvent();

    bool IsTunerView() const;
    bool IsInputLocked() const;
    bool InSplitter(POINT pt) const;
    bool InGrip(POINT pt) const;
    void TrackSplitter(POINT pt);
    void TrackCloseButton();
    void PostToFrame(UINT message, int hit, POINT pt);
    void LayoutPanels(int width, int cy);

    int m_flags = 0;
    int m_splitterOffset = 0;
    int m_kind = kNoKind;
    std::unique_ptr<CSourcePanel> m_source;
    std::unique_ptr<CDiscPanel> m_display;
    std::unique_ptr<CTransportPanel> m_transport;
    int m_viewCode = kViewCodeOther;
    RECT m_sideRect{};
    RECT m_windowRect{};
    int m_nameMode = 0;
    std::unique_ptr<ToolTip> m_toolTip;
    int m_currentDisc = -1;
    int m_otherInput = kNoKind;
    int m_inputEnabled = 1;
    BYTE m_busy = 0;
    CDragRect m_splitterTracker;
    int m_cursorState = kCursorArrow;
    CopiedDisc m_copied;
    std::unique_ptr<CTunerDiscPanel> m_tunerDisplay;
    std::unique_ptr<CTunerPanel> m_tunerPanel;
    UINT_PTR m_animationTimer = 0xFFFF;
    const std::vector<Accel>* m_accelerators = nullptr;
    int m_returnKind = kNoKind;
    int m_hiddenWithParent = 0;
    BYTE m_pasting = 0;
    BYTE m_savingTitle = 0;
    Bitmap m_grip;
    RECT m_gripRect{};
    Bitmap m_gripCorner;
    RECT m_gripCornerRect{};
    CSkinPart m_closeButton;
    RECT m_closeRect{};
    gui::Cursor m_sizeCursor;
    gui::Cursor m_arrowCursor;
    gui::Cursor m_waitCursor;
    gui::Cursor m_dragCursors[4];
    int m_hidden = 1;
    CSkinImageSet m_frameSkin;
    ImageSetCell m_frameCells[8];
    int m_repositioning = 0;
    int m_dropHighlightRow = -1;
    // Panels deleted while one of their calls ran; once none runs they wait,
    // by batch, until no window handler is on the stack: a window of theirs
    // (a title editor pasting lines, each written to the deck) may be
    // pumping under the hint that deleted them.
    int m_panelCalls = 0;
    std::vector<std::unique_ptr<class CComponentPane>> m_retired;
    std::map<int, std::vector<std::unique_ptr<class CComponentPane>>> m_freeing;
    int m_lastBatch = 0;
    std::shared_ptr<void> m_dbSearch;
};
