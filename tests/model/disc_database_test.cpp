#include <algorithm>
#include <functional>

#include "tests/model/disc_db_helpers.h"

using namespace dbtest;

namespace {

class DiscDatabaseTest : public ::testing::Test {
protected:
    void Open(int kind) {
        ASSERT_EQ(m_db.Create(m_file, kind), 0);
        ASSERT_EQ(m_db.Open(m_file), 0);
        m_f = BuildFixture(m_db);
    }
    void TearDown() override {
        if (m_db.IsOpen()) {
            m_db.Close();
        }
    }
    // Tracks of a disc by their text A, in chain order.
    std::vector<std::string> Titles(int disc) {
        std::vector<std::string> out;
        for (int i : Children(m_db, disc)) {
            out.push_back(Rec(m_db, i).textA);
        }
        return out;
    }
    // The records of the database up to the allocated count, byte for byte.
    std::vector<BYTE> Used() {
        auto b = FileBytes(m_file);
        b.resize(RecAt(m_db.GetHeader().allocated));
        return b;
    }

    TempDir m_dir;
    fs::path m_file = m_dir / "md1.2db";
    CDiscDatabase m_db;
    Fixture m_f;
};

TEST_F(DiscDatabaseTest, MoveTrackReordersAndRenumbers) {
    struct Case {
        int from, to;
        std::vector<int> order;  // former numbers, in the new chain order
    };
    const Case cases[] = {
        {2, 4, {1, 3, 4, 2, 5}}, {4, 2, {1, 4, 2, 3, 5}}, {5, 1, {5, 1, 2, 3, 4}},
        {1, 5, {2, 3, 4, 5, 1}}, {3, 3, {1, 2, 3, 4, 5}},
    };
    Open(kDbKindMd);
    const auto before = Used();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        ASSERT_EQ(m_db.MoveTrack(m_f.d1, c.from, c.to), 0);
        std::vector<std::string> want;
        for (int n : c.order) {
            want.push_back("one t" + std::to_string(n));
        }
        EXPECT_EQ(Titles(m_f.d1), want);
        EXPECT_EQ(TrackNumbers(m_db, m_f.d1), std::vector<int>({1, 2, 3, 4, 5}));
        EXPECT_EQ(Rec(m_db, m_f.d1).childCount, 5);
        EXPECT_EQ(Rec(m_db, m_f.d1).lastChild, Children(m_db, m_f.d1).back());
        ASSERT_EQ(m_db.Undo(), 0);
        EXPECT_EQ(Used(), before);
    }
    EXPECT_EQ(m_db.MoveTrack(m_f.d1, 2, 9), kDbErrNotFound);
    EXPECT_EQ(m_db.MoveTrack(m_f.d1, 9, 2), kDbErrNotFound);
    EXPECT_EQ(Used(), before);
}

TEST_F(DiscDatabaseTest, TrackEditsAndTheirUndo) {
    Open(kDbKindMd);
    const auto before = Used();
    const int deleteList[] = {2, 4, 0};
    const int missingList[] = {2, 7, 0};
    ASSERT_EQ(m_db.DeleteTracks(m_f.d1, missingList), kDbErrNotFound);
    EXPECT_EQ(Used(), before);

    ASSERT_EQ(m_db.DeleteTracks(m_f.d1, deleteList), 0);
    EXPECT_EQ(Titles(m_f.d1), std::vector<std::string>({"one t1", "one t3", "one t5"}));
    EXPECT_EQ(TrackNumbers(m_db, m_f.d1), std::vector<int>({1, 2, 3}));
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Used(), before);

    int blank = m_db.InsertBlankTrack(m_f.d2, 2);
    ASSERT_GE(blank, 0);
    EXPECT_EQ(Titles(m_f.d2), std::vector<std::string>({"two t1", "two t2", "", "two t3"}));
    EXPECT_EQ(TrackNumbers(m_db, m_f.d2), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(Rec(m_db, blank).type, kRecDiscTrack);
    EXPECT_EQ(Rec(m_db, m_f.album).type, kRecAlbum);
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Used(), before);

    // A bad target is refused before the track leaves its disc.
    EXPECT_EQ(m_db.MoveTrackToDisc(m_f.d1, 1, 99999, 1), kDbErrRead);
    EXPECT_EQ(m_db.MoveTrackToDisc(m_f.d1, 1, Children(m_db, m_f.d2)[0], 1), kDbErrNotFound);
    EXPECT_EQ(Used(), before);
    ASSERT_EQ(m_db.MoveTrackToDisc(m_f.d1, 2, m_f.d2, 2), 0);
    EXPECT_EQ(Titles(m_f.d1), std::vector<std::string>({"one t1", "one t3", "one t4", "one t5"}));
    EXPECT_EQ(TrackNumbers(m_db, m_f.d1), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(Titles(m_f.d2), std::vector<std::string>({"two t1", "one t2", "two t2", "two t3"}));
    EXPECT_EQ(TrackNumbers(m_db, m_f.d2), std::vector<int>({1, 2, 3, 4}));
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Used(), before);

    // Clearing keeps the key and the full-size jacket, drops the rest.
    ASSERT_EQ(m_db.SetJacketOrg(m_f.d1, "org.bmp"), 0);
    ASSERT_EQ(m_db.SetJacketSam(m_f.d1, "sam.bmp"), 0);
    const auto withJackets = Used();
    ASSERT_EQ(m_db.ClearDisc(m_f.d1), 0);
    DiscRecord d = Rec(m_db, m_f.d1);
    EXPECT_EQ(d.childCount, 0);
    EXPECT_EQ(d.firstChild, -1);
    EXPECT_STREQ(d.textA, "");
    EXPECT_STREQ(d.jacketSam, "");
    EXPECT_STREQ(d.jacketOrg, "org.bmp");
    EXPECT_EQ(d.key.bytes[0], 1);
    EXPECT_EQ(m_db.GetHeader().freeCount, 2 + 5);
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Used(), withJackets);

    // The target's later tracks each go up by one, gaps and all.
    ASSERT_EQ(m_db.DeleteRecord(Children(m_db, m_f.d2)[1]), 0);
    ASSERT_EQ(m_db.MoveTrackToDisc(m_f.d1, 1, m_f.d2, 2), 0);
    EXPECT_EQ(Titles(m_f.d2), std::vector<std::string>({"two t1", "one t1", "two t3"}));
    EXPECT_EQ(TrackNumbers(m_db, m_f.d2), std::vector<int>({1, 2, 4}));
}

TEST_F(DiscDatabaseTest, MoveDiscBetweenFoldersAndTopLevel) {
    Open(kDbKindFiles);
    ASSERT_EQ(m_db.MoveDisc(m_f.album, -1), 0);
    EXPECT_EQ(Children(m_db, -1), std::vector<int>({m_f.d1, m_f.d2, m_f.folder, m_f.album}));
    EXPECT_EQ(Rec(m_db, m_f.folder).childCount, 0);
    EXPECT_EQ(m_db.GetHeader().lastTop, m_f.album);
    ASSERT_EQ(m_db.MoveDisc(m_f.d1, m_f.folder), 0);
    EXPECT_EQ(Children(m_db, -1), std::vector<int>({m_f.d2, m_f.folder, m_f.album}));
    EXPECT_EQ(Children(m_db, m_f.folder), std::vector<int>{m_f.d1});
    EXPECT_EQ(m_db.GetLink(m_f.d1, 2), m_f.folder);
    // Never under itself or under one of its own children.
    int sub = m_db.AddChildRecord(m_f.folder, "sub");
    EXPECT_EQ(m_db.MoveDisc(m_f.folder, sub), kDbErrNotFound);
    EXPECT_EQ(m_db.MoveDisc(m_f.folder, m_f.folder), kDbErrNotFound);
    EXPECT_EQ(Children(m_db, m_f.folder), std::vector<int>({m_f.d1, sub}));
    // Without a journal the edits work but leave nothing to undo.
    EXPECT_FALSE(m_db.HasJournal());
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Children(m_db, m_f.folder), std::vector<int>({m_f.d1, sub}));
}

TEST_F(DiscDatabaseTest, UndoTakesBackOnlyTheLastJournaledEdit) {
    Open(kDbKindMd);
    ASSERT_EQ(m_db.SetTrackTitle(m_f.d1, 1, 0, "edit 1"), 0);
    const auto afterFirst = Used();
    ASSERT_EQ(m_db.SetTrackTitle(m_f.d1, 2, 1, "edit 2"), 0);
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Used(), afterFirst);

    // A structural change that is not journaled ends the edit's undo: the
    // newer disc must stay where it is.
    ASSERT_EQ(m_db.SetDiscTitle(m_f.d2, 1, "journaled"), 0);
    int added = m_db.AddDisc(Disc("not journaled"));
    ASSERT_GE(added, 0);
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_EQ(Children(m_db, -1).back(), added);
    EXPECT_STREQ(Rec(m_db, m_f.d2).textB, "journaled");
    // A field write that is not journaled does not end it.
    ASSERT_EQ(m_db.SetDiscTitle(m_f.d2, 1, "journaled again"), 0);
    ASSERT_EQ(m_db.SetDiscGenre(m_f.d1, 3), 0);
    ASSERT_EQ(m_db.Undo(), 0);
    EXPECT_STREQ(Rec(m_db, m_f.d2).textB, "journaled");
}

// The disc's properties written whole, outside the journal, between an edit
// and its undo (as its property dialog writes them): the undo takes back the
// edit, not what the owner set since. What the edit itself cleared and no
// one set since comes back.
TEST_F(DiscDatabaseTest, UndoKeepsTheTextsADiscWasGivenSinceTheEdit) {
    struct Case {
        const char* name;
        std::function<int(CDiscDatabase&, int)> edit;
    } cases[] = {
        {"erase of track 2",
         [](CDiscDatabase& db, int d) {
             const int list[] = {2, 0};
             return db.DeleteTracks(d, list);
         }},
        {"move of track 1", [](CDiscDatabase& db, int d) { return db.MoveTrack(d, 1, 4); }},
        {"clear", [](CDiscDatabase& db, int d) { return db.ClearDisc(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_db.IsOpen()) {
            m_db.Close();
        }
        fs::remove(m_file);
        Open(kDbKindMd);
        ASSERT_EQ(m_db.SetDiscTextC(m_f.d1, "artist before"), 0);
        ASSERT_EQ(m_db.SetUrl(m_f.d1, "http://before.example/"), 0);
        const DiscRecord before = Rec(m_db, m_f.d1);
        const std::vector<std::string> tracks = Titles(m_f.d1);
        ASSERT_EQ(c.edit(m_db, m_f.d1), 0);
        DiscRecord since = Rec(m_db, m_f.d1);
        CopyText(since.textC, "artist since");
        CopyText(since.jacketSam, "since.jpg");
        since.genre = 7;
        ASSERT_EQ(m_db.WriteRecord(m_f.d1, since), 0);
        ASSERT_EQ(m_db.Undo(), 0);
        const DiscRecord after = Rec(m_db, m_f.d1);
        EXPECT_EQ(Titles(m_f.d1), tracks);
        EXPECT_STREQ(after.textC, "artist since");
        EXPECT_STREQ(after.jacketSam, "since.jpg");
        EXPECT_EQ(after.genre, 7);
        EXPECT_STREQ(after.textA, before.textA);
        EXPECT_STREQ(after.url, "http://before.example/");
        EXPECT_EQ(after.childCount, before.childCount);
    }
}

TEST_F(DiscDatabaseTest, FieldsReadAndWrite) {
    Open(kDbKindCd);
    TrackFullInfo full;
    full.attrB = 7;
    full.attrC = 3;
    full.genre = 9;
    full.length = 123;
    CopyText(full.titleA, "/music/a.mp3");
    CopyText(full.titleB, "A");
    CopyText(full.textC, "Artist");
    CopyText(full.textD, "/music/a.mp3");
    ASSERT_EQ(m_db.SetTrackFull(m_f.album, 1, &full, 0), 0);
    ASSERT_EQ(m_db.SetTrackAttr2(m_f.album, 1, 1), 0);
    EXPECT_EQ(m_db.GetTrackAttrB(m_f.album, 1), 7);
    EXPECT_EQ(m_db.GetTrackAttr26(m_f.album, 1), 3);
    EXPECT_EQ(m_db.GetTrackAttr2(m_f.album, 1), 1);
    EXPECT_EQ(m_db.GetTrackLength(m_f.album, 1), 123);
    EXPECT_EQ(m_db.GetTrackLength(m_f.album, 9), 0);
    std::string s, t;
    EXPECT_EQ(m_db.GetTrackText340(m_f.album, 1, s), 0);
    EXPECT_EQ(s, "/music/a.mp3");
    EXPECT_EQ(m_db.GetTrackTitles(m_f.d1, 3, s, t), 0);
    EXPECT_EQ(s, "one t3");
    EXPECT_EQ(m_db.GetTrackCount(m_f.d1), 5);
    EXPECT_EQ(m_db.GetDiscGenre(m_f.d1), kNewGenre);
    EXPECT_EQ(m_db.GetLink(0, 1), m_f.d1);
    EXPECT_EQ(m_db.GetLink(m_f.d1, 3), Children(m_db, m_f.d1)[0]);
    EXPECT_EQ(m_db.GetLink(m_f.d1, 4), m_f.d2);
    EXPECT_EQ(m_db.GetLink(m_f.d1, 9), -1);
    EXPECT_EQ(m_db.GetLink(99999, 2), -1);

    DiscKey key;
    key.bytes[0] = 1;
    key.bytes[5] = 0;
    EXPECT_EQ(m_db.FindDiscByKey(&key), m_f.d1);
    key.bytes[5] = 77;
    EXPECT_EQ(m_db.FindDiscByKey(&key), -1);
    ASSERT_EQ(m_db.SetDiscKey(m_f.d2, &key), 0);
    EXPECT_EQ(m_db.FindDiscByKey(&key), m_f.d2);
    DiscKey read;
    EXPECT_EQ(m_db.GetDiscKey(99999, &read), kDbErrRead);
    EXPECT_EQ(read, DiscKey{});

    // Cuts at the field's width fall on whole characters.
    struct Cut {
        std::string text;
        std::string stored;
    };
    const std::string a150(150, 'a');
    const std::string kanji = "\x93\xFA";  // one double-byte character
    const Cut cuts[] = {
        {a150, std::string(100, 'a')},                                       // no terminator
        {std::string(99, 'x') + kanji, std::string(99, 'x')},                // lead byte at 99
        {std::string(98, 'x') + kanji + "z", std::string(98, 'x') + kanji},  // fits exactly
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cuts) {
        ASSERT_EQ(m_db.SetDiscTitle(m_f.d1, 0, c.text), 0);
        EXPECT_EQ(m_db.GetDiscTitles(m_f.d1, s, t), 0);
        EXPECT_EQ(s, c.stored);
    }
    ASSERT_EQ(m_db.SetUrl(m_f.d1, std::string(59, 'u') + kanji), 0);
    EXPECT_EQ(m_db.GetUrl(m_f.d1, s), 0);
    EXPECT_EQ(s, std::string(59, 'u'));
    EXPECT_EQ(m_db.SetDiscTitle(99999, 0, "x"), kDbErrRead);
}

TEST_F(DiscDatabaseTest, JacketNamesStayInsideTheJacketFolder) {
    Open(kDbKindCd);
    const fs::path folder = "/data/Jacket";
    struct Case {
        std::string stored;
        fs::path path;
    };
    const Case cases[] = {
        {"pic.bmp", folder / "pic.bmp"},
        {"C:\\Program Files\\Jacket\\pic.bmp", folder / "pic.bmp"},
        {"..\\..\\etc\\passwd", folder / "passwd"},
        {"../../etc/passwd", folder / "passwd"},
        {"..", fs::path()},
        {"", fs::path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(m_db.SetJacketSam(m_f.d1, c.stored), 0);
        ASSERT_EQ(m_db.SetJacketOrg(m_f.d1, c.stored), 0);
        fs::path p;
        EXPECT_EQ(m_db.GetJacketSamPath(m_f.d1, folder, p), 0);
        EXPECT_EQ(p, c.path);
        EXPECT_EQ(m_db.GetJacketOrgPath(m_f.d1, folder, p), 0);
        EXPECT_EQ(p, c.path);
    }
}

// Whether any record still names a jacket file: small or full-size, by the
// base name the jacket paths take; a freed record names nothing.
TEST_F(DiscDatabaseTest, NamesJacketFindsAnyLiveRecordThatNamesTheFile) {
    Open(kDbKindCd);
    EXPECT_EQ(m_db.NamesJacket("shared.bmp"), 0);
    ASSERT_EQ(m_db.SetJacketSam(m_f.d2, "C:\\Program Files\\Jacket\\shared.bmp"), 0);
    EXPECT_EQ(m_db.NamesJacket("shared.bmp"), 1);
    ASSERT_EQ(m_db.SetJacketOrg(m_f.album, "cover.bmp"), 0);
    EXPECT_EQ(m_db.NamesJacket("cover.bmp"), 1);
    EXPECT_EQ(m_db.NamesJacket("Cover.bmp"), 0) << "file names keep their case";
    EXPECT_EQ(m_db.NamesJacket("over.bmp"), 0);
    EXPECT_EQ(m_db.NamesJacket(""), 0);
    // The record freed: its names no longer count.
    ASSERT_EQ(m_db.SetJacketSam(m_f.d1, "left.bmp"), 0);
    EXPECT_EQ(m_db.NamesJacket("left.bmp"), 1);
    ASSERT_EQ(m_db.DeleteRecord(m_f.d1), 0);
    EXPECT_EQ(m_db.NamesJacket("left.bmp"), 0);
}

TEST_F(DiscDatabaseTest, SearchTextAndGenre) {
    Open(kDbKindFiles);
    ASSERT_EQ(m_db.SetDiscTextC(m_f.d1, "Blue Band"), 0);
    ASSERT_EQ(m_db.SetDiscTitles(m_f.d2, "abc", "Blue"), 0);
    TrackFullInfo file;
    CopyText(file.titleA, "/m/blue.mp3");
    CopyText(file.titleB, "Song");
    CopyText(file.textC, "Blue");
    ASSERT_EQ(m_db.SetTrackFull(m_f.album, 1, &file, 0), 0);
    const int t1 = Children(m_db, m_f.d1)[0];
    const int f1 = Children(m_db, m_f.album)[0];
    struct Case {
        int flags;
        std::string text;
        std::vector<int> found;
    };
    const int c = kSearchContains;
    const Case cases[] = {
        {kSearchDiscs, "abc", {m_f.d2}},
        {kSearchDiscs, "ABC", {}},
        {kSearchDiscs | c, "b", {m_f.d2, m_f.album}},
        {kSearchDiscs | kSearchArtist, "Blue", {m_f.d2, f1}},  // d2 once
        {kSearchDiscs | kSearchArtist | c, "Blue", {m_f.d1, m_f.d2, f1}},
        {kSearchDiscs, "", {m_f.d1, m_f.album}},  // exact: an empty text B or A
        {kSearchDiscs | c, "", {m_f.d1, m_f.d2, m_f.album}},
        {kSearchDiscTracks, "one t1", {t1}},
        {kSearchDiscTracks | c, "t1", {t1, Children(m_db, m_f.d2)[0]}},
        {kSearchFiles | c, "blue", {f1}},
        {kSearchArtist, "Blue", {f1}},
        {c, "one", {}},
        {kSearchDiscs | kSearchDiscTracks | kSearchFiles | c, "folder", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.flags) + " " + k.text);
        EXPECT_EQ(m_db.SearchText(k.flags, k.text), int(k.found.size()));
        std::vector<int> got;
        DiscRecord r;
        for (int n = 0; n < m_db.GetResultCount(); ++n) {
            got.push_back(m_db.GetSearchResult(n, r));
            EXPECT_EQ(r.self, got.back());
        }
        EXPECT_EQ(got, k.found);
    }
    ASSERT_EQ(m_db.SearchText(kSearchDiscs, "abc"), 1);
    DiscRecord r;
    EXPECT_EQ(m_db.GetSearchResult(1, r), kDbErrNoRecord);
    EXPECT_EQ(m_db.GetSearchResult(-1, r), kDbErrNoRecord);
    ASSERT_EQ(m_db.SearchText(kSearchDiscs, "nothing"), 0);
    EXPECT_EQ(m_db.GetSearchResult(0, r), kDbErrNotFound);

    ASSERT_EQ(m_db.SetDiscGenre(m_f.d2, 5), 0);
    EXPECT_EQ(m_db.SearchGenre(5), 1);
    EXPECT_EQ(m_db.SearchGenre(0x100 + kNewGenre), 3);  // d1, album, the file set above
}

TEST_F(DiscDatabaseTest, AContainedTextStartsOnACharacterBoundary) {
    Open(kDbKindCd);
    struct Case {
        const char* stored;
        const char* keyword;
        bool found;
    };
    // "ア" is 83 41, "‰" is 81 F1 (a trail byte in the lead range), the
    // ideographic space 81 40.
    const Case cases[] = {
        {"\x83\x41", "A", false},
        {"\x83\x41"
         "A",
         "A", true},
        {"A\x83\x41", "A", true},
        {"\x83\x41\x83\x41", "A\x83", false},
        {"\x81\xF1\x81\x40", "\xF1\x81", false},  // across two characters
        {"x\x81\xF1", "\xF1", false},
        {"AB\x83\x41", "B\x83\x41", true},
        {"\x81\xF1\x81\x40", "\x81\x40", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        ASSERT_EQ(m_db.SetDiscTitles(m_f.d2, c.stored, "-"), 0);
        EXPECT_EQ(m_db.SearchText(kSearchDiscs | kSearchContains, c.keyword), c.found ? 1 : 0);
    }
}

}  // namespace

namespace {

// A disc whose add was cut off after its record, before its link, is found
// by its key and listed at the end (by the open, or by its look-up). A listed
// disc is never moved, even where the header's first link is lost.
TEST_F(DiscDatabaseTest, ListDiscLinksInOnlyADiscNothingLinksTo) {
    Open(kDbKindCd);
    const std::vector<int> top = Children(m_db, -1);
    const DiscInfo cut = Disc("cut", "", "", 7);
    m_db.SetWriteLimit(2);  // the free list's header write, the record
    EXPECT_LT(m_db.AddDisc(cut), 0);
    m_db.SetWriteLimit(-1);
    ASSERT_EQ(m_db.Close(), 0);
    ASSERT_EQ(m_db.Open(m_file), 0);
    const int found = m_db.FindDiscByKey(&cut.key);
    ASSERT_GE(found, 0);
    // The open has listed it already; listing it or a listed disc again
    // changes nothing.
    std::vector<int> listed = top;
    listed.push_back(found);
    ASSERT_EQ(Children(m_db, -1), listed);
    for (const int d : top) {
        EXPECT_EQ(m_db.ListDisc(d), 0);
    }
    EXPECT_EQ(Children(m_db, -1), listed);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(m_db.ListDisc(found), 0);
        EXPECT_EQ(Children(m_db, -1), listed);
    }

    // The header's first link lost: the first disc links on and stays as it is.
    ASSERT_EQ(m_db.Close(), 0);
    std::vector<BYTE> bytes = FileBytes(m_file);
    for (std::size_t i = 24; i < 28; ++i) {
        bytes[i] = 0xFF;
    }
    WriteBytes(m_file, bytes);
    ASSERT_EQ(m_db.Open(m_file), 0);
    const std::vector<BYTE> before = Used();
    EXPECT_EQ(m_db.ListDisc(top[0]), 0);
    EXPECT_EQ(Used(), before);
}

}  // namespace
