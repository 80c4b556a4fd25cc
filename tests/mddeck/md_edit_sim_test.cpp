// The MD edits end to end: the deck component over the real link driver
// against the simulated deck, with an MD database in the test's folder. Each
// edit's requests, the deck's disc afterwards, the record (titles moving
// with their tracks), the undo record and the undo; the deck's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "link/link_ui.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/doc/md_deck_access.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using Bytes = std::vector<BYTE>;
using Lengths = std::vector<std::uint32_t>;
using Titles = std::vector<std::string>;

// The value that test scenarios put in byte 4 of the deck's status to have it stand paused.
constexpr BYTE kPaused = CComponent::kStatePaused;

// Deck A of a QX-A230 with one disc of four titled tracks, standing paused
// on `track` at `position` seconds.
sim::Scenario FourTracks(int track = 0, std::uint32_t position = 0, BYTE protection = 0) {
    // The sound lengths come out as 100, 200, 300 and 400 s, the same values as kBefore, and the
    // titles match kTitles. No two lengths are equal, so a track can be told by its length after a
    // move. Change these together with the two constants, or every comparison with the starting
    // state breaks.
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.titleA = "Disc";
    d.recordableS = 600;
    d.protection = protection;
    const char* titles[] = {"One", "Two", "Three", "Four"};
    for (int i = 0; i < 4; ++i) {
        d.tracks.push_back({static_cast<std::uint32_t>(100 * (i + 1)), 0, titles[i], {}});
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    // With track 0 the deck keeps the status of the built-in scenario and `position` is ignored.
    // The edits that work from a standing point (divide, A-B erase) need a track here.
    if (track != 0) {
        s.mdA.status[2] = static_cast<std::uint8_t>(track);
        s.mdA.status[4] = kPaused;
        s.mdA.positionS = position;
    }
    return s;
}

// A request frame of deck A as it goes out on the line.
Bytes Req(Bytes opAndArgs) {
    // The first byte counts what follows it: the three header bytes plus the opcode and its
    // arguments. Req({0x35}) is therefore 04 00 60 B0 35, and the opcode sits at index 4, where
    // the test of the late TOC picks it up.
    Bytes frame{static_cast<BYTE>(opAndArgs.size() + 3), 0x00, 0x60, 0xB0};
    frame.insert(frame.end(), opAndArgs.begin(), opAndArgs.end());
    return frame;
}

// An erase-map request: the first track, the half, its first byte, the last flag.
Bytes MapReq(BYTE first, BYTE part, BYTE byte0, BYTE last) {
    // The map half is 16 bytes long: the opcode, `first`, `part` and those 16 bytes make up the 19
    // that the resize fills with zeros, and the last flag is byte 20. Only the first byte of the
    // half can be set here, which is enough for the tracks these tests erase.
    Bytes op{0xCF, first, part, byte0};
    op.resize(19, 0);
    op.push_back(last);
    return Req(op);
}

// The position (cluster, sector, group) of the first sound group at or after
// `seconds`, as the deck counts it.
std::array<int, 3> PointAt(int seconds) {
    // A sound group lasts 11.61 ms, counted here as 1161 of 100000 parts of a second; adding 1160
    // rounds up. A cluster holds 176 groups, and 11 groups fill two sectors, so the sector comes
    // out even. For 50 s that is group 4307: cluster 24, 83 groups left, hence sector 14 and group
    // 6.
    const int groups = (seconds * 100000 + 1160) / 1161;
    return {groups / 176, groups % 176 / 11 * 2, groups % 176 % 11};
}

// The program's side of the link and the simulated deck in one object. The deck component works on
// a real database and a recording document, and the messages of the main window drive it as in the
// program. Tests compare three views: the simulator's disc, the component's record and the log of
// requests.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario, double speed = 10.0)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        // Window and classes are set before the first exchange. Messages that arrive before both
        // `unit` and `md` exist are noted but not passed on, see OnMessage.
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        // The system unit has to be built and initialised before the deck component, whose
        // constructor takes a pointer to it.
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        md = std::make_unique<CMdDeck>(CMdDeck::kAddressA, &driver, &doc, unit.get(), &db.db,
                                       nullptr);
        EXPECT_EQ(md->Init(), 0);
        // Lets the messages that the start-up caused run out, so that the hints cleared next are
        // those of the loading and a test sees only what its own edit announces.
        msg::PumpFor(200);
        doc.hints.clear();
    }
    ~Rig() {
        // A test's handler captures its own locals, gone by now.
        onMessage = nullptr;
        // The deck goes before the unit, whose pointer it was given, and both go before the driver
        // is closed.
        md.reset();
        unit.reset();
        driver.Close();
    }
    // The requests went out in this order, from `from` on.
    void ExpectSent(const std::vector<Bytes>& frames, std::size_t from) {
        // Waits for each frame in turn. Other frames may lie between two expected ones, so a case
        // need list only the requests that matter to it.
        std::size_t at = from;
        for (const Bytes& f : frames) {
            const long found =
                realwait::WaitLogged(simulator.Log(), sim::FromProgram(f), 20000, at);
            // A fatal assertion leaves only this helper, not the calling test, which goes on with
            // its own checks.
            ASSERT_GE(found, 0) << "missing " << ::testing::PrintToString(f);
            // The next search begins behind the frame just found: a swapped order fails, and two
            // equal frames need two entries in the log.
            at = static_cast<std::size_t>(found) + 1;
        }
    }
    // Counts without waiting, so it suits requests that are already out or must not go out. An
    // empty prefix asks whether anything at all was sent.
    std::size_t Sent(const Bytes& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    // A place in the log. Taken just before an edit and passed on as `from`, it keeps the requests
    // of the loading out of the count.
    std::size_t Mark() { return simulator.Log().Size(); }
    // Reads the simulator's own disc and not the component, so that an edit the program only
    // believes in shows up as a difference.
    Lengths DeckLengths() {
        Lengths out;
        const sim::Scenario state = simulator.GetState();
        for (const sim::MdTrack& t : state.mdA.discs.at(0).tracks) {
            out.push_back(t.seconds);
        }
        return out;
    }
    // The TOC of the deck's disc as the deck reports it (0x71).
    Bytes DeckToc() {
        const sim::Scenario state = simulator.GetState();
        const sim::MdDisc& d = state.mdA.discs.at(0);
        std::uint32_t total = 0;
        for (const sim::MdTrack& t : d.tracks) {
            total += t.seconds;
        }
        // The playing time is split into hours, minutes and seconds: after track 3 is erased, 100
        // + 200 + 400 = 700 s goes out as 0, 11, 40. A disc without tracks reports 0 as its first
        // track as well as its last.
        return {0x00,
                0x01,
                0x01,
                static_cast<BYTE>(d.tracks.empty() ? 0 : 1),
                static_cast<BYTE>(d.tracks.size()),
                static_cast<BYTE>(total / 3600),
                static_cast<BYTE>(total / 60 % 60),
                static_cast<BYTE>(total % 60),
                d.tocByte8,
                d.protection,
                0,
                0,
                0};
    }
    // Asks the component by track number, from 1 to its own track count. The string is new for
    // each track, so a title that is not delivered shows as empty and not as the one before it.
    Titles RecordTitles() {
        Titles out;
        for (int t = 1; t <= md->GetTrackCount(0); ++t) {
            std::string title;
            md->GetTrackTitle(CComponent::kTitleA, t, title, 0);
            out.push_back(title);
        }
        return out;
    }
    // The key the disc's record holds, by which the disc is found again.
    DiscKey StoredKey(int record) {
        DiscKey key;
        EXPECT_EQ(db.db.GetDiscKey(record, &key), 0);
        return key;
    }
    Lengths RecordLengths() {
        Lengths out;
        for (int t = 1; t <= md->GetTrackCount(0); ++t) {
            out.push_back(static_cast<std::uint32_t>(md->GetTrackLength(0, t)));
        }
        return out;
    }
    // Compares target, code and value but not the hint's extra fields; a test that needs those
    // walks through the hints itself.
    bool HasHint(int target, int code, int value) {
        for (const CUpdateHint& h : doc.hints) {
            if (h.target == target && h.code == code && h.value == value) {
                return true;
            }
        }
        return false;
    }

    // The database, the document and the window are declared before `unit` and `md`, which hold
    // pointers or handles to them, so they also outlive both when the members are destroyed.
    doctest::TestDb db{"md-edit.2db", kDbKindMd};
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CMdDeck> md;
    // Runs on every message the main window gets, before the deck's reports.
    std::function<void()> onMessage;
    // The notifications the main window got (wParam, lParam), oldest first.
    std::vector<std::pair<WPARAM, LPARAM>> notes;

private:
    // The order matters: first the note, then the test's hook, then the unit and the deck. The
    // hook can thus look up the newest note and fetch a report's data before the deck deals with
    // it. Messages other than WM_USER reach only the hook.
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (m == WM_USER) {
            notes.emplace_back(w, l);
        }
        if (onMessage) {
            onMessage();
        }
        // Notifications can arrive while the constructor is still building the two objects; those
        // are recorded but not handled.
        if (m == WM_USER && unit && md) {
            unit->OnNotify(w, l);
            md->OnNotify(w, l);
        }
        return 0;
    }
};

// The state that FourTracks sets up and that an undo has to bring back.
const Lengths kBefore{100, 200, 300, 400};
const Titles kTitles{"One", "Two", "Three", "Four"};

// ---- Every edit, and its undo ------------------------------------------------

// Every edit from its deck's state: what it sends, the deck's lengths, the
// record's titles and lengths and the undo record after it.
struct EditCase {
    const char* name;
    // Track and position are handed to FourTracks; track 0 is for edits that do not depend on
    // where the deck stands.
    int track;
    std::uint32_t position;
    // Makes the whole edit, rehearsal included, and returns the result of its last step.
    std::function<int(CMdDeck&)> edit;
    std::vector<Bytes> frames;  // the last one confirms the edit
    // What the simulated deck holds afterwards. `lengths` is the same as the program's record has
    // it; they are kept apart so that a failure tells which side went wrong.
    Lengths deck;
    Titles titles;
    Lengths lengths;
    // In the order operation, first, second, firstLength, secondLength. The operation is also what
    // HasUndo returns while the edit can be undone.
    MdUndoRecord undo;
};

// Marks the tracks in their words only. The map for EraseSelected is built separately, so a case
// can let the two disagree.
void Select(CMdDeck& md, std::initializer_list<int> tracks) {
    for (int t : tracks) {
        md.SetTrackWord(t, CComponent::kTrackSelected, 0);
    }
}

std::vector<EditCase> EditCases() {
    // Static, so that the lambdas below can use the points without capturing them and the points
    // live on after the table is returned. 80 s is cluster 39, sector 4, group 5; 250 s is cluster
    // 122, sector 10, group 7.
    static const auto eightySeconds = PointAt(80);
    static const auto twoFifty = PointAt(250);
    return {
        {"divide at the rehearsed point",
         2,
         50,
         [](CMdDeck& md) {
             // The rehearsal returns the point where the deck stands, 50 s into track 2, and
             // Divide cuts the 200 s there into 50 and 150. The second part becomes track 3
             // without a title, so "Three" and "Four" must move on by one.
             DividePoint point;
             EXPECT_EQ(md.BeginDivide(point), 0);
             const auto at = PointAt(50);
             EXPECT_EQ(point.v, (std::array<int, 3>{at[0], at[1], at[2]}));
             return md.Divide();
         },
         {Req({0x32, 0, 0, 0}), Req({0x33, 0, 0, 0})},
         {100, 50, 150, 300, 400},
         {"One", "Two", "", "Three", "Four"},
         {100, 50, 150, 300, 400},
         {4, 2, 3, 0, 0}},
        {"divide at a moved point",
         2,
         50,
         [](CMdDeck& md) {
             DividePoint point;
             EXPECT_EQ(md.BeginDivide(point), 0);
             // Moves the point from 50 s to 80 s between rehearsal and confirmation, which puts
             // the 0x46 request between 0x32 and 0x33. Track 2 then splits into 80 and 120 s.
             EXPECT_EQ(md.SetDividePoint(eightySeconds[0], eightySeconds[1], eightySeconds[2]), 0);
             return md.Divide();
         },
         {Req({0x32, 0, 0, 0}),
          Req({0x46, 0, static_cast<BYTE>(eightySeconds[0]), static_cast<BYTE>(eightySeconds[1]),
               static_cast<BYTE>(eightySeconds[2])}),
          Req({0x33, 0, 0, 0})},
         {100, 80, 120, 300, 400},
         {"One", "Two", "", "Three", "Four"},
         {100, 80, 120, 300, 400},
         {4, 2, 3, 0, 0}},
        {"combine 2 and 3",
         0,
         0,
         [](CMdDeck& md) {
             // Track 3 is joined to the end of track 2: 200 + 300 = 500 s under the title "Two".
             // The undo record keeps both old lengths, as the sum alone does not say where the
             // joint lies.
             EXPECT_EQ(md.BeginCombine(2, 3), 0);
             return md.Combine(2, 3);
         },
         {Req({0x32, 3, 2, 3}), Req({0x33, 3, 2, 3})},
         {100, 500, 400},
         {"One", "Two", "Four"},
         {100, 500, 400},
         {8, 2, 3, 200, 300}},
        {"combine 4 onto 2",
         0,
         0,
         [](CMdDeck& md) {
             // Here the first track of the pair has the higher number. Track 2 leaves its place
             // and is added to track 4, which keeps its title: 400 + 200 = 600 s, now at number 3.
             // The undo record keeps the pair in the order given, 4 then 2.
             EXPECT_EQ(md.BeginCombine(4, 2), 0);
             return md.Combine(4, 2);
         },
         {Req({0x32, 3, 4, 2}), Req({0x33, 3, 4, 2})},
         {100, 300, 600},
         {"One", "Three", "Four"},
         {100, 300, 600},
         {8, 4, 2, 400, 200}},
        {"move 1 to 3",
         0,
         0,
         [](CMdDeck& md) { return md.MoveTrack(1, 3); },
         {Req({0x3E, 2}), Req({0x33, 2, 1, 3}), Req({0x3E, 0})},
         {200, 300, 100, 400},
         {"Two", "Three", "One", "Four"},
         {200, 300, 100, 400},
         {2, 1, 3, 0, 0}},
        {"erase track 3",
         0,
         0,
         [](CMdDeck& md) { return md.EraseTrack(3, 0); },
         {Req({0x33, 1, 3, 0})},
         {100, 200, 400},
         {"One", "Two", "Four"},
         {100, 200, 400},
         {1, 3, 0, 0, 0}},
        {"erase all tracks",
         0,
         0,
         [](CMdDeck& md) { return md.EraseTrack(0, 1); },
         {Req({0x33, 1, 0, 0})},
         {},
         {},
         {},
         {32, 0, 0, 0, 0}},
        {"erase the selected tracks 2 and 4",
         0,
         0,
         [](CMdDeck& md) {
             Select(md, {2, 4});
             EraseList map;
             map.first = 2;
             // Bit 0 of the first map byte is track 1, so 0x0A, bits 1 and 3, names tracks 2 and
             // 4.
             map.map[0] = 0x0A;
             return md.EraseSelected(map);
         },
         {MapReq(2, 0, 0x0A, 1)},
         {100, 300},
         {"One", "Three"},
         {100, 300},
         {1, 0, 0, 0, 0}},
        {"erase by a map that names track 3 while 2 and 4 are selected",
         0,
         0,
         [](CMdDeck& md) {
             Select(md, {2, 4});
             EraseList map;
             map.first = 3;
             // 0x04 is bit 2, track 3. Only that track goes although 2 and 4 are selected: the map
             // decides what is erased, in the record as well as on the disc.
             map.map[0] = 0x04;
             return md.EraseSelected(map);
         },
         {MapReq(3, 0, 0x04, 1)},
         {100, 200, 400},
         {"One", "Two", "Four"},
         {100, 200, 400},
         {1, 0, 0, 0, 0}},
        {"A-B erase within track 3",
         3,
         100,
         [](CMdDeck& md) {
             // Point A must be read and confirmed before point B. A is the standing position, 100
             // s into track 3, and B is moved to 250 s; the second confirmation erases the 150 s
             // between them. Of 300 s, 150 remain, and the track keeps its title.
             PointInfo point;
             EXPECT_EQ(md.ReadAbPoint(0, point), 0);
             EXPECT_EQ(md.ConfirmAbPoint(0), 0);
             EXPECT_EQ(md.ReadAbPoint(1, point), 0);
             EXPECT_EQ(md.SetAbPoint(1, twoFifty[0], twoFifty[1], twoFifty[2]), 0);
             return md.ConfirmAbPoint(1);
         },
         {Req({0x37, 0}), Req({0x39, 0}), Req({0x37, 1}),
          Req({0x38, 1, 0, static_cast<BYTE>(twoFifty[0]), static_cast<BYTE>(twoFifty[1]),
               static_cast<BYTE>(twoFifty[2])}),
          Req({0x39, 1})},
         {100, 200, 150, 400},
         kTitles,
         {100, 200, 150, 400},
         {64, 3, 0, 0, 0}},
        {"A-B erase of all of track 3",
         3,
         0,
         [](CMdDeck& md) {
             PointInfo point;
             EXPECT_EQ(md.ReadAbPoint(0, point), 0);
             EXPECT_EQ(md.ConfirmAbPoint(0), 0);
             EXPECT_EQ(md.ReadAbPoint(1, point), 0);
             // From 0 s to the end at 300 s nothing of the track is left, so the track itself
             // goes, with its title, and the later one moves up. The undo record is the same as
             // for a part of the track.
             const auto end = PointAt(300);
             EXPECT_EQ(md.SetAbPoint(1, end[0], end[1], end[2]), 0);
             return md.ConfirmAbPoint(1);
         },
         {Req({0x39, 0}), Req({0x39, 1})},
         {100, 200, 400},
         {"One", "Two", "Four"},
         {100, 200, 400},
         {64, 3, 0, 0, 0}},
    };
}

TEST(MdEdit, EachEditChangesDeckAndRecordAndItsUndoTakesItBack) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        Rig rig(FourTracks(c.track, c.position));
        // Without the starting titles in the record, a later match would prove nothing.
        ASSERT_EQ(rig.RecordTitles(), kTitles);
        const int record = rig.md->GetDiscDbIndex(0);
        const std::size_t mark = rig.Mark();
        ASSERT_EQ(c.edit(*rig.md), 0);
        rig.ExpectSent(c.frames, mark);
        EXPECT_EQ(rig.DeckLengths(), c.deck);
        EXPECT_EQ(rig.RecordTitles(), c.titles);
        EXPECT_EQ(rig.RecordLengths(), c.lengths);
        EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(c.deck.size()));
        const MdUndoRecord& undo = rig.md->GetUndoRecord();
        EXPECT_EQ(undo.operation, c.undo.operation);
        EXPECT_EQ(undo.first, c.undo.first);
        EXPECT_EQ(undo.second, c.undo.second);
        EXPECT_EQ(undo.firstLength, c.undo.firstLength);
        EXPECT_EQ(undo.secondLength, c.undo.secondLength);
        // The new TOC was read back within the edit itself, so nothing is left waiting.
        EXPECT_EQ(rig.md->IsTocRereadPending(), 0);
        EXPECT_TRUE(rig.HasHint(3, hint::kEditStep, 1));
        EXPECT_TRUE(rig.HasHint(3, hint::kTrackCount, static_cast<int>(c.deck.size())));
        // Byte 1 of the key is the number of tracks. The key changes with the edit, and the record
        // must take the new one, or the disc would not be found again in the database.
        EXPECT_EQ(rig.md->GetDiscKey(0).bytes[1], c.deck.size());
        EXPECT_EQ(rig.StoredKey(record), rig.md->GetDiscKey(0));

        const std::size_t undoMark = rig.Mark();
        EXPECT_EQ(rig.md->Undo(), 0);
        // Exactly one undo request, whatever the number of requests the edit took.
        EXPECT_EQ(rig.Sent(Req({0x35}), undoMark), 1u);
        EXPECT_EQ(rig.DeckLengths(), kBefore);
        EXPECT_EQ(rig.RecordTitles(), kTitles);
        EXPECT_EQ(rig.RecordLengths(), kBefore);
        EXPECT_EQ(rig.md->HasUndo(), 0);
        EXPECT_EQ(rig.md->GetDiscKey(0).bytes[1], 4);
        EXPECT_EQ(rig.StoredKey(record), rig.md->GetDiscKey(0));
        // Also holds for the cases that selected tracks 2 and 4 before erasing: the undo brings
        // the tracks back unselected.
        for (int t = 1; t <= 4; ++t) {
            EXPECT_EQ(rig.md->GetTrackWord(t, 0) & CComponent::kTrackSelected, 0) << t;
        }
        // Nothing is left to undo: the next undo sends nothing.
        const std::size_t again = rig.Mark();
        EXPECT_EQ(rig.md->Undo(), 0);
        EXPECT_EQ(rig.Sent(Req({0x35}), again), 0u);
    }
}

// The disc's properties set between an edit and its undo, written whole as
// their dialog writes them: the undo gives back the tracks and keeps them.
TEST(MdEdit, AnUndoKeepsWhatTheOwnerSetSinceTheEdit) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        Rig rig(FourTracks(c.track, c.position));
        ASSERT_EQ(rig.RecordTitles(), kTitles);
        const int record = rig.md->GetDiscDbIndex(0);
        // Set before the edit, so that the undo has something to restore that the edit may have
        // removed, as erasing all tracks clears the record.
        ASSERT_EQ(rig.db.db.SetUrl(record, "http://before.example/"), 0);
        ASSERT_EQ(c.edit(*rig.md), 0);
        ASSERT_EQ(rig.md->HasUndo(), c.undo.operation);
        DiscRecord disc;
        ASSERT_EQ(rig.db.db.ReadRecord(record, disc), 0);
        CopyText(disc.textC, "Artist set since");
        disc.genre = 7;
        // Written as a whole record, this change leaves the edit's undo in place; the next test
        // shows that a single text set with SetDiscTextC ends it.
        ASSERT_EQ(rig.db.db.WriteRecord(record, disc), 0);

        ASSERT_EQ(rig.md->Undo(), 0);
        EXPECT_EQ(rig.DeckLengths(), kBefore);
        EXPECT_EQ(rig.RecordTitles(), kTitles);
        EXPECT_EQ(rig.RecordLengths(), kBefore);
        std::string text;
        EXPECT_EQ(rig.db.db.GetDiscTextC(record, text), 0);
        EXPECT_EQ(text, "Artist set since");
        EXPECT_EQ(rig.db.db.GetDiscGenre(record), 7);
        // What the edit took with it and no one set since comes back.
        EXPECT_EQ(rig.db.db.GetUrl(record, text), 0);
        EXPECT_EQ(text, "http://before.example/");
        std::string a;
        std::string b;
        EXPECT_EQ(rig.db.db.GetDiscTitles(record, a, b), 0);
        EXPECT_EQ(a, "Disc");
    }
}

// A journaled change made after the edit restarted the database's journal:
// its Undo would take back that change, so the edit is not offered for undo
// any more and the deck is not asked; the change and the edit both stay.
TEST(MdEdit, AnEditWhoseJournalAnotherChangeRestartedIsNoLongerUndone) {
    struct Change {
        const char* name;
        // Makes the change on the record whose number it gets. `check` then proves that the
        // refused undo did not take the change back.
        std::function<void(Rig&, int)> make;
        std::function<void(Rig&, int)> check;
    } changes[] = {
        {"the disc's artist typed in the library",
         [](Rig& r, int record) { ASSERT_EQ(r.db.db.SetDiscTextC(record, "Artist since"), 0); },
         [](Rig& r, int record) {
             std::string text;
             EXPECT_EQ(r.db.db.GetDiscTextC(record, text), 0);
             EXPECT_EQ(text, "Artist since");
         }},
        {"another disc's title changed",
         [](Rig& r, int) {
             // A change to a quite different disc ends the undo too, because the journal belongs
             // to the database and not to one record.
             const int other = r.db.db.AddDisc(DiscInfo{});
             ASSERT_GE(other, 0);
             ASSERT_EQ(r.db.db.SetDiscTitles(other, "Other", "Other B"), 0);
         },
         [](Rig& r, int record) {
             int found = 0;
             // Looks through all records but the edited one; the added disc must be there once,
             // with both titles as they were set.
             for (int k = 0; k < r.db.db.GetHeader().allocated; ++k) {
                 std::string a;
                 std::string b;
                 if (k != record && r.db.db.GetDiscTitles(k, a, b) == 0 && a == "Other") {
                     ++found;
                     EXPECT_EQ(b, "Other B");
                 }
             }
             EXPECT_EQ(found, 1);
         }},
    };
    const std::vector<EditCase> edits = EditCases();
    for (const Change& change : changes) {
        // Indices into EditCases: a divide, a combine, a move, an erase and an A-B erase, one for
        // each kind of operation. A case inserted in that table shifts them.
        for (const std::size_t e :
             {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{5}, std::size_t{9}}) {
            const EditCase& c = edits.at(e);
            SCOPED_TRACE(std::string(change.name) + ", " + c.name);
            Rig rig(FourTracks(c.track, c.position));
            ASSERT_EQ(rig.RecordTitles(), kTitles);
            const int record = rig.md->GetDiscDbIndex(0);
            ASSERT_EQ(c.edit(*rig.md), 0);
            ASSERT_EQ(rig.md->HasUndo(), c.undo.operation);
            change.make(rig, record);
            // The offer is gone as soon as the change is made, before anyone asks for an undo.
            EXPECT_EQ(rig.md->HasUndo(), 0);
            const std::size_t mark = rig.Mark();
            EXPECT_EQ(rig.md->Undo(), 0);
            EXPECT_EQ(rig.Sent(Req({0x35}), mark), 0u);
            EXPECT_EQ(rig.DeckLengths(), c.deck);
            EXPECT_EQ(rig.RecordTitles(), c.titles);
            EXPECT_EQ(rig.RecordLengths(), c.lengths);
            EXPECT_EQ(rig.StoredKey(record), rig.md->GetDiscKey(0));
            change.check(rig, record);
        }
    }
}

TEST(MdEdit, AnEditWhoseTocIsNotReadBackWaitsForTheDecksTocReport) {
    for (const EditCase& c : EditCases()) {
        if (c.undo.operation == 2) {
            continue;  // a move reads no TOC
        }
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", refused"));
            sim::Scenario s = FourTracks(c.track, c.position);
            // The deck does not send the new TOC of its own accord here, so the program gets it
            // only from the report sent by hand further down.
            s.mdA.editTocReport = false;
            // Right after it confirmed the edit, the deck no longer answers
            // the TOC request, or nothing at all.
            const BYTE confirm = c.frames.back()[4];
            sim::PartwaySwitch partway;
            partway.after = confirm;
            // The switch has to trip at the last confirmation. An A-B erase sends 0x39 twice, once
            // for each point, so the count is 2 there; with 1 the deck would fail after point A,
            // before anything was erased.
            partway.count = static_cast<int>(std::count_if(
                c.frames.begin(), c.frames.end(), [&](const Bytes& f) { return f[4] == confirm; }));
            partway.silent = silent;
            if (!silent) {
                partway.refuse[0x0E] = 0x0F;
            }
            s.controls[0xB0].switches.push_back(partway);
            Rig rig(s, silent ? 50.0 : 10.0);
            ASSERT_EQ(rig.RecordTitles(), kTitles);
            // The caller gets the error of the failed TOC request although the deck has made the
            // edit. The result alone therefore does not say that the disc is unchanged.
            EXPECT_EQ(c.edit(*rig.md), silent ? CDeviceCmd::kErrNoReply : CDeviceCmd::kErrRefused);
            // The deck made the edit; the program waits for its TOC.
            EXPECT_EQ(rig.DeckLengths(), c.deck);
            EXPECT_EQ(rig.md->IsTocRereadPending(), 1);
            EXPECT_EQ(rig.md->HasUndo(), c.undo.operation);
            EXPECT_TRUE(rig.HasHint(3, hint::kEditStep, 1));
            // Until the TOC is known the track numbers of record and deck may differ, so further
            // edits are turned away.
            EXPECT_EQ(rig.md->MoveTrack(1, 2), CMdDeck::kErrNotNow);

            // The deck must answer again before the report goes out, for whatever the program asks
            // in response to it.
            rig.simulator.ClearControls(0xB0);
            rig.simulator.SendReport(0xB8, 0x71, rig.DeckToc());
            // The report reaches the component as a window message, so the wait has to keep
            // pumping.
            ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
                [&] { return rig.md->IsTocRereadPending() == 0; }, rig.RealMs(3000)));
            EXPECT_EQ(rig.RecordTitles(), c.titles);
            EXPECT_EQ(rig.RecordLengths(), c.lengths);
            EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(c.deck.size()));
            EXPECT_EQ(rig.md->GetDiscKey(0).bytes[1], c.deck.size());
            // The undo record still names the tracks of the edit after the late TOC was taken
            // over.
            EXPECT_EQ(rig.md->GetUndoRecord().first, c.undo.first);
            EXPECT_EQ(rig.md->GetUndoRecord().second, c.undo.second);
            EXPECT_TRUE(rig.HasHint(3, hint::kTrackCount, static_cast<int>(c.deck.size())));
        }
    }
}

TEST(MdEdit, AnUndoGivesBackTheWordsOfTheTracksWhereTheyWere) {
    struct Case {
        const char* name;
        std::function<int(CMdDeck&)> edit;
        // In the first two cases track 3 after the edit is the old track 4, so its selection must
        // be found on track 4 again once the undo has put the missing track back.
        int selectAfter;                 // the track selected after the edit
        std::vector<int> selectedAfter;  // the tracks selected after its undo
    } const cases[] = {
        {"erase track 2", [](CMdDeck& md) { return md.EraseTrack(2, 0); }, 3, {4}},
        {"combine 2 and 3",
         [](CMdDeck& md) {
             EXPECT_EQ(md.BeginCombine(2, 3), 0);
             return md.Combine(2, 3);
         },
         3,
         {4}},
        {"erase all tracks", [](CMdDeck& md) { return md.EraseTrack(0, 0); }, 0, {}},
        // Which of the restored tracks stood where is not known: no word
        // keeps a selection that could show on another track.
        {"erase the tracks of a map",
         [](CMdDeck& md) {
             EraseList map;
             map.map[0] = 0x0A;  // tracks 2 and 4
             return md.EraseSelected(map);
         },
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(FourTracks());
        ASSERT_EQ(c.edit(*rig.md), 0);
        if (c.selectAfter != 0) {
            rig.md->SetTrackWord(c.selectAfter, CComponent::kTrackSelected, 0);
        }
        ASSERT_EQ(rig.md->Undo(), 0);
        ASSERT_EQ(rig.RecordTitles(), kTitles);
        TrackSelection selection;
        const int count = rig.md->GetSelectedTracks(selection, 0);
        // Only the first `count` entries are filled in by GetSelectedTracks.
        EXPECT_EQ(std::vector<int>(selection.tracks, selection.tracks + count), c.selectedAfter);
        // The number of words that goes with four tracks. A word the undo inserted once too often,
        // or failed to insert, would change it.
        EXPECT_EQ(MdDeckTestAccess::WordCount(*rig.md, 1), 5u);
    }
}

TEST(MdEdit, ErasingAllTracksClearsTheRecordAndTakesTheDeckReportedTitleBits) {
    Rig rig(FourTracks());
    const int record = rig.md->GetDiscDbIndex(0);
    // Track number 0 stands for all tracks of the disc.
    ASSERT_EQ(rig.md->EraseTrack(0, 0), 0);
    std::string title;
    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "");
    EXPECT_EQ(rig.db.db.GetTrackCount(record), 0);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kDiscTexts, record));
    // The deck said, while it erased, that the disc title went.
    EXPECT_EQ(rig.md->GetReportBits(), 0x01);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kDiscNameChanged, 0));

    // Cleared so that the hint looked for below can only come from the undo.
    rig.doc.hints.clear();
    ASSERT_EQ(rig.md->Undo(), 0);
    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "Disc");
    EXPECT_EQ(rig.RecordTitles(), kTitles);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kDiscTexts, record));
}

TEST(MdEdit, AnEraseWhilePausedResetsThePlayTimeAndTheMarkFollowsTheTrack) {
    // Paused 20 s into track 3. Erasing track 1 renumbers that track to 2 while the deck stays on
    // it.
    Rig rig(FourTracks(3, 20));
    ASSERT_EQ(rig.md->EraseTrack(1, 0), 0);
    // HasHint does not look at the extra fields, and here all three must be 0 along with the
    // current time mode.
    bool reset = false;
    for (const CUpdateHint& h : rig.doc.hints) {
        reset = reset ||
                (h.target == 3 && h.code == hint::kPlayTime && h.value == rig.md->GetTimeMode() &&
                 h.extra[0] == 0 && h.extra[1] == 0 && h.extra[2] == 0);
    }
    EXPECT_TRUE(reset);
    EXPECT_EQ(rig.md->GetPlayTime(), 0);
    // The deck stays on the sound it stood on, now track 2.
    EXPECT_EQ(rig.md->GetCurrentTrack(), 2);
    EXPECT_EQ(rig.RecordTitles(), (Titles{"Two", "Three", "Four"}));
    // The mark moves down with its track's word; left on word 3 it would show on "Four".
    EXPECT_EQ(rig.md->GetTrackWord(2, 0) & CComponent::kTrackMarkBits, 0x300);
    EXPECT_EQ(rig.md->GetTrackWord(3, 0) & CComponent::kTrackMarkBits, 0);
}

TEST(MdEdit, ABlankDiscOpenedForRecordingGetsItsFirstTrackEntry) {
    sim::Scenario s = FourTracks();
    s.mdA.discs[0].tracks.clear();
    s.mdA.discs[0].titleA.clear();
    Rig rig(s);
    // The deck begins reading the disc for a recording, then ends it so.
    for (const BYTE load : {BYTE{3}, BYTE{2}}) {
        // Takes the deck's present status and changes only the two bytes that matter, so no other
        // difference reaches the program.
        sim::Scenario state = rig.simulator.GetState();
        std::vector<BYTE> status(state.mdA.status.begin(), state.mdA.status.end());
        status[9] = 1;  // recording in long play
        status[12] = load;
        rig.simulator.SendReport(0xB8, 0x70, status);
        // The program has to have seen load state 3 before 2 is sent, since it is the change from
        // one to the other that the test is about.
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] { return rig.md->GetMdStatus().discLoad == load; }, rig.RealMs(3000)));
    }
    msg::PumpFor(100);
    // Looked up by key as for a disc inserted later, which shows that the new record was stored
    // under the key the deck component uses.
    const int record = rig.db.db.FindDiscByKey(&rig.md->GetDiscKey(0));
    ASSERT_GE(record, 0);
    ASSERT_EQ(rig.db.db.GetTrackCount(record), 1);
    EXPECT_EQ(rig.db.db.GetTrackAttr26(record, 1), 2);  // an MD track
    EXPECT_EQ(rig.db.db.GetTrackAttrB(record, 1), 1);
    EXPECT_EQ(rig.db.db.GetTrackLength(record, 1), 0);
}

TEST(MdEdit, TheUndoOfAnEditMadeOnTheDeckReadsTheDiscAnew) {
    Rig rig(FourTracks());
    ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
    // The deck reported changed disc titles; they were read back.
    rig.md->SetReportBits(0x01);
    rig.md->WriteBackTitles();
    // 128 has taken the place of the erase's own 1. From here the undo asks the deck and then
    // reads the disc again, instead of going back through the database's journal.
    ASSERT_EQ(rig.md->HasUndo(), 128);
    rig.doc.hints.clear();
    ASSERT_EQ(rig.md->Undo(), 0);
    EXPECT_EQ(rig.DeckLengths(), kBefore);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kBusy, 1));  // the reload
    EXPECT_EQ(rig.RecordTitles(), kTitles);
    EXPECT_EQ(rig.RecordLengths(), kBefore);
    EXPECT_EQ(rig.md->HasUndo(), 0);
}

// The undo of such an edit is the reload: a text typed since (journaled,
// after the titles the deck reported) stays, and the reload still runs.
TEST(MdEdit, TheUndoOfAnEditMadeOnTheDeckKeepsATextTypedSince) {
    Rig rig(FourTracks());
    ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
    rig.md->SetReportBits(0x01);
    rig.md->WriteBackTitles();
    // The same kind of change makes an ordinary edit impossible to undo. With operation 128 it
    // does not, because the reload needs no journal.
    ASSERT_EQ(rig.db.db.SetDiscTextC(rig.md->GetDiscDbIndex(0), "Artist since"), 0);
    ASSERT_EQ(rig.md->HasUndo(), 128);
    rig.doc.hints.clear();
    ASSERT_EQ(rig.md->Undo(), 0);
    EXPECT_EQ(rig.DeckLengths(), kBefore);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kBusy, 1));
    EXPECT_EQ(rig.RecordTitles(), kTitles);
    std::string text;
    EXPECT_EQ(rig.db.db.GetDiscTextC(rig.md->GetDiscDbIndex(0), text), 0);
    EXPECT_EQ(text, "Artist since");
}

TEST(MdEdit, AnEditMadeOnTheDeckIsAnnouncedAndItsRecordFollowsAReload) {
    Rig rig(FourTracks());
    // At the deck track 4 is erased: its edit states, 0xC4, the new TOC.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.discs[0].tracks.pop_back(); });
    // Taken after the track was removed, so that the status reports come from the changed deck.
    sim::Scenario state = rig.simulator.GetState();
    std::vector<BYTE> status(state.mdA.status.begin(), state.mdA.status.end());
    for (const BYTE edit : {BYTE{48}, BYTE{16}}) {
        status[4] = edit;
        rig.simulator.SendReport(0xB8, 0x70, status);
    }
    rig.simulator.SendReport(0xB8, 0xC4, {0x00});
    // The new TOC: tracks 1 to 3 and 0:10:00, which is 100 + 200 + 300 = 600 s.
    rig.simulator.SendReport(0xB8, 0x71, {0x00, 0x01, 0x01, 1, 3, 0, 10, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return rig.md->GetToc(0).last == 3; },
                                                rig.RealMs(3000)));
    msg::PumpFor(100);
    EXPECT_TRUE(rig.HasHint(CUpdateHint::kSystem, hint::kError, CMdDeck::kErrTocChanged));
    EXPECT_EQ(rig.md->IsDeckEditSeen(), 0);  // taken by the message
    // Not an edit of the program's own: the record stays as it was read.
    EXPECT_EQ(rig.md->GetDiscKey(0).bytes[1], 4);
    EXPECT_EQ(rig.RecordTitles(), kTitles);
    rig.md->ReloadDisc();
    EXPECT_EQ(rig.RecordTitles(), (Titles{"One", "Two", "Three"}));
    EXPECT_EQ(rig.RecordLengths(), (Lengths{100, 200, 300}));
}

// ---- Refusals and the rest ---------------------------------------------------

TEST(MdEdit, ARefusedUndoChangesNothingAndCanBeTriedAgain) {
    Rig rig(FourTracks());
    ASSERT_EQ(rig.md->EraseTrack(2, 0), 0);
    rig.simulator.SetRefusal(0xB0, 0x35, 0x0F);
    EXPECT_EQ(rig.md->Undo(), CDeviceCmd::kErrRefused);
    EXPECT_EQ(rig.DeckLengths(), (Lengths{100, 300, 400}));
    EXPECT_EQ(rig.RecordTitles(), (Titles{"One", "Three", "Four"}));
    // The undo record may be dropped only after the deck has agreed; otherwise the second try
    // below would send nothing.
    EXPECT_EQ(rig.md->HasUndo(), 1);
    // A refusal code of 0 lifts the refusal.
    rig.simulator.SetRefusal(0xB0, 0x35, 0);
    EXPECT_EQ(rig.md->Undo(), 0);
    EXPECT_EQ(rig.DeckLengths(), kBefore);
    EXPECT_EQ(rig.RecordTitles(), kTitles);
}

TEST(MdEdit, ADivideTheDeckConfirmsWithoutANewTrackIsTakenBack) {
    Rig rig(FourTracks(2, 0));  // at the very start of track 2
    DividePoint point;
    ASSERT_EQ(rig.md->BeginDivide(point), 0);
    EXPECT_EQ(point.v, (std::array<int, 3>{0, 0, 0}));
    // A cut at 0 s would leave nothing before it. The deck confirms but still has four tracks, so
    // Divide reports success and yet leaves no new entry in the record and nothing to undo.
    ASSERT_EQ(rig.md->Divide(), 0);
    EXPECT_EQ(rig.DeckLengths(), kBefore);
    EXPECT_EQ(rig.RecordTitles(), kTitles);
    EXPECT_EQ(rig.db.db.GetTrackCount(rig.md->GetDiscDbIndex(0)), 4);
    EXPECT_EQ(rig.md->HasUndo(), 0);
    EXPECT_TRUE(rig.HasHint(3, hint::kEditStep, 1));
}

TEST(MdEdit, RefusalsLeaveDeckAndRecordAlone) {
    struct Case {
        const char* name;
        BYTE protection;
        std::function<int(Rig&)> edit;
        // An edit that has nothing to do, such as a move onto the same place, counts as success
        // even though nothing is sent.
        int result;
        bool sent;  // whether a request went out
    } cases[] = {
        {"erase on a protected disc", 0x01, [](Rig& r) { return r.md->EraseTrack(2, 0); },
         CDeviceCmd::kErrRefused, true},
        {"move on a protected disc", 0x04, [](Rig& r) { return r.md->MoveTrack(1, 2); },
         CDeviceCmd::kErrRefused, true},
        {"point B confirmed without its rehearsal", 0,
         [](Rig& r) { return r.md->ConfirmAbPoint(1); }, CDeviceCmd::kErrRefused, true},
        {"erase on another disc", 0, [](Rig& r) { return r.md->EraseTrack(2, 3); },
         CDeviceCmd::kErrRefused, false},
        {"move onto itself", 0, [](Rig& r) { return r.md->MoveTrack(2, 2); }, 0, false},
        {"move of two selected tracks", 0,
         [](Rig& r) {
             // With two tracks selected a move of one of them is refused by the program itself,
             // before any request.
             r.md->SetTrackWord(1, CComponent::kTrackSelected, 0);
             r.md->SetTrackWord(3, CComponent::kTrackSelected, 0);
             return r.md->MoveTrack(1, 4);
         },
         CMdDeck::kErrMoveSelection, false},
        {"combine of tracks in two record modes", 0,
         [](Rig& r) {
             // Gives track 2 another record mode in the database only. BeginCombine compares the
             // modes stored there and refuses without asking the deck.
             r.md->GetDiscDatabase()->SetTrackAttr25(r.md->GetDiscDbIndex(0), 2, 2);
             return r.md->BeginCombine(1, 2);
         },
         CMdDeck::kErrCombineModes, false},
        {"erase while the deck records", 0,
         [](Rig& r) {
             // The state is changed in the simulator itself. The program still sends its request,
             // and it is the deck's refusal that comes back.
             r.simulator.Modify([](sim::Scenario& s) { s.mdA.status[4] = 21; });
             return r.md->EraseTrack(2, 0);
         },
         CDeviceCmd::kErrRefused, true},
        {"divide the deck refuses", 0,
         [](Rig& r) {
             // The deck stands 50 s into track 1, which lasts 100 s, so the point moved to 60 s is
             // valid and only the confirmation can fail.
             r.simulator.Modify([](sim::Scenario& s) {
                 s.mdA.status[2] = 1;
                 s.mdA.status[4] = kPaused;
                 s.mdA.positionS = 50;
             });
             DividePoint point;
             EXPECT_EQ(r.md->BeginDivide(point), 0);
             const auto at = PointAt(60);
             EXPECT_EQ(r.md->SetDividePoint(at[0], at[1], at[2]), 0);
             // Set after the rehearsal and the moved point have gone through, so that the refusal
             // meets the confirming request alone.
             r.simulator.SetRefusal(0xB0, 0x33, 0x0F);
             return r.md->Divide();
         },
         CDeviceCmd::kErrRefused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(FourTracks(0, 0, c.protection));
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(c.edit(rig), c.result);
        EXPECT_EQ(rig.Sent({}, mark) != 0, c.sent);
        EXPECT_EQ(rig.DeckLengths(), kBefore);
        EXPECT_EQ(rig.RecordTitles(), kTitles);
        EXPECT_EQ(rig.md->HasUndo(), 0);
        // A request that went out ends with the edit-step hint even when it was refused, so that
        // windows waiting for the edit learn of its end.
        if (c.sent) {
            EXPECT_TRUE(rig.HasHint(3, hint::kEditStep, 1));
        }
    }
}

TEST(MdEdit, AMoveWhileAnEditWaitsForItsTocIsRefused) {
    Rig rig(FourTracks());
    // A window asks for a move whenever it gets a message while the erase
    // waits for the deck's new TOC.
    std::vector<int> results;
    rig.onMessage = [&] {
        // Asks once only; the messages keep coming during the whole wait.
        if (rig.md->IsTocRereadPending() != 0 && results.empty()) {
            results.push_back(rig.md->MoveTrack(1, 2));
        }
    };
    // The reposted message keeps the window busy through every wait.
    bool running = true;
    std::function<void()> repost;
    repost = [&] {
        if (running) {
            // Not WM_USER, so OnMessage adds no note for it and does not pass it to the unit or
            // the deck. It serves only to run the hook.
            msg::PostMessage(rig.main.Handle(), WM_USER + 100, 0, 0);
        }
    };
    // A copy of the first hook. Calling rig.onMessage from within its replacement would call the
    // replacement again without end.
    const auto previous = rig.onMessage;
    rig.onMessage = [&] {
        previous();
        repost();
    };
    repost();
    const std::size_t mark = rig.Mark();
    ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
    // Stops the reposting, after which the pumping below clears the last message. Otherwise the
    // queue would stay busy for good.
    running = false;
    msg::PumpFor(50);
    // One entry proves two things: the hook did run while the erase was waiting for its TOC, and
    // the move was turned away then.
    ASSERT_EQ(results, (std::vector<int>{CMdDeck::kErrNotNow}));
    EXPECT_EQ(rig.Sent(Req({0x33, 2}), mark), 0u);
    EXPECT_EQ(rig.RecordTitles(), (Titles{"One", "Two", "Three"}));
}

TEST(MdEdit, TheEraseMapGoesInOneRequestOrInBothHalves) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc d;
    d.slot = 1;
    d.recordableS = 600;
    // One half of the map covers 16 × 8 = 128 tracks, so 130 tracks need the second half.
    for (int i = 0; i < 130; ++i) {
        d.tracks.push_back({10, 0, {}, {}});
    }
    s.mdA.discs = {d};
    s.mdA.info[1] = 1;
    s.mdA.status[1] = 1;
    Rig rig(s);
    ASSERT_EQ(rig.md->GetTrackCount(0), 130);
    rig.md->SetTrackWord(1, CComponent::kTrackSelected, 0);
    rig.md->SetTrackWord(130, CComponent::kTrackSelected, 0);
    EraseList map;
    map.first = 1;
    map.map[0] = 0x01;   // track 1
    // Byte 16 is the first of the second half. Its bit 1 stands for track 16 × 8 + 2 = 130.
    map.map[16] = 0x02;  // track 130
    const std::size_t mark = rig.Mark();
    ASSERT_EQ(rig.md->EraseSelected(map), 0);
    // Both halves name the same first track; the last flag is 0 in the first request and 1 only in
    // the second.
    rig.ExpectSent({MapReq(1, 0, 0x01, 0), MapReq(1, 1, 0x02, 1)}, mark);
    EXPECT_EQ(rig.DeckLengths().size(), 128u);
    EXPECT_EQ(rig.md->GetTrackCount(0), 128);
    EXPECT_EQ(rig.md->GetUndoRecord().operation, 1);
}

TEST(MdEdit, RangeEditsAndTrackLengths) {
    Rig rig(FourTracks(2, 30));
    // Without a track the deck places the range on its own, in a second
    // answer, and the point it places itself 5 s after the start.
    MdRangeRecord range;
    // Field order: kind, track, start as cluster, sector and group, end likewise, and a last
    // value. Track 0 leaves the track to the deck, and 0xFFFE as a cluster leaves it that point.
    range.field = {1, 0, 0, 0, 0, 0xFFFE, 0, 0, 2};
    EXPECT_EQ(rig.md->SendRangeEdit(range, TRUE), CMdDeck::kErrRangePaused);
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.status[4] = CComponent::kStateStopped; });
    // The program goes by the status it last read. Without this it would still take the deck for
    // paused and refuse again.
    ASSERT_EQ(rig.md->RereadStatus(0), 0);
    EXPECT_EQ(rig.md->SendRangeEdit(range, TRUE), 0);
    // The deck filled in track 2, where it stood, and the end at 5 s. That is group 431, which
    // makes cluster 2, sector 14, group 2.
    EXPECT_EQ(range.field, (std::array<int, 9>{1, 2, 0, 0, 0, 2, 14, 2, 2}));
    rig.md->GetDiscDatabase()->SetTrackAttr25(rig.md->GetDiscDbIndex(0), 3, 3);
    range.field[1] = 3;
    EXPECT_EQ(rig.md->SendRangeEdit(range, TRUE), CMdDeck::kErrRangeLongPlay);

    // Provides an undo that the range edit below has to end: once it is sent, the earlier erase
    // can no longer be taken back.
    ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
    ASSERT_NE(rig.md->HasUndo(), 0);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.md->SendRangeEditNoReply(range), 0);
    EXPECT_EQ(rig.md->HasUndo(), 0);
    // Each cluster goes out in two bytes, the high one first, so the end cluster 2 becomes 0x00,
    // 0x02.
    rig.ExpectSent({Req({0x91, 1, 3, 0, 0, 0, 0, 0x00, 0x02, 14, 2, 2})}, mark);

    // The lengths read back: the key's tracks, or ten with 0 past the disc.
    const std::size_t beforeLengths = rig.Mark();
    CDiscDatabase* db = rig.md->GetDiscDatabase();
    const int record = rig.md->GetDiscDbIndex(0);
    for (int t = 1; t <= 3; ++t) {
        // Overwrites the stored lengths with 1 s, so that the right values below can only come
        // from the deck.
        db->SetTrackLength(record, t, 1, 0);
    }
    EXPECT_EQ(rig.md->RefreshTrackLengths(0), 0);
    EXPECT_EQ(rig.RecordLengths(), (Lengths{100, 200, 300}));
    EXPECT_EQ(rig.md->RefreshTrackLengths(-1), 0);
    EXPECT_EQ(rig.RecordLengths(), (Lengths{100, 200, 300}));
    EXPECT_EQ(rig.Sent(Req({0x45, 0, 1, 4}), beforeLengths), 0u);  // past the disc nothing is asked
}

// ---- S.F Edits, the divide point and the level reports ----------------------

// The notifications of one code since `from`, their lParams.
std::vector<LPARAM> Notes(const Rig& rig, WPARAM code, std::size_t from = 0) {
    // The code joins the sender 0xB8 and the code of its report, as in 0xB846 for a divide point.
    std::vector<LPARAM> out;
    for (std::size_t i = from; i < rig.notes.size(); ++i) {
        if (rig.notes[i].first == code) {
            out.push_back(rig.notes[i].second);
        }
    }
    return out;
}

bool PumpUntil(const Rig& rig, const std::function<bool()>& done, int realMs = 3000) {
    // Returns whether the condition came true in time. Pumping is what delivers the notifications,
    // so a plain sleep would not do.
    return msg::GetPump().WaitWhilePumping(done, rig.RealMs(realMs));
}

// A position in sound groups as a record's (cluster, sector, group).
std::array<int, 3> Split(int groups) {
    // The same division as in PointAt, starting from a number of groups: 431 gives {2, 14, 2}.
    return {groups / 176, groups % 176 / 11 * 2, groups % 176 % 11};
}

// Counts the link's boxes (a payload fetched twice raises one).
struct BoxCount : ILinkUi {
    // Answers at once, so that a box raised by mistake is counted and does not stop the test.
    int MessageBox(const std::string&, UINT) override {
        ++boxes;
        return IDOK;
    }
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override { return nullptr; }
    int RunPortDialog(CSerialPortDlg&) override { return IDCANCEL; }
    int boxes = 0;
};

TEST(MdEdit, TheDeckPlacesTheRangePointsItIsLeft) {
    Rig rig(FourTracks());
    // Track 2 lasts 200 s; the deck places a point 5 s from the other.
    const int end = (200 * 100000 + 1160) / 1161;
    const int fade = (5 * 100000 + 1160) / 1161;
    const auto record = [](int kind, std::array<int, 3> a, std::array<int, 3> b, int last) {
        MdRangeRecord r;
        r.field = {kind, 2, a[0], a[1], a[2], b[0], b[1], b[2], last};
        return r;
    };
    struct Case {
        const char* name;
        MdRangeRecord sent;
        MdRangeRecord answered;
    };
    const Case cases[] = {
        {"fade in", record(1, {0, 0, 0}, {0xFFFE, 0, 0}, 2), record(1, {0, 0, 0}, Split(fade), 2)},
        {"fade out", record(2, {0xFFFE, 0, 0}, {0xFFFF, 0xFF, 0xFF}, 0),
         record(2, Split(end - fade), Split(end), 0)},
        {"level shift", record(0, {0, 0, 0}, {0xFFFF, 0xFF, 0xFF}, 0xFC),
         record(0, {0, 0, 0}, Split(end), 0xFC)},
        {"past the end", record(1, {0, 0, 0}, Split(end + 500), 3),
         record(1, {0, 0, 0}, Split(end), 3)},
    };
    for (const Case& c : cases) {
        // A copy, because SendRangeEdit writes the deck's answer over the record it was given.
        MdRangeRecord r = c.sent;
        ASSERT_EQ(rig.md->SendRangeEdit(r, TRUE), 0) << c.name;
        EXPECT_EQ(r.field, c.answered.field) << c.name;
    }
}

TEST(MdEdit, ARangeAnswerNobodyFetchedIsDroppedQuietly) {
    Rig rig(FourTracks());
    BoxCount box;
    SetLinkUi(&box);
    MdRangeRecord r;
    r.field = {1, 2, 0, 0, 0, 0xFFFE, 0, 0, 2};
    std::size_t from = rig.notes.size();
    // With FALSE the call does not wait for the second answer, which arrives later as notification
    // 0xB890 with its data held by the driver.
    ASSERT_EQ(rig.md->SendRangeEdit(r, FALSE), 0);
    ASSERT_TRUE(PumpUntil(rig, [&] { return !Notes(rig, 0xB890, from).empty(); }));
    // False because the data is gone already: the deck component dropped it while it handled the
    // notification.
    EXPECT_FALSE(rig.driver.DropEventData(static_cast<WORD>(Notes(rig, 0xB890, from)[0])));

    // A dialog that fetched it first leaves the deck nothing to drop.
    int fetched = 0;
    rig.onMessage = [&] {
        // The hook runs before the deck gets the same notification, so this fetch comes first and
        // the deck finds nothing left.
        if (!rig.notes.empty() && rig.notes.back().first == 0xB890) {
            BYTE data[DeviceEvent::kMaxData];
            fetched = rig.driver.GetEventData(static_cast<WORD>(rig.notes.back().second), data);
        }
    };
    from = rig.notes.size();
    ASSERT_EQ(rig.md->SendRangeEdit(r, FALSE), 0);
    ASSERT_TRUE(PumpUntil(rig, [&] { return !Notes(rig, 0xB890, from).empty(); }));
    msg::PumpFor(50);
    // Kind and track, two points of four bytes with the cluster in two of them, and the last
    // value: 2 + 8 + 1 = 11.
    EXPECT_EQ(fetched, 11);
    EXPECT_EQ(box.boxes, 0);
    // `box` is a local that is destroyed before the rig, so the link must not keep pointing at it.
    SetLinkUi(nullptr);
}

TEST(MdEdit, AnSfEditReportsItsProgressAndItsEnd) {
    struct Case {
        sim::SfEditEnd end;
        std::vector<int> percents;
    };
    const Case cases[] = {
        {sim::SfEditEnd::kDone, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0xFF}},
        {sim::SfEditEnd::kFailure, {0, 10, 20, 0xFE}},
        {sim::SfEditEnd::kSilence, {0, 10, 20}},
    };
    for (const Case& c : cases) {
        sim::Scenario s = FourTracks();
        s.mdA.sfEditEnd = c.end;
        Rig rig(s);
        ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
        MdRangeRecord r;
        r.field = {0, 2, 0, 0, 0, 0xFFFF, 0xFF, 0xFF, 0xFC};
        // The rehearsal. The deck carries out a range edit only after one, as the end of this test
        // shows.
        ASSERT_EQ(rig.md->SendRangeEdit(r, TRUE), 0);
        const std::size_t from = rig.notes.size();
        ASSERT_EQ(rig.md->SendRangeEditNoReply(r), 0);
        EXPECT_EQ(rig.md->HasUndo(), 0);
        // The low byte of lParam is the kind, the next one the track and the third the progress.
        // 0xFF marks the end and 0xFE a failure, both in place of a percentage.
        const auto percents = [&] {
            std::vector<int> out;
            for (const LPARAM l : Notes(rig, 0xB891, from)) {
                EXPECT_EQ(l & 0xFFFF, 0x0200);  // kind 0, track 2
                out.push_back(static_cast<int>((l >> 16) & 0xFF));
            }
            return out;
        };
        // The result is not checked here, since the comparison below shows any missing report with
        // its values.
        PumpUntil(rig, [&] { return percents().size() >= c.percents.size(); });
        msg::PumpFor(1000);  // nothing more follows
        EXPECT_EQ(percents(), c.percents);
        // A second execute without a new rehearsal is refused.
        const std::size_t before = rig.notes.size();
        // Returns 0 because the request went out. The refusal comes afterwards as notification
        // 0xB80F.
        ASSERT_EQ(rig.md->SendRangeEditNoReply(r), 0);
        EXPECT_TRUE(PumpUntil(rig, [&] { return !Notes(rig, 0xB80F, before).empty(); }));
    }
}

TEST(MdEdit, TheDividePointIsReportedBackWithinTheTrack) {
    for (const bool reports : {true, false}) {
        sim::Scenario s = FourTracks(2, 30);
        s.mdA.reportsDividePoint = reports;
        Rig rig(s);
        DividePoint point;
        ASSERT_EQ(rig.md->BeginDivide(point), 0);
        for (const int seconds : {40, 300}) {
            const std::size_t from = rig.notes.size();
            const std::array<int, 3> at = PointAt(seconds);
            // Succeeds whether or not the deck reports the point back, so a caller cannot count on
            // a report.
            ASSERT_EQ(rig.md->SetDividePoint(at[0], at[1], at[2]), 0);
            const bool came = PumpUntil(
                rig, [&] { return !Notes(rig, 0xB846, from).empty(); }, 500);
            EXPECT_EQ(came, reports);
            if (came) {
                // Track 2 ends at 200 s: a point past it comes back as its end.
                const std::array<int, 3> want = PointAt(std::min(seconds, 200));
                const LPARAM l = Notes(rig, 0xB846, from)[0];
                // The cluster arrives with its high byte lowest, so the two bytes are swapped. The
                // end at 200 s is cluster 97, sector 28, group 1.
                EXPECT_EQ(((l & 0xFF) << 8) | ((l >> 8) & 0xFF), want[0]);
                EXPECT_EQ((l >> 16) & 0xFF, want[1]);
                EXPECT_EQ((l >> 24) & 0xFF, want[2]);
            }
        }
        // Ends the divide that was begun and never confirmed.
        EXPECT_EQ(rig.md->CancelEdit(), 0);
    }
}

TEST(MdEdit, LevelReportsComeWhileAskedFor) {
    Rig rig(FourTracks());
    rig.md->SetEditFlagA(1);  // the reports are the test's to fetch
    std::vector<int> lengths;
    rig.onMessage = [&] {
        if (!rig.notes.empty() && rig.notes.back().first == 0xB8C2) {
            BYTE data[DeviceEvent::kMaxData];
            lengths.push_back(
                rig.driver.GetEventData(static_cast<WORD>(rig.notes.back().second), data));
        }
    };
    ASSERT_EQ(rig.md->SendC2(17, 255), 0);
    ASSERT_TRUE(PumpUntil(rig, [&] { return lengths.size() >= 3; }));
    // A first argument of 0 ends the reports that 17 started. The 300 ms pumped next let those
    // already on their way arrive, and after that the number must stand still.
    ASSERT_EQ(rig.md->SendC2(0, 255), 0);
    msg::PumpFor(300);
    const std::size_t stopped = lengths.size();
    msg::PumpFor(1000);
    EXPECT_EQ(lengths.size(), stopped);
    // Each fetch returned five bytes; a report whose data someone else had taken would show here
    // as another length.
    EXPECT_EQ(lengths, std::vector<int>(lengths.size(), 5));
    rig.md->SetEditFlagA(0);
}

TEST(MdEdit, AnExecuteThatCannotGoOutSaysSoAndKeepsTheUndo) {
    Rig rig(FourTracks());
    ASSERT_EQ(rig.md->EraseTrack(4, 0), 0);
    ASSERT_NE(rig.md->HasUndo(), 0);
    // With the link closed the request cannot go out, so the range edit does not happen and the
    // erase before it can still be undone.
    rig.driver.Close();
    MdRangeRecord r;
    r.field = {0, 2, 0, 0, 0, 0xFFFF, 0xFF, 0xFF, 0xFC};
    EXPECT_NE(rig.md->SendRangeEditNoReply(r), 0);
    EXPECT_NE(rig.md->HasUndo(), 0);
}

}  // namespace
