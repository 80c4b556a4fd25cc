// The PC's CD-ROM drive as a component, on the simulated drive: a queue
// target plays the main window (it offers the drive its own notifications,
// hands on the timer ticks and the device changes), and the clock stands
// still but for the test's steps, so a disc plays exactly as far as a test
// runs it.
#include "model/pc_cd_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/disc_database.h"
#include "model/hint_codes.h"
#include "model/update_sink.h"
#include "platform/core/clock.h"
#include "platform/core/message_box.h"
#include "platform/core/messages.h"
#include "platform/devices/cd_audio_sim.h"
#include "platform/devices/device_change.h"
#include "tests/core/test_env.h"

namespace {

using cdaudio::SimTrack;
constexpr int kFps = cdaudio::kFramesPerSecond;
// The drive's unit number, seen by the component as the mask 1 << 3 = 8.
constexpr int kUnit = 3;

// The 30 extra frames are less than a second, so a track of 10 shows as 10 seconds but plays
// somewhat longer. At the 75 frames a second of CD audio they are 0.4 seconds.
SimTrack Audio(int seconds) {
    return SimTrack{seconds * kFps + 30, true};
}
SimTrack Data(int seconds) {
    return SimTrack{seconds * kFps, false};
}

// A flat copy of an update hint with the first two of its extra values.
struct Hint {
    int target, code, value, extra0, extra1;
};

class Sink : public CUpdateSink {
public:
    void UpdateAllViews(const CUpdateHint& h) override {
        hints.push_back({h.target, h.code, h.value, h.extra[0], h.extra[1]});
    }
    HWND GetMainWindow() override { return nullptr; }
    bool HasDevice(DeviceSlot) override { return false; }
    void StopDevice(DeviceSlot) override {}
    BOOL SelectMdInput(int) override { return FALSE; }
    // Looks through all hints since the fixture was made. The list is never emptied, so a hit
    // tells nothing of when or in which order.
    bool Saw(int target, int code, int value) const {
        for (const Hint& h : hints) {
            if (h.target == target && h.code == code && h.value == value) {
                return true;
            }
        }
        return false;
    }
    std::vector<Hint> hints;
};

// The component posts to the frame, and the frame's handler calls the component back. Nothing of
// this happens until a test pumps the queue, so a test decides when a notification takes effect.
class PcCd : public testing::Test {
protected:
    void SetUp() override {
        clk::Set(&clock);
        cdaudio::SetDriveSource([this] { return drive; });
        // Answers each box at once and keeps its text, so a failing start cannot block the test.
        msgbox::SetHandler([this](const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return 1;
        });
        frame = std::make_unique<msg::QueueTarget>([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // There is no component before the start or between two of them. A message that
            // arrives then is dropped.
            if (pc == nullptr) {
                return 0;
            }
            if (m == WM_USER) {
                // Noted before the component handles it, so the list shows the order of arrival
                // even if handling it leads to further notes.
                notes.emplace_back(w, l);
                pc->OnNotify(w, l);
            } else if (m == WM_TIMER && w >= CPcCdDrive::kTimerPosition &&
                       w <= CPcCdDrive::kTimerBackward) {
                // The timer ids follow one another from the position timer on, and the step events
                // count from 1, so the position timer gives event 1.
                pc->PostStepEvent(static_cast<int>(w - CPcCdDrive::kTimerPosition) + 1);
            } else if (m == WM_DEVICECHANGE) {
                pc->OnDeviceChange(static_cast<UINT>(w), static_cast<std::uintptr_t>(l));
            }
            return 0;
        });
        // Without this the frame would not get the device changes that the simulated drive
        // broadcasts.
        dev::AddDeviceChangeWindow(frame->Handle());
        // The database file is named after the running test, so the records of one test are not
        // found by another.
        const auto path =
            coretest::Root() / "pccd" /
            (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".2db");
        std::filesystem::create_directories(path.parent_path());
        ASSERT_EQ(db.Create(path, kDbKindCd), 0);
        ASSERT_EQ(db.Open(path), 0);
    }
    void TearDown() override {
        // The component goes first, as it was given the frame's handle, the sink and the database.
        // The frame is taken off the device-change list before it is destroyed, and the source and
        // the box handler go last because their lambdas refer to this fixture.
        pc.reset();
        dev::RemoveDeviceChangeWindow(frame->Handle());
        frame.reset();
        cdaudio::SetDriveSource({});
        msgbox::SetHandler({});
        clk::Set(nullptr);
    }

    void Start(const std::vector<SimTrack>& tracks) {
        // The disc is in before the component exists, so it is Init that finds it and not a device
        // change.
        drive->InsertDisc(tracks, false);
        pc = std::make_unique<CPcCdDrive>(CPcCdDrive::kAddress, nullptr, &sink, nullptr, &db,
                                          frame->Handle());
        ASSERT_EQ(pc->Init(), 0);
        Pump();
    }
    static void Pump() {
        // Runs until the queue is empty, which includes messages posted by the handlers
        // themselves.
        while (msg::DispatchQueued()) {
        }
    }
    // Runs the clock in the position timer's steps.
    void Run(int ms) {
        // The queue is emptied after each 10 ms. In one long step the disc could run past a track
        // change before the component had seen a single timer tick.
        for (int t = 0; t < ms; t += 10) {
            clock.Advance(10);
            Pump();
        }
    }
    std::string TrackTitle(int track) {
        std::string a;
        std::string b;
        db.GetTrackTitles(pc->GetDiscDbIndex(0), track, a, b);
        // Default track names are the same in both titles. A test that edits one of the two has to
        // read the database itself.
        EXPECT_EQ(a, b);
        return a;
    }
    // Looks at the notes since the list was last cleared, whatever their second value.
    bool Posted(WPARAM code) const {
        for (const auto& n : notes) {
            if (n.first == code) {
                return true;
            }
        }
        return false;
    }

    clk::ScaledClock clock{1e-9};
    std::shared_ptr<cdaudio::SimulatedDrive> drive =
        std::make_shared<cdaudio::SimulatedDrive>(kUnit);
    CDiscDatabase db;
    Sink sink;
    std::unique_ptr<msg::QueueTarget> frame;
    std::unique_ptr<CPcCdDrive> pc;
    // The two parameters of each notification to the frame, in the order of arrival.
    std::vector<std::pair<WPARAM, LPARAM>> notes;
    std::vector<std::string> boxes;
};

TEST_F(PcCd, ANewDiscIsEnteredWithItsDefaultNamesAndFoundAgainByItsKey) {
    Start({Audio(10), Audio(5), Data(40)});
    EXPECT_EQ(pc->GetDrive().GetDriveMask(), 1u << kUnit);
    const int record = pc->GetDiscDbIndex(0);
    ASSERT_GE(record, 0);
    std::string a;
    std::string b;
    db.GetDiscTitles(record, a, b);
    EXPECT_EQ(a, "disc1");
    EXPECT_EQ(TrackTitle(1), "track1");
    EXPECT_EQ(TrackTitle(2), "track2");
    EXPECT_EQ(TrackTitle(3), "data track3");
    EXPECT_EQ(pc->GetTrackLength(0, 1), 10);
    EXPECT_EQ(pc->GetTrackLength(0, 3), 40);
    EXPECT_EQ(db.GetDiscGenre(record), kNewGenre);
    // The flag is 1 for the data track alone. A track number past the end gives 0 and no error.
    EXPECT_EQ(pc->GetTrackFlag(2), 0);
    EXPECT_EQ(pc->GetTrackFlag(3), 1);
    EXPECT_EQ(pc->GetTrackFlag(4), 0);
    EXPECT_EQ(pc->GetTrackCount(0), 3);
    EXPECT_EQ(pc->GetSlotCount(), 1);
    EXPECT_EQ(pc->IsReady(1), 1);
    // 10 + 5 + 40 seconds. The 60 extra frames of the two audio tracks stay below one more second.
    EXPECT_EQ(pc->GetTime(1, 0), 55);
    EXPECT_TRUE(sink.Saw(CUpdateHint::kSystem, hint::kDiscTexts, 0));
    // Changes just one of the two titles, to show below that a second start does not write the
    // default names again.
    ASSERT_EQ(db.SetTrackTitle(record, 1, 0, "Opening"), 0);

    // Started again, the drive finds the record by the disc's key and keeps
    // its edited title.
    pc.reset();
    pc = std::make_unique<CPcCdDrive>(CPcCdDrive::kAddress, nullptr, &sink, nullptr, &db,
                                      frame->Handle());
    ASSERT_EQ(pc->Init(), 0);
    // The same index means that the record was found. A disc entered anew would have another.
    EXPECT_EQ(pc->GetDiscDbIndex(0), record);
    EXPECT_EQ(pc->LookUpSlotDisc(1), record);
    db.GetTrackTitles(record, 1, a, b);
    EXPECT_EQ(a, "Opening");
}

TEST_F(PcCd, TheDiscKeyIsTheSameWhateverTheCallersBufferHeld) {
    Start({Audio(61), Audio(62)});
    DiscKey key;
    // Fills the buffer with a pattern, so a byte that GetDiscInfo left unset would show up in the
    // comparison.
    std::memset(key.bytes, 0xA5, sizeof key.bytes);
    ASSERT_EQ(pc->GetDrive().GetDiscInfo(key), 0);
    const BYTE expected[6] = {1, 2, 0, 2, 3, 0};
    EXPECT_EQ(std::memcmp(key.bytes, expected, 6), 0);
    // The component's own key was read into a different buffer and must still be equal.
    EXPECT_TRUE(key == pc->GetDiscKey(1));
}

TEST_F(PcCd, ADiscOfDataTracksOnlyIsADataDisc) {
    Start({Data(100), Data(20)});
    std::string a;
    std::string b;
    db.GetDiscTitles(pc->GetDiscDbIndex(0), a, b);
    // For a data disc only the second title gets the default name, while its track names are in
    // both.
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "data disc1");
    EXPECT_EQ(TrackTitle(1), "data track1");
    EXPECT_EQ(TrackTitle(2), "data track2");
    // Having nothing to play is no error: the call returns 0 and the state stays stopped.
    EXPECT_EQ(pc->Play(), 0);  // nothing to play
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
}

TEST_F(PcCd, TrackLengthsOfADriveThatReportsThemToTheDiscEnd) {
    // The drive now reports 60, 50 and 30 seconds, each to the end of the disc. The component
    // still has to give each track its own length.
    drive->SetLengthsToDiscEnd(true);
    Start({{10 * kFps}, {20 * kFps}, {30 * kFps}});
    EXPECT_EQ(pc->GetTrackLength(0, 1), 10);
    EXPECT_EQ(pc->GetTrackLength(0, 2), 20);
    EXPECT_EQ(pc->GetTrackLength(0, 3), 30);
    EXPECT_EQ(pc->GetDrive().IsLongLengthMode(), 0);
}

TEST_F(PcCd, PlayPauseAndStop) {
    Start({Audio(10), Audio(10)});
    ASSERT_EQ(pc->Play(), 0);
    Pump();
    // The start of the play is noted first and the track after it. Reading with at() makes a short
    // list fail with an exception.
    EXPECT_EQ(notes.at(0), (std::pair<WPARAM, LPARAM>{0x3800, 0}));
    EXPECT_EQ(notes.at(1), (std::pair<WPARAM, LPARAM>{0x3850, 1 | (1 << 8)}));
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    // The mark of a track sits above the low eight bits of its word, hence the shift.
    EXPECT_EQ(pc->GetTrackWord(1, 0) & CComponent::kTrackMarkBits, CComponent::kMarkPlaying << 8);
    Run(2500);
    EXPECT_EQ(pc->GetPlayTime(), 2);
    EXPECT_TRUE(sink.Saw(CUpdateHint::kPcCdDrive, hint::kPlayTime, 0));
    pc->SetTimeMode(1);
    // The time left is 8, as in 10 - 2 with whole seconds. The exact rest, 10.4 - 2.5 = 7.9, would
    // be cut to 7.
    EXPECT_EQ(pc->GetPlayTime(), 8);
    pc->SetTimeMode(0);

    ASSERT_EQ(pc->Pause(), 0);
    Pump();
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePaused);
    EXPECT_TRUE(Posted(0x3802));
    // Three seconds pass on the clock, but the paused time stays at 2.
    Run(3000);
    EXPECT_EQ(pc->GetPlayTime(), 2);
    ASSERT_EQ(pc->Pause(), 0);  // resumes where it paused
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);
    Run(1500);
    EXPECT_EQ(pc->GetPlayTime(), 3);

    ASSERT_EQ(pc->Stop(), 0);
    Pump();
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    // After a stop no track is current, and the playing mark has gone from the track's word.
    EXPECT_EQ(pc->GetCurrentTrack(), 0);
    EXPECT_EQ(pc->GetTrackWord(1, 0) & CComponent::kTrackMarkBits, 0);
    // Starts from a mode that would fail the check, so a GetMode that wrote nothing could not
    // pass.
    cdaudio::Mode mode = cdaudio::Mode::kPlaying;
    drive->GetMode(mode);
    EXPECT_EQ(mode, cdaudio::Mode::kStopped);
    EXPECT_TRUE(sink.Saw(CUpdateHint::kPcCdDrive, hint::kPlayState, CComponent::kStateStopped));
    // Stopped, the timers are gone: time runs, nothing is posted.
    notes.clear();
    Run(2000);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PcCd, PlayGoesOnIntoTheNextTrack) {
    Start({Audio(3), Audio(10)});
    ASSERT_EQ(pc->PlayTrack(1, 1), 0);
    // Track 1 lasts 3.4 seconds, so 4.5 seconds end 1.1 seconds into track 2.
    Run(4500);
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    EXPECT_EQ(pc->GetPlayTime(), 1);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);
}

TEST_F(PcCd, PreviousWithinTheFirstSecondGoesBackATrackLaterItRestartsTheTrack) {
    Start({Audio(10), Audio(10), Audio(10)});
    ASSERT_EQ(pc->PlayTrack(1, 2), 0);
    Run(3200);
    ASSERT_EQ(pc->GetCurrentTrack(), 2);
    // More than three seconds into track 2 the step goes back to its start, so the number stays
    // and the time returns to 0.
    ASSERT_EQ(pc->PrevTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    EXPECT_EQ(pc->GetPlayTime(), 0);
    // Half a second in, the same call now goes to the track before.
    Run(500);
    ASSERT_EQ(pc->PrevTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    Run(1200);
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    EXPECT_EQ(pc->GetPlayTime(), 1);

    ASSERT_EQ(pc->NextTrack(), 0);
    ASSERT_EQ(pc->NextTrack(), 0);
    Pump();
    // The second step ran before the first's notification made track 2
    // current, so it took the same step.
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    ASSERT_EQ(pc->NextTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 3);
    // At the last track the call still returns 0 and the track stays current.
    ASSERT_EQ(pc->NextTrack(), 0);  // no track after the last
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 3);
}

TEST_F(PcCd, NextAndPreviousWhileStoppedOnlyMoveTheCurrentTrack) {
    Start({Audio(10), Audio(10)});
    // A stopped disc has current track 0, so the first step leads to track 1.
    ASSERT_EQ(pc->NextTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    ASSERT_EQ(pc->NextTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    ASSERT_EQ(pc->NextTrack(), 0);  // none after the last
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    ASSERT_EQ(pc->PrevTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    ASSERT_EQ(pc->PrevTrack(), 0);  // none before the first
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    cdaudio::Mode mode = cdaudio::Mode::kPlaying;
    drive->GetMode(mode);
    // The component's state alone would not show a drive that had been started, so the drive
    // itself is asked.
    EXPECT_EQ(mode, cdaudio::Mode::kStopped);
}

TEST_F(PcCd, SearchStepsASecondATenthAndResumesWhereItEnded) {
    Start({Audio(10), Audio(10)});
    EXPECT_EQ(pc->FastForward(), 0);  // stopped: nothing
    EXPECT_EQ(pc->GetSearchDirection(), 0);
    ASSERT_EQ(pc->PlayTrack(1, 1), 0);
    Run(1100);
    ASSERT_EQ(pc->FastForward(), 0);
    EXPECT_EQ(pc->GetSearchDirection(), 1);
    // A second timer would double the speed. The five steps counted below show that there is only
    // one.
    ASSERT_EQ(pc->FastForward(), 0);  // a second start changes nothing
    EXPECT_EQ(pc->GetSearchDirection(), 1);
    Run(500);
    // 1.1 seconds played and five steps of one second, one each 100 ms, give 6.1.
    EXPECT_EQ(pc->GetPlayTime(), 6);
    // On past the track's end (four steps) into the next track.
    Run(600);
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    EXPECT_EQ(pc->GetPlayTime(), 2);
    Run(300);
    // Three more steps in the new track, from 2 to 5.
    EXPECT_EQ(pc->GetPlayTime(), 5);
    ASSERT_EQ(pc->EndSearch(), 0);
    EXPECT_EQ(pc->GetSearchDirection(), 0);
    // Back at normal speed, a second on the clock is a second of play: from 5 to 6.
    Run(1000);
    EXPECT_EQ(pc->GetCurrentTrack(), 2);
    EXPECT_EQ(pc->GetPlayTime(), 6);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);

    // Backward across the start of the track into the previous one.
    ASSERT_EQ(pc->FastReverse(), 0);
    EXPECT_EQ(pc->GetSearchDirection(), 2);
    // Eight steps back are more than the six seconds played of track 2, so the rest comes off the
    // end of track 1.
    Run(800);
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    EXPECT_GE(pc->GetPlayTime(), 8);
    // Setting the direction to 0 ends the search as well, and the play goes on from there.
    pc->SetSearchDirection(0);
    Run(1000);
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePlaying);
}

TEST_F(PcCd, StopEndsASearch) {
    Start({Audio(10)});
    ASSERT_EQ(pc->Play(), 0);
    Run(500);
    ASSERT_EQ(pc->FastForward(), 0);
    Run(300);
    ASSERT_EQ(pc->Stop(), 0);
    EXPECT_EQ(pc->GetSearchDirection(), 0);
    Pump();
    // The notes of the stop itself have been delivered by now. Whatever came after this would be
    // from a timer still running.
    notes.clear();
    Run(1000);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
}

TEST_F(PcCd, AnEmptyDriveEntersNothingUntilADiscArrives) {
    // A record whose key is what an empty drive's key reads as.
    DiscInfo empty;
    empty.key.bytes[0] = 1;
    // This record is the trap: looked up by the key of an empty drive, it would be taken for the
    // disc.
    const int stale = db.AddDisc(empty);
    ASSERT_GE(stale, 0);
    drive->RemoveDisc(false);
    pc = std::make_unique<CPcCdDrive>(CPcCdDrive::kAddress, nullptr, &sink, nullptr, &db,
                                      frame->Handle());
    ASSERT_EQ(pc->Init(), 0);
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotEmpty);
    // Only the record made above is there, so the empty drive entered none of its own.
    EXPECT_EQ(db.GetUsedCount(), 1);
    EXPECT_FALSE(pc->IsDiscIndexLoaded(stale));
    EXPECT_EQ(pc->Play(), 0);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    // Unlike the calls with false, this one announces the disc, and pumping the queue is enough
    // for the component to read it.
    drive->InsertDisc({Audio(10)});
    Pump();
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotRead);
    EXPECT_EQ(TrackTitle(1), "track1");
}

TEST_F(PcCd, AtTheDiscsEndEachRepeatModeDoesItsOwn) {
    struct Case {
        int repeat;
        BYTE state;
        int track;
    };
    // Without repeat the play stops and no track is current. Mode 1 starts the disc again at track
    // 1, and mode 2 plays track 2 again.
    for (const Case& c :
         {Case{0, CComponent::kStateStopped, 0}, Case{1, CComponent::kStatePlaying, 1},
          Case{2, CComponent::kStatePlaying, 2}}) {
        SCOPED_TRACE(c.repeat);
        // An assignment builds the new component before it destroys the old one. The reset keeps
        // two of them from sharing the drive and the frame.
        pc.reset();
        notes.clear();
        Start({Audio(3), Audio(2)});
        pc->SetPlayMode(0, c.repeat);
        EXPECT_EQ(pc->GetPlayModeBits02(), c.repeat);
        ASSERT_EQ(pc->PlayTrack(1, 2), 0);
        // Track 2 lasts 2.4 seconds, so this runs 1.1 seconds past its end, and a repeated play
        // must be at 1 second at most.
        Run(3500);
        EXPECT_EQ(pc->GetPlayState(), c.state);
        EXPECT_EQ(pc->GetCurrentTrack(), c.track);
        if (c.track != 0) {
            EXPECT_LE(pc->GetPlayTime(), 1);
        }
    }
}

TEST_F(PcCd, DubbingModeHoldsAtTheTrackChange) {
    Start({Audio(2), Audio(10)});
    pc->EnterDubbing();
    ASSERT_EQ(pc->PlayTrack(1, 1), 0);
    // Track 1 ends after 2.4 seconds. The component pauses there, and track 1 stays the current
    // one.
    Run(2500);
    EXPECT_TRUE(Posted(0x3809));
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStatePaused);
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    const std::size_t count = notes.size();
    Run(2000);
    EXPECT_EQ(notes.size(), count);  // held: no position polls
    pc->LeaveDubbing();
    EXPECT_EQ(pc->IsDubbingMode(), 0);
}

TEST_F(PcCd, DubbingModeAtTheLastTrackPostsItsEnd) {
    Start({Audio(2)});
    pc->EnterDubbing();
    ASSERT_EQ(pc->PlayTrack(1, 1), 0);
    Run(3000);
    EXPECT_TRUE(Posted(0x3809));
    // The end of the last track is told by the same note as a track change, and 0x3801 is not
    // posted.
    EXPECT_FALSE(Posted(0x3801));
}

TEST_F(PcCd, ADataTrackIsPassedOver) {
    Start({Audio(2), Data(30), Audio(5), Data(60)});
    // Asked for directly, a data track is refused with the drive's own error. Only a running play
    // or a step passes over it.
    EXPECT_EQ(pc->PlayTrack(1, 2), cdaudio::kErrNotAudio);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    ASSERT_EQ(pc->PlayTrack(1, 1), 0);
    // 2.4 seconds of track 1 and 1.1 of track 3, with none spent on the data between them.
    Run(3500);
    EXPECT_EQ(pc->GetCurrentTrack(), 3);
    // More than a second into track 3, this first step only restarts it. The second one, with no
    // time passed, goes back over the data track to track 1.
    ASSERT_EQ(pc->PrevTrack(), 0);
    Pump();
    ASSERT_EQ(pc->PrevTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 1);
    ASSERT_EQ(pc->NextTrack(), 0);
    Pump();
    EXPECT_EQ(pc->GetCurrentTrack(), 3);
    // The trailing data track does not hold the play: the disc ends with
    // its last audio track.
    Run(6000);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
}

TEST_F(PcCd, DiscRemovalAndArrival) {
    Start({Audio(10), Audio(10)});
    const int first = pc->GetDiscDbIndex(0);
    ASSERT_EQ(pc->Play(), 0);
    Run(1000);
    // Taken out while it plays: the component learns of it through the broadcast and has to stop
    // and clear the slot by itself.
    drive->RemoveDisc();
    Pump();
    EXPECT_TRUE(Posted(0x3803));
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotEmpty);
    EXPECT_EQ(pc->IsDiscPresent(0), -1);
    EXPECT_EQ(pc->GetTrackCount(0), 0);
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    EXPECT_TRUE(sink.Saw(CUpdateHint::kPcCdDrive, hint::kDiscChanging, 0));
    std::string title;
    pc->GetDiscTitle(CComponent::kTitleA, title, 0);
    EXPECT_EQ(title, "-No Disc-");

    drive->InsertDisc({Audio(30), Audio(40), Audio(50)});
    Pump();
    EXPECT_TRUE(Posted(0x3871));
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotRead);
    EXPECT_EQ(pc->IsDiscPresent(0), 1);
    EXPECT_EQ(pc->GetTrackCount(0), 3);
    // Other track lengths make another key, so this disc gets a record of its own.
    EXPECT_NE(pc->GetDiscDbIndex(0), first);
    EXPECT_EQ(TrackTitle(3), "track3");
    EXPECT_TRUE(sink.Saw(CUpdateHint::kPcCdDrive, hint::kSlotChanged, 1));
    ASSERT_EQ(pc->Play(), 0);
    Run(1500);
    EXPECT_EQ(pc->GetPlayTime(), 1);

    // The first disc again: found by its key, not entered twice.
    drive->RemoveDisc();
    Pump();
    // The disc is made anew, but the same track lengths give the same key.
    drive->InsertDisc({Audio(10), Audio(10)});
    Pump();
    EXPECT_EQ(pc->GetDiscDbIndex(0), first);
}

TEST_F(PcCd, DeviceEventsOfAnotherDriveOrWithoutAVolumeAreIgnored) {
    Start({Audio(10)});
    notes.clear();
    cdaudio::BroadcastMediaChange(kUnit + 1, false);
    dev::BroadcastDeviceChange(cdaudio::kDeviceRemoveComplete, 0);
    // The bit is that of this drive, but a bare mask is no volume header, so the event is not
    // taken.
    dev::BroadcastDeviceChange(cdaudio::kDeviceRemoveComplete, LPARAM{1} << kUnit);
    // The disc is still in: a removal of this drive is no media event.
    cdaudio::BroadcastMediaChange(kUnit, false);
    Pump();
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotRead);
}

TEST_F(PcCd, WithoutADriveTheStartFailsWithItsMessage) {
    // The source is there but hands out no device, as when the drive cannot be opened.
    cdaudio::SetDriveSource([] { return std::shared_ptr<cdaudio::Device>(); });
    pc = std::make_unique<CPcCdDrive>(CPcCdDrive::kAddress, nullptr, &sink, nullptr, &db,
                                      frame->Handle());
    EXPECT_EQ(pc->Init(), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The CD-ROM drive is being used by \nan application other than Tessaly.");
    // No drive was opened, so the mask has no bit.
    EXPECT_EQ(pc->GetDrive().GetDriveMask(), 0u);
}

TEST_F(PcCd, EjectStopsAndOpensTheTray) {
    Start({Audio(10)});
    ASSERT_EQ(pc->Play(), 0);
    Run(500);
    ASSERT_EQ(pc->Eject(1), 0);
    Pump();
    EXPECT_EQ(pc->GetPlayState(), CComponent::kStateStopped);
    // The slot is emptied by the eject itself, with no call from the test to remove the disc.
    EXPECT_EQ(pc->GetSlotState(1), CComponent::kSlotEmpty);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
