// The slot interface that every disc component shares, on a test component
// whose slots the test fills as a derived class would after reading its
// device: titles by slot state and through the disc database, track words,
// marks and selection, jacket pictures copied into the jacket folder, the
// requests the transport operations send, and the message of every code.
#include "model/component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "doc_test_support.h"
#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/md_deck.h"
#include "model/title_text.h"
#include "platform/core/folders.h"
#include "tests/link/link_test_support.h"

namespace {

using namespace doctest;

// Opens the protected slot data of CComponent to the tests, so that no device has to be read.
// Without a driver the component still serves titles, words and pictures, while its requests
// report a closed link.
class TestComponent : public CComponent {
public:
    TestComponent(CDiscDatabase* db, int kind = kKindCdChanger, CommDriver* driver = nullptr,
                  int address = 0x90)
        : CComponent(address, driver, nullptr, nullptr, db) {
        m_kind = kind;
    }
    // A disc in the slot as reading the device leaves it: its key, state,
    // record and one word per track (4096 below the first track).
    void Load(int slot, int first, int last, int state, int record) {
        // Callers count slots from 1 and the arrays from 0. Key bytes 0 and 1 hold the first and
        // last track, from which the track count is derived.
        m_discKeys[slot - 1].bytes[0] = static_cast<BYTE>(first);
        m_discKeys[slot - 1].bytes[1] = static_cast<BYTE>(last);
        m_slotState[slot - 1] = state;
        m_dbIndex[slot - 1] = record;
        m_recordLoaded[slot - 1] = record >= 0 ? 1 : 0;
        std::vector<WORD>& words = TrackWords(slot);
        // Words are indexed by track number and word 0 belongs to no track, hence last + 1
        // elements. With first 3 and last 6 there are seven words, of which 1 and 2 become
        // kNoSuchTrack. Loading a slot again drops its earlier marks and selections.
        words.assign(static_cast<std::size_t>(last) + 1, 0);
        for (int t = 1; t < first; ++t) {
            words[static_cast<std::size_t>(t)] = kNoSuchTrack;
        }
    }
    void SetCurrent(int disc, int track) {
        m_currentDisc = disc;
        m_currentTrack = track;
    }
    void SetState(int slot, int state) { m_slotState[slot - 1] = state; }
    void SetRecordLoaded(int slot, int loaded) { m_recordLoaded[slot - 1] = loaded; }
    void SetAlbum(int record) { m_albumRecord = record; }
    // For a music file deck the current disc is a database record, not a slot number, so disc 0
    // resolves to m_albumRecord.
    int GetCurrentDisc() override {
        return m_kind == kKindAudioFileDeck ? m_albumRecord : CComponent::GetCurrentDisc();
    }

private:
    int m_albumRecord = -1;
};

class ComponentTest : public testing::Test {
protected:
    ComponentTest() { UseProgramProfile(); }

    std::string DiscTitle(int flag, int disc) {
        // The preset text tells a title that was set to empty from an output that was never
        // touched.
        std::string out = "unchanged";
        c.GetDiscTitle(flag, out, disc);
        return out;
    }
    std::string TrackTitle(int flag, int track, int disc) {
        std::string out = "unchanged";
        c.GetTrackTitle(flag, track, out, disc);
        return out;
    }

    StringTable strings;
    // Members are built in this order: the database must be open before the records are added, and
    // must outlive c, which keeps a pointer to it. Record one has two tracks and record two has
    // three; the tests rely on these counts.
    TestDb cd{"cd.2db"};
    int one = cd.AddDisc("First", cp932::FromUtf8("最初"),
                         {{"Intro", cp932::FromUtf8("序"), 61, 3}, {"Song", "B-song", 200}});
    int two = cd.AddDisc("Second", "Zwei", {{"x", "y", 10}, {"p", "q", 20}, {"r", "s", 30}});
    TestComponent c{&cd.db};
};

TEST_F(ComponentTest, ConstructionLeavesEverySlotUnreadWithoutRecord) {
    for (int disc = 1; disc <= 5; ++disc) {
        EXPECT_EQ(c.GetSlotState(disc), CComponent::kSlotUnread);
        // The record lookup answers with an error code in place of an index, so callers have to
        // check the result before using it as a record.
        EXPECT_EQ(c.GetDiscDbIndex(disc), CComponent::kErrDiscNotRead);
    }
    EXPECT_EQ(c.GetCurrentDisc(), 0);
    EXPECT_EQ(c.GetPlayTime(), 0);
    EXPECT_EQ(c.GetSlotCount(), 5);
    EXPECT_EQ(c.IsDiscPresent(1), -1);
    EXPECT_EQ(c.GetJacketFolder(), folders::ProgramFolder() / "Jacket");
}

TEST_F(ComponentTest, DiscTitleFollowsTheSlotState) {
    struct Case {
        int state;
        const char* title;
    };
    const Case cases[] = {
        {CComponent::kSlotEmpty, "-No Disc-"},
        {CComponent::kSlotChanged, "-No Disc-"},
        {CComponent::kSlotRead, "First"},
        {CComponent::kSlotTrayOpen, "-Tray Open-"},
        {CComponent::kSlotUnread, "-Unloaded Disc-"},
    };
    // The record stays attached while the state changes below, so the placeholder titles show that
    // the state is looked at before the record.
    c.Load(2, 1, 2, CComponent::kSlotRead, one);
    c.SetCurrent(2, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        c.SetState(2, k.state);
        EXPECT_EQ(DiscTitle(CComponent::kTitleA, 2), k.title);
        EXPECT_EQ(DiscTitle(CComponent::kTitleA, 0), k.title);  // 0: the current disc
    }
    c.SetState(2, CComponent::kSlotRead);
    EXPECT_EQ(DiscTitle(CComponent::kTitleB, 2), cp932::FromUtf8("最初"));
    // Without a current disc, disc 0 names nothing.
    c.SetCurrent(0, 0);
    // Both a disc 0 that resolves to nothing and a slot beyond the fifth give an empty title, not
    // one of the placeholder texts.
    EXPECT_EQ(DiscTitle(CComponent::kTitleA, 0), "");
    EXPECT_EQ(DiscTitle(CComponent::kTitleA, 6), "");
}

TEST_F(ComponentTest, TrackTitlesOnlyForAReadDiscWithinItsRecord) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    c.SetCurrent(1, 2);
    EXPECT_EQ(TrackTitle(CComponent::kTitleA, 1, 1), "Intro");
    EXPECT_EQ(TrackTitle(CComponent::kTitleB, 1, 1), cp932::FromUtf8("序"));
    EXPECT_EQ(TrackTitle(CComponent::kTitleB, 0, 0), "B-song");  // current disc and track
    EXPECT_EQ(TrackTitle(CComponent::kTitleA, 3, 1), "");        // beyond the record
    // The record is still attached, but a changed slot no longer vouches for it, so the title is
    // withheld.
    c.SetState(1, CComponent::kSlotChanged);
    EXPECT_EQ(TrackTitle(CComponent::kTitleA, 1, 1), "");
    // A slot without a record reads nothing, not the database's current record.
    cd.db.SetCurrentRecord(two);
    c.Load(3, 1, 3, CComponent::kSlotRead, -1);
    // A fallback to the current record would give "x" here and "Second" below.
    EXPECT_EQ(TrackTitle(CComponent::kTitleA, 1, 3), "");
    EXPECT_EQ(DiscTitle(CComponent::kTitleA, 3), "");
}

TEST_F(ComponentTest, TitleWritesReachTheRecordOnlyForAReadDisc) {
    c.Load(1, 2, 3, CComponent::kSlotRead, two);  // first track 2
    EXPECT_EQ(c.SetDiscTitle(CComponent::kTitleA, "New A", 1), 0);
    EXPECT_EQ(c.SetDiscTitle(7, "New B", 1), 0);  // any flag but 1 is title B
    EXPECT_EQ(c.SetTrackTitle(CComponent::kTitleA, 3, "Third", 1), 0);
    // The two ends differ: a track below the first one is refused with an error, while one beyond
    // the last returns 0.
    EXPECT_EQ(c.SetTrackTitle(CComponent::kTitleA, 1, "below", 1), CComponent::kErrNoTracks);
    EXPECT_EQ(c.SetTrackTitle(CComponent::kTitleA, 9, "beyond", 1), 0);
    std::string a, b;
    cd.db.GetDiscTitles(two, a, b);
    EXPECT_EQ(a, "New A");
    EXPECT_EQ(b, "New B");
    cd.db.GetTrackTitles(two, 3, a, b);
    EXPECT_EQ(a, "Third");
    cd.db.GetTrackTitles(two, 1, a, b);
    EXPECT_EQ(a, "x");

    c.SetState(1, CComponent::kSlotUnread);
    // A slot that is not read also returns 0, so success does not prove that anything was stored.
    // The record has to be read back to see that it kept its titles.
    EXPECT_EQ(c.SetDiscTitle(CComponent::kTitleA, "ignored", 1), 0);
    EXPECT_EQ(c.SetTrackTitle(CComponent::kTitleA, 2, "ignored", 1), 0);
    cd.db.GetDiscTitles(two, a, b);
    EXPECT_EQ(a, "New A");
    cd.db.GetTrackTitles(two, 2, a, b);
    EXPECT_EQ(a, "p");

    EXPECT_TRUE(c.IsTitleEqual(CComponent::kTitleA, 0, "")) << "no current disc: empty";
    c.SetState(1, CComponent::kSlotRead);
    c.SetCurrent(1, 0);
    // The second argument is 0 for the disc title and otherwise the track number plus one.
    EXPECT_TRUE(c.IsTitleEqual(CComponent::kTitleA, 0, "New A"));
    EXPECT_TRUE(c.IsTitleEqual(CComponent::kTitleA, 4, "Third"));  // which 4: track 3
    // The comparison respects case.
    EXPECT_FALSE(c.IsTitleEqual(CComponent::kTitleA, 4, "third"));
    // By the same count, 1 stands for track 0, the current track. SetCurrent(1, 0) left none, so
    // the title is empty.
    EXPECT_TRUE(c.IsTitleEqual(CComponent::kTitleB, 1, ""));
}

TEST_F(ComponentTest, TitleAndPictureWritesThatFailReportTheError) {
    c.Load(1, 1, 3, CComponent::kSlotRead, two);
    const fs::path picture = coretest::Root() / "pictures" / "failing.bmp";
    fs::create_directories(picture.parent_path());
    // The picture must exist, so that the copy succeeds and the failure comes from the database
    // write rather than from kErrJacketCopy.
    std::ofstream(picture, std::ios::binary) << "BM";
    const std::string source = folders::TextFromPath(picture);
    struct Write {
        const char* name;
        // Each operation is kept as a callable because the list is run twice, first with failing
        // writes and then with a closed database.
        std::function<int()> run;
    } writes[] = {
        {"disc title", [&] { return c.SetDiscTitle(CComponent::kTitleA, "lost?", 1); }},
        {"track title", [&] { return c.SetTrackTitle(CComponent::kTitleB, 2, "lost?", 1); }},
        {"small picture", [&] { return c.SetJacketSamFromFile(source, 1); }},
        {"full picture", [&] { return c.SetJacketOrgFromFile(source, 1); }},
        {"clear pictures", [&] { return c.ClearJacketPictures(1); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        cd.db.SetWriteLimit(0);  // every write to the file fails
        EXPECT_EQ(w.run(), kDbErrWrite);
        // Lifting the limit after each run lets the next operation start with a database that can
        // write.
        cd.db.SetWriteLimit(-1);
    }
    ASSERT_EQ(cd.db.Close(), 0);
    for (const Write& w : writes) {
        SCOPED_TRACE(std::string(w.name) + ", database closed");
        EXPECT_EQ(w.run(), kDbErrNotOpen);
    }
    // A component without a database reports the same code as one whose database is closed.
    TestComponent none(nullptr);
    none.Load(1, 1, 3, CComponent::kSlotRead, two);
    EXPECT_EQ(none.SetDiscTitle(CComponent::kTitleA, "lost?", 1), kDbErrNotOpen);
}

TEST_F(ComponentTest, MusicFileDeckAddressesAlbumsByRecord) {
    TestDb files{"vrmedia.2db", kDbKindFiles};
    const int album = files.AddDisc("", "Album", {{"ta", "tb", 99, 4}});
    TestComponent deck(&files.db, CComponent::kKindAudioFileDeck);
    // From here disc 0 means this album, while a nonzero disc argument is taken as a record index
    // and not as a slot.
    deck.SetAlbum(album);
    std::string out;
    deck.GetDiscTitle(CComponent::kTitleB, out, 0);
    EXPECT_EQ(out, "Album");
    deck.GetTrackTitle(CComponent::kTitleA, 1, out, album);
    EXPECT_EQ(out, "ta");
    EXPECT_EQ(deck.SetTrackTitle(CComponent::kTitleB, 1, "new", 0), 0);
    EXPECT_EQ(deck.SetDiscTitle(CComponent::kTitleA, "AA", 0), 0);
    std::string a, b;
    files.db.GetTrackTitles(album, 1, a, b);
    EXPECT_EQ(b, "new");
    files.db.GetDiscTitles(album, a, b);
    EXPECT_EQ(a, "AA");
    int attr = -1;
    EXPECT_EQ(deck.GetTrackLengthAndAttr(album, 1, attr), 99);
    EXPECT_EQ(attr, 4);
    // Its track words live in slot 1 whatever the album, without a state test.
    deck.Load(1, 1, 1, CComponent::kSlotUnread, album);
    // Disc 0 would resolve to the album record and 42 is no slot at all, yet both calls reach the
    // words of slot 1. The unread state does not block them, as it would on a changer.
    deck.SetTrackWord(1, 0x0800, 0);
    EXPECT_EQ(deck.GetTrackWord(1, 42), 0x0800);
}

TEST_F(ComponentTest, TrackCountsAndLengths) {
    c.Load(1, 2, 5, CComponent::kSlotRead, two);
    EXPECT_EQ(c.GetTrackCount(1), 4);  // last - first + 1
    EXPECT_EQ(c.GetDiscTrackCount(1), 4);
    // The key bytes still say 2 to 5, but the count is given for a read disc and is 0 otherwise.
    c.SetState(1, CComponent::kSlotUnread);
    EXPECT_EQ(c.GetTrackCount(1), 0);
    // First and last track 0 mark a blank disc. The plain formula would give 0 - 0 + 1 = 1, so
    // this case needs its own answer, and the record lookup has its own error code for it.
    c.Load(2, 0, 0, CComponent::kSlotRead, one);
    EXPECT_EQ(c.GetTrackCount(2), 0);
    EXPECT_EQ(c.GetDiscDbIndex(2), CComponent::kErrDiscBlank);

    c.Load(3, 1, 2, CComponent::kSlotRead, one);
    c.SetCurrent(3, 1);
    int attr = -1;
    // Track 0 is the current track 1 of slot 3, whose length 61 and attribute 3 come from record
    // one.
    EXPECT_EQ(c.GetTrackLengthAndAttr(3, 0, attr), 61);
    EXPECT_EQ(attr, 3);
    // Disc 0 is the current disc, slot 3, and its second track has length 200.
    EXPECT_EQ(c.GetTrackLength(0, 2), 200);
    // No record: the length is not available.
    c.Load(4, 1, 2, CComponent::kSlotRead, -1);
    // 0xFFFF stands for an unknown length, so callers must not add it to a total.
    EXPECT_EQ(c.GetTrackLength(4, 1), 0xFFFF);
    EXPECT_EQ(c.GetDiscDbIndex(3), one);
    EXPECT_TRUE(c.IsDiscIndexLoaded(one));
    // Slot 1 was set to unread above and still counts: the search goes by the loaded record, not
    // by the slot state.
    EXPECT_TRUE(c.IsDiscIndexLoaded(two));  // slot 1
    EXPECT_FALSE(c.IsDiscIndexLoaded(two + 100));
    // Slot 4 holds -1 as its record, which must not pass for a match.
    EXPECT_FALSE(c.IsDiscIndexLoaded(-1));
    c.SetRecordLoaded(3, 0);
    // The index is still stored in the slot, but without the loaded flag it is not handed out.
    EXPECT_EQ(c.GetDiscDbIndex(3), CComponent::kErrDiscNotRead);
}

TEST_F(ComponentTest, TrackWordsKeepMissingTracksAndTheArrayBounds) {
    c.Load(1, 3, 6, CComponent::kSlotRead, two);
    // The disc starts at track 3, so tracks 1 and 2 carry the missing-track word from loading.
    EXPECT_EQ(c.GetTrackWord(1, 1), CComponent::kNoSuchTrack);
    c.SetTrackWord(1, 0x0800, 1);
    EXPECT_EQ(c.GetTrackWord(1, 1), CComponent::kNoSuchTrack) << "a missing track stays missing";
    c.SetTrackWord(4, 0x0812, 1);
    EXPECT_EQ(c.GetTrackWord(4, 1), 0x0812);
    c.SetTrackWord(7, 0x0800, 1);  // beyond the array: nothing
    EXPECT_EQ(c.GetTrackWord(7, 1), 0);
    EXPECT_EQ(c.GetTrackWord(0, 1), 0);
    EXPECT_EQ(c.GetTrackWord(-3, 1), 0);
    c.SetState(1, CComponent::kSlotTrayOpen);
    // Word 4 still holds 0x0812, but a slot that is not read shows 0 for it.
    EXPECT_EQ(c.GetTrackWord(4, 1), 0);
    c.SetTrackWord(5, 0x0800, 1);
    c.SetState(1, CComponent::kSlotRead);
    // The write made while the tray was open was dropped, not kept for later.
    EXPECT_EQ(c.GetTrackWord(5, 1), 0);
}

TEST_F(ComponentTest, MarksMoveAndClear) {
    c.Load(1, 1, 6, CComponent::kSlotRead, two);
    c.SetCurrent(1, 0);
    // Bit 0x0800 and the low bits are not part of the mark. The mark is the field 0x0300, with 3
    // for playing and 2 for recording.
    c.SetTrackWord(3, 0x0801, 0);
    c.SetTrackMark3(3, 1, 0);
    // 0x0801 with the playing mark 0x0300 added gives 0x0B01.
    EXPECT_EQ(c.GetTrackWord(3, 0), 0x0B01);
    EXPECT_EQ(c.GetMarkedTrack(), 3);
    c.SetTrackMark3(5, 1, 0);
    EXPECT_EQ(c.GetTrackWord(3, 0), 0x0801) << "the old mark goes, the other bits stay";
    EXPECT_EQ(c.GetTrackWord(5, 0), 0x0300);
    EXPECT_EQ(c.GetMarkedTrack(), 5);
    // The recording mark replaces the playing mark on its track.
    c.SetTrackMark2(5, 1, 0);
    // The field is replaced, not combined: or-ing 0x0200 into 0x0300 would have left the playing
    // mark in place.
    EXPECT_EQ(c.GetTrackWord(5, 0), 0x0200);
    c.SetTrackMark2(0, 0, 0);  // off with no track: the marked one
    EXPECT_EQ(c.GetTrackWord(5, 0), 0x0000);
    EXPECT_EQ(c.GetMarkedTrack(), 0);
    // Off with track 0 clears the playing mark from every track of the disc.
    c.SetTrackWord(2, 0x0300, 0);
    c.SetTrackWord(6, 0x0B00, 0);
    // These marks were written straight into the words, so GetMarkedTrack knows nothing of them.
    // Clearing therefore has to go through the words, and it takes 0x0B00 to 0x0800, keeping the
    // selection bit.
    c.SetTrackMark3(0, 0, 0);
    EXPECT_EQ(c.GetTrackWord(2, 0), 0x0000);
    EXPECT_EQ(c.GetTrackWord(6, 0), 0x0800);
    // Stop drops the mark record too.
    c.SetTrackMark3(4, 1, 1);
    // This component has no link, so the stop request cannot go out, yet the mark record is
    // dropped all the same.
    c.Stop();
    EXPECT_EQ(c.GetMarkedTrack(), 0);
}

TEST_F(ComponentTest, SelectedTracksAndOwners) {
    // 255 is the highest track number that a key byte can hold, so this slot fills the selection
    // list completely.
    c.Load(1, 1, 255, CComponent::kSlotRead, two);
    TrackSelection sel;
    // A stale entry from earlier use must not survive, because the call clears the list before
    // filling it.
    sel.tracks[7] = 99;
    EXPECT_EQ(c.GetSelectedTracks(sel, 1), 0);
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(sel.tracks[i], 0);
    }
    c.SetTrackWord(9, 0x0800, 1);
    // 0x0A00 is the selection bit 0x0800 together with the recording mark 0x0200, so a marked
    // track can also be selected.
    c.SetTrackWord(2, 0x0A00, 1);
    c.SetTrackWord(4, 0x0300, 1);  // marked, not selected
    EXPECT_EQ(c.GetSelectedTracks(sel, 1), 2);
    // The list is in track order, not in the order of selection: track 9 was set first but comes
    // second.
    EXPECT_EQ(sel.tracks[0], 2);
    EXPECT_EQ(sel.tracks[1], 9);
    EXPECT_EQ(sel.tracks[2], 0);
    for (int t = 1; t <= 255; ++t) {
        c.SetTrackWord(t, 0x0800, 1);
    }
    // A full list has no 0 entry after the last track within these 255 places, so readers must
    // stop at the returned count and not wait for a zero.
    EXPECT_EQ(c.GetSelectedTracks(sel, 1), 255);
    EXPECT_EQ(sel.tracks[254], 255);

    // Owners are bits of a mask, and the call returns the mask after the change. Adding 0x10 to
    // 0x4 gives 0x14, and removing 0x4 leaves 0x10. The selection stays active until the last bit
    // is gone, so one owner cannot end it for another.
    EXPECT_EQ(c.SetSelectionOwner(0x4, 1), 0x4);
    EXPECT_EQ(c.SetSelectionOwner(0x10, 1), 0x14);
    EXPECT_EQ(c.IsSelectionActive(), 1);
    EXPECT_EQ(c.SetSelectionOwner(0x4, 0), 0x10);
    EXPECT_EQ(c.IsSelectionActive(), 1);
    EXPECT_EQ(c.SetSelectionOwner(0x10, 0), 0);
    EXPECT_EQ(c.IsSelectionActive(), 0);
    // The flag can also be set directly, without an owner bit.
    c.SetSelectionActive(1);
    EXPECT_EQ(c.IsSelectionActive(), 1);
}

TEST_F(ComponentTest, DiscUrlByState) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    EXPECT_EQ(cd.db.SetUrl(one, "http://example.org/"), 0);
    std::string url = "old";
    EXPECT_EQ(c.GetDiscUrl(url, 1), 0);
    EXPECT_EQ(url, "http://example.org/");
    c.SetState(1, CComponent::kSlotTrayOpen);
    // For a slot that is not read, the result is the slot state and the text is emptied, so an old
    // address does not linger in the caller's string.
    EXPECT_EQ(c.GetDiscUrl(url, 1), CComponent::kSlotTrayOpen);
    EXPECT_EQ(url, "");
    c.SetState(1, CComponent::kSlotRead);
    c.SetRecordLoaded(1, 0);
    // A read disc whose record is not loaded also returns 0, so callers must test the text as well
    // as the result.
    EXPECT_EQ(c.GetDiscUrl(url, 1), 0);
    EXPECT_EQ(url, "");
}

// ---- Jacket pictures -------------------------------------------------------

std::string FileText(const fs::path& p) {
    // A file that cannot be opened reads as empty text, so a comparison with nonempty content also
    // proves that the file exists.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on file
    // before the caller goes on. An existing file is overwritten.
    std::ofstream(p, std::ios::binary) << text;
}

TEST_F(ComponentTest, JacketPictureIsCopiedIntoTheJacketFolderAndNamed) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    c.SetCurrent(1, 0);
    const fs::path source = coretest::Root() / "pictures" / "cover.bmp";
    WriteText(source, "BMsmall");
    const fs::path jackets = c.GetJacketFolder();
    WriteText(jackets / "cover.bmp", "older picture");  // kept: the copy takes a free name

    EXPECT_EQ(c.SetJacketSamFromFile(folders::TextFromPath(source), 0), 0);
    EXPECT_EQ(FileText(jackets / "cover.bmp"), "older picture");
    // The name cover.bmp was taken by another picture, so a number is added before the extension.
    EXPECT_EQ(FileText(jackets / "cover(2).bmp"), "BMsmall");
    EXPECT_EQ(FileText(source), "BMsmall");
    std::string name;
    cd.db.GetJacketSam(one, name);
    EXPECT_EQ(name, "cover(2).bmp");
    std::string path;
    c.GetJacketSamPath(path, 1);
    EXPECT_EQ(path, folders::TextFromPath(jackets / "cover(2).bmp"));
    // The same picture again reuses its copy.
    EXPECT_EQ(c.SetJacketOrgFromFile(folders::TextFromPath(source), 0), 0);
    cd.db.GetJacketOrg(one, name);
    EXPECT_EQ(name, "cover(2).bmp");
    // The second call found cover(2).bmp with the same content and named it again. Without that
    // check each assignment would leave one more copy in the folder.
    EXPECT_FALSE(fs::exists(jackets / "cover(3).bmp"));
    // Clears the name of the full picture alone; the small picture shares the file and must keep
    // its name.
    EXPECT_EQ(c.ClearJacketOrgName(1), 0);
    cd.db.GetJacketOrg(one, name);
    EXPECT_EQ(name, "");
    cd.db.GetJacketSam(one, name);
    EXPECT_EQ(name, "cover(2).bmp");

    // A long name is cut to what the record holds, its free name too.
    const std::string longStem(70, 'x');
    const fs::path longSource = coretest::Root() / "pictures" / (longStem + ".bmp");
    WriteText(longSource, "BMlong");
    // A record holds 64 bytes of name: 60 from the stem and 4 for ".bmp". Occupying exactly that
    // name forces a numbered one.
    WriteText(jackets / (longStem.substr(0, 60) + ".bmp"), "another long one");
    EXPECT_EQ(c.SetJacketSamFromFile(folders::TextFromPath(longSource), 1), 0);
    cd.db.GetJacketSam(one, name);
    // The number has to fit in the same 64 bytes, so the stem gives way: 57 + 3 for "(2)" + 4 for
    // ".bmp".
    EXPECT_EQ(name, longStem.substr(0, 57) + "(2).bmp");
    EXPECT_EQ(FileText(jackets / name), "BMlong");
    c.GetJacketOrgPath(path, 1);
    EXPECT_EQ(path, "");

    // A picture already in the jacket folder is only named.
    WriteText(jackets / "big.bmp", "BMbig");
    // An unchanged write time shows that the file was not copied onto itself, which could have
    // emptied it.
    const auto before = fs::last_write_time(jackets / "big.bmp");
    EXPECT_EQ(c.SetJacketOrgFromFile(folders::TextFromPath(jackets / "big.bmp"), 1), 0);
    EXPECT_EQ(fs::last_write_time(jackets / "big.bmp"), before);
    EXPECT_EQ(FileText(jackets / "big.bmp"), "BMbig");
    c.GetJacketOrgPath(path, 1);
    EXPECT_EQ(path, folders::TextFromPath(jackets / "big.bmp"));

    // Not a read disc: no path.
    c.SetState(1, CComponent::kSlotUnread);
    c.GetJacketSamPath(path, 1);
    EXPECT_EQ(path, "");
    c.SetState(1, CComponent::kSlotRead);

    EXPECT_EQ(c.ClearJacketPictures(1), 0);
    c.GetJacketSamPath(path, 1);
    EXPECT_EQ(path, "");
    c.GetJacketOrgPath(path, 1);
    EXPECT_EQ(path, "");
}

TEST_F(ComponentTest, FailedJacketCopyChangesNothing) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    ASSERT_EQ(cd.db.SetJacketSam(one, "kept.bmp"), 0);
    const std::string missing = folders::TextFromPath(coretest::Root() / "nowhere" / "gone.bmp");
    // The copy comes before the database write, so a failed copy leaves the earlier name in the
    // record.
    EXPECT_EQ(c.SetJacketSamFromFile(missing, 1), CComponent::kErrJacketCopy);
    EXPECT_EQ(c.SetJacketSamFromFile("", 1), CComponent::kErrJacketCopy);
    std::string name;
    cd.db.GetJacketSam(one, name);
    EXPECT_EQ(name, "kept.bmp");
    EXPECT_FALSE(fs::exists(c.GetJacketFolder() / "gone.bmp"));
}

TEST_F(ComponentTest, JacketNameWithABackslashTrailByteIsKeptWhole) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    // The second byte of "ソ" is 0x5C, the code of "\".
    const std::string name = cp932::FromUtf8("ソナタ.bmp");
    // Secures the premise of the test: a search for separators byte by byte would split the name
    // here and lose its first character.
    ASSERT_EQ(name[1], '\\');
    const fs::path source = coretest::Root() / "pictures" / folders::PathFromText(name);
    WriteText(source, "BMsonata");
    EXPECT_EQ(c.SetJacketSamFromFile(folders::TextFromPath(source), 1), 0);
    std::string stored;
    cd.db.GetJacketSam(one, stored);
    EXPECT_EQ(stored, name);
    EXPECT_EQ(FileText(c.GetJacketFolder() / folders::PathFromText(name)), "BMsonata");
}

TEST_F(ComponentTest, StoredJacketNameNeverLeavesTheJacketFolder) {
    c.Load(1, 1, 2, CComponent::kSlotRead, one);
    ASSERT_EQ(cd.db.SetJacketSam(one, "..\\..\\etc\\passwd"), 0);
    std::string path;
    c.GetJacketSamPath(path, 1);
    // Just the last part of a stored name is joined to the jacket folder, whatever folders stand
    // before it.
    EXPECT_EQ(path, folders::TextFromPath(c.GetJacketFolder() / "passwd"));
}

TEST(ComponentJacketFolder, ComesFromTheProfile) {
    UseProgramProfile();
    const fs::path folder = coretest::Root() / "my jackets";
    ASSERT_TRUE(
        profile::WriteProfileString("MainBar", "JacketPath", folders::TextFromPath(folder)));
    // The component is built after the profile entry is written, so it can pick up the folder from
    // there.
    TestComponent c(nullptr);
    EXPECT_EQ(c.GetJacketFolder(), folder);
}

// ---- Requests --------------------------------------------------------------

class ComponentLinkTest : public ComponentTest {
protected:
    ComponentLinkTest() {
        EXPECT_EQ(driver.Open(1), 0);
        // The disc runs from track 3 to 8, which leaves tracks 1 and 2 for the refused requests.
        c.Load(1, 3, 8, CComponent::kSlotRead, two);
        c.SetCurrent(1, 4);
    }
    ~ComponentLinkTest() override {
        // The player keeps a pointer to the driver, so it goes before the link is closed.
        player.reset();
        driver.Close();
    }
    // Reads the link that the factory made last, so the driver must have been opened first.
    std::vector<linktest::Bytes> Sent() { return factory.m_last->Sent(); }

    linktest::FakeFactory factory;
    CommDriver driver{0};
    std::unique_ptr<TestComponent> player =
        std::make_unique<TestComponent>(&cd.db, CComponent::kKindCdChanger, &driver, 0x90);
    // Hides the c of the base fixture, so the tests below reach the linked player. DiscTitle and
    // TrackTitle of the base still use the unlinked one.
    TestComponent& c = *player;
};

TEST_F(ComponentLinkTest, TransportOperationsSendTheirRequests) {
    EXPECT_EQ(c.Play(), 0);
    EXPECT_EQ(c.Stop(), 0);
    EXPECT_EQ(c.Pause(), 0);
    EXPECT_EQ(c.PlayTrack(1, 5), 0);
    EXPECT_EQ(c.PauseAt(0, 0), 0);
    EXPECT_EQ(c.Eject(2), 0);
    c.SendC0Pair();
    const std::vector<linktest::Bytes> sent = Sent();
    // Seven calls make eight requests because SendC0Pair sends two, first with 19 and then with 0.
    ASSERT_EQ(sent.size(), 8u);
    // The first byte counts the bytes after it: 0x04 for a request of five bytes. The fourth byte
    // is the component address, 0x90.
    EXPECT_EQ(sent[0], (linktest::Bytes{0x04, 0x00, 0x60, 0x90, 0x00}));
    EXPECT_EQ(sent[1], (linktest::Bytes{0x04, 0x00, 0x60, 0x90, 0x01}));
    EXPECT_EQ(sent[2], (linktest::Bytes{0x04, 0x00, 0x60, 0x90, 0x03}));
    // Disc 1 and track 5 are the seventh and eighth bytes. The last byte tells the two requests
    // apart: 0 to play and 1 to pause.
    EXPECT_EQ(sent[3],
              (linktest::Bytes{0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x01, 0x05, 0x00, 0x00}));
    // Zeros for disc and track go out as they are, not replaced by the current disc 1 and track 4.
    EXPECT_EQ(sent[4],
              (linktest::Bytes{0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(sent[6], (linktest::Bytes{0x05, 0x00, 0x60, 0x90, 0xC0, 19}));
    EXPECT_EQ(sent[7], (linktest::Bytes{0x05, 0x00, 0x60, 0x90, 0xC0, 0}));
}

TEST_F(ComponentLinkTest, TrackRequestsOutsideTheDiscSendNothing) {
    c.Load(2, 1, 3, CComponent::kSlotEmpty, -1);
    // The refused calls return 0 like successful ones, so the list of sent requests is what shows
    // the difference.
    EXPECT_EQ(c.PlayTrack(6, 1), 0);  // no such disc
    EXPECT_EQ(c.PlayTrack(-1, 1), 0);
    EXPECT_EQ(c.PlayTrack(2, 1), 0);  // empty slot
    EXPECT_EQ(c.PlayTrack(1, 2), 0);  // below the first track (3)
    EXPECT_EQ(c.PlayTrack(0, 1), 0);  // the current disc, below its first track
    EXPECT_EQ(c.PauseAt(1, 2), 0);
    EXPECT_TRUE(Sent().empty());
    // The first track of the disc is the lowest that is accepted, and this request also shows that
    // the link was working all along.
    EXPECT_EQ(c.PlayTrack(1, 3), 0);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(ComponentLinkTest, MdDeckInputCommand) {
    CMdDeck deck(CMdDeck::kAddressA, &driver, nullptr, nullptr, nullptr, nullptr);
    // The input number travels as the sixth byte, and 0xB0 is the deck's own address on the shared
    // driver.
    EXPECT_EQ(deck.SelectInput(3), TRUE);
    EXPECT_EQ(Sent(), (std::vector<linktest::Bytes>{{0x06, 0x00, 0x60, 0xB0, 0xCD, 0x03, 0x00}}));
}

TEST(ComponentWithoutLink, RequestsReportTheClosedLink) {
    UseProgramProfile();
    TestComponent c(nullptr);
    EXPECT_EQ(c.Play(), CDeviceCmd::kErrClosed);
    EXPECT_EQ(c.Stop(), CDeviceCmd::kErrClosed);
    c.Load(1, 1, 2, CComponent::kSlotRead, -1);
    c.SetCurrent(1, 0);
    EXPECT_EQ(c.SetTimeMode(1), CDeviceCmd::kErrClosed);
    // The mode is not taken over when its request fails, so the component does not claim a mode
    // that the device never received.
    EXPECT_EQ(c.GetTimeMode(), 0);
    c.SendC0Pair();  // nothing to send it on
}

// ---- Messages --------------------------------------------------------------

TEST(ComponentErrorText, EveryCodeHasItsMessage) {
    StringTable strings;
    UseProgramProfile();
    TestComponent c(nullptr);
    struct Case {
        int code;
        const char* utf8;
    };
    // The database codes form two ranges, -11020 to -11013 and -11011 to -11000. The codes just
    // outside them, -11021, -11012 and -10999, are listed too, so that a range widened by one is
    // noticed.
    const Case cases[] = {
        {-8000, "The initialization of the disc componet failed."},
        {-8003, "Access to the database file has failed."},
        {-8007, "Text data cannot be written to the disc because the disc is full."},
        {-8009, "全角文字が含まれています。\nここには半角文字を入力してください。"},
        {-8017,
         "The operation cannot be executed when a track has been\ndragged and droped from "
         "the Disc No. display for dubbing."},
        {-8019, "FUNCTIONエラー"},
        {-8024, "There are no tracks."},
        {-8025, "Copying of the jacket picture file failed."},
        {-8037, "There are no tracks."},
        {-8042,
         "You cannot change to any other mode except `Continue' while the application is "
         "active."},
        {-8048, "This operation cannot be performed now."},
        {-8052, "The memory oparetion has failed."},
        // Database codes of both ranges.
        {-11020, "Access to the database file has failed."},
        {-11013, "Access to the database file has failed."},
        {-11011, "Access to the database file has failed."},
        {-11000, "Access to the database file has failed."},
        // The rest goes to the device's texts.
        {-11012, "A communication error has occurred."},
        {-11021, "A communication error has occurred."},
        {-10999, "A communication error has occurred."},
        {-8004, "A communication error has occurred."},
        {-8020, "A communication error has occurred."},
        {-8031, "A communication error has occurred."},
        {-8049, "A communication error has occurred."},
        {-8053, "A communication error has occurred."},
        {-10000, "There is no answer from the disc component."},
        {-10001, "This operation cannot be executed."},
        {0, "A communication error has occurred."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        std::string text;
        c.GetErrorText(k.code, text);
        // The table is written in UTF-8, while GetErrorText delivers code-page 932 text.
        EXPECT_EQ(text, cp932::FromUtf8(k.utf8));
    }
}

TEST(ComponentErrorText, MessageIdsOfTheWholeRange) {
    // Every component code from -8000 to -8052: which have texts of their own.
    const std::vector<int> without = {-8004, -8019, -8020, -8031, -8049, -8050, -8051};
    int mapped = 0;
    for (int code = -8000; code >= -8052; --code) {
        const bool none = std::find(without.begin(), without.end(), code) != without.end();
        // Id 0 means that the code has no entry in the string table. -8019 is among these although
        // it has a text, because that text does not come through a message id.
        EXPECT_EQ(CComponent::MessageIdOf(code) == 0, none) << code;
        mapped += none ? 0 : 1;
    }
    // The range has 53 codes, and 53 - 7 = 46 have an id.
    EXPECT_EQ(mapped, 46);
    EXPECT_EQ(CComponent::MessageIdOf(-8021), 63193u);
    EXPECT_EQ(CComponent::MessageIdOf(-8038), 63251u);
    EXPECT_EQ(CComponent::MessageIdOf(-8039), 63216u);
}

// ---- Title helpers ---------------------------------------------------------

TEST(TitleText, Latin1LettersFoldToAscii) {
    std::string in;
    for (int c = 0xA0; c <= 0xFF; ++c) {
        in += static_cast<char>(c);
    }
    std::string out;
    // Each byte gives one character, so positions are kept. Letters with an accent lose it, and a
    // character without a single ASCII base letter, such as 0xC6 or 0xD7, becomes a space.
    FoldLatin1Title("Caf\xE9 " + in, out);
    EXPECT_EQ(out,
              "Cafe "
              "                                "  // 0xA0-0xBF
              "AAAAAA CEEEEIIII"                  // 0xC0-0xCF
              "DNOOOOO OUUUUY  "                  // 0xD0-0xDF
              "aaaaaa ceeeeiiii"                  // 0xE0-0xEF
              "dnooooo ouuuuy y");                // 0xF0-0xFF
    FoldLatin1Title(std::string(300, 'x'), out);
    // The result is cut at 255 characters, here from 300.
    EXPECT_EQ(out.size(), 255u);
    EXPECT_TRUE(TitleHasDbcs(cp932::FromUtf8("ab日本")));
    // 0xA5 has its high bit set but is a single byte in code page 932, so a test for bytes above
    // 0x7F would be wrong here.
    EXPECT_FALSE(TitleHasDbcs("plain \xA5 text"));
}

}  // namespace
