// The MD edit dialogs without a link: the Erase dialog's erase map, a
// dialog without a deck that still ends with IDOK, the Disc Library's
// entries deleted through the application; the A-B Erase dialog's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "mdedit/ab_erase_dlg.h"
#include "mdedit/erase_dlg.h"
#include "model/audio_file_deck.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "tests/core/test_env.h"
#include "tests/files/deck_test_support.h"
#include "platform/gui/test_input.h"
#include "tests/mdedit/test_ui_app.h"
#include "tests/support/test_pictures.h"
#include "ui/ui_app.h"

namespace {

// Track t is bit (t - 1) % 8 of byte (t - 1) / 8. For track 200 that is 199 = 24 * 8 + 7, so byte
// 24 holds 0x80; track 255 gives byte 31, bit 6, 0x40. Numbers outside 1 to 255 are passed over,
// even 256, whose bit would still fit in the map.
TEST(EraseDlgMap, ListedTracksAreTheirBitsAndNothingElse) {
    struct Case {
        std::vector<int> tracks;
        std::vector<std::pair<int, BYTE>> bytes;  // the bytes that are not 0
    } const cases[] = {
        {{1, 3, 200}, {{0, 0x05}, {24, 0x80}}},
        {{8, 9}, {{0, 0x80}, {1, 0x01}}},
        {{255}, {{31, 0x40}}},
        {{0, 256, -1}, {}},  // not tracks
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tracks));
        BYTE map[32];
        // Filled with a value no case expects, so a byte that BuildTrackMap leaves unwritten shows
        // up. The map must be cleared in full even when the list is empty.
        std::fill(std::begin(map), std::end(map), BYTE{0xEE});
        CEraseDlg::BuildTrackMap(c.tracks.data(), static_cast<int>(c.tracks.size()), map);
        BYTE want[32] = {};
        for (const auto& [at, value] : c.bytes) {
            want[at] = value;
        }
        EXPECT_TRUE(std::equal(std::begin(map), std::end(map), std::begin(want)));
    }
}

// With no application object there is no deck to find, so the dialog falls back on the whole-disc
// prompt and OK simply ends it. The first check guards that precondition against an application
// object still alive from elsewhere.
TEST(EraseDlgWithoutDeck, OkEndsTheDialogAndCancelCancels) {
    ASSERT_EQ(GetUiApp(), nullptr);
    for (const int answer : {IDOK, IDCANCEL}) {
        Dialog::SetModalHook([answer](Dialog& d) { gui::test::ClickItem(&d, answer); });
        CEraseDlg dlg(3, nullptr, nullptr, 1);
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(dlg.GetMdDeck(), nullptr);
        EXPECT_EQ(dlg.GetPromptKind(), CEraseDlg::kPromptWhole);
    }
    // The hook is shared by all dialogs and stays set until replaced, so it is removed before
    // another test opens one.
    Dialog::SetModalHook(nullptr);
}

// The application object as far as the Disc Library's erase needs it.
class LibraryApp : public mdtest::TestUiApp {
public:
    // Only counts the calls, so the test can tell that the dialog leaves the deleting to the
    // application.
    int DeleteSelectedDbEntries() override {
        ++deletes;
        return 0;
    }
    Dialog* Active() const { return m_active; }

    int deletes = 0;
};

// Both answers run against one application object, so the single call expected at the end is the
// total for Cancel and OK together.
TEST(EraseDlgLibrary, OkDeletesTheSelectedEntriesThroughTheApplication) {
    LibraryApp app;
    for (const int answer : {IDCANCEL, IDOK}) {
        Dialog::SetModalHook([&, answer](Dialog& d) {
            auto& e = static_cast<CEraseDlg&>(d);
            EXPECT_EQ(e.GetPromptKind(), CEraseDlg::kPromptDatabase);
            EXPECT_EQ(e.PromptTextId(), 63166u);
            if (answer == IDOK) {
                gui::test::Pump();
                EXPECT_FALSE(
                    testpictures::Save(d.grab().toImage(), "erase-dialog-library").isEmpty());
            }
            // The dialog is the application's active one while it is open, and must no longer be
            // so once DoModal has returned.
            EXPECT_EQ(app.Active(), &d);
            gui::test::ClickItem(&d, answer);
        });
        CEraseDlg dlg(CEraseDlg::kDeckLibrary, nullptr, nullptr, 1);
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(app.Active(), nullptr);
    }
    Dialog::SetModalHook(nullptr);
    EXPECT_EQ(app.deletes, 1);
}

// A step is as wide as the mode's StepWidth and starts at the reported point: 90 goes on to 91
// although g is 100. A step that would cross a multiple of 86, the whole seconds here, lands on
// it: 85 + 4 becomes 86 and 173 - 4 becomes 172. Going back stops at 0, and from 0 itself gives -1
// for no target; going on from 0 gives 22 in either mode tried.
TEST(AbEraseDlgSteps, ArrowStepsByRecordModeAndWholeSeconds) {
    struct Case {
        const char* name;
        int g, reported;
        bool forward;
        int mode;
        int target;
    } const cases[] = {
        {"back at the start: nowhere", 0, 0, false, 0, -1},
        {"on from the start", 0, 0, true, 0, 22},
        {"on from the start, long play", 0, 0, true, 3, 22},
        {"on, stereo", 100, 100, true, 0, 101},
        {"on, mono", 100, 100, true, 1, 102},
        {"on, LP2", 100, 100, true, 2, 102},
        {"on, LP4", 100, 100, true, 3, 104},
        {"back, LP4", 100, 100, false, 3, 96},
        {"back past the start", 3, 3, false, 3, 0},
        {"on to a whole second", 85, 85, true, 3, 86},
        {"back to a whole second", 173, 173, false, 3, 172},
        {"back to the start", 1, 1, false, 2, 0},
        {"from the reported point", 100, 90, true, 0, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CABEraseDlg::ArrowStepTarget(c.g, c.reported, c.forward, c.mode), c.target);
    }
    // Mode 7 stands for a value outside the four known modes, which gets the width of 1.
    for (const auto& [mode, width] : {std::pair{0, 1}, {1, 2}, {2, 2}, {3, 4}, {7, 1}}) {
        EXPECT_EQ(CABEraseDlg::StepWidth(mode), width) << mode;
    }
}

// The document without a link: the music-file deck over its database.
class FilesApp : public mdtest::TestUiApp {
public:
    // The base class is built before the member doc, so at this point it can be given the address
    // but must not use the object.
    FilesApp() : TestUiApp(&doc) {
        media::SetPlayerFactory([this] { return std::make_unique<filetest::FakePlayer>(library); });
        // The deck makes its players only with a main window.
        main.Create(nullptr, {0, 0, 10, 10}, WS_POPUP);
        doc.SetMainWindow(main.GetSafeHwnd());
        doc.SetConnection(nullptr, 0);
        // The player factory and the main window must both be in place by now, since the
        // components, the file deck among them, are made here.
        EXPECT_EQ(doc.CreateComponents(), 0);
        files = doc.GetAudioFileDeck();
        EXPECT_NE(files, nullptr);
        // A constructor cannot use ASSERT, which returns from its function, so a missing deck is
        // guarded by hand and the test checks files again.
        if (files != nullptr) {
            EXPECT_EQ(files->Init(), 0);
        }
    }
    // The factory captured this object, so it is replaced before the members it uses are
    // destroyed.
    ~FilesApp() override { media::SetPlayerFactory({}); }
    // Files of the test's folder in the album on show.
    void AddTracks(int n) {
        const int album = files->GetCurrentDisc();
        for (int i = 0; i < n; ++i) {
            const std::filesystem::path path =
                coretest::ShortRoot() / "music" / ("t" + std::to_string(i) + ".wav");
            filetest::WriteBytes(path, "x");
            // The file holds one byte and no audio, so its length is entered under the same path
            // before the deck adds it.
            library.lengths[path] = 10000;
            ASSERT_EQ(files->AddFileToAlbum(folders::TextFromPath(path), album), 0);
        }
    }
    int Used() { return doc.GetDiscDatabase(COrvalisDoc::kDbFiles)->GetUsedCount(); }

    // Members are destroyed in reverse order, so the library and the main window outlive the
    // document and its deck.
    filetest::FakeLibrary library;
    Wnd main;
    COrvalisDoc doc;
    CAudioFileDeck* files = nullptr;
};

TEST(EraseDlgFiles, AnItemListDeletesItsFoldersAndAnEmptyOneNothing) {
    FilesApp app;
    ASSERT_NE(app.files, nullptr);
    app.AddTracks(2);
    // A failed ASSERT inside AddTracks leaves only that function, so the outcome is checked here
    // again.
    ASSERT_EQ(app.files->GetTrackCount(app.files->GetCurrentDisc()), 2);
    const int a = app.files->AddFolder();
    const int b = app.files->AddFolder();
    const int kept = app.files->AddFolder();
    // The records must be above 0, because a 0 in the item list ends it.
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(kept, 0);
    // Counted after the folders were added, so the expected number falls only by what the dialogs
    // delete.
    const int before = app.Used();
    struct Case {
        std::vector<int> items;
        int count;
        int deleted;
    } const cases[] = {
        {{0}, 0, 0},              // an empty list: not the album on show either
        {{a, b, 0, kept}, 2, 2},  // up to the first entry that is not a record
    };
    int gone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Dialog::SetModalHook([&](Dialog& d) {
            auto& e = static_cast<CEraseDlg&>(d);
            EXPECT_EQ(e.GetCount(), c.count);
            EXPECT_EQ(e.PromptTextId(), 63179u);
            gui::test::Pump();
            EXPECT_FALSE(testpictures::Save(d.grab().toImage(),
                                            "erase-dialog-entries-" + QString::number(c.count))
                             .isEmpty());
            gui::test::ClickItem(&d, IDOK);
        });
        const int tracks = app.files->GetTrackCount(app.files->GetCurrentDisc());
        // The dialog gets a pointer and no length, so the array must contain an entry that ends
        // it.
        CEraseDlg dlg(CEraseDlg::kDeckFiles, nullptr, c.items.data(), 0);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // Both cases work on the same database, so deletions add up from one to the next.
        gone += c.deleted;
        EXPECT_EQ(app.Used(), before - gone);
        EXPECT_EQ(app.files->GetTrackCount(app.files->GetCurrentDisc()), tracks);
    }
    Dialog::SetModalHook(nullptr);
}

}  // namespace
