// The Disc Library panel over the databases of the simulated system's CD
// changer (five loaded discs) and MD deck A: the item rows of a database and
// of a folder, a disc's track rows in the CD and MD databases, the disc
// header's texts, the hints that switch the shown list, the header bar and
// the caption, the title click and the Ctrl drag of an item, and the
// deletion of selected entries, where every record a loaded slot uses (and
// every folder above one) is kept; pictures of the item pane and of a disc
// with its header.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QTimer>

#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/jacket_files.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/update_hint.h"
#include "platform/core/folders.h"
#include "platform/gui/cursor.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_input.h"
#include "tests/core/string_table.h"
#include "tests/core/test_env.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/windows/source_rig.h"
#include "tests/support/list_press.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/panel_rig.h"
#include "ui/item_pane.h"
#include "ui/ui_app.h"
#include "windows/db_item_pane.h"
#include "windows/disc_track_panel.h"
#include "windows/list_header_pane.h"
#include "windows/media_caption_pane.h"
#include "windows/track_pane.h"
#include "windows/transport_panel.h"

namespace {

namespace fs = std::filesystem;
using panelrig::Rig;

constexpr int kCd = CMediaBinding::kMediaCd;
constexpr int kMd = CMediaBinding::kMediaMd;
constexpr int kPcCd = CMediaBinding::kMediaPcCd;

// Also starts the program on empty databases: the discs the tests before
// left would push the rows a test presses out of the list's view.
sim::Scenario FiveDiscsAndDeckA() {
    std::error_code ec;
    fs::remove_all(folders::ProgramFolder() / "Database", ec);
    sim::Scenario s = sim::Builtin("QX-A230");
    for (int slot = 1; slot <= 5; ++slot) {
        sim::Disc cd;
        cd.slot = slot;
        cd.title = "Loaded " + std::to_string(slot);
        cd.seconds = {180u + slot, 200, 220};
        s.cdDiscs.push_back(cd);
    }
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Deck A disc";
    md.recordableS = 600;
    md.tracks.push_back({200, 0, "One", {}});
    md.tracks.push_back({210, 0, "Two", {}});
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The source panel's media list as the test chooses its selection.
class MediaSource : public CItemPane {
public:
    MediaSource() : CItemPane(0, nullptr, 0x101) {}
    int GetCurrentRecord() override { return record; }
    int GetCurrentItemLevel() override { return level; }
    int record = -1;
    int level = 1;
};

// The program's document on the simulated bus with the units' reports
// delivered; the erase dialog is answered by deleting through the pane the
// test names.
struct System : sourcerig::System {
    System() : sourcerig::System(FiveDiscsAndDeckA()) {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    ~System() override { gui::SetMessageBoxScript(nullptr); }
    int RunPanelDialog(UINT idd, const PanelDialogArgs& args) override {
        dialogs.push_back({static_cast<int>(idd), args.deckCode, args.items != nullptr ? 1 : 0});
        if (eraseWith != nullptr) {
            eraseWith->DeleteSelected();
        }
        return IDOK;
    }
    // Without a bound of its own a wait gets twenty seconds of real time,
    // however fast the clock runs; it ends when its condition holds.
    bool PumpUntil(const std::function<bool()>& done, int ms = -1) {
        return msg::GetPump().WaitWhilePumping(done, ms < 0 ? RealMs(20000) : ms);
    }
    CDiscDatabase* Db(int db) { return doc.GetDiscDatabase(db); }

    std::vector<std::string> boxes;
    std::vector<std::vector<int>> dialogs;
    CDbItemPane* eraseWith = nullptr;
};

struct Library {
    Library() : rig(0, 0x101, &source) {
        panel = dynamic_cast<CDiscTrackPanel*>(rig.view->GetDisplayPanel());
        EXPECT_NE(panel, nullptr);
    }
    void Hint(int code, int value, int extra = 0) {
        CUpdateHint hint;
        hint.target = CUpdateHint::kSystem;
        hint.code = code;
        hint.value = value;
        hint.extra[0] = extra;
        panel->OnUpdateHint(nullptr, 1, &hint);
    }
    // The media list's own order: the medium, then the record.
    void Choose(int media, int record, int level = 2) {
        source.record = -1;
        source.level = 1;
        Hint(103, media);
        source.record = record;
        source.level = level;
        if (record != -1) {
            Hint(102, record);
        }
    }
    QImage Shot(const char* name) {
        rig.view->RedrawWindow();
        const QImage image = rig.view->BackBuffer().copy(rig.view->rect());
        EXPECT_FALSE(testpictures::Save(image, QString::fromUtf8(name)).isEmpty()) << name;
        return image;
    }
    CTrackPane* Tracks() const { return panel->GetTrackPane(); }
    CDbItemPane* Items() const { return panel->GetDbItemPane(); }

    MediaSource source;
    Rig rig;
    CDiscTrackPanel* panel = nullptr;
};

std::vector<int> Chain(CDiscDatabase* db, int first) {
    std::vector<int> out;
    for (int r = first; r >= 0 && out.size() < 1000; r = db->GetLink(r, 4)) {
        out.push_back(r);
    }
    return out;
}

int AddDisc(CDiscDatabase* db, const std::string& a, const std::string& b, int tracks = 0,
            int attrB = 0, int seconds = 200) {
    DiscInfo info;
    CopyText(info.titleA, a);
    CopyText(info.titleB, b);
    const int disc = db->AddDisc(info);
    EXPECT_GE(disc, 0);
    for (int n = 1; n <= tracks; ++n) {
        EXPECT_GE(db->InsertBlankTrack(disc, n - 1), 0);
        TrackInfo t;
        CopyText(t.titleA, "A" + std::to_string(n));
        CopyText(t.titleB, "B" + std::to_string(n));
        t.length = static_cast<WORD>(seconds);
        t.attrB = static_cast<BYTE>(attrB);
        EXPECT_EQ(db->SetTrackInfo(disc, n, &t, 0), 0);
    }
    return disc;
}

// The five slots' records: each disc played once, so that the changer has
// read it into the database.
std::vector<int> LoadedRecords(System& system) {
    CCdPlayer* cd = system.doc.GetCdPlayer();
    std::vector<int> records;
    for (int disc = 1; disc <= 5; ++disc) {
        if (cd->GetDiscDbIndex(disc) < 0) {
            EXPECT_EQ(cd->PlayTrack(disc, 1), 0) << disc;
            EXPECT_TRUE(system.PumpUntil([&] { return cd->GetDiscDbIndex(disc) >= 0; })) << disc;
        }
        records.push_back(cd->GetDiscDbIndex(disc));
    }
    EXPECT_EQ(cd->Stop(), 0);
    return records;
}

// A press left of an item row's title and its release, as the user selects
// the row (with Shift: up to it). The press starts the pane's drag; the
// release, queued first, ends it.
void PressItemRow(Library& lib, int row, bool shift = false) {
    RECT r;
    lib.Items()->GetRowRect(row, &r);
    // A row out of the view has no place to press.
    ASSERT_LT(r.top, r.bottom) << row;
    const int x = r.left + 10;
    const int y = r.top + 10;
    Wnd* view = lib.rig.view;
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    gui::SetKeyDown(VK_SHIFT, shift);
    QTimer::singleShot(0, view,
                       [view, x, y, mods] { gui::test::MouseUp(view, x, y, false, mods); });
    gui::test::MouseDown(view, x, y, false, mods);
    gui::test::Pump();
    gui::SetKeyDown(VK_SHIFT, false);
}

TEST(DiscLibrarySim, ItemRowsOfADatabaseAndOfAFolderWithTitlesAndPictures) {
    System system;
    CDiscDatabase* db = system.Db(COrvalisDoc::kDbCd);
    ASSERT_NE(db, nullptr);
    const int folder = db->AddChildRecord(-1, "Shelf");
    ASSERT_GE(folder, 0);
    const int inside = AddDisc(db, "Inside A", "Inside B");
    ASSERT_EQ(db->MoveDisc(inside, folder), 0);
    const int free = AddDisc(db, "Free A", "Free B");
    // One picture in the jacket folder, one beside it that a stored name
    // tries to reach.
    fs::create_directories(jacket::Folder());
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((jacket::Folder() / "in.bmp").string())));
    ASSERT_TRUE(picture.save(
        QString::fromStdString((jacket::Folder().parent_path() / "out.bmp").string())));
    ASSERT_EQ(db->SetJacketOrg(free, "in.bmp"), 0);
    ASSERT_EQ(db->SetJacketSam(inside, "../out.bmp"), 0);

    Library lib;
    lib.Choose(kCd, -1);
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kDiscList);
    EXPECT_EQ(lib.Items()->GetItemIds(), Chain(db, db->GetLink(-1, 1)));
    EXPECT_EQ(lib.Items()->GetRowCount(), static_cast<int>(lib.Items()->GetItemIds().size()));
    const auto& ids = lib.Items()->GetItemIds();
    const int freeRow = static_cast<int>(std::find(ids.begin(), ids.end(), free) - ids.begin()) + 1;
    std::string first;
    std::string second;
    lib.Items()->GetRowTitles(freeRow, &first, &second);
    EXPECT_EQ(first, "Free B");
    EXPECT_EQ(second, "Free A");
    QImage thumb;
    EXPECT_TRUE(lib.Items()->GetRowPicture(freeRow, &thumb));
    lib.Shot("disc-library-items");

    // A folder lists its children; the stored "../out.bmp" is read as the
    // file name out.bmp inside the jacket folder, where there is none.
    lib.Choose(kCd, folder);
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kDiscList);
    EXPECT_EQ(lib.Items()->GetItemIds(), std::vector<int>{inside});
    EXPECT_FALSE(lib.Items()->GetRowPicture(1, &thumb));
    ASSERT_TRUE(picture.save(QString::fromStdString((jacket::Folder() / "out.bmp").string())));
    EXPECT_TRUE(lib.Items()->GetRowPicture(1, &thumb));
}

TEST(DiscLibrarySim, TrackRowsOfADiscInTheCdAndMdDatabases) {
    System system;
    CDiscDatabase* cd = system.Db(COrvalisDoc::kDbCd);
    CDiscDatabase* md = system.Db(COrvalisDoc::kDbMdA);
    ASSERT_NE(cd, nullptr);
    ASSERT_NE(md, nullptr);
    const int cdDisc = AddDisc(cd, "Twelve A", "Twelve B", 12);
    const int mdDisc = AddDisc(md, "Long A", "Long B", 12, 3, 0xFFFF);
    ASSERT_EQ(md->SetTrackAttr25(mdDisc, 2, 0), 0);
    {
        TrackInfo t;
        t.attrB = 4;
        t.length = 100;
        ASSERT_EQ(md->SetTrackInfo(mdDisc, 2, &t, 0), 0);
    }

    Library lib;
    lib.Choose(kCd, cdDisc);
    CTrackPane* tracks = lib.Tracks();
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kTrackList);
    EXPECT_EQ(tracks->GetTrackCount(), 12);
    std::string text;
    tracks->FormatNumber(1, &text);
    EXPECT_EQ(text, "01");
    tracks->FormatNumber(12, &text);
    EXPECT_EQ(text, "12");
    EXPECT_FALSE(tracks->HasModeColumn());
    std::string first;
    std::string second;
    tracks->GetTitlesByNameMode(3, &first, &second);
    EXPECT_EQ(first, "A3");  // the second title in the default mode
    EXPECT_EQ(tracks->GetTrackLength(3), 200);

    lib.Choose(kMd, mdDisc);
    EXPECT_EQ(tracks->GetTrackCount(), 12);
    tracks->FormatNumber(1, &text);
    EXPECT_EQ(text, "001");
    tracks->FormatNumber(12, &text);
    EXPECT_EQ(text, "012");
    EXPECT_TRUE(tracks->HasModeColumn());
    tracks->GetModeText(&text, 1);
    EXPECT_EQ(text, "LP4");
    tracks->GetModeText(&text, 2);
    EXPECT_EQ(text, "");
    EXPECT_EQ(tracks->GetTrackLength(1), 0xFFFF);
    EXPECT_EQ(tracks->GetTrackLength(2), 100);
    RECT row{0, 0, 300, 16};
    RECT title;
    tracks->GetTitleRect(&title, &row);
    EXPECT_EQ(title.right, 300 - 43 - 31);

    // Presses select the pane's own rows; a new disc clears them.
    RECT r;
    tracks->GetRowRect(2, &r);
    EXPECT_TRUE(gui::test::UserClicks(lib.rig.view, r.left + 20, r.top + 4, 1));
    EXPECT_EQ(tracks->GetTrackWord(2) & 0x800, 0x800);
    EXPECT_EQ(tracks->GetSelectedCount(), 1);
    lib.Hint(102, mdDisc);
    EXPECT_EQ(tracks->GetTrackWord(2), 0);
    EXPECT_EQ(tracks->GetSelectedCount(), 0);
}

TEST(DiscLibrarySim, TheHeaderAndCaptionFollowTheSelectedRecordAndDatabase) {
    System system;
    {
        std::ofstream ini(folders::ProgramFolder() / "genre.ini");
        ini << "[ID3]\nID_13=Harbour Jazz\n";
    }
    CDiscDatabase* cd = system.Db(COrvalisDoc::kDbCd);
    CDiscDatabase* pc = system.Db(COrvalisDoc::kDbPcCd);
    ASSERT_NE(cd, nullptr);
    const int disc = AddDisc(cd, "Header A", "Header B", 4);
    ASSERT_EQ(cd->SetDiscGenre(disc, 13), 0);
    ASSERT_EQ(cd->SetDiscTextC(disc, "The Artist"), 0);
    ASSERT_EQ(cd->SetUrl(disc, "http://example.org/"), 0);
    const int folder = cd->AddChildRecord(-1, "Box");

    Library lib;
    lib.Choose(kCd, -1);
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kDiscList);
    EXPECT_EQ(lib.panel->GetHeaderBar().top, 83);
    EXPECT_EQ(lib.panel->GetHeaderBar().bottom, 100);

    lib.Choose(kCd, disc);
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kTrackList);
    EXPECT_EQ(lib.panel->GetHeaderBar().top, 130);
    EXPECT_EQ(lib.panel->GetHeaderBar().bottom, 150);
    EXPECT_EQ(lib.Tracks()->GetPaneRect().top, 151);
    CListHeaderPane* header = lib.panel->GetDiscHeader();
    EXPECT_EQ(header->GetArtist(), "The Artist");
    EXPECT_EQ(header->GetGenreName(), "Harbour Jazz");
    EXPECT_EQ(header->GetUrl(), "http://example.org/");
    CMediaCaptionPane* caption = lib.panel->GetMediaCaption();
    EXPECT_STREQ(caption->MediaLabel(), "CD");
    std::string first;
    std::string second;
    caption->GetTitles(first, second, nullptr);
    EXPECT_EQ(first, "Header A");
    EXPECT_EQ(caption->IsEditActive(), 2);
    lib.Shot("disc-library-disc-with-header");

    // A folder: the items again, the caption's title empty.
    lib.Hint(102, folder);
    EXPECT_EQ(lib.panel->GetListMode(), CDiscPanel::kDiscList);
    EXPECT_EQ(lib.panel->GetHeaderBar().top, 83);
    caption->GetTitles(first, second, nullptr);
    EXPECT_EQ(first, "");

    // The PC CD database's caption stays on one line with both titles.
    if (pc != nullptr) {
        const int pcDisc = AddDisc(pc, "PC A", "PC B", 2);
        lib.Choose(kPcCd, pcDisc);
        caption->SetNameModeBoth();
        EXPECT_FALSE(caption->IsTwoLines());
        EXPECT_STREQ(caption->MediaLabel(), "PCCD");
        caption->GetTitles(first, second, nullptr);
        EXPECT_EQ(first, "PC B");
        EXPECT_EQ(second, "");
        lib.Choose(kCd, disc);
        caption->SetNameModeBoth();
        EXPECT_TRUE(caption->IsTwoLines());
    }
}

// What a user's press on an item row showed while the button was held: a
// drag (the window took the pointer) and the height of the band it drew on
// the desktop. The button is let go once the band shows, or at once when
// the press started no drag.
struct PressSeen {
    bool dragged = false;
    int band = 0;
};

PressSeen PressHeld(Library& lib, POINT at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Wnd* view = lib.rig.view;
    POINT screen = at;
    view->ClientToScreen(&screen);
    gui::SetCursorPos(screen.x, screen.y);
    PressSeen seen;
    EXPECT_TRUE(listpress::UserPressHolds(view, at.x, at.y, mods, [&] {
        if (Wnd::GetCapture() != view) {
            return true;
        }
        seen.dragged = true;
        seen.band = listpress::DesktopBandHeight();
        return seen.band > 0;
    })) << "a drag drew no band on the desktop";
    gui::test::Pump();
    return seen;
}

TEST(DiscLibrarySim, ATitleClickSelectsNothingAndCtrlStartsADrag) {
    System system;
    CDiscDatabase* cd = system.Db(COrvalisDoc::kDbCd);
    AddDisc(cd, "Click A", "Click B");
    Library lib;
    lib.Choose(kCd, -1);
    CDbItemPane* items = lib.Items();
    ASSERT_GE(items->GetRowCount(), 1);
    RECT row;
    items->GetRowRect(1, &row);
    ASSERT_LT(row.top, row.bottom);
    const int y = row.top + 10;
    PressSeen seen = PressHeld(lib, {row.left + 100, y});
    EXPECT_EQ(items->GetSelectedCount(), 0);
    EXPECT_FALSE(seen.dragged);
    EXPECT_EQ(items->GetEditor(), nullptr);

    // With Ctrl held the title drags, still selecting nothing.
    seen = PressHeld(lib, {row.left + 100, y}, Qt::ControlModifier);
    EXPECT_EQ(items->GetSelectedCount(), 0);
    EXPECT_TRUE(seen.dragged);
    EXPECT_EQ(seen.band, 31);
    EXPECT_EQ(listpress::DesktopBandHeight(), 0) << "the band stayed after the release";

    // Left of the title: the row is selected and dragged.
    seen = PressHeld(lib, {row.left + 10, y});
    EXPECT_TRUE(items->IsRowSelected(1));
    EXPECT_TRUE(seen.dragged);
    EXPECT_EQ(seen.band, 31);
    EXPECT_EQ(items->GetEditor(), nullptr);
}

TEST(DiscLibrarySim, DeletingKeepsEveryRecordALoadedSlotUsesAndTheFoldersAboveOne) {
    System system;
    const std::vector<int> loaded = LoadedRecords(system);
    ASSERT_EQ(loaded.size(), 5u);
    CDiscDatabase* db = system.Db(COrvalisDoc::kDbCd);
    const int current = system.doc.GetCdPlayer()->GetDiscDbIndex(0);
    ASSERT_GE(current, 0);
    std::vector<int> others;
    for (int r : loaded) {
        if (r != current) {
            others.push_back(r);
        }
    }
    ASSERT_GE(others.size(), 2u);
    // A folder holding a loaded disc, and free entries.
    const int folder = db->AddChildRecord(-1, "Holds a loaded disc");
    ASSERT_EQ(db->MoveDisc(others[1], folder), 0);
    const int free1 = AddDisc(db, "Free one", "F1", 2);
    const int free2 = AddDisc(db, "Free two", "F2");
    const int freeFolder = db->AddChildRecord(-1, "Empty shelf");

    auto select = [](CDbItemPane* items, const std::set<int>& records) {
        for (int row = 1; row <= items->GetRowCount(); ++row) {
            if (records.count(items->GetItemId(row)) != 0) {
                items->SetSelection(row, 1);
            }
        }
    };
    const std::vector<std::string> once{"The data is in use and cannot be deleted."};
    {
        // The window's command.
        Library lib;
        lib.Choose(kCd, -1);
        select(lib.Items(), {current, others[0], folder, free1, free2});
        lib.rig.view->DeleteSelectedDbEntries();
        EXPECT_EQ(system.boxes, once);
        // The rows were read anew: what was kept is still listed.
        const auto& ids = lib.Items()->GetItemIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), free1), 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), folder), 1);
        EXPECT_EQ(lib.Items()->GetSelectedCount(), 0);
    }
    {
        // A drop on ERASE: the Erase dialog for the Disc Library, whose OK
        // deletes.
        system.boxes.clear();
        Library lib;
        // The frame tall enough to show the whole view, its buttons too.
        lib.rig.frame.resize(lib.rig.frame.width(), 480);
        gui::test::Pump();
        lib.Choose(kCd, -1);
        CDbItemPane* items = lib.Items();
        // Chosen as a user chooses them: a click on the first row's number,
        // Ctrl and a click on each other's.
        bool first = true;
        for (int r = 1; r <= items->GetRowCount(); ++r) {
            const int id = items->GetItemId(r);
            if (id != current && id != others[0] && id != freeFolder) {
                continue;
            }
            RECT at;
            items->GetRowRect(r, &at);
            ASSERT_LT(at.top, at.bottom) << r;
            ASSERT_TRUE(gui::test::UserClicks(lib.rig.view, at.left + 10, at.top + 10, 1, 120,
                                              first ? Qt::NoModifier : Qt::ControlModifier));
            first = false;
        }
        ASSERT_EQ(items->GetSelectedCount(), 3) << "the rows chosen are not all selected";
        system.eraseWith = items;
        // A user's drag of a selected row onto ERASE.
        int from = 0;
        for (int r = 1; r <= items->GetRowCount() && from == 0; ++r) {
            from = items->IsRowSelected(r) ? r : 0;
        }
        ASSERT_GT(from, 0);
        RECT row;
        items->GetRowRect(from, &row);
        ASSERT_LT(row.top, row.bottom);
        CTransportPanel* transport = lib.rig.view->GetTransportPanel();
        ASSERT_NE(transport, nullptr);
        ASSERT_TRUE(transport->IsButtonShown(CTransportPanel::kCodeErase));
        const RECT erase = transport->GetButton(CTransportPanel::kCodeErase).GetRect();
        // Where the user can see it.
        const QRect shown = lib.rig.view->visibleRegion().boundingRect();
        ASSERT_TRUE(
            shown.contains(QPoint((erase.left + erase.right) / 2, (erase.top + erase.bottom) / 2)))
            << "ERASE lies outside the window";
        const POINT start{row.left + 10, row.top + 10};
        POINT screen = start;
        lib.rig.view->ClientToScreen(&screen);
        gui::SetCursorPos(screen.x, screen.y);
        ASSERT_TRUE(gui::test::UserDrag(
            lib.rig.view, start, {(erase.left + erase.right) / 2, (erase.top + erase.bottom) / 2},
            6, 30));
        EXPECT_TRUE(system.PumpUntil([&] { return !system.dialogs.empty(); }))
            << "the drop on ERASE opened no dialog";
        system.eraseWith = nullptr;
        ASSERT_EQ(system.dialogs.size(), 1u);
        EXPECT_EQ(system.dialogs[0], (std::vector<int>{104, 20, 0}));
        EXPECT_EQ(system.boxes, once);
    }

    // The file itself, read anew.
    CDiscDatabase file;
    ASSERT_EQ(file.Open(folders::ProgramFolder() / "Database" / "cd.2db"), 0);
    DiscRecord rec;
    for (int r : loaded) {
        ASSERT_EQ(file.ReadRecord(r, rec), 0) << r;
        EXPECT_TRUE(rec.IsLive()) << r;
    }
    ASSERT_EQ(file.ReadRecord(folder, rec), 0);
    EXPECT_EQ(rec.type, kRecFolder);
    for (int r : {free1, free2, freeFolder}) {
        ASSERT_EQ(file.ReadRecord(r, rec), 0);
        EXPECT_FALSE(rec.IsLive()) << r;
    }
    const std::vector<int> top = Chain(&file, file.GetLink(-1, 1));
    EXPECT_EQ(std::count(top.begin(), top.end(), free1), 0);
    EXPECT_EQ(std::count(top.begin(), top.end(), folder), 1);
}

// A file that refuses the change: its text is said once, the deletion
// stops there, and every entry stays listed and stored.
TEST(DiscLibrarySim, ADeletionTheFileRefusesSaysSoOnceAndKeepsTheEntries) {
    const coretest::StringTable strings;
    System system;
    CDiscDatabase* db = system.Db(COrvalisDoc::kDbCd);
    const std::vector<int> mine{AddDisc(db, "Refused one", "R1", 1),
                                AddDisc(db, "Refused two", "R2"),
                                AddDisc(db, "Refused three", "R3")};
    Library lib;
    lib.Choose(kCd, -1);
    CDbItemPane* items = lib.Items();
    std::vector<int> rows;
    for (int row = 1; row <= items->GetRowCount(); ++row) {
        if (std::count(mine.begin(), mine.end(), items->GetItemId(row)) != 0) {
            rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows.back() - rows.front(), 2);
    PressItemRow(lib, rows.front());
    PressItemRow(lib, rows.back(), true);
    ASSERT_EQ(items->GetSelectedCount(), 3);

    db->SetWriteLimit(0);
    lib.rig.view->DeleteSelectedDbEntries();
    db->SetWriteLimit(-1);
    EXPECT_EQ(system.boxes, (std::vector<std::string>{"Access to the database file has failed."}));
    const std::vector<int>& ids = lib.Items()->GetItemIds();
    for (int record : mine) {
        EXPECT_EQ(std::count(ids.begin(), ids.end(), record), 1) << record;
    }

    CDiscDatabase file;
    ASSERT_EQ(file.Open(folders::ProgramFolder() / "Database" / "cd.2db"), 0);
    const std::vector<int> top = Chain(&file, file.GetLink(-1, 1));
    DiscRecord rec;
    for (int record : mine) {
        ASSERT_EQ(file.ReadRecord(record, rec), 0) << record;
        EXPECT_TRUE(rec.IsLive()) << record;
        EXPECT_EQ(std::count(top.begin(), top.end(), record), 1) << record;
    }
}

}  // namespace
