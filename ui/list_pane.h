#pragma once
// The base of the lists of a display panel (track list, disc list, program
// list): a row list and a component pane in one object, with the table of
// operations through which the panel, the window, the title editor and the
// drag tracker reach every list. The base's own versions do nothing or
// answer a constant; each list fills what it has.
#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/row_list.h"
#include "ui/title_edit.h"

class CDocView;
class CListPaneOwner;
struct CUpdateHint;

// One row of the colour table every list pane of the windows draws with.
struct ListRowColour {
    COLORREF frame;  // A: frames, separators and the number cell
    COLORREF text;   // B
    COLORREF cell;   // C: the title and picture cells
};

// Rows 0 to 4 are the row states of the track, disc, entry and tuner lists;
// the rest serve the source panel's lists and the Disc Library track pane.
inline constexpr int kListRowColourCount = 15;
inline constexpr ListRowColour ListRowColours[kListRowColourCount] = {
    {0xAC847C, 0xFFFFFF, 0x954332},  // 0 normal
    {0x9DCA89, 0x000000, 0x99FD2C},  // 1 playing (mark 0x300)
    {0x000AE6, 0x000000, 0x4343FA},  // 2 recording (mark 0x200)
    {0x0DBFF2, 0x000000, 0x00F0FF},  // 3 selected
    {0x2D8AF2, 0x000000, 0x02A2FD},  // 4 mark 0x100
    {0x916C7A, 0xFFFFFF, 0x916C7A},  // 5 source list: component row
    {0x84636C, 0xFFFFFF, 0x84636C},  // 6 source list: File Media row
    {0x7B5C64, 0xFFFFFF, 0x7B5C64},  // 7 source list: Disc Library row
    {0xB08379, 0x000000, 0xB08379},  // 8 source list: current row
    {0x4343FA, 0x000000, 0x4343FA},  // 9 source list: dubbing target mark
    {0x916C7A, 0xC18A9E, 0x916C7A},  // 10
    {0x8C848C, 0x000000, 0x8C848C},  // 11 source list: Disc Library current row
    {0x8F878A, 0xFFFFFF, 0x7B5C64},  // 12 Disc Library track pane: normal
    {0x9DCA89, 0x000000, 0x99FD2C},  // 13 Disc Library track pane: current
    {0xA78D94, 0xFFFFFF, 0xA78D94},  // 14 source list: drop-target row
};

class CListPane : public CRowList, public CComponentPane, public CTitleEditOwner {
public:
    // Name display modes.
    static constexpr int kNameFirst = 0x40000;
    static constexpr int kNameSecond = 0x80000;
    static constexpr int kNameBoth = 0x100000;

    CListPane(int kind, Wnd* owner, int flags);
    ~CListPane() override;

    // The table of operations after the row list's, in its order.
    virtual void Create();
    virtual void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // The sub-codes of hint 1.
    virtual void OnPlayStateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    virtual void SetNameModeBoth();
    virtual void SetNameModeSecond();
    virtual void SetNameModeFirst();
    virtual RECT* GetDefaultListRect(RECT* out);
    virtual BOOL IsOwnerHidden();
    // Copies the pane rectangle into out and returns out.
    virtual RECT* GetListRect(RECT* out);
    virtual int SetListRect(int left, int top, int right, int bottom);
    virtual int SetKind(int kind);
    void AppendReading(const std::string& text) override;
    virtual void SetSelection(int row, int mode);
    virtual void Rebind(int disc, BOOL redraw);
    virtual void NotifySelectionChanged();
    virtual void DrawDropLineAt(int x, int y, BOOL show);
    virtual BOOL IsEditing();
    virtual void CycleNameMode();
    void PasteFollowingTitles(const std::vector<std::string>& lines) override;
    virtual void EndTitleEdit(BOOL finish, BOOL backward);
    virtual void CancelTitleEdit();
    virtual void ResetSelection();
    virtual void OpenTitleEditor(int row, int line, BOOL editable);
    // With a scroll bar: two rows down for a delta of 0 or less, two rows up
    // otherwise, and 1; 0 without one.
    virtual int OnMouseWheel(UINT flags, short delta, int x, int y);
    virtual int OnLButtonUp(UINT flags, int x, int y);
    virtual void OnLButtonDblClk(UINT flags, int x, int y);
    virtual void StartDrag(UINT flags, int x, int y);
    // Writes title `which` (0 first, 1 second) of a track through the
    // component; the component's result, 0 without one.
    virtual int SetTrackTitle(int which, int track, const std::string& text, int disc);

    int GetTitleListKind() const override { return m_kind; }
    const RECT& GetPaneRect() const { return m_paneRect; }
    // Both bases keep the owner window; it is one window.
    using CComponentPane::GetOwnerWnd;
    // The window that hosts the pane, when it serves lists.
    CListPaneOwner* Host() const;

protected:
    using CComponentPane::m_owner;

    // The next mode of the one name-mode cycle that every list shares: both
    // titles, then the first, then the second.
    static int NextCycledNameMode();

    RECT m_paneRect;
};
