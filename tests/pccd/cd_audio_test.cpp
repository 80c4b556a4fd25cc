// The CD audio device: the simulated drive plays its disc in the clock's
// time, passing over data tracks, and the real backend fails cleanly on a
// machine without a drive.
#include "platform/devices/cd_audio.h"

#include <gtest/gtest.h>

#include "model/cdrom_drive.h"
#include "model/component.h"

#include <cstdlib>

#include "platform/core/clock.h"
#include "platform/devices/cd_audio_libcdio.h"
#include "platform/devices/cd_audio_sim.h"

namespace {

using cdaudio::Mode;
using cdaudio::Position;
using cdaudio::SimTrack;
// Lengths and positions are counted in frames, so the tests write seconds times this.
constexpr int kFps = cdaudio::kFramesPerSecond;

// Each test gets its own clock and a drive without a disc. The clock is scaled down so far that
// real time hardly counts, and positions change only through Advance.
class SimDrive : public testing::Test {
protected:
    void SetUp() override { clk::Set(&clock); }
    // The clock is a member of the fixture, so the global pointer to it must be withdrawn before
    // it is destroyed.
    void TearDown() override { clk::Set(nullptr); }

    Position Where() {
        Position p;
        EXPECT_EQ(drive.GetPosition(p), 0);
        return p;
    }
    Mode ModeNow() {
        // Starts from a definite value, so a failed call never returns an unset one.
        Mode m = Mode::kNotReady;
        EXPECT_EQ(drive.GetMode(m), 0);
        return m;
    }

    clk::ScaledClock clock{1e-9};
    cdaudio::SimulatedDrive drive{2};
};

TEST_F(SimDrive, PlaysInTheClocksTimePausesAndRunsOutAtTheLastAudioTrack) {
    EXPECT_EQ(ModeNow(), Mode::kNotReady);
    EXPECT_EQ(drive.Play(1, 0), cdaudio::kErrNoDisc);
    drive.InsertDisc({{10 * kFps}, {5 * kFps}, {20 * kFps, false}}, false);
    EXPECT_EQ(ModeNow(), Mode::kStopped);
    int length = 0;
    ASSERT_EQ(drive.GetDiscLength(length), 0);
    // The data track counts towards the length of the disc, 10 + 5 + 20 seconds, although it is
    // never played.
    EXPECT_EQ(length, 35 * kFps);

    // Starts 8 seconds into the track, so one second on the clock leads to 9.
    ASSERT_EQ(drive.Play(1, 8 * kFps), 0);
    clock.Advance(1000);
    EXPECT_EQ(Where().track, 1);
    EXPECT_EQ(Where().frame, 9 * kFps);
    ASSERT_EQ(drive.Pause(), 0);
    clock.Advance(5000);
    EXPECT_EQ(ModeNow(), Mode::kPaused);
    EXPECT_EQ(Where().frame, 9 * kFps);
    ASSERT_EQ(drive.Resume(), 0);
    // One second is left of track 1, and the other lies in track 2. The five seconds spent paused
    // do not count.
    clock.Advance(2000);
    EXPECT_EQ(Where().track, 2);
    EXPECT_EQ(Where().frame, 1 * kFps);
    // The trailing data track is never played: the play ends at the end of
    // track 2 and rests there.
    clock.Advance(60000);
    EXPECT_EQ(ModeNow(), Mode::kStopped);
    EXPECT_EQ(Where().track, 2);
    EXPECT_EQ(Where().frame, 5 * kFps);
    // Track 3 exists but is data, while there is no track 4: each case has its own error.
    EXPECT_EQ(drive.Play(3, 0), cdaudio::kErrNotAudio);
    EXPECT_EQ(drive.Play(4, 0), cdaudio::kErrNoSuchTrack);
}

TEST_F(SimDrive, PassesOverADataTrackBetweenAudioTracks) {
    drive.InsertDisc({{2 * kFps}, {30 * kFps, false}, {4 * kFps}}, false);
    ASSERT_EQ(drive.Play(1, 0), 0);
    // Two of the three seconds go to track 1. The data track takes no time, so one is left for
    // track 3.
    clock.Advance(3000);
    EXPECT_EQ(Where().track, 3);
    EXPECT_EQ(Where().frame, 1 * kFps);
}

TEST_F(SimDrive, ReportsLengthsToTheDiscEndWhenToldTo) {
    drive.InsertDisc({{10 * kFps}, {5 * kFps}, {7 * kFps}}, false);
    int frames = 0;
    ASSERT_EQ(drive.GetReportedTrackLength(2, frames), 0);
    EXPECT_EQ(frames, 5 * kFps);
    drive.SetLengthsToDiscEnd(true);
    ASSERT_EQ(drive.GetReportedTrackLength(2, frames), 0);
    // From the start of track 2 to the end of the disc: 5 + 7 seconds. Only the reported length
    // changes with this setting.
    EXPECT_EQ(frames, 12 * kFps);
    drive.RemoveDisc(false);
    EXPECT_EQ(ModeNow(), Mode::kOpen);
    EXPECT_EQ(drive.GetReportedTrackLength(2, frames), cdaudio::kErrNoDisc);
}

TEST(SimulatedDriveText, DescribesADiscOrIsRefused) {
    // The parts are seconds, parted by commas, and a leading d marks a data track.
    const auto drive = cdaudio::SimulatedDrive::FromDescription("245,d600,3");
    ASSERT_NE(drive, nullptr);
    int first = 0;
    int count = 0;
    ASSERT_EQ(drive->GetTracks(first, count), 0);
    EXPECT_EQ(count, 3);
    cdaudio::TrackInfo info;
    ASSERT_EQ(drive->GetTrack(2, info), 0);
    EXPECT_FALSE(info.audio);
    EXPECT_EQ(info.length, 600 * kFps);
    // One bad part refuses the whole text: an empty part, a stray letter, a d without a number, a
    // sign, a zero, a space or too large a number.
    for (const char* bad : {"", "245,", ",3", "x12", "d", "-5", "0", "12345", "1 2"}) {
        EXPECT_EQ(cdaudio::SimulatedDrive::FromDescription(bad), nullptr) << bad;
    }
    setenv("TESSALY_CDROM", "sim:10,20", 1);
    const std::shared_ptr<cdaudio::Device> named = cdaudio::OpenDrive();
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->GetTracks(first, count), 0);
    EXPECT_EQ(count, 2);
    setenv("TESSALY_CDROM", "sim:oops", 1);
    // A bad description gives no drive at all and does not fall back to a real one.
    EXPECT_EQ(cdaudio::OpenDrive(), nullptr);
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests.
    unsetenv("TESSALY_CDROM");
}

// The drive as the component sees it: the mode map, the media-event tests
// and the pause and resume switch.
TEST_F(SimDrive, TheCdromDriveMapsModesAndTellsMediaEvents) {
    auto shared = std::make_shared<cdaudio::SimulatedDrive>(5);
    // The source holds its own reference, so the test and the component work on the same drive
    // until the source is replaced at the end.
    cdaudio::SetDriveSource([shared] { return shared; });
    shared->RemoveDisc(false);  // tray open at opening
    CCdromDrive cd;
    ASSERT_EQ(cd.Open(nullptr), 0);
    // The mask has the one bit of the drive's unit number, here 5.
    EXPECT_EQ(cd.GetDriveMask(), 1u << 5);
    shared->InsertDisc({{10 * kFps}, {10 * kFps}}, false);
    BYTE state = 0;
    ASSERT_EQ(cd.GetPlayState(state), 0);
    EXPECT_EQ(state, CComponent::kStateChangingDiscs);  // until told of the disc
    cd.SetDiscPresent(1);
    ASSERT_EQ(cd.GetPlayState(state), 0);
    EXPECT_EQ(state, CComponent::kStateStopped);
    ASSERT_EQ(cd.Play(2), 0);
    ASSERT_EQ(cd.GetPlayState(state), 0);
    EXPECT_EQ(state, CComponent::kStatePlaying);
    // 0 pauses and 1 resumes. Another number is handed back as the result and changes nothing.
    EXPECT_EQ(cd.PauseOrResume(0), 0);
    ASSERT_EQ(cd.GetPlayState(state), 0);
    EXPECT_EQ(state, CComponent::kStatePaused);
    EXPECT_EQ(cd.PauseOrResume(2), 2);  // neither: nothing happens
    ASSERT_EQ(cd.GetPlayState(state), 0);
    EXPECT_EQ(state, CComponent::kStatePaused);
    EXPECT_EQ(cd.PauseOrResume(1), 0);
    // 1500 ms give one whole second and half a second's frames, cut down to a whole frame.
    clock.Advance(1500);
    WORD track = 0;
    int seconds = 0;
    BYTE frames = 0;
    ASSERT_EQ(cd.GetPosition(track, seconds, &frames), 0);
    EXPECT_EQ(track, 2);
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(frames, kFps / 2);

    struct Case {
        bool present;
        UINT event;
        BOOL media;
    };
    // An event counts only if it agrees with the drive: a removal with the disc still in is none,
    // nor is an arrival without a disc. The unknown code 0x0007 still counts here, though it is
    // classified as -1 below.
    for (const Case& c :
         {Case{true, CCdromDrive::kDeviceRemoveComplete, FALSE},
          Case{true, CCdromDrive::kDeviceArrival, TRUE},
          Case{false, CCdromDrive::kDeviceRemoveComplete, TRUE},
          Case{false, CCdromDrive::kDeviceArrival, FALSE}, Case{false, 0x0007, TRUE}}) {
        if (c.present) {
            shared->InsertDisc({{10 * kFps}}, false);
        } else {
            shared->RemoveDisc(false);
        }
        EXPECT_EQ(cd.IsMediaEvent(c.event), c.media) << c.present << " " << c.event;
    }
    EXPECT_EQ(CCdromDrive::ClassifyDeviceEvent(CCdromDrive::kDeviceRemoveComplete), 1);
    EXPECT_EQ(CCdromDrive::ClassifyDeviceEvent(CCdromDrive::kDeviceArrival), 2);
    EXPECT_EQ(CCdromDrive::ClassifyDeviceEvent(0x0007), -1);
    cd.Close();
    EXPECT_EQ(cd.GetDriveMask(), 0u);
    // Once closed, the component no longer takes an arrival for its own.
    EXPECT_EQ(cd.IsMediaEvent(CCdromDrive::kDeviceArrival), FALSE);
    cdaudio::SetDriveSource({});
}

TEST(VolumeHeader, CarriesTheUnitMaskAndRefusesOtherData) {
    DWORD mask = 0;
    EXPECT_TRUE(cdaudio::ReadVolumeHeader(cdaudio::MakeVolumeHeader(0x18), mask));
    EXPECT_EQ(mask, 0x18u);
    // A bare mask is refused even when its value is the one a header would carry.
    for (LPARAM other : {LPARAM{0}, LPARAM{0x18}, LPARAM{-1}}) {
        EXPECT_FALSE(cdaudio::ReadVolumeHeader(other, mask)) << other;
    }
}

TEST(LibcdioDrive, OpensTheListedDriveOrNoneWithoutADrive) {
    unsetenv("TESSALY_CDROM");
    const std::vector<std::string> drives = cdaudio::ListDrives();
    const std::shared_ptr<cdaudio::Device> drive = cdaudio::OpenLibcdioDrive();
    // The result depends on the machine. With no drive listed the open must give null; with one
    // listed it may still fail, and only an opened drive is checked further.
    if (drives.empty()) {
        EXPECT_EQ(drive, nullptr);
    } else if (drive != nullptr) {
        EXPECT_EQ(drive->Name(), drives.front());
        EXPECT_EQ(drive->Unit(), 0);
    }
    // A path named in the variable is taken as it is, so a wrong one does not lead to one of the
    // listed drives.
    setenv("TESSALY_CDROM", "/nonexistent/cdrom", 1);
    EXPECT_EQ(cdaudio::OpenLibcdioDrive(), nullptr);
    unsetenv("TESSALY_CDROM");
}

}  // namespace
