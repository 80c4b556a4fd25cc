#pragma once
// The left column of a component window: the jacket picture, the source
// tabs, the repeat label and one of three source lists. Its lists, jacket
// view and drawing come with the source panel itself; until then it keeps
// the rectangles that the window's layout and hit test use and fills its
// column.
#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CDocView;
class CItemPane;
struct CUpdateHint;

class CSourcePanel : public CComponentPane {
public:
    // With the column offset at 0 the column is this wide.
    static constexpr int kColumnWidth = 109;
    static constexpr COLORREF kColumnColour = 0x916C7A;

    CSourcePanel(int kind, Wnd* owner, int flags);
    ~CSourcePanel() override;

    void Draw(Dc* dc) override;
    // Only the left and bottom are used: the column's heights are fixed.
    void Layout(int left, int top, int right, int bottom);
    // The splitter's offset: the column's width beyond its minimum.
    void SetPaneOption(int offset);
    int GetPaneOption() const { return m_offset; }
    void SelectSource(int kind);

    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    // The repeat indicator: 0 normal, 1 hover, 2 pressed.
    void SetRepeatButtonState(int state);
    int GetRepeatButtonState() const { return m_repeatState; }
    // screenPt in screen coordinates: TRUE inside the column.
    BOOL HitTest(POINT screenPt) const;
    void OnJacketContextMenu(POINT screenPt);
    void OnComponentEvent(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // The media list's selected record; -1 none.
    int GetMediaListSelection() const;
    // The shown list; null until the lists exist.
    CItemPane* GetShownList() const;
    // TRUE while the shown list has a drag pending.
    BOOL IsListBusy() const;
    // The kind of the component list's current entry.
    int GetListKind() const;

    // The framed column (client coordinates).
    const RECT& GetRect() const { return m_rect; }
    const RECT& GetRepeatArrowRect() const { return m_repeatArrow; }

private:
    int m_offset = 0;
    int m_repeatState = 0;
    RECT m_rect{};
    RECT m_repeatArrow{};
};
