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
