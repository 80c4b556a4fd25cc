// The MD deck component end to end: the real link driver over the
// simulator's pseudo-terminal, the system unit read first, and an MD
// database in the test's folder. The start-up read of single decks and
// changers with known and unknown, titled and untitled discs, the transport
// requests, every recording setting with its read-back, the rescaling of a
// changer's recordable times, the capability tests, times and the reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/doc/md_deck_access.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using Bytes = std::vector<BYTE>;

sim::MdTrack Track(std::uint32_t seconds, std::uint8_t mode = 0, std::string a = {}) {
    return {seconds, mode, std::move(a), {}};
}

// The free time of 600 s unless a test names another is what the recordable times are compared
// with further down.
sim::MdDisc Md(int slot, std::vector<sim::MdTrack> tracks, std::string title = {},
               std::uint32_t recordable = 600) {
    sim::MdDisc d;
    d.slot = slot;
    d.titleA = std::move(title);
    d.tracks = std::move(tracks);
    d.recordableS = recordable;
    return d;
}

// A QX-A230 whose deck A holds the discs; slots above 1 make it a changer.
sim::Scenario Deck(std::vector<sim::MdDisc> discs, int slots = 1, int current = 1) {
    // Byte 1 of the info is the number of slots and byte 1 of the status the current disc; both
    // have to fit the discs given.
    sim::Scenario s = sim::Builtin("QX-A230");
    s.mdA.discs = std::move(discs);
    s.mdA.info[1] = static_cast<std::uint8_t>(slots);
    s.mdA.status[1] = static_cast<std::uint8_t>(current);
    return s;
}

// A simulated deck with the driver, the system unit and the deck object joined to it. The
// constructor reads in the system unit but leaves the deck unread, so a test can first put records
// into the database or set a mark; Init then does the deck's start-up read. The deck's reports
// arrive through the queue, so they are seen only while messages are pumped.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario, double speed = 10.0)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        // The window is set before the unit and the deck exist. Reports that arrive in between
        // reach OnMessage and are dropped there.
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        md = std::make_unique<CMdDeck>(CMdDeck::kAddressA, &driver, &doc, unit.get(), &db.db,
                                       nullptr);
    }
    ~Rig() {
        // The deck uses the unit, and both use the driver, so they are taken down in the reverse
        // order of their making.
        md.reset();
        unit.reset();
        driver.Close();
    }
    // Pumps until the reports of the start-up are handled and then clears the hints, so a test
    // sees only what it brings about itself. A test of the start-up's own hints has to call
    // md->Init directly.
    int Init() {
        const int rc = md->Init();
        msg::PumpFor(200);
        doc.hints.clear();
        return rc;
    }
    // Counts what is in the log at this moment, without waiting. For a request that is answered
    // this is enough once the call has returned; for one without an answer use WaitSent.
    std::size_t Sent(const Bytes& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    // Waits for the first matching frame and then counts, so a result of 1 says the frame came and
    // had not been repeated by then.
    std::size_t WaitSent(const Bytes& prefix, std::size_t from = 0) {
        realwait::WaitLogged(simulator.Log(), sim::FromProgram(prefix), 20000, from);
        return Sent(prefix, from);
    }
    std::size_t Mark() { return simulator.Log().Size(); }
    // Looks at the simulated deck itself and not at what the program believes of it, pumping
    // meanwhile so that the program keeps running.
    bool WaitDeck(const std::function<bool(const sim::MdDeckState&)>& done) {
        return msg::GetPump().WaitWhilePumping([&] { return done(simulator.GetState().mdA); },
                                               RealMs(3000));
    }
    // The 1 picks title A, here and in TrackTitle; 0 would be title B. Disc 0 is the current one.
    std::string DiscTitle(int disc = 0) {
        std::string out;
        md->GetDiscTitle(1, out, disc);
        return out;
    }
    std::string TrackTitle(int track, int disc = 0) {
        std::string out;
        md->GetTrackTitle(1, track, out, disc);
        return out;
    }
    // Goes over five slots, so the result is compared as a whole with a changer of five.
    std::vector<int> States() {
        std::vector<int> out;
        for (int slot = 1; slot <= 5; ++slot) {
            out.push_back(md->GetSlotState(slot));
        }
        return out;
    }
    // A record for the disc the deck reads as this TOC, before the start-up.
    // A record of the disc as a read stores it: one timed track per track.
    int Known(BYTE last, BYTE h, BYTE m, BYTE s, const std::string& title,
              const std::vector<int>& lengths) {
        // The key has to equal the TOC the deck will report, so the time is the sum of the
        // lengths: for 200 s and 150 s it is 350 s, given as 0, 5, 50. With another sum the
        // start-up would not find the record.
        DiscInfo info;
        info.key.bytes[0] = 1;
        info.key.bytes[1] = last;
        info.key.bytes[2] = h;
        info.key.bytes[3] = m;
        info.key.bytes[4] = s;
        CopyText(info.titleA, title);
        const int record = db.db.AddDisc(info);
        for (int t = 0; t < last; ++t) {
            // The row is inserted by the count of tracks before it, from 0, while its length is
            // set by the track number, from 1.
            db.db.InsertBlankTrack(record, t);
            db.db.SetTrackLength(record, t + 1, lengths.at(static_cast<std::size_t>(t)), 0);
        }
        return record;
    }

    doctest::TestDb db{"md.2db", kDbKindMd};
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CMdDeck> md;

private:
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        // Both are checked because a report can come while the rig is being built. The unit gets
        // the report before the deck, which works with the unit.
        if (m == WM_USER && unit && md) {
            unit->OnNotify(w, l);
            md->OnNotify(w, l);
        }
        return 0;
    }
};

constexpr int kEmpty = CComponent::kSlotEmpty;
constexpr int kRead = CComponent::kSlotRead;
constexpr int kUnread = CComponent::kSlotUnread;

// ---- Start-up read -----------------------------------------------------------

TEST(MdDeckInit, ASingleDeckReadsItsDiscsTitlesOrFindsItsRecord) {
    // With `known` a record titled "Mine" is put in before the start-up. Its disc carries another
    // title, so the title shown afterwards tells which of the two was used.
    struct Case {
        const char* name;
        std::vector<sim::MdDisc> discs;
        bool known;
        int state;
        std::string title;
        std::vector<std::string> tracks;
        std::vector<int> lengths;
    } cases[] = {
        {"titled",
         {Md(1, {Track(200, 0, "One"), Track(150, 2, "LP:Two"), Track(90, 0, "LP:Three")},
             "Songs")},
         false,
         kRead,
         "Songs",
         {"One", "Two", "LP:Three"},  // "LP:" goes only from long-play tracks
         {200, 150, 90}},
        {"untitled", {Md(1, {Track(61), Track(62)})}, false, kRead, "", {"", ""}, {61, 62}},
        {"known",
         {Md(1, {Track(200), Track(150)}, "On the disc")},
         true,
         kRead,
         "Mine",
         {"", ""},
         {200, 150}},
        {"empty", {}, false, kEmpty, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Deck(c.discs));
        // Two tracks of 200 s and 150 s make 350 s, which the TOC shows as 0:05:50.
        const int known = c.known ? rig.Known(2, 0, 5, 50, "Mine", {200, 150}) : -1;
        ASSERT_EQ(rig.Init(), 0);
        EXPECT_EQ(rig.md->GetSlotCount(), 1);
        EXPECT_EQ(rig.md->GetSlotState(1), c.state);
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x25}), 1u);
        // A slot without a disc has no record, and the index comes back as an error code and not
        // as a record number.
        if (c.state != kRead) {
            EXPECT_EQ(rig.md->GetDiscDbIndex(1), CComponent::kErrDiscNotRead);
            continue;
        }
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        if (c.known) {
            EXPECT_EQ(record, known);
            // A known disc is not asked for its titles (0x48): the record's own text stands, even
            // where the disc says something else.
            EXPECT_EQ(rig.Sent({0x09, 0x00, 0x60, 0xB0, 0x48}), 0u);
        } else {
            EXPECT_EQ(rig.db.db.GetDiscGenre(record), kNewGenre);
        }
        EXPECT_EQ(rig.DiscTitle(), c.title);
        EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(c.tracks.size()));
        for (std::size_t t = 0; t < c.tracks.size(); ++t) {
            const int n = static_cast<int>(t) + 1;
            EXPECT_EQ(rig.TrackTitle(n), c.tracks[t]) << n;
            EXPECT_EQ(rig.md->GetTrackLength(0, n), c.lengths[t]) << n;
        }
        EXPECT_EQ(rig.md->GetRecordableSeconds(0), 600);
        EXPECT_EQ(rig.md->GetTime(0, 1), 600);
        // Kind 0 is the recorded time, kind 1 the free time and kind 2 the two together.
        EXPECT_EQ(rig.md->GetTime(0, 2), rig.md->GetTime(0, 0) + 600);
    }
}

TEST(MdDeckInit, ATrackTimeTheDeckDoesNotTellIsStoredAsUnknown) {
    constexpr int kUnknown = kNoLength;
    struct Case {
        const char* name;
        std::function<void(sim::Scenario&)> setUp;
        std::vector<int> lengths;
    } const cases[] = {
        {"refused after the first track's",
         [](sim::Scenario& s) {
             // The switch takes effect once the first 0x45 has gone through; from then on the deck
             // refuses that request. So track 1 gets its 100 s and tracks 2 and 3 stay unknown.
             sim::PartwaySwitch refuse;
             refuse.after = 0x45;
             refuse.refuse[0x45] = 0x0F;
             s.controls[0xB0].switches.push_back(refuse);
         },
         {100, kUnknown, kUnknown}},
        {"answered as 255:255:255",
         [](sim::Scenario& s) { s.mdA.discs[0].tracks[1].timeUnknown = true; },
         {100, kUnknown, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s =
            Deck({Md(1, {Track(100, 1, "One"), Track(200, 1, "Two"), Track(300, 1, "Three")})});
        // The scenario is changed before the rig is built from it, because the start-up read has
        // to meet the fault.
        c.setUp(s);
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        ASSERT_EQ(rig.md->GetSlotState(1), kRead);
        const int record = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        for (int t = 1; t <= 3; ++t) {
            const int length = c.lengths[static_cast<std::size_t>(t - 1)];
            EXPECT_EQ(rig.md->GetTrackLength(0, t), length) << t;
            // An unknown time brings no record mode with it.
            EXPECT_EQ(rig.db.db.GetTrackAttrB(record, t), length == kUnknown ? 0 : 1) << t;
        }
        // A refused time does not end the reading: the last track still gets its title.
        EXPECT_EQ(rig.TrackTitle(3), "Three");
    }
}

TEST(MdDeckInit, AChangerReadsTheCurrentDiscAndLeavesTheOthersForLater) {
    Rig rig(Deck({Md(1, {Track(100)}), Md(2, {Track(100), Track(200)}, "Two"), Md(4, {Track(300)})},
                 5, 2));
    // The record fits the disc in slot 4, whose 300 s read as 0:05:00.
    const int known = rig.Known(1, 0, 5, 0, "Four", {300});
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.md->GetSlotCount(), 5);
    // Slot 4 counts as read although it is not loaded, since its TOC led to a record. Slot 1 has a
    // disc without a record and waits until it is loaded.
    EXPECT_EQ(rig.States(), (std::vector<int>{kUnread, kRead, kEmpty, kRead, kEmpty}));
    EXPECT_EQ(rig.md->GetCurrentDisc(), 2);
    EXPECT_EQ(rig.DiscTitle(2), "Two");
    EXPECT_EQ(rig.md->GetDiscDbIndex(4), known);
    EXPECT_EQ(rig.md->GetTime(4, 0), 300);
    EXPECT_EQ(rig.md->GetTime(3, 0), -1);  // no disc in slot 3
    EXPECT_EQ(rig.md->IsDiscPresent(3), 0);
    EXPECT_EQ(rig.md->IsDiscPresent(4), 1);
    // Recordable times were read for the read discs only.
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xB0, 0x54}), 2u);
}

// Silent after its disc list: the first TOC read goes unanswered (its
// re-send included) and the deck is asked nothing more at start-up.
TEST(MdDeckInit, AChangerThatFallsSilentIsAskedNothingMoreAfterItsFirstUnansweredRead) {
    sim::Scenario s = Deck({Md(1, {Track(100)}), Md(2, {Track(100)}), Md(4, {Track(300)})}, 5, 2);
    // Falls silent after 0x72, so the slots are known to be filled or empty but no TOC is read.
    sim::PartwaySwitch silent;
    silent.after = 0x72;
    silent.silent = true;
    s.controls[0xB0].switches.push_back(silent);
    Rig rig(s, 100.0);
    const std::size_t mark = rig.Mark();
    const std::uint64_t start = clk::Now();
    ASSERT_EQ(rig.Init(), 0);
    const std::uint64_t took = clk::Now() - start;
    // Two timeouts pass, one for the request and one for its re-send. One more request left
    // without an answer would take the time past the third.
    EXPECT_GE(took, 2u * CDeviceCmd::kDefaultTimeoutMs);
    EXPECT_LT(took, 3u * CDeviceCmd::kDefaultTimeoutMs);
    EXPECT_EQ(rig.States(), (std::vector<int>{kUnread, kUnread, kEmpty, kUnread, kEmpty}));
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xB0, 0x0E}, mark), 2u);  // slot 1's, sent twice
    // After the re-send only the announcement, which asks for no answer.
    const auto toc = sim::FromProgram({0x06, 0x00, 0x60, 0xB0, 0x0E});
    const long first = rig.simulator.Log().Find(toc, mark);
    // The search goes on behind the first frame and so finds the re-send; everything the deck is
    // sent after that is then looked at.
    const long resent = rig.simulator.Log().Find(toc, static_cast<std::size_t>(first + 1));
    ASSERT_GE(resent, 0);
    const auto records = rig.simulator.Log().Records();
    for (std::size_t i = static_cast<std::size_t>(resent + 1); i < records.size(); ++i) {
        const sim::FrameRecord& r = records[i];
        // In a frame the first byte counts those that follow, byte 3 is the address and byte 4 the
        // opcode. Frames too short to have an opcode are passed over.
        if (r.direction == sim::Direction::kFromProgram && r.bytes.size() >= 5 &&
            r.bytes[3] == 0xB0) {
            EXPECT_EQ(r.bytes[4], 0x25) << i;
        }
    }
}

TEST(MdDeckInit, ADeckThatNeverGetsReadyFailsTheStartUp) {
    sim::Scenario s = Deck({Md(1, {Track(100)})});
    // Byte 11 of the status is the ready byte. The other tests have it at 2 for a ready deck; kept
    // at 1 it makes the start-up wait until it gives up.
    s.mdA.status[11] = 1;
    Rig rig(s, 200.0);
    const std::uint64_t start = clk::Now();
    EXPECT_EQ(rig.md->Init(), CComponent::kErrInitFailed);
    // The start-up holds out for at least 500 s by the program's clock, which the speed of 200
    // brings down to seconds of real time.
    EXPECT_GE(clk::Now() - start, 500u * 1000u);
}

TEST(MdDeckInit, ADeckWithItsGroupFunctionOnHasItSwitchedOff) {
    sim::Scenario s = Deck({Md(1, {Track(100)})});
    s.model = "QX-Z900";  // an unlisted model: the long info form is read
    s.mdA.info[6] = 0x20;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    // The bit tells what the deck reported at the read and stays set after the function was
    // switched off; the frame below is the switching off.
    EXPECT_EQ(rig.md->HasInfoBit5(), 1);
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xB0, 0xC8, 0x00}), 1u);
}

// ---- Transport -------------------------------------------------------------

TEST(MdDeckTransport, EachOperationSendsItsRequest) {
    sim::Scenario s = Deck({Md(1, {Track(100), Track(100), Track(100)})});
    s.system.state[0] = 0x04;  // the system plays MD
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    CMdDeck& md = *rig.md;
    // The steps run on one rig in this order, and each one starts from the state the last one
    // left: next needs the deck playing, and the fader and the eject are sent to a stopped deck.
    // Three tracks leave room for next and for the cue on track 3.
    struct Step {
        const char* name;
        std::function<int()> op;
        Bytes frame;
        std::uint8_t state;  // the deck's play state after it
    } const steps[] = {
        {"play",
         [&] { return md.Play(); },
         {0x08, 0x00, 0x60, 0xB0, 0x50, 0x00, 0x00, 0x01, 0x00},
         17},
        {"next", [&] { return md.NextTrack(); }, {0x04, 0x00, 0x60, 0xB0, 0x08}, 17},
        {"pause", [&] { return md.Pause(); }, {0x04, 0x00, 0x60, 0xB0, 0x03}, 18},
        {"stop", [&] { return md.Stop(); }, {0x04, 0x00, 0x60, 0xB0, 0x01}, 16},
        {"cue",
         [&] { return md.PauseAt(1, 3); },
         {0x08, 0x00, 0x60, 0xB0, 0x50, 0x00, 0x01, 0x03, 0x01},
         18},
        {"stop", [&] { return md.Stop(); }, {0x04, 0x00, 0x60, 0xB0, 0x01}, 16},
        {"fader", [&] { return md.Fader(); }, {0x04, 0x00, 0x60, 0xB0, 0x0B}, 16},
        {"eject",
         [&] { return md.Eject(3); },
         {0x07, 0x00, 0x60, 0xB0, 0x04, 0x00, 0x00, 0x00},
         16},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(step.op(), 0);
        EXPECT_EQ(rig.WaitSent(step.frame, mark), 1u);
        // The simulated deck is watched first, since a status read sent before it has changed
        // would bring the old play state.
        EXPECT_TRUE(
            rig.WaitDeck([&](const sim::MdDeckState& d) { return d.status[4] == step.state; }));
        // The deck's own report of the change comes first; the status read
        // is answered after it.
        msg::PumpFor(300);
        EXPECT_EQ(md.RefreshStatus(), 0);
        EXPECT_EQ(md.GetPlayState(), step.state);
    }
    // A single deck ejects the loaded disc whatever disc is named.
    EXPECT_TRUE(rig.simulator.GetState().mdA.discs.empty());
}

// Record from stop on track 2 stops the deck first: a deck that leaves its
// track then stands by after its last track; one that keeps it would
// record over it, and is stopped with the overwrite message.
TEST(MdDeckTransport, RecordStandbyOnARecordedTrackIsStopped) {
    // Both kinds of deck start stopped on track 2. Which one it is shows only after the stop that
    // Record sends, so the program has to look at the track the deck then names.
    for (const bool keepsTrack : {true, false}) {
        SCOPED_TRACE(keepsTrack);
        sim::Scenario s = Deck({Md(1, {Track(100), Track(100)})});
        s.system.state[0] = 0x04;
        s.mdA.status[2] = 2;  // the deck stands on track 2
        s.mdA.keepsTrackWhenStopped = keepsTrack;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(rig.md->Record(), 0);
        EXPECT_EQ(rig.WaitSent({0x04, 0x00, 0x60, 0xB0, 0x01}, mark), 1u);
        EXPECT_EQ(rig.WaitSent({0x04, 0x00, 0x60, 0xB0, 0x07}, mark), 1u);
        // The message is the hint (20, 28) with the overwrite error as its value.
        auto refused = [&] {
            for (const CUpdateHint& h : rig.doc.hints) {
                if (h.target == 20 && h.code == 28 && h.value == CMdDeck::kErrOverwrite) {
                    return true;
                }
            }
            return false;
        };
        if (keepsTrack) {
            EXPECT_TRUE(msg::GetPump().WaitWhilePumping(refused, rig.RealMs(3000)));
            // A deck that kept its track goes back to state 16, stopped, so nothing on the disc is
            // recorded over.
            EXPECT_TRUE(rig.WaitDeck([](const sim::MdDeckState& d) { return d.status[4] == 16; }));
            continue;
        }
        EXPECT_TRUE(rig.WaitDeck([](const sim::MdDeckState& d) { return d.status[4] == 22; }));
        // Here the wait is meant to run out: the message must stay away for the whole time.
        EXPECT_FALSE(msg::GetPump().WaitWhilePumping(refused, rig.RealMs(3000)));
        EXPECT_EQ(rig.md->GetPlayState(), CComponent::kStateRecordPause);
        // Track 0 means no track, which is how the deck stands by to record after the last one.
        EXPECT_EQ(rig.md->GetCurrentTrack(), 0);
        EXPECT_EQ(rig.simulator.GetState().mdA.status[2], 0);
    }
}

TEST(MdDeckTransport, PlayTrackZeroOnTheCurrentDiscOnlyTellsTheWindows) {
    Rig rig(Deck({Md(1, {Track(100)})}));
    ASSERT_EQ(rig.Init(), 0);
    const std::size_t mark = rig.Mark();
    // Track 0 on the current disc asks for nothing the deck has to do, so no play request (0x50)
    // goes out. The one hint names disc 1.
    EXPECT_EQ(rig.md->PlayTrack(0, 0), 0);
    msg::PumpFor(200);
    EXPECT_EQ(rig.Sent({0x08, 0x00, 0x60, 0xB0, 0x50}, mark), 0u);
    EXPECT_EQ(sysunit::Hints(rig.doc.hints), (std::vector<std::vector<int>>{{3, 7, 1}}));
}

TEST(MdDeckTransport, WhereDeckASwitchesTheInputsPlayFirstSelectsMd) {
    sim::Scenario s = sim::Builtin("QX-A200");  // the inputs switched through deck A
    s.mdA.discs = {Md(1, {Track(100)})};
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    int function = -1;
    rig.unit->GetCurrentFunction(function);
    // The system starts on CD, so that the change to MD below can be put down to Play.
    ASSERT_EQ(function, CSystemUnit::kFunctionCd);
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.md->Play(), 0);
    EXPECT_EQ(rig.WaitSent({0x08, 0x00, 0x60, 0xB0, 0x50, 0x00, 0x00, 0x01, 0x00}, mark), 1u);
    rig.unit->GetCurrentFunction(function);
    EXPECT_EQ(function, CSystemUnit::kFunctionMd);
}

// ---- Settings ----------------------------------------------------------------

TEST(MdDeckSettings, EachSettingGoesToTheDeckAndReadsBack) {
    Rig rig(Deck({Md(1, {Track(100)})}));
    ASSERT_EQ(rig.Init(), 0);
    CMdDeck& md = *rig.md;
    // The fade times and the level come from the deck's start-up read. They differ from the values
    // set below, so a setting that did nothing would be noticed.
    EXPECT_EQ(md.GetFadeTime(1), 5);
    EXPECT_EQ(md.GetFadeTime(2), 5);
    EXPECT_EQ(md.GetRecordLevel(), 0x10);
    // The steps build on each other: the record option is sent in one frame with the record mode,
    // so it carries the 3 set by the step before. Option 4 becomes bit 4, which is 0x10.
    struct Step {
        const char* name;
        std::function<int()> op;
        Bytes frame;
        std::function<bool()> check;
    } const steps[] = {
        {"record mode",
         [&] { return md.SetRecordMode(3); },
         {0x06, 0x00, 0x60, 0xB0, 0xA0, 0x00, 0x03},
         [&] { return md.GetRecordMode() == 3 && md.GetMdStatus().recordMode == 3; }},
        {"record option",
         [&] { return md.SetRecordOption(4, 1); },
         {0x06, 0x00, 0x60, 0xB0, 0xA0, 0x10, 0x03},
         [&] { return md.GetRecordOptions() == 0x10 && md.GetRecordOptionField(1) == 1; }},
        {"fade in",
         [&] { return md.SetFadeTime(1, 9); },
         {0x07, 0x00, 0x60, 0xB0, 0x74, 0x01, 0x01, 0x09},
         [&] { return md.GetFadeTime(1) == 9; }},
        {"fade out",
         [&] { return md.SetFadeTime(2, 3); },
         {0x07, 0x00, 0x60, 0xB0, 0x74, 0x01, 0x02, 0x03},
         [&] { return md.GetFadeTime(2) == 3; }},
        {"level",
         [&] { return md.SetRecordLevel(0x14); },
         {0x06, 0x00, 0x60, 0xB0, 0x57, 0x01, 0x14},
         [&] { return md.GetRecordLevel() == 0x14; }},
        {"repeat",
         [&] { return md.SetPlayMode(0, 1); },
         {0x05, 0x00, 0x60, 0xB0, 0xA1, 0x01},
         [&] { return true; }},
        {"remote edit mode",
         [&] {
             // This setter has no result, so the step gives 0 itself, and whether it worked shows
             // in the frame and the check.
             md.SetRemoteEditMode(2);
             return 0;
         },
         {0x05, 0x00, 0x60, 0xB0, 0x3E, 0x02},
         [&] { return md.IsRemoteEditMode() == 1; }},
        {"input",
         [&] { return md.SelectInput(5) ? 0 : -1; },
         {0x06, 0x00, 0x60, 0xB0, 0xCD, 0x05, 0x00},
         [&] { return true; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(step.op(), 0);
        // The wait matters for requests without an answer, such as the edit mode, where the call
        // can return before the frame is in the log.
        EXPECT_EQ(rig.WaitSent(step.frame, mark), 1u);
        EXPECT_TRUE(step.check());
    }
    // Read from the simulated deck, so the settings are seen to have arrived and not just to have
    // been remembered by the program.
    const sim::MdDeckState deck = rig.simulator.GetState().mdA;
    EXPECT_EQ(deck.fadeIn, 9);
    EXPECT_EQ(deck.fadeOut, 3);
    EXPECT_EQ(deck.level, 0x14);
    EXPECT_EQ(deck.editMode, 2);
    // The same mode again, or an input already selected: nothing is sent.
    // A status report the deck sent before it took the input may still be
    // queued and answer the first read: read until the deck's input shows.
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] { return md.RefreshStatus() == 0 && (md.GetInput() & 0x0F) == 5; }, rig.RealMs(3000)));
    const std::size_t mark = rig.Mark();
    EXPECT_EQ(md.SetRecordMode(3), 0);
    // FALSE tells the caller that no request was needed because the input is already selected.
    EXPECT_EQ(md.SelectInput(5), FALSE);
    EXPECT_EQ(md.SetRecordOption(4, 1), 0);
    msg::PumpFor(200);
    // The prefix stops before the opcode and so covers the frames of all three settings, which
    // have the same length.
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0xB0}, mark), 0u);
    // The recording input's own level, not the sync level.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.inputLevels[5] = 0x30; });
    int level = -1;
    EXPECT_EQ(md.ReadInputLevel(level), 0);
    EXPECT_EQ(level, 0x30);
    // The group times follow the deck's own mode byte when asked to.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.status[6] = 2; });
    EXPECT_EQ(md.RefreshStatus(), 0);
    unsigned time = 0;
    // Mode -1 takes the mode from the deck's status. Ten groups are 1161 in 0.1 ms, and mode 2
    // counts them twice: 2322.
    md.GroupsToTime(0, 0, 10, time, -1);
    EXPECT_EQ(time, 2322u);
}

TEST(MdDeckSettings, ARecordModeChangeRescalesTheOtherDiscsOfAChanger) {
    Rig rig(Deck(
        {Md(1, {Track(100)}, "", 1000), Md(2, {Track(200)}, "", 800), Md(3, {Track(300)}, "", 400)},
        5, 1));
    // The discs in slots 2 and 3 are made known, 200 s as 0:03:20 and 300 s as 0:05:00. Otherwise
    // they would stay unread and have no recordable time to rescale.
    rig.Known(1, 0, 3, 20, "Two", {200});
    rig.Known(1, 0, 5, 0, "Three", {300});
    ASSERT_EQ(rig.Init(), 0);
    ASSERT_EQ(rig.States(), (std::vector<int>{kRead, kRead, kRead, kEmpty, kEmpty}));
    // The rows are run one after the other on the same rig, so each starts from the times the last
    // one left: disc 2 goes 800, 3200, 1600, 1600, 800 and 800.
    struct Case {
        int mode;
        int two, three;  // recordable seconds of discs 2 and 3 afterwards
    } const cases[] = {
        {3, 3200, 1600},  // 0 → 3: four times as much
        {2, 1600, 800},   // 3 → 2: half
        {1, 1600, 800},   // 2 → 1: unchanged
        {0, 800, 400},    // 1 → 0: half
        {2, 800, 400},    // 0 → 2: bit 0 unchanged, nothing rescaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(rig.md->SetRecordMode(c.mode), 0);
        EXPECT_EQ(rig.md->GetRecordableSeconds(2), c.two);
        EXPECT_EQ(rig.md->GetRecordableSeconds(3), c.three);
        EXPECT_EQ(rig.md->GetRecordableSeconds(1), 1000);  // the deck's own answer
    }
}

TEST(MdDeckSettings, CapabilityTestsFollowTheInfoBytes) {
    struct Case {
        // Bits 2, 3 and 4 of byte 6 each take away the digital recording. Bit 2 alone also takes
        // away the choice of input, and bit 3 alone shows in the second column. Bits 3 and 4 of
        // byte 5 count only where CanRecordFromInput is asked with 1.
        BYTE byte5, byte6;
        BOOL select, bit3Clear, digital, fromInputFlag, fromInput8, fromInput5;
    } const cases[] = {
        {0x00, 0x00, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE},
        {0x00, 0x04, FALSE, TRUE, FALSE, FALSE, FALSE, TRUE},
        {0x00, 0x08, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE},
        {0x00, 0x10, TRUE, TRUE, FALSE, FALSE, FALSE, TRUE},
        {0x10, 0x00, TRUE, TRUE, TRUE, FALSE, TRUE, TRUE},
        {0x08, 0x00, TRUE, TRUE, TRUE, FALSE, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.byte5) << " " << int(c.byte6));
        sim::Scenario s = Deck({Md(1, {Track(100)})});
        s.model = "QX-Z900";
        s.mdA.info[5] = c.byte5;
        s.mdA.info[6] = c.byte6;
        // Input 8 is in the status from the start-up on. The last column is tested after a change
        // to input 5, for which none of the rows takes the recording away.
        s.mdA.status[10] = 0x08;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        CMdDeck& md = *rig.md;
        EXPECT_EQ(md.GetCapabilityByte(), c.byte5);
        EXPECT_EQ(md.CanSelectInput(), c.select);
        EXPECT_EQ(md.IsCapabilityBit3Clear(), c.bit3Clear);
        EXPECT_EQ(md.CanRecordDigital(), c.digital);
        EXPECT_EQ(md.CanRecordFromInput(1), c.fromInputFlag);
        EXPECT_EQ(md.CanRecordFromInput(0), c.fromInput8);
        rig.simulator.Modify([](sim::Scenario& sc) { sc.mdA.status[10] = 0x05; });
        // The change was made inside the simulator without a report, so the program learns of
        // input 5 only by this read.
        ASSERT_EQ(md.RefreshStatus(), 0);
        EXPECT_EQ(md.CanRecordFromInput(0), c.fromInput5);
    }
}

// ---- Times and reload --------------------------------------------------------

TEST(MdDeckTimes, TimesOfADiscAndTheDiscUseBar) {
    Rig rig(Deck({Md(1, {Track(3600), Track(123)}, "", 900)}));
    ASSERT_EQ(rig.Init(), 0);
    CMdDeck& md = *rig.md;
    // 3600 s and 123 s are 3723 s.
    EXPECT_EQ(md.GetTime(0, 0), 3723);  // 1 h 2 min 3 s recorded
    EXPECT_EQ(md.GetTime(1, 1), 900);
    EXPECT_EQ(md.GetTime(1, 5), 900);
    EXPECT_EQ(md.GetTime(1, 2), 3723 + 900);
    EXPECT_EQ(md.GetTime(1, 3), 0);  // no track in the status
    // An unknown kind gives -1, which sets it apart from the 0 of a kind that has nothing to show.
    EXPECT_EQ(md.GetTime(1, 9), -1);
    int total = 0, first = 0, second = 0;
    md.GetTimes(total, first, second, 0);
    EXPECT_EQ(total, 3723 + 900);
    EXPECT_EQ(first, 3723);
    EXPECT_EQ(second, 0);
    // In the progress display the same three values no longer hold seconds: the total is the
    // number of steps, 2 tracks + 2 = 4.
    md.SetTimeDisplayMode(CMdDeck::kTimesProgress);
    md.GetTimes(total, first, second, 0);
    EXPECT_EQ(total, 4);  // track count + 2
}

TEST(MdDeckReload, TheTitlesAreReadAnewInsideTheEditModeAndKeepWhatOnlyThePcKnew) {
    Rig rig(Deck({Md(1, {Track(100, 0, "A"), Track(200, 0, "B")}, "Old")}));
    ASSERT_EQ(rig.Init(), 0);
    const int old = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(old, 0);
    // The artist text, the genre and the picture are known only to the database. The reload makes
    // the record anew from the disc, so they have to be carried over.
    ASSERT_EQ(rig.db.db.SetDiscTextC(old, "Kept"), 0);
    ASSERT_EQ(rig.db.db.SetDiscGenre(old, 9), 0);
    ASSERT_EQ(rig.db.db.SetJacketOrg(old, "cover.bmp"), 0);
    // Changed in the simulator without a report, so the new title can only come from the reload.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.discs[0].titleA = "New"; });
    const std::size_t mark = rig.Mark();
    rig.md->ReloadDisc();
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xB0, 0x3E, 0x02}, mark), 1u);
    // The end of the edit mode awaits no answer, hence the wait. The begin frame above is already
    // in the log when ReloadDisc returns.
    EXPECT_EQ(rig.WaitSent({0x05, 0x00, 0x60, 0xB0, 0x3E, 0x00}, mark), 1u);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    EXPECT_EQ(rig.DiscTitle(), "New");
    std::string text;
    rig.db.db.GetDiscTextC(record, text);
    EXPECT_EQ(text, "Kept");
    EXPECT_EQ(rig.db.db.GetDiscGenre(record), 9);
    rig.db.db.GetJacketOrg(record, text);
    EXPECT_EQ(text, "cover.bmp");
    // The search by key has to lead to the record the slot uses; a leftover of the old one under
    // the same key could be found in its place.
    EXPECT_EQ(rig.db.db.FindDiscByKey(&rig.md->GetDiscKey(0)), record);  // the old one went
    EXPECT_EQ(rig.md->GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
    const auto hints = sysunit::Hints(rig.doc.hints);
    ASSERT_GE(hints.size(), 3u);
    // The hints of the reload lie between (20, 30, 1) and (20, 30, 0), the first and the last one
    // sent.
    EXPECT_EQ(hints.front(), (std::vector<int>{20, 30, 1}));
    EXPECT_EQ(hints.back(), (std::vector<int>{20, 30, 0}));
}

TEST(MdDeckReload, AReadThatFailsKeepsTheRecordAndTheSlotAsTheyWere) {
    // The failure is switched on after the start-up, so there is a whole record and a read slot
    // that could be lost.
    struct Case {
        const char* name;
        std::function<void(Rig&)> fail;
    } const cases[] = {
        {"the TOC refused", [](Rig& r) { r.simulator.SetRefusal(0xB0, 0x0E, 0x0F); }},
        {"the deck silent", [](Rig& r) { r.simulator.SetSilent(0xB0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Deck({Md(1, {Track(100, 0, "A"), Track(200, 0, "B")}, "Old")}), 50.0);
        ASSERT_EQ(rig.Init(), 0);
        const int old = rig.md->GetDiscDbIndex(0);
        ASSERT_GE(old, 0);
        ASSERT_EQ(rig.db.db.SetDiscTextC(old, "Kept"), 0);
        ASSERT_EQ(rig.db.db.SetUrl(old, "http://example.org/"), 0);
        // A selected track is part of what has to survive, as the marks are kept with the slot and
        // not in the record.
        rig.md->SetTrackWord(1, CComponent::kTrackSelected, 0);
        // Counts the rows in use, so a half-made record left behind by the failed read would show
        // as a difference.
        const int used = rig.db.db.GetUsedCount();
        c.fail(rig);
        rig.md->ReloadDisc();
        EXPECT_EQ(rig.md->GetDiscDbIndex(0), old);
        EXPECT_EQ(rig.md->GetSlotState(1), kRead);
        EXPECT_EQ(rig.db.db.GetUsedCount(), used);
        EXPECT_EQ(rig.DiscTitle(), "Old");
        EXPECT_EQ(rig.TrackTitle(2), "B");
        std::string text;
        rig.db.db.GetUrl(old, text);
        EXPECT_EQ(text, "http://example.org/");
        EXPECT_EQ(rig.md->GetTrackWord(1, 0), CComponent::kTrackSelected);
        EXPECT_EQ(rig.md->GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
        // The closing hint comes after a failure too; without it whoever acted on the opening one
        // would be left waiting.
        EXPECT_EQ(sysunit::Hints(rig.doc.hints).back(), (std::vector<int>{20, 30, 0}));
        EXPECT_EQ(rig.simulator.GetState().mdA.editMode, 0);
    }
}

TEST(MdDeckReload, ADiscExchangedDuringTheReloadIsReadAsItselfAndTheOldKeepsItsRecord) {
    Rig rig(Deck({Md(1, {Track(100, 0, "A"), Track(200, 0, "B")}, "Old")}));
    ASSERT_EQ(rig.Init(), 0);
    const int old = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(old, 0);
    ASSERT_EQ(rig.db.db.SetDiscTextC(old, "Old artist"), 0);
    // The reload has the TOC; then the disc in the slot is exchanged.
    sim::PartwaySwitch exchange;
    // The exchange comes right after the TOC was read (0x0E). The reload then holds the TOC of the
    // old disc while the titles would come from the new one.
    exchange.after = 0x0E;
    // Three tracks against the two of the old disc, so byte 1 of the key, the last track, tells
    // which disc a slot shows.
    exchange.disc = Md(1, {Track(30, 0, "X"), Track(40, 0, "Y"), Track(50, 0, "Z")}, "New");
    rig.simulator.AddSwitch(0xB0, exchange);
    rig.md->ReloadDisc();
    // Waits for the load to end, for the slot to be read, for the new disc's key and for its
    // record. The slot was read before the exchange as well, so its state alone would say nothing.
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            return rig.md->GetMdStatus().discLoad == 1 && rig.md->GetSlotState(1) == kRead &&
                   rig.md->GetDiscKey(0).bytes[1] == 3 && rig.md->GetDiscDbIndex(0) >= 0;
        },
        rig.RealMs(3000)));
    msg::PumpFor(300);
    const int record = rig.md->GetDiscDbIndex(0);
    EXPECT_EQ(rig.DiscTitle(), "New");
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.TrackTitle(3), "Z");
    EXPECT_EQ(rig.md->GetTrackLength(0, 3), 50);
    // The old disc keeps its record, its texts did not go onto the new one,
    // and no record of a half-read disc is left.
    std::string text;
    rig.db.db.GetDiscTextC(record, text);
    EXPECT_EQ(text, "");
    rig.db.db.GetDiscTextC(old, text);
    EXPECT_EQ(text, "Old artist");
    EXPECT_EQ(rig.db.db.FindDiscByKey(&rig.md->GetDiscKey(0)), record);
    // Three rows for the old disc with its two tracks and four for the new one with three;
    // anything more would be left over from the broken-off read.
    EXPECT_EQ(rig.db.db.GetUsedCount(), 3 + 4);  // each disc with its tracks
    EXPECT_EQ(rig.md->IsBusy(), 0);
    EXPECT_EQ(rig.simulator.GetState().mdA.editMode, 0);  // the reload's edit mode is off again
}

// ---- Titles written to the deck ----------------------------------------------

// The opcodes of deck A's frames since `from`, for the ones named.
std::vector<int> Opcodes(Rig& rig, std::size_t from, std::initializer_list<int> of) {
    // Keeps the order and the repeats, so a whole sequence can be compared. Opcodes that are not
    // named, such as status reads in between, are left out.
    std::vector<int> out;
    const auto records = rig.simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const sim::FrameRecord& r = records[i];
        if (r.direction == sim::Direction::kFromProgram && r.kind == sim::RecordKind::kFrame &&
            r.bytes.size() >= 5 && r.bytes[3] == 0xB0 &&
            std::find(of.begin(), of.end(), r.bytes[4]) != of.end()) {
            out.push_back(r.bytes[4]);
        }
    }
    return out;
}

TEST(MdDeckTitles, DiscAndTrackTitlesGoToTheDeckInsideTheEditModeAndThenToTheDatabase) {
    Rig rig(Deck({Md(1, {Track(100, 0, "One"), Track(100, 0, "Two")}, "Disc")}));
    ASSERT_EQ(rig.Init(), 0);
    std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.md->SetDiscTitle(1, "A new name of 20 ch", 0), 0);
    // The edit mode's end awaits no answer: the sequence is whole once it came.
    EXPECT_EQ(rig.WaitSent({0x05, 0x00, 0x60, 0xB0, 0x3E, 0x00}, mark), 1u);
    // Edit mode on, the title's head, two frames of text, edit mode off. A text frame has room for
    // 16 bytes behind its first ten, so this title takes two.
    EXPECT_EQ(Opcodes(rig, mark, {0x3E, 0x97, 0x98}),
              (std::vector<int>{0x3E, 0x97, 0x98, 0x98, 0x3E}));
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xB0, 0x3E, 0x02}, mark), 1u);
    // The last two bytes name the track and the title: 0 and 0 are the disc and title A. For title
    // B of track 2 they are 2 and 1.
    EXPECT_EQ(rig.Sent({0x08, 0x00, 0x60, 0xB0, 0x97, 0x00, 0x01, 0x00, 0x00}, mark), 1u);
    EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].titleA, "A new name of 20 ch");
    EXPECT_EQ(rig.DiscTitle(), "A new name of 20 ch");
    EXPECT_EQ(sysunit::Hints(rig.doc.hints),
              (std::vector<std::vector<int>>{{20, 26, 0}, {20, 26, 1}}));
    // Title B of track 2 in half-width kana: the deck gets its own codes.
    const std::string kana = {static_cast<char>(0xB6), static_cast<char>(0xDE),
                              static_cast<char>(0xB2)};
    mark = rig.Mark();
    // The first 0 picks title B. The letter 0xB6 and its voicing mark 0xDE become the one code F9
    // A2, and 0xB2 becomes F9 9A, so three bytes turn into four.
    EXPECT_EQ(rig.md->SetTrackTitleReg(0, 2, kana, 0), 0);
    EXPECT_EQ(rig.Sent({0x08, 0x00, 0x60, 0xB0, 0x97, 0x00, 0x01, 0x02, 0x01}, mark), 1u);
    EXPECT_EQ(rig.Sent({0x19, 0x00, 0x60, 0xB0, 0x98, 0x00, 0x01, 0x02, 0x02, 0x01, 0xF9, 0xA2,
                        0xF9, 0x9A, 0x00},
                       mark),
              1u);
    EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].tracks[1].titleB,
              std::string({static_cast<char>(0xF9), static_cast<char>(0xA2),
                           static_cast<char>(0xF9), static_cast<char>(0x9A)}));
    std::string b;
    rig.md->GetTrackTitle(0, 2, b, 0);
    // The database keeps the text as it was typed; the deck's codes exist only in the frames and
    // on the disc.
    EXPECT_EQ(b, kana);
    // Read back from the deck, it is the same text.
    EXPECT_EQ(rig.md->ReadTitleB(2, b, 0), 0);
    EXPECT_EQ(b, kana);
}

TEST(MdDeckTitles, WritesTheDeckOrTheProgramRefuses) {
    struct Case {
        const char* name;
        std::function<void(sim::Scenario&)> setUp;
        // `flag` is 1 for title A and 0 for title B. `which` is 0 for the disc's title and the
        // track number plus one for a track, so 2 writes to track 1.
        int flag, which, disc;
        std::string text;
        int result;
        bool toDeck;  // a 0x98 frame went out
    } const cases[] = {
        {"double-byte title A",
         {},
         1,
         0,
         0,
         std::string("\x82\xA0", 2),
         CMdDeck::kErrDbcsTitle,
         false},
        {"unchanged", {}, 1, 0, 0, "Disc", 0, false},
        {"no space", [](sim::Scenario& s) { s.mdA.discs[0].titleSpace = 3; }, 1, 0, 0, "Longer",
         CMdDeck::kErrNoSpaceA, false},
        {"no space for B", [](sim::Scenario& s) { s.mdA.discs[0].titleSpace = 3; }, 0, 0, 0, "AB",
         CMdDeck::kErrNoSpaceB, false},
        {"protected disc", [](sim::Scenario& s) { s.mdA.discs[0].protection = 0x04; }, 1, 0, 0,
         "New", CMdDeck::kErrNotEditable, false},
        {"title B may not be edited", [](sim::Scenario& s) { s.mdA.discs[0].tocByte8 = 0x01; }, 0,
         0, 0, "New", CMdDeck::kErrLanguages, false},
        {"the deck records", [](sim::Scenario& s) { s.mdA.status[4] = 22; }, 1, 2, 0, "New",
         CDeviceCmd::kErrRefused, true},
        {"another disc of a changer",
         [](sim::Scenario& s) {
             // Five slots make the deck a changer, with the second disc in a slot that is not
             // loaded.
             s.mdA.info[1] = 5;
             s.mdA.discs.push_back(Md(2, {Track(60)}, "Other"));
         },
         1, 0, 2, "New", CMdDeck::kErrNotNow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Deck({Md(1, {Track(100, 0, "One"), Track(100, 0, "Two")}, "Disc")});
        if (c.setUp) {
            c.setUp(s);
        }
        Rig rig(s);
        if (c.disc == 2) {
            rig.Known(1, 0, 1, 0, "Other", {60});  // disc 2 is read and editable as well
        }
        ASSERT_EQ(rig.Init(), 0);
        const std::string before = rig.DiscTitle();
        // Set after the start-up, so the count below sees the frames of this one write.
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(rig.md->WriteTitle(c.flag, c.which, c.text, c.disc, 1), c.result);
        msg::PumpFor(200);
        // Most refusals come from the program before any text is sent. A recording deck is asked
        // and refuses by itself, so there the text frame does go out. An unchanged title counts as
        // done without a frame.
        EXPECT_EQ(rig.Sent({0x19, 0x00, 0x60, 0xB0, 0x98}, mark) > 0, c.toDeck);
        // After a refusal the database must not run ahead of the deck: the disc's title and the
        // track's title stay as they were.
        if (c.result != 0) {
            EXPECT_EQ(rig.DiscTitle(), before);
            EXPECT_EQ(rig.TrackTitle(1), "One");
        }
    }
}

TEST(MdDeckTitles, ADiscSubTextLeavesTheCurrentTracksTitleAlone) {
    sim::Scenario s = Deck({Md(1, {Track(100, 0, "One"), Track(100, 0, "Two")}, "Disc")});
    // The deck is paused on track 2, so there is a current track that the text could wrongly end
    // up on.
    s.mdA.status[2] = 2;
    s.mdA.status[4] = CComponent::kStatePaused;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    ASSERT_EQ(rig.md->GetCurrentTrack(), 2);
    EXPECT_EQ(rig.md->SetDiscSubText(1, "Sub", 0), CComponent::kErrNoTracks);
    EXPECT_EQ(rig.TrackTitle(2), "Two");
    EXPECT_EQ(rig.TrackTitle(1), "One");
    EXPECT_EQ(rig.DiscTitle(), "Disc");
    // On the deck it is track 0, the disc's own title.
    EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].titleA, "Sub");
    EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].tracks[1].titleA, "Two");
}

TEST(MdDeckTitles, TitlesChangedOnTheDeckAreReadBack) {
    Rig rig(Deck({Md(1, {Track(100)}, "Old")}));
    ASSERT_EQ(rig.Init(), 0);
    // The titles are changed inside the simulator, so the program's record still says "Old" until
    // it reads them back.
    rig.simulator.Modify([](sim::Scenario& s) {
        s.mdA.discs[0].titleA = "Edited";
        s.mdA.discs[0].titleB = {static_cast<char>(0xF9), static_cast<char>(0xA1)};
    });
    // The bits are set by hand, as the deck's reports of changed names would set them.
    // WriteBackTitles then reads the titles and clears the bits.
    rig.md->SetReportBits(0x03);
    rig.md->WriteBackTitles();
    EXPECT_EQ(rig.DiscTitle(), "Edited");
    std::string b;
    rig.md->GetDiscTitle(0, b, 0);
    // The deck's code F9 A1 is turned into the single half-width byte 0xB6.
    EXPECT_EQ(b, std::string(1, static_cast<char>(0xB6)));
    EXPECT_EQ(rig.md->GetReportBits(), 0);
    EXPECT_EQ(rig.md->HasUndo(), 128);
    // The same title again: nothing goes to the deck, the undo record is cleared.
    const std::size_t mark = rig.Mark();
    // The title matches what was read back, so no edit mode is entered. The call still clears the
    // undo state that the deck's own edit had left at 128.
    EXPECT_EQ(rig.md->SetDiscTitle(1, "Edited", 0), 0);
    EXPECT_EQ(rig.Sent({0x05, 0x00, 0x60, 0xB0, 0x3E}, mark), 0u);
    EXPECT_EQ(rig.md->HasUndo(), 0);
}

TEST(MdDeckTitles, ADiscTitleThatCannotBeReadBackLeavesTheRecordAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> fail;
    } const cases[] = {
        {"refused", [](Rig& r) { r.simulator.SetRefusal(0xB0, 0x48, 0x0F); }},
        {"silent", [](Rig& r) { r.simulator.SetSilent(0xB0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MdDisc disc = Md(1, {Track(100)}, "Old");
        disc.titleB = {static_cast<char>(0xF9), static_cast<char>(0xA1)};
        Rig rig(Deck({disc}), 50.0);
        ASSERT_EQ(rig.Init(), 0);
        // In the database 1 picks title B, while the deck's GetDiscTitle takes 0 for it. With
        // "Mine" the record differs from the disc, so a title B that was read back or emptied
        // would show.
        ASSERT_EQ(rig.db.db.SetDiscTitle(rig.md->GetDiscDbIndex(0), 1, "Mine"), 0);
        c.fail(rig);
        rig.md->SetReportBits(0x03);
        rig.md->WriteBackTitles();
        EXPECT_EQ(rig.DiscTitle(), "Old");
        std::string b;
        rig.md->GetDiscTitle(0, b, 0);
        EXPECT_EQ(b, "Mine");
        // The deck was edited on its own all the same.
        EXPECT_EQ(rig.md->GetReportBits(), 0);
        EXPECT_EQ(rig.md->HasUndo(), 128);
        EXPECT_EQ(rig.md->GetSlotState(1), kRead);
    }
}

// ---- Status decoding and reports ---------------------------------------------

// 13 status bytes: disc, track, play state, play mode, ready, disc load;
// the rest as the deck leaves them.
Bytes Status(int disc, int track, int state, int mode = 0, int ready = 2, int load = 1,
             int input = 0) {
    // Byte 1 is the disc, 2 the track, 4 the play state, 7 the play mode, 10 the input, 11 the
    // ready byte and 12 the disc load. Ready 2 with load 1 is a deck at rest with its disc; load 3
    // is a change of disc and load 4 a disc read in again.
    return {0x00,
            static_cast<BYTE>(disc),
            static_cast<BYTE>(track),
            0x00,
            static_cast<BYTE>(state),
            0x00,
            0x00,
            static_cast<BYTE>(mode),
            0x00,
            0x00,
            static_cast<BYTE>(input),
            static_cast<BYTE>(ready),
            static_cast<BYTE>(load)};
}

// (target, code, value) of the hints, with the extra values where asked.
std::vector<std::vector<int>> Seen(const std::vector<CUpdateHint>& hints, bool extras) {
    std::vector<std::vector<int>> out;
    for (const CUpdateHint& h : hints) {
        std::vector<int> one{h.target, h.code, h.value};
        if (extras) {
            one.insert(one.end(), {h.extra[0], h.extra[1], h.extra[2]});
        }
        out.push_back(one);
    }
    return out;
}

TEST(MdDeckStatus, EachChangeOfAStatusBringsItsMarksAndHintsInOrder) {
    using Hints = std::vector<std::vector<int>>;
    // The first status only sets the scene, and its hints are thrown away; the second one brings
    // the hints listed. In the disc row the two (3, 9) are one for the disc's title and one for
    // its track's, and 5 is the new record's number, after the five rows of disc 1 and its four
    // tracks. Track 5 is not on disc 2, so no track is taken.
    struct Case {
        const char* name;
        Bytes old, now;
        Hints hints;
        std::function<bool(CMdDeck&)> check;
    } const cases[] = {
        {"track 3 to 4 while playing",
         Status(1, 3, 17),
         Status(1, 4, 17),
         {{3, 8, 1}, {3, 1, 17}},
         [](CMdDeck& md) { return md.GetTrackWord(4, 0) == 0x300 && md.GetTrackWord(3, 0) == 0; }},
        // No load was reported: the disc is read as at the end of a change.
        {"another disc while stopped",
         Status(1, 0, 16),
         Status(2, 5, 16),
         {{3, 6, 2}, {3, 1, 16}, {3, 9, 3}, {3, 9, 3}, {20, 29, 5}, {3, 7, 2}},
         [](CMdDeck& md) {
             return md.GetCurrentTrack() == 0 && md.GetCurrentDisc() == 2 &&
                    md.GetSlotState(2) == CComponent::kSlotRead;
         }},
        {"a play order other than Continue",
         Status(1, 0, 16, 0x08),
         Status(1, 0, 16, 0x08),
         {{20, 28, -8042}},
         [](CMdDeck& md) { return md.GetPlayModeBits34() == 1; }},
        {"repeat and disc range",
         Status(1, 0, 16),
         Status(1, 0, 16, 0x21),
         {{3, 4, 1}, {3, 3, 1}},
         [](CMdDeck& md) { return md.GetPlayModeBits02() == 1 && md.GetPlayModeBit5() == 1; }},
        {"a disc change begins",
         Status(1, 0, 16),
         Status(1, 0, 16, 0, 1, 3),
         {{20, 30, 1}, {3, 24, 0}},
         [](CMdDeck& md) { return md.IsDiscChangePending() == 1 && md.GetPendingDisc() == 1; }},
        {"the deck's own edit",
         Status(1, 0, 16),
         Status(1, 0, 48),
         {{3, 1, 48}},
         [](CMdDeck& md) { return md.IsDeckEditSeen() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Disc 2 has no record, so the row that changes to it has to read it from the deck.
        Rig rig(Deck({Md(1, {Track(60), Track(60), Track(60), Track(60)}), Md(2, {Track(60)})}, 5));
        ASSERT_EQ(rig.Init(), 0);
        rig.md->DecodeStatus(c.old.data());
        rig.doc.hints.clear();
        rig.md->DecodeStatus(c.now.data());
        EXPECT_EQ(Seen(rig.doc.hints, false), c.hints);
        EXPECT_TRUE(c.check(*rig.md));
    }
}

TEST(MdDeckStatus, AReadDuringADiscChangeEndsWithTheSlotReadAndItsHints) {
    Rig rig(Deck({Md(1, {Track(60, 0, "T")}, "Disc")}));
    ASSERT_EQ(rig.Init(), 0);
    rig.md->DecodeStatus(Status(1, 0, 16, 0, 1, 3).data());
    ASSERT_EQ(rig.md->IsDiscChangePending(), 1);
    rig.doc.hints.clear();
    // Ready turns from 1 to 2 while the load is still 3, which is the moment the disc can be read.
    // The read is done inside this call: the hints are looked at directly after it, without
    // pumping.
    rig.md->DecodeStatus(Status(1, 0, 16, 0, 2, 3).data());
    const auto hints = sysunit::Hints(rig.doc.hints);
    // Gives a hint's place in the list, or the list's size if it is missing, so a place below the
    // size also says that the hint came.
    const auto at = [&](std::vector<int> h) {
        return std::find(hints.begin(), hints.end(), h) - hints.begin();
    };
    ASSERT_LT(at({3, 7, 1}), static_cast<long>(hints.size()));
    // The windows are told of the read disc and of the end of the change before (20, 30, 0) closes
    // the whole.
    EXPECT_LT(at({3, 7, 1}), at({20, 30, 0}));
    EXPECT_LT(at({3, 24, 1}), at({20, 30, 0}));
    EXPECT_EQ(rig.md->GetSlotState(1), kRead);
    EXPECT_EQ(rig.DiscTitle(), "Disc");
}

TEST(MdDeckStatus, DiscLoadFourForgetsTheRecordAndTheNextReadFindsItByItsKey) {
    Rig rig(Deck({Md(1, {Track(60)}, "Disc")}));
    ASSERT_EQ(rig.Init(), 0);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_EQ(rig.db.db.SetDiscTextC(record, "Artist"), 0);
    // Load 4 breaks the tie between slot and record but deletes neither the record nor the slot's
    // key, and that is why the search by key still finds it.
    rig.md->DecodeStatus(Status(1, 0, 16, 0, 1, 4).data());
    EXPECT_EQ(rig.md->GetSlotState(1), kUnread);
    EXPECT_EQ(rig.md->GetDiscDbIndex(1), CComponent::kErrDiscNotRead);
    EXPECT_EQ(rig.db.db.FindDiscByKey(&rig.md->GetDiscKey(1)), record);
    rig.md->DecodeStatus(Status(1, 0, 16, 0, 2, 1).data());
    EXPECT_EQ(rig.md->GetSlotState(1), kRead);
    // The same record number and the artist below show that the disc was found again and not
    // entered a second time.
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
    EXPECT_EQ(rig.DiscTitle(), "Disc");
    std::string artist;
    rig.db.db.GetDiscTextC(record, artist);
    EXPECT_EQ(artist, "Artist");
}

// A changer that reads the disc of its loaded slot in again (a disc
// exchanged in place: play state 19 with disc load 4, the read, then
// stopped with disc load 1) leaves the record of the disc that was there in
// the file: the same disc, or that disc after another, is found by its key
// with what the owner set on it.
TEST(MdDeckChanger, ADiscReadInAgainInItsSlotKeepsItsRecord) {
    const sim::MdDisc first = Md(1, {Track(100, 0, "A"), Track(200, 0, "B")}, "First");
    const sim::MdDisc other = Md(1, {Track(30, 0, "X"), Track(40, 0, "Y"), Track(50)}, "Other");
    Rig rig(Deck({first, Md(2, {Track(70)}, "Two")}, 5, 1));
    ASSERT_EQ(rig.Init(), 0);
    const int record = rig.md->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    ASSERT_EQ(rig.db.db.SetDiscTextC(record, "First artist"), 0);
    // A copy, because the slot's own key changes with the disc and is needed later to look for the
    // first one.
    const DiscKey key = rig.md->GetDiscKey(0);
    const auto exchange = [&](const sim::MdDisc& in) {
        ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, in));
        // The begin of the read has to be seen first. When the same disc is put back, the second
        // wait would otherwise be met at once by the state from before the exchange.
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] { return rig.md->GetMdStatus().discLoad == 4; }, rig.RealMs(3000)))
            << "the read of " << in.titleA << " did not begin";
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] {
                return rig.md->GetMdStatus().discLoad == 1 && rig.md->IsDiscChangePending() == 0 &&
                       rig.md->GetSlotState(1) == kRead && rig.md->GetDiscDbIndex(0) >= 0 &&
                       rig.DiscTitle() == in.titleA;
            },
            rig.RealMs(3000)))
            << in.titleA << " is not shown";
    };
    const auto artistOf = [&](int r) {
        std::string text;
        rig.db.db.GetDiscTextC(r, text);
        return text;
    };
    exchange(first);
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
    EXPECT_EQ(artistOf(rig.md->GetDiscDbIndex(0)), "First artist");
    // Another disc gets a record of its own; the first one's must neither be reused nor deleted,
    // although no slot points to it now.
    exchange(other);
    EXPECT_NE(rig.md->GetDiscDbIndex(0), record);
    EXPECT_EQ(rig.db.db.FindDiscByKey(&key), record);
    EXPECT_EQ(artistOf(record), "First artist");
    exchange(first);
    EXPECT_EQ(rig.md->GetDiscDbIndex(0), record);
    EXPECT_EQ(artistOf(rig.md->GetDiscDbIndex(0)), "First artist");
    EXPECT_EQ(rig.TrackTitle(2), "B");
}

TEST(MdDeckStatus, AKnownDiscPutInInPlaceOfAnotherStartsWithItsOwnTrackWords) {
    Rig rig(Deck({Md(1, {Track(60), Track(60), Track(60)}, "Out")}));
    // 30 s and 40 s make 70 s, which is 0:01:10 in the key. The disc is known, so it takes the
    // short way through its record instead of a full read.
    const int known = rig.Known(2, 0, 1, 10, "Known", {30, 40});  // 30 s and 40 s
    ASSERT_EQ(rig.Init(), 0);
    for (int t = 1; t <= 3; ++t) {
        rig.md->SetTrackWord(t, CComponent::kTrackSelected, 0);
    }
    // There is one word more than tracks, since track numbers start at 1: four for three tracks,
    // and three for the two of the disc that follows.
    ASSERT_EQ(MdDeckTestAccess::WordCount(*rig.md, 1), 4u);
    ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, Md(1, {Track(30), Track(40)}, "In")));
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            return rig.md->GetMdStatus().discLoad == 1 && rig.md->GetSlotState(1) == kRead &&
                   rig.md->GetDiscDbIndex(0) == known;
        },
        rig.RealMs(3000)));
    msg::PumpFor(200);
    EXPECT_EQ(rig.DiscTitle(), "Known");
    EXPECT_EQ(rig.md->GetTrackCount(0), 2);
    TrackSelection selection;
    // Without new words the marks on tracks 1 and 2 of the old disc would now select tracks of the
    // new one.
    EXPECT_EQ(rig.md->GetSelectedTracks(selection, 0), 0);
    EXPECT_EQ(rig.md->GetTrackWord(1, 0), 0);
    EXPECT_EQ(rig.md->GetTrackWord(2, 0), 0);
    EXPECT_EQ(MdDeckTestAccess::WordCount(*rig.md, 1), 3u);
}

// An MD read in while its writes fail (a full disk) keeps only part of its
// record; once writes go through again, the disc put in again is completed
// in that record rather than left half-made.
TEST(MdDeckStatus, ADiscReadWhileTheDiskWasFullIsCompletedWhenItIsPutInAgain) {
    const sim::MdDisc disc =
        Md(1, {Track(61, 0, "One"), Track(62, 0, "Two"), Track(63, 0, "Three")}, "Songs");
    Rig rig(Deck({disc}));
    // The limit is set before the start-up, so the record breaks off in the middle of the first
    // read.
    rig.db.db.SetWriteLimit(9);  // the disc record and its first track
    ASSERT_EQ(rig.Init(), 0);
    const int record = rig.md->GetDiscDbIndex(0);
    // The record exists in spite of the failed writes, and the later checks need its number.
    ASSERT_GE(record, 0);
    ASSERT_NE(rig.md->GetTrackLength(0, 3), 63);  // half-made
    rig.db.db.SetWriteLimit(-1);

    ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, disc));
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            // The number has to be the same as before, so the half-made record was filled up and
            // no second one was made; track 3 now has its 63 s.
            return rig.md->GetMdStatus().discLoad == 1 && rig.md->GetSlotState(1) == kRead &&
                   rig.md->GetDiscDbIndex(0) == record && rig.md->GetTrackLength(0, 3) == 63;
        },
        rig.RealMs(3000)));
    msg::PumpFor(200);
    const char* titles[] = {"One", "Two", "Three"};
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(rig.TrackTitle(t), titles[t - 1]);
        EXPECT_EQ(rig.md->GetTrackLength(0, t), 60 + t);
    }
    // A title typed on a row that was missing is stored.
    ASSERT_EQ(rig.md->SetTrackTitle(CComponent::kTitleA, 3, "Late", 0), 0);
    std::string a;
    std::string b;
    ASSERT_EQ(rig.db.db.GetTrackTitles(record, 3, a, b), 0);
    EXPECT_EQ(a, "Late");
}

TEST(MdDeckReports, TimeTrackAndDeckReports) {
    Rig rig(Deck({Md(1, {Track(60), Track(60)})}));
    ASSERT_EQ(rig.Init(), 0);
    // Puts the deck in play on track 1, so the report of track 2 is a real change.
    rig.md->DecodeStatus(Status(1, 1, 17).data());
    rig.md->SetTimeMode(0);
    // A time is hours, minutes, seconds: 1, 2, 3 is 3600 + 120 + 3 = 3723 s. Three bytes of 0xFF
    // mean no time; the hint then shows zeros, while GetPlayTime gives -1. A new track sets the
    // time back to 0 and tells the windows so.
    struct Case {
        const char* name;
        BYTE code;
        Bytes data;
        std::vector<std::vector<int>> hints;  // with extras
        int playTime;
    } const cases[] = {
        {"1:02:03", 0x51, {0x00, 1, 2, 3}, {{3, 5, 0, 1, 2, 3}}, 3723},
        {"0:01:15", 0x51, {0x00, 0, 1, 15}, {{3, 5, 0, 0, 1, 15}}, 75},
        {"no time", 0x51, {0x00, 0xFF, 0xFF, 0xFF}, {{3, 5, 0, 0, 0, 0}}, -1},
        {"track 2", 0x50, {0x00, 0x01, 0x02}, {{3, 8, 1, 2, 0, 0}, {3, 5, 0, 0, 0, 0}}, 0},
        {"TOC changed on the deck", 0xC4, {}, {{20, 28, -8041, 0, 0, 0}}, 0},
        {"disc name changed", 0xC7, {0x01}, {{20, 31, 0, 0, 0, 0}}, 0},
        {"group function", 0xC8, {0x01}, {{20, 32, 0, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.doc.hints.clear();
        // The deck reports under 0xB8, while it is asked under 0xB0.
        rig.simulator.SendReport(0xB8, c.code, c.data);
        EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] { return rig.doc.hints.size() >= c.hints.size(); }, rig.RealMs(3000)));
        // Waits a little beyond the expected number, so that a hint too many would be caught by
        // the comparison.
        msg::PumpFor(50);
        EXPECT_EQ(Seen(rig.doc.hints, true), c.hints);
        if (c.code == 0x51 || c.code == 0x50) {
            EXPECT_EQ(rig.md->GetPlayTime(), c.playTime);
        }
    }
    // Left by the report of the changed name, whose data byte was 1.
    EXPECT_EQ(rig.md->GetReportBits(), 0x01);
    EXPECT_EQ(rig.md->GetCurrentTrack(), 2);
}

TEST(MdDeckReports, TracksOutsideTheDiscAreDroppedAndLogged) {
    Rig rig(Deck({Md(1, {Track(60), Track(60)})}));
    ASSERT_EQ(rig.Init(), 0);
    rig.md->DecodeStatus(Status(1, 1, 17).data());
    std::vector<std::string> lines;
    logs::SetSink([&](const std::string& line) {
        if (line.find("names track") != std::string::npos) {
            lines.push_back(line);
        }
    });
    rig.doc.hints.clear();
    // Track 3 is the one a recording would add after the last: it is taken.
    rig.simulator.SendReport(0xB8, 0x50, {0x00, 0x01, 9});
    // The whole status is dropped for its bad track, so its state 18 is not taken either and the
    // deck still counts as playing.
    rig.simulator.SendReport(0xB8, 0x70, Status(1, 200, 18));
    rig.simulator.SendReport(0xB8, 0x50, {0x00, 0x01, 3});
    EXPECT_TRUE(msg::GetPump().WaitWhilePumping([&] { return rig.md->GetCurrentTrack() == 3; },
                                                rig.RealMs(3000)));
    msg::PumpFor(50);
    // One line each for track 9 and track 200, and none for track 3.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(rig.md->GetPlayState(), CComponent::kStatePlaying);
    for (const CUpdateHint& h : rig.doc.hints) {
        EXPECT_FALSE(h.code == hint::kCurrentTrack && h.extra[0] != 3) << h.extra[0];
    }
    // A status read naming such a track takes none.
    rig.simulator.Modify([](sim::Scenario& s) { s.mdA.status[2] = 77; });
    lines.clear();
    // An answer to a status read is treated otherwise than a report: the rest of it is taken, and
    // the track becomes 0. It too is logged once.
    ASSERT_EQ(rig.md->RereadStatus(0), 0);
    // The sink writes to a vector of this test, so it is taken away before that vector goes.
    logs::SetSink(nullptr);
    EXPECT_EQ(rig.md->GetCurrentTrack(), 0);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(MdDeckReports, ADisplayedInputAtTheDeckNamesItsFunction) {
    sim::Scenario s = sim::Builtin("QX-A190");  // configuration 0: deck A is the hub
    s.mdA.discs = {Md(1, {Track(60)})};
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    // Without the PC choosing the deck's input (info byte 6 bit 2) nothing is said.
    rig.md->DecodeStatus(Status(1, 0, 16, 0, 2, 1, 0x08).data());
    EXPECT_TRUE(std::none_of(rig.doc.hints.begin(), rig.doc.hints.end(),
                             [](const CUpdateHint& h) { return h.code == 22; }));
}

// ---- What the deck does on its own ----------------------------------------------

// The hints whose (target, code) is one of those named, as (target, code,
// value), in order.
std::vector<std::vector<int>> HintsOf(const std::vector<CUpdateHint>& hints,
                                      std::initializer_list<std::pair<int, int>> of) {
    std::vector<std::vector<int>> out;
    for (const CUpdateHint& h : hints) {
        if (std::find(of.begin(), of.end(), std::make_pair(h.target, h.code)) != of.end()) {
            out.push_back({h.target, h.code, h.value});
        }
    }
    return out;
}

bool HasHint(const std::vector<CUpdateHint>& hints, int target, int code, int value) {
    return std::any_of(hints.begin(), hints.end(), [&](const CUpdateHint& h) {
        return h.target == target && h.code == code && h.value == value;
    });
}

// Deck A's reports since `from`: code and data.
std::vector<Bytes> DeckReports(Rig& rig, std::size_t from) {
    std::vector<Bytes> out;
    const auto records = rig.simulator.Log().Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const sim::FrameRecord& r = records[i];
        if (r.direction == sim::Direction::kToProgram && r.kind == sim::RecordKind::kFrame &&
            r.bytes.size() >= 5 && r.bytes[3] == 0xB8) {
            // The first four bytes are left out, so index 0 is the report's code. In a status
            // report the status bytes therefore lie one further on: the track is at 3, the ready
            // byte at 12 and the load at 13.
            out.emplace_back(r.bytes.begin() + 4, r.bytes.end());
        }
    }
    return out;
}

// These lengths come from the program's record and not from the simulated deck, so they show an
// edit only after the data were updated.
std::vector<int> Lengths(CMdDeck& md) {
    std::vector<int> out;
    for (int t = 1; t <= md.GetTrackCount(0); ++t) {
        out.push_back(md.GetTrackLength(0, t));
    }
    return out;
}

TEST(MdDeckOnItsOwn, AnEditAtTheDeckRunsItsEditStatesAndTheProgramIsToldTheDiscChanged) {
    using Kind = sim::MdEdit::Kind;
    using Hints = std::vector<std::vector<int>>;
    // The play states an edit at the deck goes through, 48 to 51, and then 16 for stopped.
    const Hints edited = {{3, 1, 48}, {3, 1, 49}, {3, 1, 50}, {3, 1, 51}, {3, 1, 16}};
    const auto with = [&](Hints tail) {
        Hints all = edited;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Lengths 60, 70 and 80 show what was done: erasing track 2 leaves 60 and 80, dividing track 1
    // at 20 s gives 20 and 40, and combining track 1 with the next gives 130. A move leaves the
    // last track and the total time alone, so the TOC brings no (3, 7).
    struct Case {
        const char* name;
        sim::MdEdit edit;
        Hints hints;               // (3, 1), (3, 7), (20, 28) and (20, 31), in order
        std::vector<int> lengths;  // once the data are updated
        std::string title;
    };
    // A vector, not an array: g++ -O3 takes the array's strings for
    // uninitialised at their destruction.
    const std::vector<Case> cases = {
        {"erase",
         {Kind::kErase, 2, 0, 0, {}},
         with({{20, 28, -8041}, {3, 7, 1}}),
         {60, 80},
         "Disc"},
        {"divide",
         {Kind::kDivide, 1, 0, 20, {}},
         with({{20, 28, -8041}, {3, 7, 1}}),
         {20, 40, 70, 80},
         "Disc"},
        {"combine",
         {Kind::kCombine, 1, 0, 0, {}},
         with({{20, 28, -8041}, {3, 7, 1}}),
         {130, 80},
         "Disc"},
        // The same tracks in another order: the TOC reads as before.
        {"move", {Kind::kMove, 3, 1, 0, {}}, with({{20, 28, -8041}}), {80, 60, 70}, "Disc"},
        {"disc title",
         {Kind::kDiscTitle, 0, 0, 0, "Renamed"},
         with({{20, 31, 0}}),
         {60, 70, 80},
         "Renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Deck({Md(1, {Track(60), Track(70), Track(80)}, "Disc")}));
        ASSERT_EQ(rig.Init(), 0);
        const std::size_t mark = rig.Mark();
        ASSERT_TRUE(rig.simulator.MdEditOnDeck(0xB0, c.edit));
        EXPECT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] {
                return HintsOf(rig.doc.hints, {{3, 1}, {3, 7}, {20, 28}, {20, 31}}).size() >=
                       c.hints.size();
            },
            rig.RealMs(3000)));
        // Pumps on after the expected number was reached, to catch hints that should not come.
        msg::PumpFor(300);
        EXPECT_EQ(HintsOf(rig.doc.hints, {{3, 1}, {3, 7}, {20, 28}, {20, 31}}), c.hints);
        // The deck's order: the edit states, the stop, then what changed.
        const auto reports = DeckReports(rig, mark);
        ASSERT_GE(reports.size(), 6u);
        const Bytes& last = reports.back();
        if (c.edit.kind == Kind::kDiscTitle) {
            EXPECT_EQ(last, (Bytes{0xC7, 0x01}));
        } else {
            EXPECT_EQ(last[0], 0x71);
            EXPECT_EQ(reports[reports.size() - 2], Bytes{0xC4});
            // The slot's TOC follows the deck's report at once; the record keeps its old tracks
            // until the reload below.
            EXPECT_EQ(rig.md->GetToc(1).last, c.lengths.size());
        }
        // The mark set by state 48 is still there after a change of title and is cleared after a
        // change of the tracks.
        EXPECT_EQ(rig.md->IsDeckEditSeen(), c.edit.kind == Kind::kDiscTitle ? 1 : 0);
        if (c.edit.kind == Kind::kDiscTitle) {
            // A changed title needs only the titles read back, while changed tracks need the whole
            // disc read anew.
            rig.md->WriteBackTitles();  // what the main view runs on (20, 31)
            EXPECT_EQ(rig.md->HasUndo(), 128);
        } else {
            rig.md->ReloadDisc();  // the user updates the data
        }
        EXPECT_EQ(Lengths(*rig.md), c.lengths);
        EXPECT_EQ(rig.DiscTitle(), c.title);
    }
}

TEST(MdDeckOnItsOwn, AnEditIsNotTakenWhileRecordingOrOnAProtectedDisc) {
    sim::Scenario s = Deck({Md(1, {Track(60), Track(70)})});
    s.mdA.status[4] = 21;
    // The simulator is asked directly, without a program. A new one is built for each state of the
    // scenario.
    sim::CSimulator recording(s);
    EXPECT_FALSE(recording.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kErase, 1, 0, 0, {}}));
    s.mdA.status[4] = 16;
    s.mdA.discs[0].protection = 0x04;
    sim::CSimulator locked(s);
    EXPECT_FALSE(locked.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kErase, 1, 0, 0, {}}));
    s.mdA.discs[0].protection = 0;
    sim::CSimulator open(s);
    EXPECT_FALSE(open.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kErase, 3, 0, 0, {}}));  // no track 3
    // The point lies at the end of a 60 s track, so there would be nothing left for the second
    // part.
    EXPECT_FALSE(open.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kDivide, 1, 0, 60, {}}));
    EXPECT_TRUE(open.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kCombine, 1, 0, 0, {}}));
    // Busy with that one, the deck takes no second edit.
    EXPECT_FALSE(open.MdEditOnDeck(0xB0, {sim::MdEdit::Kind::kErase, 1, 0, 0, {}}));
}

TEST(MdDeckRecording, ARecordingAddsTracksThatTheReportsAndTheTocShow) {
    sim::Scenario s = Deck({Md(1, {Track(60), Track(60)}, "Disc", 600)});
    s.system.state[0] = 0x04;
    s.mdA.recordTrackS = 5;  // the source changes track every 5 s
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    CMdDeck& md = *rig.md;
    // The waits are given in real time, so the deck's time is converted once for the simulator's
    // speed.
    const int room = rig.RealMs(3000);
    const std::size_t mark = rig.Mark();
    // Record standby on no track records after the last: nothing is overwritten.
    EXPECT_EQ(md.Record(), 0);
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return md.GetPlayState() == 22; }, room));
    msg::PumpFor(200);
    EXPECT_FALSE(HasHint(rig.doc.hints, 20, 28, CMdDeck::kErrOverwrite));
    EXPECT_EQ(md.Play(), 0);  // from record standby: record
    // Waits for track 3 and then for track 4, so the TOC is seen to grow by one track at a time
    // during the recording.
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return md.GetToc(1).last == 3; }, room));
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping([&] { return md.GetToc(1).last == 4; }, room));
    EXPECT_EQ(md.GetPlayState(), 21);
    EXPECT_TRUE(HasHint(rig.doc.hints, 3, 8, 1));
    // The rest goes onto one track, which takes its title once the deck has
    // written the track's TOC.
    rig.simulator.Modify([](sim::Scenario& sc) { sc.mdA.recordTrackS = 0; });
    // Read after the splitting was switched off, so this track stays the one being recorded.
    const int live = rig.simulator.GetState().mdA.status[2];
    ASSERT_GE(live, 4);
    int rc = CDeviceCmd::kErrRefused;
    // The deck refuses a title for a track that is not yet in its TOC. Only that refusal is tried
    // again, up to ten times with a pause; any other result ends the loop.
    for (int attempt = 0; attempt < 10 && rc == CDeviceCmd::kErrRefused; ++attempt) {
        // WriteTitle takes the track number plus one, because 0 is the disc.
        rc = md.WriteTitle(1, live + 1, "Live", 0, 0);
        if (rc == CDeviceCmd::kErrRefused) {
            msg::PumpFor(500);
        }
    }
    EXPECT_EQ(rc, 0);
    // Set before the stop, so that a TOC reported during the recording is not taken for the one
    // after it.
    const std::size_t stop = rig.Mark();
    EXPECT_EQ(md.Stop(), 0);
    // The deck stops, then reports the TOC it has written.
    ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
        [&] {
            // The stop alone is not enough. The deck writes the TOC afterwards, so the wait also
            // asks for its last track to be the disc's last and for the TOC (0x71) to be the
            // latest report.
            return md.GetPlayState() == 16 &&
                   md.GetToc(1).last == rig.simulator.GetState().mdA.discs[0].tracks.size() &&
                   !DeckReports(rig, stop).empty() && DeckReports(rig, stop).back()[0] == 0x71;
        },
        room));
    msg::PumpFor(200);
    const sim::MdDeckState deck = rig.simulator.GetState().mdA;
    const std::vector<sim::MdTrack>& tracks = deck.discs[0].tracks;
    ASSERT_GE(tracks.size(), 4u);
    EXPECT_EQ(md.GetToc(1).last, tracks.size());
    EXPECT_EQ(tracks[static_cast<std::size_t>(live - 1)].titleA, "Live");
    EXPECT_GE(tracks[2].seconds, 5u);  // a new track each 5 s
    std::uint32_t recorded = 0;
    // The first two tracks were on the disc before, so the recorded ones start at index 2. Their
    // seconds are what the 600 s of free time went down by.
    for (std::size_t t = 2; t < tracks.size(); ++t) {
        recorded += tracks[t].seconds;
    }
    EXPECT_EQ(deck.discs[0].recordableS, 600 - recorded);
    // Each new track came as the track report and the status, then (once
    // written) the TOC with the last track raised.
    const auto reports = DeckReports(rig, mark);
    const auto four = std::find(reports.begin(), reports.end(), Bytes{0x50, 0x00, 0x01, 0x04});
    // The track report has to be there and be followed by one more, which the next lines look at.
    ASSERT_GE(std::distance(four, reports.end()), 2);
    // The status directly behind the track report names the same track, with the code in front
    // moving it to index 3.
    EXPECT_EQ((*(four + 1))[0], 0x70);
    EXPECT_EQ((*(four + 1))[3], 4);  // the status's track
    // The search starts at the report of track 4, so the TOC found is the first one written after
    // that track began.
    const auto toc = std::find_if(four, reports.end(), [](const Bytes& r) { return r[0] == 0x71; });
    ASSERT_NE(toc, reports.end());
    EXPECT_EQ((*toc)[5], 4);  // the last track
    // The user updates the data: the record holds the recorded tracks.
    md.ReloadDisc();
    EXPECT_EQ(md.GetTrackCount(0), static_cast<int>(tracks.size()));
    EXPECT_EQ(rig.TrackTitle(live), "Live");
    EXPECT_EQ(md.GetTrackLength(0, 3), static_cast<int>(tracks[2].seconds));
}

// An MD holding a take of 0'00" never fits the look-up check (its record
// holds a track at 0 s): each load of it in a changer cycle reads it back
// from the deck once, though each of the load's last statuses reads the disc
// again.
TEST(MdDeckChanger, ADiscThatNeverFitsIsReadBackOncePerLoad) {
    Rig rig(
        Deck({Md(1, {Track(100, 0, "Take"), Track(0)}, "Short"), Md(2, {Track(70)}, "Two")}, 5, 1));
    ASSERT_EQ(rig.Init(), 0);
    int readBacks = 0;
    // The repeated reading shows in no result, so it is counted by the line the program logs for
    // it.
    logs::SetSink([&](const std::string& line) {
        if (line.find("they are read again from the deck") != std::string::npos) {
            ++readBacks;
        }
    });
    // The statuses of a load at the changer, each handled whole before the
    // next: the change begins, names the new disc, has it read, stops.
    const auto load = [&](int from, int to) {
        // `from` is still named in the first status and `to` from the second on. The third, with
        // ready 2, and the fourth, with load 1, each have the disc read, and the second of these
        // reads must not go back to the deck.
        rig.md->DecodeStatus(Status(from, 0, 19, 0, 1, 3).data());
        rig.md->DecodeStatus(Status(to, 0, 19, 0, 1, 3).data());
        rig.md->DecodeStatus(Status(to, 0, 19, 0, 2, 3).data());
        rig.md->DecodeStatus(Status(to, 0, 16, 0, 2, 1).data());
        EXPECT_EQ(rig.md->IsDiscChangePending(), 0);
        EXPECT_EQ(rig.md->GetSlotState(to), kRead);
    };
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        load(1, 2);
        EXPECT_EQ(rig.DiscTitle(), "Two");
        // Reset after disc 2 was loaded, so only the load of disc 1 is counted.
        readBacks = 0;
        load(2, 1);
        // One per load, in the second cycle as in the first: the disc is read back again when it
        // returns, but once.
        EXPECT_EQ(readBacks, 1);
        EXPECT_EQ(rig.DiscTitle(), "Short");
        EXPECT_EQ(rig.TrackTitle(1), "Take");
    }
    // Takes the sink away while the counter it refers to still exists.
    logs::SetSink(nullptr);
}

TEST(MdDeckChanger, ADiscChangeReadsTheNewDiscAndTellsTheWindowsInTheDecksOrder) {
    using Then = sim::MdAfterChange;
    // `load` is the disc load the change ends with: 2 where the deck stands by to record, 1
    // otherwise. The pairs show the course, first not ready, then ready with the load still
    // running, then its end. A disc exchanged in its slot goes through load 4 instead of 3.
    struct Case {
        const char* name;
        std::function<void(Rig&)> start;
        int disc, state, load, track;
        std::vector<std::array<int, 2>> readyAndLoad;  // p11 and p12 of each status
    } const cases[] = {
        {"at the deck, to play",
         [](Rig& r) { EXPECT_TRUE(r.simulator.MdChangeDisc(0xB0, 3, Then::kPlay, 2)); },
         3,
         17,
         1,
         2,
         {{1, 3}, {2, 3}, {2, 1}}},
        {"at the deck, to record on it",
         [](Rig& r) { EXPECT_TRUE(r.simulator.MdChangeDisc(0xB0, 3, Then::kRecord)); },
         3,
         22,
         2,
         0,  // standing by to record after the last track
         {{1, 3}, {2, 3}, {2, 2}}},
        {"the disc exchanged",
         [](Rig& r) { EXPECT_TRUE(r.simulator.MdExchangeDisc(0xB0, Md(1, {Track(30)}, "Three"))); },
         1,
         16,
         1,
         0,
         {{1, 4}, {2, 4}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Deck({Md(1, {Track(60), Track(60)}, "One"),
                                Md(3, {Track(30), Track(40), Track(50)}, "Three")},
                               5, 1);
        s.system.state[0] = 0x04;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        // Slot 3 is unread before the change, so being read afterwards is the work of the change.
        ASSERT_EQ(rig.States(), (std::vector<int>{kRead, kEmpty, kUnread, kEmpty, kEmpty}));
        const int old = rig.md->GetDiscDbIndex(1);
        const std::size_t mark = rig.Mark();
        c.start(rig);
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] {
                return rig.md->GetMdStatus().discLoad == c.load &&
                       rig.md->GetPlayState() == c.state && HasHint(rig.doc.hints, 3, 24, 1) &&
                       rig.md->GetSlotState(c.disc) == kRead;
            },
            rig.RealMs(3000)));
        msg::PumpFor(300);
        // Each new pair once: the answers to the program's status reads repeat them.
        std::vector<std::array<int, 2>> seen;
        for (const Bytes& r : DeckReports(rig, mark)) {
            // The code and 13 status bytes make 14; shorter reports have no ready and load bytes
            // to read.
            if (r[0] == 0x70 && r.size() >= 14 &&
                (seen.empty() || seen.back() != std::array<int, 2>{r[12], r[13]})) {
                seen.push_back({r[12], r[13]});
            }
        }
        EXPECT_EQ(seen, c.readyAndLoad);
        EXPECT_EQ(rig.md->GetCurrentDisc(), c.disc);
        EXPECT_EQ(rig.md->IsDiscChangePending(), 0);
        EXPECT_EQ(rig.md->GetCurrentTrack(), c.track);
        EXPECT_EQ(rig.DiscTitle(c.disc), "Three");
        // The change began, the read disc was told, then the change ended.
        const auto hints = HintsOf(rig.doc.hints, {{3, 24}, {3, 7}});
        ASSERT_GE(hints.size(), 3u);
        // A 0 at the front and a 1 at the back enclose the change; the read disc is named in
        // between, so the windows have it before the change is declared over.
        EXPECT_EQ(hints.front(), (std::vector<int>{3, 24, 0}));
        EXPECT_EQ(hints[1], (std::vector<int>{3, 7, c.disc}));
        EXPECT_EQ(hints.back(), (std::vector<int>{3, 24, 1}));
        if (c.state == 17) {
            EXPECT_EQ(rig.md->GetTrackWord(c.track, 0), 0x300);  // the playing mark
        }
        if (c.disc == 3) {
            // A change at the changer loads another slot and leaves the record of slot 1 tied to
            // it.
            EXPECT_EQ(rig.md->GetDiscDbIndex(1), old);  // disc 1 stays in its slot
        }
    }
}

// Another disc asked for by the program (the tree, Reload, Play, the bar's
// disc menu all end in a play request for it): the deck loads it as a
// change at the deck, and a deck whose load statuses are lost still has the
// disc read once a status names it.
TEST(MdDeckChanger, AnotherDiscThePlayRequestAsksForIsReadAndReadyToRecordOn) {
    // With `cue` the disc is asked for by PauseAt and ends in state 18 instead of 17. Where the
    // load's statuses are lost, the program sees just the one pair 2 and 1, with another disc in
    // it, and has to read the disc on that alone.
    struct Case {
        const char* name;
        bool loadReports;
        bool cue;
        int state;
        std::vector<std::array<int, 2>> readyAndLoad;  // p11 and p12 of each status
    } const cases[] = {
        {"the deck reports the load", true, false, 17, {{1, 3}, {2, 3}, {2, 1}}},
        {"cued, the deck reports the load", true, true, 18, {{1, 3}, {2, 3}, {2, 1}}},
        {"the load's statuses lost", false, false, 17, {{2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The discs have different free times, 600, 900 and 700 s, so the 700 waited for below can
        // only be disc 4's.
        sim::Scenario s =
            Deck({Md(1, {Track(60), Track(60)}, "One"), Md(2, {Track(30), Track(40)}, "Two", 900),
                  Md(4, {Track(50)}, "Four", 700)},
                 5, 1);
        s.system.state[0] = 0x04;
        s.mdA.loadReports = c.loadReports;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        ASSERT_EQ(rig.States(), (std::vector<int>{kRead, kUnread, kEmpty, kUnread, kEmpty}));
        const std::size_t mark = rig.Mark();
        ASSERT_EQ(c.cue ? rig.md->PauseAt(4, 1) : rig.md->PlayTrack(4, 1), 0);
        ASSERT_TRUE(msg::GetPump().WaitWhilePumping(
            [&] {
                return rig.md->GetSlotState(4) == kRead && rig.md->GetPlayState() == c.state &&
                       rig.md->GetRecordableSeconds(4) == 700 && HasHint(rig.doc.hints, 3, 7, 4);
            },
            rig.RealMs(5000)));
        msg::PumpFor(300);
        std::vector<std::array<int, 2>> seen;
        for (const Bytes& r : DeckReports(rig, mark)) {
            if (r[0] == 0x70 && r.size() >= 14 &&
                (seen.empty() || seen.back() != std::array<int, 2>{r[12], r[13]})) {
                seen.push_back({r[12], r[13]});
            }
        }
        // Fails if the deck sent load statuses it should have lost, in which case the third row
        // would test nothing of its own.
        EXPECT_EQ(seen, c.readyAndLoad);
        EXPECT_EQ(rig.WaitSent({0x06, 0x00, 0x60, 0xB0, 0x0E, 0x00, 0x04}, mark),
                  1u);  // its TOC, once
        EXPECT_EQ(rig.md->GetCurrentDisc(), 4);
        EXPECT_EQ(rig.md->GetCurrentTrack(), 1);
        EXPECT_EQ(rig.md->IsDiscChangePending(), 0);
        // No busy state may remain, whichever way the disc came in.
        EXPECT_EQ(rig.md->GetBusyState(), 0);
        EXPECT_EQ(rig.DiscTitle(4), "Four");
        EXPECT_EQ(rig.md->GetTrackCount(4), 1);
        // The disc's record is the current one and the disc may be recorded on.
        ASSERT_GE(rig.md->GetDiscDbIndex(4), 0);
        // A read disc is not enough: the database's current record has to follow to disc 4 as
        // well.
        EXPECT_EQ(rig.db.db.GetCurrentRecord(), rig.md->GetDiscDbIndex(4));
        EXPECT_NE(rig.md->IsDiscRecordable(4), 0);
        // The mask leaves just the bits of the play mark, so other bits in the word do not matter.
        EXPECT_EQ(rig.md->GetTrackWord(1, 4) & 0x700, 0x300);  // the playing mark
        EXPECT_EQ(rig.md->GetSlotState(2), kUnread);           // the other discs wait
    }
}

TEST(MdDeckTitles, ALongPlayTrackTakesItsTitleWithThePrefixWhenTheDeckAsksForIt) {
    struct Case {
        std::uint16_t space;
        int result;
    } const cases[] = {{6, CMdDeck::kErrNoSpaceA}, {7, 0}};  // "LP:" and four letters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        sim::Scenario s = Deck({Md(1, {Track(100, 3, "LP:Song")})});
        // With this option the prefix is added by the program. The caller writes "Word", the disc
        // gets "LP:Word" of 7 bytes, and so a space of 6 is refused and one of 7 is enough.
        s.mdA.status[8] = 0x10;  // the record-option field of bit 4
        s.mdA.discs[0].titleSpace = c.space;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        // The title is shown without the prefix, since the track is a long-play one.
        EXPECT_EQ(rig.TrackTitle(1), "Song");
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(rig.md->WriteTitle(1, 2, "Word", 0, 0), c.result);
        msg::PumpFor(200);
        EXPECT_EQ(rig.Sent({0x19, 0x00, 0x60, 0xB0, 0x98}, mark), c.result == 0 ? 1u : 0u);
        // After a refusal the disc still has its old title, prefix included.
        EXPECT_EQ(rig.simulator.GetState().mdA.discs[0].tracks[0].titleA,
                  c.result == 0 ? "LP:Word" : "LP:Song");
        EXPECT_EQ(rig.TrackTitle(1), c.result == 0 ? "Word" : "Song");
    }
}

TEST(MdDeckTitles, TheReaderTellsItsProgressOncePerTitleAndThenTheNewRecord) {
    Rig rig(Deck({Md(1, {Track(60, 0, "a"), Track(60, 0, "b"), Track(60, 0, "c")}, "Disc")}));
    // Called directly and not through the rig's Init, which would clear the very hints looked at
    // here.
    ASSERT_EQ(rig.md->Init(), 0);
    const auto hints = HintsOf(rig.doc.hints, {{3, 9}, {20, 29}});
    // Four titles, one of the disc and three of the tracks, and then the hint with the new
    // record's number.
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(std::count_if(hints.begin(), hints.end(),
                            [](const std::vector<int>& h) { return h[1] == 9; }),
              4);
    EXPECT_EQ(hints.back(), (std::vector<int>{20, 29, rig.md->GetDiscDbIndex(0)}));
    for (int t = 1; t <= 3; ++t) {
        // The reading has left no mark on the tracks.
        EXPECT_EQ(rig.md->GetTrackWord(t, 0), 0) << t;
    }
}

}  // namespace
