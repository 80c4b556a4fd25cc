#pragma once
// The right part of a component window: the dark display area with the
// disc's caption row, one of its three lists (tracks, discs of a changer or
// the top-level File Media entries, the entries of a folder) and the play
// time, framed, with the column labels and the name-mode button. For an
// input without a component it shows one picture per input of the system
// unit instead, the current one framed in yellow, and switches the input
// when a picture is clicked. A pane: it draws through its owner's DC and is
// called by the window for its mouse, hints, rectangle and disc.
#include <memory>

#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/skin_image_set.h"

class CCaptionPane;
class CComponentList;
class CDiscListPane;
class CDocView;
class CItemPane;
class CListPane;
class CProgramListPane;
class CTimeDisplay;
class CTrackListPane;
struct CUpdateHint;

class CDiscPanel : public CComponentPane {
public:
    static constexpr COLORREF kBackground = RGB(124, 132, 172);
    static constexpr COLORREF kHeaderColour = RGB(128, 140, 188);
    static constexpr COLORREF kCurrentInputFrame = RGB(249, 244, 0);
    static constexpr COLORREF kOtherInputFrame = RGB(104, 115, 157);
    static constexpr COLORREF kNameText = RGB(255, 255, 255);
    // Part numbers of HitTest.
    static constexpr int kPartMissing = -1;
    static constexpr int kPartCaption = 1;
    static constexpr int kPartList = 2;
    static constexpr int kPartTime = 3;
    static constexpr int kPartElsewhere = 0x800;
    // Shown lists.
    static constexpr int kTrackList = 0;
    static constexpr int kDiscList = 1;
    static constexpr int kProgramList = 2;
    // Areas of ComputeArea.
    static constexpr int kAreaDisplay = 1;
    static constexpr int kAreaShadow = 2;
    static constexpr int kAreaHeader = 3;
    static constexpr int kAreaFoot = 4;
    static constexpr int kAreaUpper = 5;
    // Labels of GetLabelRect.
    static constexpr int kLabelDiscNo = 0;
    static constexpr int kLabelDiscName = 1;
    static constexpr int kLabelDisplay = 2;
    static constexpr int kLabelTrack = 3;
    static constexpr int kLabelTrackName = 4;
    static constexpr int kLabelTime = 5;
    static constexpr int kLabelFileNo = 6;
    static constexpr int kLabelFileName = 7;
    // Name button states and bitmaps.
    static constexpr int kButtonNormal = 0;
    static constexpr int kButtonHover = 1;
    static constexpr int kButtonPressed = 2;
    // Menus and their commands.
    static constexpr UINT kNameMenu = 429;
    static constexpr UINT kTimeMenu = 532;
    static constexpr UINT kCmdNameFirst = 32774;
    static constexpr UINT kCmdNameSecond = 32778;
    static constexpr UINT kCmdNameBoth = 32780;
    static constexpr UINT kCmdTimeRemain = 32788;
    static constexpr UINT kCmdTimeTotal = 32842;
    static constexpr UINT kCmdTimeElapsed = 32843;
    static constexpr UINT kCmdTimeTrackRemain = 32844;
    static constexpr UINT kCmdTimeDiscRemain = 32845;
    // Tooltip ids: the single window or source side, and the target side.
    static constexpr UINT kTipName = 202;
    static constexpr UINT kTipNameTarget = 204;
    static constexpr UINT kTipTime = 206;
    static constexpr UINT kTipTimeTarget = 207;
    // The input pictures: their size and the step between them.
    static constexpr int kPictureWidth = 92;
    static constexpr int kPictureHeight = 60;
    static constexpr int kPictureStep = 74;

    CDiscPanel(int kind, Wnd* owner, int flags);
    ~CDiscPanel() override;

    // The table of operations, in its order (the first three are the
    // component pane's).
    void Draw(Dc* dc) override;
    int SetDisc(int disc) override;
    virtual RECT ComputeArea(int area);
    virtual void ShowNameModeMenu();
    virtual void CreatePanes();
    virtual void DrawBackground(Dc* dc);
    virtual void LoadOuterFrame();
    // Fills the header bar and frames it.
    virtual void DrawHeaderBar(Dc* dc);
    virtual void LoadHeaderFrame();
    virtual void DrawLabels(Dc* dc);
    virtual void OnLButtonDown(UINT flags, int x, int y);
    virtual void OnMouseMove(UINT flags, int x, int y);
    virtual void OnLButtonUp(UINT flags, int x, int y);
    // The owner's rectangle of the panel; the top is not used: the areas
    // lie at fixed heights.
    virtual void SetRect(int left, int top, int right, int bottom);
    virtual void DrawNameArea(Dc* dc);
    // kPartCaption, kPartList, kPartTime or kPartElsewhere for a client
    // point; kPartMissing without the caption row, track list or time.
    virtual int HitTest(int x, int y);
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    virtual int SetKind(int kind);
    virtual void SetNameButtonState(int state);
    virtual void InitNameMode(int flags);
    virtual void DrawNameModeLabel(Dc* dc);
    virtual void LoadBitmaps();
    virtual void FreeBitmaps();
    // Chooses the shown list from the source list's current item; null
    // when none is shown.
    virtual CListPane* SelectActiveList();
    virtual void UpdateTools();

    void ResetNameModes();
    RECT GetLabelRect(int label) const;
    void DrawShadow(Dc* dc);
    // selector 2 the list foot bar, 3 the upper bar, else `rect`.
    void DrawBar(Dc* dc, int selector, const RECT& rect);
    void DrawInputPictures(Dc* dc);
    // Tiles one bitmap from the source rectangle moved by the offsets within
    // the area that the draw state and bar selector name: mode 3 once, 2
    // across, 1 down; never a cut tile.
    void DrawCellInArea(Dc* dc, Bitmap* bitmap, const RECT& source, int dy, int dx, int mode);
    void RedrawNameArea();
    void ShowTimeModeMenu();
    void SetTimeMode(int mode);
    // A click on the input pictures of a kind without component: TRUE when
    // a picture was hit (the input then switched, or tried to).
    BOOL OnInputPictureClick(UINT flags, POINT pt);
    void ResetListSelection();
    // The transport panel's question: TRUE with the track list shown, else
    // when the shown list has a selected row.
    BOOL HasSelection();

    // 0 track list, 1 disc list, 2 program list.
    int GetListMode() const { return m_shownList; }
    CTrackListPane* GetTrackList() const { return m_trackList.get(); }
    CProgramListPane* GetProgramList() const { return m_programList.get(); }
    CDiscListPane* GetDiscList() const { return m_discList.get(); }
    CCaptionPane* GetCaptionPane() const { return m_caption.get(); }
    CTimeDisplay* GetTimeDisplay() const { return m_timeDisplay.get(); }
    CListPane* GetActiveList() const { return m_activeList; }
    void SetSplitterOffset(int offset) { m_offset = offset; }
    int GetSplitterOffset() const { return m_offset; }
    int GetNameButtonState() const { return m_nameButtonState; }
    int GetNameMenuFlags() const { return m_nameMenuFlags; }
    int GetTimeMenuFlags() const { return m_timeMenuFlags; }
    // The window side that opened the menu; 0 clears the mark.
    void SetNameMenuFlags(int flags) { m_nameMenuFlags = flags; }
    void SetTimeMenuFlags(int flags) { m_timeMenuFlags = flags; }
    int GetPictureCount() const { return m_pictureCount; }

    const RECT& GetRect() const { return m_rect; }
    // Area 1: where the panel draws.
    const RECT& GetDisplayArea() const { return m_display; }
    const RECT& GetShadowArea() const { return m_shadow; }
    const RECT& GetHeaderBar() const { return m_header; }
    const RECT& GetLowerBar() const { return m_lower; }
    const RECT& GetFootBar() const { return m_foot; }
    const RECT& GetUpperBar() const { return m_upper; }
    // The shown list's rectangle (the track list's while none is shown).
    const RECT& GetListRect() const { return m_listRect; }
    const RECT& GetCaptionRect() const { return m_captionRect; }
    const RECT& GetTimeDisplayRect() const { return m_timeRect; }
    // The time display's text, where a click opens the time-mode menu.
    const RECT& GetTimeRect() const { return m_timeText; }
    const RECT& GetNameButtonRect() const { return m_nameButton; }
    const RECT& GetNameTextRect() const { return m_nameText; }
    const RECT& GetFirstPictureRect() const { return m_firstPicture; }

protected:
    // The source panel's shown list that decides the shown list; null
    // without one.
    virtual CItemPane* GetSourceList();
    // The sub-menu of the name menu this panel opens.
    virtual const char* NameMenuName() const;
    // The system unit's current input; 255 none.
    static int GetCurrentInput();
    static int GetRegistrationState();
    void ClearLabelRest(Dc* dc, int label, int alternative);
    // The single window's and the dubbing window's shadow sets.
    void LoadShadowSets();
    void ApplyNameMode(CListPane* list, int mode);
    void ApplyCaptionNameMode(int mode);
    void ShowListScrollBars();
    // Paints through the owner's DC; nothing while the owner has no window.
    template <typename F>
    void PaintWith(F paint);
    bool HasAllPanes() const;
    void HintActiveList(CDocView* sender, LPARAM lHint, const CUpdateHint* hint, bool select);
    void HintCaption(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    void HintTime(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // The input pictures' entries of the component list.
    CComponentList* GetComponentList();
    RECT GetPictureRect(int index) const;
    // The picture cell of an input; -1 for one with a window of its own.
    static int GetPictureCell(int input);

    std::unique_ptr<CTrackListPane> m_trackList;
    std::unique_ptr<CCaptionPane> m_caption;
    std::unique_ptr<CTimeDisplay> m_timeDisplay;
    RECT m_display{};
    RECT m_shadow{};
    RECT m_header{};
    RECT m_lower{};
    RECT m_foot{};
    RECT m_upper{};
    RECT m_nameText{};
    RECT m_nameButton{};
    RECT m_timeText{};
    RECT m_firstPicture{};
    std::unique_ptr<CProgramListPane> m_programList;
    std::unique_ptr<CDiscListPane> m_discList;
    CListPane* m_activeList = nullptr;
    int m_drawState = 0;
    int m_barSelector = 0;
    int m_createdDisc = 0;
    int m_discPresent = 0;
    int m_nameMenuFlags = 0;
    int m_timeMenuFlags = 0;
    int m_nameButtonState = kButtonNormal;
    int m_pictureCount = 0;
    int m_firstPictureEntry = -1;
    int m_shownList = kTrackList;
    int m_offset = 0;

    // The eleven image sets and their cells.
    CSkinImageSet m_outerFrame;
    ImageSetCell m_outerCells[8];
    CSkinImageSet m_singleShadow;
    ImageSetCell m_singleShadowCells[3];
    CSkinImageSet m_dubbingShadow;
    ImageSetCell m_dubbingShadowCells[5];
    CSkinImageSet m_headerFrame;
    ImageSetCell m_headerCells[8];
    CSkinImageSet m_barFrame;
    ImageSetCell m_barCells[3];
    CSkinImageSet m_labels;
    ImageSetCell m_labelCells[8];
    CSkinImageSet m_nameButtonSet;
    ImageSetCell m_nameButtonCell[1];
    ImageSetRow m_nameButtonRow{};
    CSkinImageSet m_pictures;
    ImageSetCell m_pictureCells[6];
    CSkinImageSet m_currentCorners;
    ImageSetCell m_currentCornerCells[4];
    CSkinImageSet m_otherCorners;
    ImageSetCell m_otherCornerCells[4];
    CSkinImageSet m_inputBars;
    ImageSetCell m_inputBarCells[2];

    // The panel's rectangle and the shown parts' rectangles, kept for the
    // hit test.
    RECT m_rect{};
    RECT m_listRect{};
    RECT m_captionRect{};
    RECT m_timeRect{};
};
