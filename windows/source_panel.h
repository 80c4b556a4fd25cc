#pragma once
// The left column of a component window and of each side of the dubbing
// window: the jacket picture, the title box with its "Function" caption,
// three vertical tabs beside one of three source lists (the component list,
// the File Media tree, the Disc Library's media list), a separator and the
// repeat label with its drop-down arrow. It lays them out, draws the
// column's skin, routes clicks, moves and hints to the piece they belong to,
// and lets the user switch the view mode with the tabs and the repeat mode
// with a popup menu. A pane, not a window: it draws through its owner's DC.
#include <memory>

#include "platform/core/types.h"
#include "platform/gui/font.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/skin_image_set.h"

class CComponentList;
class CDocView;
class CItemPane;
struct CUpdateHint;

class CSourcePanel : public CComponentPane {
public:
    // With the column offset at 0 the column is this wide.
    static constexpr int kColumnWidth = 109;
    static constexpr COLORREF kColumnColour = 0x916C7A;
    static constexpr COLORREF kTitleBoxColour = 0x9A7582;
    static constexpr int kTabCount = 3;
    // The repeat menu and its commands.
    static constexpr UINT kRepeatMenu = 581;
    static constexpr UINT kCmdRepeatOff = 32832;
    static constexpr UINT kCmdRepeat = 32833;
    static constexpr UINT kCmdRepeatOne = 32834;
    // The repeat arrow's tooltips: the source side's and the target side's.
    static constexpr UINT kTipRepeat = 208;
    static constexpr UINT kTipTargetRepeat = 209;
    // The hint that switches the view mode.
    static constexpr int kCodeViewMode = 100;

    CSourcePanel(int kind, Wnd* owner, int flags);
    ~CSourcePanel() override;

    // Creates what is missing of the jacket view and the three lists, loads
    // the skin and makes the list of the view mode the shown one.
    void CreatePanes();
    void Draw(Dc* dc) override;
    // Only the left and bottom are used: the column's heights are fixed.
    void Layout(int left, int top, int right, int bottom);
    // The splitter's offset: the column's width beyond its minimum.
    void SetPaneOption(int offset);
    int GetPaneOption() const { return m_offset; }
    // Binds the panel and its lists to another kind.
    void SelectSource(int kind);

    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    // The repeat arrow: 0 normal, 1 hover, 2 pressed.
    void SetRepeatButtonState(int state);
    int GetRepeatButtonState() const { return m_repeatState; }
    BOOL IsRepeatArrowDisabled() const { return m_repeatDisabled; }
    void ShowRepeatMenu();
    // The repeat label's text for a repeat mode.
    static const char* RepeatText(int mode);
    // screenPt in screen coordinates: TRUE inside the column.
    BOOL HitTest(POINT screenPt) const;
    // TRUE on the jacket picture.
    BOOL HitJacket(POINT screenPt) const;
    void OnJacketContextMenu(POINT screenPt);
    void OnComponentEvent(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // The list of the view mode, with its scroll bar shown; the list shown
    // before hides its own.
    CItemPane* ShowActivePane();
    // The media kind (1 CD, 2 MD, 5 PC CD) of the media list's current row;
    // 0 without a media list.
    int GetMediaListSelection() const;
    // In the Disc Library view the media list's name mode, else 0.
    int GetMediaListValue() const;
    // The shown list; null when the view mode's list is missing.
    CItemPane* GetShownList() const { return m_activeList; }
    CComponentList* GetComponentList() const { return m_componentList.get(); }
    CItemPane* GetFileMediaTree() const { return m_fileTree.get(); }
    CItemPane* GetMediaList() const { return m_mediaList.get(); }
    CComponentPane* GetJacketPane() const { return m_jacket.get(); }
    // TRUE while the shown list has a drag pending.
    BOOL IsListBusy() const;
    // The kind of the component list's current row; the panel's kind
    // without one.
    int GetListKind() const;
    // The owner routes its timers here: TRUE for one of the lists' own.
    BOOL OnTimer(UINT_PTR id);

    // The framed column (client coordinates).
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetShadowRect() const { return m_shadow; }
    const RECT& GetTitleBoxRect() const { return m_titleBox; }
    const RECT& GetSeparatorRect() const { return m_separator; }
    const RECT& GetRepeatLabelRect() const { return m_repeatLabel; }
    const RECT& GetRepeatArrowRect() const { return m_repeatArrow; }
    const RECT& GetListFrameRect() const { return m_listFrame; }
    const RECT& GetTabRect(int tab) const { return m_tabs[tab]; }
    // Whether a tab is drawn on this side of the window.
    BOOL HasTab(int tab) const;

private:
    // The jacket view at the top of the column (a CJacketView).
    void CreateJacketView();
    void PlaceJacket();
    void DrawJacket(Dc* dc);
    void RedrawJacket();
    BOOL JacketHit(POINT clientPt) const;
    void ShowJacketMenu(POINT screenPt);
    void SetJacketKind(int kind);

    void LoadSkin();
    void SetArrowBitmap(int bitmapId);
    bool IsSource() const;
    bool IsTarget() const;
    bool HasRepeatLabel() const;
    // The owner's view mode, or the panel's own without an owner view.
    int WindowViewMode() const;
    CItemPane* ListOfMode(int mode) const;
    void DrawRepeatLabel(Dc* dc);
    void DrawListFrame(Dc* dc);
    void DrawTabs(Dc* dc);
    // Redraws through the owner's DC.
    void RedrawRepeatLabel();
    void RedrawListFrameAndTabs(bool frame);
    void RedrawActiveRows();
    void SwitchViewMode(int mode);
    int RegistrationState() const;
    void UpdateRepeatTool();

    std::unique_ptr<CComponentPane> m_jacket;
    CItemPane* m_activeList = nullptr;
    RECT m_rect{};
    RECT m_shadow{};
    RECT m_titleBasis{};
    RECT m_titleBox{};
    RECT m_separator{};
    RECT m_repeatLabel{};
    RECT m_repeatArrow{};
    RECT m_listFrame{};
    RECT m_tabs[kTabCount]{};
    int m_repeatState = 0;
    BOOL m_repeatDisabled = FALSE;
    int m_offset = 0;
    std::unique_ptr<CComponentList> m_componentList;
    std::unique_ptr<CItemPane> m_fileTree;
    std::unique_ptr<CItemPane> m_mediaList;
    Font m_labelFont;

    CSkinImageSet m_frameSet;
    ImageSetCell m_frameCells[8];
    CSkinImageSet m_shadowSet;
    ImageSetCell m_shadowCells[5];
    CSkinImageSet m_titleSet;
    ImageSetCell m_titleCells[8];
    CSkinImageSet m_separatorSet;
    ImageSetCell m_separatorCells[3];
    CSkinImageSet m_captionSet;
    ImageSetCell m_captionCells[1];
    CSkinImageSet m_arrowSet;
    ImageSetCell m_arrowCells[1];
    CSkinImageSet m_listFrameSet;
    ImageSetCell m_listFrameCells[4];
    CSkinImageSet m_tabSet;
    ImageSetCell m_tabCells[6];
};
