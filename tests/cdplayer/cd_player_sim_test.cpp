// The CD changer component end to end: the real link driver over the
// simulator's pseudo-terminal, the system unit read first, and a CD
// database in the test's folder. The start-up read of full, partly empty and
// empty changers with every kind of CD text, the transport requests and
// the frames they send, a disc played through with its reports decoded,
// tray and disc changes, play modes, reloads, the settle wait's end and the
// reports that name discs the changer cannot hold.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/cd_player.h"
#include "model/hint_codes.h"
#include "model/system_unit.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "sim/simulator.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "tests/sysunit/sysunit_support.h"

namespace {

using Bytes = std::vector<BYTE>;
using HintList = std::vector<std::vector<int>>;

// Clock rate a Rig uses unless a test passes its own. Tests that must sit out timeouts or many
// settle passes pass 50 or 100; those that race a live reply against a timeout stay near this
// value.
constexpr double kFast = 10.0;

// Test literals are UTF-8, while the titles the component returns are in code page 932, so every
// Japanese expectation has to pass through here before it is compared byte for byte.
std::string U(const char* utf8) {
    return cp932::FromUtf8(utf8);
}

// Each entry of seconds is one track, numbered from `first`: with first = 2, {100, 90} describes
// tracks 2 and 3. Slots count from 1.
sim::Disc Disc(int slot, std::vector<std::uint32_t> seconds, int first = 1) {
    sim::Disc d;
    d.slot = slot;
    d.seconds = std::move(seconds);
    d.firstTrack = first;
    return d;
}

// The disc is taken and returned by value, so calls nest: a disc with both blocks is
// WithText(WithText(d, 1, a), 2, b). Any block number other than 1 sets block 2.
sim::Disc WithText(sim::Disc d, int block, sim::CdText text) {
    (block == 1 ? d.hasText1 : d.hasText2) = true;
    (block == 1 ? d.text1 : d.text2) = std::move(text);
    return d;
}

// Slots that no disc in the list names are empty. `current` is set without looking at the list, so
// a changer whose current slot holds nothing can be built as well.
sim::Scenario Changer(std::vector<sim::Disc> discs, int current = 1) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.cdDiscs = std::move(discs);
    s.cd.disc = current;
    return s;
}

// A system on the simulated bus, its system unit read, and the CD changer
// component on a recording document. The main window offers each
// notification to the system unit and the changer, as the main frame does.
class Rig : public simtest::SimLink {
public:
    // The window's handler is bound before the unit and the changer exist, which is why OnMessage
    // tests both pointers. The changer is built last because it takes the driver, the document,
    // the initialised system unit and the database as plain pointers.
    explicit Rig(const sim::Scenario& scenario, double speed = kFast)
        : SimLink(scenario, speed),
          main([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        driver.SetNotifyWindow(main.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(CheckPresence(), 0);
        doc.mainWindow = main.Handle();
        unit = std::make_unique<CSystemUnit>(&driver, &doc);
        EXPECT_EQ(unit->Init(), 0);
        driver.SetNotifyMode(1);
        cd = std::make_unique<CCdPlayer>(CCdPlayer::kAddress, &driver, &doc, unit.get(), &db.db);
    }
    // Torn down in reverse of the build: the changer holds a pointer to the system unit, and both
    // hold one to the driver. A message that arrives between the resets finds a null pointer in
    // OnMessage and goes no further.
    ~Rig() {
        cd.reset();
        unit.reset();
        driver.Close();
    }
    // The hints of the start-up read are dropped after the pump, so a test sees just those its own
    // actions cause. Tests that time the read or expect it to end early call cd->Init() directly
    // and skip this pump.
    int Init() {
        const int rc = cd->Init();
        Pump(300);  // what the read left in the queue
        doc.hints.clear();
        return rc;
    }
    void Pump(int ms) { msg::PumpFor(ms); }
    // Waits end when their condition holds; without a bound of their own
    // they give it kRoomRealMs of real time, however fast the clock runs.
    bool PumpUntil(const std::function<bool()>& done, int ms = -1) {
        // Reports reach the components as window messages, so a condition on the changer's state
        // can come true only while messages are pumped. Sleeping here instead would wait in vain.
        return msg::GetPump().WaitWhilePumping(done, ms < 0 ? RealMs(kRoomRealMs) : ms);
    }
    bool WaitHint(const std::vector<int>& h, int ms = -1) {
        return PumpUntil([&] { return HasHint(h); }, ms);
    }
    // h is a prefix of (target, code, value, extra[0]) and needs at least the first two: {1,
    // hint::kPlayTime} matches whatever its value. The whole list since the last clear is
    // searched, so clear doc.hints before an action whose hint may already have come once.
    bool HasHint(const std::vector<int>& h) const {
        for (const CUpdateHint& seen : doc.hints) {
            if (seen.target == h[0] && seen.code == h[1] && (h.size() < 3 || seen.value == h[2]) &&
                (h.size() < 4 || seen.extra[0] == h[3])) {
                return true;
            }
        }
        return false;
    }
    // Returns at once when the state already holds, so after a request that keeps the state it
    // proves nothing by itself.
    bool WaitState(int state, int ms = -1) {
        return PumpUntil([&] { return cd->GetPlayState() == state; }, ms);
    }
    // A frame's first byte counts the bytes after it, and a prefix may stop before the arguments:
    // {0x06, 0x00, 0x60, 0x90, 0x0E} has four of its six, so it counts that request for every
    // slot.
    std::size_t Sent(const Bytes& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    // The frames the program wrote since `from` that begin with prefix, once
    // the first has reached the simulator.
    std::size_t WaitSent(const Bytes& prefix, std::size_t from = 0) {
        // The result of the wait is dropped on purpose: after a timeout the count below is 0 and
        // the caller's comparison fails. Only the first match is waited for, so a test that
        // expects several frames uses WaitSentCount.
        simulator.Log().WaitFor(sim::FromProgram(prefix),
                                static_cast<std::uint32_t>(RealMs(kRoomRealMs)), from);
        return Sent(prefix, from);
    }
    // As WaitSent, once `count` of them came (none: at once).
    std::size_t WaitSentCount(const Bytes& prefix, std::size_t from, std::size_t count) {
        realwait::WaitLoggedCount(simulator.Log(), sim::FromProgram(prefix), count, 20000, from);
        return Sent(prefix, from);
    }
    // Position in the log to pass as `from`. Take it before the operation, or a frame that is
    // written at once falls in front of it and is not counted.
    std::size_t Mark() { return simulator.Log().Size(); }
    // Flag 1 reads title A and flag 0 title B; disc 0 stands for the current disc. The return code
    // is ignored, since the tests judge the text alone.
    std::string DiscTitle(int flag, int disc = 0) {
        std::string out;
        cd->GetDiscTitle(flag, out, disc);
        return out;
    }
    std::string TrackTitle(int flag, int track, int disc = 0) {
        std::string out;
        cd->GetTrackTitle(flag, track, out, disc);
        return out;
    }
    // Element 0 is slot 1, so an expected list reads in slot order.
    std::vector<int> States() {
        std::vector<int> out;
        for (int slot = 1; slot <= 5; ++slot) {
            out.push_back(cd->GetSlotState(slot));
        }
        return out;
    }

    // Declared ahead of the components that point to them, so the database and the document are
    // destroyed after the changer and the unit.
    doctest::TestDb db{"cd.2db"};
    sysunit::RecordingDoc doc;
    msg::QueueTarget main;
    std::unique_ptr<CSystemUnit> unit;
    std::unique_ptr<CCdPlayer> cd;
    // Runs on every message the main window gets, before the changer's reports.
    std::function<void()> onMessage;

private:
    // The hook runs for every message, but just WM_USER carries the driver's notifications. A test
    // can therefore post WM_USER + 100 to trigger the hook without handing the components a false
    // report. The system unit sees each notification before the changer does.
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (onMessage) {
            onMessage();
        }
        if (m == WM_USER && unit && cd) {
            unit->OnNotify(w, l);
            cd->OnNotify(w, l);
        }
        return 0;
    }
};

constexpr int kEmpty = CComponent::kSlotEmpty;
constexpr int kRead = CComponent::kSlotRead;
// Also the state of a slot whose disc is being changed, not just of one whose tray is out: a
// status with play state 19 puts the current slot here.
constexpr int kTrayOpen = CComponent::kSlotTrayOpen;
// A disc is known to be in the slot, but its contents have not been taken into the component yet.
// Start-up leaves the discs outside the current slot like this.
constexpr int kUnread = CComponent::kSlotUnread;

// ---- Start-up read -----------------------------------------------------------

TEST(CdPlayerInit, FullPartlyEmptyAndEmptyChangers) {
    struct Case {
        const char* name;
        std::vector<sim::Disc> discs;
        std::vector<int> states;
        // 1 when the slot holds a disc, 0 when it is empty but another slot is filled, and -1 when
        // the changer holds no disc at all.
        int present3;          // IsDiscPresent (3)
        // With a new disc in the current slot 1 this gives 5 + 1 = 6. An empty current slot has no
        // text to fetch, so it stays at 5, even with a disc in slot 2.
        std::size_t tocReads;  // five, and again for the text of a new current disc
    } cases[] = {
        {"full",
         {Disc(1, {200, 180}), Disc(2, {100}), Disc(3, {60}), Disc(4, {61}), Disc(5, {62})},
         {kRead, kUnread, kUnread, kUnread, kUnread},
         1,
         6},
        {"partly empty",
         {Disc(1, {200}), Disc(3, {60})},
         {kRead, kEmpty, kUnread, kEmpty, kEmpty},
         1,
         6},
        {"current slot empty", {Disc(2, {200})}, {kEmpty, kUnread, kEmpty, kEmpty, kEmpty}, 0, 5},
        {"empty", {}, {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Changer(c.discs));
        ASSERT_EQ(rig.Init(), 0);
        EXPECT_EQ(rig.States(), c.states);
        EXPECT_EQ(rig.cd->GetSlotCount(), 5);
        EXPECT_EQ(rig.cd->GetPlayState(), CComponent::kStateStopped);
        EXPECT_EQ(rig.cd->IsDiscPresent(3), c.present3);
        // The program announces itself twice; the TOC of each of the five slots is read.
        EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x25}), 2u);
        EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0x90, 0x0E}), c.tocReads);
    }
}

TEST(CdPlayerInit, TheCurrentDiscsTextBecomesANewRecordWithTheDefaultNames) {
    // The empty second title is deliberate: a gap in the disc's text is filled with the default
    // name, here "track2", while its neighbours keep theirs.
    const sim::CdText block1{"Blue Hour", "The Quiet", {"Dawn", "", "Dusk"}};
    const sim::CdText block2{U("青い時間"), U("静か"), {U("夜明け"), U("昼"), U("夕暮れ")}};
    struct Case {
        const char* name;
        sim::Disc disc;
        // The slot count shapes the default disc names: a single-slot player gives plain "disc", a
        // five-slot one adds the number, as in "disc3". The default artist carries its number in
        // both.
        int slots;
        int current;
        // a comes from text block 1 and b from block 2. There is one artist field for both, and
        // when both blocks name an artist, block 2's is kept.
        std::string a, b, artist;
        std::vector<std::string> tracksA, tracksB;
    } cases[] = {
        {"no text, one disc",
         Disc(1, {60, 70, 80}),
         1,
         1,
         "disc",
         U("ディスク"),
         "artist1",
         {"track1", "track2", "track3"},
         {U("トラック1"), U("トラック2"), U("トラック3")}},
        {"no text, disc 3 of five",
         Disc(3, {60, 70, 80}),
         5,
         3,
         "disc3",
         U("ディスク3"),
         "artist3",
         {"track1", "track2", "track3"},
         {U("トラック1"), U("トラック2"), U("トラック3")}},
        {"block 1 only",
         WithText(Disc(2, {60, 70, 80}), 1, block1),
         5,
         2,
         "Blue Hour",
         U("ディスク2"),
         "The Quiet",
         {"Dawn", "track2", "Dusk"},
         {U("トラック1"), U("トラック2"), U("トラック3")}},
        {"block 2 only",
         WithText(Disc(2, {60, 70, 80}), 2, block2),
         5,
         2,
         "disc2",
         U("青い時間"),
         U("静か"),
         {"track1", "track2", "track3"},
         {U("夜明け"), U("昼"), U("夕暮れ")}},
        {"both blocks",
         WithText(WithText(Disc(1, {60, 70, 80}), 1, block1), 2, block2),
         5,
         1,
         "Blue Hour",
         U("青い時間"),
         U("静か"),
         {"Dawn", "track2", "Dusk"},
         {U("夜明け"), U("昼"), U("夕暮れ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Changer({c.disc}, c.current);
        s.cd.slotCount = c.slots;
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        EXPECT_EQ(rig.cd->GetSlotState(c.current), kRead);
        // Disc 0 is the current one. A negative index would mean that no record was made, and the
        // database reads below would then be meaningless, hence the ASSERT.
        const int record = rig.cd->GetDiscDbIndex(0);
        ASSERT_GE(record, 0);
        EXPECT_EQ(rig.DiscTitle(1), c.a);
        EXPECT_EQ(rig.DiscTitle(0), c.b);
        std::string artist;
        rig.db.db.GetDiscTextC(record, artist);
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(rig.db.db.GetDiscGenre(record), kNewGenre);
        EXPECT_EQ(rig.cd->GetTrackCount(0), 3);
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(rig.TrackTitle(1, t), c.tracksA[static_cast<std::size_t>(t - 1)]) << t;
            EXPECT_EQ(rig.TrackTitle(0, t), c.tracksB[static_cast<std::size_t>(t - 1)]) << t;
            // The discs are built with 60, 70 and 80 seconds, which is 50 + 10 * t for t = 1 to 3.
            // Their sum is the 210 expected as the disc's whole time.
            EXPECT_EQ(rig.cd->GetTrackLength(0, t), 50 + 10 * t) << t;
        }
        EXPECT_EQ(rig.cd->GetTime(0, 0), 210);
        // Without text nothing is asked for.
        const bool text = c.disc.hasText1 || c.disc.hasText2;
        // Compared as a condition and not as a count: how many text requests a disc takes depends
        // on its text, but a disc without any must cause none.
        EXPECT_EQ(rig.Sent({0x0C, 0x00, 0x60, 0x90, 0x48}) > 0, text);
    }
}

TEST(CdPlayerInit, ADiscWhoseFirstTrackIsTwoAndAnUnknownTrackTime) {
    Rig rig(Changer({Disc(1, {100, sim::kUnknownLength}, 2)}));
    ASSERT_EQ(rig.Init(), 0);
    // Tracks 2 and 3: counted up to the last track number, track 1 marked absent.
    EXPECT_EQ(rig.cd->GetTrackCount(0), 3);
    EXPECT_EQ(rig.cd->GetTrackWord(1, 0), CComponent::kNoSuchTrack);
    EXPECT_EQ(rig.cd->GetTrackWord(2, 0), 0);
    // An absent track and a track of unknown time give the same length. Only the track word tells
    // them apart: kNoSuchTrack for track 1, 0 for a real track.
    EXPECT_EQ(rig.cd->GetTrackLength(0, 1), kNoLength);
    EXPECT_EQ(rig.cd->GetTrackLength(0, 2), 100);
    EXPECT_EQ(rig.cd->GetTrackLength(0, 3), kNoLength);  // the unit said 255:255:255
    EXPECT_EQ(rig.TrackTitle(1, 2), "track2");
    EXPECT_EQ(rig.TrackTitle(1, 3), "track3");
}

TEST(CdPlayerInit, ADiscInTheDatabaseIsFoundByItsKeyAndNotReadAgain) {
    Rig rig(Changer({Disc(1, {125, 60}), Disc(2, {61, 62})}));
    // 3:05 in all: the key the changer's TOC gives.
    DiscInfo info;
    // Bytes 3 and 4 are the minutes and seconds of the whole disc: 125 + 60 = 185 s = 3:05. Bytes
    // 0 and 1 are 1 and 2 for a disc with tracks 1 and 2. The key must match what the changer
    // derives from the TOC, or the disc is taken for a new one.
    info.key.bytes[0] = 1;
    info.key.bytes[1] = 2;
    info.key.bytes[3] = 3;
    info.key.bytes[4] = 5;
    CopyText(info.titleA, "Kept");
    const int known = rig.db.db.AddDisc(info);
    ASSERT_GE(known, 0);
    // One row for each of the disc's two tracks. Blank rows are enough for the record to count as
    // complete; with a row missing, the disc would have to be read to complete it.
    ASSERT_GE(rig.db.db.InsertBlankTrack(known, 0), 0);
    ASSERT_GE(rig.db.db.InsertBlankTrack(known, 1), 0);
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.States(), (std::vector<int>{kRead, kUnread, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(rig.cd->GetDiscDbIndex(1), known);
    EXPECT_EQ(rig.DiscTitle(1), "Kept");
    EXPECT_EQ(rig.cd->GetTrackWord(2, 1), 0);
    EXPECT_EQ(rig.Sent({0x07, 0x00, 0x60, 0x90, 0x45}), 0u);  // no track times read
    // Disc and track rows are counted together: one disc plus its two tracks makes 3.
    EXPECT_EQ(rig.db.db.GetUsedCount(), 3);                   // no record added
}

// A record that a read cut off left short (track 2 inserted, its info never
// written; track 3 missing) for a disc in another slot than the current
// one: the disc shows unread until the changer loads it, and is then
// completed in its record, keeping what the record held.
TEST(CdPlayerInit, ARecordACutReadLeftShortIsCompletedWhenItsDiscIsLoaded) {
    const sim::CdText text{"Blue Hour", "The Quiet", {"Dawn", "Noon", "Dusk"}};
    Rig rig(Changer({Disc(1, {60}), WithText(Disc(2, {61, 62, 63}), 1, text)}));
    DiscInfo info;
    info.key.bytes[0] = 1;
    info.key.bytes[1] = 3;
    info.key.bytes[3] = 3;
    info.key.bytes[4] = 6;  // 3:06 in all
    info.genre = 12;
    CopyText(info.titleA, "Mine");
    const int known = rig.db.db.AddDisc(info);
    ASSERT_GE(known, 0);
    ASSERT_GE(rig.db.db.InsertBlankTrack(known, 0), 0);
    // The one track the cut-off read finished. Its missing title B must stay empty later, which
    // shows that completion leaves a finished row alone and does not fill it with a default name.
    TrackInfo first;
    first.attrC = 1;
    first.length = 61;
    CopyText(first.titleA, "Kept");
    ASSERT_EQ(rig.db.db.SetTrackInfo(known, 1, &first, 0), 0);
    ASSERT_GE(rig.db.db.InsertBlankTrack(known, 1), 0);
    // The database numbers the titles the other way from the component: 0 is title A here, whereas
    // TrackTitle reads title A with flag 1. Tracks count from 1 in this call, though
    // InsertBlankTrack got 0 for the first.
    ASSERT_EQ(rig.db.db.SetTrackTitle(known, 2, 0, "Typed"), 0);
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.States(), (std::vector<int>{kRead, kUnread, kEmpty, kEmpty, kEmpty}));
    // Taken after start-up, which has added a record for the new disc in slot 1. The comparison
    // further down then measures the completion of disc 2 alone.
    const int used = rig.db.db.GetUsedCount();

    // Playing the disc is what makes the changer load it, and loading it triggers the read that
    // completes the record.
    ASSERT_EQ(rig.cd->PlayTrack(2, 1), 0);
    ASSERT_TRUE(rig.PumpUntil(
        [&] { return rig.cd->GetSlotState(2) == kRead && rig.cd->GetTrackLength(2, 3) == 63; }));
    EXPECT_EQ(rig.cd->GetDiscDbIndex(2), known);
    EXPECT_EQ(rig.DiscTitle(1, 2), "Mine");
    EXPECT_EQ(rig.db.db.GetDiscGenre(known), 12);
    // One title from each source: track 1 from the stored row, track 2 from the title typed into
    // the unfinished row, which wins over the disc's own "Noon", and track 3 from the disc's text,
    // as its row did not exist.
    const std::vector<std::string> titles = {"Kept", "Typed", "Dusk"};
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(rig.TrackTitle(1, t, 2), titles[static_cast<std::size_t>(t - 1)]);
        // Track 1 was stored whole and stays as it was.
        EXPECT_EQ(rig.TrackTitle(0, t, 2), t == 1 ? "" : U("トラック") + std::to_string(t));
        // The expected 61, 62 and 63 seconds: the first was already stored, the other two come
        // from the disc.
        EXPECT_EQ(rig.cd->GetTrackLength(2, t), 60 + t);
    }
    EXPECT_EQ(rig.db.db.GetUsedCount(), used + 1);  // the one missing track, no second record
    // A title typed on the row that was missing is stored.
    ASSERT_EQ(rig.cd->SetTrackTitle(CComponent::kTitleA, 3, "Late", 2), 0);
    std::string a;
    std::string b;
    ASSERT_EQ(rig.db.db.GetTrackTitles(known, 3, a, b), 0);
    EXPECT_EQ(a, "Late");
}

// ---- Transport -------------------------------------------------------------

TEST(CdPlayerTransport, EachOperationSendsItsFrameAndTheChangerFollows) {
    Rig rig(Changer({Disc(1, {30, 30, 30}), Disc(2, {40, 40})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    // Runs one operation and checks both ends: exactly one matching frame after the mark, then the
    // effect of the changer's own report. The operations return before that report arrives, hence
    // the pumping. The steps share one changer and each starts from the state the last one left,
    // so their order matters.
    auto step = [&](const char* name, const std::function<int()>& op, const Bytes& frame,
                    const std::function<bool()>& then) {
        SCOPED_TRACE(name);
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(op(), 0);
        EXPECT_EQ(rig.WaitSent(frame, mark), 1u);
        EXPECT_TRUE(rig.PumpUntil(then));
    };
    // Play states used from here on: 16 stopped, 17 playing, 18 paused, 19 changing discs. The
    // number is copied into the returned condition, which outlives this call.
    auto state = [&](int s) { return [&cd, s] { return cd.GetPlayState() == s; }; };
    auto track = [&](int t) { return [&cd, t] { return cd.GetCurrentTrack() == t; }; };
    step(
        "play from stopped", [&] { return cd.Play(); }, {0x04, 0x00, 0x60, 0x90, 0x00}, state(17));
    EXPECT_EQ(cd.GetCurrentTrack(), 1);
    step(
        "pause", [&] { return cd.Pause(); }, {0x04, 0x00, 0x60, 0x90, 0x03}, state(18));
    // Resuming sends the pause frame 0x03, not the play frame 0x00: in the paused state Play
    // relies on the changer's toggle.
    step(
        "play while paused", [&] { return cd.Play(); }, {0x04, 0x00, 0x60, 0x90, 0x03}, state(17));
    step(
        "next track", [&] { return cd.NextTrack(); }, {0x04, 0x00, 0x60, 0x90, 0x08}, track(2));
    step(
        "previous track", [&] { return cd.PrevTrack(); }, {0x04, 0x00, 0x60, 0x90, 0x09}, track(1));
    // The search runs until 8 s into a 30 s track: far enough for the search back below to have
    // somewhere to go, and well short of the track's end, which would change the current track.
    step(
        "search forward", [&] { return cd.FastForward(); }, {0x04, 0x00, 0x60, 0x90, 0x12},
        [&] { return cd.GetPlayTime() >= 8; });
    step(
        "search released", [&] { return cd.EndSearch(); }, {0x04, 0x00, 0x60, 0x90, 0x1F},
        state(17));
    step(
        "search back", [&] { return cd.FastReverse(); }, {0x04, 0x00, 0x60, 0x90, 0x13},
        [&] { return cd.GetPlayTime() < 8; });
    step(
        "search released", [&] { return cd.EndSearch(); }, {0x04, 0x00, 0x60, 0x90, 0x1F},
        state(17));
    step(
        "stop", [&] { return cd.Stop(); }, {0x04, 0x00, 0x60, 0x90, 0x01}, state(16));
    // The 0x50 request carries the disc, then the track, after a zero byte; its last byte is 0 to
    // play and 1 to wait paused at that place, as the cue step below shows.
    step(
        "a track of another disc", [&] { return cd.PlayTrack(2, 2); },
        {0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x02, 0x02, 0x00, 0x00},
        [&] { return cd.GetPlayState() == 17 && cd.GetCurrentDisc() == 2; });
    EXPECT_EQ(cd.GetCurrentTrack(), 2);
    EXPECT_EQ(cd.GetSlotState(2), kRead);
    EXPECT_EQ(cd.GetSlotState(1), kRead);
    // Disc 0 is the playing one. Track 1 is asked for while track 2 plays, yet the plain toggle
    // goes out: on the playing disc the track argument does not cause a jump.
    step(
        "pause at the playing disc toggles", [&] { return cd.PauseAt(0, 1); },
        {0x04, 0x00, 0x60, 0x90, 0x03}, state(18));
    step(
        "pause at another disc cues it", [&] { return cd.PauseAt(1, 3); },
        {0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x01, 0x03, 0x00, 0x01},
        [&] { return cd.GetCurrentDisc() == 1 && cd.GetPlayState() == 18; });
    EXPECT_EQ(cd.GetCurrentTrack(), 3);
    step(
        "stop", [&] { return cd.Stop(); }, {0x04, 0x00, 0x60, 0x90, 0x01}, state(16));
    // Eject(0) means the current disc, and the request carries the zero as it is. After the cue
    // step above that is disc 1, so slot 1 is the one to watch.
    step(
        "eject", [&] { return cd.Eject(0); }, {0x06, 0x00, 0x60, 0x90, 0x54, 0x00, 0x00},
        [&] { return cd.GetSlotState(1) == kTrayOpen; });
    EXPECT_EQ(rig.DiscTitle(1, 1), "-Tray Open-");
}

TEST(CdPlayerTransport, APlayRequestFirstSwitchesTheSystemToCd) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the switch fails" : "the switch works");
        sim::Scenario s = Changer({Disc(1, {30, 30})});
        // Start on another input, so that the play request has a switch to make.
        s.system.state[0] = 0x00;  // the tuner's input
        Rig rig(s);
        ASSERT_EQ(rig.Init(), 0);
        if (refused) {
            // The system unit, 0xC0, will refuse request 0x50, the input switch. The same code
            // sent to the changer, 0x90, is the play request and stays unaffected.
            rig.simulator.SetRefusal(0xC0, 0x50, 0x0F);
        }
        const std::size_t mark = rig.Mark();
        const int rc = rig.cd->PlayTrack(1, 2);
        // The switch is attempted in both cases. Only its outcome decides whether the play frame
        // follows: on failure the request returns an error and the changer hears nothing.
        EXPECT_EQ(rig.WaitSent({0x07, 0x00, 0x60, 0xC0, 0x50, 0x02, 0xFF, 0x00}, mark), 1u);
        const Bytes play = {0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x01, 0x02, 0x00, 0x00};
        if (refused) {
            EXPECT_NE(rc, 0);
            EXPECT_EQ(rig.Sent(play, mark), 0u);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(rig.WaitSent(play, mark), 1u);
            EXPECT_TRUE(rig.WaitState(17));
        }
    }
}

TEST(CdPlayerTransport, PlayAndPauseStartAtTheFirstSelectedTrack) {
    Rig rig(Changer({Disc(1, {30, 30, 30})}));
    ASSERT_EQ(rig.Init(), 0);
    // Selecting a track has no effect on its own; SetSelectionActive must be on for Play and Pause
    // to look at the marks. The last argument is the disc, 0 for the current one.
    rig.cd->SetTrackWord(3, CComponent::kTrackSelected, 0);
    rig.cd->SetSelectionActive(1);
    std::size_t mark = rig.Mark();
    EXPECT_EQ(rig.cd->Pause(), 0);
    EXPECT_EQ(rig.WaitSent({0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x01, 0x03, 0x00, 0x01}, mark), 1u);
    EXPECT_TRUE(rig.WaitState(18));
    EXPECT_EQ(rig.cd->Stop(), 0);
    ASSERT_TRUE(rig.WaitState(16));
    mark = rig.Mark();
    EXPECT_EQ(rig.cd->Play(), 0);
    // Starts at track 3 like the pause above, but names the disc as 0 where the pause frame names
    // it as 1. Both mean the current disc here.
    EXPECT_EQ(rig.WaitSent({0x09, 0x00, 0x60, 0x90, 0x50, 0x00, 0x00, 0x03, 0x00, 0x00}, mark), 1u);
    EXPECT_TRUE(rig.WaitState(17));
    EXPECT_EQ(rig.cd->GetCurrentTrack(), 3);
}

// ---- Reports -----------------------------------------------------------------

TEST(CdPlayerReports, ADiscPlayedThroughMarksEachTrackAndEndsStopped) {
    Rig rig(Changer({Disc(1, {3, 2})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    // The playing mark sits in the high byte of the track word, so a playing track that is not
    // selected reads 0x300, and the word returns to 0 once the mark moves on.
    const WORD playing = CComponent::kMarkPlaying << 8;
    ASSERT_EQ(cd.Play(), 0);
    ASSERT_TRUE(rig.WaitHint({1, hint::kPlayState, 17}));
    EXPECT_EQ(cd.GetTrackWord(1, 0), playing);
    ASSERT_TRUE(rig.WaitHint({1, hint::kPlayTime, 0}));
    EXPECT_GE(cd.GetTime(1, 3), 0);
    EXPECT_EQ(cd.GetTime(0, 3), -1);  // which 3 names the disc
    // The value is the disc and extra[0] the new track. The mark has to leave track 1 as it
    // reaches track 2, so both words are checked.
    ASSERT_TRUE(rig.WaitHint({1, hint::kCurrentTrack, 1, 2}));
    EXPECT_EQ(cd.GetTrackWord(1, 0), 0);
    EXPECT_EQ(cd.GetTrackWord(2, 0), playing);
    ASSERT_TRUE(rig.WaitState(16));
    EXPECT_TRUE(rig.WaitHint({1, hint::kPlayState, 16}));
    EXPECT_TRUE(rig.HasHint({1, hint::kPlayTime}));
    EXPECT_EQ(cd.GetTrackWord(2, 0), 0);
    // Stopping clears the position: no play time (-1) and no current track (0), instead of the
    // last values reported.
    EXPECT_EQ(cd.GetPlayTime(), -1);
    EXPECT_EQ(cd.GetCurrentTrack(), 0);
}

TEST(CdPlayerReports, EachReportTurnsIntoItsStateAndHints) {
    Rig rig(Changer({Disc(1, {30, 30, 30}), Disc(2, {40})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    // Status report for disc 1. The high half of `changer` is 0x20 when settled and 0x10 when
    // busy. `mode` packs three settings: 0x28 = 0010 1000 has bit 5 set (all discs) and 1 in bits
    // 3 and 4 (play order), while 0x22 has bit 5 set, play order 0 and repeat 2 in the low bits.
    auto status = [](BYTE track, BYTE state, BYTE changer, BYTE mode) {
        return Bytes{0x00, 0x01, track, 0x00, state, 0x00, changer, mode, 0x00, 0x00};
    };
    // The rows run in order on one rig. A status mostly brings hints for what differs from the row
    // before, so moving a row changes what its neighbours must expect.
    struct Case {
        const char* name;
        BYTE code;
        // In a time report byte 0 is the mode and bytes 2 and 3 are minutes and seconds: 0x01,
        // 0x05 is 65 s. GetTime(1, 4) gives what is left of the 30 s track: 30 - 12 = 18 for the
        // first time row, and -1 once the time is past the end.
        Bytes data;
        HintList hints;  // (target, code, value[, extra 0]) in order
        std::function<bool()> check;
    } cases[] = {
        {"playing track 2",
         0x70,
         status(2, 17, 0x20, 0x00),
         {{1, 8, 1, 2}, {1, 1, 17}},
         [&] { return cd.GetCurrentTrack() == 2 && cd.GetTrackWord(2, 0) == 0x300; }},
        {"time",
         0x51,
         {0x00, 0x00, 0x00, 0x0C, 0x00},
         {{1, 5, 0, 0}},
         [&] { return cd.GetPlayTime() == 12 && cd.GetTime(1, 4) == 18; }},
        {"time past the track",
         0x51,
         {0x00, 0x00, 0x01, 0x05, 0x00},
         {{1, 5, 0, 0}},
         [&] { return cd.GetPlayTime() == 65 && cd.GetTime(1, 4) == -1; }},
        {"time unknown",
         0x51,
         {0x01, 0xFF, 0xFF, 0xFF, 0x00},
         {{1, 5, 1, 0}},
         [&] { return cd.GetPlayTime() == -1 && cd.GetTimeMode() == 1; }},
        {"all discs",
         0x70,
         status(2, 17, 0x20, 0x20),
         {{1, 2, 1}},
         [&] { return cd.GetPlayModeBit5() == 1; }},
        {"shuffle while the CD plays",
         0x70,
         status(2, 17, 0x20, 0x28),
         {{20, 28, -8042, 1}},
         [&] { return cd.GetPlayModeBits34() == 1 && cd.GetReportedPlayOrder() == 1; }},
        {"shuffle reported again",
         0x70,
         status(2, 17, 0x20, 0x28),
         {{20, 28, -8042, 1}},
         [&] { return true; }},
        {"repeat one, continue",
         0x70,
         status(2, 17, 0x20, 0x22),
         {{1, 3, 0}, {1, 4, 2}},
         [&] { return cd.GetPlayModeBits02() == 2 && cd.GetPlayModeBits34() == 0; }},
        {"busy", 0x70, status(2, 17, 0x10, 0x22), {{20, 30, 1}}, [&] { return true; }},
        {"settled", 0x70, status(2, 17, 0x20, 0x22), {{20, 30, 0}}, [&] { return true; }},
        {"changing discs",
         0x70,
         status(2, 19, 0x10, 0x22),
         {{1, 14, 0}, {1, 8, 1}, {1, 1, 19}, {20, 30, 1}},
         [&] {
             // While discs change, the slot loses its key and the player its current track, so
             // nothing can be looked up under the disc that is leaving.
             return cd.GetSlotState(1) == kTrayOpen && cd.GetCurrentTrack() == 0 &&
                    cd.GetDiscKey(1) == DiscKey{};
         }},
        {"stopped report",
         0x01,
         {},
         {{1, 7, 1}, {1, 5, 1}},
         [&] { return cd.GetSlotState(1) == kUnread; }},
        {"disc list",
         0x72,
         {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         [&] { return cd.IsDiscPresent(2) == 0 && cd.IsDiscPresent(1) == 1; }},
        {"disc 2 read anew", 0x54, {0x00, 0x02}, {{1, 6, 2}, {1, 18, 2}}, [&] { return true; }},
        {"one slot gone", 0x53, {0x00, 0x02}, {{1, 7, 2}}, [&] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.doc.hints.clear();
        // Reports from the changer come from 0x98, while requests to it go to 0x90.
        rig.simulator.SendReport(0x98, c.code, c.data);
        // A report that sends no hint is waited for by its effect.
        EXPECT_TRUE(rig.PumpUntil(
            [&] { return rig.doc.hints.size() >= c.hints.size() && c.check(); }));
        // The wait above ends as soon as enough hints are in. This extra time lets a surplus one
        // arrive, which the exact comparison below then catches.
        rig.Pump(50);
        HintList seen;
        for (const CUpdateHint& h : rig.doc.hints) {
            std::vector<int> one = {h.target, h.code, h.value};
            // extra[0] is added only when the expected hint in the same position names it. Rows
            // with three numbers leave it unchecked.
            if (c.hints.size() > seen.size() && c.hints[seen.size()].size() > 3) {
                one.push_back(h.extra[0]);
            }
            seen.push_back(one);
        }
        EXPECT_EQ(seen, c.hints);
        EXPECT_TRUE(c.check());
    }
}

// ---- Trays and disc changes --------------------------------------------------

TEST(CdPlayerTray, TraysOpenAndCloseWhileAnotherDiscPlays) {
    Rig rig(Changer({Disc(1, {60, 60}), Disc(2, {60}), Disc(3, {60})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    ASSERT_EQ(cd.Play(), 0);
    ASSERT_TRUE(rig.WaitState(17));
    // Disc 2 is loaded: it shows as changing, then it is read.
    ASSERT_EQ(cd.PlayTrack(2, 1), 0);
    ASSERT_TRUE(rig.WaitHint({1, hint::kDiscChanging, 0}));
    // No tray has been opened: a slot being loaded shows this same state until its disc has been
    // read.
    EXPECT_EQ(cd.GetSlotState(2), kTrayOpen);
    ASSERT_TRUE(rig.WaitHint({1, hint::kSlotChanged, 2}));
    ASSERT_TRUE(rig.WaitState(17));
    EXPECT_EQ(cd.GetCurrentDisc(), 2);
    EXPECT_EQ(rig.States(), (std::vector<int>{kRead, kRead, kUnread, kEmpty, kEmpty}));
    EXPECT_EQ(rig.DiscTitle(1), "disc2");
    // The tray of disc 1 opens and closes empty; disc 2 plays on.
    rig.doc.hints.clear();
    rig.simulator.CdOpenTray(1);
    ASSERT_TRUE(rig.WaitHint({1, hint::kDiscListChanged, 0}));
    EXPECT_EQ(cd.GetSlotState(1), kTrayOpen);
    // The key goes with the tray, so whatever comes back in is identified afresh and not taken for
    // the old disc.
    EXPECT_EQ(cd.GetDiscKey(1), DiscKey{});
    rig.doc.hints.clear();
    rig.simulator.CdCloseTray(std::nullopt);
    ASSERT_TRUE(rig.WaitHint({1, hint::kDiscListChanged, 0}));
    EXPECT_EQ(cd.GetSlotState(1), kEmpty);
    // Disc 3's tray takes another disc, which the changer has not read yet.
    rig.simulator.CdOpenTray(3);
    // Opening the tray sends the same hint that closing it does. It must arrive before the list is
    // cleared, or the wait below would end on the hint of the opening.
    rig.Pump(100);
    rig.doc.hints.clear();
    rig.simulator.CdCloseTray(Disc(3, {90}));
    ASSERT_TRUE(rig.WaitHint({1, hint::kDiscListChanged, 0}));
    // A disc put in beside the playing one is noted as present and no more; reading it waits until
    // the changer loads it. The playing disc and its state are untouched.
    EXPECT_EQ(cd.GetSlotState(3), kUnread);
    EXPECT_EQ(cd.GetPlayState(), 17);
    EXPECT_EQ(cd.GetCurrentDisc(), 2);
}

TEST(CdPlayerTray, EjectingTheCurrentDiscAndPuttingAnotherIn) {
    Rig rig(Changer({Disc(1, {60, 60}), Disc(2, {60})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    ASSERT_EQ(cd.Play(), 0);
    ASSERT_TRUE(rig.WaitState(17));
    // Ejecting the current disc takes the player to state 19, since it has lost the disc it was
    // playing. The trays opened in the test above left the player at 17.
    ASSERT_EQ(cd.Eject(0), 0);
    ASSERT_TRUE(rig.WaitState(19));
    EXPECT_EQ(rig.DiscTitle(1, 1), "-Tray Open-");
    rig.doc.hints.clear();
    rig.simulator.CdCloseTray(
        WithText(Disc(1, {61, 62, 63}), 1, {"New", "Band", {"One", "Two", "Three"}}));
    // The tray's report and the new disc's reads run in either order, one
    // inside the other's wait: the disc is in once all three have come.
    ASSERT_TRUE(rig.PumpUntil(
        [&] {
            return rig.HasHint({1, hint::kDiscListChanged, 0}) &&
                   rig.HasHint({20, hint::kDiscTexts}) && rig.HasHint({1, hint::kDiscReread, 1});
        }));
    EXPECT_EQ(cd.GetSlotState(1), kRead);
    EXPECT_EQ(rig.DiscTitle(1, 1), "New");
    EXPECT_EQ(rig.TrackTitle(1, 3, 1), "Three");
    EXPECT_TRUE(rig.HasHint({20, hint::kDiscTexts}));
    EXPECT_TRUE(rig.HasHint({1, hint::kDiscReread, 1}));
    // Out again, and the tray closes empty: the TOC report says so.
    ASSERT_EQ(cd.Eject(1), 0);
    ASSERT_TRUE(rig.WaitState(19));
    // Lets the reports of the eject run out, so that the hints checked after the tray closes come
    // from the closing.
    rig.Pump(100);
    rig.doc.hints.clear();
    rig.simulator.CdCloseTray(std::nullopt);
    ASSERT_TRUE(rig.PumpUntil([&] { return cd.GetSlotState(1) == kEmpty; }));
    EXPECT_TRUE(rig.HasHint({1, hint::kSlotChanged, 1}));
    EXPECT_EQ(rig.DiscTitle(1, 1), "-No Disc-");
}

// ---- Play modes ----------------------------------------------------------------

TEST(CdPlayerPlayMode, RequestsBuildTheByteFromTheReportedOne) {
    Rig rig(Changer({Disc(1, {60})}));
    ASSERT_EQ(rig.Init(), 0);
    CCdPlayer& cd = *rig.cd;
    // Type 0 is repeat (low bits), 1 the play order (bits 3 and 4), 2 all discs (bit 5). The other
    // settings are carried over from the last report: with 0x21 reported, order 2 gives 0x21 + (2
    // << 3) = 0x31. Repeating a repeat or all-discs setting sends nothing, whereas the first row
    // sends its play order though no change is reported back.
    struct Case {
        int type, value;
        std::vector<Bytes> sent;  // the C7 frames
        std::vector<int> hint;    // what the changer's report then brings; empty: none
    } cases[] = {
        {1, 0, {{0x07, 0x00, 0x60, 0x90, 0xC7, 0x00, 0x00, 0x00}}, {}},
        {0, 1, {{0x07, 0x00, 0x60, 0x90, 0xC7, 0x01, 0x00, 0x00}}, {1, 4, 1}},
        {0, 1, {}, {}},
        {2, 1, {{0x07, 0x00, 0x60, 0x90, 0xC7, 0x21, 0x00, 0x00}}, {1, 2, 1}},
        {1, 2, {{0x07, 0x00, 0x60, 0x90, 0xC7, 0x31, 0x00, 0x00}}, {20, 28, -8042, 1}},
        {2, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        rig.doc.hints.clear();
        const std::size_t mark = rig.Mark();
        EXPECT_EQ(cd.SetPlayMode(c.type, c.value), 0);
        // Two jobs: the changer's report must be in before the next row, because the next byte is
        // built from it, and where no frame is expected, a wrong one gets time to show.
        rig.Pump(300);
        EXPECT_EQ(rig.WaitSentCount({0x07, 0x00, 0x60, 0x90, 0xC7}, mark, c.sent.size()),
                  c.sent.size());
        for (const Bytes& frame : c.sent) {
            EXPECT_EQ(rig.WaitSent(frame, mark), 1u);
        }
        if (!c.hint.empty()) {
            EXPECT_TRUE(rig.WaitHint(c.hint));
        }
    }
    // Back to Continue: the play order is reported as changed.
    rig.doc.hints.clear();
    cd.ResetPlayOrder();
    EXPECT_TRUE(rig.WaitHint({1, hint::kPlayOrder, 0}));
    EXPECT_EQ(cd.GetPlayModeBits34(), 0);
}

TEST(CdPlayerPlayMode, StartUpStopsAShuffleAndSetsContinue) {
    sim::Scenario s = Changer({Disc(1, {60, 60})});
    // 0x10 puts 2 in bits 3 and 4, a shuffle order, and the disc is already playing. The start-up
    // read must stop it and write mode 0 before the tests would find a changer in its usual state.
    s.cd.playMode = 0x10;
    s.cd.playState = 17;
    s.cd.track = 1;
    Rig rig(s);
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x01}), 1u);
    EXPECT_EQ(rig.Sent({0x07, 0x00, 0x60, 0x90, 0xC7, 0x00, 0x00, 0x00}), 1u);
    EXPECT_EQ(rig.simulator.GetState().cd.playMode, 0x00);
}

// ---- Settle wait -----------------------------------------------------------------

TEST(CdPlayerSettle, TheStartUpReadWaitsForABusyChanger) {
    sim::Scenario s = Changer({Disc(1, {60})});
    s.cd.busyMs = 6000;  // from the simulator's start
    Rig rig(s);
    const std::uint64_t start = clk::Now();
    ASSERT_EQ(rig.Init(), 0);
    // At least one settle pass of 1500 ms must have gone by. The disc list request 0x72 then
    // appears at least twice: once before the wait and once in the pass.
    EXPECT_GE(clk::Now() - start, 1500u);
    EXPECT_GE(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x72}), 2u);
    EXPECT_EQ(rig.cd->GetCdStatus().changer & 0xF0, 0x20);
    EXPECT_EQ(rig.cd->GetSlotState(1), kRead);
}

TEST(CdPlayerSettle, AChangerThatNeverSettlesEndsTheWaitAfterItsPasses) {
    sim::Scenario s = Changer({Disc(1, {60})});
    s.cd.busyMs = sim::kUnknownLength;
    // 151 passes of 1.5 s make 226.5 s on the program's clock, which the hundredfold rate brings
    // down to a little over two real seconds.
    Rig rig(s, 100.0);
    const std::uint64_t start = clk::Now();
    ASSERT_EQ(rig.Init(), 0);
    // 151 passes of 1500 ms, each re-reading the status and the disc list.
    EXPECT_GE(clk::Now() - start, 151u * 1500u);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x72}), 1u + 151u);
    // Giving up on the wait is not a failure: start-up goes on and reads the disc although the
    // changer still says it is busy.
    EXPECT_EQ(rig.cd->GetSlotState(1), kRead);
}

TEST(CdPlayerSettle, AChangerThatStopsAnsweringOrALinkThatClosesEndsTheWait) {
    struct Case {
        const char* name;
        int closeLink;          // 0 never, 1 in the first pass, 2 while it pauses between reads
        std::uint64_t boundMs;  // the whole start-up read, in the system's time
        // The answering changer's replies must beat the 10 s timeout on a busy
        // machine too, so the closing link runs at a slower clock.
        double speed;
    } const cases[] = {
        // The first pass's status takes its 10 s twice; the silent changer
        // is then asked nothing more.
        {"the changer falls silent", 0, 30u * 1000u, 100.0},
        {"the link closes", 1, 30u * 1000u, 10.0},
        // The next request's send fails: no wait sees the close.
        {"the link closes between two reads", 2, 30u * 1000u, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = Changer({Disc(1, {60}), Disc(3, {70})});
        s.cd.busyMs = sim::kUnknownLength;
        if (c.closeLink == 0) {
            // Silent from the first pass on: its status read is not answered.
            sim::PartwaySwitch silent;
            // The switch takes effect at the disc list request, the last one before the settle
            // passes, so everything up to there is still answered.
            silent.after = 0x72;
            silent.silent = true;
            s.controls[0x90].switches.push_back(silent);
        }
        Rig rig(s, c.speed);
        const auto room = static_cast<std::uint32_t>(rig.RealMs(Rig::kRoomRealMs));
        std::thread closer;
        if (c.closeLink == 2) {
            // Once the first pass's status is in: the changer then pauses
            // before it reads the disc list again.
            closer = std::thread([&] {
                const auto status = sim::ToProgram({0x0E, 0x00, 0x60, 0x98, 0x70});
                const long first = rig.simulator.Log().WaitFor(status, room, 0);
                // The first status answers the request made ahead of the settle wait. Searching
                // from the entry after it finds the one that belongs to the first pass.
                rig.simulator.Log().WaitFor(status, room, static_cast<std::size_t>(first + 1));
                rig.simulator.CloseLink();
            });
        } else if (c.closeLink == 1) {
            // Once the first pass has begun.
            closer = std::thread([&] {
                rig.simulator.Log().WaitFor(sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x72}), room,
                                            0);
                // 0x0F asks for the status. As above, the first one precedes the wait and the
                // second opens the first pass.
                const long first = rig.simulator.Log().WaitFor(
                    sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x0F}), room, 0);
                rig.simulator.Log().WaitFor(sim::FromProgram({0x04, 0x00, 0x60, 0x90, 0x0F}), room,
                                            static_cast<std::size_t>(first + 1));
                rig.simulator.CloseLink();
            });
        }
        const std::uint64_t start = clk::Now();
        // Called directly, not through Rig::Init, so the time measured holds no pumping beyond
        // what the read itself does.
        const int rc = rig.cd->Init();
        const std::uint64_t took = clk::Now() - start;
        // The thread uses the rig's simulator, so it must end before the rig goes out of scope,
        // and destroying a std::thread that is still joinable would terminate the program.
        if (closer.joinable()) {
            closer.join();
        }
        // Silence and a closed link both count as the end of the wait and not as an error. An
        // abort reported by the system unit, in the next test, does come back as an error code.
        EXPECT_EQ(rc, 0);
        EXPECT_LT(took, c.boundMs);
        // Start-up went on as after the wait; the unread discs stay so.
        EXPECT_EQ(rig.States(), (std::vector<int>{kUnread, kEmpty, kUnread, kEmpty, kEmpty}));
        EXPECT_EQ(rig.cd->GetCurrentDisc(), 1);
        EXPECT_LE(rig.Sent({0x04, 0x00, 0x60, 0x90, 0x72}), 3u);
    }
}

TEST(CdPlayerSettle, AnAbortedLinkEndsTheStartUpRead) {
    sim::Scenario s = Changer({Disc(1, {60})});
    s.cd.busyMs = sim::kUnknownLength;
    Rig rig(s);
    // The system unit reports that it went off: the link is aborted.
    rig.simulator.SendReport(0xC8, 0x2F, {}, 2500);
    EXPECT_EQ(rig.cd->Init(), CDeviceCmd::kErrAborted);
}

// ---- Reload and titles ---------------------------------------------------------

TEST(CdPlayerReload, TheDiscIsReadAnewAndKeepsWhatOnlyThePcKnew) {
    Rig rig(Changer({WithText(Disc(1, {60, 70}), 1, {"Old", "Them", {"A", "B"}})}));
    ASSERT_EQ(rig.Init(), 0);
    const int old = rig.cd->GetDiscDbIndex(0);
    ASSERT_GE(old, 0);
    // Artist, URL, genre and jacket files are set in the database behind the component's back; a
    // reload has to carry them over to the new record.
    ASSERT_EQ(rig.db.db.SetDiscTextC(old, "Kept artist"), 0);
    ASSERT_EQ(rig.db.db.SetUrl(old, "http://example.org/"), 0);
    ASSERT_EQ(rig.db.db.SetDiscGenre(old, 12), 0);
    // Index 0 is title A in the database, so this edit replaces "Old" in the title read with flag
    // 1. A successful reload takes that title from the disc again, and the edit is lost.
    ASSERT_EQ(rig.db.db.SetDiscTitle(old, 0, "Edited"), 0);
    ASSERT_EQ(rig.db.db.SetJacketSam(old, "small.bmp"), 0);
    ASSERT_EQ(rig.db.db.SetJacketOrg(old, "large.bmp"), 0);
    rig.doc.hints.clear();
    rig.cd->ReloadDisc();
    // Fetched again because the reload replaces the record; the index in `old` may no longer
    // belong to this disc.
    const int record = rig.cd->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    EXPECT_EQ(rig.DiscTitle(1), "Old");
    EXPECT_EQ(rig.DiscTitle(0), U("ディスク1"));  // read anew, not kept
    std::string text;
    rig.db.db.GetDiscTextC(record, text);
    EXPECT_EQ(text, "Kept artist");
    rig.db.db.GetUrl(record, text);
    EXPECT_EQ(text, "http://example.org/");
    EXPECT_EQ(rig.db.db.GetDiscGenre(record), 12);
    rig.db.db.GetJacketSam(record, text);
    EXPECT_EQ(text, "small.bmp");
    rig.db.db.GetJacketOrg(record, text);
    EXPECT_EQ(text, "large.bmp");
    EXPECT_EQ(rig.db.db.GetUsedCount(), 3);  // the old record went
    // The busy hint goes up first and comes down again, and the reread hint closes the sequence,
    // by which time the new record can be read.
    EXPECT_EQ(sysunit::Hints(rig.doc.hints).front(), (std::vector<int>{20, 30, 1}));
    EXPECT_TRUE(rig.HasHint({20, 30, 0}));
    EXPECT_EQ(sysunit::Hints(rig.doc.hints).back(), (std::vector<int>{1, 18, 0}));
}

TEST(CdPlayerReload, AReadThatFailsKeepsTheRecordAndTheSlotAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> fail;
    } const cases[] = {
        {"the TOC refused", [](Rig& r) { r.simulator.SetRefusal(0x90, 0x0E, 0x0F); }},
        {"the changer silent", [](Rig& r) { r.simulator.SetSilent(0x90, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Changer({WithText(Disc(1, {60, 70}), 1, {"Old", "Them", {"A", "B"}})}), 50.0);
        ASSERT_EQ(rig.Init(), 0);
        const int old = rig.cd->GetDiscDbIndex(0);
        ASSERT_GE(old, 0);
        ASSERT_EQ(rig.db.db.SetDiscTextC(old, "Kept artist"), 0);
        ASSERT_EQ(rig.db.db.SetDiscTitle(old, 0, "Edited"), 0);
        ASSERT_EQ(rig.db.db.SetJacketSam(old, "small.bmp"), 0);
        // The selection lives in the track word, not in the database. Checking it afterwards shows
        // that a failed reload keeps the slot's own data as well as the record.
        rig.cd->SetTrackWord(2, CComponent::kTrackSelected, 0);
        const int used = rig.db.db.GetUsedCount();
        rig.doc.hints.clear();
        // Broken only now, after a good start-up read, so the reload has something to lose.
        c.fail(rig);
        rig.cd->ReloadDisc();
        EXPECT_EQ(rig.cd->GetDiscDbIndex(0), old);
        EXPECT_EQ(rig.cd->GetSlotState(1), kRead);
        EXPECT_EQ(rig.db.db.GetUsedCount(), used);
        EXPECT_EQ(rig.DiscTitle(1), "Edited");
        EXPECT_EQ(rig.TrackTitle(1, 2), "B");
        std::string text;
        rig.db.db.GetDiscTextC(old, text);
        EXPECT_EQ(text, "Kept artist");
        EXPECT_EQ(rig.cd->GetTrackWord(2, 0), CComponent::kTrackSelected);
        // The database's current record is moved by reads and inserts; after a failure it must
        // point at the old record again.
        EXPECT_EQ(rig.db.db.GetCurrentRecord(), old);
        EXPECT_TRUE(rig.HasHint({20, 30, 0}));
        EXPECT_EQ(sysunit::Hints(rig.doc.hints).back(), (std::vector<int>{1, 18, 0}));
    }
}

TEST(CdPlayerReload, AReadStoppedPartwayLeavesNoHalfRecord) {
    Rig rig(Changer({WithText(Disc(1, {60, 70, 80}), 1, {"Old", "Them", {"A", "B", "C"}})}));
    ASSERT_EQ(rig.Init(), 0);
    const int old = rig.cd->GetDiscDbIndex(0);
    ASSERT_EQ(rig.db.db.SetUrl(old, "http://example.org/"), 0);
    const int used = rig.db.db.GetUsedCount();
    // The power-off dialog asks the read to stop once it is at the tracks.
    const std::size_t mark = rig.Mark();
    // Waits for the first track time request, 0x45, after the mark. By then the new read has
    // passed the TOC, so the abort falls in the middle of it.
    rig.onMessage = [&] {
        if (rig.Sent({0x07, 0x00, 0x60, 0x90, 0x45}, mark) > 0) {
            rig.cd->RequestAbort();
        }
    };
    // The reposted message keeps the window busy through every wait.
    bool running = true;
    // The capture copies the first hook before the assignment replaces it, so both run: the abort
    // check, then a repost. Each message posts the next, which gives the check a turn during every
    // wait of the reload.
    rig.onMessage = [&, abort = rig.onMessage] {
        abort();
        if (running) {
            msg::PostMessage(rig.main.Handle(), WM_USER + 100, 0, 0);
        }
    };
    msg::PostMessage(rig.main.Handle(), WM_USER + 100, 0, 0);
    rig.cd->ReloadDisc();
    // Stops the chain of messages. The one still queued is then handled by the pump below and
    // posts no successor.
    running = false;
    rig.Pump(50);
    // The hook refers to locals that are destroyed before the rig, so it must not stay installed
    // past this point.
    rig.onMessage = nullptr;
    // Makes sure the abort struck during the track reads. If the reload had stopped earlier, the
    // checks below would pass without testing a half-finished record.
    EXPECT_GT(rig.Sent({0x07, 0x00, 0x60, 0x90, 0x45}, mark), 0u);
    EXPECT_EQ(rig.cd->GetDiscDbIndex(0), old);
    EXPECT_EQ(rig.db.db.GetUsedCount(), used);
    EXPECT_EQ(rig.db.db.GetCurrentRecord(), old);
    EXPECT_EQ(rig.DiscTitle(1), "Old");
    EXPECT_EQ(rig.TrackTitle(1, 3), "C");
    EXPECT_EQ(rig.cd->IsBusy(), 0);
}

TEST(CdPlayerTitles, TitleAHoldsNoDoubleByteCharacters) {
    Rig rig(Changer({Disc(1, {60, 70})}));
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.cd->SetDiscTitle(1, U("青"), 0), CCdPlayer::kErrDbcsTitle);
    // A single double-byte character is enough for the refusal, even after plain ones. The next
    // check but one shows that a refused title leaves the old one in place.
    EXPECT_EQ(rig.cd->SetTrackTitle(1, 1, U("x青"), 0), CCdPlayer::kErrDbcsTitle);
    EXPECT_EQ(rig.cd->SetDiscSubText(1, U("青"), 0), CCdPlayer::kErrDbcsTitle);
    EXPECT_EQ(rig.DiscTitle(1), "disc1");
    // Flag 0 is title B, which takes the same text that title A refused.
    EXPECT_EQ(rig.cd->SetDiscTitle(0, U("青"), 0), 0);
    EXPECT_EQ(rig.DiscTitle(0), U("青"));
    EXPECT_EQ(rig.cd->SetTrackTitle(1, 2, "Plain", 0), 0);
    EXPECT_EQ(rig.TrackTitle(1, 2), "Plain");
}

// ---- Discs the changer cannot hold -------------------------------------------------

TEST(CdPlayerFaults, ReportsNamingADiscOutsideOneToFiveAreDropped) {
    sim::Scenario s = Changer({Disc(1, {60, 70})});
    s.cd.slotCount = 9;
    Rig rig(s);
    std::vector<std::string> lines;
    // Installed before Init so that lines logged during start-up count too: four reports follow,
    // and the wait below asks for five lines.
    logs::SetSink([&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.cd->GetSlotCount(), 5);  // the count is capped
    const CdStatus before = rig.cd->GetCdStatus();
    // The disc number takes two bytes, high byte first: 0x01, 0x02 is 258. Judged by the low byte
    // alone it would pass as disc 2. The other reports name disc 9, 258 again and 0, which covers
    // both sides of the range.
    rig.simulator.SendReport(0x98, 0x70, {0x01, 0x02, 3, 4, 17, 6, 0x20, 8, 9, 10});
    rig.simulator.SendReport(0x98, 0x71, {0x00, 0x09, 1, 1, 2, 0, 1, 10, 0, 0, 0x10});
    rig.simulator.SendReport(0x98, 0x52, {0x01, 0x02});
    rig.simulator.SendReport(0x98, 0x54, {0x00, 0x00});
    EXPECT_TRUE(rig.PumpUntil([&] { return lines.size() >= 5; }));
    // The sink writes to `lines`, a local that is destroyed before the rig, so it is removed as
    // soon as the wait is over.
    logs::SetSink(nullptr);
    EXPECT_EQ(rig.cd->GetCdStatus().disc, before.disc);
    EXPECT_EQ(rig.cd->GetPlayState(), before.playState);
    EXPECT_EQ(rig.cd->GetCurrentDisc(), 1);
    EXPECT_EQ(rig.cd->GetSlotState(1), kRead);
    // A dropped report must not reach the views either. Rig::Init emptied the list, so any entry
    // would come from these four.
    EXPECT_TRUE(rig.doc.hints.empty());
}

}  // namespace
