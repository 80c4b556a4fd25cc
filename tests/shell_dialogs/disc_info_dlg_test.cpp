// The disc property dialog: what it shows of a record, the three fields it
// writes back (and nothing else), its keys, and the disc-name warning's
// check box kept on every way out.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/disc_info_dlg.h"
#include "app/disc_name_warn_dlg.h"
#include "model/disc_database.h"
#include "model/md_deck.h"
#include "platform/core/folders.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "platform/gui/key_state.h"
#include "platform/gui/test_input.h"
#include "tests/core/test_env.h"
#include "tests/support/drop_down_choice.h"
#include "tests/model/genre_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs modal dialogs without a user. Each test builds a dialog and hands RunModal a callback that
// works the controls from inside the modal loop, then checks the returned id and the data the
// dialog left behind. The first test also passes its record through a database file and compares
// the raw bytes on both sides of the edit. Tests that expect genre names seed the genre data
// before they build a dialog.
void WriteGenres() {
    genretest::SeedGenres(folders::ProgramFolder());
}

// Runs the dialog with the steps inside its loop; OK unless the steps end it.
int RunModal(Dialog& dialog, const std::function<bool(Dialog&)>& steps) {
    // The hook is set for dialogs in general, so the address check keeps the steps from running on
    // another one. Steps that return true have the dialog cancelled here; those that click a
    // closing button return false, so that their own result stands.
    Dialog::SetModalHook([&](Dialog& d) {
        if (&d == &dialog && steps(d)) {
            d.EndDialog(IDCANCEL);
        }
    });
    const int result = dialog.DoModal();
    // The hook captures this call's locals by reference and must not outlive it.
    Dialog::SetModalHook(nullptr);
    return result;
}

// Reads one record straight from disk, past the database class. Records are 640 bytes each after
// the first 128, so record 1 starts at 768. The file must already hold the whole record, as the
// range is not checked.
std::vector<BYTE> Bytes(const fs::path& file, int record) {
    std::ifstream in(file, std::ios::binary);
    std::vector<BYTE> all((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = 128 + 640 * static_cast<std::size_t>(record);
    return std::vector<BYTE>(all.begin() + static_cast<long>(at),
                             all.begin() + static_cast<long>(at + 640));
}

TEST(DiscInfoDlg, ShowsTheRecordAndWritesBackOnlyItsThreeFields) {
    WriteGenres();
    const fs::path file = coretest::Root() / "info.2db";
    CDiscDatabase db;
    ASSERT_EQ(db.Create(file, 0), 0);
    ASSERT_EQ(db.Open(file), 0);
    DiscInfo info;
    CopyText(info.titleA, "Kind of Blue");
    CopyText(info.textC, "Miles Davis");
    CopyText(info.url, "http://old.example/");
    info.genre = 8;
    const int d = db.AddDisc(info);
    ASSERT_GE(d, 0);
    DiscRecord rec;
    ASSERT_GE(db.ReadRecord(d, rec), 0);
    const std::vector<BYTE> before = Bytes(file, d);

    // 120 bytes of artist, of which the field keeps 100; an URL of 70, of
    // which it keeps 60, cut before a double-byte character that would
    // cross the limit.
    const std::string artist = std::string(99, 'a') + cp932::FromUtf8("あ") + "tail";
    // 19 characters and 51 more make 70, so the last ten must go.
    const std::string url = "http://example.org/" + std::string(51, 'u');
    CDiscInfoDlg dlg(&rec, nullptr, 1);
    // Inside the steps, d and info are the dialog and hide the record number and the DiscInfo
    // outside.
    const int result = RunModal(dlg, [&](Dialog& d) {
        auto& info = static_cast<CDiscInfoDlg&>(d);
        // The last constructor argument decides which of these two items shows: 1 gives 1102, 0
        // gives 1103.
        EXPECT_TRUE(d.GetDlgItem(1102)->IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(1103)->IsWindowVisible());
        EXPECT_EQ(info.GetArtistField().GetText(), "Miles Davis");
        EXPECT_EQ(info.GetUrlField().GetText(), "http://old.example/");
        EXPECT_EQ(info.GetGenreField().GetText(), "Jazz");
        info.GetArtistField().SetText(artist);
        info.GetUrlField().SetText(url);
        // A genre chosen from the list.
        ListBox& list = info.GetGenreField().GetList();
        const int rock = list.FindStringExact(-1, "Rock");
        EXPECT_GE(rock, 0);
        // The standard genres up to the highest id, and the user's.
        EXPECT_GE(list.FindStringExact(-1, "Synthpop"), 0);
        EXPECT_GE(list.FindStringExact(-1, genretest::kUserName), 0);
        // Ids 0 to kSynthpop make kSynthpop + 1 entries, and the user's genre adds one.
        EXPECT_EQ(list.GetCount(), genretest::kSynthpop + 2);
        // The popup lists the genres in the list's order.
        droptest::ChooseFromDropDown(info.GetGenreField(),
                                     CGenreCombo::kFirstItemId + static_cast<UINT>(rock));
        // The choice may reach the field only through later messages, so pump until it shows.
        EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] { return info.GetGenreField().GetText() == "Rock"; }, 20000))
            << "the genre chosen never showed in the field";
        EXPECT_EQ(info.GetGenreField().GetText(), "Rock");
        gui::test::ClickItem(&d, IDOK);
        return false;
    });
    EXPECT_EQ(result, IDOK);
    // The dialog changes only the record in memory; without this write the file would still hold
    // the old bytes.
    ASSERT_EQ(db.WriteRecord(d, rec), 0);
    const std::vector<BYTE> after = Bytes(file, d);
    // Outside genre (24), textC (240 to 339) and url (568 to 627), each byte must match.
    for (std::size_t i = 0; i < 640; ++i) {
        const bool genre = i == 24;
        const bool textC = i >= 240 && i < 340;
        const bool urlField = i >= 568 && i < 628;
        if (!genre && !textC && !urlField) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(after[24], 17);
    EXPECT_EQ(std::string(after.begin() + 240, after.begin() + 339), std::string(99, 'a'));
    // The 99 letters fill bytes 240 to 338, leaving one byte, too little for a two-byte character.
    EXPECT_EQ(after[339], 0);  // the character that crossed the limit went whole
    // The cut URL fills all 60 bytes, with no terminator inside the field.
    EXPECT_EQ(std::string(after.begin() + 568, after.begin() + 628), url.substr(0, 60));
}

TEST(DiscInfoDlg, BackspaceClearsTheGenreAndEnterNeverCloses) {
    WriteGenres();
    DiscRecord rec;
    rec.type = kRecFileTrack;
    rec.genre = 17;
    CDiscInfoDlg dlg(&rec, nullptr, 0);
    const int result = RunModal(dlg, [&](Dialog& d) {
        auto& info = static_cast<CDiscInfoDlg&>(d);
        EXPECT_TRUE(d.GetDlgItem(1103)->IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(1102)->IsWindowVisible());
        EXPECT_EQ(info.GetGenreField().GetText(), "Rock");
        info.GetGenreField().SetFocus();
        // One Backspace empties the whole name, not just its last letter.
        gui::test::Key(info.GetGenreField().GetEdit().Inner(), VK_BACK, "\b");
        EXPECT_EQ(info.GetGenreField().GetText(), "");
        info.GetArtistField().SetFocus();
        gui::test::Key(info.GetArtistField().GetEdit().Inner(), VK_TAB, "\t");
        EXPECT_TRUE(info.GetUrlField().HasFocus());
        gui::test::Key(info.GetUrlField().GetEdit().Inner(), VK_RETURN, "\r");
        // Lets a close that Enter might have posted take effect before the window is checked.
        gui::test::Pump();
        EXPECT_TRUE(d.IsWindowVisible());
        gui::test::ClickItem(&d, IDOK);
        return false;
    });
    EXPECT_EQ(result, IDOK);
    // A cleared field is stored as kNoGenre, not left at the old 17.
    EXPECT_EQ(rec.genre, CDiscInfoDlg::kNoGenre);

    // Without a record: empty fields, nothing stored.
    CDiscInfoDlg empty(nullptr, nullptr, 1);
    RunModal(empty, [](Dialog& d) {
        auto& info = static_cast<CDiscInfoDlg&>(d);
        EXPECT_EQ(info.GetArtistField().GetText(), "");
        EXPECT_EQ(info.GetGenreField().GetText(), "");
        gui::test::ClickItem(&d, IDOK);
        return false;
    });
}

TEST(DiscNameWarnDlg, TheCheckBoxIsKeptOnEveryWayOut) {
    CMdDeck deck(CMdDeck::kAddressA, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(deck.GetDiscNameWarnFlag(), 0);
    struct Case {
        bool tick;
        UINT end;
        int result;
        int flag;
    };
    // The deck is shared and its flag goes 0, 1, 0, 1. Each case changes it, so an exit that
    // failed to store the box would show.
    for (const Case& c : {Case{true, IDCANCEL, IDCANCEL, 1}, Case{false, IDOK, IDOK, 0},
                          Case{true, IDOK, IDOK, 1}}) {
        CDiscNameWarnDlg dlg;
        dlg.SetDeck(&deck);
        const int result = RunModal(dlg, [&c](Dialog& d) {
            d.CheckDlgButton(CDiscNameWarnDlg::kCheckId, c.tick ? BST_CHECKED : BST_UNCHECKED);
            gui::test::ClickItem(&d, c.end);
            return false;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(deck.GetDiscNameWarnFlag(), c.flag);
    }
    // Open again: the box shows the flag.
    deck.SetDiscNameWarnFlag(1);
    CDiscNameWarnDlg dlg;
    dlg.SetDeck(&deck);
    RunModal(dlg, [](Dialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(CDiscNameWarnDlg::kCheckId), static_cast<UINT>(BST_CHECKED));
        // Nothing was clicked, so RunModal has to end the dialog.
        return true;
    });
}

}  // namespace
