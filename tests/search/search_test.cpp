// The disc database search: the condition dialog's greying, checks and
// remembered conditions, and the result window's query over databases made
// here (the genre lookup, the ALL order, rows newest first, the byte sort
// and its direction, the chosen row's hint, the placement).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeWidget>

#include "app/db_search.h"
#include "app/search_dlg.h"
#include "app/search_result_dlg.h"
#include "app/search_sources.h"
#include "model/disc_database.h"
#include "model/genre_table.h"
#include "model/update_hint.h"
#include "model/update_sink.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"
#include "tests/core/test_env.h"
#include "tests/model/genre_fixture.h"
#include "tests/support/test_pictures.h"
#include "tests/support/drop_down_choice.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the document so that a test can see what the result window announces. Hints are
// copied into a list in the order they come, and the other calls answer that there is no main
// window and no device.
class HintSink : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint& hint) override { hints.push_back(hint); }
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
    std::vector<CUpdateHint> hints;
};

// The artist goes into textC. The genre byte is stored as given, so a test can file a disc under a
// genre without naming that genre in the disc's text.
DiscInfo Disc(const std::string& a, const std::string& b, const std::string& artist, BYTE genre,
              BYTE attr) {
    DiscInfo info;
    CopyText(info.titleA, a);
    CopyText(info.titleB, b);
    CopyText(info.textC, artist);
    info.genre = genre;
    info.attribute = attr;
    return info;
}

// A disc with titled tracks; returns the disc's record.
int AddDisc(CDiscDatabase& db, const DiscInfo& info, const std::vector<std::string>& tracks) {
    // The two track calls count differently: InsertBlankTrack takes a position from 0,
    // SetTrackInfo a track number from 1. The blank has to be inserted before it can be filled, so
    // track k = 0 is inserted at 0 and then set as number 1.
    const int d = db.AddDisc(info);
    EXPECT_GE(d, 0);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        EXPECT_GE(db.InsertBlankTrack(d, static_cast<int>(k)), 0);
        TrackInfo t;
        CopyText(t.titleA, tracks[k]);
        t.length = 60;
        EXPECT_EQ(db.SetTrackInfo(d, static_cast<int>(k) + 1, &t, 0), 0);
    }
    return d;
}

using genretest::kJazz;
using genretest::kRock;

// Five databases in a folder of their own, a genre table, and the search's
// sources pointing at them.
struct World {
    // Builds the surroundings a search needs and registers them as the sources in use. It must
    // exist before a search dialog or result window is made, and outlive it, since the sources
    // hold plain pointers into this object.
    World() {
        // The counter gives each World its own folder within a run, so discs from one test cannot
        // turn up in the results of the next.
        static int n = 0;
        folder = coretest::Root() / ("search-" + std::to_string(++n));
        fs::create_directories(folder);
        genretest::SeedGenres(folder);
        genres = std::make_unique<CGenreTable>(folder);
        const char* names[] = {"cd.2db", "md1.2db", "md2.2db", "pccd.2db", "vrmedia.2db"};
        for (int i = 0; i < COrvalisDoc::kDbCount; ++i) {
            auto& db = dbs[static_cast<std::size_t>(i)];
            db = std::make_unique<CDiscDatabase>();
            // Each database file is created first and then opened, and it stays open until a test
            // closes it to play an absent database.
            EXPECT_EQ(db->Create(folder / names[i], i), 0);
            EXPECT_EQ(db->Open(folder / names[i]), 0);
            sources.databases[static_cast<std::size_t>(i)] = db.get();
        }
        sources.genres = genres.get();
        sources.systemFlags = 0x1;  // the CD function, no PC CD
        sources.document = &doc;
        CSearchSources::SetForTest(&sources);
    }
    // The destructor body runs before the members are destroyed, so the registered pointer is gone
    // before the databases it leads to.
    ~World() { CSearchSources::SetForTest(nullptr); }
    CDiscDatabase& Db(int i) { return *dbs[static_cast<std::size_t>(i)]; }

    // Members are destroyed from the last to the first, so the sources go before the document, the
    // databases and the genre table they point to. Keep them last.
    fs::path folder;
    std::unique_ptr<CGenreTable> genres;
    std::array<std::unique_ptr<CDiscDatabase>, COrvalisDoc::kDbCount> dbs;
    HintSink doc;
    CSearchSources sources;
};

// Answers every box with OK and keeps the texts.
class Boxes {
public:
    // The script holds this object's address, so the object must stay where it is for as long as
    // the script is installed. Without a script, a message box would have nobody to answer it in a
    // test.
    Boxes() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            texts.push_back(call.text);
            return IDOK;
        });
    }
    // Takes the script away before the list of texts it writes to is gone.
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    std::vector<std::string> texts;
};

using droptest::ChooseFromDropDown;

void Choose(CDropDownEdit3& field, UINT id) {
    ChooseFromDropDown(field, id);
}

// Runs the search's dialog with the given steps inside its loop; a dialog
// the steps did not end is cancelled.
int RunDialog(CDbSearch& search, const std::function<void(CSearchDlg&)>& steps) {
    // The steps run from a hook called for modal dialogs, while AskConditions is still waiting for
    // its result. Dialogs of other classes are left alone by the cast. Whether the steps ended the
    // dialog is judged by the stored keyword and medium, so steps that finish a search must change
    // at least one of them or the run is treated as cancelled.
    Dialog::SetModalHook([&steps, &search](Dialog& d) {
        auto* dlg = dynamic_cast<CSearchDlg*>(&d);
        if (!dlg) {
            return;
        }
        const std::string before = search.GetKeyword();
        const int media = search.GetMedia();
        steps(*dlg);
        if (search.GetKeyword() == before && search.GetMedia() == media) {
            // Without this, steps that only look at the dialog would leave AskConditions waiting.
            dlg->EndDialog(IDCANCEL);
        }
    });
    const int result = search.AskConditions();
    // The hook refers to this function's own arguments, so it must not stay installed after the
    // return.
    Dialog::SetModalHook(nullptr);
    return result;
}

TEST(SearchNames, MediaAndItemTables) {
    // Stored media numbers are the positions in this list counted from 1, so MD is 2 and PC CD is
    // 5. Changing the order would change what a stored number means.
    EXPECT_EQ(SearchMediaNames(),
              (std::vector<std::string>{"CD", "MD", "FILE MEDIA", "ALL", "PC CD"}));
    EXPECT_EQ(SearchItemNames(),
              (std::vector<std::string>{"GENRE", "ARTIST NAME", "DISC NAME", "TRACK NAME", "ALL"}));
}

// Five tries give four messages: medium, item and keyword are checked in that order, each try
// stops at the first one that is wrong, and the last try succeeds without a box.
TEST(SearchDlg, ChecksInOrderAndStoresTheConditions) {
    World world;
    Boxes boxes;
    CDbSearch search(nullptr);
    const int result = RunDialog(search, [](CSearchDlg& d) {
        d.OnSearch();                                               // nothing chosen
        Choose(d.GetMediaField(), CDropDownEdit3::kFirstBase + 1);  // MD
        d.OnSearch();
        // The text is exactly that of a valid item but was not picked from the menu, and that
        // alone gets it refused. This is why the item message is expected twice.
        d.GetItemField().SetText("DISC NAME");  // typed, not chosen
        d.OnSearch();
        Choose(d.GetItemField(), CDropDownEdit3::kSecondBase + 2);  // DISC NAME
        d.OnSearch();
        d.GetKeywordField().SetText("Blue");
        d.OnSearch();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "Please set the media correctly.", "Please set the item correctly.",
                               "Please set the item correctly.", "Please set the keyword."}));
    // The menu offset counts from 0 and the stored number from 1: MD at offset 1 is stored as 2,
    // and DISC NAME at offset 2 as 3.
    EXPECT_EQ(search.GetMedia(), 2);
    EXPECT_EQ(search.GetItem(), 3);
    EXPECT_EQ(search.GetKeyword(), "Blue");

    // The next time the last media and item are offered, the keyword is not.
    RunDialog(search, [](CSearchDlg& d) {
        EXPECT_EQ(d.GetMediaField().GetText(), "MD");
        EXPECT_EQ(d.GetMediaField().GetFirstChoice(), 2);
        EXPECT_EQ(d.GetItemField().GetText(), "DISC NAME");
        EXPECT_EQ(d.GetItemField().GetChoice(), 3);
        EXPECT_EQ(d.GetKeywordField().GetText(), "");
        // The keyword is held to 100 bytes.
        d.GetKeywordField().SetText(std::string(150, 'k'));
        EXPECT_EQ(d.GetKeywordField().GetText().size(), 100u);
    });
}

TEST(SearchDlg, GreyingAndThePcCdRemap) {
    struct Case {
        DWORD systemFlags;
        bool mdA;
        bool mdB;
        bool files;
        const char* first;
        std::vector<bool> greyed;  // CD/PC CD, MD, FILE MEDIA, ALL
    };
    // The rows show which source each entry depends on. MD stays available while either deck
    // database is open, as the first and last rows show. ALL is greyed when the CD entry or the MD
    // entry is, but closing only the file database leaves it available. The flag 0x10000 changes
    // the first entry's name to PC CD.
    const Case cases[] = {
        {0x1, true, false, true, "CD", {false, false, false, false}},
        {0x10001, true, false, true, "PC CD", {false, false, false, false}},
        {0x0, true, true, true, "CD", {true, false, false, true}},
        {0x1, false, false, true, "CD", {false, true, false, true}},
        {0x1, false, true, false, "CD", {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        World world;
        world.sources.systemFlags = c.systemFlags;
        // The sources keep their pointers, so a closed database and not a null one is what stands
        // for an absent one here.
        if (!c.mdA) {
            world.Db(COrvalisDoc::kDbMdA).Close();
        }
        if (!c.mdB) {
            world.Db(COrvalisDoc::kDbMdB).Close();
        }
        if (!c.files) {
            world.Db(COrvalisDoc::kDbFiles).Close();
        }
        Boxes boxes;
        CDbSearch search(nullptr);
        RunDialog(search, [&c](CSearchDlg& d) {
            Menu& popup = d.GetMediaField().GetPopup();
            EXPECT_EQ(popup.GetMenuString(CDropDownEdit3::kFirstBase, MF_BYCOMMAND), c.first);
            // There are four entries although there are five media, because CD and PC CD share the
            // first.
            for (UINT i = 0; i < 4; ++i) {
                const bool greyed =
                    (popup.GetMenuState(CDropDownEdit3::kFirstBase + i, MF_BYCOMMAND) &
                     MF_GRAYED) != 0;
                EXPECT_EQ(greyed, c.greyed[i]) << "item " << i;
            }
            // The first medium a user can choose.
            Choose(d.GetMediaField(), CDropDownEdit3::kFirstBase + (c.greyed[0] ? 1 : 0));
            Choose(d.GetItemField(), CDropDownEdit3::kSecondBase);
            d.GetKeywordField().SetText("Rock");
            d.OnSearch();
        });
        // In the row with 0x10001 the first entry is stored as 5, not 1, because it stands for PC
        // CD there. Where the CD entry is greyed the steps choose MD, which is stored as 2.
        EXPECT_EQ(search.GetMedia(), c.greyed[0] ? 2 : (c.systemFlags & 0x10000) ? 5 : 1);
        EXPECT_TRUE(boxes.texts.empty());
    }
}

// The search is refused even with medium, item and keyword filled in. Nothing is stored, so
// RunDialog sees no change and cancels, which gives the expected result.
TEST(SearchDlg, WithoutAnyDatabaseOnlyCancelLeaves) {
    World world;
    world.sources.systemFlags = 0;
    world.Db(COrvalisDoc::kDbMdA).Close();
    world.Db(COrvalisDoc::kDbMdB).Close();
    world.Db(COrvalisDoc::kDbFiles).Close();
    Boxes boxes;
    CDbSearch search(nullptr);
    const int result = RunDialog(search, [](CSearchDlg& d) {
        EXPECT_TRUE(d.HasNoDatabase());
        Choose(d.GetMediaField(), CDropDownEdit3::kFirstBase);
        Choose(d.GetItemField(), CDropDownEdit3::kSecondBase);
        d.GetKeywordField().SetText("Rock");
        d.OnSearch();
    });
    EXPECT_EQ(result, IDCANCEL);
    const std::string text = "Database cannot be searched.\nClick CANCEL to quit.";
    // The box is expected twice although the steps press search once, so one of the two does not
    // come from that press.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{text, text}));
}

// The rows of the result window as (artist, genre, disc, track), top first.
std::vector<std::vector<std::string>> Rows(CSearchResultDlg& w) {
    // Column 0 is left out because it holds the icon and no text. An index into these rows is
    // therefore one less than the list's column: row[0] is column 1, the artist.
    std::vector<std::vector<std::string>> rows;
    ListView& list = w.GetList();
    for (int i = 0; i < list.GetItemCount(); ++i) {
        rows.push_back({list.GetItemText(i, 1), list.GetItemText(i, 2), list.GetItemText(i, 3),
                        list.GetItemText(i, 4)});
    }
    return rows;
}

// Opens the window and lets pending events run, so a test can read the list as soon as this object
// exists. Declare it after the World, so that it is destroyed first.
struct ResultWindow {
    explicit ResultWindow(int media, int item, const std::string& keyword)
        : w(nullptr, media, item, keyword) {
        EXPECT_TRUE(w.Open());
        gui::test::Pump();
    }
    CSearchResultDlg w;
};

TEST(SearchResult, GenreNamesIgnoreCaseAndUserGenresCount) {
    World world;
    // The keyword is of no interest here; the window is opened only so that its genre lookup can
    // be called.
    ResultWindow r(1, 1, "x");
    EXPECT_EQ(r.w.GenreIdOfName("rock"), kRock);
    EXPECT_EQ(r.w.GenreIdOfName("JAZZ"), kJazz);
    EXPECT_EQ(r.w.GenreIdOfName("field recordings"), genretest::kUserId);
    EXPECT_EQ(r.w.GenreIdOfName("SYNTHPOP"), genretest::kSynthpop) << "the highest id";
    EXPECT_EQ(r.w.GenreIdOfName("Polka Fusion"), CSearchResultDlg::kNoGenre);
}

TEST(SearchResult, TextsOfEachKindOfRecordNewestOnTop) {
    World world;
    CDiscDatabase& cd = world.Db(COrvalisDoc::kDbCd);
    AddDisc(cd, Disc("Blue Train", "", "Coltrane", kJazz, 1), {"Moment's Notice", "Blue Train"});
    AddDisc(cd, Disc("Kind of Blue", "", "Davis", kJazz, 1), {"So What"});
    // Both disc names contain the keyword. Coltrane was added first and is listed below Davis,
    // which shows the order.
    ResultWindow disc(1, 3, "Blue");
    EXPECT_EQ(Rows(disc.w),
              (std::vector<std::vector<std::string>>{{"Davis", "Jazz", "Kind of Blue", ""},
                                                     {"Coltrane", "Jazz", "Blue Train", ""}}));
    // Only track names count for item 4: "Kind of Blue" contains the keyword, but its one track
    // "So What" does not, so that disc is missing from the result.
    ResultWindow track(1, 4, "Blue");
    EXPECT_EQ(
        Rows(track.w),
        (std::vector<std::vector<std::string>>{{"Coltrane", "Jazz", "Blue Train", "Blue Train"}}));
    ResultWindow artist(1, 2, "Davis");
    ASSERT_EQ(Rows(artist.w).size(), 1u);
    ResultWindow nothing(1, 1, "Polka Fusion");  // names no genre
    EXPECT_EQ(nothing.w.GetList().GetItemCount(), 0);
    EXPECT_EQ(nothing.w.GetGenreId(), CSearchResultDlg::kNoGenre);
}

// All four discs are of the Rock genre and have Rock in their names, so a medium missing from the
// result was not searched. A failed match cannot be the reason.
TEST(SearchResult, AllSearchesInItsOrderWithItsFlagsAndSkipsWhatIsAbsent) {
    World world;
    AddDisc(world.Db(COrvalisDoc::kDbCd), Disc("Rock CD", "", "", kRock, 1), {});
    AddDisc(world.Db(COrvalisDoc::kDbMdA), Disc("Rock MD", "", "", kRock, 2), {"t"});
    AddDisc(world.Db(COrvalisDoc::kDbMdB), Disc("Rock MD B", "", "", kRock, 2), {});
    AddDisc(world.Db(COrvalisDoc::kDbPcCd), Disc("Rock PC", "", "", kRock, 1), {});
    {
        // Genre and text: each disc matches both and is listed twice.
        ResultWindow all(4, 5, "Rock");
        EXPECT_EQ(all.w.GetSearchFlags(), CSearchResultDlg::kAllFlags);
        // Holds one medium number for each result in the order found, while the list shows the
        // results the other way round. PC CD is missing because the flags name only the CD
        // function.
        const auto& media = all.w.GetResultMedia();
        // Text results first (CD, MD A), then the genre results; MD B never.
        EXPECT_EQ(media, (std::vector<int>{1, 2, 1, 2}));
        // Slot 0 holds the total and the further slots are indexed by medium number, as the checks
        // of slots 5 and 1 further down show.
        EXPECT_EQ(all.w.GetTextCounts()[0], 2);
        EXPECT_EQ(all.w.GetGenreCounts()[0], 2);
        // The last result found is the top row.
        EXPECT_EQ(all.w.GetList().GetItemData(0), 3u);
        EXPECT_EQ(all.w.GetList().GetItemText(0, 3), "Rock MD");
    }
    // The same World is changed between windows. This works because the next window is opened only
    // afterwards, and the block above has already destroyed the first one.
    world.sources.systemFlags = 0x10000;    // a PC CD drive, no CD function
    world.Db(COrvalisDoc::kDbMdA).Close();  // no MD deck A
    {
        ResultWindow all(4, 3, "Rock");
        // The CD database is still open with its matching disc, yet only PC CD is searched,
        // because the flags decide between the two. Deck B is open as well and does not take the
        // place of deck A.
        EXPECT_EQ(all.w.GetResultMedia(), std::vector<int>{5});
        EXPECT_EQ(all.w.GetTextCounts()[5], 1);
        EXPECT_EQ(all.w.GetTextCounts()[1], 0);
    }
    {
        // A single-medium search of the absent database finds nothing.
        ResultWindow md(2, 3, "Rock");
        EXPECT_EQ(md.w.GetList().GetItemCount(), 0);
    }
}

TEST(SearchResult, TrackNamesOfMusicFilesUseTheirOwnFlags) {
    World world;
    CDiscDatabase& files = world.Db(COrvalisDoc::kDbFiles);
    // Music files form a tree: -1 puts the folder at the top, the album goes into the folder, and
    // the track into the album.
    const int folder = files.AddChildRecord(-1, "folder");
    AlbumInfo album;
    CopyText(album.name, "Album");
    const int a = files.AddDisc2(folder, album);
    ASSERT_GE(files.InsertBlankTrack(a, 0), 0);
    TrackFullInfo t;
    // Both titles contain the keyword, so the row checks below show which of the two is preferred.
    CopyText(t.titleA, "Song");
    CopyText(t.titleB, "Song B");
    t.attrC = 7;
    ASSERT_EQ(files.SetTrackFull(a, 1, &t, 0), 0);
    AddDisc(world.Db(COrvalisDoc::kDbCd), Disc("x", "", "", kRock, 1), {"Song"});
    ResultWindow all(4, 4, "Song");
    // The CD is found first and the music file second. The newest result is on top, so the file is
    // row 0 below.
    EXPECT_EQ(all.w.GetResultMedia(), (std::vector<int>{1, 3}));
    const auto rows = Rows(all.w);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "Album");   // the music file's parent, text B
    EXPECT_EQ(rows[0][3], "Song B");  // text B contains the keyword
}

TEST(SearchResult, ColumnSortIsByteWiseAndFlipsItsDirection) {
    World world;
    CDiscDatabase& cd = world.Db(COrvalisDoc::kDbCd);
    // The last name starts with bytes above 0x7F and must sort after the plain letters, which
    // holds only if bytes are compared as unsigned. The letter k is no hex digit, so it ends the
    // escape before it.
    for (const char* artist : {"beta", "Alpha", "gamma", "\x82\xA0kana"}) {
        AddDisc(cd, Disc(std::string("Rock ") + artist, "", artist, kRock, 1), {});
    }
    ResultWindow r(1, 3, "Rock");
    auto artists = [&r] {
        std::vector<std::string> out;
        for (const auto& row : Rows(r.w)) {
            out.push_back(row[0]);
        }
        return out;
    };
    // The directions are shared by all result windows and not kept in one of them. The test sets
    // them to a known state here and again at the end, so that neither earlier nor later tests
    // have an influence or feel one.
    auto& directions = CSearchResultDlg::Directions();
    directions = {1, 1, 1, 1, 1};
    const std::vector<std::string> ascending = {"Alpha", "beta", "gamma", "\x82\xA0kana"};
    // Sends the notification that a click on a heading produces, without using the mouse. The
    // structure is a local, which is enough because SendMessage returns only after it has been
    // handled.
    auto click = [&r](int column) {
        NMLISTVIEW nm;
        nm.hdr.idFrom = CSearchResultDlg::kListId;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iSubItem = column;
        r.w.SendMessage(WM_NOTIFY, CSearchResultDlg::kListId, reinterpret_cast<LPARAM>(&nm));
    };
    click(1);
    EXPECT_EQ(artists(), ascending);
    // The stored value is the direction of the next click: 1 sorts ascending and leaves 2, and 2
    // sorts descending and leaves 1.
    EXPECT_EQ(directions[1], 2);
    click(1);
    EXPECT_EQ(artists(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(directions[1], 1);
    // The icon column has no text: nothing moves.
    const auto before = artists();
    click(0);
    EXPECT_EQ(artists(), before);
    directions = {1, 1, 1, 1, 1};
}

TEST(SearchResult, AClickedRowTellsItsMediaAndRecord) {
    World world;
    // The record number is kept so that the hint can be compared with the very disc that was
    // added.
    const int d = AddDisc(world.Db(COrvalisDoc::kDbMdA), Disc("Rock MD", "", "", kRock, 2), {});
    ResultWindow r(2, 3, "Rock");
    ListView& list = r.w.GetList();
    ASSERT_EQ(list.GetItemCount(), 1);
    // The row is selected before the notification is sent, since no real mouse click does it here.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMLISTVIEW nm;
    nm.hdr.idFrom = CSearchResultDlg::kListId;
    nm.hdr.code = NM_CLICK;
    nm.iItem = 0;
    r.w.SendMessage(WM_NOTIFY, CSearchResultDlg::kListId, reinterpret_cast<LPARAM>(&nm));
    // The hint arrives in the World's document, which is registered with the sources. The size is
    // asserted because the next line reads the first element.
    ASSERT_EQ(world.doc.hints.size(), 1u);
    const CUpdateHint& h = world.doc.hints[0];
    EXPECT_EQ(h.target, CUpdateHint::kSystem);
    EXPECT_EQ(h.code, CSearchResultDlg::kHintChosen);
    // The value is the medium number, 2 for MD, and the extra field is the disc's record. Together
    // they tell which database the record belongs to.
    EXPECT_EQ(h.value, 2);
    EXPECT_EQ(h.extra[0], d);
}

// A click on any cell selects the whole row, and a sort leaves no cell of
// another row marked.
TEST(SearchResult, AClickSelectsTheWholeRowAndASortLeavesNoStrayMark) {
    World world;
    CDiscDatabase& cd = world.Db(COrvalisDoc::kDbCd);
    for (const char* artist : {"beta", "Alpha", "gamma"}) {
        AddDisc(cd, Disc(std::string("Rock ") + artist, "", artist, kRock, 1), {});
    }
    ResultWindow r(1, 3, "Rock");
    r.w.ShowWindow(SW_SHOW);
    // The test reaches through the list to the Qt widget inside it, because the marking of single
    // cells is visible only in that widget's selection model.
    auto* tree = r.w.GetList().findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // What shows marked: a selected cell, or the current cell's frame.
    auto marked = [tree] {
        std::vector<std::pair<int, int>> cells;
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            for (int column = 0; column < tree->columnCount(); ++column) {
                const QModelIndex index = tree->model()->index(row, column);
                if (tree->selectionModel()->isSelected(index)) {
                    cells.emplace_back(row, column);
                }
            }
        }
        return cells;
    };
    // The colour each row's cells show, sampled at a blank corner of each
    // cell: one colour per row, or 0 where the row's cells differ.
    auto rowColours = [tree] {
        // Takes a picture of the rows as drawn, since the selection model alone would not show a
        // cell that is painted differently from its row.
        const QImage shown = tree->viewport()->grab().toImage();
        std::vector<QRgb> colours;
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            QRgb colour = 0;
            for (int column = 0; column < tree->columnCount(); ++column) {
                const QRect r = tree->visualRect(tree->model()->index(row, column));
                // Setting the alpha bits keeps a real colour from ever being 0, so 0 is free to
                // mean that the cells of a row differ.
                const QRgb c = shown.pixel(r.right() - 4, r.top() + 4) | 0xFF000000u;
                // The first column sets the colour and each later one must match it. The condition
                // covers the whole "or" expression, so a mismatch gives 0 and ends the row.
                colour = column == 0 || c == colour ? c : 0;
                if (colour == 0) {
                    break;
                }
            }
            colours.push_back(colour);
        }
        return colours;
    };
    // Lists the cells in the same order as the selection scan above, column by column, so that the
    // two lists can be compared directly.
    auto cellsOfRow = [tree](int row) {
        std::vector<std::pair<int, int>> cells;
        for (int column = 0; column < tree->columnCount(); ++column) {
            cells.emplace_back(row, column);
        }
        return cells;
    };
    // A press and release on the Genre cell of the second row.
    const QRect cell = tree->visualRect(tree->model()->index(1, 2));
    // The position is relative to the viewport, as is the rectangle from visualRect, so the click
    // must go to the viewport and not to the tree.
    gui::test::Click(tree->viewport(), cell.center().x(), cell.center().y());
    EXPECT_EQ(marked(), cellsOfRow(1));
    std::vector<QRgb> colours = rowColours();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_NE(colours[1], 0u) << "the clicked row is marked whole";
    EXPECT_NE(colours[0], 0u);
    // The two rows not clicked must look alike, so that a single plain colour can be used for the
    // comparison after the sort.
    EXPECT_EQ(colours[0], colours[2]);
    EXPECT_NE(colours[1], colours[0]);
    const QRgb selectedColour = colours[1];
    const QRgb plainColour = colours[0];
    testpictures::Save(tree->grab().toImage(), "search_result_row_clicked");
    // The Artist heading sorts; the clicked row stays the only one marked,
    // wherever it went, and no other cell holds the current frame.
    const QString artist = tree->topLevelItem(1)->text(1);
    // Only a strip 10 pixels wide at the left of the heading is used, so its centre lies on the
    // Artist heading. The position is in the coordinates of the header's viewport, which receives
    // the click.
    const QRect heading(tree->header()->sectionViewportPosition(1), 0, 10,
                        tree->header()->height());
    gui::test::Click(tree->header()->viewport(), heading.center().x(), heading.center().y());
    // The artist names are all different, so the text finds the clicked row again after the sort.
    // If it is not found, -1 remains and the ASSERT stops before it is used as a row.
    int moved = -1;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (tree->topLevelItem(row)->text(1) == artist) {
            moved = row;
        }
    }
    ASSERT_GE(moved, 0);
    EXPECT_EQ(marked(), cellsOfRow(moved));
    colours = rowColours();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(colours[static_cast<std::size_t>(row)],
                  row == moved ? selectedColour : plainColour)
            << row;
    }
    // Having no current cell is accepted too. If there is one, it must be in the moved row.
    const QModelIndex current = tree->currentIndex();
    EXPECT_TRUE(!current.isValid() || current.row() == moved) << current.row();
    testpictures::Save(tree->grab().toImage(), "search_result_sorted");
}

TEST(SearchResult, PlacementDefaultsMinimumsAndTheSavedPlace) {
    struct Case {
        const char* stored;
        RECT rect;
        std::array<int, 5> widths;
    };
    // A stored place is left, top, right, bottom and five column widths. A left of 0, or a right
    // edge of 100 with the left at 200, brings back the default rectangle, while good widths in
    // the same text are kept. In the third row 200 and 130 stay, and 10, 5 and 0 become 64, 120
    // and 120. The place 300,200,350,250 is only 50 x 50 and is widened to 300 x 100, giving 600
    // and 300.
    const Case cases[] = {
        {"", {100, 100, 800, 360}, {64, 120, 120, 120, 120}},
        {"0,50,700,400,64,120,120,120,120", {100, 100, 800, 360}, {64, 120, 120, 120, 120}},
        {"200,50,100,400,10,200,5,130,0", {100, 100, 800, 360}, {64, 200, 120, 130, 120}},
        {"300,200,350,250,70,120,120,120,120", {300, 200, 600, 300}, {70, 120, 120, 120, 120}},
        {"garbage", {100, 100, 800, 360}, {64, 120, 120, 120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        profile::WriteProfileString("SubWindow\\Position", "DBRESULT", c.stored);
        const CSearchResultDlg::Placement p = CSearchResultDlg::LoadPlacement();
        EXPECT_EQ(p.rect.left, c.rect.left);
        EXPECT_EQ(p.rect.top, c.rect.top);
        EXPECT_EQ(p.rect.right, c.rect.right);
        EXPECT_EQ(p.rect.bottom, c.rect.bottom);
        EXPECT_EQ(p.widths, c.widths);
    }
    World world;
    // Replaces the last text the loop stored, so the window opens at a known valid place.
    profile::WriteProfileString("SubWindow\\Position", "DBRESULT",
                                "120,130,620,430,64,120,120,120,120");
    CDbSearch search(nullptr);
    search.SetConditions(1, 3, "x");
    search.ShowResults();
    CSearchResultDlg* w = search.GetResultWindow();
    ASSERT_NE(w, nullptr);
    gui::test::Pump();
    // Never smaller than 160 x 190.
    w->MoveWindow(120, 130, 50, 50);
    gui::test::Pump();
    EXPECT_EQ(w->GetClientRect().Width(), 160);
    EXPECT_EQ(w->GetClientRect().Height(), 190);
    // The close button saves the place and closes; the next search opens a
    // new window.
    const RECT close = w->GetCloseButtonRect();
    // The button waits for the release while it is held.
    QTimer::singleShot(0, w, [w, close] { gui::test::MouseUp(w, close.left + 5, close.top + 5); });
    // The release was queued on the line before this one. In the other order the press would wait
    // with nothing left to release it.
    gui::test::MouseDown(w, close.left + 5, close.top + 5);
    gui::test::Pump();
    EXPECT_FALSE(w->IsOpen());
    const std::string saved = profile::GetProfileString("SubWindow\\Position", "DBRESULT", "");
    // rfind with position 0 tests whether the text starts with the given part. The right edge is
    // 120 + 160 = 280 and the bottom 130 + 190 = 320, so the enforced size was saved and not the
    // 50 x 50 asked for. The column widths that follow are not compared.
    EXPECT_EQ(saved.rfind("120,130,280,320,", 0), 0u) << saved;
    search.ShowResults();
    ASSERT_NE(search.GetResultWindow(), nullptr);
    EXPECT_TRUE(search.GetResultWindow()->IsOpen());
    // Searching again while it is open refills the same window.
    CSearchResultDlg* open = search.GetResultWindow();
    search.ShowResults();
    // Comparing the pointers shows that the open window was used again; a second window would have
    // another address while the first still exists.
    EXPECT_EQ(search.GetResultWindow(), open);
}

}  // namespace
