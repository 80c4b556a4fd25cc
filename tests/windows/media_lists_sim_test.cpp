// The Disc Library's media list and the File Media tree in the source panel,
// over a document on the simulated system with databases the tests fill:
// the media and their folders, the texts by medium and name mode, the click
// table, the tree's folders and albums, its rebuild, its hints and double
// click, the shared icons, and pictures of both lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/disc_database.h"
#include "platform/devices/cd_audio_sim.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/source_rig.h"
#include "windows/file_media_tree.h"
#include "windows/media_binding.h"
#include "windows/media_list_pane.h"

namespace fs = std::filesystem;

namespace {

using sourcerig::Hint;
using sourcerig::Host;
using sourcerig::System;

constexpr int kLibraryView = 0x101;
constexpr int kFileView = 0x102;

// A row as the test reads it: level and text.
struct Row {
    int level;
    std::string text;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.level << ":" << r.text;
}

std::vector<Row> ShownRows(const CItemPane& list) {
    std::vector<Row> rows;
    for (int row = 1;; ++row) {
        const ListItem* it = list.GetItem(list.FindItemByRow(row));
        if (it == nullptr) {
            return rows;
        }
        rows.push_back({it->level, it->text});
    }
}

POINT RowPoint(const CItemPane& list, int row) {
    RECT r{};
    list.GetRowRect(row, &r);
    EXPECT_FALSE(IsRectEmpty(r)) << row;
    return {r.left + 30, (r.top + r.bottom) / 2};
}

// A user's clicks (2: a double click) at a point of the host window.
void UserClicks(Host& host, POINT at, int count = 1) {
    EXPECT_TRUE(gui::test::UserClicks(&host, at.x, at.y, count));
}

int RowOfText(const CItemPane& list, const std::string& text) {
    for (int row = 1;; ++row) {
        const ListItem* it = list.GetItem(list.FindItemByRow(row));
        if (it == nullptr) {
            ADD_FAILURE() << "no row " << text;
            return 0;
        }
        if (it->text == text) {
            return row;
        }
    }
}

int AddDisc(CDiscDatabase* db, const std::string& a, const std::string& b, int parent = -1) {
    DiscInfo info;
    CopyText(info.titleA, a);
    CopyText(info.titleB, b);
    const int record = db->AddDisc(info);
    EXPECT_GE(record, 0);
    if (parent >= 0) {
        EXPECT_EQ(db->MoveDisc(record, parent), 0);
    }
    return record;
}

int AddFolder(CDiscDatabase* db, const std::string& name, int parent = -1) {
    const int record = db->AddChildRecord(parent, name);
    EXPECT_GE(record, 0);
    EXPECT_EQ(db->SetDiscTitles(record, name, name), 0);
    return record;
}

int AddAlbum(CDiscDatabase* db, const std::string& name, int folder = -1) {
    AlbumInfo info;
    CopyText(info.name, name);
    const int record = db->AddDisc2(folder, info);
    EXPECT_GE(record, 0);
    return record;
}

// A system with MD deck A and the PC's CD drive (no CD changer), with empty
// databases; the CD changer's database is opened besides.
struct LibrarySystem {
    static sim::Scenario Scenario() {
        doctest::UseProgramProfile();
        std::error_code ec;
        fs::remove_all(COrvalisDoc::DatabaseFolder(), ec);
        cdaudio::SetDriveSource([] { return std::make_shared<cdaudio::SimulatedDrive>(4); });
        sim::Scenario s = sim::Builtin("QX-A190");
        s.mdA.discs.clear();
        return s;
    }
    LibrarySystem() : system(Scenario()) {
        system.doc.OpenDiscDatabases(COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA);
    }
    ~LibrarySystem() { cdaudio::SetDriveSource({}); }
    CDiscDatabase* Db(int db) { return system.doc.GetDiscDatabase(db); }

    System system;
};

// Hands the media list the hints the window would route back to it.
void RouteBack(System& system, size_t from, CItemPane* list) {
    for (size_t i = from; i < system.hints.size(); ++i) {
        CUpdateHint hint;
        hint.target = system.hints[i].target;
        hint.code = system.hints[i].code;
        hint.value = system.hints[i].value;
        list->OnUpdateHint(nullptr, 1, &hint);
    }
}

TEST(MediaListSim, TheStoredMediaWithTwoFolderLevelsTextsByMediumAndNameMode) {
    LibrarySystem lib;
    ASSERT_NE(lib.system.doc.GetPcCdDrive(), nullptr);
    CDiscDatabase* cd = lib.Db(COrvalisDoc::kDbCd);
    CDiscDatabase* md = lib.Db(COrvalisDoc::kDbMdA);
    CDiscDatabase* pc = lib.Db(COrvalisDoc::kDbPcCd);
    ASSERT_TRUE(cd && md && pc);
    AddDisc(cd, "Alpha", "Alpha B");
    const int shelf = AddFolder(cd, "Shelf");
    AddDisc(cd, "Beta", "Beta B", shelf);
    const int inner = AddFolder(cd, "Inner", shelf);
    AddDisc(cd, "Gamma", "Gamma B", inner);
    // A third folder level is shown, but not what it holds.
    const int deep = AddFolder(cd, "Deep", inner);
    AddDisc(cd, "Delta", "Delta B", deep);
    AddDisc(cd, "Omega", "Omega B");
    AddDisc(pc, "Pc A", "Pc B");

    // The empty MD database has no row.
    Host host(0, kLibraryView);
    auto* list = static_cast<CMediaListPane*>(host.panel->GetMediaList());
    ASSERT_EQ(host.panel->GetShownList(), list);
    const std::vector<Row> withoutMd = {
        {1, "CD"},    {2, "Alpha"}, {2, "Shelf"}, {3, "Beta"}, {3, "Inner"},
        {4, "Gamma"}, {4, "Deep"},  {2, "Omega"}, {1, "PCCD"}, {2, "Pc B"},
    };
    EXPECT_EQ(ShownRows(*list), withoutMd);
    EXPECT_EQ(list->GetCurrentMediaKind(), 1);

    // An MD disc comes: the list is filled anew.
    AddDisc(md, "Mini A", "Mini B");
    list->Refill();
    std::vector<Row> all = withoutMd;
    all.insert(all.begin() + 8, {{1, "MD"}, {2, "Mini A"}});
    EXPECT_EQ(ShownRows(*list), all);

    // The first titles for the MD (the CD only with a changer in the system),
    // the PC's discs keep theirs.
    list->SetNameMode(CMediaListPane::kNameFirst);
    all[9].text = "Mini B";
    EXPECT_EQ(ShownRows(*list), all);
    // A title written meanwhile is taken when the mode changes back.
    const int mini = md->GetLink(-1, 1);
    ASSERT_EQ(md->SetDiscTitles(mini, "Mini A2", "Mini B"), 0);
    list->SetNameMode(CMediaListPane::kNameSecond);
    all[9].text = "Mini A2";
    EXPECT_EQ(ShownRows(*list), all);
    // A medium folds and unfolds on a double click of its current row.
    const int mdRow = RowOfText(*list, "MD");
    const POINT at = RowPoint(*list, mdRow);
    UserClicks(host, at);
    RouteBack(lib.system, 0, list);
    UserClicks(host, at, 2);
    EXPECT_EQ(ShownRows(*list).size(), all.size() - 1);
    UserClicks(host, at, 2);
    EXPECT_EQ(ShownRows(*list), all);
}

TEST(MediaListSim, AClickTellsTheMediumAndTheRecordAsTheTableSays) {
    LibrarySystem lib;
    CDiscDatabase* cd = lib.Db(COrvalisDoc::kDbCd);
    CDiscDatabase* pc = lib.Db(COrvalisDoc::kDbPcCd);
    const int alpha = AddDisc(cd, "Alpha", "A");
    const int beta = AddDisc(cd, "Beta", "B");
    const int pcDisc = AddDisc(pc, "Pc", "Pc");
    Host host(0, kLibraryView);
    auto* list = static_cast<CMediaListPane*>(host.panel->GetMediaList());
    struct Case {
        const char* row;
        std::vector<Hint> hints;
        const char* current;  // after the hints came back
    };
    const Case cases[] = {
        // From the medium row to one of its discs: another level.
        {"Alpha", {{20, 103, 1}, {20, 102, alpha}}, "Alpha"},
        // A disc of the same medium: the record only.
        {"Beta", {{20, 102, beta}}, "Beta"},
        // A disc of another medium: the medium first.
        {"Pc", {{20, 103, 5}, {20, 102, pcDisc}}, "Pc"},
        // A medium row: the medium only, and it is current at once.
        {"CD", {{20, 103, 1}}, "CD"},
        // The current row again: nothing.
        {"CD", {}, "CD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const size_t from = lib.system.hints.size();
        const POINT at = RowPoint(*list, RowOfText(*list, c.row));
        UserClicks(host, at);
        EXPECT_EQ(std::vector<Hint>(lib.system.hints.begin() + static_cast<long>(from),
                                    lib.system.hints.end()),
                  c.hints);
        RouteBack(lib.system, from, list);
        EXPECT_EQ(list->GetCurrentRowNumber(), RowOfText(*list, c.current));
    }
    EXPECT_EQ(list->GetSelectedMediaKind(), 1);
    EXPECT_EQ(host.panel->GetMediaListSelection(), 1);

    // A title written in a window of the PC's drive reaches its row.
    ASSERT_EQ(pc->SetDiscTitles(pcDisc, "Pc", "Renamed"), 0);
    CUpdateHint hint;
    hint.target = 20;
    hint.code = 105;
    hint.value = 2;
    hint.extra[0] = CComponentPane::kKindPcCd;
    hint.extra[1] = pcDisc;
    list->OnUpdateHint(nullptr, 1, &hint);
    EXPECT_EQ(list->GetItemText(list->FindItemByRow(RowOfText(*list, "Renamed"))), "Renamed");
}

TEST(MediaListSim, TwoListsShareTheIconsAndOneGoesWhileTheOtherDraws) {
    LibrarySystem lib;
    AddDisc(lib.Db(COrvalisDoc::kDbCd), "Alpha", "A");
    AddDisc(lib.Db(COrvalisDoc::kDbPcCd), "Pc", "Pc");
    Host shown(0, kLibraryView);
    const QImage before = shown.Shot();
    {
        Host other(0, kLibraryView);
        EXPECT_EQ(other.Shot(), before);
    }
    EXPECT_EQ(shown.Shot(), before);
    EXPECT_FALSE(testpictures::Save(before, "media-list").isEmpty());
}

TEST(MediaListSim, TheBindingTheHintsAndRowsOutsideTheList) {
    LibrarySystem lib;
    CDiscDatabase* cd = lib.Db(COrvalisDoc::kDbCd);
    CDiscDatabase* pc = lib.Db(COrvalisDoc::kDbPcCd);
    const int disc = AddDisc(cd, "Alpha", "A");
    const int shelf = AddFolder(cd, "Shelf");
    const int inside = AddDisc(cd, "Beta", "B", shelf);
    const int pcDisc = AddDisc(pc, "Pc", "Pc");

    // Media 1, 2 and 5 name their databases; the record tests read them.
    struct Bound {
        int medium;
        CDiscDatabase* db;
    };
    for (const Bound& b : {Bound{1, cd}, Bound{2, lib.Db(COrvalisDoc::kDbMdA)}, Bound{5, pc},
                           Bound{3, nullptr}, Bound{0, nullptr}}) {
        EXPECT_EQ(CMediaBinding(b.medium).GetDatabase(), b.db) << b.medium;
    }
    struct Record {
        CDiscDatabase* db;
        int record;
        BOOL folder;
        BOOL disc;
    };
    for (const Record& r : {Record{cd, shelf, TRUE, FALSE}, Record{cd, disc, FALSE, TRUE},
                            Record{cd, -1, FALSE, FALSE}, Record{cd, 99999, FALSE, FALSE},
                            Record{nullptr, disc, FALSE, FALSE}}) {
        SCOPED_TRACE(r.record);
        EXPECT_EQ(CMediaBinding::IsFolderRecord(r.db, r.record), r.folder);
        EXPECT_EQ(CMediaBinding::IsDiscRecord(r.db, r.record), r.disc);
    }

    Host host(0, kLibraryView);
    auto* list = static_cast<CMediaListPane*>(host.panel->GetMediaList());
    auto send = [list](int code, int value) {
        CUpdateHint hint;
        hint.target = 20;
        hint.code = code;
        hint.value = value;
        list->OnUpdateHint(nullptr, 1, &hint);
    };
    // 102 finds the record in the medium that 103 named, unfolding its
    // folder.
    list->CollapseItem(list->FindItemByRow(RowOfText(*list, "Shelf")));
    send(103, 1);
    send(102, inside);
    EXPECT_EQ(list->GetCurrentRowNumber(), RowOfText(*list, "Beta"));
    // Another medium's record is looked for after 103 names that medium.
    send(103, 5);
    send(102, pcDisc);
    EXPECT_EQ(list->GetCurrentRowNumber(), RowOfText(*list, "Pc"));
    // 29 fills the list anew; the current row stays on its disc.
    AddDisc(cd, "Gamma", "G");
    send(29, 0);
    EXPECT_EQ(ShownRows(*list).size(), 7u);
    EXPECT_EQ(list->GetCurrentRowNumber(), RowOfText(*list, "Pc"));
    // 30 holds the scroll bar while the system is busy.
    send(30, 1);
    EXPECT_FALSE(list->GetScrollBar()->IsWindowEnabled());
    send(30, 0);
    EXPECT_TRUE(list->GetScrollBar()->IsWindowEnabled());
    // Rows and records that are not there change nothing.
    const std::vector<Row> before = ShownRows(*list);
    list->RedrawRow(999);
    send(102, 99999);
    EXPECT_EQ(ShownRows(*list), before);
    EXPECT_EQ(list->GetCurrentRowNumber(), RowOfText(*list, "Pc"));
}

// ---------------------------------------------------------------------------
// The File Media tree.

struct FileSystem {
    FileSystem() : lib() {
        deck = lib.system.doc.GetAudioFileDeck();
        db = lib.Db(COrvalisDoc::kDbFiles);
        EXPECT_TRUE(deck != nullptr && db != nullptr);
        // Two folders with albums, an album at the top level, and a record
        // of another type between them, which has no row.
        first = AddFolder(db, "Jazz");
        AddAlbum(db, "Blue", first);
        AddAlbum(db, "Night", first);
        DiscRecord stray{};
        EXPECT_GE(db->AddRecord(kRecFileTrack, -1, stray), 0);
        second = AddFolder(db, "Rock");
        AddAlbum(db, "Loud", second);
        single = AddAlbum(db, "Single");
    }
    LibrarySystem lib;
    CAudioFileDeck* deck = nullptr;
    CDiscDatabase* db = nullptr;
    int first = -1;
    int second = -1;
    int single = -1;
};

TEST(FileMediaTreeSim, FoldersAndAlbumsARebuildKeepsTheUnfoldedFoldersAndTheRootIsNoAlbum) {
    FileSystem files;
    Host host(CComponentPane::kKindFiles, kFileView);
    auto* tree = static_cast<CFileMediaTree*>(host.panel->GetFileMediaTree());
    ASSERT_EQ(host.panel->GetShownList(), tree);
    // The deck's own first album leads.
    const std::vector<Row> all = {
        {1, "FileMedia"}, {2, "My Album"}, {2, "Jazz"}, {3, "Blue"},
        {3, "Night"},     {2, "Rock"},     {3, "Loud"}, {2, "Single"},
    };
    EXPECT_EQ(ShownRows(*tree), all);
    // A new tree selects no album.
    EXPECT_EQ(tree->GetSelectedAlbum(), -1);
    EXPECT_EQ(files.deck->GetShownAlbum(), -1);

    // Folded Rock, a new folder: after the rebuild only Jazz is unfolded.
    tree->ToggleFolder(tree->FindItemByRow(RowOfText(*tree, "Rock")));
    const int pop = AddFolder(files.db, "Pop");
    AddAlbum(files.db, "Sweet", pop);
    tree->Rebuild();
    EXPECT_EQ(ShownRows(*tree), (std::vector<Row>{{1, "FileMedia"},
                                                  {2, "My Album"},
                                                  {2, "Jazz"},
                                                  {3, "Blue"},
                                                  {3, "Night"},
                                                  {2, "Rock"},
                                                  {2, "Single"},
                                                  {2, "Pop"}}));

    // A click on an album selects it and tells the windows; the root is
    // album -1.
    const POINT single = RowPoint(*tree, RowOfText(*tree, "Single"));
    UserClicks(host, single);
    EXPECT_EQ(files.deck->GetShownAlbum(), files.single);
    EXPECT_TRUE(files.lib.system.HasHint({11, 7, files.single}));
    const POINT root = RowPoint(*tree, 1);
    UserClicks(host, root);
    EXPECT_EQ(tree->GetSelectedAlbum(), -1);
    EXPECT_EQ(files.deck->GetShownAlbum(), -1);
    EXPECT_TRUE(files.lib.system.HasHint({11, 7, -1}));

    // Selecting an album inside a folded folder unfolds it.
    const int loud = files.db->GetLink(files.second, 3);
    tree->SelectItemById(loud);
    EXPECT_EQ(tree->GetCurrentRowNumber(), RowOfText(*tree, "Loud"));
    EXPECT_EQ(tree->IsItemExpanded(tree->FindItemByRow(RowOfText(*tree, "Rock"))), 1);
}

TEST(FileMediaTreeSim, HintsRenameOneRowOrRebuildAndADoubleClickOpensTheAlbum) {
    FileSystem files;
    Host host(CComponentPane::kKindFiles, kFileView);
    auto* tree = static_cast<CFileMediaTree*>(host.panel->GetFileMediaTree());
    // The second album of Jazz is renamed while Jazz is current.
    tree->SelectItemById(files.first);
    const int night = files.db->GetLink(files.db->GetLink(files.first, 3), 4);
    ASSERT_EQ(files.db->SetDiscTitles(night, "Dawn", "Dawn"), 0);
    CUpdateHint hint;
    hint.target = 20;
    hint.code = 105;
    hint.value = 1;
    hint.extra[0] = 10;
    hint.extra[1] = 2;
    tree->OnUpdateHint(nullptr, 1, &hint);
    EXPECT_EQ(ShownRows(*tree)[4], (Row{3, "Dawn"}));
    EXPECT_EQ(ShownRows(*tree)[3], (Row{3, "Blue"}));
    // Extra 255: the whole tree anew.
    AddAlbum(files.db, "Late");
    hint.extra[0] = CFileMediaTree::kWholeTree;
    tree->OnUpdateHint(nullptr, 1, &hint);
    EXPECT_EQ(ShownRows(*tree).back(), (Row{2, "Late"}));
    EXPECT_EQ(tree->GetCurrentRecord(), files.first);

    // A double click opens an album in the deck and tells the windows.
    files.lib.system.hints.clear();
    const POINT single = RowPoint(*tree, RowOfText(*tree, "Single"));
    UserClicks(host, single, 2);
    EXPECT_EQ(files.deck->GetCurrentDisc(), files.single);
    EXPECT_EQ(tree->GetSelectedAlbum(), files.single);
    EXPECT_TRUE(files.lib.system.HasHint({20, 104, 0}));
    // Again on the open album: nothing.
    files.lib.system.hints.clear();
    UserClicks(host, single, 2);
    EXPECT_TRUE(files.lib.system.hints.empty());
    // On a folder: it folds.
    const POINT jazz = RowPoint(*tree, RowOfText(*tree, "Jazz"));
    UserClicks(host, jazz);
    UserClicks(host, jazz, 2);
    EXPECT_EQ(tree->IsItemExpanded(tree->FindItemByRow(RowOfText(*tree, "Jazz"))), 0);
    EXPECT_FALSE(files.lib.system.HasHint({20, 104, 0}));
}

TEST(FileMediaTreeSim, TheHoverRowFollowsADragAndOtherKindsDrawNoRows) {
    FileSystem files;
    Host host(CComponentPane::kKindFiles, kFileView);
    auto* tree = static_cast<CFileMediaTree*>(host.panel->GetFileMediaTree());
    const POINT rock = RowPoint(*tree, RowOfText(*tree, "Rock"));
    tree->OnMouseMove(0, rock.x, rock.y);
    EXPECT_EQ(tree->GetHoverRow(), RowOfText(*tree, "Rock"));
    const QImage shot = host.Shot();
    // The row's top line, above its text.
    EXPECT_EQ(shot.pixel(rock.x + 10, rock.y - 6), qRgb(0x94, 0x8D, 0xA7));
    EXPECT_FALSE(testpictures::Save(shot, "file-media-tree").isEmpty());
    // Past the rows, and outside the list, no row is hovered.
    const RECT pane = tree->GetPaneRect();
    tree->OnMouseMove(0, rock.x, pane.bottom - 3);
    EXPECT_EQ(tree->GetHoverRow(), -1);
    tree->OnMouseMove(0, rock.x, rock.y);
    tree->OnMouseMove(0, pane.right + 5, rock.y);
    EXPECT_EQ(tree->GetHoverRow(), -1);

    // A tree bound to another kind leaves its rows unpainted.
    Host cd(0, kFileView);
    Dc* dc = cd.GetDC();
    const RECT list = cd.panel->GetFileMediaTree()->GetPaneRect();
    dc->FillSolidRect(list, 0x00FF00);
    cd.panel->GetFileMediaTree()->DrawRows(dc);
    cd.ReleaseDC(dc);
    const QImage image = cd.BackBuffer();
    EXPECT_EQ(image.pixel(list.left + 20, list.top + 8), qRgb(0, 0xFF, 0));
}

}  // namespace
