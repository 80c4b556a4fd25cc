// The registration controller against scripted components: the checks in
// their order, the limits of tracks, program steps and capacity, the track
// lists with their offset and whole-disc marker, removing and moving with
// their texts, record after the last track, the end and the hints. The PC
// CD-ROM drive and the music-file deck take part through their component
// interface.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/reg_track_list.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "tests/doc/doc_test_support.h"
#include "tests/doc/md_deck_access.h"
#include "tests/sysunit/sysunit_support.h"

// The controller's run state, which only the run itself reaches.
class RecRegistrationTestAccess {
public:
    // Writes the state alone: no list is built, no hint sent and no deck touched. A test uses it
    // to put the controller into a run state in which calls have to be refused.
    static void SetState(CRecRegistration& r, int state) { r.m_state = state; }
};

namespace {

using Access = MdDeckTestAccess;

// Device titles refuse text with this character and PC titles accept it, so it shows which of the
// two columns a title may enter.
const std::string kKana = "\x82\xa0";  // a double-byte character

// What one disc of a scripted source reports. Track numbers start at 1, so lengths[0] belongs to
// track 1, and the size of lengths is the track count.
struct SourceDisc {
    std::vector<int> lengths;
    std::vector<int> selected;
    // Takes effect only once Sync() has copied it into the component's own slot table. The ready
    // field is read directly and needs no such step.
    int slotState = CComponent::kSlotRead;
    int ready = 1;
};

// A source whose discs, selections and titles the test scripts.
template <class Base>
class Source : public Base {
public:
    // The arguments are passed on unchanged because the three base components take different
    // constructor parameters. All slots start as read and disc 1 as current, so a source passes
    // the checks until a test spoils something.
    template <class... Args>
    explicit Source(Args&&... args) : Base(std::forward<Args>(args)...) {
        for (int s = 0; s < CComponent::kSlotCount; ++s) {
            this->m_slotState[static_cast<std::size_t>(s)] = CComponent::kSlotRead;
        }
        this->m_currentDisc = 1;
    }
    // Disc 0 means disc 1 here, the one GetCurrentDisc() reports. Other numbers must lie in 1 to
    // kSlotCount, as they index the array directly.
    SourceDisc& Disc(int d) { return m_discs[static_cast<std::size_t>((d == 0 ? 1 : d) - 1)]; }
    // Must be called after a test has changed a slotState, or the controller still sees the slot
    // as read.
    void Sync() {
        for (int s = 1; s <= CComponent::kSlotCount; ++s) {
            this->m_slotState[static_cast<std::size_t>(s - 1)] = Disc(s).slotState;
        }
    }
    int IsReady(int d) override { return Disc(d).ready; }
    int GetCurrentDisc() override { return 1; }
    int GetSlotCount() override { return slots; }
    int GetTrackCount(int d) override { return static_cast<int>(Disc(d).lengths.size()); }
    // The controller learns from this bit which tracks to take when it is not asked for a whole
    // disc. A track that was not selected has an empty word.
    WORD GetTrackWord(int track, int d) override {
        for (int t : Disc(d).selected) {
            if (t == track) {
                return CComponent::kTrackSelected;
            }
        }
        return 0;
    }
    int GetTrackLength(int d, int track) override {
        const auto& l = Disc(d).lengths;
        return track >= 1 && track <= static_cast<int>(l.size())
                   ? l[static_cast<std::size_t>(track - 1)]
                   : 0;
    }
    // Gives the total of the disc whatever kind of time is asked for. A whole-disc registration
    // counts this total against the deck's capacity.
    int GetTime(int d, int) override {
        int total = 0;
        for (int l : Disc(d).lengths) {
            total += l;
        }
        return total;
    }
    // The title names its own origin: "pc1.2" is the PC title of disc 1, track 2. After entries
    // were moved or removed, a test can tell by the text which source track an entry came from.
    void GetTrackTitle(int flag, int track, std::string& out, int d) override {
        out = (flag == CComponent::kTitleA ? "dev" : "pc") + std::to_string(d == 0 ? 1 : d) + "." +
              std::to_string(track);
    }
    void GetDiscTitle(int flag, std::string& out, int) override {
        out = flag == CComponent::kTitleA ? "DevDisc" : "PcDisc";
    }
    int Stop() override {
        ++stops;
        return 0;
    }

    int slots = 5;
    int stops = 0;

private:
    std::array<SourceDisc, CComponent::kSlotCount> m_discs;
};

// Deck A without a link: its transport requests are counted.
class Deck : public CMdDeck {
public:
    using CMdDeck::CMdDeck;
    int Stop() override {
        ++stops;
        return 0;
    }
    // Counts the request and answers with recordResult, so a test can let the deck refuse record
    // standby without a link.
    int Record() override {
        ++records;
        return recordResult;
    }
    int stops = 0;
    int records = 0;
    int recordResult = 0;
};

// Byte 0 is the first track, or 0 for a blank disc, and byte 1 the last. Key(3) therefore has 1
// and 3 there and 10 minutes in byte 3.
DiscKey Key(int last, int minutes = 10) {
    DiscKey k;
    k.bytes[0] = last > 0 ? 1 : 0;
    k.bytes[1] = static_cast<BYTE>(last);
    k.bytes[3] = static_cast<BYTE>(minutes);
    return k;
}

// The settling sleeps of the deck pass at once.
struct FastClock {
    // The clock member is already built when the constructor body hands out its address. The
    // destructor withdraws the address before the member is destroyed.
    FastClock() { clk::Set(&clock); }
    ~FastClock() { clk::Set(nullptr); }
    clk::ScaledClock clock{1000.0};
};

// The controller with a deck and three sources, joined without a link. The members are built in
// the order of their declaration and hold pointers to earlier ones, the deck to the controller for
// instance, so that order has to stay.
class Bench {
public:
    // By default the deck holds one MD with three recorded tracks of 60 s and 3000 s left to
    // record, so the first registered track is number 4.
    explicit Bench(int mdTracks = 3, int recordable = 3000, int mdSlots = 1) {
        doctest::UseProgramProfile();
        std::vector<doctest::TrackSpec> tracks;
        for (int t = 0; t < mdTracks; ++t) {
            tracks.push_back({"t" + std::to_string(t + 1), "", 60});
        }
        mdRecord = mdDb.AddDisc("MdDev", "MdPc", tracks);
        for (int slot = 1; slot <= mdSlots; ++slot) {
            // Only slot 1 is tied to the database record that holds the titles. Further slots get
            // -1, no record.
            Access::Load(md, slot, Key(mdTracks), slot == 1 ? mdRecord : -1, recordable);
        }
        Access::Current(md, 1, mdSlots);
        reg.Attach(&cd, &md, &pcCd, &files);
        // The lengths all differ, so a time read back from a list tells which source track it
        // belongs to. The totals are 1000 s for the CD, 180 s for the PC drive and 30 s for the
        // files.
        cd.Disc(1).lengths = {100, 200, 300, 400};
        pcCd.Disc(1).lengths = {50, 60, 70};
        files.Disc(1).lengths = {10, 20};
    }
    // Replaces the selection of the source disc, then registers it with FALSE, which takes the
    // selected tracks and not the whole disc. The address decides the branch because Disc()
    // belongs to the scripted classes and not to CComponent.
    int Select(CComponent& source, std::vector<int> tracks, int srcDisc = 1, int mdDisc = 1) {
        if (&source == &cd) {
            cd.Disc(srcDisc).selected = tracks;
        } else if (&source == &pcCd) {
            pcCd.Disc(srcDisc).selected = tracks;
        } else {
            files.Disc(srcDisc).selected = tracks;
        }
        return reg.Register(&source, FALSE, srcDisc, mdDisc);
    }
    // Column 1 is the device title and column 0 the PC title. The track is numbered as on the
    // deck, recorded tracks included.
    std::string TrackText(int column, int track) {
        std::string out;
        reg.GetTrackText(static_cast<short>(column), track, out, 1);
        return out;
    }
    bool HasHint(int target, int code, int value) const {
        return sysunit::HasHint(doc.hints, target, code, value);
    }

    // Declared first so that the fast clock is in place before the components are built and stays
    // until they are gone.
    FastClock fast;
    doctest::TestDb mdDb{"reg-md.2db", kDbKindMd};
    int mdRecord = -1;
    sysunit::RecordingDoc doc;
    CSystemUnit unit{nullptr, &doc};
    CRecRegistration reg{&unit, &doc};
    Deck md{CMdDeck::kAddressA, nullptr, &doc, &unit, &mdDb.db, &reg};
    Source<CCdPlayer> cd{CCdPlayer::kAddress, nullptr, &doc, &unit, nullptr};
    Source<CPcCdDrive> pcCd{CPcCdDrive::kAddress, nullptr, &doc, &unit, nullptr, nullptr};
    Source<CAudioFileDeck> files{CAudioFileDeck::kAddress, nullptr, &doc, &unit, nullptr, nullptr};
};

// ---- Track lists -------------------------------------------------------------

TEST(RegTrackList, WordsAreIndexedPastTheRecordedTracksAndTextsPastTheDisc) {
    // With 12 recorded tracks, the entries appended here answer to the track numbers 13, 14 and
    // 15.
    CRegTrackList list(12);
    // The first entry holds the titles of the disc itself. It takes text index 0 and is not
    // counted by GetEntryCount().
    list.AppendEntry("disc pc", "disc dev", 0);
    // Without any words the cursor reads 0xFFFF, whereas GetWord() answers 0 for a track outside
    // the list.
    EXPECT_EQ(list.GetWordAtCursor(CRegTrackList::kColLength), 0xFFFF);
    for (int k = 1; k <= 3; ++k) {
        const int t = 12 + k;
        list.InsertWord(0, t, static_cast<WORD>(k));
        list.InsertWord(1, t, static_cast<WORD>(10 + k));
        list.InsertWord(2, t, static_cast<WORD>(100 * k));
        list.InsertWord(3, t, 256);
        list.AppendEntry("", "dev" + std::to_string(k), 256);
    }
    EXPECT_EQ(list.GetEntryCount(), 3);
    EXPECT_EQ(list.GetWord(2, 12), 0);
    EXPECT_EQ(list.GetWord(2, 13), 100);
    EXPECT_EQ(list.GetWord(1, 15), 13);
    EXPECT_EQ(list.GetWord(2, 16), 0);
    EXPECT_EQ(list.GetWord(2, 0), 0);
    EXPECT_EQ(list.GetTextAt(1, 0), "disc dev");
    // IndexOf(14) is 14 - 12 = 2, the second track's text, because index 0 belongs to the disc.
    EXPECT_EQ(list.GetTextAt(1, list.IndexOf(14)), "dev2");
    // The run's cursor walks the entries and starts over after the last.
    std::vector<int> walked;
    for (int i = 0; i < 4; ++i) {
        walked.push_back(list.GetWordAtCursor(CRegTrackList::kColTrackWord));
        list.AdvanceCursor();
    }
    EXPECT_EQ(walked, (std::vector<int>{11, 12, 13, 11}));
    // The marker carries the track count in its high byte, 12 = 0x0C, over a fixed low byte of
    // 0xAC. A plain track word such as 12 lacks that low byte and is not taken for a marker.
    EXPECT_EQ(CRegTrackList::WholeDiscMarker(12), 0x0CAC);
    EXPECT_TRUE(CRegTrackList::IsWholeDiscMarker(0x0CAC));
    EXPECT_FALSE(CRegTrackList::IsWholeDiscMarker(12));
}

TEST(RegTrackList, RemoveAndMoveCarryTheTextsAndWordsButNotTheFlags) {
    auto make = [] {
        CRegTrackList list(2);
        list.AppendEntry("", "disc", 0);
        for (int k = 1; k <= 3; ++k) {
            for (int c = 0; c < 4; ++c) {
                // Each word names its entry and its column: 32 is entry 3, column 2. A word that
                // ended up in the wrong place shows at once.
                list.InsertWord(c, 2 + k, static_cast<WORD>(10 * k + c));
            }
            list.AppendEntry("pc" + std::to_string(k), "dev" + std::to_string(k),
                             static_cast<WORD>(0x100 + k));
        }
        return list;
    };
    CRegTrackList removed = make();
    // Track 4 is the second entry, as two tracks are recorded. Old track 5 moves up to 4 with its
    // words, its texts and its flag.
    removed.RemoveTrack(4);
    removed.RemoveTrack(2);  // a recorded track: ignored
    removed.RemoveTrack(9);
    EXPECT_EQ(removed.GetEntryCount(), 2);
    EXPECT_EQ(removed.GetWord(0, 4), 30);
    EXPECT_EQ(removed.GetWord(3, 4), 33);
    EXPECT_EQ(removed.GetTextAt(0, 2), "pc3");
    EXPECT_EQ(removed.GetTextAt(1, 2), "dev3");
    EXPECT_EQ(removed.GetFlagAt(2), 0x103);
    // The disc's text and the two remaining tracks.
    EXPECT_EQ(removed.TextCount(), 3);

    CRegTrackList moved = make();
    // The order becomes 3, 1, 2: the last entry goes to the front and the other two move down by
    // one.
    moved.MoveTrack(5, 3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(moved.GetWord(c, 3), 30 + c);
        EXPECT_EQ(moved.GetWord(c, 4), 10 + c);
    }
    EXPECT_EQ(moved.GetTextAt(1, 1), "dev3");
    EXPECT_EQ(moved.GetTextAt(0, 3), "pc2");
    EXPECT_EQ(moved.GetFlagAt(1), 0x101);  // the flags keep their order
    EXPECT_EQ(moved.GetFlagAt(3), 0x103);
}

// ---- The checks --------------------------------------------------------------

TEST(RecRegistration, EachCheckRefusesWithItsCodeInOrder) {
    // The rows follow the order of the checks. Several also set up what a later check would
    // refuse, so the expected code proves which check comes first and not just that the call
    // fails.
    struct Case {
        const char* name;
        std::function<void(Bench&)> set;
        int code;
        int mdDisc = 1;
    } cases[] = {
        {"all clear", [](Bench&) {}, 0},
        {"1 MD is the function",
         [](Bench& b) {
             b.unit.SelectFunction(CSystemUnit::kFunctionMd);
             Access::Status(b.md).playState = CComponent::kStatePlaying;  // 5 would refuse too
         },
         -8028},
        {"2 another MD disc", [](Bench& b) { b.cd.Disc(1).slotState = CComponent::kSlotEmpty; },
         -8044, 2},
        {"3 source not ready", [](Bench& b) { b.cd.Disc(1).ready = 0; }, -8022},
        {"4 source disc not read",
         [](Bench& b) {
             // An unread source disc is reported before the paused deck. An empty slot is reported
             // after it, as the row for the pausing deck shows, so the slot state is looked at in
             // two places.
             b.cd.Disc(1).slotState = CComponent::kSlotUnread;
             Access::Status(b.md).playState = CComponent::kStatePaused;
         },
         -8029},
        {"5 deck plays",
         [](Bench& b) { Access::Status(b.md).playState = CComponent::kStatePlaying; }, -8045},
        {"5 deck pauses",
         [](Bench& b) {
             Access::Status(b.md).playState = CComponent::kStatePaused;
             b.cd.Disc(1).slotState = CComponent::kSlotEmpty;
         },
         -8045},
        {"6 no source disc", [](Bench& b) { b.cd.Disc(1).slotState = CComponent::kSlotEmpty; },
         -8010},
        {"6 source disc changed",
         [](Bench& b) { b.cd.Disc(1).slotState = CComponent::kSlotChanged; }, -8018},
        {"7 pending update accepts at once",
         [](Bench& b) {
             // A pending update skips the remaining checks: the disc change and the disc that
             // cannot be edited would otherwise refuse with -8021 and -8006.
             Access::TocRereadPending(b.md) = 1;
             Access::ChangingTo(b.md, 1);
             Access::Editable(b.md, 1) = 0;
         },
         0},
        {"8 deck changes discs", [](Bench& b) { Access::ChangingTo(b.md, 1); }, -8021},
        {"8 deck reads its TOC", [](Bench& b) { Access::Busy(b.md) = 1; }, -8022},
        {"8 deck in disc change",
         [](Bench& b) { Access::Status(b.md).playState = CComponent::kStateChangingDiscs; }, -8010},
        {"9 target disc changed",
         [](Bench& b) { Access::SlotState(b.md, 1) = CComponent::kSlotChanged; }, -8010},
        {"9 target disc not read",
         [](Bench& b) { Access::SlotState(b.md, 1) = CComponent::kSlotUnread; }, -8029},
        {"10 not recordable", [](Bench& b) { Access::Editable(b.md, 1) = 0; }, -8006},
        {"11 negative capacity",
         [](Bench& b) {
             // A negative capacity is reported ahead of a running dubbing, but a capacity of 0
             // after it, as the next row shows. The two may not be merged into one comparison.
             Access::Recordable(b.md, 1) = -1;
             RecRegistrationTestAccess::SetState(b.reg, 2);
         },
         -8013},
        {"12 dubbing runs",
         [](Bench& b) {
             RecRegistrationTestAccess::SetState(b.reg, 3);
             Access::Recordable(b.md, 1) = 0;
         },
         -8014},
        {"13 no capacity",
         [](Bench& b) {
             Access::Recordable(b.md, 1) = 0;
             RecRegistrationTestAccess::SetState(b.reg, -1);
         },
         -8013},
        {"14 record after the last track", [](Bench& b) { b.reg.BeginRecordAfterLast(); }, -8002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        c.set(b);
        // The rows change the scripted slot states, which the controller sees only after this
        // copy.
        b.cd.Sync();
        const int before = b.reg.GetState();
        EXPECT_EQ(b.Select(b.cd, {1}, 1, c.mdDisc), c.code);
        if (c.code != 0) {
            // A refusal must leave no trace: the state stays as it was and no source is noted.
            EXPECT_EQ(b.reg.GetState(), before);
            EXPECT_EQ(b.reg.GetSourceKind(), 0);
        } else {
            EXPECT_EQ(b.reg.GetState(), 1);
        }
    }
}

// ---- Limits ------------------------------------------------------------------

TEST(RecRegistration, TracksOverTwoHundredFiftyFiveAreRefused) {
    // 250 recorded tracks and 5 more make exactly 255, which is allowed. With 6 the total is 256
    // and nothing is registered, not even the part that would fit.
    for (const auto& [count, code] : {std::pair{5, 0}, std::pair{6, -8012}}) {
        SCOPED_TRACE(count);
        // The capacity is made large enough that the limit on tracks is the one that decides.
        Bench b(250, 30000);
        b.pcCd.Disc(1).lengths.assign(10, 30);
        std::vector<int> tracks;
        for (int t = 1; t <= count; ++t) {
            tracks.push_back(t);
        }
        EXPECT_EQ(b.Select(b.pcCd, tracks), code);
        EXPECT_EQ(b.md.GetTrackCount(0), code == 0 ? 255 : 250);
    }
    Bench whole(252, 30000);
    whole.pcCd.Disc(1).lengths.assign(4, 30);
    EXPECT_EQ(whole.reg.Register(&whole.pcCd, TRUE, 1, 1), -8012);  // 252 + 4 > 255
    whole.pcCd.Disc(1).lengths.assign(3, 30);
    EXPECT_EQ(whole.reg.Register(&whole.pcCd, TRUE, 1, 1), 0);
}

TEST(RecRegistration, NothingToRegisterAndTheCapacity) {
    Bench b(3, 250);
    // Two kinds of nothing have their own codes: no track selected gives -8037, a whole disc
    // without tracks -8024.
    EXPECT_EQ(b.Select(b.cd, {}), -8037);
    b.pcCd.Disc(2).lengths.clear();
    EXPECT_EQ(b.reg.Register(&b.pcCd, TRUE, 2, 1), -8024);
    EXPECT_EQ(b.Select(b.cd, {1, 3}), -8013);  // 100 + 300 > 250
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.Select(b.cd, {1}), 0);
    // The same track may be registered twice. The times add up to 200 of the 250 s, so a third
    // time would need 300 and is refused.
    EXPECT_EQ(b.Select(b.cd, {1}), 0);  // 200 registered
    EXPECT_EQ(b.Select(b.cd, {1}), -8013);
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 200);
    EXPECT_EQ(b.reg.GetList(1)->GetEntryCount(), 2);
    // A whole disc counts its total time against what is left.
    EXPECT_EQ(b.reg.Register(&b.pcCd, TRUE, 1, 1), -8013);  // 180 + 200 > 250
}

TEST(RecRegistration, ADeckThatHasNotToldItsSlotsTakesNoRegistration) {
    Bench b;
    // A slot count of 0 stands for a deck that has not reported yet. There would be no list to
    // register into, so both kinds of registration are refused.
    Access::Current(b.md, 1, 0);
    EXPECT_EQ(b.Select(b.cd, {1}), -8010);
    EXPECT_EQ(b.reg.Register(&b.cd, TRUE, 1, 1), -8010);
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.md.GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
}

TEST(RecRegistration, SynchroProgramStepsStopAfterTheTwentyFifth) {
    Bench b(0, 30000);
    b.cd.Disc(1).lengths.assign(40, 10);
    std::vector<int> first;
    for (int t = 1; t <= 23; ++t) {
        first.push_back(t);
    }
    ASSERT_EQ(b.Select(b.cd, first), 0);
    b.doc.hints.clear();
    // Two of the four tracks still fit, 23 + 2 = 25. The call then counts as a success, and -8016
    // reaches the user as a hint only.
    EXPECT_EQ(b.Select(b.cd, {24, 25, 26, 27}), 0);
    EXPECT_EQ(b.reg.GetList(1)->GetStepCount(), 25);
    EXPECT_EQ(b.reg.GetList(1)->GetEntryCount(), 25);
    EXPECT_TRUE(b.HasHint(20, hint::kError, -8016));
    // With all 25 steps used nothing can be added, so the same code now comes back as the result.
    // Even a whole disc, which needs a single step, is refused.
    EXPECT_EQ(b.Select(b.cd, {30}), -8016);
    EXPECT_EQ(b.reg.GetList(1)->GetEntryCount(), 25);
    b.cd.Disc(2).lengths = {10};
    EXPECT_EQ(b.reg.Register(&b.cd, TRUE, 2, 1), -8016);
}

// ---- Whole discs -------------------------------------------------------------

TEST(RecRegistration, AWholeCdIsOneStepWithTheMarkerOnEveryEntry) {
    Bench b(2, 3000);
    // The disc number 0 stands for the current disc on both sides. The list still stores the real
    // source disc, 1.
    ASSERT_EQ(b.reg.Register(&b.cd, TRUE, 0, 0), 0);
    const CRegTrackList* list = b.reg.GetList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(b.reg.GetMode(), CRecRegistration::kModeCdSynchro);
    EXPECT_EQ(list->GetOffset(), 2);
    EXPECT_EQ(list->GetEntryCount(), 4);
    EXPECT_EQ(list->GetStepCount(), 1);
    EXPECT_NE(list->IsWholeDisc(), 0);
    for (int t = 3; t <= 6; ++t) {
        // The high byte is the track count of the CD, 4. The entry does not hold its own source
        // track number.
        EXPECT_EQ(list->GetWord(CRegTrackList::kColTrackWord, t), 0x04AC) << t;
        EXPECT_EQ(list->GetWord(CRegTrackList::kColSourceDisc, t), 1) << t;
        EXPECT_EQ(b.reg.GetTrackFlags(t, 1), 256) << t;
    }
    // The source track number lives in the titles looked up at registration.
    EXPECT_EQ(b.TrackText(1, 5), "dev1.3");
    EXPECT_EQ(b.TrackText(0, 5), "");
    EXPECT_EQ(b.reg.GetTrackTime(1, 6), 400);
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 1000);  // the disc's total, once
    EXPECT_EQ(b.reg.GetPendingCount(1), 4);
    // Registered tracks count as tracks of the deck: 2 recorded and 4 registered.
    EXPECT_EQ(b.md.GetTrackCount(0), 6);
}

TEST(RecRegistration, AWholePcDiscRegistersEachTrack) {
    Bench b(0, 3000);
    ASSERT_EQ(b.reg.Register(&b.pcCd, TRUE, 1, 1), 0);
    const CRegTrackList* list = b.reg.GetList(1);
    EXPECT_EQ(b.reg.GetMode(), CRecRegistration::kModePc);
    // The PC drive has no step for a whole disc. Its three tracks take one step each, and their
    // words hold plain track numbers instead of the marker.
    EXPECT_EQ(list->GetStepCount(), 3);
    EXPECT_EQ(list->IsWholeDisc(), 0);
    EXPECT_EQ(list->GetWord(CRegTrackList::kColTrackWord, 3), 3);
    EXPECT_EQ(b.TrackText(1, 2), "pc1.2");
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 180);
}

TEST(RecRegistration, ABlankUntitledMdTakesTheSourceDiscsName) {
    struct Case {
        const char* name;
        bool cd;
        std::string devTitle, pcTitle;
        // The device title of the list after registering. In the last row it stays empty because a
        // PC title alone already makes the MD a titled one.
        std::string registered;
    } cases[] = {
        {"CD onto an untitled MD", true, "", "", "DevDisc"},
        {"PC CD onto an untitled MD", false, "", "", "PcDisc"},
        {"CD onto an MD with a title", true, "Own", "", "Own"},
        {"PC CD onto an MD with a PC title", false, "", "Own", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(0, 3000);
        b.mdDb.db.SetDiscTitles(b.mdRecord, c.devTitle, c.pcTitle);
        // The cast gives both branches the common type CComponent. Without it the two unrelated
        // source classes could not meet in one conditional expression.
        CComponent& source = c.cd ? static_cast<CComponent&>(b.cd) : b.pcCd;
        ASSERT_EQ(b.reg.Register(&source, TRUE, 1, 1), 0);
        std::string title;
        b.reg.GetText(1, title, 1);
        EXPECT_EQ(title, c.registered);
    }
}

TEST(RecRegistration, AOneSlotChangersWholeDiscAllowsNothingFurther) {
    Bench b;
    b.cd.slots = 1;
    // With a one-slot changer a whole disc closes the registration: adding, removing and moving
    // are all refused with -8017 and the four entries stay.
    ASSERT_EQ(b.reg.Register(&b.cd, TRUE, 1, 1), 0);
    EXPECT_EQ(b.Select(b.cd, {1}), -8017);
    EXPECT_EQ(b.reg.Register(&b.cd, TRUE, 1, 1), -8017);
    EXPECT_EQ(b.reg.RemoveTracks(4, 1), -8017);
    EXPECT_EQ(b.reg.MoveRegisteredTrack(4, 5, 1), -8017);
    EXPECT_EQ(b.reg.GetList(1)->GetEntryCount(), 4);

    Bench single;
    single.cd.slots = 1;
    ASSERT_EQ(single.Select(single.cd, {2}), 0);
    // The other way round is refused as well, with a code of its own: a whole disc cannot follow
    // single tracks on such a changer.
    EXPECT_EQ(single.reg.Register(&single.cd, TRUE, 1, 1), -8047);
}

// ---- Sources -----------------------------------------------------------------

TEST(RecRegistration, TheLatestSourceGivesKindAndModeAndTheFileDeckItsAlbum) {
    Bench b(0, 30000);
    ASSERT_EQ(b.Select(b.cd, {1}), 0);
    EXPECT_EQ(b.reg.GetSourceComponent(), &b.cd);
    ASSERT_EQ(b.Select(b.pcCd, {2}), 0);
    EXPECT_EQ(b.reg.GetSourceKind(), CDevice::kKindPcCdDrive);
    EXPECT_EQ(b.reg.GetMode(), CRecRegistration::kModePc);
    // A refused call leaves the source as it was. The music files are
    // asked about slot 2, whatever album is named.
    b.files.Disc(2).ready = 0;
    EXPECT_EQ(b.Select(b.files, {1}), -8022);
    EXPECT_EQ(b.reg.GetSourceComponent(), &b.pcCd);
    b.files.Disc(2).ready = 1;
    // The music files keep their album number, even 0, as the source disc.
    b.files.Disc(1).selected = {2};
    // The scripted source treats album 0 as disc 1, so track 2 of 20 s is found. The list keeps
    // the 0 that was passed and does not replace it as it does for a CD.
    ASSERT_EQ(b.reg.Register(&b.files, FALSE, 0, 1), 0);
    EXPECT_EQ(b.reg.GetSourceComponent(), &b.files);
    const CRegTrackList* list = b.reg.GetList(1);
    EXPECT_EQ(list->GetWord(CRegTrackList::kColSourceDisc, 1), 1);
    EXPECT_EQ(list->GetWord(CRegTrackList::kColSourceDisc, 3), 0);
    EXPECT_EQ(list->GetWord(CRegTrackList::kColLength, 3), 20);
    EXPECT_EQ(b.TrackText(1, 1), "dev1.1");  // a CD gives its device title
    EXPECT_EQ(b.TrackText(1, 2), "pc1.2");
    // One track from each source: CD track 1, PC track 2 and file 2.
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 100 + 60 + 20);
}

// ---- Removing and moving -----------------------------------------------------

TEST(RecRegistration, RemoveAndMoveKeepTextsAndTimesTogether) {
    Bench b(2, 3000);
    ASSERT_EQ(b.Select(b.pcCd, {1, 2, 3}), 0);
    ASSERT_EQ(b.reg.SetTrackText(0, 5, "mine", 1), 0);
    b.doc.hints.clear();
    EXPECT_EQ(b.reg.RemoveTracks(2, 1), -8015);  // a recorded track
    // Track 5 moves up to 4 and must bring its typed title, its looked-up title and its 70 s
    // along. What remains is 50 + 70 = 120 s.
    EXPECT_EQ(b.reg.RemoveTracks(4, 1), 0);
    EXPECT_EQ(b.md.GetTrackCount(0), 4);
    EXPECT_EQ(b.TrackText(1, 4), "pc1.3");
    EXPECT_EQ(b.TrackText(0, 4), "mine");
    EXPECT_EQ(b.reg.GetTrackTime(1, 4), 70);
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 120);
    EXPECT_EQ(b.reg.GetPendingCount(1), 2);
    EXPECT_TRUE(b.HasHint(3, hint::kDeckTimes, b.md.GetTime(1, 2)));
    EXPECT_TRUE(b.HasHint(3, hint::kDiscListChanged, 0));

    // Marks the place and not the track: after the move track 3 has other texts and another time,
    // but still these flags.
    b.reg.SetTrackFlags(3, 0x0900, 1);
    b.doc.hints.clear();
    EXPECT_EQ(b.reg.MoveRegisteredTrack(4, 3, 1), 0);
    EXPECT_EQ(b.TrackText(1, 3), "pc1.3");
    EXPECT_EQ(b.TrackText(0, 3), "mine");
    EXPECT_EQ(b.reg.GetTrackTime(1, 3), 70);
    EXPECT_EQ(b.reg.GetTrackFlags(3, 1), 0x0900);  // flags stay in place
    EXPECT_TRUE(b.HasHint(3, hint::kTrackCount, 4));
    EXPECT_EQ(b.reg.MoveRegisteredTrack(2, 3, 1), -8015);
    // A move onto the same place is accepted and does nothing, while a move from a recorded track
    // is refused.
    EXPECT_EQ(b.reg.MoveRegisteredTrack(3, 3, 1), 0);

    // The last registered track takes the registration with it.
    b.doc.hints.clear();
    EXPECT_EQ(b.reg.RemoveTracks(4, 1), 0);
    // This code does not mean that the removal failed. It tells the caller that the last entry is
    // gone and the registration with it, so the list may no longer be used.
    EXPECT_EQ(b.reg.RemoveTracks(3, 1), -8020);
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.reg.GetList(1), nullptr);
    EXPECT_TRUE(b.HasHint(20, hint::kRegistrationEnded, 1));
    EXPECT_EQ(b.md.GetTrackCount(0), 2);
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 0);
}

TEST(RecRegistration, TheDecksMoveAndEraseGoToTheRegistration) {
    Bench b(2, 3000);
    ASSERT_EQ(b.Select(b.pcCd, {1, 2, 3}), 0);
    // While a registration exists the deck passes its own edits on to the controller. The order is
    // now source track 3, 1, 2, so erasing track 4 takes out source track 1.
    EXPECT_EQ(b.md.MoveTrack(5, 3), 0);
    EXPECT_EQ(b.TrackText(1, 3), "pc1.3");
    EXPECT_EQ(b.md.EraseTrack(2, 0), -8015);  // a recorded track waits for the registration
    EXPECT_EQ(b.md.EraseTrack(4, 0), 0);
    EXPECT_EQ(b.md.GetTrackCount(0), 4);
    EXPECT_EQ(b.TrackText(1, 4), "pc1.2");
    EXPECT_EQ(b.md.EraseTrack(0, 0), 0);  // every registered track, and the registration
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.md.GetTrackCount(0), 2);
}

TEST(RecRegistration, TheDeckAsksForItsRegisteredSlotsAndStopsTheChangerBeforeAnEdit) {
    Bench b(1, 3000, 3);
    // Starts at a value that is no valid mask, so a call that writes nothing does not pass for an
    // empty mask.
    int mask = -1;
    b.md.GetRegisteredSlotMask(mask);
    EXPECT_EQ(mask, 0);
    ASSERT_EQ(b.Select(b.pcCd, {1}), 0);
    b.md.GetRegisteredSlotMask(mask);
    // Slot 1 is bit 0. The other two slots have lists but no registered tracks, so their bits stay
    // clear.
    EXPECT_EQ(mask, 1);
    b.md.PrepareForEdit();
    EXPECT_EQ(b.cd.stops, 0);
    // Only once the synchronised start has been seen does an edit have to stop the changer. The
    // flag is cleared with it, so the next edit does not stop it again.
    Access::SynchroSeen(b.md) = 1;
    b.md.PrepareForEdit();
    EXPECT_EQ(b.cd.stops, 1);
    EXPECT_EQ(b.md.IsSynchroSeen(), 0);
}

TEST(RecRegistration, RemovingEveryTrackEndsTheRegistrationAsSuccess) {
    Bench b(2, 3000, 2);
    ASSERT_EQ(b.Select(b.pcCd, {1, 3}), 0);
    // Track 0 means all of them. This way of ending returns 0, unlike removing the last track by
    // its number, which returns -8020.
    EXPECT_EQ(b.reg.RemoveTracks(0, 1), 0);
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.md.GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
    RecRegistrationTestAccess::SetState(b.reg, 0);
    ASSERT_EQ(b.Select(b.pcCd, {1}), 0);
    // Once the run has begun to prepare, the list may not change under it, so removing and moving
    // are refused.
    RecRegistrationTestAccess::SetState(b.reg, 2);
    EXPECT_EQ(b.reg.RemoveTracks(3, 1), -8014);
    EXPECT_EQ(b.reg.MoveRegisteredTrack(3, 4, 1), -8014);
}

// ---- Titles ------------------------------------------------------------------

TEST(RecRegistration, TitlesOfTheListsAndTheirDeviceTextRule) {
    Bench b(1, 3000);
    // Without a registration the call leaves the string alone, so the caller keeps whatever it
    // held before.
    std::string out = "untouched";
    b.reg.GetText(0, out, 1);
    EXPECT_EQ(out, "untouched");  // no registration
    ASSERT_EQ(b.Select(b.pcCd, {1}), 0);
    b.reg.GetText(1, out, 1);
    EXPECT_EQ(out, "MdDev");
    b.reg.GetText(0, out, 0);
    EXPECT_EQ(out, "MdPc");
    // The device column takes no double-byte text. The refused title leaves the old one in place,
    // while the PC column accepts the same text.
    EXPECT_EQ(b.reg.SetText(1, "A" + kKana, 1), -8009);
    b.reg.GetText(1, out, 1);
    EXPECT_EQ(out, "MdDev");
    EXPECT_EQ(b.reg.SetText(0, "A" + kKana, 1), 0);
    b.reg.GetText(0, out, 1);
    EXPECT_EQ(out, "A" + kKana);
    EXPECT_EQ(b.reg.SetTrackText(1, 2, "T" + kKana, 1), -8009);
    EXPECT_EQ(b.reg.SetTrackText(1, 2, "Typed", 1), 0);
    // A track past the end is answered with 0 although nothing is stored, so the result does not
    // tell whether the track exists.
    EXPECT_EQ(b.reg.SetTrackText(1, 9, "Beyond", 1), 0);
    EXPECT_EQ(b.TrackText(1, 9), "");
    // The deck answers for its registered track from the list.
    std::string title;
    b.md.GetTrackTitle(CComponent::kTitleA, 2, title, 0);
    EXPECT_EQ(title, "Typed");
    // Track 1 is recorded and its title comes from the disc's record. Track 2 is registered and is
    // answered from the list.
    b.md.GetTrackTitle(CComponent::kTitleA, 1, title, 0);
    EXPECT_EQ(title, "t1");
    b.md.GetDiscTitle(CComponent::kTitleB, title, 0);
    EXPECT_EQ(title, "A" + kKana);
    // The deck's rename goes into the list during a registration, so the deck and the controller
    // give the same title.
    EXPECT_EQ(b.md.SetDiscTitle(CComponent::kTitleA, "Named", 0), 0);
    b.reg.GetText(1, out, 1);
    EXPECT_EQ(out, "Named");
    EXPECT_EQ(b.md.GetTrackLength(0, 2), 50);
    int mode = -1;
    EXPECT_EQ(b.reg.GetTrackTimeAndMode(1, 2, &mode), 50);
    EXPECT_EQ(mode, b.md.GetRecordMode());
}

TEST(RecRegistration, FindNextSlotWalksTheDecksSlots) {
    Bench one(1, 3000, 1);
    ASSERT_EQ(one.Select(one.pcCd, {1}), 0);
    // The search starts after the given slot. It gives the slot's number when tracks are
    // registered there, 0 when none is found and -1 when the given slot was already the last.
    EXPECT_EQ(one.reg.FindNextSlot(0), 1);
    EXPECT_EQ(one.reg.FindNextSlot(1), -1);
    ASSERT_EQ(one.reg.RemoveTracks(0, 1), 0);
    EXPECT_EQ(one.reg.FindNextSlot(0), 0);

    Bench changer(1, 3000, 3);
    ASSERT_EQ(changer.Select(changer.pcCd, {1}), 0);
    EXPECT_EQ(changer.reg.FindNextSlot(1), 0);
    EXPECT_EQ(changer.reg.FindNextSlot(2), 0);
    EXPECT_EQ(changer.reg.FindNextSlot(3), -1);
}

// ---- Record after the last track and the end -------------------------------------

TEST(RecRegistration, PrepareRecordingChecksThenKeepsTheTitleByItsCharacters) {
    // Each row has to fail without keeping the title, or a later recording would take a title
    // typed for an attempt that did not start.
    struct Case {
        const char* name;
        std::function<void(Bench&)> set;
        int disc;
        int code;
    } cases[] = {
        {"MD function", [](Bench& b) { b.unit.SelectFunction(CSystemUnit::kFunctionMd); }, 1,
         -8028},
        {"disc 0 is not the loaded one", [](Bench&) {}, 0, -8044},
        {"no disc", [](Bench& b) { Access::SlotState(b.md, 1) = CComponent::kSlotEmpty; }, 1,
         -8010},
        {"not recordable", [](Bench& b) { Access::Editable(b.md, 1) = 0; }, 1, -8006},
        {"a registration", [](Bench& b) { b.Select(b.pcCd, {1}); }, 1, -8002},
        {"full", [](Bench& b) { Access::Recordable(b.md, 1) = 0; }, 1, -8013},
        {"deck refuses standby", [](Bench& b) { b.md.recordResult = -3; }, 1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        // Disc 0 is refused here, although Register() takes it for the current disc. The row for
        // the deck's refusal shows that its own code, -3, is passed on unchanged.
        c.set(b);
        EXPECT_EQ(b.reg.PrepareRecording(c.disc, "Title"), c.code);
        EXPECT_EQ(b.reg.GetAfterLastTitle(0), "");
        EXPECT_EQ(b.reg.GetAfterLastTitle(1), "");
    }
    Bench full(255);
    EXPECT_EQ(full.reg.PrepareRecording(1, "x"), -8012);

    // The characters of the title choose its column: plain text goes to the device title, text
    // with a double-byte character to the PC title. The other column stays empty.
    for (const auto& [title, which] :
         {std::pair{std::string("Plain"), 1}, std::pair{"Kana " + kKana, 0}}) {
        Bench b;
        Access::CurrentTrack(b.md) = 2;
        const auto before = clk::Now();
        EXPECT_EQ(b.reg.PrepareRecording(1, title), 0);
        EXPECT_EQ(b.md.stops, 1);  // stopped on a track: stopped again, at no track
        EXPECT_EQ(b.md.GetCurrentTrack(), 0);
        // The settling time is measured on the same scaled clock the controller sleeps by, so the
        // full wait is checked while hardly any real time passes.
        EXPECT_GE(clk::Now() - before, CRecRegistration::kPrepareSettleMs);
        EXPECT_EQ(b.md.records, 1);
        EXPECT_EQ(b.reg.GetAfterLastTitle(which), title);
        EXPECT_EQ(b.reg.GetAfterLastTitle(1 - which), "");
        EXPECT_EQ(b.reg.GetState(), 0);  // until the deck reports record standby
    }
}

TEST(RecRegistration, RecordAfterLastAnswersWithItsTitlesEverywhere) {
    Bench b;
    ASSERT_EQ(b.reg.PrepareRecording(1, "Plain"), 0);
    b.doc.hints.clear();
    // Called directly in place of the deck's report of record standby, which would otherwise start
    // this state.
    b.reg.BeginRecordAfterLast();
    EXPECT_EQ(b.reg.GetState(), -2);
    // One past the three recorded tracks.
    EXPECT_EQ(b.reg.GetFirstNewTrack(), 4);
    EXPECT_EQ(b.reg.GetAfterLastCount(), 1);
    EXPECT_EQ(b.reg.GetRecordAfterLastFlags(), 0x100);
    EXPECT_EQ(sysunit::Hints(b.doc.hints), (std::vector<std::vector<int>>{{20, 15, 1}}));
    RecRegistrationTestAccess::SetState(b.reg, -1);
    std::string out;
    b.reg.GetText(1, out, 4);
    EXPECT_EQ(out, "Plain");
    // There is a single new track, so the track and disc numbers are ignored, even 99 and 0.
    // Titles, flags and the count of 1 are shared by all slots.
    b.reg.GetTrackText(1, 99, out, 0);
    EXPECT_EQ(out, "Plain");
    // "Plain" went to the device column, so the PC column is empty.
    b.reg.GetTrackText(0, 1, out, 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(b.reg.SetText(1, "Other", 3), 0);
    b.reg.GetTrackText(1, 7, out, 1);
    EXPECT_EQ(out, "Other");
    EXPECT_EQ(b.reg.GetSlotTrackCount(5), 1);
    EXPECT_EQ(b.reg.GetTrackTime(1, 4), 0);
    b.reg.SetTrackFlags(4, 0x200, 1);
    EXPECT_EQ(b.reg.GetTrackFlags(9, 3), 0x200);
}

TEST(RecRegistration, EndRegistrationClearsEverythingAndTellsTheViews) {
    Bench b(1, 3000, 2);
    ASSERT_EQ(b.Select(b.cd, {1, 2}), 0);
    EXPECT_EQ(b.reg.GetState(), 1);
    EXPECT_EQ(b.md.GetTimeDisplayMode(), CMdDeck::kTimesRegistration);
    // The lists are made for all the deck's slots at once, also for those without a registered
    // track.
    ASSERT_NE(b.reg.GetList(2), nullptr);  // one list per deck slot
    EXPECT_EQ(b.reg.GetList(3), nullptr);
    b.doc.hints.clear();
    EXPECT_EQ(b.reg.EndRegistration(), 0);
    EXPECT_EQ(b.reg.GetState(), 0);
    EXPECT_EQ(b.reg.GetMode(), 0);
    EXPECT_EQ(b.reg.GetSourceKind(), 0);
    EXPECT_EQ(b.reg.GetList(1), nullptr);
    EXPECT_EQ(b.reg.GetPendingCount(1), 0);
    EXPECT_EQ(b.md.GetRegisteredSeconds(1), 0);
    EXPECT_EQ(b.md.GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
    EXPECT_EQ(b.md.GetTrackCount(0), 1);
    // In the registered state nothing runs yet, so ending it leaves the deck alone. After the
    // state is set to 2 below, the same call stops it once.
    EXPECT_EQ(b.md.stops, 0);
    // Compares the whole list of hints, so a second or repeated message to the views would fail as
    // well.
    EXPECT_EQ(sysunit::Hints(b.doc.hints), (std::vector<std::vector<int>>{{20, 25, 1}}));

    // While the run prepares, the deck is stopped as well.
    ASSERT_EQ(b.Select(b.cd, {1}), 0);
    RecRegistrationTestAccess::SetState(b.reg, 2);
    EXPECT_EQ(b.reg.EndRegistration(), 0);
    EXPECT_EQ(b.md.stops, 1);
    EXPECT_EQ(b.reg.GetState(), 0);
}

TEST(RecRegistration, RegisteringTellsTheViewsTheDecksTimes) {
    Bench b(1, 3000);
    ASSERT_EQ(b.Select(b.pcCd, {1, 2}), 0);
    int total = 0;
    int first = 0;
    int second = 0;
    b.md.GetTimes(total, first, second, 0);
    // The two times differ by what is registered, 50 + 60 s.
    EXPECT_EQ(second - first, 110);
    ASSERT_FALSE(b.doc.hints.empty());
    // The times have to be the last hint, since they are right only after the new tracks have been
    // counted.
    const CUpdateHint& last = b.doc.hints.back();
    EXPECT_EQ(last.target, 3);
    EXPECT_EQ(last.code, hint::kDeckTimes);
    EXPECT_EQ(last.value, total);
    EXPECT_EQ(last.extra[0], first);
    EXPECT_EQ(last.extra[1], second);
    // Registering from the PC drive leaves this flag on, and it stays so until it is cleared by
    // hand.
    EXPECT_EQ(b.reg.IsModeFlagOn(), TRUE);
    b.reg.SetModeFlag(FALSE);
    EXPECT_EQ(b.reg.IsModeFlagOn(), FALSE);
}

}  // namespace
