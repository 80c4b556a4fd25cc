// The tree list and the item pane: insertion in display order, growth,
// expanding and collapsing with renumbering, the range-checked accessors,
// and the item pane over a disc database of discs, a folder and albums.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/disc_db_file.h"
#include "model/disc_record.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/test_input.h"
#include "tests/core/test_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/item_pane.h"
#include "ui/tree_list.h"

namespace {

struct Shape {
    int level, row, firstChild, next;
    bool operator==(const Shape&) const = default;
};
std::vector<Shape> ShapeOf(const CTreeList& tree) {
    std::vector<Shape> out;
    for (int i = 1; i <= tree.GetCount(); ++i) {
        const ListItem* it = tree.GetItem(i);
        out.push_back({it->level, it->row, it->firstChild, it->next});
    }
    return out;
}

// A three-level tree built as the panes build theirs, always after the last
// item:   1 A (2 A1 (3 A1a, 4 A1b), 5 A2), 6 B (7 B1)
void BuildThreeLevels(CTreeList& tree) {
    ASSERT_EQ(tree.InsertItem(-1, 0, 1, 0, 10, "A", 100), 1);
    ASSERT_EQ(tree.InsertItem(1, 0, 1, 0, 11, "A1", 101), 2);
    ASSERT_EQ(tree.InsertItem(2, 0, 1, 0, 12, "A1a", 102), 3);
    ASSERT_EQ(tree.InsertItem(3, 1, 1, 0, 13, "A1b", 103), 4);
    ASSERT_EQ(tree.InsertItem(2, 1, 1, 0, 14, "A2", 104), 5);
    ASSERT_EQ(tree.InsertItem(1, 1, 1, 0, 15, "B", 105), 6);
    ASSERT_EQ(tree.InsertItem(6, 0, 1, 0, 16, "B1", 106), 7);
}

TEST(TreeList, InsertingAfterTheLastItemFollowsDepthFirstOrder) {
    CTreeList tree;
    BuildThreeLevels(tree);
    EXPECT_EQ(ShapeOf(tree), (std::vector<Shape>{{1, 1, 2, 6},
                                                 {2, 2, 3, 5},
                                                 {3, 3, 0, 4},
                                                 {3, 4, 0, 0},
                                                 {2, 5, 0, 0},
                                                 {1, 6, 7, 0},
                                                 {2, 7, 0, 0}}));
    EXPECT_EQ(tree.GetVisibleCount(), 7);
    EXPECT_EQ(tree.IsItemExpanded(1), 1);  // its first child was shown
    EXPECT_EQ(tree.GetLastChild(1), 5);
    EXPECT_EQ(tree.GetLastChild(3), 0);
    EXPECT_EQ(tree.GetLastSibling(2), 5);
    EXPECT_EQ(tree.FindParent(4), 2);
    EXPECT_EQ(tree.FindParent(7), 6);
    EXPECT_EQ(tree.FindParent(1), 1);
    EXPECT_EQ(tree.FindItemByData(104, 14), 5);
    EXPECT_EQ(tree.FindItemByData(104, 13), -1);
    EXPECT_EQ(tree.FindItemByData(104, -1), -1);
    // A hidden first child leaves its parent collapsed.
    EXPECT_EQ(tree.InsertItem(7, 0, 0, 0, 17, "B1x", 107), 8);
    EXPECT_EQ(tree.IsItemExpanded(7), 0);
    EXPECT_EQ(tree.GetItem(8)->row, 0);
    EXPECT_EQ(tree.CountVisibleItems(), 7);
}

TEST(TreeList, BadReferencesAndModesChangeNothing) {
    CTreeList tree;
    EXPECT_EQ(tree.InsertItem(-2, 0, 1, 0, 0, "x", 0), -1);
    EXPECT_EQ(tree.InsertItem(1, 0, 1, 0, 0, "x", 0), -1);  // past the count
    EXPECT_EQ(tree.InsertItem(-1, 2, 1, 0, 0, "x", 0), -2);
    EXPECT_EQ(tree.GetCount(), 0);
    ASSERT_EQ(tree.InsertItem(-1, 0, 1, 0, 0, "first", 0), 1);
    EXPECT_EQ(tree.InsertItem(-1, 1, 1, 0, 0, "second", 0), -1);  // -1 starts only an empty tree
    EXPECT_EQ(tree.InsertItem(0, 1, 1, 0, 0, "second", 0), -1);
    EXPECT_EQ(tree.GetCount(), 1);
}

TEST(TreeList, AllocationGrowsBy256) {
    CTreeList tree;
    EXPECT_EQ(tree.GetAllocated(), 0);
    ASSERT_EQ(tree.InsertItem(-1, 0, 1, 0, 0, "1", 1), 1);
    EXPECT_EQ(tree.GetAllocated(), 256);
    for (int i = 2; i <= 256; ++i) {
        ASSERT_EQ(tree.InsertItem(i - 1, 1, 1, 0, i, std::to_string(i), i), i);
    }
    EXPECT_EQ(tree.GetAllocated(), 256);
    EXPECT_EQ(tree.InsertItem(256, 1, 1, 0, 257, "257", 257), 257);
    EXPECT_EQ(tree.GetAllocated(), 512);
    EXPECT_EQ(tree.GetItemText(257), "257");
    EXPECT_EQ(tree.GetItem(257)->row, 257);
    EXPECT_EQ(tree.GetItem(256)->next, 257);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetAllocated(), 0);
    EXPECT_EQ(tree.GetItemText(1), CTreeList::kNotFound);
}

// A canvas that hands its presses to the tree on it, as the lists' windows do.
struct PressCanvas : uitest::Canvas {
    using uitest::Canvas::Canvas;
    void OnLButtonDown(UINT flags, POINT pt) override {
        if (tree != nullptr) {
            tree->OnLButtonDown(flags, pt.x, pt.y);
        }
    }
    CTreeList* tree = nullptr;
};

TEST(TreeList, CollapseAndExpandRenumberTheShownRows) {
    PressCanvas owner(300, 200);
    CTreeList tree;
    tree.Create({0, 0, 200, 160}, &owner, 0x808080, 16, 0);
    owner.tree = &tree;
    BuildThreeLevels(tree);
    EXPECT_EQ(tree.CollapseItem(2), 0);  // A1: its two children go
    EXPECT_EQ(ShapeOf(tree)[2].row, 0);
    EXPECT_EQ(ShapeOf(tree)[3].row, 0);
    EXPECT_EQ(tree.GetItem(5)->row, 3);
    EXPECT_EQ(tree.GetItemCount(), 5);   // the row list holds the shown rows
    EXPECT_EQ(tree.CollapseItem(1), 0);  // the top: everything under it, deeper too
    EXPECT_EQ(tree.CountVisibleItems(), 3);
    EXPECT_EQ(tree.GetItem(6)->row, 2);
    EXPECT_EQ(tree.GetItem(7)->row, 3);
    EXPECT_EQ(tree.GetItemCount(), 3);
    EXPECT_EQ(tree.FindItemByRow(2), 6);
    // Expanding shows the children but not the collapsed child's own.
    EXPECT_EQ(tree.ExpandItem(1), 0);
    EXPECT_EQ(tree.ExpandItem(1), -1);
    EXPECT_EQ(tree.CollapseItem(3), -1);  // already collapsed (never expanded)
    EXPECT_EQ(tree.GetItem(2)->row, 2);
    EXPECT_EQ(tree.GetItem(3)->row, 0);
    EXPECT_EQ(tree.GetItem(5)->row, 3);
    EXPECT_EQ(tree.GetItem(6)->row, 4);
    EXPECT_EQ(tree.GetItemCount(), 5);
    EXPECT_EQ(tree.ExpandItem(0), -1);
    EXPECT_EQ(tree.ExpandItem(8), -1);
    // A press on A1's row expands it again.
    RECT row;
    tree.GetRowRect(2, &row);
    ASSERT_TRUE(gui::test::UserClicks(&owner, row.left + 5, row.top + 3, 1));
    EXPECT_EQ(tree.IsItemExpanded(2), 1);
    EXPECT_EQ(tree.CountVisibleItems(), 7);
    EXPECT_EQ(Wnd::GetFocus(), tree.GetScrollBar());
    tree.ToggleExpand(6);
    EXPECT_EQ(tree.CountVisibleItems(), 6);
    EXPECT_EQ(tree.GetItemCount(), 6);
}

TEST(TreeList, AccessorsCheckTheirRange) {
    CTreeList tree;
    BuildThreeLevels(tree);
    EXPECT_EQ(tree.FindItemByRow(0), 0);
    EXPECT_EQ(tree.FindItemByRow(-1), 0);
    EXPECT_EQ(tree.FindItemByRow(8), 0);
    EXPECT_EQ(tree.GetItemText(0), "Not Found!!");
    EXPECT_EQ(tree.GetItemText(8), "Not Found!!");
    for (int bad : {0, 8, -3}) {
        EXPECT_EQ(tree.GetItemLevel(bad), -1);
        EXPECT_EQ(tree.GetItemTag(bad), -1);
        EXPECT_EQ(tree.GetItemData(bad), -1);
        EXPECT_EQ(tree.IsItemExpanded(bad), -1);
        EXPECT_EQ(tree.GetLastChild(bad), -1);
        EXPECT_EQ(tree.GetLastSibling(bad), -1);
        EXPECT_EQ(tree.FindParent(bad), -1);
        tree.SetItemText(bad, "x");
        tree.ReplaceItemText("x", bad);
    }
    // Child texts: the n-th child of the row's item, the last when there are
    // fewer; nothing past the rows or under a childless item.
    tree.SetChildText("second child", 2, 1);
    EXPECT_EQ(tree.GetItemText(5), "second child");
    tree.SetChildText("last child", 9, 1);
    EXPECT_EQ(tree.GetItemText(5), "last child");
    tree.SetChildText("itself", 0, 6);
    EXPECT_EQ(tree.GetItemText(6), "itself");
    tree.SetChildText("current", -1, -1);  // the current row, 1
    EXPECT_EQ(tree.GetItemText(1), "current");
    tree.SetChildText("none", 1, 3);  // A1a has no children
    tree.SetChildText("none", 0, 40);
    for (int i = 1; i <= tree.GetCount(); ++i) {
        EXPECT_NE(tree.GetItemText(i), "none");
    }
}

TEST(TreeList, PlainRowsShowTheirLinksIndentedByLevel) {
    uitest::Canvas owner(700, 200);
    CTreeList tree;
    tree.Create({0, 0, 640, 160}, &owner, 0x808080, 16, 0);
    BuildThreeLevels(tree);
    ClientDc dc(&owner);
    tree.DrawRows(&dc);
    const QRgb back = qRgb(0x79, 0x83, 0xB0);
    EXPECT_EQ(owner.At(0, 0), back);
    EXPECT_EQ(owner.At(600, 110), back);  // row 7 and the empty rows after
    EXPECT_EQ(owner.At(600, 150), back);
    auto inked = [&](int left, int right, int top) {
        for (int y = top; y < top + 15; ++y) {
            for (int x = left; x < right; ++x) {
                if (owner.At(x, y) != back) {
                    return true;
                }
            }
        }
        return false;
    };
    // Row 3 (level 3) is centred in 150..650: nothing left of 150.
    EXPECT_FALSE(inked(0, 150, 32));
    EXPECT_TRUE(inked(150, 624, 32));
}

// A database of two discs, a folder with two albums, and a disc's track.
struct DbFixture {
    DbFixture() {
        path = coretest::Root() / "tree" / "items.db";
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        EXPECT_EQ(file.Create(path, kDbKindFiles), 0);
        EXPECT_EQ(file.Open(path), 0);
        DiscRecord r;
        disc1 = file.AddRecord(kRecDisc, -1, r);
        track = file.AddRecord(kRecDiscTrack, disc1, r);
        folder = file.AddRecord(kRecFolder, -1, r);
        album1 = file.AddRecord(kRecAlbum, folder, r);
        album2 = file.AddRecord(kRecAlbum, folder, r);
        disc2 = file.AddRecord(kRecDisc, -1, r);
    }
    std::filesystem::path path;
    CDiscDbFile file;
    int disc1, track, folder, album1, album2, disc2;
};

TEST(ItemPane, RecordTypesAndChildRecordsOfTheCurrentRow) {
    DbFixture db;
    ASSERT_GE(db.album2, 0);
    uitest::Canvas owner(300, 200);
    CItemPane pane(CComponentPane::kKindFiles, &owner, 0x104);
    pane.CRowList::Create({0, 0, 200, 160}, &owner, 0x808080, 16, 0);
    pane.SetListRect(10, 10, 210, 170, FALSE);
    // 1 "Library" (no record): 2 disc 1, 3 folder (4 album 1, 5 album 2), 6 disc 2
    pane.InsertItem(-1, 0, 1, 0, -1, "Library", 0);
    pane.InsertItem(1, 0, 1, 0, db.disc1, "Disc 1", 0);
    pane.InsertItem(2, 1, 1, 0, db.folder, "Folder", 0);
    pane.InsertItem(3, 0, 1, 0, db.album1, "Album 1", 0);
    pane.InsertItem(4, 1, 1, 0, db.album2, "Album 2", 0);
    pane.InsertItem(3, 1, 1, 0, db.disc2, "Disc 2", 0);

    // Without a record source nothing has a state, and the walk follows the
    // children of the current row's item.
    EXPECT_EQ(pane.GetItemDbState(-1), 0);
    EXPECT_EQ(pane.GetNthChildRecord(0), -1);  // "Library" has no record
    EXPECT_EQ(pane.GetNthChildRecord(1), db.disc1);
    EXPECT_EQ(pane.GetNthChildRecord(3), db.disc2);
    EXPECT_EQ(pane.GetNthChildRecord(4), -1);  // past the chain's end
    pane.SetRecordSource(&db.file);
    struct Case {
        int row, state;
    };
    for (const Case& c : {Case{1, 0}, Case{2, kRecDisc}, Case{3, kRecFolder}, Case{4, kRecAlbum},
                          Case{6, kRecDisc}}) {
        pane.SetCurrentRow(c.row);
        EXPECT_EQ(pane.GetCurrentRow(), c.row);
        EXPECT_EQ(pane.GetItemDbState(-1), c.state) << c.row;
    }
    EXPECT_EQ(pane.GetItemDbState(db.track), kRecDiscTrack);
    EXPECT_EQ(pane.GetItemDbState(9999), 0);  // no such record
    pane.SetCurrentRow(3);                    // the folder: its albums
    EXPECT_EQ(pane.GetNthChildRecord(1), db.album1);
    EXPECT_EQ(pane.GetNthChildRecord(2), db.album2);
    EXPECT_EQ(pane.GetNthChildRecord(3), -1);
    pane.SetCurrentRow(2);  // a disc: only its own record, for n < 0
    EXPECT_EQ(pane.GetNthChildRecord(-1), db.disc1);
    EXPECT_EQ(pane.GetNthChildRecord(1), 0);
    EXPECT_EQ(pane.GetItemRecord(5), db.album2);
    EXPECT_EQ(pane.GetItemRecord(7), -1);
    // The base pane's constant answers.
    EXPECT_EQ(pane.GetCurrentItemLevel(), -1);
    EXPECT_EQ(pane.GetCurrentRecord(), -1);
    EXPECT_EQ(pane.OnMouseWheel(0, -120, 20, 20), 1);
    EXPECT_EQ(pane.GetScrollBar()->GetPos(), 1);
}

TEST(ItemPane, HitTestsThePaneRectangleAndTheRows) {
    uitest::Canvas owner(300, 200);
    CItemPane pane(CComponentPane::kKindCd, &owner, 0x104);
    pane.CRowList::Create({10, 10, 210, 170}, &owner, 0x808080, 16, 0);
    pane.SetListRect(10, 10, 210, 170, FALSE);
    pane.InsertItem(-1, 0, 1, 0, 4, "one", 0);
    pane.InsertItem(1, 1, 1, 0, 5, "two", 0);
    pane.SetItemCount(nullptr, pane.CountVisibleItems(), FALSE);
    EXPECT_EQ(pane.HitTestItem(20, 12), 1);
    EXPECT_EQ(pane.HitTestItem(20, 26), 2);   // row 2's first line
    EXPECT_EQ(pane.HitTestItem(20, 60), 0);   // a row without an item
    EXPECT_EQ(pane.HitTestItem(200, 12), 0);  // the scroll bar's strip
    EXPECT_EQ(pane.HitTestItem(5, 12), -1);
    EXPECT_EQ(pane.HitTestItem(20, 171), -1);
    // The pane draws its frame in its own colour.
    ClientDc dc(&owner);
    pane.DrawFrame(&dc, {0, 180, 50, 190});
    EXPECT_EQ(owner.At(0, 180), qRgb(0x7A, 0x6C, 0x91));
    pane.ShowScrollBar(SW_HIDE);
    EXPECT_FALSE(pane.GetScrollBar()->IsWindowVisible());
}

// Keeps the rows it is asked to repaint.
class RowRecorder : public CItemPane {
public:
    using CItemPane::CItemPane;
    std::vector<int> redrawn;
    void RedrawRow(int row) override { redrawn.push_back(row); }
};

TEST(ItemPane, CurrentRowRepaintsOnlyVisibleRows) {
    uitest::Canvas owner(300, 200);
    RowRecorder pane(CComponentPane::kKindCd, &owner, 0x104);
    pane.CRowList::Create({10, 10, 210, 58}, &owner, 0x808080, 16, 10);  // 3 rows
    pane.SetCurrentRow(2);
    EXPECT_EQ(pane.redrawn, (std::vector<int>{1, 2}));
    pane.redrawn.clear();
    pane.SetCurrentRow(7);  // outside: only the old row
    EXPECT_EQ(pane.redrawn, (std::vector<int>{2}));
    pane.redrawn.clear();
    pane.SetCurrentRow(3);
    EXPECT_EQ(pane.redrawn, (std::vector<int>{3}));
}

}  // namespace
