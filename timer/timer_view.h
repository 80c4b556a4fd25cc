#pragma once
// What the timer window's two program views share: a pane of the window
// with one row per program, a selected row (1-based, 0 none), placed by the
// window's client rectangle and row counts, and the document's update that
// makes it redraw. The play view and the record view add their rows.
#include "model/doc_view.h"
#include "platform/gui/wnd.h"

class CTimerWin;

class CTimerView : public Wnd, public CDocView {
public:
    static constexpr COLORREF kBackground = 0xCCCCCC;

    explicit CTimerView(CTimerWin* window) : m_window(window) {}
    ~CTimerView() override;

    // A child pane of the window with the given id, hidden until shown.
    bool CreateView(UINT id);
    // Takes the row count, places the view and joins the document's views.
    virtual void OnInitialUpdate();
    // Without a hint the view is invalidated; the timer window's broadcast
    // (1024, target 8) redraws it at once.
    void OnUpdate(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;

    int GetSelectedRow() const { return m_selectedRow; }
    void SetSelectedRow(int row) { m_selectedRow = row; }
    int GetRowCount() const { return m_rows; }
    // Where the view lies in the window's client rectangle.
    virtual RECT PlacementIn(const RECT& client) const = 0;
    void Place();

protected:
    virtual int RowsOfWindow() const = 0;

    CTimerWin* m_window;
    int m_selectedRow = 0;
    int m_rows = 0;

private:
    bool m_joined = false;
};
