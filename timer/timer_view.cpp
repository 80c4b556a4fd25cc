/*
 * Draws the rows of a timer pane and turns clicks on them into switching, selecting and editing
 * programs. The derived view says which program row 1 stands for, where the columns lie and what
 * they contain; everything drawn comes from the masks and programs the window has cached. A click
 * on a box sends a new ON mask to the unit through the window, while a click on a row moves the
 * selection that the window later reads to choose the dialog. OnInitialUpdate must run after
 * CreateView, since it takes the row count, places the pane and joins the document's broadcasts.
 */
#include "timer/timer_view.h"

#include <cstdio>

#include <QPointer>

#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/update_hint.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "timer/timer_records.h"
#include "timer/timer_win.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

constexpr int kSelectedBoxCell = 49;
constexpr int kBoxCell = 50;
constexpr COLORREF kHeadFill = 0xAA6E68;
constexpr COLORREF kBandFill = 0x954135;
constexpr COLORREF kHeadLine = 0xBE8173;
constexpr COLORREF kBandLine = 0xD1816A;
constexpr COLORREF kSelectedHeadFill = 0xDFC1CC;
constexpr COLORREF kSelectedBandFill = 0xD7AB92;
constexpr COLORREF kText = 0xFFF2E2;
constexpr COLORREF kSelectedText = 0x000000;
constexpr int kHeadLeft = 5;
// Indexed by FramePiece, so both lists must keep the same order. A selected corner directly
// follows its normal one, because DrawFrame adds 1 to reach it.
constexpr UINT kFrameBitmaps[10] = {525, 518, 522, 523, 524, 540, 476, 478, 516, 517};
enum FramePiece {
    kTop,
    kBottom,
    kTopLeft,
    kTopLeftSel,
    kTopRight,
    kTopRightSel,
    kBottomLeft,
    kBottomLeftSel,
    kBottomRight,
    kBottomRightSel
};

COrvalisDoc* Document() {
    CUiApp* app = GetUiApp();
    return app != nullptr ? app->GetDocument() : nullptr;
}

}  // namespace

// The bitmap is selected into a temporary memory context, because BitBlt copies from one context
// to another.
void BlitTimerBitmap(Dc* dc, Bitmap& bitmap, int x, int y) {
    if (bitmap.Width() <= 0) {
        return;
    }
    Dc memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(&bitmap);
    dc->BitBlt(x, y, bitmap.Width(), bitmap.Height(), &memory, 0, 0, SRCCOPY);
    memory.DeleteDC();
}

// A view that never joined has nothing to leave. One that did must be taken out, or the document
// would go on updating a deleted view.
CTimerView::~CTimerView() {
    if (m_joined) {
        if (COrvalisDoc* doc = Document()) {
            doc->RemoveView(this);
        }
    }
}

// Created with an empty rectangle; the real one depends on the row count, which OnInitialUpdate
// fetches.
bool CTimerView::CreateView(UINT id) {
    SetBackgroundColor(kBackground);
    return Create(m_window, {0, 0, 0, 0}, WS_CHILD, id);
}

void CTimerView::LoadParts() {
    if (m_partsLoaded) {
        return;
    }
    // Set before loading, so a bitmap that fails to load is not tried again on each paint. Both
    // OnInitialUpdate and OnDraw call this, and whichever comes first does the work.
    m_partsLoaded = true;
    m_rowFont.CreateFont(13, 400, false, false, "Arial");
    m_selectedBox.SetSheetCell(kSelectedBoxCell, {0, 0, 14, 14});
    m_box.SetSheetCell(kBoxCell, {0, 0, 14, 14});
    for (std::size_t i = 0; i < m_frame.size(); ++i) {
        m_frame[i].LoadBitmap(kFrameBitmaps[i]);
    }
}

void CTimerView::OnInitialUpdate() {
    LoadParts();
    // The row count comes before Place, because a pane's height is worked out from it.
    m_rows = RowsOfWindow();
    Place();
    // A second call refreshes the row count and place without registering the view twice.
    if (!m_joined) {
        if (COrvalisDoc* doc = Document()) {
            doc->AddView(this);
            m_joined = true;
        }
    }
}

void CTimerView::Place() {
    if (m_window != nullptr) {
        MoveWindow(PlacementIn(m_window->GetClientRect()));
    }
}

void CTimerView::OnUpdate(CDocView*, LPARAM lHint, const CUpdateHint* hint) {
    if (hint == nullptr) {
        Invalidate();
        return;
    }
    if (lHint == CTimerWin::kHintTimer && hint->target == CUpdateHint::kTimer) {
        RedrawWindow();
    }
}

// ---------------------------------------------------------------------------
// Texts.

std::string CTimerView::GetTunerText(int preset, int band) {
    static const char* const kBandFormats[] = {"FM %d", "AM %d", "LW %d", "MW %d", "SW %d"};
    if (preset == 31) {
        return "TUNER";
    }
    // Preset 0 is treated as preset 1, both for the name lookup and for the number shown.
    if (preset == 0) {
        preset = 1;
    }
    // The band can come from a three-bit field, so 5 to 7 are possible and must not index the five
    // formats.
    if (band < 0 || band > 4) {
        return "TUNER";
    }
    std::string name;
    // Without the station database only the band and number are known.
    if (COrvalisDoc* doc = Document(); doc != nullptr && doc->GetStationDatabase() != nullptr) {
        doc->GetStationDatabase()->GetPresetName(name, preset, band);
    }
    if (!name.empty()) {
        return name;
    }
    char text[16];
    std::snprintf(text, sizeof text, kBandFormats[band], preset);
    return text;
}

int CTimerView::MdSlots() {
    COrvalisDoc* doc = Document();
    CMdDeck* deck = doc != nullptr ? doc->GetMdDeckA() : nullptr;
    return deck != nullptr ? deck->GetSlotCount() : 0;
}

// The shift is the program number less one. Record row 1 is program 4: 4 + 1 - 2 = 3, giving 0x10;
// play row 1 gives 0x80.
BYTE CTimerView::ReversedBit(int row) const {
    return static_cast<BYTE>(0x80 >> (FirstProgram() + row - 2));
}

BOOL CTimerView::ProgramOfRow(int row, TimerProgram& program) const {
    if (m_window == nullptr) {
        return FALSE;
    }
    BYTE programmed = 0;
    m_window->GetMask(programmed, 1);
    // The mask decides, not the cache: the window hands out a record for a program that was never
    // read, too.
    if ((programmed & ReversedBit(row)) == 0) {
        return FALSE;
    }
    return m_window->CopyProgram(program, FirstProgram() + row - 1);
}

// ---------------------------------------------------------------------------
// Drawing.

void CTimerView::OnPaint() {
    PaintDc dc(this);
    OnDraw(&dc);
}

void CTimerView::OnDraw(Dc* dc) {
    LoadParts();
    DrawGrid(dc);
    // Rows are painted over the grid, and the text band before the head, since the head also draws
    // the frame pieces.
    for (int row = 1; row <= m_rows; ++row) {
        DrawRowText(dc, row);
        DrawRowHead(dc, row);
    }
}

void CTimerView::DrawGrid(Dc* dc) {
    const int width = GetClientRect().Width();
    for (int i = 0; i < m_rows; ++i) {
        const int y = kRowPitch * i;
        // The last row fills two more pixels and has no dividing line, so the colour reaches down
        // to the bottom edge of the frame.
        const int taller = i == m_rows - 1 ? 2 : 0;
        dc->FillSolidRect(RECT{kHeadLeft, y + 1, kBandLeft, y + 18 + taller}, kHeadFill);
        dc->FillSolidRect(RECT{kBandLeft, y + 1, width - 19, y + 16 + taller}, kBandFill);
        if (i < m_rows - 1) {
            // From the head cell on: a line from the view's left edge would
            // stand out beside the frame.
            dc->FillSolidRect(RECT{kHeadLeft, y + 18, kBandLeft, y + 19}, kHeadLine);
            dc->FillSolidRect(RECT{kBandLeft, y + 18, width - 19, y + 19}, kBandLine);
        }
    }
}

// Draws something for the first and last row alone; with a single row both parts run. The corners
// take the look of their row, so they change with the selection.
void CTimerView::DrawFrame(Dc* dc, int row, bool selected) {
    const int width = GetClientRect().Width();
    const int pick = selected ? 1 : 0;
    auto tile = [&](Bitmap& edge, int y) {
        const int step = edge.Width();
        // An edge bitmap that did not load has no width, and the loop below would not advance.
        if (step <= 0) {
            return;
        }
        for (int x = kHeadLeft; x < width - 19; x += step) {
            BlitTimerBitmap(dc, edge, x, y);
        }
    };
    if (row == 1) {
        tile(m_frame[kTop], 0);
        BlitTimerBitmap(dc, m_frame[kTopLeft + pick], 0, 0);
        BlitTimerBitmap(dc, m_frame[kTopRight + pick], width - 19 - m_frame[kTopRight].Width(), 0);
    }
    if (row == m_rows) {
        const int y = kRowPitch * m_rows;
        tile(m_frame[kBottom], y);
        BlitTimerBitmap(dc, m_frame[kBottomLeft + pick], 0, y);
        BlitTimerBitmap(dc, m_frame[kBottomRight + pick],
                        width - 19 - m_frame[kBottomRight].Width(), y);
    }
}

void CTimerView::DrawRowHead(Dc* dc, int row) {
    const bool selected = row == m_selectedRow;
    const int y = kRowPitch * (row - 1);
    const int taller = row == m_rows ? 2 : 0;
    dc->FillSolidRect(RECT{kHeadLeft, y + 1, kBandLeft, y + 18 + taller},
                      selected ? kSelectedHeadFill : kHeadFill);
    DrawFrame(dc, row, selected);
    BYTE on = 0;
    if (m_window != nullptr) {
        m_window->GetMask(on, 0);
    }
    const CSkinPart& box = selected ? m_selectedBox : m_box;
    // The sheet row is 1 for a program that is on and 0 otherwise; selection picks the part, not
    // the row.
    box.DrawSheetRow(dc, (on & ReversedBit(row)) != 0 ? 1 : 0, RECT{7, y + 2, 21, y + 16});
    // A single row needs no number to tell it apart.
    if (m_rows > 1) {
        char number[8];
        std::snprintf(number, sizeof number, "%1d", row);
        RECT r{23, y + 1, kBandLeft, y + 18};
        Font* oldFont = dc->SelectObject(&m_rowFont);
        const COLORREF oldColour = dc->SetTextColor(selected ? kSelectedText : kText);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        dc->DrawText(number, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldColour);
        dc->SelectObject(oldFont);
    }
}

void CTimerView::DrawRowText(Dc* dc, int row) {
    const bool selected = row == m_selectedRow;
    const int width = GetClientRect().Width();
    const int y = kRowPitch * (row - 1);
    const int taller = row == m_rows ? 3 : 2;
    // Filled even when the row has no texts, so the words of a program that has been cleared
    // disappear.
    dc->FillSolidRect(RECT{kBandLeft, y + 1, width - 20, y + 16 + taller},
                      selected ? kSelectedBandFill : kBandFill);
    const std::vector<std::string> texts = RowTexts(row);
    if (texts.empty()) {
        return;
    }
    Font* oldFont = dc->SelectObject(&m_rowFont);
    const COLORREF oldColour = dc->SetTextColor(selected ? kSelectedText : kText);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const std::vector<RECT>& columns = Columns();
    // Stops at the shorter list, so a view with fewer texts than columns, or the reverse, stays in
    // range.
    for (std::size_t i = 0; i < texts.size() && i < columns.size(); ++i) {
        RECT r = columns[i];
        // Row 1 moves down by 2 pixels and row 2 by 20, so a column spanning 1 to 16 lands at 3 to
        // 18 in row 1.
        OffsetRect(&r, 0, kRowPitch * row - 16);
        dc->DrawText(texts[i], &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------
// Input.

void CTimerView::OnLButtonDown(UINT, POINT pt) {
    // Division rounds towards zero, so y = -5 would otherwise count as row 1.
    if (m_window == nullptr || pt.y < 0) {
        return;
    }
    const int c = pt.y / kRowPitch;
    const int row = c + 1;
    // Below the last row there is no program: nothing is switched or selected.
    if (row > m_rows) {
        return;
    }
    QPointer<CTimerView> self(this);
    if (OnBox(pt, c)) {
        const int program = FirstProgram() + c;
        // The unreversed masks are used here, program 1 in bit 0, since this is the form sent to
        // the unit. Drawing uses the reversed ones.
        const BYTE bit = static_cast<BYTE>(1u << (program - 1));
        // Play and record programs never run together.
        const BYTE others = FirstProgram() == 1 ? 0xF8 : 0x07;
        // A box of an empty program switches nothing, though the click can still go on to select
        // the row.
        if ((m_window->GetProgrammedMask() & bit) != 0) {
            const BYTE on = m_window->GetOnMask();
            // Switching on clears the other group: play program 2 with record programs 4 and 5 on
            // is (0x18 | 0x02) & ~0xF8 = 0x02. Switching off touches just its own bit.
            const BYTE mask = (on & bit) != 0 ? static_cast<BYTE>(on & ~bit)
                                              : static_cast<BYTE>((on | bit) & ~others);
            m_window->SetOnMask(mask);
            // The view may be gone when the exchange returns, so no member is used before this
            // test.
            if (!self) {
                return;
            }
            Place();
            Dc* dc = GetDC();
            DrawRowHead(dc, row);
            ReleaseDC(dc);
        }
        if (!BoxClickSelects()) {
            return;
        }
    }
    // The selection names the program being edited, so it stays put while a dialog is open. Box
    // clicks above still switch programs.
    if (m_window->IsDialogOpen()) {
        return;
    }
    m_selectedRow = row;
    RedrawWindow();
    CTimerView* other = OtherView();
    if (other != nullptr && other->GetSelectedRow() != 0) {
        // Keeps at most one of the two panes selected. The broadcast makes the other pane redraw;
        // this one has already done so and is named as the sender.
        other->SetSelectedRow(0);
        if (COrvalisDoc* doc = Document()) {
            CUpdateHint hint;
            hint.target = CUpdateHint::kTimer;
            hint.code = CTimerWin::kHintCodeAll;
            doc->UpdateAllViews(this, CTimerWin::kHintTimer, &hint);
        }
    }
}

// The first click of the pair has already selected the row, so this just checks the state and asks
// the window to edit. A double click on the row head is ignored, as there it means two box clicks.
void CTimerView::OnLButtonDblClk(UINT, POINT pt) {
    if (m_window == nullptr || pt.x < kBandLeft) {
        return;
    }
    // The window owns the views, so one guard on it is enough; after RefreshMasks no member of
    // this view is touched.
    QPointer<CTimerWin> window(m_window);
    m_window->RefreshMasks();
    if (!window) {
        return;
    }
    BYTE active = 0;
    window->GetMask(active, 2);
    if (active != 0) {
        CErrorBox().ShowId(CTimerWin::kTextTimerActive, MB_OK | MB_ICONSTOP);
        return;
    }
    window->EditProgram();
}
