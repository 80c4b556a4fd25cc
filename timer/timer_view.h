#pragma once
// What the timer window's two program views share: a pane of the window
// with one row per program, a selected row (1-based, 0 none), placed by the
// window's client rectangle and row counts, and the document's update that
// makes it redraw. Both draw the same grid, frame and row heads with an
// ON/OFF box, switch a program on or off by its box, share one selection
// and open the selected row's dialog on a double click; the play view and
// the record view add the texts of their rows.
#include <array>
#include <string>
#include <vector>

#include "model/doc_view.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"
#include "ui/skin_part.h"

class CTimerWin;
struct TimerProgram;

// A whole bitmap at (x, y); nothing for a bitmap that did not load.
void BlitTimerBitmap(Dc* dc, Bitmap& bitmap, int x, int y);

class CTimerView : public Wnd, public CDocView {
public:
    static constexpr COLORREF kBackground = 0xCCCCCC;
    static constexpr int kRowPitch = 18;
    // The row head (box and row number) ends where the row band begins.
    static constexpr int kBandLeft = 34;

    // Its rows open their program dialogs on a double click.
    explicit CTimerView(CTimerWin* window) : m_window(window) { SetClassStyle(CS_DBLCLKS); }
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

    // The tuner source text of a preset (31: none) on a band: the preset's
    // station name, else the band and number.
    static std::string GetTunerText(int preset, int band);
    // The texts a row shows, by column, for the program of the row; empty
    // when the program holds no settings.
    virtual std::vector<std::string> RowTexts(int row) const = 0;

    void OnDraw(Dc* dc);

protected:
    virtual int RowsOfWindow() const = 0;
    // The program of row 1: 1 for the play view, 4 for the record view.
    virtual int FirstProgram() const = 0;
    // Whether the click at pt, in row c + 1 (c = y div 18), is on its box.
    virtual bool OnBox(POINT pt, int c) const = 0;
    // The play view's box click also selects the row; the record view's not.
    virtual bool BoxClickSelects() const = 0;
    // The view beside this one, whose selection a click here clears.
    virtual CTimerView* OtherView() const = 0;
    // Column rectangles of row 1; later rows lie one pitch lower each.
    virtual const std::vector<RECT>& Columns() const = 0;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;

    // The cached program of a row, FALSE when it is not programmed.
    BOOL ProgramOfRow(int row, TimerProgram& program) const;
    // The MD deck A's slot count, 0 without the deck.
    static int MdSlots();

    CTimerWin* m_window;
    int m_selectedRow = 0;
    int m_rows = 0;

private:
    void LoadParts();
    void DrawGrid(Dc* dc);
    void DrawRowHead(Dc* dc, int row);
    void DrawRowText(Dc* dc, int row);
    void DrawFrame(Dc* dc, int row, bool selected);
    // The program's bit in the reversed masks (program 1 in bit 7).
    BYTE ReversedBit(int row) const;

    bool m_joined = false;
    bool m_partsLoaded = false;
    Font m_rowFont;
    CSkinPart m_selectedBox;
    CSkinPart m_box;
    // Top edge, bottom edge, then the corners normal and selected: top-left,
    // top-right, bottom-left, bottom-right.
    std::array<Bitmap, 10> m_frame;
};
