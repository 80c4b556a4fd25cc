// The document on a link to the simulated component system: the real system
// unit reads the connected model, so the PC's CD drive is created when the
// model has the PC CD input and dropped from the functions when it does not
// start; the "Configuration" values carry the connected model.
#include <gtest/gtest.h>

// Ahead of the Qt headers, whose keyword macros (slots) its names would meet.
#include "tests/model/disc_db_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "doc_test_support.h"
#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/gui/test_input.h"
#include "recording_factory.h"
#include "sim/simulator.h"
#include "tests/files/deck_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/support/typing.h"
#include "tests/ui/ui_test_support.h"
#include "ui/title_edit.h"
#include "ui/track_list_pane.h"
#include "ui/ui_app.h"

namespace {

using namespace doctest;
using EventList = std::vector<std::string>;
using sim::Builtin;

// A system on the simulated bus and a driver that found its units.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario) : SimLink(scenario) {
        UseProgramProfile();
        EXPECT_EQ(CheckPresence(), 0);
    }
    std::unique_ptr<COrvalisDoc> MakeDoc(CDeviceFactory* factory) {
        auto doc = std::make_unique<COrvalisDoc>(factory);
        doc->SetConnection(&driver, driver.GetAttendFlags());
        return doc;
    }
};

TEST(DocOnTheLink, ModelWithThePcCdInputGetsTheDrive) {
    Rig rig(Builtin("QX-A190"));
    Events events;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_EQ(events.list, (EventList{"new system unit", "new registration", "init system unit",
                                      "new md a", "new pc cd", "new files", "init md a",
                                      "init pc cd", "init files", "attach"}));
    ASSERT_NE(doc->GetPcCdDrive(), nullptr);
    EXPECT_EQ(doc->GetPcCdDrive()->GetAddress(), 0x30);
    EXPECT_EQ(factory.pcCdDb, doc->GetDiscDatabase(COrvalisDoc::kDbPcCd));
    EXPECT_EQ(events.attachedPcCd, doc->GetPcCdDrive());
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);

    doc.reset();
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "QX-A190");
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), 10);
    EXPECT_EQ(profile::GetProfileInt("Configuration", "AUFILE", -5), 10);
}

TEST(DocOnTheLink, PcCdDriveThatDoesNotStartOnlyLosesItsFunction) {
    Rig rig(Builtin("QX-A190"));
    Events events;
    events.failures["pc cd"] = -8000;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    EXPECT_EQ(doc->CreateComponents(), 0);
    EXPECT_EQ(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagPcCd, 0u);
    EXPECT_NE(doc->GetSystemUnit()->GetFlags() & CSystemUnit::kFlagFileMedia, 0u);
    ASSERT_GE(events.list.size(), 2u);
    EXPECT_EQ(events.list[events.list.size() - 2], "init files");
    EXPECT_EQ(events.list.back(), "attach");
}

TEST(DocOnTheLink, FullSystemWithTheProgramsOwnObjects) {
    Rig rig(Builtin("QX-A230"));
    auto doc = rig.MakeDoc(nullptr);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_NE(doc->GetCdPlayer(), nullptr);
    EXPECT_NE(doc->GetMdDeckA(), nullptr);
    EXPECT_EQ(doc->GetMdDeckB(), nullptr);
    EXPECT_NE(doc->GetTuner(), nullptr);
    EXPECT_NE(doc->GetStationDatabase(), nullptr);
    EXPECT_EQ(doc->GetPcCdDrive(), nullptr);  // the model has no PC CD input
    EXPECT_NE(doc->GetAudioFileDeck(), nullptr);
    EXPECT_EQ(doc->GetSystemUnit()->GetConfiguration(), CSystemUnit::kConfigSystem);
    EXPECT_EQ(doc->GetRecRegistration()->GetTargetDeck(), doc->GetMdDeckA());
    for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
        const bool expected = db != COrvalisDoc::kDbMdB;
        EXPECT_EQ(doc->GetDiscDatabase(db) != nullptr, expected) << db;
    }
}

TEST(DocOnTheLink, SilentUnitEndsTheCreation) {
    Rig rig(Builtin("QX-A190"));
    rig.simulator.SetSilent(0xB0, true);  // the model name is read from deck A
    Events events;
    RecordingFactory factory(events);
    auto doc = rig.MakeDoc(&factory);
    EXPECT_EQ(doc->CreateComponents(), CDeviceCmd::kErrNoReply);
    EXPECT_EQ(events.list.back(), "init system unit");
    EXPECT_EQ(doc->GetMdDeckA(), nullptr);
    ASSERT_TRUE(profile::WriteProfileString("Configuration", "ModelName", "QX-A150"));
    doc.reset();
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "QX-A150");
}

// ---- A disc read cut off ----------------------------------------------------

enum class Reader { kCdChanger, kMdDeck, kPcCd };

// The program's own objects, but the one disc database that the reader's
// component takes stops writing after `writes` writes, as a program killed
// there leaves its file.
class CutFactory : public CDeviceFactory {
public:
    CutFactory(Reader reader, long writes) : m_reader(reader), m_writes(writes) {}
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* driver, CUpdateSink* doc, CSystemUnit* unit,
                                           CDiscDatabase* db) override {
        Cut(Reader::kCdChanger, db);
        return CDeviceFactory::NewCdPlayer(driver, doc, unit, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* driver, CUpdateSink* doc,
                                       CSystemUnit* unit, CDiscDatabase* db,
                                       CRecRegistration* registration) override {
        Cut(Reader::kMdDeck, db);
        return CDeviceFactory::NewMdDeck(address, driver, doc, unit, db, registration);
    }
    std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver* driver, CUpdateSink* doc,
                                             CSystemUnit* unit, CDiscDatabase* db,
                                             HWND mainWindow) override {
        Cut(Reader::kPcCd, db);
        return CDeviceFactory::NewPcCdDrive(driver, doc, unit, db, mainWindow);
    }

private:
    void Cut(Reader reader, CDiscDatabase* db) {
        if (reader == m_reader && db != nullptr) {
            db->SetWriteLimit(m_writes);
        }
    }
    Reader m_reader;
    long m_writes;
};

CComponent* ReaderOf(COrvalisDoc& doc, Reader reader) {
    switch (reader) {
        case Reader::kCdChanger:
            return doc.GetCdPlayer();
        case Reader::kMdDeck:
            return doc.GetMdDeckA();
        case Reader::kPcCd:
            return doc.GetPcCdDrive();
    }
    return nullptr;
}

// The records of the top-level list, in its order.
std::vector<int> TopLevel(CDiscDatabase& db) {
    std::vector<int> out;
    DiscRecord rec;
    for (std::int32_t i = db.GetHeader().firstTop;
         i != kNoLink && out.size() < 100 && db.ReadRecordHead(i, rec) == 0; i = rec.next) {
        out.push_back(i);
    }
    return out;
}

// The document's side of the application that the shown panes ask for.
struct PaneApp : CUiApp {
    explicit PaneApp(COrvalisDoc* doc) : doc(doc) { SetUiApp(this); }
    ~PaneApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return doc; }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override { return FALSE; }
    COrvalisDoc* doc;
};

int PaneKind(Reader reader) {
    switch (reader) {
        case Reader::kCdChanger:
            return CComponentPane::kKindCd;
        case Reader::kMdDeck:
            return CComponentPane::kKindMd;
        case Reader::kPcCd:
            return CComponentPane::kKindPcCd;
    }
    return CComponentPane::kKindCd;
}

// A window that carries a track list as a component window does: it hands
// the list its presses and the title editor's commands (Return goes on to
// the next title, Escape cancels).
struct TitleCanvas : uitest::ListCanvas {
    static constexpr UINT kNextTitle = 663;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (list != nullptr && LOWORD(wParam) == kNextTitle) {
            list->EndTitleEdit(FALSE, FALSE);
            return true;
        }
        if (list != nullptr && LOWORD(wParam) == CTitleEdit::kCancelId) {
            list->CancelTitleEdit();
            return true;
        }
        return uitest::ListCanvas::OnCommand(wParam, lParam);
    }
};

// The reader's track list shown in a window, bound to its current disc.
struct ShownTracks {
    ShownTracks(COrvalisDoc* doc, int kind, int disc) : app(doc), pane(kind, &owner, 0x104) {
        owner.list = &pane;
        pane.Create();
        pane.SetListRect(20, 20, 420, 212);
        pane.Rebind(disc, FALSE);
    }
    // A user's click on the row's title, the title typed over and Return
    // (which takes the editor on to the next row).
    void Type(int row, const std::string& text) {
        RECT title;
        pane.GetRowTitleRect(row, &title);
        ASSERT_LT(title.top, title.bottom) << row;
        ASSERT_TRUE(gui::test::UserClicks(&owner, title.left + 10, title.top + 5, 1));
        ASSERT_TRUE(realwait::PumpUntil(
            [&] { return pane.IsEditing() != FALSE && pane.GetEditor() != nullptr; }, 20000))
            << "no editor opened on row " << row;
        typing::TypeOverAndReturn(pane.GetEditor()->Inner(), text);
    }
    // Escape closes what editor Return left open.
    void Close() {
        if (pane.IsEditing() != FALSE && pane.GetEditor() != nullptr) {
            gui::test::Key(pane.GetEditor()->Inner(), VK_ESCAPE, "\x1b");
        }
        EXPECT_TRUE(realwait::PumpUntil([&] { return pane.IsEditing() == FALSE; }, 20000))
            << "Escape did not close the editor";
    }
    PaneApp app;
    TitleCanvas owner;
    CTrackListPane pane;
};

// A four-track disc read in at the start, the program killed at each of the
// read's database writes in turn: at the next start the file is consistent,
// every track is listed with its length and title, and a title typed on any
// row is stored.
TEST(DiscReadCutOff, TheNextStartListsEveryTrackAndStoresTitlesTypedOnThem) {
    const std::vector<std::uint32_t> seconds = {61, 72, 83, 94};
    const std::vector<std::string> cdText = {"Dawn", "Noon", "Dusk", "Night"};
    struct Case {
        const char* name;
        Reader reader;
        const char* model;
        int db;
        bool second;  // the list shows and edits the second title
    } const cases[] = {
        {"CD changer", Reader::kCdChanger, "QX-A230", COrvalisDoc::kDbCd, false},
        {"MD deck", Reader::kMdDeck, "QX-A230", COrvalisDoc::kDbMdA, false},
        {"PC CD drive", Reader::kPcCd, "QX-A190", COrvalisDoc::kDbPcCd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Builtin(c.model);
        sim::Disc cd;
        cd.slot = 1;
        cd.seconds = seconds;
        cd.hasText1 = true;
        cd.text1 = {"Blue Hour", "The Quiet", cdText};
        s.cdDiscs = {cd};
        s.cd.disc = 1;
        sim::MdDisc md;
        md.slot = 1;
        md.titleA = "Songs";
        for (std::size_t t = 0; t < seconds.size(); ++t) {
            md.tracks.push_back({seconds[t], 0, "Song " + std::to_string(t + 1), {}});
        }
        md.recordableS = 600;
        s.mdA.discs = {md};
        auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
        std::vector<cdaudio::SimTrack> tracks;
        for (const std::uint32_t n : seconds) {
            tracks.push_back({static_cast<int>(n) * cdaudio::kFramesPerSecond, true});
        }
        drive->InsertDisc(tracks, false);
        cdaudio::SetDriveSource([drive] { return drive; });
        Rig rig(s);
        msg::QueueTarget frame([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        const fs::path file = COrvalisDoc::DatabaseFolder() / COrvalisDoc::DiscDbFileName(c.db);
        // The titles a first read stores: the CD text, the MD's own titles
        // (as the deck holds them now), the PC CD's default names.
        auto expected = [&](int t) -> std::string {
            switch (c.reader) {
                case Reader::kCdChanger:
                    return cdText[static_cast<std::size_t>(t - 1)];
                case Reader::kMdDeck:
                    return rig.simulator.GetState()
                        .mdA.discs[0]
                        .tracks[static_cast<std::size_t>(t - 1)]
                        .titleA;
                case Reader::kPcCd:
                    return "track" + std::to_string(t);
            }
            return {};
        };
        bool whole = false;
        long cut = 0;
        for (; cut < 100 && !whole; ++cut) {
            SCOPED_TRACE(cut);
            std::error_code ec;
            fs::create_directories(file.parent_path(), ec);
            fs::remove(file, ec);
            {
                // A disc stored before: the read's record is not the file's first.
                CDiscDatabase db;
                ASSERT_EQ(db.Create(file, c.reader == Reader::kMdDeck ? kDbKindMd : kDbKindCd), 0);
                ASSERT_EQ(db.Open(file), 0);
                DiscInfo info;
                info.key.bytes[0] = 1;
                info.key.bytes[1] = 9;
                CopyText(info.titleA, "Stored");
                ASSERT_GE(db.AddDisc(info), 0);
                db.Close();
            }
            {
                CutFactory factory(c.reader, cut);
                auto doc = rig.MakeDoc(&factory);
                doc->SetMainWindow(frame.Handle());
                ASSERT_EQ(doc->CreateComponents(), 0);
                CComponent* reader = ReaderOf(*doc, c.reader);
                ASSERT_NE(reader, nullptr);
                CDiscDatabase* db = doc->GetDiscDatabase(c.db);
                const int record = reader->GetDiscDbIndex(0);
                whole = record >= 0;
                for (int t = 1; t <= 4 && whole; ++t) {
                    whole = db->GetTrackLength(record, t) ==
                            static_cast<int>(seconds[static_cast<std::size_t>(t - 1)]);
                }
            }  // killed: no write the document makes at its end reaches the file
            const int kind = c.reader == Reader::kMdDeck ? kDbKindMd : kDbKindCd;
            auto doc = rig.MakeDoc(nullptr);
            doc->SetMainWindow(frame.Handle());
            ASSERT_EQ(doc->CreateComponents(), 0);
            CComponent* reader = ReaderOf(*doc, c.reader);
            ASSERT_NE(reader, nullptr);
            CDiscDatabase* db = doc->GetDiscDatabase(c.db);
            const int record = reader->GetDiscDbIndex(0);
            ASSERT_GE(record, 0);
            EXPECT_EQ(dbtest::CheckFile(file, kind), "") << "after the start";
            // Both discs in the list the Disc Library shows.
            EXPECT_EQ(TopLevel(*db).size(), 2u);
            EXPECT_EQ(TopLevel(*db).back(), record);
            ASSERT_EQ(reader->GetTrackCount(0), 4);
            EXPECT_EQ(db->GetTrackCount(record), 4);  // the record's own count
            ShownTracks shown(doc.get(), PaneKind(c.reader), reader->GetCurrentDisc());
            ASSERT_EQ(shown.pane.GetTrackCount(), 4);
            for (int t = 1; t <= 4; ++t) {
                SCOPED_TRACE(t);
                std::string title;
                reader->GetTrackTitle(CComponent::kTitleA, t, title, 0);
                EXPECT_EQ(title, expected(t));
                EXPECT_EQ(reader->GetTrackLength(0, t),
                          static_cast<int>(seconds[static_cast<std::size_t>(t - 1)]));
                const std::string typed = "Typed " + std::to_string(cut) + "." + std::to_string(t);
                shown.Type(t, typed);
                std::string a;
                std::string b;
                EXPECT_TRUE(realwait::PumpUntil(
                    [&] {
                        return db->GetTrackTitles(record, t, a, b) == 0 &&
                               (c.second ? b : a) == typed;
                    },
                    20000))
                    << "the typed title never reached the record, which holds \"" << a
                    << "\" and \"" << b << "\"";
                EXPECT_EQ(c.second ? b : a, typed);
            }
            shown.Close();
            EXPECT_EQ(dbtest::CheckFile(file, kind), "") << "after the titles were typed";
        }
        // Every write of the read was a cut point, up to the read stored whole.
        EXPECT_TRUE(whole);
        EXPECT_GE(cut, 20);
        cdaudio::SetDriveSource({});
    }
}

// On the PC-CD system, a second music file registered into the album that
// holds one, the program killed at each of the registration's writes in
// turn: the next start lists the album with each file registered whole, its
// name, path and length, and no empty row.
TEST(FileRegistrationCutOff, TheNextStartListsEachFileRegisteredWholeAndNoEmptyRow) {
    Rig rig(Builtin("QX-A190"));
    msg::QueueTarget frame([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    filetest::FakeLibrary library;
    media::SetPlayerFactory([&] { return std::make_unique<filetest::FakePlayer>(library); });
    const fs::path music = coretest::ShortRoot() / "music-cut";
    struct File {
        std::string path;
        int seconds;
    };
    std::vector<File> files;
    for (const auto& [name, seconds] : {std::pair{"one.wav", 61}, std::pair{"two.wav", 3}}) {
        const fs::path path = music / name;
        filetest::WriteBytes(path, "x");
        library.lengths[path] = seconds * 1000L;
        files.push_back({folders::TextFromPath(path), seconds});
    }
    const fs::path file =
        COrvalisDoc::DatabaseFolder() / COrvalisDoc::DiscDbFileName(COrvalisDoc::kDbFiles);
    bool whole = false;
    long cut = 0;
    for (; cut < 30 && !whole; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
        std::error_code ec;
        fs::remove(file, ec);
        {
            auto doc = rig.MakeDoc(nullptr);
            doc->SetMainWindow(frame.Handle());
            ASSERT_EQ(doc->CreateComponents(), 0);
            CAudioFileDeck* deck = doc->GetAudioFileDeck();
            ASSERT_NE(deck, nullptr);
            ASSERT_EQ(deck->AddFileToAlbum(files[0].path, deck->GetCurrentDisc()), 0);
            doc->GetDiscDatabase(COrvalisDoc::kDbFiles)->SetWriteLimit(cut);
            whole = deck->AddFileToAlbum(files[1].path, deck->GetCurrentDisc()) == 0;
        }  // killed: no write the document makes at its end reaches the file
        auto doc = rig.MakeDoc(nullptr);
        doc->SetMainWindow(frame.Handle());
        ASSERT_EQ(doc->CreateComponents(), 0);
        EXPECT_EQ(dbtest::CheckFile(file, kDbKindFiles), "");
        CAudioFileDeck* deck = doc->GetAudioFileDeck();
        CDiscDatabase* db = doc->GetDiscDatabase(COrvalisDoc::kDbFiles);
        const int album = deck->GetCurrentDisc();
        ASSERT_GE(album, 0);
        const int rows = deck->GetTrackCount(album);
        // The first file, and the second where it was told as registered or
        // its record was whole when the program died.
        EXPECT_GE(rows, whole ? 2 : 1);
        EXPECT_LE(rows, 2);
        ShownTracks shown(doc.get(), CComponentPane::kKindFiles, album);
        EXPECT_EQ(shown.pane.GetTrackCount(), rows);
        int total = 0;
        for (int t = 1; t <= rows; ++t) {
            SCOPED_TRACE(t);
            const File& f = files[static_cast<std::size_t>(t - 1)];
            std::string a, b, path;
            db->GetTrackTitles(album, t, a, b);
            db->GetTrackText340(album, t, path);
            EXPECT_EQ(b, folders::BaseName(f.path));
            EXPECT_EQ(path, f.path);
            EXPECT_EQ(db->GetTrackLength(album, t), f.seconds);
            EXPECT_EQ(deck->GetTrackAttrA(t, album), CAudioFileDeck::kTypeWav);
            total += f.seconds;
        }
        EXPECT_EQ(deck->GetTime(album, 0), total);
    }
    EXPECT_TRUE(whole);
    EXPECT_GE(cut, 4);
    media::SetPlayerFactory({});
}

}  // namespace
