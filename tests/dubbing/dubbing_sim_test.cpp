// Dubbing runs end to end: the document with its real components on a link
// to the simulated component system, whose CD changer plays the synchro
// program while MD deck A records in the clock's fast time, and the
// notifications offered in the main frame's order. CD synchro runs of
// single tracks and of two MD slots, a PC-mode run from the PC's CD drive,
// recording after the last track, the faults that end a run with one
// message, and the teardown that puts the record options and play mode back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/doc_view.h"
#include "model/hint_codes.h"
#include "model/md_deck.h"
#include "model/orvalis_doc.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "model/update_hint.h"
#include "platform/core/clock.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/devices/device_change.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/core/folders.h"
#include "platform/devices/media_player.h"
#include "sim/simulator.h"
#include "tests/core/string_table.h"
#include "tests/doc/doc_test_support.h"
#include "tests/files/music_fixtures.h"
#include "tests/sim/sim_link.h"
#include "tests/support/real_wait.h"
#include "ui/ui_app.h"
#include "platform/gui/key_state.h"
#include "platform/gui/message_box.h"
#include "platform/gui/resource_store.h"
#include "platform/gui/test_input.h"
#include "platform/gui/wnd.h"
#include "windows/transport_panel.h"

namespace {

constexpr double kSpeed = 20.0;
constexpr int kFps = cdaudio::kFramesPerSecond;
// How long a run may take in the system's time.
constexpr int kRunMs = 120000;

struct Seen {
    int target, code, value, extra0;
    bool operator==(const Seen&) const = default;
};

// Every hint the document broadcast.
class HintLog : public CDocView {
public:
    void OnUpdate(CDocView*, LPARAM, const CUpdateHint* h) override {
        if (h != nullptr) {
            hints.push_back({h->target, h->code, h->value, h->extra[0]});
        }
    }
    int Count(int target, int code, int value) const {
        int n = 0;
        for (const Seen& s : hints) {
            n += s.target == target && s.code == code && s.value == value ? 1 : 0;
        }
        return n;
    }
    // The codes of the error hints (20, 28, code).
    std::vector<int> Errors() const {
        std::vector<int> out;
        for (const Seen& s : hints) {
            if (s.target == CUpdateHint::kSystem && s.code == hint::kError) {
                out.push_back(s.value);
            }
        }
        return out;
    }
    std::vector<Seen> hints;
};

sim::Disc Cd(int slot, std::vector<std::uint32_t> seconds, std::vector<std::string> titles) {
    sim::Disc d;
    d.slot = slot;
    d.seconds = std::move(seconds);
    d.hasText1 = true;
    d.text1.title = "Album " + std::to_string(slot);
    d.text1.tracks = std::move(titles);
    return d;
}

sim::MdDisc Md(int slot, int tracks, std::uint32_t recordable = 600) {
    sim::MdDisc d;
    d.slot = slot;
    for (int i = 0; i < tracks; ++i) {
        d.tracks.push_back({30, 0, "Old " + std::to_string(i + 1), {}});
    }
    d.recordableS = recordable;
    return d;
}

sim::Scenario System(std::vector<sim::Disc> cds, std::vector<sim::MdDisc> mds, int mdSlots = 1) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.cdDiscs = std::move(cds);
    s.mdA.discs = std::move(mds);
    s.mdA.info[1] = static_cast<std::uint8_t>(mdSlots);
    return s;
}

// The document of a connected program. The main window offers each
// notification in the main frame's order and hands the PC CD drive its
// timer ticks; it notes which notifications the controller claimed.
class Rig : public simtest::SimLink {
public:
    explicit Rig(const sim::Scenario& scenario, std::shared_ptr<cdaudio::SimulatedDrive> drive = {},
                 double speed = kSpeed)
        : SimLink(scenario, speed),
          m_drive(std::move(drive)),
          frame([this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }) {
        doctest::UseProgramProfile();
        if (m_drive) {
            cdaudio::SetDriveSource([d = m_drive] { return d; });
        }
        msgbox::SetHandler([this](const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return 1;
        });
        dev::AddDeviceChangeWindow(frame.Handle());
        EXPECT_EQ(CheckPresence(), 0);
        doc = std::make_unique<COrvalisDoc>();
        doc->SetMainWindow(frame.Handle());
        doc->SetConnection(&driver, driver.GetAttendFlags());
        doc->AddView(&log);
        driver.SetNotifyWindow(frame.Handle());
        driver.SetNotifyClasses(0xFF);
        EXPECT_EQ(doc->CreateComponents(), 0);
        driver.SetNotifyMode(1);
        reg = doc->GetRecRegistration();
        md = doc->GetMdDeckA();
        cd = doc->GetCdPlayer();
        msg::PumpFor(500);
        log.hints.clear();
    }
    ~Rig() {
        doc->RemoveView(&log);
        doc.reset();
        dev::RemoveDeviceChangeWindow(frame.Handle());
        msgbox::SetHandler({});
        if (m_drive) {
            cdaudio::SetDriveSource({});
        }
    }
    // Bounded in real time too: the clock runs fast and the machine may be
    // loaded.
    bool PumpUntil(const std::function<bool()>& done, int ms = kRunMs) {
        return realwait::PumpUntil(done, ms);
    }
    // The run is over once the registration is idle again.
    bool WaitIdle(int ms = kRunMs) {
        return PumpUntil([this] { return reg->GetState() == 0; }, ms);
    }
    // Exactly these tracks of the disc selected.
    void Select(CComponent* source, int disc, std::initializer_list<int> tracks) {
        for (int t = 1; t <= source->GetTrackCount(disc); ++t) {
            const WORD word = source->GetTrackWord(t, disc);
            const bool on = std::find(tracks.begin(), tracks.end(), t) != tracks.end();
            source->SetTrackWord(t,
                                 static_cast<WORD>(on ? word | CComponent::kTrackSelected
                                                      : word & ~CComponent::kTrackSelected),
                                 disc);
        }
    }
    // The system's input goes to the PC's CD drive, as before a PC dubbing.
    int SelectPcCd() { return SelectFunction(CSystemUnit::kFunctionPcCd); }
    int SelectFunction(int function) {
        const int rc = doc->GetSystemUnit()->SelectFunction(function);
        msg::PumpFor(500);
        return rc;
    }
    sim::MdDisc DeckDisc(int slot = 1) {
        for (const sim::MdDisc& d : simulator.GetState().mdA.discs) {
            if (d.slot == slot) {
                return d;
            }
        }
        return {};
    }
    std::size_t Sent(const std::vector<BYTE>& prefix, std::size_t from = 0) {
        return simulator.Log().Count(sim::FromProgram(prefix), from);
    }
    // The requests of one opcode to a unit, whatever they carry.
    std::size_t SentOp(BYTE address, BYTE op, std::size_t from) {
        return simulator.Log().Count(
            [=](const sim::FrameRecord& r) {
                return r.direction == sim::Direction::kFromProgram && r.bytes.size() > 4 &&
                       r.bytes[3] == address && r.bytes[4] == op;
            },
            from);
    }
    // Reports of the kinds the controller claims, by whether it claimed them.
    std::set<UINT> claimedDuringRun;
    std::set<UINT> passedDuringRun;
    std::vector<std::string> boxes;
    // Runs as each notification comes, before anyone sees it: what a user
    // does while the program waits.
    std::function<void()> onNotify;

    std::shared_ptr<cdaudio::SimulatedDrive> m_drive;
    msg::QueueTarget frame;
    HintLog log;
    std::unique_ptr<COrvalisDoc> doc;
    CRecRegistration* reg = nullptr;
    CMdDeck* md = nullptr;
    CCdPlayer* cd = nullptr;

private:
    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) {
        if (!doc) {
            return 0;
        }
        if (m == WM_DEVICECHANGE) {
            if (CPcCdDrive* pc = doc->GetPcCdDrive()) {
                pc->OnDeviceChange(static_cast<UINT>(w), static_cast<std::uintptr_t>(l));
            }
            return 0;
        }
        if (m == WM_TIMER) {
            const UINT_PTR id = static_cast<UINT_PTR>(w);
            CPcCdDrive* pc = doc->GetPcCdDrive();
            CAudioFileDeck* files = doc->GetAudioFileDeck();
            if (pc != nullptr && id >= CPcCdDrive::kTimerPosition &&
                id <= CPcCdDrive::kTimerBackward) {
                pc->PostStepEvent(static_cast<int>(id - CPcCdDrive::kTimerPosition) + 1);
            } else if (files != nullptr && id >= CAudioFileDeck::kTimerPosition &&
                       id <= CAudioFileDeck::kTimerBackward) {
                files->PostStepEvent(static_cast<int>(id - CAudioFileDeck::kTimerPosition) + 1);
            }
            return 0;
        }
        if (m != WM_USER) {
            return 0;
        }
        if (onNotify) {
            onNotify();
        }
        if (CSystemUnit* unit = doc->GetSystemUnit()) {
            unit->OnNotify(w, l);
        }
        const int state = reg->GetState();
        const UINT code = static_cast<UINT>(w);
        if (reg->OnNotify(w, l) != 0) {
            if (state != 0) {
                claimedDuringRun.insert(code);
            }
        } else {
            if (state != 0) {
                passedDuringRun.insert(code);
            }
            if (CCdPlayer* c = doc->GetCdPlayer()) {
                c->OnNotify(w, l);
            }
            if (CAudioFileDeck* files = doc->GetAudioFileDeck()) {
                files->OnNotify(w, l);
            }
            if (CPcCdDrive* pc = doc->GetPcCdDrive()) {
                pc->OnNotify(w, l);
            }
            if (CMdDeck* a = doc->GetMdDeckA()) {
                a->OnNotify(w, l);
            }
        }
        if (CTunerUnit* tuner = doc->GetTuner()) {
            tuner->OnNotify(w, l);
        }
        return 0;
    }
};

// Deck A refuses its TOC, and its own TOC report at a recording's end is
// lost, so that the program can learn the disc only from a read-back the
// deck answers; false: both as usual again.
void RefuseToc(sim::CSimulator& simulator, bool refused) {
    simulator.SetRefusal(0xB0, 0x0E, refused ? 0x0F : 0);
    simulator.Modify([refused](sim::Scenario& s) { s.mdA.endTocReport = !refused; });
}

// ---- CD synchro ------------------------------------------------------------------

TEST(CdSynchroDubbing, ThreeTracksAreRecordedTitledAndThePlayModeComesBack) {
    sim::Scenario s = System({Cd(1, {6, 5, 7, 4}, {"One", "Two", "Three", "Four"})}, {Md(1, 1)});
    s.cd.playMode = 0x21;  // repeat, all discs
    Rig rig(s);
    // The changer plays when the run starts: its stop is the run's own and
    // does not end the registration.
    ASSERT_EQ(rig.cd->PlayTrack(1, 3), 0);
    ASSERT_TRUE(
        rig.PumpUntil([&] { return rig.cd->GetPlayState() == CComponent::kStatePlaying; }, 10000));
    rig.Select(rig.cd, 1, {1, 2, 4});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.reg->GetState(), 1);
    ASSERT_EQ(rig.md->GetTrackCount(0), 4);

    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle());

    const sim::Scenario after = rig.simulator.GetState();
    const std::vector<sim::DubStep> steps = after.dubbing.received;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].track, 1);
    EXPECT_EQ(steps[1].track, 2);
    EXPECT_EQ(steps[2].track, 4);
    EXPECT_EQ(after.dubbing.unit, rig.reg->GetUnitNumber());
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 4u);
    EXPECT_EQ(disc.tracks[0].titleA, "Old 1");
    const std::uint32_t lengths[] = {6, 5, 4};
    const char* titles[] = {"One", "Two", "Four"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const sim::MdTrack& t = disc.tracks[static_cast<std::size_t>(i + 1)];
        EXPECT_NEAR(t.seconds, lengths[i], 1);
        EXPECT_EQ(t.titleA, titles[i]);
        EXPECT_EQ(rig.md->GetTrackLength(1, i + 2), static_cast<int>(t.seconds));
    }
    // The changer plays as it did before the run, and no dubbing is marked.
    EXPECT_EQ(after.cd.playMode, 0x21);
    EXPECT_EQ(rig.cd->IsDubbingActive(), 0);
    EXPECT_EQ(rig.cd->GetPlayModeBits02(), 1);
    EXPECT_EQ(rig.md->GetTrackCount(0), 4);
    EXPECT_EQ(rig.md->GetTimeDisplayMode(), CMdDeck::kTimesCapacity);
    EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
    EXPECT_GE(rig.log.Count(20, hint::kDubbingStep, 1), 1);
    EXPECT_TRUE(rig.log.Errors().empty());
    // While the run lasted the claimed reports reached no component.
    for (UINT code : {0x9870u, 0xB850u, 0xB870u, 0xB871u, 0xB8D1u}) {
        EXPECT_EQ(rig.passedDuringRun.count(code), 0u) << std::hex << code;
    }
    for (UINT code : {0xB850u, 0xB870u, 0xB871u, 0xB8D1u}) {
        EXPECT_EQ(rig.claimedDuringRun.count(code), 1u) << std::hex << code;
    }
}

TEST(CdSynchroDubbing, TracksForTwoSlotsOfAChangerDeckAreRecordedOneDiscAfterTheOther) {
    Rig rig(System({Cd(1, {5, 6, 4}, {"A", "B", "C"})}, {Md(1, 0), Md(2, 1)}, 2));
    rig.Select(rig.cd, 1, {1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    rig.Select(rig.cd, 1, {});
    // The second slot is loaded and read, then its tracks are registered.
    ASSERT_EQ(rig.md->PlayTrack(2, 0), 0);
    // The deck loads it as a change: it takes a stop once the load has ended.
    ASSERT_TRUE(rig.PumpUntil(
        [&] {
            const MdStatus& status = rig.md->GetMdStatus();
            return status.disc == 2 && status.discLoad == 1 && status.ready == 2 &&
                   status.playState != CComponent::kStateChangingDiscs;
        },
        10000));
    rig.md->Stop();
    ASSERT_TRUE(
        rig.PumpUntil([&] { return rig.md->GetPlayState() == CComponent::kStateStopped; }, 10000));
    rig.md->ReadCurrentDisc();
    ASSERT_EQ(rig.md->GetSlotState(2), CComponent::kSlotRead);
    rig.Select(rig.cd, 1, {3});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 2), 0);
    EXPECT_EQ(rig.reg->GetState(), 1);  // a disc change while registered starts nothing
    EXPECT_TRUE(rig.simulator.GetState().dubbing.received.empty());

    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle());
    // The last title reaches the deck as the run ends.
    ASSERT_TRUE(rig.PumpUntil([&] {
        const sim::MdDisc d = rig.DeckDisc(2);
        return d.tracks.size() == 2 && !d.tracks[1].titleA.empty();
    }));

    const sim::MdDisc first = rig.DeckDisc(1);
    ASSERT_EQ(first.tracks.size(), 2u);
    EXPECT_EQ(first.tracks[0].titleA, "A");
    EXPECT_EQ(first.tracks[1].titleA, "B");
    const sim::MdDisc second = rig.DeckDisc(2);
    ASSERT_EQ(second.tracks.size(), 2u);
    EXPECT_EQ(second.tracks[1].titleA, "C");
    EXPECT_NEAR(second.tracks[1].seconds, 4, 1);
    // One start for each disc, and the program sent for each in turn.
    EXPECT_EQ(rig.log.Count(20, hint::kDubbingStep, 0), 2);
    const std::vector<sim::DubStep> steps = rig.simulator.GetState().dubbing.received;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2].track, 3);
    EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
    EXPECT_TRUE(rig.log.Errors().empty());
}

TEST(CdSynchroDubbing, AOneSlotChangerDubsAWholeDiscWithoutTouchingItsPlayMode) {
    sim::Scenario s = System({Cd(1, {4, 3, 5}, {"X", "Y", "Z"})}, {Md(1, 0)});
    s.cd.slotCount = 1;
    s.cd.playMode = 0x01;
    Rig rig(s);
    ASSERT_EQ(rig.reg->Register(rig.cd, TRUE, 1, 1), 0);
    const std::size_t mark = rig.simulator.Log().Size();
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle());
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_EQ(disc.tracks[2].titleA, "Z");
    EXPECT_EQ(rig.Sent({0x07, 0x00, 0x60, 0x90, 0xC7}, mark), 0u);
    // The dubbing control only at the start.
    EXPECT_EQ(rig.Sent({0x06, 0x00, 0x60, 0x90, 0xDB}, mark), 1u);
    EXPECT_EQ(rig.simulator.GetState().cd.playMode, 0x01);
    EXPECT_EQ(rig.log.Count(1, hint::kRepeatMode, 0), 0);
}

TEST(CdSynchroDubbing, TheEndOfTheSourceOrOfTheDiscEndsTheRunAsAnyEnd) {
    struct Case {
        const char* name;
        std::function<void(sim::Scenario&)> setUp;
        std::size_t tracks;  // on the MD afterwards
    } const cases[] = {
        {"the changer stops mid-run", [](sim::Scenario& s) { s.dubbing.sourceStopsAfterS = 3; }, 1},
        {"the MD fills up", [](sim::Scenario& s) { s.mdA.discs[0].recordableS = 8; },
         2},  // after the registration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = System({Cd(1, {6, 6, 6}, {"One", "Two", "Three"})}, {Md(1, 0)});
        s.cd.playMode = 0x20;
        Rig rig(s);
        rig.Select(rig.cd, 1, {1, 2, 3});
        ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
        rig.simulator.Modify(c.setUp);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.WaitIdle());
        // The titles reach the deck as the run ends.
        ASSERT_TRUE(rig.PumpUntil([&] {
            const sim::MdDisc d = rig.DeckDisc();
            return d.tracks.size() >= c.tracks && !d.tracks.empty() && !d.tracks[0].titleA.empty();
        }));
        EXPECT_EQ(rig.DeckDisc().tracks.size(), c.tracks);
        EXPECT_EQ(rig.DeckDisc().tracks[0].titleA, "One");
        EXPECT_EQ(rig.simulator.GetState().cd.playMode, 0x20);
        EXPECT_EQ(rig.cd->IsDubbingActive(), 0);
        EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(c.tracks));
        EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
        EXPECT_TRUE(rig.log.Errors().empty());
    }
}

// Each fault ends the registration with one message and puts the CD play
// mode back.
TEST(CdSynchroDubbing, EachFaultEndsTheRegistrationWithOneMessage) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> before;  // before the start; none: no start
        std::function<void(Rig&)> during;  // once the deck records
        int code;
    } const cases[] = {
        {"the changer refuses a program step",
         [](Rig& r) { r.simulator.SetRefusal(0x90, 0xDD, 0x0F); },
         {},
         CDeviceCmd::kErrRefused},
        {"the deck refuses the synchro control",
         [](Rig& r) { r.simulator.SetRefusal(0xB0, 0xD1, 0x0F); },
         {},
         CDeviceCmd::kErrRefused},
        {"the tray opens before the start", {}, {}, CRecRegistration::kErrTrayOpened},
        {"the changer reports a dubbing fault twice", [](Rig&) {},
         [](Rig& r) {
             r.simulator.SendReport(0x98, 0xCD, {0, 1, 0, 0, 0x10, 1});
             r.simulator.SendReport(0x98, 0xCD, {0, 1, 0, 0, 0x10, 1}, 200);
         },
         CRecRegistration::kErrSynchroSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = System({Cd(1, {6, 6}, {"One", "Two"}), Cd(2, {5}, {})}, {Md(1, 0)});
        s.cd.playMode = 0x22;
        Rig rig(s);
        rig.Select(rig.cd, 1, {1, 2});
        ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
        if (!c.before) {
            rig.simulator.CdOpenTray(2);
        } else {
            c.before(rig);
            ASSERT_EQ(rig.reg->StartDubbing(), 0);
            if (c.during) {
                ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 3; }));
                c.during(rig);
            }
        }
        ASSERT_TRUE(rig.WaitIdle());
        msg::PumpFor(1000);
        EXPECT_EQ(rig.log.Errors(), std::vector<int>{c.code});
        EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
        EXPECT_EQ(rig.simulator.GetState().cd.playMode, 0x22);
        EXPECT_EQ(rig.cd->IsDubbingActive(), 0);
        // The changer holds no program steps of the run any more.
        EXPECT_TRUE(rig.simulator.GetState().dubbing.program.empty());
    }
}

// After the changer's synchro fault the run ends; the list shows what the
// deck holds then, the faulted track with its length and title too.
TEST(CdSynchroDubbing, AfterTheChangersFaultTheListShowsWhatTheDeckHolds) {
    // The second track long enough that the run is still recording it when
    // the fault comes, however slow the machine; the deck records it to its
    // end.
    sim::Scenario s = System({Cd(1, {8, 60}, {"One", "Two"})}, {Md(1, 0)});
    s.cd.playMode = 0x22;
    Rig rig(s);
    rig.Select(rig.cd, 1, {1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] {
        const sim::MdDisc d = rig.DeckDisc();
        return rig.reg->GetState() == CRecRegistration::kStateRecording &&
               rig.md->GetCurrentTrack() == 2 && d.tracks.size() == 2 && d.tracks[1].seconds >= 4;
    })) << "the deck was never shown recording the second track";
    rig.simulator.SendReport(0x98, 0xCD, {0, 1, 0, 0, 0x10, 1});
    ASSERT_TRUE(rig.WaitIdle());
    ASSERT_TRUE(rig.PumpUntil(
        [&] { return rig.simulator.GetState().mdA.status[4] == CComponent::kStateStopped; },
        20000));
    // The lists show what the deck holds once it is read back.
    EXPECT_TRUE(rig.PumpUntil(
        [&] {
            const sim::MdDisc d = rig.DeckDisc();
            bool same = rig.md->GetTrackCount(0) == static_cast<int>(d.tracks.size());
            for (std::size_t i = 0; same && i < d.tracks.size(); ++i) {
                const int track = static_cast<int>(i) + 1;
                std::string title;
                rig.md->GetTrackTitle(CComponent::kTitleA, track, title, 0);
                same = rig.md->GetTrackLength(0, track) == static_cast<int>(d.tracks[i].seconds) &&
                       title == d.tracks[i].titleA;
            }
            return same;
        },
        20000))
        << "the lists never showed what the deck holds";
    msg::PumpFor(3000);
    EXPECT_EQ(rig.log.Errors(), std::vector<int>{CRecRegistration::kErrSynchroSpeed});
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_GE(disc.tracks.size(), 2u);
    EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(disc.tracks.size()));
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        SCOPED_TRACE(i);
        const int track = static_cast<int>(i) + 1;
        EXPECT_EQ(rig.md->GetTrackLength(0, track), static_cast<int>(disc.tracks[i].seconds));
        std::string title;
        rig.md->GetTrackTitle(CComponent::kTitleA, track, title, 0);
        EXPECT_EQ(title, disc.tracks[i].titleA);
    }
}

// ---- Record after the last track -------------------------------------------------

TEST(RecordAfterLast, TheTitleTypedBeforehandLandsOnTheNewTrack) {
    Rig rig(System({Cd(1, {5}, {"x"})}, {Md(1, 2)}));
    ASSERT_EQ(rig.reg->PrepareRecording(1, "Late Song"), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == -2; }, 20000));
    rig.md->Pause();  // the user releases the record standby
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == -1; }, 20000));
    ASSERT_TRUE(rig.PumpUntil(
        [&] {
            const sim::MdDisc d = rig.DeckDisc();
            return d.tracks.size() == 3 && d.tracks[2].titleA == "Late Song";
        },
        20000));
    msg::PumpFor(3000);
    rig.md->Stop();
    ASSERT_TRUE(rig.WaitIdle());
    EXPECT_TRUE(rig.PumpUntil(
        [&] {
            const sim::MdDisc d = rig.DeckDisc();
            return d.tracks.size() == 3 && rig.md->GetTrackCount(0) == 3 &&
                   rig.md->GetTrackLength(0, 3) == static_cast<int>(d.tracks[2].seconds);
        },
        20000))
        << "the lists never showed the new track as the deck holds it";
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_EQ(disc.tracks[2].titleA, "Late Song");
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.md->GetTrackLength(0, 3), static_cast<int>(disc.tracks[2].seconds));
    EXPECT_TRUE(rig.reg->GetAfterLastTitle(1).empty());
    EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
    EXPECT_TRUE(rig.log.Errors().empty());
}

// ---- PC mode -------------------------------------------------------------------

std::shared_ptr<cdaudio::SimulatedDrive> PcDisc(std::vector<int> seconds) {
    auto drive = std::make_shared<cdaudio::SimulatedDrive>(4);
    std::vector<cdaudio::SimTrack> tracks;
    for (int s : seconds) {
        tracks.push_back({s * kFps, true});
    }
    drive->InsertDisc(tracks, false);
    return drive;
}

sim::Scenario PcSystem(std::uint32_t recordable = 600) {
    sim::Scenario s = sim::Builtin("QX-A190");  // deck A is the hub; the PC CD input is there
    s.mdA.discs = {Md(1, 1, recordable)};
    s.mdA.status[8] = 0x0B;  // record options 0, 1 and 3 on
    return s;
}

TEST(PcDubbing, TracksOfThePcCdAreRecordedOneByOneAndTheOptionsComeBack) {
    Rig rig(PcSystem(), PcDisc({5, 4, 6}));
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(rig.SelectPcCd(), 0);
    rig.Select(pc, 0, {1, 2});
    ASSERT_EQ(rig.reg->Register(pc, FALSE, 0, 1), 0);
    ASSERT_EQ(rig.reg->GetMode(), CRecRegistration::kModePc);
    // The dubbing window's start: the deck's input for the PC CD, then the run.
    ASSERT_EQ(rig.reg->SelectInputAndStart(CSystemUnit::kFunctionPcCd, TRUE), 0);
    // Unit input code 10 is the deck's input 1.
    ASSERT_EQ(rig.doc->GetSystemUnit()->GetInputCode(CSystemUnit::kFunctionPcCd), 10);
    EXPECT_EQ(rig.simulator.GetState().mdA.status[10] & 0x0F, 1);
    // The options are off while the run records.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 3; }));
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8] & 0x0B, 0);
    EXPECT_EQ(pc->IsDubbingMode(), 1);
    ASSERT_TRUE(rig.WaitIdle());

    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_NEAR(disc.tracks[1].seconds, 5, 2);
    EXPECT_NEAR(disc.tracks[2].seconds, 4, 2);
    EXPECT_EQ(disc.tracks[1].titleA, "track1");
    EXPECT_EQ(disc.tracks[2].titleA, "track2");
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8], 0x0B);
    EXPECT_EQ(rig.md->GetRecordOptions(), 0x0B);
    EXPECT_EQ(pc->IsDubbingMode(), 0);
    EXPECT_NE(pc->GetPlayState(), CComponent::kStatePlaying);
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
    EXPECT_TRUE(rig.log.Errors().empty());
    // No report of a PC source is the controller's.
    for (UINT code : rig.claimedDuringRun) {
        EXPECT_NE(code >> 8, 0x38u) << std::hex << code;
    }
}

// The PC's CD drive selected and its tracks registered as an ADD does.
int RegisterPcTracks(Rig& rig, std::initializer_list<int> tracks) {
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    rig.Select(pc, 0, tracks);
    return rig.reg->Register(pc, FALSE, 0, 1);
}

// The PC's CD drive chosen, these tracks registered, and the run recording.
void StartPcRun(Rig& rig, std::initializer_list<int> tracks) {
    ASSERT_EQ(rig.SelectPcCd(), 0);
    ASSERT_EQ(RegisterPcTracks(rig, tracks), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 3; }));
}

// The deck's synchro state "between tracks" during a PC run, on a system
// without a CD changer: the run takes it as the synchro run's, with no
// changer whose mark it clears, and the user can still end it.
TEST(PcDubbing, ASynchroStateReportWithoutACdChangerLeavesARunThatEnds) {
    Rig rig(PcSystem(), PcDisc({300, 4}));
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(rig.cd, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartPcRun(rig, {1, 2}));
    rig.simulator.SendReport(0xB8, 0xD1, {0x01, 0x00, 0x00, 0x04});
    // Well inside the first track: the state comes from the report.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 4; }));
    EXPECT_EQ(rig.simulator.GetState().mdA.status[4], CComponent::kStateRecording);
    rig.reg->EndRegistration();
    ASSERT_TRUE(rig.WaitIdle());
    msg::PumpFor(1000);
    EXPECT_EQ(pc->IsDubbingMode(), 0);
    EXPECT_NE(pc->GetPlayState(), CComponent::kStatePlaying);
    EXPECT_EQ(rig.simulator.GetState().mdA.status[4], CComponent::kStateStopped);
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8], 0x0B);
    EXPECT_EQ(rig.md->GetRecordOptions(), 0x0B);
}

TEST(PcDubbing, ADeckThatNeverStandsByOrStopsAnsweringOrAnInputThatNeverLocksEndsTheRun) {
    struct Case {
        const char* name;
        std::function<void(sim::Scenario&)> setUp;
        int code;
        std::size_t tracks = 1;  // on the MD afterwards
        bool silent = false;     // the deck stops answering as it records the first track
    } const cases[] = {
        {"no record pause", [](sim::Scenario& s) { s.dubbing.deckStandbyStalls = true; },
         CDeviceCmd::kErrNoReply},
        {"the digital input does not lock", [](sim::Scenario& s) { s.mdA.status[10] |= 0x10; },
         CRecRegistration::kErrNoDigitalSignal},
        {"the digital input unlocks between the tracks",
         [](sim::Scenario& s) { s.dubbing.inputUnlocksAfterTracks = 1; },
         CRecRegistration::kErrNoDigitalSignal, 2},
        {"the deck stops answering", [](sim::Scenario&) {}, CDeviceCmd::kErrNoReply, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Scenario s = PcSystem();
        c.setUp(s);
        // Long enough a first track that the deck falls silent before its end.
        Rig rig(s, PcDisc({c.silent ? 40 : 5, 4}));
        CPcCdDrive* pc = rig.doc->GetPcCdDrive();
        ASSERT_NE(pc, nullptr);
        ASSERT_EQ(rig.SelectPcCd(), 0);
        rig.Select(pc, 0, {1, 2});
        ASSERT_EQ(rig.reg->Register(pc, FALSE, 0, 1), 0);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        if (c.silent) {
            ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 3; }));
            rig.simulator.SetSilent(0xB0, true);
        }
        ASSERT_TRUE(rig.WaitIdle(60000));
        msg::PumpFor(1000);
        EXPECT_EQ(rig.log.Errors(), std::vector<int>{c.code});
        // A deck that no longer answers could not be told to stop; once it
        // is heard from again it is stopped and its options put back, once.
        EXPECT_EQ(rig.simulator.GetState().mdA.status[4],
                  c.silent ? CComponent::kStateRecording : CComponent::kStateStopped);
        EXPECT_EQ(rig.simulator.GetState().mdA.status[8], c.silent ? 0x00 : 0x0B);
        if (c.silent) {
            const std::size_t mark = rig.simulator.Log().Size();
            rig.simulator.SetSilent(0xB0, false);
            ASSERT_TRUE(rig.PumpUntil(
                [&] {
                    const sim::Scenario st = rig.simulator.GetState();
                    const sim::MdDisc d = rig.DeckDisc();
                    return st.mdA.status[4] == CComponent::kStateStopped &&
                           st.mdA.status[8] == 0x0B && rig.md->GetTrackCount(0) == 2 &&
                           rig.md->GetRecordOptions() == 0x0B && d.tracks.size() == 2 &&
                           rig.md->GetTrackLength(0, 2) == static_cast<int>(d.tracks[1].seconds);
                },
                30000))
                << "the deck heard from again was never stopped and shown as it holds";
            msg::PumpFor(5000);
            EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x01}, mark), 1u);
            EXPECT_EQ(rig.md->GetRecordOptions(), 0x0B);
            // What it recorded meanwhile is on the lists with its length.
            EXPECT_EQ(rig.md->GetTrackLength(0, 2),
                      static_cast<int>(rig.DeckDisc().tracks[1].seconds));
        }
        EXPECT_EQ(pc->IsDubbingMode(), 0);
        EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
        EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
        EXPECT_EQ(rig.DeckDisc().tracks.size(), c.tracks);
    }
}

// A deck silent at an early end gets its put-back once it is heard from
// again. Until that is done, and while its requests wait, no registration
// is taken, so no new run starts under it; afterwards one counts from what
// the first run recorded and runs as any other.
TEST(PcDubbing, NoRunStartsBeforeASilentDecksPutBackIsDone) {
    Rig rig(PcSystem(), PcDisc({40, 4}));
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartPcRun(rig, {1, 2}));
    rig.simulator.SetSilent(0xB0, true);
    ASSERT_TRUE(rig.WaitIdle(60000));
    msg::PumpFor(1000);
    ASSERT_EQ(rig.log.Errors(), std::vector<int>{CDeviceCmd::kErrNoReply});

    // ADD while the deck says nothing.
    EXPECT_EQ(RegisterPcTracks(rig, {2}), CRecRegistration::kErrReadingToc);
    EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);
    // ADD and Rec while the put-back's requests wait for the deck.
    const std::size_t mark = rig.simulator.Log().Size();
    int addDuring = 1;
    int stateDuring = -1;
    rig.onNotify = [&] {
        if (addDuring == 1 && rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x01}, mark) > 0) {
            addDuring = RegisterPcTracks(rig, {2});
            rig.reg->StartDubbing();
            stateDuring = rig.reg->GetState();
        }
    };
    rig.simulator.SetSilent(0xB0, false);
    ASSERT_TRUE(rig.PumpUntil(
        [&] {
            const sim::Scenario st = rig.simulator.GetState();
            return st.mdA.status[4] == CComponent::kStateStopped && st.mdA.status[8] == 0x0B &&
                   rig.md->GetTrackCount(0) == 2;
        },
        30000));
    msg::PumpFor(2000);
    rig.onNotify = nullptr;
    EXPECT_EQ(addDuring, CRecRegistration::kErrReadingToc);
    EXPECT_EQ(stateDuring, CRecRegistration::kStateIdle);
    EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);
    EXPECT_EQ(rig.Sent({0x04, 0x00, 0x60, 0xB0, 0x01}, mark), 1u);

    // Once it is done, the next run records after the first one's track,
    // with the options off while it records and back at its end.
    ASSERT_EQ(RegisterPcTracks(rig, {2}), 0);
    EXPECT_EQ(rig.reg->GetFirstNewTrack(), 3);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == 3; }));
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8] & 0x0B, 0);
    ASSERT_TRUE(rig.WaitIdle());
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_EQ(disc.tracks[2].titleA, "track2");
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8], 0x0B);
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.md->GetTrackLength(0, 3), static_cast<int>(disc.tracks[2].seconds));
}

// The read-back after an early end fails at its TOC read: it is kept, the
// next registration reads the disc back first and is refused while that
// fails, and then counts from the tracks the disc really has.
TEST(PcDubbing, AReadBackWhoseTocReadFailsIsDoneBeforeTheNextRegistration) {
    sim::Scenario s = PcSystem();
    s.dubbing.inputUnlocksAfterTracks = 1;
    Rig rig(s, PcDisc({5, 4}));
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartPcRun(rig, {1, 2}));
    RefuseToc(rig.simulator, true);
    ASSERT_TRUE(rig.WaitIdle(60000));
    msg::PumpFor(1000);
    ASSERT_EQ(rig.log.Errors(), std::vector<int>{CRecRegistration::kErrNoDigitalSignal});
    ASSERT_EQ(rig.DeckDisc().tracks.size(), 2u);
    EXPECT_EQ(rig.simulator.GetState().mdA.status[4], CComponent::kStateStopped);
    EXPECT_EQ(rig.simulator.GetState().mdA.status[8], 0x0B);

    EXPECT_EQ(RegisterPcTracks(rig, {2}), CRecRegistration::kErrReadingToc);
    EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);
    // The TOC answers again and the input locks: the next ADD counts from
    // the recorded track and the run titles the new one.
    RefuseToc(rig.simulator, false);
    rig.simulator.Modify([](sim::Scenario& st) {
        st.mdA.status[10] = static_cast<std::uint8_t>(st.mdA.status[10] & ~0x10);
        st.dubbing.inputUnlocksAfterTracks = 0;
    });
    ASSERT_EQ(RegisterPcTracks(rig, {2}), 0);
    EXPECT_EQ(rig.reg->GetFirstNewTrack(), 3);
    EXPECT_EQ(rig.md->GetTrackLength(0, 2), static_cast<int>(rig.DeckDisc().tracks[1].seconds));
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle());
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_EQ(disc.tracks[2].titleA, "track2");
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
}

// A deck that keeps refusing one of the read-back's requests: the read-back
// is tried a few times, then given up with one message. The disc is then
// shown as not read: each ADD tries it once more and is refused without a
// further message, until the deck answers and ADD counts from the recorded
// tracks.
TEST(PcDubbing, AReadBackTheDeckKeepsRefusingIsGivenUpOnceAndTheDiscIsShownNotRead) {
    const struct {
        const char* name;
        BYTE opcode;
    } cases[] = {
        {"the TOC", 0x0E},
        {"the remaining time", 0x54},
        {"a track length", 0x45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(PcSystem(), PcDisc({40, 4}));
        ASSERT_NO_FATAL_FAILURE(StartPcRun(rig, {1, 2}));
        rig.simulator.SetRefusal(0xB0, c.opcode, 0x0F);
        // Nor does the deck's own TOC report at the end tell the disc.
        rig.simulator.Modify([](sim::Scenario& st) { st.mdA.endTocReport = false; });
        rig.reg->EndRegistration();
        ASSERT_TRUE(rig.WaitIdle(30000));
        msg::PumpFor(1000);
        ASSERT_EQ(rig.DeckDisc().tracks.size(), 2u);
        EXPECT_TRUE(rig.log.Errors().empty());
        // Refused while the read-back may still come, then as a disc not read.
        int rc = CRecRegistration::kErrReadingToc;
        int adds = 0;
        for (; adds < 5 && rc == CRecRegistration::kErrReadingToc; ++adds) {
            rc = RegisterPcTracks(rig, {2});
        }
        EXPECT_EQ(rc, CRecRegistration::kErrDiscNotRead);
        EXPECT_LE(adds, 3);
        EXPECT_EQ(rig.log.Errors(), std::vector<int>{CRecRegistration::kErrDiscInfo});
        EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
        const std::size_t mark = rig.simulator.Log().Size();
        EXPECT_EQ(RegisterPcTracks(rig, {2}), CRecRegistration::kErrDiscNotRead);
        EXPECT_GE(rig.SentOp(0xB0, c.opcode, mark), 1u);
        EXPECT_EQ(rig.log.Errors().size(), 1u);
        EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);

        rig.simulator.SetRefusal(0xB0, c.opcode, 0);
        ASSERT_EQ(RegisterPcTracks(rig, {2}), 0);
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
        EXPECT_EQ(rig.reg->GetFirstNewTrack(), 3);
        EXPECT_EQ(rig.md->GetTrackLength(0, 2), static_cast<int>(rig.DeckDisc().tracks[1].seconds));
        EXPECT_EQ(rig.md->GetRecordableSeconds(1), static_cast<int>(rig.DeckDisc().recordableS));
        EXPECT_EQ(rig.log.Errors().size(), 1u);
        rig.reg->EndRegistration();
    }
}

// A read-back kept for a disc is forgotten once another disc is in the
// deck, exchanged or put in after the first one was taken out: the next
// ADD counts the new disc's own tracks at once.
TEST(PcDubbing, AKeptReadBackIsForgottenWhenTheDiscLeavesTheDeck) {
    for (const bool ejected : {false, true}) {
        SCOPED_TRACE(ejected ? "taken out" : "exchanged");
        Rig rig(PcSystem(), PcDisc({40, 4}));
        ASSERT_NO_FATAL_FAILURE(StartPcRun(rig, {1, 2}));
        rig.simulator.SetRefusal(0xB0, 0x45, 0x0F);  // track lengths
        rig.reg->EndRegistration();
        ASSERT_TRUE(rig.WaitIdle(30000));
        msg::PumpFor(1000);
        if (ejected) {
            ASSERT_EQ(rig.md->Eject(0), 0);
            ASSERT_TRUE(rig.PumpUntil([&] { return rig.md->IsDiscPresent(0) != 1; }, 20000));
            msg::PumpFor(1000);
        }
        sim::MdDisc other = Md(1, 3);
        other.titleA = "Other";
        ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, other));
        ASSERT_TRUE(rig.PumpUntil(
            [&] {
                std::string title;
                rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
                return title == "Other" && rig.md->GetTrackCount(0) == 3 && rig.md->IsReady(0) != 0;
            },
            20000));
        msg::PumpFor(1000);
        const std::size_t mark = rig.simulator.Log().Size();
        EXPECT_EQ(RegisterPcTracks(rig, {2}), 0);
        EXPECT_EQ(rig.reg->GetFirstNewTrack(), 4);
        EXPECT_EQ(rig.md->GetTrackCount(0), 4);
        EXPECT_EQ(rig.SentOp(0xB0, 0x45, mark), 0u);
        EXPECT_TRUE(rig.log.Errors().empty());
        rig.reg->EndRegistration();
    }
}

namespace fs = std::filesystem;

// A music-file player whose files play in the clock's time.
class ClockPlayer : public MediaPlayer {
public:
    explicit ClockPlayer(const std::map<fs::path, long>& lengths) : m_lengths(lengths) {}
    int Open(const fs::path& path) override {
        Close();
        const auto it = m_lengths.find(path);
        if (it == m_lengths.end()) {
            return kErrOpen;
        }
        m_end = it->second;
        m_open = true;
        return 0;
    }
    void Close() override {
        m_open = false;
        m_playingSince = -1;
        m_at = m_end = 0;
    }
    bool IsOpen() const override { return m_open; }
    int Play() override { return PlayFrom(Position() >= m_end ? 0 : Position()); }
    int PlayFrom(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_at = std::clamp(ms, 0L, m_end);
        m_playingSince = static_cast<long long>(clk::Now());
        return 0;
    }
    int Pause() override { return Halt(); }
    int Resume() override { return m_open ? PlayFrom(Position()) : kErrNotOpen; }
    int Stop() override { return Halt(); }
    int Seek(long ms) override {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_playingSince = -1;
        m_at = std::clamp(ms, 0L, m_end);
        return 0;
    }
    long GetPosition() override { return m_open ? Position() : 0; }
    long GetEnd() override { return m_open ? m_end : 0; }

private:
    long Position() const {
        if (m_playingSince < 0) {
            return m_at;
        }
        const long long played = static_cast<long long>(clk::Now()) - m_playingSince;
        return static_cast<long>(std::min<long long>(m_at + played, m_end));
    }
    int Halt() {
        if (!m_open) {
            return kErrNotOpen;
        }
        m_at = Position();
        m_playingSince = -1;
        return 0;
    }
    const std::map<fs::path, long>& m_lengths;
    bool m_open = false;
    long long m_playingSince = -1;
    long m_at = 0;
    long m_end = 0;
};

// A new empty album, opened: the program folder's albums keep the files of
// the tests before, which would take the track numbers a test asks for.
int OwnAlbum(CAudioFileDeck* files) {
    const int album = files->AddFileAlbum(files->GetCurrentDisc());
    EXPECT_GT(album, 0);
    EXPECT_EQ(files->OpenAlbum(album), 0);
    EXPECT_EQ(files->GetTrackCount(album), 0);
    return album;
}

TEST(PcDubbing, MusicFilesAreRecordedOneByOne) {
    std::map<fs::path, long> lengths;
    media::SetPlayerFactory([&lengths] { return std::make_unique<ClockPlayer>(lengths); });
    {
        Rig rig(PcSystem());
        CAudioFileDeck* files = rig.doc->GetAudioFileDeck();
        ASSERT_NE(files, nullptr);
        const int album = OwnAlbum(files);
        const std::string tone = filetest::ReadBytes(filetest::Fixture("tone.mp3"));
        const fs::path music = coretest::ShortRoot() / "music-dubbing";
        const std::pair<const char*, long> songs[] = {{"first.mp3", 5000}, {"second.mp3", 4000}};
        for (const auto& [name, ms] : songs) {
            filetest::WriteBytes(music / name, tone);
            lengths[music / name] = ms;
            ASSERT_EQ(files->AddFileToAlbum(folders::TextFromPath(music / name), album), 0);
        }
        ASSERT_EQ(rig.SelectFunction(CSystemUnit::kFunctionFileMedia), 0);
        rig.Select(files, album, {1, 2});
        ASSERT_EQ(rig.reg->Register(files, FALSE, album, 1), 0);
        std::string titles[2];
        rig.md->GetTrackTitle(CComponent::kTitleA, 2, titles[0], 0);
        rig.md->GetTrackTitle(CComponent::kTitleA, 3, titles[1], 0);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.WaitIdle());

        const sim::MdDisc disc = rig.DeckDisc();
        ASSERT_EQ(disc.tracks.size(), 3u);
        EXPECT_NEAR(disc.tracks[1].seconds, 5, 2);
        EXPECT_NEAR(disc.tracks[2].seconds, 4, 2);
        EXPECT_FALSE(titles[0].empty());
        EXPECT_EQ(disc.tracks[1].titleA, titles[0]);
        EXPECT_EQ(disc.tracks[2].titleA, titles[1]);
        EXPECT_EQ(rig.simulator.GetState().mdA.status[8], 0x0B);
        EXPECT_EQ(files->IsDubbingMode(), 0);
        EXPECT_TRUE(rig.log.Errors().empty());
    }
    media::SetPlayerFactory({});
}

// ---- Runs ended early ------------------------------------------------------------

enum class Source { kCd, kPcCd, kFiles };

// The music files' players, in the clock's time, while the object lives.
struct ClockPlayers {
    ClockPlayers() {
        media::SetPlayerFactory([this] { return std::make_unique<ClockPlayer>(lengths); });
    }
    ~ClockPlayers() { media::SetPlayerFactory({}); }
    ClockPlayers(const ClockPlayers&) = delete;
    ClockPlayers& operator=(const ClockPlayers&) = delete;
    std::map<fs::path, long> lengths;
};

constexpr int kCdPlayMode = 0x22;

std::unique_ptr<Rig> MakeRig(Source source, sim::Scenario s = PcSystem()) {
    if (source == Source::kCd) {
        s = System({Cd(1, {6, 6, 6}, {"One", "Two", "Three"})}, {Md(1, 0)});
        s.cd.playMode = kCdPlayMode;
        return std::make_unique<Rig>(s);
    }
    return std::make_unique<Rig>(s, PcDisc({6, 6, 6}));
}

fs::path Song(int n) {
    return coretest::ShortRoot() / "music-early" / ("song" + std::to_string(n) + ".mp3");
}

// These tracks of the source's disc (three tracks of 6 s) registered for
// MD deck A, with the system's input on the source.
CComponent* RegisterTracks(Rig& rig, Source source, ClockPlayers& players,
                           std::initializer_list<int> tracks, const int* fileSeconds = nullptr) {
    switch (source) {
        case Source::kCd:
            rig.Select(rig.cd, 1, tracks);
            EXPECT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
            return rig.cd;
        case Source::kPcCd: {
            CPcCdDrive* pc = rig.doc->GetPcCdDrive();
            EXPECT_EQ(rig.SelectPcCd(), 0);
            rig.Select(pc, 0, tracks);
            EXPECT_EQ(rig.reg->Register(pc, FALSE, 0, 1), 0);
            return pc;
        }
        case Source::kFiles: {
            CAudioFileDeck* files = rig.doc->GetAudioFileDeck();
            const int album = files->GetCurrentDisc();
            // The album of the program folder may hold files of a case before.
            EXPECT_EQ(files->DeleteTracks(nullptr), 0);
            const std::string tone = filetest::ReadBytes(filetest::Fixture("tone.mp3"));
            for (int n = 1; n <= 3; ++n) {
                filetest::WriteBytes(Song(n), tone);
                players.lengths[Song(n)] =
                    fileSeconds != nullptr ? fileSeconds[n - 1] * 1000L : 6000;
                EXPECT_EQ(files->AddFileToAlbum(folders::TextFromPath(Song(n)), album), 0);
            }
            EXPECT_EQ(rig.SelectFunction(CSystemUnit::kFunctionFileMedia), 0);
            rig.Select(files, album, tracks);
            EXPECT_EQ(rig.reg->Register(files, FALSE, album, 1), 0);
            return files;
        }
    }
    return nullptr;
}

int DubbingModeOf(Rig& rig, Source source) {
    switch (source) {
        case Source::kPcCd:
            return rig.doc->GetPcCdDrive()->IsDubbingMode();
        case Source::kFiles:
            return rig.doc->GetAudioFileDeck()->IsDubbingMode();
        default:
            return rig.cd->IsDubbingActive();
    }
}

std::uint32_t RecordedSeconds(const sim::MdDisc& disc) {
    std::uint32_t total = 0;
    for (const sim::MdTrack& t : disc.tracks) {
        total += t.seconds;
    }
    return total;
}

// After an early end: the registration ended once, the deck and the source
// stopped and left so, and what the run switched on them put back.
void ExpectRunUndone(Rig& rig, Source source, CComponent* src) {
    EXPECT_EQ(rig.reg->GetState(), 0);
    msg::PumpFor(2000);
    const std::uint32_t recorded = RecordedSeconds(rig.DeckDisc());
    msg::PumpFor(3000);
    const sim::Scenario st = rig.simulator.GetState();
    EXPECT_EQ(st.mdA.status[4], CComponent::kStateStopped);
    EXPECT_EQ(RecordedSeconds(rig.DeckDisc()), recorded);  // nothing records on
    EXPECT_EQ(src->GetPlayState(), CComponent::kStateStopped);
    EXPECT_EQ(DubbingModeOf(rig, source), 0);
    EXPECT_EQ(rig.log.Count(20, hint::kRegistrationEnded, 1), 1);
    // The lists show what the deck holds, each piece with its length.
    const sim::MdDisc disc = rig.DeckDisc();
    EXPECT_EQ(rig.md->GetTrackCount(0), static_cast<int>(disc.tracks.size()));
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        EXPECT_EQ(rig.md->GetTrackLength(0, static_cast<int>(i) + 1),
                  static_cast<int>(disc.tracks[i].seconds))
            << i;
    }
    EXPECT_EQ(rig.md->GetRecordableSeconds(1), static_cast<int>(disc.recordableS));
    if (source == Source::kCd) {
        EXPECT_EQ(st.cd.playState, CComponent::kStateStopped);
        EXPECT_FALSE(st.dubbing.running);
        EXPECT_TRUE(st.dubbing.program.empty());
        EXPECT_EQ(st.cd.playMode, kCdPlayMode);
    } else {
        EXPECT_EQ(st.mdA.status[8], 0x0B);
        EXPECT_EQ(rig.md->GetRecordOptions(), 0x0B);
    }
}

TEST(DubbingEndedEarly, EveryEndStopsTheSourceAndTheDeckAndPutsBackWhatTheRunChanged) {
    struct Case {
        const char* name;
        Source source;
        std::function<void(Rig&, ClockPlayers&)> end;  // while the first track records
        int box;                                       // message boxes shown
    } const cases[] = {
        {"the window ends a CD synchro run", Source::kCd,
         [](Rig& r, ClockPlayers&) { r.reg->EndRegistration(); }, 0},
        {"the window ends a PC CD run", Source::kPcCd,
         [](Rig& r, ClockPlayers&) { r.reg->EndRegistration(); }, 0},
        {"the window ends a music-file run", Source::kFiles,
         [](Rig& r, ClockPlayers&) { r.reg->EndRegistration(); }, 0},
        {"the PC CD is taken out", Source::kPcCd,
         [](Rig& r, ClockPlayers&) { r.m_drive->RemoveDisc(); }, 0},
        // Found missing at its cue, between the tracks: the run ends while
        // the deck waits to be released.
        {"the next music file is missing", Source::kFiles,
         [](Rig&, ClockPlayers& p) { p.lengths.erase(Song(2)); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockPlayers players;
        std::unique_ptr<Rig> rig = MakeRig(c.source);
        CComponent* source = RegisterTracks(*rig, c.source, players, {1, 2});
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(rig->reg->StartDubbing(), 0);
        ASSERT_TRUE(rig->PumpUntil([&] { return rig->reg->GetState() == 3; }));
        c.end(*rig, players);
        ASSERT_TRUE(rig->WaitIdle(30000));
        ExpectRunUndone(*rig, c.source, source);
        EXPECT_EQ(rig->boxes.size(), static_cast<std::size_t>(c.box));
        EXPECT_TRUE(rig->log.Errors().empty());
    }
}

// A synchro run stopped on the MD side partway: the deck's disc is read
// back as at a run's end (its remaining time, its TOC, the stopped piece's
// length), and the next run titles each new track after what it recorded.
TEST(DubbingEndedEarly, AStoppedSynchroRunAndTheNextOneTitleEachTrackAsWhatItHolds) {
    // The first track long enough that the run is still recording it at the
    // stop, however slow the machine.
    sim::Scenario s = System({Cd(1, {100, 30}, {"Sunrise", "Midday"})}, {Md(1, 0)});
    s.cd.playMode = kCdPlayMode;
    Rig rig(s);
    rig.Select(rig.cd, 1, {1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] {
        const sim::MdDisc d = rig.DeckDisc();
        return rig.reg->GetState() == CRecRegistration::kStateRecording &&
               rig.md->GetCurrentTrack() == 1 && d.tracks.size() == 1 && d.tracks[0].seconds >= 8;
    })) << "the deck was never shown recording the first track";
    const std::size_t mark = rig.simulator.Log().Size();
    rig.reg->EndRegistration();  // STOP on the MD side
    ASSERT_TRUE(rig.WaitIdle(30000));
    ASSERT_TRUE(rig.PumpUntil(
        [&] {
            const sim::MdDisc d = rig.DeckDisc();
            return d.tracks.size() == 1 && rig.md->GetTrackCount(0) == 1 &&
                   rig.md->GetTrackLength(0, 1) == static_cast<int>(d.tracks[0].seconds) &&
                   rig.md->GetRecordableSeconds(1) == static_cast<int>(d.recordableS);
        },
        10000))
        << "the lists never showed the stopped piece as the deck holds it";
    msg::PumpFor(3000);
    const sim::MdDisc stopped = rig.DeckDisc();
    ASSERT_EQ(stopped.tracks.size(), 1u);
    EXPECT_EQ(stopped.tracks[0].titleA, "Sunrise");
    EXPECT_LT(stopped.tracks[0].seconds, 20u);
    // The disc is read back: its TOC, its remaining time, the piece's length.
    for (BYTE op : {0x0E, 0x54, 0x45}) {
        EXPECT_GE(rig.simulator.Log().Count(
                      [op](const sim::FrameRecord& r) {
                          return r.direction == sim::Direction::kFromProgram &&
                                 r.bytes.size() > 4 && r.bytes[3] == 0xB0 && r.bytes[4] == op;
                      },
                      mark),
                  1u)
            << std::hex << int{op};
    }
    EXPECT_EQ(rig.md->GetTrackCount(0), 1);
    EXPECT_EQ(rig.md->GetTrackLength(0, 1), static_cast<int>(stopped.tracks[0].seconds));
    EXPECT_EQ(rig.md->GetRecordableSeconds(1), static_cast<int>(stopped.recordableS));
    std::string title;
    rig.md->GetTrackTitle(CComponent::kTitleA, 1, title, 0);
    EXPECT_EQ(title, "Sunrise");
    EXPECT_EQ(rig.cd->IsDubbingActive(), 0);
    EXPECT_EQ(rig.simulator.GetState().cd.playMode, kCdPlayMode);

    // ADD again with the same two tracks: they follow the stopped piece.
    rig.Select(rig.cd, 1, {1, 2});
    ASSERT_EQ(rig.reg->Register(rig.cd, FALSE, 1, 1), 0);
    ASSERT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_EQ(rig.md->GetTrackLength(0, 2), 100);
    EXPECT_EQ(rig.md->GetTrackLength(0, 3), 30);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle(3 * kRunMs));
    const sim::MdDisc disc = rig.DeckDisc();
    ASSERT_EQ(disc.tracks.size(), 3u);
    const char* titles[] = {"Sunrise", "Sunrise", "Midday"};
    const std::uint32_t lengths[] = {stopped.tracks[0].seconds, 100, 30};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(disc.tracks[i].titleA, titles[i]);
        EXPECT_NEAR(disc.tracks[i].seconds, lengths[i], 1);
        EXPECT_EQ(rig.md->GetTrackLength(0, static_cast<int>(i) + 1),
                  static_cast<int>(disc.tracks[i].seconds));
    }
    EXPECT_EQ(rig.md->GetTrackCount(0), 3);
    EXPECT_TRUE(rig.log.Errors().empty());
}

// Each track is as long on the MD as it plays from its source: the source
// starts as the deck records and the deck pauses at the track's end.
TEST(DubbingLengths, EachTrackIsAsLongOnTheMdAsOnItsSource) {
    const int seconds[] = {7, 9, 13};
    for (Source kind : {Source::kFiles, Source::kPcCd, Source::kCd}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ClockPlayers players;
        // At a quarter of the usual pace, so that a second of the lengths
        // stands well above the time a loaded machine takes to answer.
        std::unique_ptr<Rig> rig;
        if (kind == Source::kCd) {
            rig = std::make_unique<Rig>(System({Cd(1, {7, 9, 13}, {"A", "B", "C"})}, {Md(1, 0)}),
                                        nullptr, kSpeed / 4);
        } else {
            rig = std::make_unique<Rig>(PcSystem(), PcDisc({7, 9, 13}), kSpeed / 4);
        }
        CComponent* source = RegisterTracks(*rig, kind, players, {1, 2, 3}, seconds);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(rig->reg->StartDubbing(), 0);
        ASSERT_TRUE(rig->WaitIdle());
        const sim::MdDisc disc = rig->DeckDisc();
        const std::size_t first = disc.tracks.size() - 3;
        ASSERT_GE(disc.tracks.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(disc.tracks[first + i].seconds, static_cast<std::uint32_t>(seconds[i]));
        }
        EXPECT_TRUE(rig->log.Errors().empty());
    }
}

// A dubbed MD's record follows the disc's new TOC at the run's end, by every
// source and by a recording after the last track: another blank MD is not
// taken for it, and the program started again finds it with what only the
// database held (its genre, artist text and jacket).
enum class Dub { kCdSynchro, kPcCd, kFiles, kAfterLast };

void DubOntoBlankMd(Rig& rig, Dub dub, ClockPlayers& players) {
    if (dub == Dub::kAfterLast) {
        ASSERT_EQ(rig.reg->PrepareRecording(1, "Late Song"), 0);
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.reg->GetState() == -2; }, 20000));
        rig.md->Pause();
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.DeckDisc().tracks.size() == 1; }, 20000));
        msg::PumpFor(2000);
        rig.md->Stop();
        ASSERT_TRUE(rig.WaitIdle());
        return;
    }
    const Source source = dub == Dub::kCdSynchro ? Source::kCd
                          : dub == Dub::kPcCd    ? Source::kPcCd
                                                 : Source::kFiles;
    ASSERT_NE(RegisterTracks(rig, source, players, {1, 2}), nullptr);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.WaitIdle());
}

TEST(DubbedMdRecord, TheRecordTakesTheNewKeyAndIsFoundAgainAfterARestart) {
    const struct {
        const char* name;
        Dub dub;
        std::size_t tracks;
    } cases[] = {
        {"CD synchro", Dub::kCdSynchro, 2},
        {"PC CD", Dub::kPcCd, 2},
        {"music files", Dub::kFiles, 2},
        {"after the last track", Dub::kAfterLast, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an MD database of its own.
        std::error_code ec;
        fs::remove(COrvalisDoc::DatabaseFolder() / "md1.2db", ec);
        ClockPlayers players;
        const bool pc = c.dub == Dub::kPcCd || c.dub == Dub::kFiles;
        sim::Scenario s =
            pc ? PcSystem() : System({Cd(1, {6, 6, 6}, {"One", "Two", "Three"})}, {Md(1, 0)});
        s.mdA.discs = {Md(1, 0)};
        sim::Scenario later;
        sim::MdDisc recorded;
        std::vector<std::string> titles;
        {
            Rig rig(s, pc ? PcDisc({6, 6, 6}) : nullptr);
            ASSERT_NO_FATAL_FAILURE(DubOntoBlankMd(rig, c.dub, players));
            recorded = rig.DeckDisc();
            ASSERT_EQ(recorded.tracks.size(), c.tracks);
            const int record = rig.md->GetDiscDbIndex(0);
            ASSERT_GE(record, 0);
            CDiscDatabase* db = rig.md->GetDiscDatabase();
            DiscKey stored;
            ASSERT_EQ(db->GetDiscKey(record, &stored), 0);
            EXPECT_EQ(stored, rig.md->GetDiscKey(0));
            EXPECT_EQ(stored.bytes[1], static_cast<BYTE>(c.tracks));
            ASSERT_EQ(db->SetDiscGenre(record, 7), 0);
            ASSERT_EQ(db->SetJacketSam(record, "dubbed.jpg"), 0);
            ASSERT_EQ(db->SetDiscTextC(record, "The Artist"), 0);
            for (std::size_t t = 1; t <= c.tracks; ++t) {
                std::string title;
                rig.md->GetTrackTitle(CComponent::kTitleA, static_cast<int>(t), title, 0);
                EXPECT_EQ(title, recorded.tracks[t - 1].titleA);
                titles.push_back(title);
            }
            // Another blank MD is a disc of its own, with no titles.
            sim::MdDisc other = Md(1, 0);
            other.titleA = "";
            ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, other));
            // The disc counts as blank while the deck still changes discs; its
            // state is taken for the start below once its status ends the
            // change (a deck started from a state taken before that would
            // change discs for good).
            ASSERT_TRUE(rig.PumpUntil([&] {
                return rig.md->GetPlayState() == CComponent::kStateStopped &&
                       rig.md->GetDiscDbIndex(0) == CComponent::kErrDiscBlank;
            }));
            EXPECT_EQ(rig.md->GetTrackCount(0), 0);
            std::string title;
            rig.md->GetTrackTitle(CComponent::kTitleA, 1, title, 0);
            EXPECT_EQ(title, "");
            rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
            EXPECT_EQ(title, "");
            EXPECT_EQ(db->GetDiscGenre(record), 7);
            later = rig.simulator.GetState();
        }
        // Started again with the recorded MD back in the deck.
        later.mdA.discs = {recorded};
        Rig again(later, pc ? PcDisc({6, 6, 6}) : nullptr);
        const int found = again.md->GetDiscDbIndex(0);
        ASSERT_GE(found, 0);
        CDiscDatabase* db = again.md->GetDiscDatabase();
        EXPECT_EQ(db->GetDiscGenre(found), 7);
        std::string jacket;
        ASSERT_EQ(db->GetJacketSam(found, jacket), 0);
        EXPECT_EQ(jacket, "dubbed.jpg");
        std::string artist;
        ASSERT_EQ(db->GetDiscTextC(found, artist), 0);
        EXPECT_EQ(artist, "The Artist");
        EXPECT_EQ(again.md->GetTrackCount(0), static_cast<int>(c.tracks));
        for (std::size_t t = 1; t <= c.tracks; ++t) {
            std::string title;
            again.md->GetTrackTitle(CComponent::kTitleA, static_cast<int>(t), title, 0);
            EXPECT_EQ(title, titles[t - 1]);
        }
    }
}

// A dub onto a blank MD killed while its first track records leaves the
// blank disc's record holding that track: another blank MD shows none of
// it, and the record goes as a blank disc's empty record goes, as it does
// at once where the program is closed during the run.
TEST(DubbedMdRecord, ARunCutOffLeavesNothingUnderTheBlankDiscsKey) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        const fs::path file = COrvalisDoc::DatabaseFolder() / "md1.2db";
        std::error_code ec;
        fs::remove(file, ec);
        ClockPlayers players;
        sim::Scenario later;
        DiscKey blank;
        {
            Rig rig(System({Cd(1, {30, 30, 30}, {"One", "Two", "Three"})}, {Md(1, 0)}));
            blank = rig.md->GetDiscKey(0);
            ASSERT_EQ(blank.bytes[1], 0);
            ASSERT_NE(RegisterTracks(rig, Source::kCd, players, {1, 2}), nullptr);
            ASSERT_EQ(rig.reg->StartDubbing(), 0);
            CDiscDatabase* db = rig.md->GetDiscDatabase();
            ASSERT_TRUE(rig.PumpUntil([&] {
                const int record = db->FindDiscByKey(&blank);
                return rig.reg->GetState() == 3 && record >= 0 && db->GetTrackCount(record) > 0;
            }));
            msg::PumpFor(1000);
            if (killed) {
                // Nothing the program does from here on reaches the file.
                db->SetWriteLimit(0);
            }
            later = rig.simulator.GetState();
        }
        {
            CDiscDatabase db;
            ASSERT_EQ(db.Open(file), 0);
            const int left = db.FindDiscByKey(&blank);
            if (killed) {
                ASSERT_GE(left, 0);
                ASSERT_GT(db.GetTrackCount(left), 0);
            } else {
                EXPECT_LT(left, 0);
            }
            db.Close();
        }
        // Started again with another blank MD in the deck.
        later.mdA.discs = {Md(1, 0)};
        {
            Rig again(later);
            EXPECT_EQ(again.md->GetDiscDbIndex(0), CComponent::kErrDiscBlank);
            EXPECT_EQ(again.md->GetTrackCount(0), 0);
            std::string title;
            again.md->GetDiscTitle(CComponent::kTitleA, title, 0);
            EXPECT_EQ(title, "");
            again.md->GetTrackTitle(CComponent::kTitleA, 1, title, 0);
            EXPECT_EQ(title, "");
        }
        // Its end leaves no disc with that key: no record stays under it.
        CDiscDatabase db;
        ASSERT_EQ(db.Open(file), 0);
        EXPECT_LT(db.FindDiscByKey(&blank), 0);
        db.Close();
    }
}

// The source's stop made by the run's own start, or by the end of a run
// before, is the controller's; the user's later stop of the source is not.
TEST(DubbingEndedEarly, TheUsersStopOfTheSourceEndsTheRun) {
    for (Source kind : {Source::kPcCd, Source::kFiles}) {
        SCOPED_TRACE(kind == Source::kPcCd ? "PC CD" : "music files");
        ClockPlayers players;
        std::unique_ptr<Rig> rig = MakeRig(kind);
        CComponent* source = RegisterTracks(*rig, kind, players, {1, 2, 3});
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->PlayTrack(source->GetCurrentDisc(), 3), 0);
        ASSERT_TRUE(rig->PumpUntil(
            [&] { return source->GetPlayState() == CComponent::kStatePlaying; }, 10000));
        ASSERT_EQ(rig->reg->StartDubbing(), 0);
        ASSERT_TRUE(rig->PumpUntil([&] { return rig->reg->GetState() == 3; }));
        msg::PumpFor(1000);
        source->Stop();
        ASSERT_TRUE(rig->WaitIdle(20000));
        ExpectRunUndone(*rig, kind, source);
        EXPECT_EQ(rig->DeckDisc().tracks.size(), 2u);  // only the first one begun
    }
}

// In dubbing mode the drive stands where it paused; each registered track
// is cued from its start, wherever the drive stood.
TEST(PcDubbing, RegisteredTracksAreRecordedWhereverTheDriveStood) {
    struct Case {
        const char* name;
        std::vector<int> steps;  // next-track presses while stopped, before the run
        std::initializer_list<int> tracks;
        std::vector<std::uint32_t> lengths;  // of the new MD tracks
    } const cases[] = {
        {"tracks that do not follow each other", {}, {1, 3}, {5, 7}},
        {"the stopped drive stands on the registered track", {1, 1}, {2}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At a quarter of the usual pace: a track's end is found by the
        // drive's timer ticks, which a loaded machine delays, and the
        // lengths must tell the tracks apart within a second.
        Rig rig(PcSystem(), PcDisc({5, 3, 7}), kSpeed / 4);
        CPcCdDrive* pc = rig.doc->GetPcCdDrive();
        ASSERT_EQ(rig.SelectPcCd(), 0);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            pc->NextTrack();
            msg::PumpFor(200);
        }
        ASSERT_EQ(pc->GetCurrentTrack(), static_cast<int>(c.steps.size()));
        rig.Select(pc, 0, c.tracks);
        ASSERT_EQ(rig.reg->Register(pc, FALSE, 0, 1), 0);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.WaitIdle(60000));
        const sim::MdDisc disc = rig.DeckDisc();
        ASSERT_EQ(disc.tracks.size(), 1 + c.lengths.size());
        auto track = c.tracks.begin();
        for (std::size_t i = 0; i < c.lengths.size(); ++i, ++track) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(disc.tracks[i + 1].seconds, c.lengths[i], 1);
            EXPECT_EQ(disc.tracks[i + 1].titleA, "track" + std::to_string(*track));
        }
        EXPECT_TRUE(rig.log.Errors().empty());
    }
}

// Registered tracks name their files by album and place: while they are
// registered, the album's files are not moved, copied away or deleted.
TEST(PcDubbing, TheFilesOfAnAlbumWithRegisteredTracksKeepTheirPlaces) {
    coretest::StringTable strings;
    ClockPlayers players;
    std::unique_ptr<Rig> rig = MakeRig(Source::kFiles);
    CAudioFileDeck* files = rig->doc->GetAudioFileDeck();
    // The files go into an album of their own, beside the default one.
    const int other = files->GetCurrentDisc();
    const int album = files->AddFileAlbum(other);
    ASSERT_GT(album, 0);
    ASSERT_EQ(files->OpenAlbum(album), 0);
    ASSERT_EQ(RegisterTracks(*rig, Source::kFiles, players, {2}), files);
    ASSERT_EQ(files->GetCurrentDisc(), album);
    const int otherTracks = files->GetTrackCount(other);
    std::string registered;
    rig->md->GetTrackTitle(CComponent::kTitleA, 2, registered, 0);
    ASSERT_FALSE(registered.empty());
    rig->Select(files, album, {1});
    const int first[] = {1, 0};
    const int albums[] = {album, 0};
    const int code = CAudioFileDeck::kErrAlbumRegistered;
    EXPECT_EQ(files->MoveTrack(1, 3), code);
    EXPECT_EQ(files->DeleteTracks(first), code);
    EXPECT_EQ(files->DeleteTracks(nullptr), code);
    EXPECT_EQ(files->CopySelectedToAlbum(other), code);
    EXPECT_EQ(files->DeleteEntries(albums), code);
    EXPECT_EQ(files->GetTrackCount(album), 3);
    EXPECT_EQ(files->GetTrackCount(other), otherTracks);
    std::string title;
    rig->md->GetTrackTitle(CComponent::kTitleA, 2, title, 0);
    EXPECT_EQ(title, registered);
    files->GetErrorText(code, title);
    EXPECT_NE(title.find("registered for dubbing"), std::string::npos);
    // Once the registration is over the album is the user's again.
    rig->reg->EndRegistration();
    EXPECT_EQ(files->MoveTrack(1, 3), 0);
    rig->Select(files, album, {1});
    EXPECT_EQ(files->CopySelectedToAlbum(other), 0);
    EXPECT_EQ(files->GetTrackCount(other), otherTracks + 1);
}

}  // namespace

// ---- The PC sources' fast search from the transport panel -----------------------

namespace {

// The shell as the panel uses it: this document, the button held while the
// user holds it.
class PanelApp : public CUiApp {
public:
    explicit PanelApp(COrvalisDoc* doc) : m_doc(doc) { SetUiApp(this); }
    ~PanelApp() override { SetUiApp(nullptr); }
    COrvalisDoc* GetDocument() const override { return m_doc; }
    CDubbingView* GetDubbingView() const override { return nullptr; }
    Wnd* GetMainWnd() const override { return nullptr; }
    Dialog* GetActiveDialog() const override { return nullptr; }
    void SetActiveDialog(Dialog*) override {}
    void DrawSkinFrame(Dc*, const RECT&) override {}
    BOOL PumpMessageWhileLButtonDown() override {
        msg::PumpFor(10);
        if (searching < 0 && direction) {
            searching = direction();
        }
        return (gui::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ? TRUE : FALSE;
    }
    COrvalisDoc* m_doc;
    std::function<int()> direction;
    int searching = -1;
};

class PcPanel : public CTransportPanel {
public:
    PcPanel(int kind, Wnd* owner, CComponent* source) : CTransportPanel(kind, owner, 0x104) {
        m_component = source;
        m_disc = source->GetCurrentDisc();
    }
};

// A window that carries the panel as a component window does, handing it
// the presses.
struct PanelHost : Wnd {
    PanelHost(int kind, CComponent* source) {
        Create(nullptr, {0, 0, 500, 405}, WS_POPUP | WS_VISIBLE);
        panel = std::make_unique<PcPanel>(kind, this, source);
        panel->Create();
        panel->LayoutButtons(TRUE);
    }
    ~PanelHost() override {
        panel.reset();
        DestroyWindow();
    }
    void OnLButtonDown(UINT flags, POINT pt) override { panel->OnLButtonDown(flags, pt); }
    std::unique_ptr<PcPanel> panel;
};

// A user's fast forward held 300 ms of the program's clock on the panel of
// `source`; the frames sent meanwhile that end a search (0x1F) at a unit.
std::size_t HoldForward(Rig& rig, int kind, CComponent* source) {
    PanelHost host(kind, source);
    EXPECT_TRUE(host.panel->IsButtonShown(8));
    const std::size_t from = rig.simulator.Log().Records().size();
    const RECT r = host.panel->GetButton(8).GetRect();
    const std::uint64_t start = clk::Now();
    EXPECT_TRUE(gui::test::UserHolds(&host, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     [&] { return clk::Now() - start >= 300; }));
    const auto& records = rig.simulator.Log().Records();
    std::size_t ends = 0;
    for (std::size_t i = from; i < records.size(); ++i) {
        const auto& b = records[i].bytes;
        if (records[i].direction == sim::Direction::kFromProgram && b.size() > 4 && b[2] == 0x60 &&
            b[4] == 0x1F) {
            ++ends;
        }
    }
    return ends;
}

}  // namespace

TEST(PcRegistration, AMissingOrShortMusicFileIsNotRegistrable) {
    std::map<fs::path, long> lengths;
    media::SetPlayerFactory([&lengths] { return std::make_unique<ClockPlayer>(lengths); });
    {
        Rig rig(PcSystem());
        CAudioFileDeck* files = rig.doc->GetAudioFileDeck();
        ASSERT_NE(files, nullptr);
        const int album = OwnAlbum(files);
        const fs::path dir = coretest::ShortRoot() / "music-unregistrable";
        const std::pair<fs::path, long> songs[] = {
            {dir / "kept.mp3", 60000}, {dir / "gone.mp3", 60000}, {dir / "short.mp3", 3000}};
        for (const auto& [song, ms] : songs) {
            filetest::WriteBytes(song, filetest::ReadBytes(filetest::Fixture("tone.mp3")));
            lengths[song] = ms;
            ASSERT_EQ(files->AddFileToAlbum(folders::TextFromPath(song), album), 0);
        }
        fs::remove(dir / "gone.mp3");
        files->SelectAlbum(album);  // its files are looked for anew
        PanelApp app(rig.doc.get());
        Wnd owner;
        owner.Create(nullptr, {0, 0, 500, 405}, WS_POPUP);
        PcPanel panel(CComponentPane::kKindFiles, &owner, files);
        struct Case {
            std::initializer_list<int> tracks;
            int result;
            UINT box;  // 0: none
        } const cases[] = {
            {{1}, 0, 0},
            {{1, 2}, 1, 63181},
            {{3}, 1, 63260},
            // Each track in order: the first that fails names its message.
            {{2, 3}, 1, 63181},
        };
        std::vector<std::string> boxes;
        gui::SetMessageBoxScript([&boxes](const gui::MessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.tracks)));
            rig.Select(files, album, c.tracks);
            boxes.clear();
            EXPECT_EQ(panel.IsSelectionUnregistrable(album, CComponentPane::kKindFiles), c.result);
            EXPECT_EQ(boxes, c.box == 0 ? std::vector<std::string>{}
                                        : std::vector<std::string>{res::LoadString(c.box)});
        }
        gui::SetMessageBoxScript(nullptr);
    }
    media::SetPlayerFactory({});
}

TEST(PcSearch, FastForwardOnThePcCdEndsWithTheDrivesOwnSearchEnd) {
    Rig rig(PcSystem(), PcDisc({60, 60}));
    CPcCdDrive* pc = rig.doc->GetPcCdDrive();
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(rig.SelectPcCd(), 0);
    ASSERT_EQ(pc->Play(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return pc->GetPlayState() == CComponent::kStatePlaying; }));
    PanelApp app(rig.doc.get());
    app.direction = [pc] { return pc->GetSearchDirection(); };
    EXPECT_EQ(HoldForward(rig, CComponentPane::kKindPcCd, pc), 0u);
    EXPECT_EQ(app.searching, 1);  // forward
    EXPECT_EQ(pc->GetSearchDirection(), 0);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);
}

TEST(PcSearch, FastForwardOnTheMusicFileDeckEndsWithTheDecksOwnSearchEnd) {
    std::map<fs::path, long> lengths;
    media::SetPlayerFactory([&lengths] { return std::make_unique<ClockPlayer>(lengths); });
    {
        Rig rig(PcSystem());
        CAudioFileDeck* files = rig.doc->GetAudioFileDeck();
        ASSERT_NE(files, nullptr);
        const int album = OwnAlbum(files);
        const fs::path song = coretest::ShortRoot() / "music-search" / "long.mp3";
        filetest::WriteBytes(song, filetest::ReadBytes(filetest::Fixture("tone.mp3")));
        lengths[song] = 60000;
        ASSERT_EQ(files->AddFileToAlbum(folders::TextFromPath(song), album), 0);
        ASSERT_EQ(rig.SelectFunction(CSystemUnit::kFunctionFileMedia), 0);
        ASSERT_EQ(files->Play(), 0);
        ASSERT_TRUE(
            rig.PumpUntil([&] { return files->GetPlayState() == CComponent::kStatePlaying; }));
        PanelApp app(rig.doc.get());
        app.direction = [files] { return files->GetSearchDirection(); };
        EXPECT_EQ(HoldForward(rig, CComponentPane::kKindFiles, files), 0u);
        EXPECT_GT(app.searching, 0);
        EXPECT_EQ(files->GetSearchDirection(), 0);
        EXPECT_EQ(files->GetPlayState(), CComponent::kStatePlaying);
    }
    media::SetPlayerFactory({});
}

// ---- A disc whose read-back was not made -----------------------------------------

namespace {

// The deck's tracks as titles.
std::vector<std::string> DeckTitles(Rig& rig, int slot) {
    std::vector<std::string> out;
    for (const sim::MdTrack& t : rig.DeckDisc(slot).tracks) {
        out.push_back(t.titleA);
    }
    return out;
}

// The changer's tracks registered onto the loaded MD as an ADD does.
int AddCdTracks(Rig& rig, std::initializer_list<int> tracks) {
    rig.Select(rig.cd, 1, tracks);
    return rig.reg->Register(rig.cd, FALSE, 1, 0);
}

// A CD synchro run onto the loaded MD stopped by the user a few seconds
// into track `tracks`, once the program shows the deck recording it (the
// run's last, long enough to be under way then), while the deck refuses its
// TOC.
void StopRunWithTocRefused(Rig& rig, std::initializer_list<int> cdTracks, std::size_t tracks) {
    const int slot = rig.md->GetCurrentDisc();
    ASSERT_EQ(AddCdTracks(rig, cdTracks), 0);
    ASSERT_EQ(rig.reg->StartDubbing(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] {
        const sim::MdDisc d = rig.DeckDisc(slot);
        return rig.reg->GetState() == CRecRegistration::kStateRecording &&
               rig.md->GetCurrentTrack() == static_cast<int>(tracks) && d.tracks.size() == tracks &&
               d.tracks.back().seconds >= 3;
    })) << "the deck was never shown recording track "
        << tracks;
    RefuseToc(rig.simulator, true);
    rig.reg->EndRegistration();
    ASSERT_TRUE(rig.WaitIdle(30000));
    msg::PumpFor(1000);
    ASSERT_EQ(rig.DeckDisc(slot).tracks.size(), tracks);
    EXPECT_EQ(rig.reg->GetList(slot), nullptr);
}

// The disc's record is found by the key of the disc as the deck holds it.
void ExpectRecordKeyOfDeck(Rig& rig, int slot) {
    const int record = rig.md->GetDiscDbIndex(slot);
    ASSERT_GE(record, 0);
    DiscKey stored;
    ASSERT_EQ(rig.md->GetDiscDatabase()->GetDiscKey(record, &stored), 0);
    EXPECT_EQ(stored.bytes[1], static_cast<BYTE>(rig.DeckDisc(slot).tracks.size()));
    EXPECT_EQ(stored, rig.md->GetDiscKey(slot));
}

}  // namespace

// The deck refuses its TOC after a stopped run: once the read-back is given
// up the disc is shown as not read and each ADD is refused, so REC records
// nothing; once the TOC answers, ADD counts from what the run recorded.
TEST(DubbingEndedEarly, AfterAGivenUpReadBackAddIsRefusedUntilTheDiscIsRead) {
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "Reload" : "ADD");
        Rig rig(System({Cd(1, {8, 400, 6}, {"One", "Two", "Three"})}, {Md(1, 3)}));
        ASSERT_NO_FATAL_FAILURE(StopRunWithTocRefused(rig, {1, 2}, 5));
        const std::vector<std::string> stopped = DeckTitles(rig, 1);
        const std::size_t steps = rig.simulator.GetState().dubbing.received.size();
        EXPECT_TRUE(rig.log.Errors().empty());

        std::vector<int> adds;
        for (int i = 0; i < 3; ++i) {
            adds.push_back(AddCdTracks(rig, {3}));
            EXPECT_EQ(rig.reg->GetState(), CRecRegistration::kStateIdle);
            EXPECT_EQ(rig.reg->GetList(1), nullptr);
        }
        EXPECT_EQ(adds, (std::vector<int>{CRecRegistration::kErrReadingToc,
                                          CRecRegistration::kErrDiscNotRead,
                                          CRecRegistration::kErrDiscNotRead}));
        EXPECT_EQ(rig.log.Errors(), std::vector<int>{CRecRegistration::kErrDiscInfo});
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
        EXPECT_EQ(rig.md->GetTrackCount(0), 0);
        rig.reg->StartDubbing();
        msg::PumpFor(3000);
        EXPECT_EQ(DeckTitles(rig, 1), stopped);
        EXPECT_EQ(rig.simulator.GetState().dubbing.received.size(), steps);

        // The TOC answers again: the disc is read back by a Reload, or else
        // by the next ADD first.
        RefuseToc(rig.simulator, false);
        if (reload) {
            rig.md->ReloadDisc();
            EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
            EXPECT_EQ(rig.md->GetTrackCount(0), 5);
            ExpectRecordKeyOfDeck(rig, 1);
        }
        ASSERT_EQ(AddCdTracks(rig, {3}), 0);
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
        EXPECT_EQ(rig.reg->GetFirstNewTrack(), 6);
        EXPECT_EQ(rig.md->GetTrackCount(0), 6);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.WaitIdle());
        std::vector<std::string> titles = stopped;
        titles.push_back("Three");
        EXPECT_EQ(DeckTitles(rig, 1), titles);
        const std::vector<sim::DubStep> sent = rig.simulator.GetState().dubbing.received;
        ASSERT_EQ(sent.size(), steps + 1);
        EXPECT_EQ(sent.back().track, 3);
        EXPECT_EQ(rig.md->GetTrackCount(0), 6);
        ExpectRecordKeyOfDeck(rig, 1);
        EXPECT_EQ(rig.log.Errors().size(), 1u);
    }
}

// A run stopped with the deck's own STOP while the deck refuses its TOC:
// the run ends as at its own end, from the deck's reports. With the deck's
// TOC report at the stop the program holds every track as the deck does,
// its key too, and the disc is shown read; without it the key is the one
// of the last track's start, short of what was recorded since, and the disc
// is shown not read, as after the program's own Stop, until it is read. In
// PC mode only that report moves the run on: without it the run ends once
// the deck has had its time to send it, also when the deck was stopped in
// its pause between two tracks (with the report there the run goes on).
TEST(DubbingEndedEarly, ARunStoppedAtTheDeckIsShownReadOnlyWithTheDecksTocAtTheStop) {
    const struct {
        const char* name;
        bool pc;
        int lastTrack;               // the MD track the run records last
        bool betweenTracks = false;  // stopped in the pause after it, not in it
    } sources[] = {
        {"CD synchro", false, 5},
        {"PC mode", true, 3},
        {"PC mode, between tracks", true, 2, true},
    };
    for (const auto& source : sources) {
        for (const bool tocAtStop : {true, false}) {
            if (source.betweenTracks && tocAtStop) {
                continue;
            }
            SCOPED_TRACE(std::string(source.name) + ", " +
                         (tocAtStop ? "the deck's TOC report at the stop" : "that report lost"));
            bool stopped = false;  // outlives the rig, whose notifications may set it
            const std::unique_ptr<Rig> made =
                source.pc ? std::make_unique<Rig>(PcSystem(), PcDisc({8, 150, 150}))
                          : std::make_unique<Rig>(
                                System({Cd(1, {8, 400, 6}, {"One", "Two", "Three"})}, {Md(1, 3)}));
            Rig& rig = *made;
            if (source.pc) {
                ASSERT_EQ(rig.SelectPcCd(), 0);
                ASSERT_EQ(RegisterPcTracks(rig, {1, 2, 3}), 0);
            } else {
                ASSERT_EQ(AddCdTracks(rig, {1, 2}), 0);
            }
            const auto stopAtTheDeck = [&] {
                RefuseToc(rig.simulator, true);
                rig.simulator.Modify([&](sim::Scenario& st) { st.mdA.endTocReport = tocAtStop; });
                return rig.simulator.MdStopButton(0xB0);
            };
            if (source.betweenTracks) {
                // Pressed as soon as the deck pauses, before its report of
                // the paused track's TOC.
                rig.onNotify = [&rig, &stopped, stopAtTheDeck] {
                    if (!stopped && rig.reg->GetState() == CRecRegistration::kStateBetweenTracks &&
                        rig.simulator.GetState().mdA.status[4] == CComponent::kStateRecordPause) {
                        stopped = stopAtTheDeck();
                    }
                };
            }
            ASSERT_EQ(rig.reg->StartDubbing(), 0);
            const std::size_t last = static_cast<std::size_t>(source.lastTrack);
            if (source.betweenTracks) {
                ASSERT_TRUE(rig.PumpUntil([&] { return stopped; }, rig.RealMs(60000)))
                    << "the deck was never stopped in its pause";
                rig.onNotify = nullptr;
            } else {
                ASSERT_TRUE(rig.PumpUntil(
                    [&] {
                        const sim::MdDisc d = rig.DeckDisc(1);
                        return rig.reg->GetState() == CRecRegistration::kStateRecording &&
                               rig.md->GetCurrentTrack() == source.lastTrack &&
                               d.tracks.size() == last && d.tracks.back().seconds >= 3;
                    },
                    rig.RealMs(60000)))
                    << "the deck was never shown recording track " << source.lastTrack;
                ASSERT_TRUE(stopAtTheDeck());
            }
            ASSERT_TRUE(rig.WaitIdle(rig.RealMs(30000)))
                << "the run never ended; state " << rig.reg->GetState();
            ASSERT_TRUE(rig.PumpUntil(
                [&] {
                    return rig.md->GetSlotState(1) ==
                           (tocAtStop ? CComponent::kSlotRead : CComponent::kSlotUnread);
                },
                rig.RealMs(30000)))
                << "shown as slot state " << rig.md->GetSlotState(1);
            if (source.pc) {
                // What the run changed is put back, as at any end.
                EXPECT_TRUE(rig.PumpUntil(
                    [&] {
                        return rig.simulator.GetState().mdA.status[8] == 0x0B &&
                               rig.md->GetRecordOptions() == 0x0B;
                    },
                    rig.RealMs(30000)));
                EXPECT_EQ(rig.doc->GetPcCdDrive()->IsDubbingMode(), 0);
            }
            // Every track, and the record's key, as the deck holds them.
            const auto expectAsTheDeck = [&] {
                const sim::MdDisc d = rig.DeckDisc(1);
                ASSERT_EQ(d.tracks.size(), last);
                ASSERT_EQ(rig.md->GetTrackCount(0), static_cast<int>(d.tracks.size()));
                unsigned total = 0;
                for (std::size_t t = 0; t < d.tracks.size(); ++t) {
                    const int track = static_cast<int>(t + 1);
                    std::string title;
                    rig.md->GetTrackTitle(CComponent::kTitleA, track, title, 0);
                    EXPECT_EQ(title, d.tracks[t].titleA) << track;
                    EXPECT_EQ(rig.md->GetTrackLength(0, track),
                              static_cast<int>(d.tracks[t].seconds))
                        << track;
                    total += d.tracks[t].seconds;
                }
                DiscKey stored;
                ASSERT_EQ(rig.md->GetDiscDatabase()->GetDiscKey(rig.md->GetDiscDbIndex(1), &stored),
                          0);
                EXPECT_EQ(stored.bytes[1], d.tracks.size());
                EXPECT_EQ(stored.bytes[2] * 3600 + stored.bytes[3] * 60 + stored.bytes[4],
                          static_cast<int>(total));
            };
            if (!tocAtStop) {
                // Read once the deck answers.
                RefuseToc(rig.simulator, false);
                rig.md->ReloadDisc();
                EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
            }
            expectAsTheDeck();
            EXPECT_TRUE(rig.log.Errors().empty());
        }
    }
}

// On an MD changer the disc of a stopped run whose read-back was still due
// leaves the deck (another disc loaded, on which ADD forgets the read-back,
// or the disc exchanged) and comes back: it is read as the deck holds it,
// so ADD records after the run's track and the record takes its key.
TEST(DubbingEndedEarly, AChangersDiscWhoseReadBackWasDueIsReadAgainWhenItComesBack) {
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "exchanged and put back" : "another disc loaded in between");
        sim::Scenario s = System({Cd(1, {400, 6}, {"One", "Two"})}, {Md(1, 3), Md(2, 1)}, 2);
        s.mdA.discs[0].titleA = "First";
        s.mdA.discs[1].titleA = "Second";
        Rig rig(s);
        ASSERT_NO_FATAL_FAILURE(StopRunWithTocRefused(rig, {1}, 4));
        // From the refused read-back on, its lists are known to be stale.
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotUnread);
        const sim::MdDisc recorded = rig.DeckDisc(1);
        RefuseToc(rig.simulator, false);
        // The disc loaded and the change over; `before` is the title of the
        // disc that was in before.
        const auto ready = [&](int disc, const std::string& before) {
            return rig.PumpUntil(
                [&] {
                    const MdStatus& st = rig.md->GetMdStatus();
                    std::string title;
                    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
                    return rig.md->GetCurrentDisc() == disc && title != before &&
                           st.discLoad == 1 && st.ready == 2 &&
                           rig.md->IsDiscChangePending() == 0 &&
                           st.playState == CComponent::kStateStopped;
                },
                20000);
        };
        if (exchanged) {
            sim::MdDisc other = Md(1, 2);
            other.titleA = "Other";
            ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, other));
            ASSERT_TRUE(rig.PumpUntil(
                [&] {
                    std::string title;
                    rig.md->GetDiscTitle(CComponent::kTitleA, title, 0);
                    return title == "Other";
                },
                20000));
            msg::PumpFor(1000);
            ASSERT_TRUE(rig.simulator.MdExchangeDisc(0xB0, recorded));
            ASSERT_TRUE(ready(1, "Other"));
        } else {
            ASSERT_TRUE(rig.simulator.MdChangeDisc(0xB0, 2, sim::MdAfterChange::kStop));
            ASSERT_TRUE(ready(2, "First"));
            msg::PumpFor(1000);
            ASSERT_EQ(rig.md->GetSlotState(2), CComponent::kSlotRead);
            ASSERT_EQ(AddCdTracks(rig, {2}), 0);
            EXPECT_EQ(rig.reg->GetFirstNewTrack(), 2);
            rig.reg->EndRegistration();
            ASSERT_TRUE(rig.WaitIdle(30000));
            EXPECT_EQ(rig.DeckDisc(2).tracks.size(), 1u);
            ASSERT_TRUE(rig.simulator.MdChangeDisc(0xB0, 1, sim::MdAfterChange::kStop));
            ASSERT_TRUE(ready(1, "Second"));
        }
        msg::PumpFor(2000);
        EXPECT_EQ(rig.md->GetSlotState(1), CComponent::kSlotRead);
        EXPECT_EQ(rig.md->GetTrackCount(0), 4);
        ExpectRecordKeyOfDeck(rig, 1);

        ASSERT_EQ(AddCdTracks(rig, {2}), 0);
        EXPECT_EQ(rig.reg->GetFirstNewTrack(), 5);
        ASSERT_EQ(rig.reg->StartDubbing(), 0);
        ASSERT_TRUE(rig.WaitIdle());
        EXPECT_EQ(DeckTitles(rig, 1),
                  (std::vector<std::string>{"Old 1", "Old 2", "Old 3", "One", "Two"}));
        EXPECT_EQ(rig.md->GetTrackCount(0), 5);
        ExpectRecordKeyOfDeck(rig, 1);
        EXPECT_TRUE(rig.log.Errors().empty());
    }
}
