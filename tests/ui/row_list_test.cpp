// The row list: row geometry, the scroll settings it keeps, drawing through
// the scroll bar (and not twice while it draws), hit tests and a picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gui/client_dc.h"
#include "platform/gui/test_input.h"
#include "tests/ui/ui_test_support.h"
#include "ui/row_list.h"

namespace {

// Paints row N in a colour of its own and keeps the rows it was asked for.
class ColourList : public CRowList {
public:
    std::vector<int> drawn;
    int batches = 0;
    int stepInside = 0;  // scroll steps tried while rows are drawn
    static QRgb RowColour(int row) { return 0xFF000000u | static_cast<QRgb>(row * 0x0A0B0C); }

    void BeginDraw() override {
        ++batches;
        drawn.clear();
    }
    void DrawRow(int row, Dc* dc, const RECT* r) override {
        drawn.push_back(row);
        const QRgb c = row <= GetItemCount() ? RowColour(row) : 0xFFFFFFFFu;
        dc->FillSolidRect(*r, static_cast<COLORREF>(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16));
        if (stepInside > 0) {
            --stepInside;
            GetScrollBar()->Step(CScrollBarEx::kPressLower);
        }
    }
};

// A canvas that hands its presses to the list on it, as the lists' windows do.
struct PressCanvas : uitest::Canvas {
    using uitest::Canvas::Canvas;
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (list != nullptr) {
            list->OnLButtonDown(flags, pt.x, pt.y);
        }
    }
    CRowList* list = nullptr;
};

struct ListFixture {
    explicit ListFixture(int items, RECT rect = {10, 20, 110, 120}) {
        list.Create(rect, &owner, 0x808080, 16, items);
        owner.list = &list;
    }
    PressCanvas owner{200, 200};
    ColourList list;
};

TEST(RowList, ListIsCutToWholeRowsAndTheBarRunsAlongIt) {
    uitest::Canvas owner(200, 200);
    ColourList list;
    list.Create({10, 20, 110, 120}, &owner, 0x808080, 16, 20);
    EXPECT_EQ(list.GetListRect(), (RECT{10, 20, 110, 116}));
    EXPECT_EQ(list.GetVisibleRows(), 6);
    RECT bar;
    list.GetScrollBar()->GetWindowRect(&bar);
    owner.ScreenToClient(&bar);
    EXPECT_EQ(bar, (RECT{98, 20, 114, 116}));
    EXPECT_EQ(list.GetScrollBar()->GetWindowText(), "ScrollBarEx");
    EXPECT_EQ(list.GetScrollBar()->GetDlgCtrlID(), 1000u);
    // Created with a position the bar accepts, not 0.
    EXPECT_EQ(list.GetScrollBar()->GetPos(), 1);
    EXPECT_EQ(list.GetScrollBar()->GetLastPos(), 15);
    EXPECT_EQ(list.GetScrollBar()->GetPage(), 6);
    RECT row;
    list.GetRowRect(3, &row);
    EXPECT_EQ(row, (RECT{10, 52, 94, 67}));  // a pixel short of its pitch
    list.GetRowRect(7, &row);
    EXPECT_EQ(row, (RECT{}));
    RECT text;
    list.GetTextArea(&text);
    EXPECT_EQ(text, (RECT{10, 20, 94, 116}));
}

TEST(RowList, ShortListDrawsFromTheFirstRowAndEveryPosition) {
    uitest::Canvas owner(200, 200);
    ColourList list;
    list.Create({10, 20, 110, 120}, &owner, 0x808080, 16, 3);
    EXPECT_EQ(list.GetLastTopRow(), 1);
    ClientDc dc(&owner);
    list.DrawRows(&dc);
    EXPECT_EQ(list.GetTopRow(), 1);
    EXPECT_EQ(list.GetScrollBar()->GetPos(), 1);
    EXPECT_EQ(list.drawn, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The picture: three coloured rows, the rest painted empty, the
    // separating line and the scroll strip left alone.
    EXPECT_EQ(owner.At(10, 20), ColourList::RowColour(1));
    EXPECT_EQ(owner.At(93, 50), ColourList::RowColour(2));
    EXPECT_EQ(owner.At(50, 66), ColourList::RowColour(3));
    EXPECT_EQ(owner.At(50, 70), 0xFFFFFFFFu);
    EXPECT_TRUE(owner.Untouched(50, 35));  // row 1's last pitch line
    EXPECT_TRUE(owner.Untouched(94, 25));
}

TEST(RowList, ScrollingRepaintsTheRowsButNotTwiceWhileDrawing) {
    uitest::Canvas owner(200, 200);
    ColourList list;
    list.Create({10, 20, 110, 120}, &owner, 0x808080, 16, 20);
    CScrollBarEx* bar = list.GetScrollBar();
    bar->RedrawAll();
    gui::test::MouseDown(bar, 8, 90);  // lower arrow of the 96-pixel bar
    gui::test::MouseUp(bar, 8, 90);
    EXPECT_EQ(list.batches, 1);
    EXPECT_EQ(list.drawn, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(owner.At(10, 20), ColourList::RowColour(2));
    // A step taken while the rows are drawn moves the bar only.
    list.stepInside = 1;
    ClientDc dc(&owner);
    list.DrawRows(&dc);
    EXPECT_EQ(list.batches, 2);
    EXPECT_EQ(bar->GetPos(), 3);
    EXPECT_EQ(list.drawn, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(bar->IsBatch());
    // Dragging the thumb repaints too.
    gui::test::MouseDown(bar, 8, 30);
    ASSERT_EQ(bar->GetPress(), CScrollBarEx::kPressThumb);
    gui::test::MouseMove(bar, 8, 60, true);
    gui::test::MouseUp(bar, 8, 60);
    EXPECT_EQ(list.batches, 3);
    EXPECT_EQ(list.GetTopRow(), bar->GetPos());
    EXPECT_GT(list.GetTopRow(), 3);
}

TEST(RowList, HitTestTilesTheRowsAndLeavesTheStrip) {
    ListFixture f(20);
    struct Case {
        int x, y, row;
    };
    const Case cases[] = {
        {50, 19, -1},                                             // above the list
        {9, 30, -1},                                              // left of it
        {50, 20, 1},  {50, 35, 1},                                // row 1's last pixel line
        {50, 36, 2},  {50, 115, 6},  {50, 116, -1}, {94, 30, 0},  // the scroll bar's strip
        {109, 30, 0}, {110, 30, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.list.HitTestRow(c.x, c.y), c.row) << c.x << "," << c.y;
    }
}

TEST(RowList, TopRowStaysWithinTheItemsAndShrinkingHoldsThePosition) {
    ListFixture f(20);
    f.list.SetTopRow(0, FALSE);
    f.list.SetTopRow(21, FALSE);
    EXPECT_EQ(f.list.GetTopRow(), 1);
    f.list.SetTopRow(15, FALSE);
    EXPECT_EQ(f.list.GetScrollBar()->GetPos(), 15);
    int first = 0, last = 0;
    f.list.GetVisibleRange(&first, &last);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(last, 20);
    // Ten items left: the position follows the new last top row.
    ClientDc dc(&f.owner);
    f.list.SetItemCount(&dc, 10, TRUE);
    EXPECT_EQ(f.list.GetScrollBar()->GetPos(), 5);
    EXPECT_EQ(f.list.drawn, (std::vector<int>{5, 6, 7, 8, 9, 10}));
    // A taller list keeps the position until the next drawing asks.
    f.list.SetListRect({10, 20, 110, 164}, FALSE);
    EXPECT_EQ(f.list.GetVisibleRows(), 9);
    EXPECT_EQ(f.list.GetScrollBar()->GetLastPos(), 2);
    f.list.SetRowHeight(12, FALSE);
    EXPECT_EQ(f.list.GetVisibleRows(), 12);
    EXPECT_EQ(f.list.GetListRect().bottom, 164);
}

TEST(RowList, PressGivesTheFocusToTheBar) {
    ListFixture f(20);
    ASSERT_TRUE(gui::test::UserClicks(&f.owner, 20, 30, 1));
    EXPECT_EQ(Wnd::GetFocus(), f.list.GetScrollBar());
}

TEST(RowList, OwnerGoingFirstLeavesTheListSafeToDestroy) {
    auto owner = std::make_unique<uitest::Canvas>(200, 200);
    ColourList list;
    list.Create({10, 20, 110, 120}, owner.get(), 0x808080, 16, 20);
    ASSERT_NE(list.GetScrollBar(), nullptr);
    owner.reset();  // the bar's window goes, the list still owns the object
    ASSERT_NE(list.GetScrollBar(), nullptr);
    EXPECT_EQ(list.GetScrollBar()->GetSafeHwnd(), nullptr);
}

}  // namespace
