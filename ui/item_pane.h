#pragma once
// The tree pane of a component window's source panel: a tree list and a
// component pane in one object. The component list, the File Media folder
// tree and the Disc Library's media list derive from it and fill the tree
// from a disc database; the source panel drives whichever is shown through
// the operations here, which the derived panes override as they need.
#include "ui/component_pane.h"
#include "ui/tree_list.h"

class CDiscDbFile;
class CDocView;
struct CUpdateHint;

class CItemPane : public CTreeList, public CComponentPane {
public:
    static constexpr COLORREF kFrameColour = 0x916C7A;

    CItemPane(int kind, Wnd* owner, int flags);
    ~CItemPane() override;

    // Paints the rows, then sets the row count to the shown items.
    void Draw(Dc* dc) override;
    void DrawAsPane(Dc* dc);

    // Presses reach the derived panes; the base does nothing with them.
    void OnLButtonDown(UINT flags, int x, int y) override;
    virtual void Create();
    virtual void SetListRect(int left, int top, int right, int bottom, BOOL redraw);
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    virtual void SetKind(int kind);
    virtual void SetCurrentDisc(int disc, int option);
    virtual void OnLButtonDblClk(UINT flags, int x, int y);
    // Acts on a chosen item: in the single window, and in the dubbing window
    // (sourceSide TRUE on its source side).
    virtual void ActivateItem(int item);
    virtual void ActivateItemInDubbing(int item, BOOL sourceSide);
    virtual void OnMouseMove(UINT flags, int x, int y);
    // Does not scroll: a pane that wants the wheel overrides it.
    virtual int OnMouseWheel(UINT flags, short delta, int x, int y);
    virtual void SetPaneOption(int option);
    // Rebuilds what of the rows follows the system's settings.
    virtual void RefreshRows();
    // The record type (low byte) of a record, -1 for the current row's; 0
    // without a record source or record.
    virtual int GetItemDbState(int record);
    virtual void DrawFrame(Dc* dc, RECT rect);
    virtual int GetCurrentItemLevel();
    virtual int GetCurrentRecord();
    // For a folder or a record-less item, the record n steps along the
    // current item's children (0 itself, 1 its first child ...); -1 past the
    // end of the chain.
    virtual int GetNthChildRecord(int n);
    virtual int GetCurrentRow();
    // -1 outside the pane, 0 on no item, else the item under the point.
    virtual int HitTestItem(int x, int y);
    virtual int GetItemRecord(int item);
    virtual void RedrawRow(int row);
    virtual void SetCurrentRow(int row);

    void ShowScrollBar(int showCommand);
    const RECT& GetPaneRect() const { return m_paneRect; }
    void SetRecordSource(CDiscDbFile* source) { m_recordSource = source; }

protected:
    RECT m_paneRect;
    CDiscDbFile* m_recordSource = nullptr;
    int m_paneValue = 0;
};
