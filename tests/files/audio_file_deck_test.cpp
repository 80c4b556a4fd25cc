// The music-file deck over albums of its database, on players the test
// drives: registering files within and past the limits, the album key, file
// types, ID3 version 1 tags and the emphasis scan, playing through an album
// with missing files, repeat, search, dubbing, and moving, copying and
// deleting tracks and entries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "model/db_storage.h"
#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "platform/core/message_box.h"
#include "tests/core/string_table.h"
#include "tests/files/deck_test_support.h"

namespace {

using namespace filetest;
using Deck = CAudioFileDeck;

// ---- Registering files -----------------------------------------------------------

TEST_F(DeckTest, AStartWithAnEmptyDatabaseMakesMyAlbumTheCurrentOne) {
    // The test body acts on nothing, so these values are what the fixture's own start of the deck
    // left behind: an album with a title and a genre, no tracks, and slot 0 read, present and
    // ready.
    std::string a, b;
    db->db.GetDiscTitles(album, a, b);
    EXPECT_EQ(b, "My Album");
    EXPECT_EQ(db->db.GetDiscGenre(album), kNewGenre);
    EXPECT_EQ(deck->GetSlotState(0), CComponent::kSlotRead);
    EXPECT_EQ(deck->IsDiscPresent(0), 1);
    EXPECT_EQ(deck->IsReady(0), 1);
    EXPECT_EQ(deck->GetShownAlbum(), album);
    EXPECT_EQ(deck->GetTrackCount(album), 0);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
}

TEST_F(DeckTest, FilesAreRegisteredWithTheirFieldsAndTheAlbumKeySumsThem) {
    const std::string longFile = File("long.wav", 3725 * 1000L + 400);  // rounds down
    ASSERT_EQ(deck->AddFileToAlbum(longFile, album), 0);
    ASSERT_EQ(deck->AddFileToAlbum(File("Short.Take.WAV", 99'500), album), 0);  // rounds up

    // After the leading 1 come the track count, hours, minutes and seconds. The sum 3725 + 100 =
    // 3825 s is 1 h (3600) + 3 min (180) + 45 s, which gives 1, 3, 45.
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>{1, 2, 1, 3, 45, 0}));  // 3825 s
    // Slot 0 hands out its own copy of the key through the deck, so it has to agree with what the
    // database holds after the last file was added.
    EXPECT_EQ(KeyBytes(deck->GetDiscKey(0)), KeyBytes(Key(album)));
    EXPECT_EQ(deck->GetTime(album, 0), 3825);
    EXPECT_EQ(deck->GetTrackCount(album), 2);
    EXPECT_EQ(db->db.GetTrackLength(album, 1), 3725);
    EXPECT_EQ(db->db.GetTrackLength(album, 2), 100);

    // The first title holds the whole path and the second the bare file name with its case and
    // inner dots kept. The path is stored once more in the separate text field, and that has to be
    // the full path too.
    std::string a, b, path;
    db->db.GetTrackTitles(album, 1, a, b);
    EXPECT_EQ(a, longFile);
    EXPECT_EQ(b, "long.wav");
    db->db.GetTrackText340(album, 1, path);
    EXPECT_EQ(path, longFile);
    EXPECT_EQ(TitleB(album, 2), "Short.Take.WAV");
    EXPECT_EQ(deck->GetTrackAttrA(1, album), Deck::kTypeWav);
    // Asking for a track past the end gives -1 and not the type of the last file.
    // GetNthTrackRecord below keeps the same rule for record numbers.
    EXPECT_EQ(deck->GetTrackAttrA(3, album), -1);
    const int record = deck->GetNthTrackRecord(2, album);
    EXPECT_EQ(db->db.GetDiscGenre(record), kNewGenre);
    EXPECT_EQ(deck->GetNthTrackRecord(3, album), -1);
    EXPECT_EQ(deck->CountAlbumEntries(album), 2);
    // The flag list has one entry per track, so it grows with the album even though neither file
    // is missing.
    EXPECT_EQ(deck->GetShownMissingFlags(), (std::vector<WORD>{0, 0}));
}

// A name with no dot is judged as a whole, so "wav" counts as 19 while "song" falls to 16. With
// several dots the last part decides: "a.b.wav" is 19 but "a.wav.txt" is 16. An empty extension
// and an empty name are 16 as well.
TEST_F(DeckTest, FileTypesComeFromTheLastExtensionWithoutRegardToCase) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"a.wma", 17}, {"a.MP3", 18}, {"a.b.wav", 19},   {"a.mid", 20}, {"a.Rmi", 20},
        {"wav", 19},   {"song", 16},  {"a.wav.txt", 16}, {"a.", 16},    {"", 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Deck::GetFileType(c.name), c.type) << c.name;
    }
    // The extension alone refuses this file. The open counter below shows that the type is judged
    // before a player is asked to open anything.
    EXPECT_EQ(deck->AddFileToAlbum(File("notes.txt", 1000), album), Deck::kErrNotRegistrable);
    EXPECT_EQ(library.opens, 0);  // never opened
    EXPECT_EQ(deck->GetTrackCount(album), 0);
}

// A file the player cannot open and a file that does not exist share one code, while a path too
// long for the record has another. None of the three attempts may leave a track or change the key,
// which stays all zero for an album without tracks.
TEST_F(DeckTest, AFileThatCannotBeOpenedGetsItsOwnCodeAndIsNotAdded) {
    coretest::StringTable strings;
    const std::string broken = File("broken.mp3", 1000);
    library.broken.insert(folders::PathFromText(broken));
    EXPECT_EQ(deck->AddFileToAlbum(broken, album), Deck::kErrFileUnreadable);
    EXPECT_EQ(deck->AddFileToAlbum(folders::TextFromPath(Music() / "absent.wav"), album),
              Deck::kErrFileUnreadable);
    // A path the track record cannot hold whole would never be found again.
    const std::string deep = File(std::string(120, 'd') + ".wav", 1000);
    EXPECT_EQ(deck->AddFileToAlbum(deep, album), Deck::kErrPathTooLong);
    EXPECT_EQ(deck->GetTrackCount(album), 0);
    // An empty album has six zero bytes as its key; even the leading 1 appears only once there are
    // tracks.
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>(6, 0)));
    std::string text;
    deck->GetErrorText(Deck::kErrFileUnreadable, text);
    EXPECT_NE(text.find("cannot be opened"), std::string::npos);
    deck->GetErrorText(Deck::kErrPathTooLong, text);
    EXPECT_NE(text.find("too long"), std::string::npos);
}

// A storage that refuses every write that carries the marker: here the full
// record of one music file.
class RefusingStorage : public CDbStorage {
public:
    // The byte buffer is shared with the caller through the shared_ptr, while the marker is owned
    // here. The marker is plain text searched for in the raw bytes of each write.
    RefusingStorage(std::shared_ptr<CMemoryStorage::Bytes> bytes, std::string marker)
        : m_memory(std::move(bytes)), m_marker(std::move(marker)) {}
    bool Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) override {
        return m_memory.Read(buf, size, offset, got);
    }
    const BYTE* Data(std::int64_t offset, std::size_t size) override {
        return m_memory.Data(offset, size);
    }
    // The search covers one call's data, so a marker split over two writes would not be noticed.
    // The search runs first and the && stops there on a hit, so a refused write returns false with
    // the memory unchanged.
    bool Write(const BYTE* data, std::size_t size, std::int64_t offset) override {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        return bytes.find(m_marker) == std::string_view::npos && m_memory.Write(data, size, offset);
    }
    std::int64_t Size() override { return m_memory.Size(); }
    bool Clear() override { return m_memory.Clear(); }
    // The journal comes from the inner memory storage, which does not know the marker. Writes to
    // the journal are therefore not filtered, and the refusal strikes at the database's own bytes.
    std::unique_ptr<CDbStorage> NewJournal() override { return m_memory.NewJournal(); }

private:
    CMemoryStorage m_memory;
    std::string m_marker;
};

// Adding a file takes more than one change to the database, so a write that fails part way must
// not leave a track in the count or in the key. The test adds one good file, has the second
// refused, then adds a third.
TEST_F(DeckTest, AFileWhoseRecordCannotBeWrittenLeavesNoTrackBehind) {
    const fs::path file = coretest::Root() / "dbs" / "refusing.2db";
    // Removing a file that is not there is no error for fs::remove, so this works on a first run
    // as well as over the leftovers of an earlier one.
    fs::remove(file);
    {
        // The inner scope destroys this database object before the file is read back below, so the
        // bytes come from a database that is no longer in use.
        CDiscDatabase created;
        ASSERT_EQ(created.Create(file, kDbKindFiles), 0);
    }
    const std::string stored = ReadBytes(file);
    auto bytes = std::make_shared<CMemoryStorage::Bytes>(stored.begin(), stored.end());
    CDiscDatabase refusing;
    // From here on the database lives in the memory copy. The path is still handed over, but reads
    // and writes go through RefusingStorage.
    ASSERT_EQ(refusing.Open(std::make_unique<RefusingStorage>(bytes, "refused.wav"), file), 0);
    Deck files(Deck::kAddress, nullptr, &rig, nullptr, &refusing, rig.Handle());
    ASSERT_EQ(files.Init(), 0);
    const int mine = files.GetCurrentDisc();
    ASSERT_EQ(files.AddFileToAlbum(File("kept.wav", 1000), mine), 0);
    // Failure is a negative code here, unlike the checks in the other tests that name one code;
    // the test asks only that the refusal reaches the caller.
    EXPECT_LT(files.AddFileToAlbum(File("refused.wav", 2000), mine), 0);
    EXPECT_EQ(refusing.GetTrackCount(mine), 1);
    DiscKey key;
    ASSERT_EQ(refusing.GetDiscKey(mine, &key), 0);
    // Byte 1 of the key is the track count. It has to stay at 1 along with GetTrackCount, or the
    // key would describe a track that was never stored.
    EXPECT_EQ(key.bytes[1], 1);
    // The next file takes the place the refused one would have had.
    const std::string next = File("next.wav", 1000);
    ASSERT_EQ(files.AddFileToAlbum(next, mine), 0);
    EXPECT_EQ(refusing.GetTrackCount(mine), 2);
    std::string path;
    // Reading the path of track 2 shows that the number was free again: it holds the third file
    // and nothing of the refused one.
    refusing.GetTrackText340(mine, 2, path);
    EXPECT_EQ(path, next);
}

// A name the track record cannot keep is refused as such before anything
// else, whatever its type: nothing is opened or added.
TEST_F(DeckTest, ANameTheRecordCannotKeepIsRefusedFirstAndSaysWhy) {
    coretest::StringTable strings;
    struct Case {
        const char* name;
        fs::path file;
        int code;
    } const cases[] = {
        {"a character code page 932 lacks", Music() / "song \xE2\x99\xAB.wav",
         Deck::kErrNameNotStorable},
        {"a folder with such a character", Music() / "\xF0\x9F\x8E\xB5" / "song.wav",
         Deck::kErrNameNotStorable},
        {"a path over the record's limit", Music() / (std::string(120, 'd') + ".txt"),
         Deck::kErrPathTooLong},
    };
    // The last case ends in .txt, a type that is refused with kErrNotRegistrable elsewhere.
    // Getting kErrPathTooLong for it shows that the path is judged before the type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file exists and has a length in the library, so neither absence nor a failing open
        // can be the reason for the refusal.
        WriteBytes(c.file, "x");
        library.lengths[c.file] = 1000;
        // The counter is taken anew for each case and compared after the call, which proves that
        // the refusal came without opening the file.
        const int opens = library.opens;
        EXPECT_EQ(deck->AddFileToAlbum(c.file, album), c.code);
        EXPECT_EQ(library.opens, opens);
        EXPECT_EQ(deck->GetTrackCount(album), 0);
    }
    std::string text;
    deck->GetErrorText(Deck::kErrNameNotStorable, text);
    EXPECT_NE(text.find("cannot be stored"), std::string::npos);
    // A name it can keep, Japanese included, is taken.
    const fs::path kana = Music() / "\xE3\x81\x82.wav";
    // The accepted name runs through the same steps as the refused ones, so the difference in the
    // result comes from the name alone.
    WriteBytes(kana, "x");
    library.lengths[kana] = 1000;
    EXPECT_EQ(deck->AddFileToAlbum(kana, album), 0);
    EXPECT_EQ(deck->GetTrackCount(album), 1);
}

// The limit fits the key, whose count is a single byte: 255 is the highest number it can hold, and
// one more file would wrap it to 0. The refused file changes neither the count nor the key.
TEST_F(DeckTest, TheFileCountLimitRefusesThe256thFile) {
    for (int i = 1; i <= Deck::kMaxFiles; ++i) {
        ASSERT_EQ(deck->AddFileToAlbum(File("f" + std::to_string(i) + ".wav", 1000), album), 0);
    }
    EXPECT_EQ(deck->AddFileToAlbum(File("one-more.wav", 1000), album), Deck::kLimitFiles);
    EXPECT_EQ(deck->GetTrackCount(album), 255);
    EXPECT_EQ(Key(album).bytes[1], 255);
}

// Two limits are tried at their edges: one file may last 32767 s but not 32768 s, and an album may
// reach 255:59:59 exactly but not pass it. Each case runs in an album of its own.
TEST_F(DeckTest, TheTimeLimitsJudgeTheFileBeingAdded) {
    struct Case {
        std::vector<long> before;  // seconds already in the album
        long file;
        int result;
    };
    // 28 files of 32767 s and one of 3463 s leave 660 s below 255:59:59.
    std::vector<long> nearlyFull(28, 32767);
    // The arithmetic: 28 x 32767 = 917476, plus 3463 is 920939. The limit 255:59:59 is 921599 s,
    // which leaves 660. So a 660 s file fits to the second and one of 661 s does not.
    nearlyFull.push_back(3463);
    const Case cases[] = {
        {{}, 32768, Deck::kLimitFileTime},
        {{}, 32767, 0},
        {nearlyFull, 660, 0},
        {nearlyFull, 661, Deck::kLimitAlbumTime},
    };
    // The counter runs on through all cases, so no two files share a name and no case replaces a
    // file that an earlier album still refers to.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int to = deck->AddFileAlbum(album);
        ASSERT_GE(to, 0);
        for (long s : c.before) {
            ASSERT_EQ(deck->AddFileToAlbum(File("b" + std::to_string(n++) + ".wav", s * 1000), to),
                      0);
        }
        // The count is taken before the file under test. An accepted file raises it by one, and a
        // refused one must leave it as it was.
        const int held = deck->GetTrackCount(to);
        // A short file opened last must not decide for the long one.
        ASSERT_EQ(deck->AddFileToAlbum(File("tiny" + std::to_string(n++) + ".wav", 1000),
                                       deck->AddFileAlbum(to)),
                  0);
        // The length passed for judging has to be this file's own. The one-second file opened just
        // before would fit in each of these cases, so a leftover length from it would turn the two
        // refusals into successes.
        EXPECT_EQ(deck->AddFileToAlbum(File("c" + std::to_string(n++) + ".wav", c.file * 1000), to),
                  c.result);
        EXPECT_EQ(deck->GetTrackCount(to), held + (c.result == 0 ? 1 : 0));
    }
    // The album that reached the limit holds 255:59:59 in its key.
    const int full = deck->AddFileAlbum(album);
    for (long s : nearlyFull) {
        ASSERT_EQ(deck->AddFileToAlbum(File("d" + std::to_string(n++) + ".wav", s * 1000), full),
                  0);
    }
    ASSERT_EQ(deck->AddFileToAlbum(File("e.wav", 660 * 1000), full), 0);
    // The count byte is 28 + 1 + 1 = 30 tracks. The hours byte is at its own maximum of 255, so
    // one second more could not be written as a time in this key.
    EXPECT_EQ(KeyBytes(Key(full)), (std::vector<BYTE>{1, 30, 255, 59, 59, 0}));
    EXPECT_EQ(deck->GetTime(full, 0), Deck::kMaxAlbumSeconds);
}

// ---- ID3 tags and the emphasis scan ------------------------------------------------

TEST_F(DeckTest, Id3Version1FieldsAreCutToTheirWidthsAndReadBehindAVersion2Tag) {
    // The tag tests append their tags to real MPEG data, so each file is the same audio and
    // differs in its tag.
    const std::string mp3 = ReadBytes(Fixture("tone.mp3"));
    // Thirty characters fill the title and artist fields of an ID3 version 1 tag completely. The
    // title case adds "cut" behind them, which must be dropped, and a full field has no
    // terminating zero to stop at.
    const std::string thirty = "123456789012345678901234567890";
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
        std::string artist;
        int genre;
    } cases[] = {
        {"plain.mp3", mp3 + Id3v1("Song Title", "The Artist", 17), "Song Title", "The Artist", 17},
        {"full.mp3", mp3 + Id3v1(thirty + "cut", thirty, 0), thirty, thirty, 0},
        {"blanks.mp3", mp3 + Id3v1("Trail", "Artist", 8, ' '), "Trail", "Artist", 8},
        {"leading.mp3", mp3 + Id3v1(" Intro", "Artist", 8), "", "Artist", 8},
        {"v2.mp3", Id3v2(200) + mp3 + Id3v1("Tagged Twice", "Both", 12), "Tagged Twice", "Both",
         12},
        {"untagged.mp3", mp3, "untagged.mp3", "", kNewGenre},
        {"tagged.wav", std::string(400, '\0') + Id3v1("Not Read", "Nobody", 3), "tagged.wav", "",
         kNewGenre},
    };
    int track = 0;
    // The table covers the ways a title is settled. Blanks used as padding are trimmed, a title
    // that starts with a blank reads as empty, and a tag on a .wav is not read. Without a tag the
    // file name becomes the title, with an empty artist and kNewGenre.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(deck->AddFileToAlbum(File(c.name, 1000, c.bytes), album), 0);
        // The track number is raised before use, so it starts at 1 and stays in step with the
        // files as they are added. Artist and genre are read from the file's own record, the title
        // from the album's track.
        const int record = deck->GetNthTrackRecord(++track, album);
        std::string artist;
        db->db.GetDiscTextC(record, artist);
        EXPECT_EQ(TitleB(album, track), c.title);
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(db->db.GetDiscGenre(record), c.genre);
    }
}

// The result is a flag and not the two-bit code of the frame header: codes 1 and 3 both give 1.
// Where no frame is found the function returns FALSE with the emphasis at 0.
TEST(MpegHeaderScan, TakesTheEmphasisOfTheFirstFrameHeaderBehindAnyVersion2Tag) {
    const std::string mp3 = ReadBytes(Fixture("tone.mp3"));
    // A tag whose body looks like a frame header with no emphasis: skipped
    // by its size, it decides nothing.
    std::string lure = Id3v2(32);
    // An ID3 version 2 header is 10 bytes, so offset 20 lies inside the tag's body. The length 4
    // is given because the last byte is zero and would otherwise end the string early. That byte
    // carries emphasis 0, so a scan that took the lure would report 0 instead of the expected 1.
    lure.replace(20, 4, std::string("\xFF\xFB\x90\x00", 4));
    const struct {
        const char* what;
        std::string bytes;
        BOOL found;
        int emphasis;
    } cases[] = {
        {"no emphasis", mp3, TRUE, 0},
        {"50/15 us", WithEmphasis(mp3, 1), TRUE, 1},
        {"CCITT", WithEmphasis(mp3, 3), TRUE, 1},
        {"behind a tag", Id3v2(64) + WithEmphasis(mp3, 1), TRUE, 1},
        {"behind a lure", lure + WithEmphasis(mp3, 1), TRUE, 1},
        {"tag only", Id3v2(64), FALSE, 0},
        {"text", "just some text, no audio at all", FALSE, 0},
        {"empty", "", FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary file is open for reading and writing and vanishes when closed. It is not
        // rewound after the write, so ScanMpegHeader has to set its own position before it reads.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        // Starting at -1 shows that the function sets the value in every case of the table,
        // including those where it returns FALSE.
        int emphasis = -1;
        EXPECT_EQ(Deck::ScanMpegHeader(file, emphasis), c.found);
        EXPECT_EQ(emphasis, c.emphasis);
        std::fclose(file);
    }
}

// ---- Playing -------------------------------------------------------------------------

TEST_F(DeckTest, PlayingThroughAnAlbumSkipsMissingAndUnopenableFiles) {
    // A file can drop out in two ways: gone from the disk, or present but refused by the player.
    // Both have to end in the same flags and the same skip, so one body runs for each.
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "unopenable");
        const int to = deck->AddFileAlbum(album);
        AddAll(to, {{"a.wav", 1000}, {"b.wav", 1000}, {"c.wav", 1000}});
        // The files are registered before b.wav is spoilt, since a file that cannot be opened
        // would not get into the album at all.
        const fs::path b = Music() / "b.wav";
        if (removed) {
            fs::remove(b);
        } else {
            library.broken.insert(b);
        }
        deck->OpenAlbum(to);
        // Dispatch hands the deck the notifications that are waiting for it. State that depends on
        // them is read after this call, here and in the tests below.
        rig.Dispatch(*deck);
        ASSERT_EQ(deck->Play(), 0);
        rig.Dispatch(*deck);
        EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
        EXPECT_EQ(deck->GetCurrentTrack(), 1);
        EXPECT_EQ(deck->GetPlayingAlbum(), to);
        EXPECT_EQ(rig.timers.count(Deck::kTimerPosition), 1u);
        Run(1000);
        // One second ends a.wav, and the search for the next file passes over b.wav within the
        // same run, so playback goes from track 1 straight to 3.
        EXPECT_EQ(deck->GetCurrentTrack(), 3);
        EXPECT_EQ(deck->GetPlayingMissingFlags(), (std::vector<WORD>{0, 1, 0}));
        // The missing flags count from 0 while track numbers count from 1, so index 1 here is
        // track 2, b.wav.
        EXPECT_EQ(deck->IsTrackFileMissing(1), 1);
        EXPECT_EQ(Live().Path(), Music() / "c.wav");
        Run(1000);
        EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
        EXPECT_EQ(deck->GetCurrentTrack(), 0);
        // The position timer goes away with the end of the album; a timer left running would keep
        // asking a stopped deck for positions.
        EXPECT_EQ(rig.timers.count(Deck::kTimerPosition), 0u);
        library.broken.clear();
    }
}

// Play returns 0 even though there is nothing to play, so the caller cannot tell from the result.
// The flags show it, and neither a start notification nor a timer may appear.
TEST_F(DeckTest, AnAlbumWithoutAnyOfItsFilesFlagsThemAllAndDoesNothing) {
    AddAll(album, {{"a.wav", 1000}, {"b.wav", 1000}});
    fs::remove_all(Music());
    EXPECT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayingMissingFlags(), (std::vector<WORD>{1, 1}));
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    EXPECT_EQ(rig.Count(Deck::kNotifyStarted), 0);
    EXPECT_EQ(rig.timers.count(Deck::kTimerPosition), 0u);
}

TEST_F(DeckTest, TheEndOfTheLastFileFollowsTheRepeatMode) {
    const struct {
        int mode;
        int track;  // current track afterwards; 0 stopped
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    // Two files are enough to tell the modes apart at the end of track 2: mode 0 stops, mode 1
    // goes back to track 1 and mode 2 plays track 2 again.
    AddAll(album, {{"a.wav", 1000}, {"b.wav", 1000}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        deck->SetPlayMode(0, c.mode);
        ASSERT_EQ(deck->PlayTrack(album, 2), 0);
        rig.Dispatch(*deck);
        ASSERT_EQ(deck->GetCurrentTrack(), 2);
        // The count is taken after track 2 is open. Both repeating modes open a file once more,
        // even mode 2, where it is the same file, and start at position 0.
        const int opens = library.opens;
        Run(1000);
        EXPECT_EQ(deck->GetCurrentTrack(), c.track);
        if (c.track != 0) {
            EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
            EXPECT_EQ(library.opens, opens + 1);
            EXPECT_TRUE(Live().IsPlaying());
            EXPECT_EQ(Live().GetPosition(), 0);
        }
        // Stopping here gives the next mode a deck at rest, whichever way the last case ended.
        deck->Stop();
        rig.Dispatch(*deck);
    }
}

// One 5 s file is followed through play, pause, release and stop. The hints carry whole seconds,
// while the player's position is in milliseconds.
TEST_F(DeckTest, PositionsBecomePlayTimeHintsAndTheStateFollowsPauseAndStop) {
    AddAll(album, {{"a.wav", 5000}});
    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    Run(2000);
    EXPECT_EQ(deck->GetPlayTime(), 2);
    const CUpdateHint& last = rig.hints.back();
    EXPECT_EQ(last.code, hint::kPlayTime);
    // The hint's second extra value is the play time in seconds, the same number GetPlayTime
    // returns in time mode 0.
    EXPECT_EQ(last.extra[1], 2);
    deck->SetTimeMode(1);
    EXPECT_EQ(deck->GetPlayTime(), 3);  // 5 s file, 2 s played

    ASSERT_EQ(deck->Pause(), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePaused);
    // The simulated second passes, but the position must stay at 2000 ms while paused.
    Run(1000);
    EXPECT_EQ(Live().GetPosition(), 2000);
    ASSERT_EQ(deck->Pause(), 0);  // releases it
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
    EXPECT_TRUE(Live().IsPlaying());

    ASSERT_EQ(deck->Stop(), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    // Stop also closes the file and forgets the playing album, which reads as -1 from then on.
    EXPECT_FALSE(deck->GetPlayer()->IsOpen());
    EXPECT_EQ(deck->GetPlayingAlbum(), -1);
}

// On a stopped deck a step only picks a file and does not start it. From no track the first step
// lands on 1, the next passes over the missing track 2 to 3, and a step back passes over it again
// to 1.
TEST_F(DeckTest, StepsWhileStoppedFindTheNextOpenableFile) {
    AddAll(album, {{"a.wav", 1000}, {"b.wav", 1000}, {"c.wav", 1000}});
    fs::remove(Music() / "b.wav");
    deck->NextTrack();
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    deck->NextTrack();
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 3);
    deck->PrevTrack();
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    // The file found is played without opening it again.
    const int opens = library.opens;
    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    // The step already opened a.wav to find out whether it could, and Play uses that open file.
    // The unchanged counter shows it.
    EXPECT_EQ(library.opens, opens);
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    EXPECT_TRUE(Live().IsPlaying());
}

// A search silences the player and replaces the position timer with one of its own; each tick of
// that timer moves the position by a second. Ending the search swaps the timers back and plays on
// from the place reached.
TEST_F(DeckTest, SearchStepsBySecondsAndCrossesIntoTheNextFile) {
    AddAll(album, {{"a.wav", 3000}, {"b.wav", 3000}});
    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    Run(1000);
    ASSERT_EQ(deck->FastForward(), 0);
    EXPECT_EQ(deck->GetSearchDirection(), 1);
    EXPECT_FALSE(Live().IsPlaying());
    EXPECT_EQ(rig.timers.count(Deck::kTimerPosition), 0u);
    EXPECT_EQ(rig.timers.at(Deck::kTimerForward), Deck::kSearchStepMs);
    // Clearing the notes leaves only what the search posts, so Positions below does not include
    // the second that was played before.
    rig.notes.clear();
    Run(200, 100);  // two steps of one second each
    // From 1000 ms the two steps give 2000 and 3000. The latter is the length of a.wav, so the
    // same step moves on to b.wav.
    const std::vector<LPARAM> steps = Positions();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 2000);
    EXPECT_EQ(steps[1], 3000);  // the end: on to the next file
    EXPECT_EQ(deck->GetCurrentTrack(), 2);
    EXPECT_EQ(Live().Path(), Music() / "b.wav");
    // The search timer has to survive the change of file, or the search would stand still at the
    // start of b.wav.
    EXPECT_EQ(rig.timers.count(Deck::kTimerForward), 1u);
    Run(100, 100);
    EXPECT_EQ(Positions().back(), 1000);  // from the start of b.wav

    deck->SetSearchDirection(0);
    EXPECT_EQ(deck->GetSearchDirection(), 0);
    EXPECT_EQ(rig.timers.count(Deck::kTimerForward), 0u);
    // The position timer is set again with the same interval as the search steps.
    EXPECT_EQ(rig.timers.at(Deck::kTimerPosition), Deck::kSearchStepMs);
    EXPECT_TRUE(Live().IsPlaying());
    EXPECT_EQ(Live().GetPosition(), 1000);
}

// The step from 1000 ms lands exactly on 0. That position must still be posted, or the display
// would stay at one second, before the search finds no earlier file and ends.
TEST_F(DeckTest, ARewindStepFromOneSecondPostsZeroAndEndsAtTheFirstTrack) {
    AddAll(album, {{"a.wav", 3000}});
    ASSERT_EQ(deck->Play(), 0);
    rig.Dispatch(*deck);
    Run(1000);
    ASSERT_EQ(deck->FastReverse(), 0);
    EXPECT_EQ(deck->GetSearchDirection(), 2);
    rig.notes.clear();
    // The value 3 asks for one backward step directly, so the test needs no clock for it.
    deck->PostStepEvent(3);
    rig.Dispatch(*deck);
    ASSERT_FALSE(rig.notes.empty());
    EXPECT_EQ(rig.notes[0].code, Deck::kNotifyPosition);
    EXPECT_EQ(rig.notes[0].value, 0);
    // At the start of the first track without repeat the search ends.
    EXPECT_EQ(deck->GetSearchDirection(), 0);
    EXPECT_EQ(rig.timers.count(Deck::kTimerBackward), 0u);
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
}

// The crossing takes one tick: 1000 - 1000 = 0 is posted for b.wav, then a.wav is opened at its
// end with no position posted for it. The next step is 3000 - 1000 = 2000.
TEST_F(DeckTest, ARewindCrossesIntoThePreviousFileFromItsEnd) {
    AddAll(album, {{"a.wav", 3000}, {"b.wav", 3000}});
    ASSERT_EQ(deck->PlayTrack(album, 2), 0);
    rig.Dispatch(*deck);
    Run(1000);
    ASSERT_EQ(deck->FastReverse(), 0);
    rig.notes.clear();
    Run(100, 100);  // from one second: to the start of b.wav, then into a.wav
    EXPECT_EQ(Positions(), (std::vector<LPARAM>{0}));
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    EXPECT_EQ(Live().Path(), Music() / "a.wav");
    EXPECT_EQ(deck->GetSearchDirection(), 2);
    EXPECT_EQ(rig.timers.count(Deck::kTimerBackward), 1u);
    Run(100, 100);  // on back from a.wav's end
    EXPECT_EQ(Positions().back(), 2000);
    deck->SetSearchDirection(0);
    EXPECT_TRUE(Live().IsPlaying());
    EXPECT_EQ(Live().GetPosition(), 2000);
}

// Previous depends on how far the file has played. At 2 s it returns to the start of track 2, and
// at 0 it goes to track 1. Two presses in a row therefore lead to the file before.
TEST_F(DeckTest, PreviousWhilePlayingStepsBackEarlyAndRestartsTheFileLater) {
    AddAll(album, {{"a.wav", 5000}, {"b.wav", 5000}});
    ASSERT_EQ(deck->PlayTrack(album, 2), 0);
    rig.Dispatch(*deck);
    Run(2000);
    deck->PrevTrack();  // two seconds in: the same file from its start
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 2);
    EXPECT_EQ(Live().GetPosition(), 0);
    EXPECT_TRUE(Live().IsPlaying());
    deck->PrevTrack();  // at its start: the file before
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    EXPECT_EQ(Live().Path(), Music() / "a.wav");
    EXPECT_TRUE(Live().IsPlaying());
    deck->NextTrack();
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 2);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
}

// In dubbing mode the deck plays one file at a time and leaves the choice of the next to its
// caller. PauseAt cues a file, Pause releases it, and its end is reported instead of leading on to
// the next track.
TEST_F(DeckTest, DubbingModeEndsEachFileWith3909AndCuesTheNextFromItsStart) {
    AddAll(album, {{"a.wav", 1000}, {"b.wav", 1000}});
    deck->EnterDubbing();
    ASSERT_EQ(deck->PauseAt(album, 1), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePaused);
    // The cued file has not started yet, so the release has to begin playback and not resume it.
    // This flag tells the two kinds of pause apart.
    EXPECT_EQ(deck->IsResumeByPlay(), 1);
    ASSERT_EQ(deck->Pause(), 0);  // the release starts the cued file
    rig.Dispatch(*deck);
    EXPECT_TRUE(Live().IsPlaying());
    Run(1000);
    EXPECT_EQ(rig.Count(Deck::kNotifyDubbedToEnd), 1);
    EXPECT_FALSE(deck->GetPlayer()->IsOpen());  // closed, not on to the next
    // The current track stays at the file just dubbed, although its player is closed and the
    // playing album is already -1.
    EXPECT_EQ(deck->GetCurrentTrack(), 1);
    EXPECT_EQ(deck->GetPlayingAlbum(), -1);
    EXPECT_EQ(rig.timers.count(Deck::kTimerPosition), 0u);

    // The dubbing run cues the next file; the release plays it from the start.
    ASSERT_EQ(deck->PauseAt(album, 2), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetCurrentTrack(), 2);
    EXPECT_EQ(deck->IsResumeByPlay(), 1);
    ASSERT_EQ(deck->Pause(), 0);
    rig.Dispatch(*deck);
    EXPECT_TRUE(Live().IsPlaying());
    EXPECT_EQ(Live().GetPosition(), 0);
    // Pausing in dubbing mode closes the file.
    ASSERT_EQ(deck->Pause(), 0);
    // This is checked without a Dispatch in between: the file is closed by the time Pause returns.
    EXPECT_FALSE(deck->GetPlayer()->IsOpen());
    deck->LeaveDubbing();
    EXPECT_EQ(deck->IsDubbingMode(), 0);
}

TEST_F(DeckTest, AMissingFileEndsTheDubbingWithItsMessage) {
    AddAll(album, {{"a.wav", 1000}});
    fs::remove(Music() / "a.wav");
    std::vector<std::string> shown;
    // The handler takes the place of the message box, so the test collects the text and goes on
    // without a user. It returns 1 as the pressed button.
    msgbox::SetHandler([&](const std::string& text, const std::string&, UINT) {
        shown.push_back(text);
        return 1;
    });
    deck->EnterDubbing();
    deck->PauseAt(album, 1);
    rig.Dispatch(*deck);
    // The handler holds a reference to the local list, so it is taken out before that list goes
    // away, and before an assertion can leave the test.
    msgbox::SetHandler({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Ending dubbing because the music file \nto be dubbed cannot be found.");
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    EXPECT_EQ(rig.Count(Deck::kNotifyStopped), 1);
}

// ---- Moving, copying and deleting ----------------------------------------------------

TEST_F(DeckTest, MovingATrackReordersTheAlbumAndTheCurrentTrackFollows) {
    AddAll(album, {{"a.wav", 5000}, {"b.wav", 5000}, {"c.wav", 5000}});
    ASSERT_EQ(deck->PlayTrack(album, 1), 0);
    rig.Dispatch(*deck);
    ASSERT_EQ(deck->MoveTrack(1, 3), 0);
    EXPECT_EQ(TitleB(album, 1), "b.wav");
    EXPECT_EQ(TitleB(album, 2), "c.wav");
    EXPECT_EQ(TitleB(album, 3), "a.wav");
    EXPECT_EQ(deck->GetCurrentTrack(), 3);
    EXPECT_EQ(deck->GetMarkedTrack(), 3);
    ASSERT_EQ(deck->MoveTrack(2, 1), 0);  // c before b: a stays the current one
    EXPECT_EQ(TitleB(album, 1), "c.wav");
    EXPECT_EQ(deck->GetCurrentTrack(), 3);
}

// The selected tracks leave the shown album and are appended to the target in their old order. The
// limits are judged on the target's time with those tracks included.
TEST_F(DeckTest, MovingSelectedTracksKeepsTheirOrderAndJudgesTheLimitsWithThem) {
    AddAll(album, {{"a.wav", 10'000}, {"b.wav", 20'000}, {"c.wav", 30'000}, {"d.wav", 40'000}});
    const int target = deck->AddFileAlbum(album);
    AddAll(target, {{"x.wav", 5000}});
    for (int t : {2, 4}) {
        deck->SetTrackWord(t, CComponent::kTrackSelected, 0);
    }
    ASSERT_EQ(deck->CopySelectedToAlbum(target), 0);
    EXPECT_EQ(TitleB(target, 1), "x.wav");
    EXPECT_EQ(TitleB(target, 2), "b.wav");
    EXPECT_EQ(TitleB(target, 3), "d.wav");
    EXPECT_EQ(TitleB(album, 1), "a.wav");
    EXPECT_EQ(TitleB(album, 2), "c.wav");
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>{1, 2, 0, 0, 40, 0}));
    // The target sums to 5 + 20 + 40 = 65 s, written as 1 min 5 s; the source keeps 10 + 30 = 40
    // s. Both keys have to be rebuilt after the move.
    EXPECT_EQ(KeyBytes(Key(target)), (std::vector<BYTE>{1, 3, 0, 1, 5, 0}));
    EXPECT_EQ(KeyBytes(deck->GetDiscKey(0)), KeyBytes(Key(album)));

    // A target 100 s below the album limit takes no 150 s track, though the
    // file opened last was a short one.
    const int full = deck->AddFileAlbum(album);
    std::vector<std::pair<std::string, long>> big;
    for (int i = 0; i < 28; ++i) {
        big.push_back({"big" + std::to_string(i) + ".wav", 32767 * 1000L});
    }
    // 28 x 32767 + 4023 = 921499, which is 100 s below the limit of 921599.
    big.push_back({"rest.wav", 4023 * 1000L});
    AddAll(full, big);
    AddAll(album, {{"long.wav", 150'000}, {"short.wav", 1000}});
    deck->OpenAlbum(album);
    // After the first move the album holds a, c, long and short, so track 3 is the 150 s file. It
    // does not fit, while the 1 s file opened last would.
    deck->SetTrackWord(3, CComponent::kTrackSelected, 0);
    EXPECT_EQ(deck->CopySelectedToAlbum(full), Deck::kLimitAlbumTime);
    // A refused move takes nothing away: the source keeps its 4 tracks and the target its 28 + 1 =
    // 29.
    EXPECT_EQ(deck->GetTrackCount(album), 4);
    EXPECT_EQ(deck->GetTrackCount(full), 29);
}

// Deleting a track before the playing one lowers the current number from 3 to 2 without a break in
// playback. Deleting the playing track itself stops the deck.
TEST_F(DeckTest, DeletingTracksRecomputesTheKeyAndKeepsTheCurrentTrack) {
    AddAll(album, {{"a.wav", 10'000}, {"b.wav", 20'000}, {"c.wav", 30'000}});
    ASSERT_EQ(deck->PlayTrack(album, 3), 0);
    rig.Dispatch(*deck);
    // The list holds track numbers and ends with 0, which is no valid track. A null pointer in
    // place of a list means all tracks of the shown album.
    const int first[] = {1, 0};
    ASSERT_EQ(deck->DeleteTracks(first), 0);
    EXPECT_EQ(deck->GetCurrentTrack(), 2);
    EXPECT_EQ(TitleB(album, 2), "c.wav");
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>{1, 2, 0, 0, 50, 0}));
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStatePlaying);
    const int current[] = {2, 0};
    ASSERT_EQ(deck->DeleteTracks(current), 0);
    rig.Dispatch(*deck);
    EXPECT_EQ(deck->GetPlayState(), CComponent::kStateStopped);
    ASSERT_EQ(deck->DeleteTracks(nullptr), 0);
    EXPECT_EQ(deck->GetTrackCount(album), 0);
    EXPECT_EQ(KeyBytes(Key(album)), (std::vector<BYTE>(6, 0)));
    // With its last track gone the album has the all-zero key again, and the deck treats it as a
    // blank disc.
    EXPECT_EQ(deck->GetDiscDbIndex(album), CComponent::kErrDiscBlank);
}

// The Erase dialog's "every track" while the tree shows a folder: a folder
// has no tracks, so nothing goes and nothing fails.
TEST_F(DeckTest, ErasingEveryTrackWhileAFolderIsShownDeletesNothing) {
    AddAll(album, {{"a.wav", 10'000}});
    const int folder = deck->AddFolder();
    ASSERT_GT(folder, 0);
    const int inside = deck->AddFileAlbum(album);
    AddAll(inside, {{"b.wav", 1000}, {"c.wav", 1000}});
    const int records[] = {inside};
    // The album goes into the folder together with its two files, so there is something underneath
    // that a careless deletion could reach.
    ASSERT_EQ(deck->MoveEntriesToAlbum(folder, records, 1), 0);
    // The used count takes in the records of the whole database, so a deletion in another album
    // than the shown one would show up as well.
    const int used = db->db.GetUsedCount();
    ASSERT_EQ(deck->OpenAlbum(folder), 0);
    ASSERT_EQ(deck->GetShownAlbum(), folder);
    EXPECT_EQ(deck->DeleteTracks(nullptr), 0);
    // An explicit track list must be as harmless on a folder as the null pointer.
    const int first[] = {1, 0};
    EXPECT_EQ(deck->DeleteTracks(first), 0);
    EXPECT_EQ(db->db.GetUsedCount(), used);
    EXPECT_EQ(db->db.GetLink(inside, 2), folder);
    EXPECT_EQ(deck->GetTrackCount(inside), 2);
    EXPECT_EQ(deck->GetTrackCount(album), 1);

    // A start on a database of folders only (its albums deleted in the
    // Disc Library) shows no album at all: the same.
    deck.reset();
    ASSERT_EQ(db->db.DeleteRecord(inside), 0);
    ASSERT_EQ(db->db.DeleteRecord(album), 0);
    deck = std::make_unique<CAudioFileDeck>(CAudioFileDeck::kAddress, nullptr, &rig, nullptr,
                                            &db->db, rig.Handle());
    ASSERT_EQ(deck->Init(), 0);
    // The folder is still in the database, so this start is not one on an empty database and no
    // album is made. A negative number stands for no shown album.
    ASSERT_LT(deck->GetShownAlbum(), 0);
    const int left = db->db.GetUsedCount();
    EXPECT_EQ(deck->DeleteTracks(nullptr), 0);
    EXPECT_EQ(db->db.GetUsedCount(), left);
}

// The count is taken before the folder exists. After the deletion it has to be the same again,
// which means that the folder, the album in it and the records of both files are all gone.
TEST_F(DeckTest, DeletingAFolderDeletesEverythingUnderItFirst) {
    const int used = db->db.GetUsedCount();
    const int folder = deck->AddFolder();
    ASSERT_GT(folder, 0);
    std::string a, name;
    db->db.GetDiscTitles(folder, a, name);
    EXPECT_EQ(name, "Folder");
    const int inside = deck->AddFileAlbum(album);
    AddAll(inside, {{"a.wav", 1000}, {"b.wav", 1000}});
    const int records[] = {inside};
    ASSERT_EQ(deck->MoveEntriesToAlbum(folder, records, 1), 0);
    // The folder counts the album as one entry; the two files inside belong to the album's own
    // count.
    EXPECT_EQ(deck->CountAlbumEntries(folder), 1);
    EXPECT_EQ(db->db.GetLink(inside, 2), folder);
    // Entries are named by record number and the list ends with 0, as with track lists.
    const int list[] = {folder, 0};
    ASSERT_EQ(deck->DeleteEntries(list), 0);
    EXPECT_EQ(db->db.GetUsedCount(), used);
    // The current album lies outside the folder, so it stays current.
    EXPECT_EQ(deck->GetCurrentDisc(), album);
}

}  // namespace

namespace {

// With GStreamer's players and the sink that keeps time: every type the deck
// registers plays and its positions advance without a sound card; a corrupt
// file is refused with its own code.
TEST(AudioFileDeckPlayback, EveryRegistrableTypePlaysAndACorruptFileIsRefused) {
    ::setenv("TESSALY_AUDIO_SINK", "fake", 1);
    doctest::UseProgramProfile();
    DeckRig rig;
    doctest::TestDb db("vrmedia-real.2db", kDbKindFiles);
    CAudioFileDeck deck(CAudioFileDeck::kAddress, nullptr, &rig, nullptr, &db.db, rig.Handle());
    ASSERT_EQ(deck.Init(), 0);
    const int album = deck.GetCurrentDisc();
    const fs::path music = coretest::ShortRoot() / "music-real";
    // The 1500 ms file is there for the rounding: its stored length is 2 s.
    WriteWav(music / "tone.wav", 1500);
    WriteBytes(music / "tone.rmi", WrapRmid(ReadBytes(Fixture("tone.mid"))));
    for (const char* name : {"tone.mp3", "tone.wma", "tone.mid"}) {
        WriteBytes(music / name, ReadBytes(Fixture(name)));
    }
    // 3000 equal bytes of 0x33 contain no MPEG frame sync, which would need a byte of 0xFF, so the
    // .mp3 extension is right but the content cannot be played.
    WriteBytes(music / "corrupt.mp3", std::string(3000, '\x33'));
    // The corrupt file is tried first. Since it must not take a track number, the five good files
    // still become tracks 1 to 5 in the order of the table.
    EXPECT_EQ(deck.AddFileToAlbum(folders::TextFromPath(music / "corrupt.mp3"), album),
              CAudioFileDeck::kErrFileUnreadable);
    const struct {
        const char* name;
        int seconds;
        int type;
    } files[] = {{"tone.wav", 2, 19},
                 {"tone.mp3", 1, 18},
                 {"tone.wma", 1, 17},
                 {"tone.mid", 1, 20},
                 {"tone.rmi", 1, 20}};
    for (const auto& f : files) {
        ASSERT_EQ(deck.AddFileToAlbum(folders::TextFromPath(music / f.name), album), 0) << f.name;
    }
    // Track numbers start at 1 and the table at 0, hence the track - 1 when its row is fetched.
    for (int track = 1; track <= 5; ++track) {
        const auto& f = files[track - 1];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(db.db.GetTrackLength(album, track), f.seconds);
        EXPECT_EQ(deck.GetTrackAttrA(track, album), f.type);
        ASSERT_EQ(deck.PlayTrack(album, track), 0);
        rig.Dispatch(deck);
        ASSERT_EQ(deck.GetCurrentTrack(), track);
        LPARAM position = 0;
        // Playback runs in real time here, so the wait has a limit of 3 s per file. The steady
        // clock keeps that limit right even if the system time is changed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (position <= 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // No timer fires by itself in this loop, so each round asks for a position with step
            // event 1 and reads the answer from the dispatched notes.
            deck.PostStepEvent(1);
            for (const DeckRig::Note& n : rig.Dispatch(deck)) {
                // Notes with other codes leave the last position as it was. A position of 0 keeps
                // the loop going, since it does not yet show that playback advances.
                position = n.code == CAudioFileDeck::kNotifyPosition ? n.value : position;
            }
        }
        EXPECT_GT(position, 0);
    }
    deck.Stop();
    rig.Dispatch(deck);
}

}  // namespace
