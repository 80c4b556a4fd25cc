// The document without a link: the order in which it creates and
// initialises the device objects for each set of present units, what a
// failing initialisation leaves behind, the disc database files it opens or
// creates, the "Configuration" values it writes when it goes, the label
// printer it forwards to, and the hints it hands to its views.
#include "model/orvalis_doc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "doc_test_support.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/label_printer.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "recording_factory.h"

namespace {

using namespace doctest;
using EventList = std::vector<std::string>;

// Fixture for tests that drive the document with a null driver. MakeDoc builds it over the shared
// recording factory, whose device objects log each creation, initialisation, attachment and stop
// in events.list and take their failure codes from events.failures. A test sets failures before
// CreateComponents and then compares the log, the factory's database pointers and the stored
// settings.
class DocTest : public testing::Test {
protected:
    // Every test starts without database files and without settings, also
    // when the tests share one process.
    DocTest() {
        UseProgramProfile();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the fixture's
        // constructor.
        fs::remove_all(COrvalisDoc::DatabaseFolder(), ec);
        // Tests read settings with -5 as the default to prove a value was not written, so nothing
        // an earlier test stored may survive here.
        reg::Registry::Instance().DeleteKey(reg::Hive::CurrentUser, profile::kTessalyRoot);
    }

    std::unique_ptr<COrvalisDoc> MakeDoc(int presence) {
        auto doc = std::make_unique<COrvalisDoc>(&factory);
        // The connection has to be set before CreateComponents, which picks the devices from these
        // presence bits: 0x01 CD player, 0x02 MD deck A, 0x04 MD deck B, 0x40 tuner.
        doc->SetConnection(nullptr, presence);
        return doc;
    }

    StringTable strings;
    Events events;
    // The factory reports into events, so events is declared first: it is built before the factory
    // and outlives it.
    RecordingFactory factory{events};
};

// The units of each presence set and the order the document goes through.
TEST_F(DocTest, CreationOrderByPresentUnits) {
    // These three steps come first for any presence value. The system unit is initialised before
    // another device is even created, so a failure there leaves no other device behind.
    const EventList head = {"new system unit", "new registration", "init system unit"};
    struct Case {
        int presence;
        EventList then;
    };
    // Within a row all present devices are created before the first of them is initialised. The
    // station database is the exception: it follows the tuner's initialisation. For 0x01 | 0x04
    // the log is therefore new cd, new md b, new files, then the three inits in the same order,
    // then attach.
    const Case cases[] = {
        {0, {"new files", "init files", "attach"}},
        {0x02, {"new md a", "new files", "init md a", "init files", "attach"}},
        {0x01 | 0x02 | 0x04 | 0x40,
         {"new cd", "new md a", "new md b", "new tuner", "new files", "init cd", "init md a",
          "init md b", "init tuner", "new station database", "init files", "attach"}},
        {0x01 | 0x04,
         {"new cd", "new md b", "new files", "init cd", "init md b", "init files", "attach"}},
        // The tuner alone: the steps after it still run.
        {0x40,
         {"new tuner", "new files", "init tuner", "new station database", "init files", "attach"}},
        // Bits of other units create nothing.
        {0x10 | 0x80, {"new files", "init files", "attach"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.presence);
        // The log belongs to the fixture and grows across documents, so each row starts with an
        // empty one.
        events.list.clear();
        auto doc = MakeDoc(k.presence);
        EXPECT_EQ(doc->CreateComponents(), 0);
        EventList expected = head;
        expected.insert(expected.end(), k.then.begin(), k.then.end());
        EXPECT_EQ(events.list, expected);

        EXPECT_EQ(doc->GetCdPlayer() != nullptr, (k.presence & 0x01) != 0);
        EXPECT_EQ(doc->GetMdDeckA() != nullptr, (k.presence & 0x02) != 0);
        EXPECT_EQ(doc->GetMdDeckB() != nullptr, (k.presence & 0x04) != 0);
        EXPECT_EQ(doc->GetTuner() != nullptr, (k.presence & 0x40) != 0);
        // The station database has no presence bit of its own; it exists exactly when the tuner
        // does.
        EXPECT_EQ(doc->GetStationDatabase() != nullptr, (k.presence & 0x40) != 0);
        EXPECT_EQ(doc->GetPcCdDrive(), nullptr);  // no unit reports the PC CD input
        ASSERT_NE(doc->GetAudioFileDeck(), nullptr);
        // With a null driver there is no model name to read, and the unit settles on the row for
        // no connection.
        EXPECT_EQ(doc->GetSystemUnit()->GetModelIndex(), CSystemUnit::kNoConnectedRow);

        // Each disc component has its own database, the registration its sources.
        EXPECT_EQ(factory.cdDb, doc->GetDiscDatabase(COrvalisDoc::kDbCd));
        EXPECT_EQ(factory.filesDb, doc->GetDiscDatabase(COrvalisDoc::kDbFiles));
        // Attaching hands over whatever the document holds, null included, so a row without a CD
        // player expects a null source here.
        EXPECT_EQ(events.attachedCd, doc->GetCdPlayer());
        EXPECT_EQ(events.attachedMd, doc->GetMdDeckA());
        EXPECT_EQ(events.attachedFiles, doc->GetAudioFileDeck());
        // Only deck A becomes the recording target. In the row 0x01 | 0x04 deck B is present, yet
        // the target is expected to be null.
        EXPECT_EQ(doc->GetRecRegistration()->GetTargetDeck(), doc->GetMdDeckA());
        EXPECT_EQ(doc->GetAudioFileDeck()->GetKind(), CDevice::kKindAudioFileDeck);
        // The factory outlives the document and only overwrites the pointer of a device it
        // creates. Without this reset, the tuner-only row 0x40 would compare the CD database
        // pointer left by row 0x01 | 0x04 with null and fail.
        factory.cdDb = factory.mdADb = factory.mdBDb = factory.filesDb = nullptr;
    }
}

TEST_F(DocTest, DeviceObjectsHaveTheirAddressesAndKinds) {
    auto doc = std::make_unique<COrvalisDoc>();  // the program's own factory
    // 0x47 is 0x01 + 0x02 + 0x04 + 0x40: CD player, both MD decks and tuner.
    doc->SetConnection(nullptr, 0x47);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_EQ(doc->GetSystemUnit()->GetAddress(), 0xC0);
    EXPECT_EQ(doc->GetCdPlayer()->GetAddress(), 0x90);
    EXPECT_EQ(doc->GetCdPlayer()->GetKind(), CDevice::kKindCdChanger);
    // No link has delivered a time yet, and -1 stands for that, as 0 could be a real position.
    EXPECT_EQ(doc->GetCdPlayer()->GetPlayTime(), -1);
    EXPECT_EQ(doc->GetMdDeckA()->GetAddress(), 0xB0);
    EXPECT_EQ(doc->GetMdDeckB()->GetAddress(), 0xB1);
    EXPECT_EQ(doc->GetMdDeckA()->GetKind(), CDevice::kKindMdDeck);
    EXPECT_EQ(doc->GetMdDeckA()->GetTimeMode(), 1);
    EXPECT_EQ(doc->GetMdDeckA()->GetRegistration(), doc->GetRecRegistration());
    EXPECT_EQ(doc->GetTuner()->GetAddress(), 0xC1);
    EXPECT_EQ(doc->GetStationDatabase()->GetTuner(), doc->GetTuner());
    EXPECT_EQ(doc->GetAudioFileDeck()->GetAddress(), 0x31);
    EXPECT_EQ(doc->GetMdDeckA()->GetDiscDatabase(), doc->GetDiscDatabase(COrvalisDoc::kDbMdA));
    EXPECT_EQ(doc->GetMdDeckB()->GetDiscDatabase(), doc->GetDiscDatabase(COrvalisDoc::kDbMdB));
    EXPECT_EQ(doc->GetCdPlayer()->GetSystemUnit(), doc->GetSystemUnit());
}

TEST_F(DocTest, FailingInitialisationsAndWhatTheyLeave) {
    struct Case {
        const char* failing;
        int code;
        int result;             // of CreateComponents
        const char* lastEvent;  // nothing after it
    };
    // A failing device's code comes back from CreateComponents unchanged, and its init is the last
    // event, so no later device is initialised and nothing is attached.
    const Case cases[] = {
        {"system unit", -10000, -10000, "init system unit"},
        {"cd", -10001, -10001, "init cd"},
        {"md a", -8000, -8000, "init md a"},
        {"md b", -10000, -10000, "init md b"},
        {"tuner", -10000, -10000, "init tuner"},
        // The music-file deck's result is not used.
        {"files", -8000, 0, "attach"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.failing);
        // Assigning in place empties the log and the failures while the factory goes on using the
        // same object.
        events = Events{};
        events.failures[k.failing] = k.code;
        auto doc = MakeDoc(0x47);
        EXPECT_EQ(doc->CreateComponents(), k.result);
        ASSERT_FALSE(events.list.empty());
        EXPECT_EQ(events.list.back(), k.lastEvent);
        // What was created stays, to go with the document.
        EXPECT_NE(doc->GetSystemUnit(), nullptr);
        EXPECT_NE(doc->GetRecRegistration(), nullptr);
        const bool unitFailed = std::string(k.failing) == "system unit";
        // Devices are all created before any but the system unit is initialised. A failing CD
        // player or deck therefore still leaves every device object in place, and only a failing
        // system unit leaves these null.
        EXPECT_EQ(doc->GetCdPlayer() == nullptr, unitFailed);
        EXPECT_EQ(doc->GetAudioFileDeck() == nullptr, unitFailed);
        // The station database is made after the tuner has initialised, so a failure of the CD
        // player, a deck or the tuner comes too early for it. The music-file deck fails after it
        // is made, and there the result is 0.
        EXPECT_EQ(doc->GetStationDatabase() != nullptr, k.result == 0);
    }
}

TEST_F(DocTest, NoResponseMessage) {
    std::vector<std::pair<std::string, UINT>> boxes;
    // The handler stands in for the real box: it notes text and flags, ignores the caption and
    // answers IDOK at once, so the test does not wait for a user.
    msgbox::SetHandler([&](const std::string& text, const std::string&, UINT flags) {
        boxes.emplace_back(text, flags);
        return IDOK;
    });
    COrvalisDoc::ShowNoResponse();
    // The handler captures the local list by reference, so it is taken out before the list goes
    // out of scope.
    msgbox::SetHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "The device dose not respond. Please check the connections.");
    // The button type is a field of several bits and MB_OK is 0, so it has to be masked out and
    // compared. The system-modal flag is a bit of its own and can be tested directly.
    EXPECT_EQ(boxes[0].second & msgbox::MB_TYPEMASK, msgbox::MB_OK);
    EXPECT_NE(boxes[0].second & msgbox::MB_SYSTEMMODAL, 0u);
}

// ---- Disc databases --------------------------------------------------------

TEST_F(DocTest, DatabasesFollowThePresentUnits) {
    const fs::path folder = COrvalisDoc::DatabaseFolder();
    auto doc = MakeDoc(0x02);
    ASSERT_EQ(doc->CreateComponents(), 0);
    struct Case {
        int db;
        const char* file;
        bool present;
        WORD kind;
    };
    // Only deck A is present, yet three databases open: the PC CD and music-file ones do not
    // depend on a presence bit. The kind 0 in the absent rows is not compared, since those rows
    // have no database object to ask.
    const Case cases[] = {
        {COrvalisDoc::kDbCd, "cd.2db", false, 0},
        {COrvalisDoc::kDbMdA, "md1.2db", true, kDbKindMd},
        {COrvalisDoc::kDbMdB, "md2.2db", false, 0},
        {COrvalisDoc::kDbPcCd, "pccd.2db", true, kDbKindCd},
        {COrvalisDoc::kDbFiles, "vrmedia.2db", true, kDbKindFiles},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        EXPECT_EQ(std::string(COrvalisDoc::DiscDbFileName(k.db)), k.file);
        // An absent unit must not leave an empty file on the disk either.
        EXPECT_EQ(fs::exists(folder / k.file), k.present);
        CDiscDatabase* db = doc->GetDiscDatabase(k.db);
        ASSERT_EQ(db != nullptr, k.present);
        if (db != nullptr) {
            EXPECT_TRUE(db->IsOpen());
            EXPECT_EQ(db->GetHeader().kind, k.kind);
            EXPECT_EQ(db->HasJournal(), k.kind == kDbKindMd);
        }
    }
    EXPECT_EQ(factory.mdADb, doc->GetDiscDatabase(COrvalisDoc::kDbMdA));
}

TEST_F(DocTest, ExistingDatabaseIsOpenedNotReplaced) {
    const fs::path path = COrvalisDoc::DatabaseFolder() / "pccd.2db";
    fs::create_directories(path.parent_path());
    {
        // The inner block ends this object's life before the document opens the same file.
        CDiscDatabase db;
        ASSERT_EQ(db.Create(path, kDbKindCd), 0);
        ASSERT_EQ(db.Open(path), 0);
        DiscInfo info;
        CopyText(info.titleA, "kept");
        ASSERT_GE(db.AddDisc(info), 0);
    }
    auto doc = MakeDoc(0);
    ASSERT_EQ(doc->CreateComponents(), 0);
    CDiscDatabase* db = doc->GetDiscDatabase(COrvalisDoc::kDbPcCd);
    ASSERT_TRUE(db->IsOpen());
    // A file made afresh would count 0 discs, so 1 shows that the stored disc is still there.
    EXPECT_EQ(db->GetUsedCount(), 1);
    EXPECT_FALSE(fs::exists(path.string() + ".bad"));
}

TEST_F(DocTest, OnlyAMissingOrDamagedDatabaseIsReplaced) {
    const fs::path path = COrvalisDoc::DatabaseFolder() / "cd.2db";
    const fs::path aside = path.string() + ".bad";
    fs::create_directories(path.parent_path());
    // Writes a database holding one disc. The count read back later tells the states apart: 1 for
    // this file untouched, 0 for a fresh one, -1 for one that does not open.
    auto sound = [&] {
        CDiscDatabase db;
        ASSERT_EQ(db.Create(path, kDbKindCd), 0);
        ASSERT_EQ(db.Open(path), 0);
        DiscInfo info;
        CopyText(info.titleA, "kept");
        ASSERT_GE(db.AddDisc(info), 0);
    };
    auto titles = [&] {
        CDiscDatabase db;
        return db.Open(path) == 0 ? db.GetUsedCount() : -1;
    };
    std::vector<std::string> lines;
    logs::SetSink([&](const std::string& line) { lines.push_back(line); });

    // Descriptors used up: the file is left alone and the run goes without it.
    sound();
    {
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit none = saved;
        // Only the soft limit drops to 0, so the process may raise it again up to the unchanged
        // hard limit. Until then each new open fails with EMFILE, while descriptors already open
        // keep working.
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        CDiscDatabase db;
        COrvalisDoc::OpenOrCreateDiscDatabase(path, db, kDbKindCd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_FALSE(fs::exists(aside));
    // This opens the file again, which works only because the limit has been restored by now.
    EXPECT_EQ(titles(), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(std::strerror(EMFILE)), std::string::npos) << lines.back();

    // Something that is no database file at all is not moved either.
    fs::remove(path);
    // A folder with something in it takes the file's name: it cannot be opened as a file, and the
    // inner folder shows afterwards whether it was replaced.
    fs::create_directories(path / "inside");
    {
        CDiscDatabase db;
        COrvalisDoc::OpenOrCreateDiscDatabase(path, db, kDbKindCd);
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_FALSE(fs::exists(aside));
    fs::remove_all(path);

    // A file shorter than its header is damaged: kept aside, a fresh one opens.
    std::ofstream(path, std::ios::binary) << "ZKDB";
    {
        CDiscDatabase db;
        COrvalisDoc::OpenOrCreateDiscDatabase(path, db, kDbKindCd);
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetUsedCount(), 0);
    }
    // The damaged file held the four bytes ZKDB, so a size of 4 shows that the original content
    // was moved aside and not the new file.
    EXPECT_EQ(fs::file_size(aside), 4u);
    // The sink writes to a local vector, so it is removed before that vector goes.
    logs::SetSink(nullptr);
}

// Databases that cannot be opened are said once in a box, however many they
// are and however often they are opened again; what is there is left as it
// is. Here the files are folders; a folder that refuses writes, as it does
// to a user other than root, leaves them closed the same way.
TEST_F(DocTest, DatabasesThatStayClosedAreSaidOnceInABox) {
    const fs::path folder = COrvalisDoc::DatabaseFolder();
    // With these three units and the two databases that open regardless, every index below
    // kDbCount gets a database object, which the loop over all of them relies on.
    const int all = COrvalisDoc::kPresentCd | COrvalisDoc::kPresentMdA | COrvalisDoc::kPresentMdB;
    std::vector<std::pair<std::string, UINT>> boxes;
    msgbox::SetHandler([&](const std::string& text, const std::string&, UINT flags) {
        boxes.emplace_back(text, flags);
        return IDOK;
    });
    logs::SetSink([](const std::string&) {});
    // Sound databases: no box.
    MakeDoc(all)->OpenDiscDatabases(all);
    EXPECT_TRUE(boxes.empty());
    fs::remove_all(folder);

    const bool root = ::geteuid() == 0;
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "a read-only folder" : "folders in place of the files");
        // Permission bits do not hold root back, so the files would be created after all and the
        // case would prove nothing.
        if (readOnlyFolder && root) {
            continue;
        }
        boxes.clear();
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (readOnlyFolder) {
            // Read and execute still allow listing the folder and looking up names in it; without
            // write permission no file can be created there.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
                fs::create_directories(folder / COrvalisDoc::DiscDbFileName(db) / "kept");
            }
        }
        auto doc = MakeDoc(all);
        // Databases that stay closed do not fail the creation. This call opens them once and the
        // next one again, so every database fails twice and still only one box is counted. The
        // following round expects a box again from its new document.
        ASSERT_EQ(doc->CreateComponents(), 0);
        doc->OpenDiscDatabases(all);
        // Write access returns before the checks, so an assertion that ends the test there does
        // not leave a folder whose contents the next cleanup cannot delete.
        fs::permissions(folder, fs::perms::owner_all);
        for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
            SCOPED_TRACE(COrvalisDoc::DiscDbFileName(db));
            ASSERT_NE(doc->GetDiscDatabase(db), nullptr);
            EXPECT_FALSE(doc->GetDiscDatabase(db)->IsOpen());
            EXPECT_EQ(fs::exists(folder / COrvalisDoc::DiscDbFileName(db) / "kept"),
                      !readOnlyFolder);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Access to the database file has failed.");
        EXPECT_EQ(boxes[0].second & msgbox::MB_TYPEMASK, msgbox::MB_OK);
        EXPECT_EQ(boxes[0].second & msgbox::MB_ICONMASK, msgbox::MB_ICONEXCLAMATION);
    }
    logs::SetSink(nullptr);
    msgbox::SetHandler({});
}

TEST_F(DocTest, DatabaseThatCannotBeMadeStaysClosed) {
    CDiscDatabase db;
    // The parent folders do not exist, so the file can be neither opened nor created. The function
    // returns nothing; IsOpen is how a caller learns of it.
    COrvalisDoc::OpenOrCreateDiscDatabase(coretest::Root() / "no" / "such" / "x.2db", db, 0);
    EXPECT_FALSE(db.IsOpen());
    std::string a, b;
    // A closed database answers a query with a negative code, so callers can hold the object
    // without checking IsOpen first.
    EXPECT_LT(db.GetDiscTitles(0, a, b), 0);
}

// ---- Destruction -----------------------------------------------------------

TEST_F(DocTest, ConfigurationIsWrittenWhenTheDocumentGoes) {
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), -5);
    auto doc = MakeDoc(0);
    ASSERT_EQ(doc->CreateComponents(), 0);
    CSystemUnit* unit = doc->GetSystemUnit();
    // The codes are read now because the unit goes with the document, and the settings are
    // compared only after that.
    const int pcCd = unit->GetInputCode(CSystemUnit::kFunctionPcCd);
    const int audioFile = unit->GetInputCode(CSystemUnit::kFunctionFileMedia);
    doc.reset();
    // Written even though nobody changed them.
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), pcCd);
    EXPECT_EQ(profile::GetProfileInt("Configuration", "AUFILE", -5), audioFile);
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "No Connected");

    doc = MakeDoc(0);
    ASSERT_EQ(doc->CreateComponents(), 0);
    // Changed codes must reach the settings too, not just the defaults the first document wrote.
    doc->GetSystemUnit()->SetInputCode(CSystemUnit::kFunctionPcCd, 11);
    doc->GetSystemUnit()->SetInputCode(CSystemUnit::kFunctionFileMedia, 255);
    doc.reset();
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), 11);
    EXPECT_EQ(profile::GetProfileInt("Configuration", "AUFILE", -5), 255);
}

TEST_F(DocTest, ConfigurationIsKeptWhenTheUnitNeverCameUp) {
    // Values from an earlier session. The unit's initialisation fails below, and a document
    // without a working unit must not overwrite them with defaults.
    ASSERT_TRUE(profile::WriteProfileInt("Configuration", "PC-CD", 9));
    ASSERT_TRUE(profile::WriteProfileString("Configuration", "ModelName", "QX-A190"));
    events.failures["system unit"] = -10000;
    auto doc = MakeDoc(0x02);
    EXPECT_EQ(doc->CreateComponents(), -10000);
    doc.reset();
    EXPECT_EQ(profile::GetProfileInt("Configuration", "PC-CD", -5), 9);
    EXPECT_EQ(profile::GetProfileString("Configuration", "ModelName"), "QX-A190");
    // Nor does a document that never created anything write them.
    COrvalisDoc().OnNewDocument();
    // The temporary document is already destroyed here. AUFILE was not set beforehand, so the
    // default -5 shows that neither document wrote it.
    EXPECT_EQ(profile::GetProfileInt("Configuration", "AUFILE", -5), -5);
}

TEST_F(DocTest, LabelPrinterIsForwardedAndItsChoiceStored) {
    auto doc = MakeDoc(0);
    EXPECT_EQ(doc->GetLabelPrinter(), nullptr);
    EXPECT_EQ(doc->OnNewDocument(), TRUE);
    CLabelPrinter* printer = doc->GetLabelPrinter();
    ASSERT_NE(printer, nullptr);
    // A second call must keep the existing printer, since callers may still hold the pointer from
    // the first.
    EXPECT_EQ(doc->OnNewDocument(), TRUE);
    EXPECT_EQ(doc->GetLabelPrinter(), printer) << "one label printer";
    EXPECT_EQ(doc->GetLabelPrintApp(), CLabelPrinter::kGlintmark);
    EXPECT_FALSE(doc->IsLabelPrintAppInstalled(CLabelPrinter::kHisago));
    // The choice is accepted although the line above finds this application not installed:
    // selecting does not check for it.
    doc->SelectLabelPrintApp(CLabelPrinter::kHisago);
    EXPECT_EQ(doc->GetLabelPrintApp(), CLabelPrinter::kHisago);
    doc.reset();
    // Read after the document is gone, so the value comes from the settings and not from the live
    // printer object.
    EXPECT_EQ(profile::GetProfileInt("PrintApp", "SelectApp", -5), CLabelPrinter::kHisago);
}

// ---- Hints and the device objects' requests ---------------------------------

TEST_F(DocTest, HintsReachEveryViewButTheSender) {
    auto doc = MakeDoc(0);
    RecordingView first, second;
    doc->AddView(&first);
    doc->AddView(&second);
    // Were the view entered twice, it would see every hint twice and the comparison with a single
    // entry below would fail.
    doc->AddView(&first);  // once only

    CUpdateHint hint;
    hint.target = CUpdateHint::kCdChanger;
    hint.code = hint::kCurrentTrack;
    hint.value = 2;
    hint.extra[0] = 7;
    doc->UpdateAllViews(hint);
    // The fields are target, code, value and the first extra value, so the hint built above is
    // expected as 1, 8, 2, 7.
    const std::vector<SeenHint> one = {{1, 8, 2, 7}};
    EXPECT_EQ(first.hints, one);
    EXPECT_EQ(second.hints, one);
    // A broadcast of a hint object arrives with the number 1 beside it and a null sender, so no
    // view is left out.
    EXPECT_EQ(first.lHints, (std::vector<LPARAM>{1}));
    EXPECT_EQ(first.senders, (std::vector<CDocView*>{nullptr}));

    // This form names a sender and passes no hint object. The second view notes the number 5 and
    // the sender but no new hint, which is why its hint count below is 2 after three broadcasts.
    doc->UpdateAllViews(&first, 5, nullptr);
    EXPECT_EQ(first.senders.size(), 1u) << "the sender is not told";
    EXPECT_EQ(second.lHints, (std::vector<LPARAM>{1, 5}));
    EXPECT_EQ(second.senders.back(), &first);

    doc->RemoveView(&first);
    doc->UpdateAllViews(hint);
    EXPECT_EQ(first.hints.size(), 1u);
    EXPECT_EQ(second.hints.size(), 2u);
}

TEST_F(DocTest, ViewsClosingDuringABroadcast) {
    auto doc = MakeDoc(0);
    RecordingView closer, closed, self;
    doc->AddView(&closer);
    doc->AddView(&closed);
    doc->AddView(&self);
    // Views are told in the order they were added, so this removal happens before the closed
    // view's turn. The broadcast must check that a view is still registered before calling it, as
    // a closed window's view may already be destroyed.
    closer.onUpdate = [&] { doc->RemoveView(&closed); };
    self.onUpdate = [&] { doc->RemoveView(&self); };
    CUpdateHint hint;
    hint.target = CUpdateHint::kSystem;
    doc->UpdateAllViews(hint);
    EXPECT_EQ(closer.hints.size(), 1u);
    EXPECT_TRUE(closed.hints.empty()) << "a view removed meanwhile is not told";
    EXPECT_EQ(self.hints.size(), 1u);
    // The closer removes the same view once more in this round, so removing a view that is no
    // longer registered has to do nothing.
    doc->UpdateAllViews(hint);
    EXPECT_EQ(closer.hints.size(), 2u);
    EXPECT_EQ(self.hints.size(), 1u);
}

TEST_F(DocTest, DeviceObjectsReachTheViewsAndEachOther) {
    auto doc = MakeDoc(0x03);
    ASSERT_EQ(doc->CreateComponents(), 0);
    RecordingView view;
    doc->AddView(&view);
    // The system unit announces a function switch through the document.
    events.list.clear();
    // Going from File Media to MD makes the unit use the document in two ways: it sends the hint
    // to the views and stops the deck of the function being left.
    doc->GetSystemUnit()->SelectFunction(CSystemUnit::kFunctionMd);
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), (SeenHint{20, hint::kFunctionChanged, 1, 0}));
    // Without a link the current function was File Media: its deck stops.
    EXPECT_EQ(events.list, (EventList{"stop files"}));

    EXPECT_TRUE(doc->HasDevice(DeviceSlot::kCdChanger));
    EXPECT_TRUE(doc->HasDevice(DeviceSlot::kMdDeckA));
    EXPECT_FALSE(doc->HasDevice(DeviceSlot::kMdDeckB));
    EXPECT_FALSE(doc->HasDevice(DeviceSlot::kTuner));
    EXPECT_FALSE(doc->HasDevice(DeviceSlot::kPcCdDrive));
    EXPECT_TRUE(doc->HasDevice(DeviceSlot::kAudioFileDeck));
    events.list.clear();
    doc->StopDevice(DeviceSlot::kCdChanger);
    doc->StopDevice(DeviceSlot::kMdDeckB);  // not there: nothing
    doc->StopDevice(DeviceSlot::kMdDeckA);
    EXPECT_EQ(events.list, (EventList{"stop cd", "stop md a"}));
    // MD deck A's input command needs a link.
    EXPECT_EQ(doc->SelectMdInput(1), FALSE);
    // The view was declared after the document and is destroyed first, so the document must not
    // keep a pointer to it.
    doc->RemoveView(&view);
}

TEST_F(DocTest, WithoutAConnection) {
    auto doc = std::make_unique<COrvalisDoc>();
    doc->SetConnection(nullptr, 0);
    ASSERT_EQ(doc->CreateComponents(), 0);
    EXPECT_NE(doc->GetSystemUnit(), nullptr);
    EXPECT_NE(doc->GetRecRegistration(), nullptr);
    EXPECT_NE(doc->GetAudioFileDeck(), nullptr);
    EXPECT_EQ(doc->GetCdPlayer(), nullptr);
    EXPECT_EQ(doc->GetMdDeckA(), nullptr);
    EXPECT_EQ(doc->GetTuner(), nullptr);
    EXPECT_EQ(doc->GetPcCdDrive(), nullptr);
    for (int db = 0; db < COrvalisDoc::kDbCount; ++db) {
        // The PC CD database is there although no PC CD drive was created, so a database does not
        // imply its device.
        const bool expected = db == COrvalisDoc::kDbPcCd || db == COrvalisDoc::kDbFiles;
        EXPECT_EQ(doc->GetDiscDatabase(db) != nullptr, expected) << db;
    }
    // The whole flag word is compared: File Media must be the only function offered without a
    // unit.
    EXPECT_EQ(doc->GetSystemUnit()->GetFlags(), CSystemUnit::kFlagFileMedia);
    // -1 is no function, so the check below also shows that the call filled in the value.
    int function = -1;
    doc->GetSystemUnit()->GetCurrentFunction(function);
    EXPECT_EQ(function, CSystemUnit::kFunctionFileMedia);
}

}  // namespace
