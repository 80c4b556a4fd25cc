// The Disc Library as a user reaches it: the whole program against the
// simulated system with five CD discs and MD deck A; the main bar's Disc
// Library button opens the view, the media list's "CD" lists the stored
// discs, a stored disc shows its tracks, a deletion from the window's
// command takes the free entry and keeps the changer's disc, and every kind
// of row of its search's result window shows its disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidget>

#include "app/disc_info_dlg.h"
#include "app/orvalis_view.h"
#include "app/search_dlg.h"
#include "app/search_result_dlg.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "platform/core/folders.h"
#include "platform/devices/cd_audio.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_input.h"
#include "sim/scenario.h"
#include "tests/windows/program_rig.h"
#include "ui/drop_down_field.h"
#include "ui/tree_list.h"
#include "windows/db_item_pane.h"
#include "windows/disc_track_panel.h"
#include "windows/media_list_pane.h"
#include "windows/source_panel.h"
#include "windows/list_header_pane.h"
#include "windows/track_pane.h"
#include "windows/transport_panel.h"
#include "tests/support/drop_down_choice.h"

namespace {

// Also starts the program on empty databases: the other tests' discs would
// push the rows the test clicks out of the lists' view.
sim::Scenario FiveDiscs() {
    std::error_code ec;
    std::filesystem::remove_all(folders::ProgramFolder() / "Database", ec);
    sim::Scenario s = apptest::ModelScenario("QX-A230", sim::Transport::kSerial);
    for (int slot = 1; slot <= 5; ++slot) {
        sim::Disc cd;
        cd.slot = slot;
        cd.title = "Slot " + std::to_string(slot);
        cd.seconds = {185, 240, 200};
        s.cdDiscs.push_back(cd);
    }
    sim::MdDisc md;
    md.slot = 1;
    md.titleA = "Morning Mix";
    md.recordableS = 600;
    md.tracks.push_back({200, 0, "Sunrise", {}});
    s.mdA.discs = {md};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    return s;
}

// The row of the media list's item with the medium and record; 0 none.
int RowOf(CItemPane& list, int medium, int record) {
    for (int row = 1; row <= list.CountVisibleItems(); ++row) {
        const ListItem* item = list.GetItem(list.FindItemByRow(row));
        if (item != nullptr && item->data == medium && item->record == record) {
            return row;
        }
    }
    return 0;
}

// A user's press and release on a row of a list the window shows.
void Click(CDiscWin* view, CItemPane& list, int row) {
    RECT r;
    list.GetRowRect(row, &r);
    EXPECT_TRUE(gui::test::UserClicks(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1))
        << row;
}

// A user's press and release on a shown button of the window's transport
// panel.
void PressButton(CDiscWin* view, int code) {
    CTransportPanel* transport = view->GetTransportPanel();
    ASSERT_NE(transport, nullptr);
    ASSERT_TRUE(transport->IsButtonShown(code)) << code;
    const RECT r = transport->GetButton(code).GetRect();
    EXPECT_TRUE(gui::test::UserClicks(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1))
        << code;
}

// A right click on the window's list, and the command chosen from the
// popup it brings; the command comes to the window afterwards, as a chosen
// item's does.
void ChooseFromPopup(CDiscWin* view, UINT command) {
    const RECT list = view->GetDisplayPanel()->GetListRect();
    std::vector<UINT> shown;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        shown.push_back(call.menu->GetMenuState(command, MF_BYCOMMAND));
        return command;
    });
    gui::test::Click(view, (list.left + list.right) / 2, (list.top + list.bottom) / 2, true);
    gui::SetMenuScript(nullptr);
    ASSERT_EQ(shown.size(), 1u) << command;
    EXPECT_EQ(shown[0] & MF_GRAYED, 0u) << command;
}

using droptest::ChooseFromDropDown;

TEST(DiscLibraryProgram, TheMainBarOpensItTheStoredDiscsAreBrowsedAndFreeEntriesDeleted) {
    wintest::Program p(FiveDiscs());
    ASSERT_TRUE(p.started);
    // A disc stored before the window lists the databases.
    CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    DiscInfo info;
    CopyText(info.titleA, "Stored A");
    CopyText(info.titleB, "Stored B");
    const int stored = db->AddDisc(info);
    ASSERT_GE(stored, 0);
    ASSERT_GE(db->InsertBlankTrack(stored, 0), 0);
    CCdPlayer* cd = p.app.GetDocument()->GetCdPlayer();
    ASSERT_TRUE(p.PumpUntil([&] { return cd->GetDiscDbIndex(0) >= 0; }));
    const int loaded = cd->GetDiscDbIndex(0);

    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    view = p.PressToolbar(COrvalisView::kRowLibrary);
    ASSERT_NE(view, nullptr);
    p.Settle();
    EXPECT_EQ(view->GetViewMode(), 2);
    auto* panel = dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel());
    ASSERT_NE(panel, nullptr);
    CItemPane* media = view->GetSourcePanel()->GetShownList();
    ASSERT_NE(dynamic_cast<CMediaListPane*>(media), nullptr);
    ASSERT_GT(RowOf(*media, 1, -1), 0);
    Click(view, *media, RowOf(*media, 1, -1));
    p.Settle();
    EXPECT_EQ(panel->GetListMode(), CDiscPanel::kDiscList);
    const std::vector<int> ids = panel->GetDbItemPane()->GetItemIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), stored), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), loaded), ids.end());

    // The stored disc: its track.
    ASSERT_GT(RowOf(*media, 1, stored), 0);
    Click(view, *media, RowOf(*media, 1, stored));
    p.Settle();
    EXPECT_EQ(panel->GetListMode(), CDiscPanel::kTrackList);
    EXPECT_EQ(panel->GetTrackPane()->GetDiscRecord(), stored);
    EXPECT_EQ(panel->GetTrackPane()->GetTrackCount(), 1);

    // Back on "CD": both selected (a click left of the title, then one with
    // Ctrl held), ERASE pressed and its question answered OK: the free one
    // deleted, the loaded one kept.
    Click(view, *media, RowOf(*media, 1, -1));
    p.Settle();
    CDbItemPane* items = panel->GetDbItemPane();
    EXPECT_EQ(panel->GetListMode(), CDiscPanel::kDiscList);
    Qt::KeyboardModifiers keys;
    for (int row = 1; row <= items->GetRowCount(); ++row) {
        const int id = items->GetItemId(row);
        if (id == stored || id == loaded) {
            RECT r;
            items->GetRowRect(row, &r);
            EXPECT_TRUE(
                gui::test::UserClicks(view, r.left + 10, (r.top + r.bottom) / 2, 1, 120, keys));
            keys = Qt::ControlModifier;
        }
    }
    ASSERT_TRUE(p.PumpUntil([&] { return items->GetSelectedCount() == 2; }));
    Dialog::SetModalHook([&](Dialog& d) {
        p.answers.dialogs.push_back(d.GetTemplateId());
        gui::test::ClickItem(&d, IDOK);
    });
    PressButton(view, CTransportPanel::kCodeErase);
    EXPECT_TRUE(p.PumpUntil([&] { return p.answers.boxes.size() == 1; }));
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(p.answers.dialogs, (std::vector<UINT>{104}));
    ASSERT_EQ(p.answers.boxes.size(), 1u);
    EXPECT_EQ(p.answers.boxes[0].text, "The data is in use and cannot be deleted.");
    const std::vector<int>& after = panel->GetDbItemPane()->GetItemIds();
    EXPECT_EQ(std::find(after.begin(), after.end(), stored), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), loaded), after.end());
    EXPECT_EQ(RowOf(*view->GetSourcePanel()->GetShownList(), 1, stored), 0);
}

// Disc property on a stored disc: the record is written and the header
// shows the new artist at once; Cancel writes nothing.
TEST(DiscLibraryProgram, DiscPropertyWritesTheRecordAndTheHeaderShowsItAtOnce) {
    wintest::Program p(FiveDiscs());
    ASSERT_TRUE(p.started);
    CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    DiscInfo info;
    CopyText(info.titleA, "Stored A");
    CopyText(info.titleB, "Stored B");
    const int stored = db->AddDisc(info);
    ASSERT_GE(stored, 0);
    ASSERT_GE(db->InsertBlankTrack(stored, 0), 0);
    ASSERT_EQ(db->SetDiscTextC(stored, "Old artist"), 0);

    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    view = p.PressToolbar(COrvalisView::kRowLibrary);
    ASSERT_NE(view, nullptr);
    p.Settle();
    auto* panel = dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel());
    ASSERT_NE(panel, nullptr);
    CItemPane* media = view->GetSourcePanel()->GetShownList();
    ASSERT_NE(media, nullptr);
    ASSERT_GT(RowOf(*media, 1, stored), 0);
    Click(view, *media, RowOf(*media, 1, stored));
    p.Settle();
    CListHeaderPane* header = panel->GetDiscHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetRecord(), stored);
    EXPECT_EQ(header->GetArtist(), "Old artist");

    const auto answer = [&](const std::string& artist, UINT button) {
        Dialog::SetModalHook([&, artist, button](Dialog& d) {
            p.answers.dialogs.push_back(d.GetTemplateId());
            if (auto* dlg = dynamic_cast<CDiscInfoDlg*>(&d)) {
                dlg->GetArtistField().SetText(artist);
            }
            gui::test::ClickItem(&d, button);
        });
    };
    answer("Someone else", IDCANCEL);
    PressButton(view, 37);
    ASSERT_EQ(p.answers.dialogs, (std::vector<UINT>{909}));
    std::string text;
    db->GetDiscTextC(stored, text);
    EXPECT_EQ(text, "Old artist");
    EXPECT_EQ(header->GetArtist(), "Old artist");

    answer("New artist", IDOK);
    PressButton(view, 37);
    ASSERT_EQ(p.answers.dialogs.size(), 2u);
    db->GetDiscTextC(stored, text);
    EXPECT_EQ(text, "New artist");
    EXPECT_EQ(panel->GetDiscHeader(), header);
    EXPECT_EQ(header->GetArtist(), "New artist");
    Dialog::SetModalHook(nullptr);
}

// The text popup's commands on a stored disc: "Copy all text data"
// remembers the Disc Library's database and record (so does the Recording
// Window), and the CSV export writes that record's titles.
TEST(DiscLibraryProgram, TheStoredDiscIsCopiedAndSavedAsCsv) {
    wintest::Program p(FiveDiscs());
    ASSERT_TRUE(p.started);
    CDiscDatabase* db = p.app.GetDocument()->GetDiscDatabase(COrvalisDoc::kDbCd);
    DiscInfo info;
    CopyText(info.titleA, "Stored A");
    CopyText(info.titleB, "Stored B");
    const int stored = db->AddDisc(info);
    ASSERT_GE(stored, 0);
    ASSERT_GE(db->InsertBlankTrack(stored, 0), 0);
    ASSERT_EQ(db->SetTrackTitle(stored, 1, 0, "Lone Track"), 0);
    ASSERT_EQ(db->SetTrackTitle(stored, 1, 1, "Lone Track"), 0);

    // The Recording Window open beside it takes the same copy.
    p.PressToolbar(COrvalisView::kRowRecWindow);
    auto* dubbing = dynamic_cast<CDiscWin*>(p.app.GetDubbingView());
    ASSERT_NE(dubbing, nullptr);
    CDiscWin* view = p.PressToolbar(COrvalisView::kRowCd);
    ASSERT_NE(view, nullptr);
    view = p.PressToolbar(COrvalisView::kRowLibrary);
    ASSERT_NE(view, nullptr);
    p.Settle();
    CItemPane* media = view->GetSourcePanel()->GetShownList();
    ASSERT_NE(media, nullptr);
    ASSERT_GT(RowOf(*media, 1, stored), 0);
    Click(view, *media, RowOf(*media, 1, stored));
    p.Settle();

    ChooseFromPopup(view, CDiscWin::kCmdCopyAllText);
    EXPECT_TRUE(p.PumpUntil([&] { return dubbing->IsCopiedDiscValid(); }));
    EXPECT_EQ(view->GetCopiedDisc().database, db);
    EXPECT_EQ(view->GetCopiedDisc().record, stored);
    EXPECT_TRUE(view->IsCopiedDiscValid());
    EXPECT_EQ(dubbing->GetCopiedDisc().record, stored);
    EXPECT_TRUE(dubbing->IsCopiedDiscValid());

    const std::filesystem::path csv =
        std::filesystem::path(::testing::TempDir()) / "disc-library-export.csv";
    std::error_code ec;
    std::filesystem::remove(csv, ec);
    gui::SetFileDialogScript(
        [&](const gui::FileDialogCall&) { return std::vector<std::string>{csv.string()}; });
    ChooseFromPopup(view, CDiscWin::kCmdSaveCsv);
    std::string text;
    EXPECT_TRUE(p.PumpUntil([&] {
        std::ifstream in(csv, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        return text.find("Lone Track") != std::string::npos;
    })) << text;
    gui::SetFileDialogScript(nullptr);
}

// The search result window as a user meets it: the Disc Library opened from
// the bar, its search button pressed, ALL / DISC NAME / "My Album" asked, and
// a row of every kind pressed and released in turn. Each row shows its disc
// (the File Media view on the album, the Disc Library on the stored disc);
// the window whose click did it, and the program, run on. One system with
// the CD changer, one with the PC's CD drive.
TEST(DiscLibraryProgram, EveryKindOfSearchResultRowShowsItsDiscAndTheProgramRunsOn) {
    struct Case {
        const char* name;
        bool pcCd;
        std::vector<int> media;  // in the order clicked
    };
    for (const Case& c : {Case{"changer", false, {3, 1, 2, 3}}, Case{"pc-cd", true, {3, 5, 2}}}) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = FiveDiscs();
        std::optional<wintest::SimulatedPcCdDrive> drive;
        if (c.pcCd) {
            std::string error;
            ASSERT_EQ(sim::LoadScenario(
                          std::string(TESSALY_SOURCE_DIR) + "/sim/scenarios/pc-cd.txt", s, &error),
                      0)
                << error;
            s.transport = sim::Transport::kSerial;
            drive.emplace("sim:6,5,d600");
        }
        wintest::Program p(s);
        ASSERT_TRUE(p.started);
        COrvalisDoc* doc = p.app.GetDocument();
        // A stored disc of each medium clicked, named as the fresh "My Album" is.
        std::map<int, int> stored;
        for (const int medium : c.media) {
            const int db = medium == 1   ? COrvalisDoc::kDbCd
                           : medium == 2 ? COrvalisDoc::kDbMdA
                           : medium == 5 ? COrvalisDoc::kDbPcCd
                                         : -1;
            if (db < 0 || stored.count(medium) != 0) {
                continue;
            }
            CDiscDatabase* d = doc->GetDiscDatabase(db);
            ASSERT_NE(d, nullptr) << medium;
            DiscInfo info;
            CopyText(info.titleA, "My Album " + std::to_string(medium));
            stored[medium] = d->AddDisc(info);
            ASSERT_GE(stored[medium], 0);
            ASSERT_GE(d->InsertBlankTrack(stored[medium], 0), 0);
        }

        CDiscWin* view = p.PressToolbar(COrvalisView::kRowLibrary);
        ASSERT_NE(view, nullptr);
        p.Settle();
        ASSERT_EQ(view->GetViewMode(), 2);
        CTransportPanel* transport = view->GetTransportPanel();
        ASSERT_NE(transport, nullptr);
        ASSERT_TRUE(transport->IsButtonShown(CTransportPanel::kCodeDbSearch));
        Dialog::SetModalHook([](Dialog& d) {
            auto* dlg = dynamic_cast<CSearchDlg*>(&d);
            if (dlg == nullptr) {
                d.EndDialog(IDCANCEL);
                return;
            }
            ChooseFromDropDown(dlg->GetMediaField(), CDropDownEdit3::kFirstBase + 3);
            ChooseFromDropDown(dlg->GetItemField(), CDropDownEdit3::kSecondBase + 2);
            dlg->GetKeywordField().SetText("My Album");
            gui::test::ClickItem(dlg, 1076);
        });
        const RECT button = transport->GetButton(CTransportPanel::kCodeDbSearch).GetRect();
        ASSERT_TRUE(gui::test::UserClicks(view, (button.left + button.right) / 2,
                                          (button.top + button.bottom) / 2, 1));
        Dialog::SetModalHook(nullptr);
        p.Settle();
        // The result window on the screen.
        QPointer<CSearchResultDlg> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<CSearchResultDlg*>(w); found && found->IsOpen()) {
                result = found;
            }
        }
        ASSERT_FALSE(result.isNull());
        ASSERT_TRUE(result->IsOpen());
        auto* tree = result->GetList().findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);

        for (const int medium : c.media) {
            SCOPED_TRACE(medium);
            ASSERT_FALSE(result.isNull());
            ASSERT_TRUE(result->IsOpen());
            // The first row of the medium, and where it shows.
            int row = -1;
            for (int i = 0; i < tree->topLevelItemCount() && row < 0; ++i) {
                const auto n = static_cast<std::size_t>(result->GetList().GetItemData(i));
                if (n < result->GetResultMedia().size() && result->GetResultMedia()[n] == medium) {
                    row = i;
                }
            }
            ASSERT_GE(row, 0);
            const int record = result->GetResultRecords()[static_cast<std::size_t>(
                result->GetList().GetItemData(row))];
            const QPoint at = tree->viewport()->mapTo(
                result.data(), tree->visualRect(tree->model()->index(row, 3)).center());
            ASSERT_TRUE(gui::test::UserClicks(result.data(), at.x(), at.y(), 1));
            p.Settle();
            ASSERT_EQ(p.View(), view);
            if (medium == 3) {
                EXPECT_EQ(view->GetViewMode(), 1);
                EXPECT_EQ(view->GetKind(), CComponentPane::kKindFiles);
                EXPECT_EQ(doc->GetAudioFileDeck()->GetShownAlbum(), record);
                continue;
            }
            EXPECT_EQ(record, stored[medium]);
            EXPECT_EQ(view->GetViewMode(), 2);
            auto* panel = dynamic_cast<CDiscTrackPanel*>(view->GetDisplayPanel());
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->GetTrackPane()->GetDiscRecord(), record);
            EXPECT_EQ(panel->GetTrackPane()->GetTrackCount(), 1);
        }
        // It runs on: the result window stays for the next row, and the bar
        // still switches the window.
        ASSERT_FALSE(result.isNull());
        EXPECT_TRUE(result->IsOpen());
        view = p.PressToolbar(COrvalisView::kRowMd);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetKind(), CComponentPane::kKindMd);
        EXPECT_TRUE(p.answers.boxes.empty());
    }
}

}  // namespace
