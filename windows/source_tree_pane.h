#pragma once
// What the source panel's two database trees (the Disc Library's media list
// and the File Media tree) share: rows 16 pixels high in the list font, the
// column offset, the current row's item, folding items without drawing, and
// drawing only while the window shows the list.
#include <memory>
#include <string>

#include "platform/gui/font.h"
#include "ui/item_pane.h"

class COrvalisDoc;
class CTipsWnd;

class CSourceTreePane : public CItemPane {
public:
    static constexpr int kRowHeight = 16;
    static constexpr int kIndent = 7;

    // shownMode: the window's view mode in which the list is shown.
    CSourceTreePane(int kind, Wnd* owner, int flags, int shownMode);
    ~CSourceTreePane() override;

    void SetPaneOption(int offset) override { m_offset = offset; }
    int GetPaneOption() const { return m_offset; }
    // The tree level of the current row's item; 0 without one.
    int GetCurrentItemLevel() override;
    // The record of the current row's item; -1 without one.
    int GetCurrentRecord() override;
    void RedrawRow(int row) override;
    // The hover tips of the names shown cut.
    void OnMouseMove(UINT flags, int x, int y) override;
    void TrackNameTips(POINT pt);
    CTipsWnd* GetNameTips() const { return m_nameTips.get(); }
    // TRUE while the owner window shows this list (always for an owner that
    // is no component window).
    bool IsShown() const;
    // The document; null before it exists.
    static COrvalisDoc* Document();

protected:
    // The tree list and the pane share one owner window.
    using CComponentPane::m_owner;

    // The font (once), the row cell and the row list on the pane rectangle.
    void CreateRows(COLORREF scrollColour);
    // The item on the current row; 0 without one.
    int CurrentItem() const;
    // The item under a point, its row into *row; null off the items.
    const ListItem* ItemAt(int x, int y, int* row) const;
    // The item an item hangs under; 0 for a top-level item.
    int ParentOf(int item) const;
    // Folds or unfolds an item and renumbers the rows, drawing nothing.
    void SetExpanded(int item, bool expanded);
    // Unfolds every item above an item, so that it has a row.
    void RevealItem(int item);
    // The row list takes the shown item count; the rows are drawn when the
    // list is shown.
    void ShowItemCount();
    void RedrawAll();
    // Writes a row's text in the list font, transparent, on one line; a
    // text too long for the area is cut with an ellipsis and, given its row
    // and the row's right edge, shown whole in a hover tip.
    void DrawRowText(Dc* dc, const std::string& text, const RECT& area, COLORREF colour,
                     UINT format, int row = 0, int rowRight = 0);
    void BeginDraw() override;
    // Watches the pane across a broadcast, which may delete it.
    std::weak_ptr<int> Life() const { return m_life; }

    int m_offset = 0;
    RECT m_rowCell{0, 1, 52, 16};
    std::unique_ptr<Font> m_font;

private:
    int m_shownMode;
    std::unique_ptr<CTipsWnd> m_nameTips;
    COLORREF m_listBack = 0;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
