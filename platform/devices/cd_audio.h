#pragma once
// The platform's CD audio device: one CD drive playing an audio CD through
// its own output, addressed in CD frames (75 a second). Two backends: the
// drive libcdio finds (cd_audio_libcdio) and a simulated drive that plays in
// the clock's time (cd_audio_sim). The drive to use comes from one seam, so
// tests and the simulator put their drive in place of the real one.
//
// A drive is used from one thread at a time. Disc arrival and removal reach
// the windows as WM_DEVICECHANGE (see device_change.h) with a volume header
// naming the drive's unit bit.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace cdaudio {

constexpr int kFramesPerSecond = 75;

// Results: 0 or one of these.
constexpr int kErrNoDrive = -1;
constexpr int kErrNoDisc = -2;
constexpr int kErrNoSuchTrack = -3;
constexpr int kErrNotAudio = -4;  // play asked for a data track
constexpr int kErrDrive = -5;     // the drive refused or failed

enum class Mode {
    kNotReady,  // no disc, or a disc still spinning up
    kOpen,      // tray open
    kStopped,
    kPlaying,
    kPaused,
    kSeeking,
};

struct TrackInfo {
    int start = 0;   // first frame on the disc
    int length = 0;  // frames
    bool audio = true;
};

// Where play is, as the drive's subchannel reports it.
struct Position {
    int track = 0;
    int frame = 0;  // frames from the track's start
};

class Device {
public:
    virtual ~Device() = default;

    // The drive's unit number: bit Unit() of a volume header's unit mask
    // names this drive.
    virtual int Unit() const = 0;
    virtual std::string Name() const = 0;

    virtual int GetMode(Mode& mode) = 0;
    virtual int IsMediaPresent(bool& present) = 0;
    // Tracks are numbered from first to first + count - 1.
    virtual int GetTracks(int& first, int& count) = 0;
    virtual int GetTrack(int track, TrackInfo& info) = 0;
    // The length the drive reports for a track: normally the track's own,
    // but some drives report the length from the track to the disc's end.
    virtual int GetReportedTrackLength(int track, int& frames) = 0;
    // The disc's playing time in frames.
    virtual int GetDiscLength(int& frames) = 0;

    // Plays audio from a frame of a track to the end of the disc, passing
    // over data tracks; a play that runs out stops with the position at the
    // end of the last audio track played.
    virtual int Play(int track, int frame) = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int Stop() = 0;
    virtual int GetPosition(Position& position) = 0;
    virtual int Eject() = 0;
};

// The drive the system uses: the installed source's when one is installed,
// else the first CD drive libcdio finds, or the one $TESSALY_CDROM names;
// "sim:" and a disc description there (see SimulatedDrive::FromDescription)
// give a simulated drive. nullptr when there is none.
std::shared_ptr<Device> OpenDrive();

// Tests and the simulator put their own drive in place (empty restores the
// real one).
using DriveSource = std::function<std::shared_ptr<Device>()>;
void SetDriveSource(DriveSource source);

// The device-change events of a volume (wParam of WM_DEVICECHANGE).
constexpr WPARAM kDeviceArrival = 0x8000;
constexpr WPARAM kDeviceRemoveComplete = 0x8004;

// A volume header travels in the lParam of WM_DEVICECHANGE by value, so no
// posted message owns memory: the unit mask in the low 26 bits under a tag
// that no other header carries. 0 means no header.
LPARAM MakeVolumeHeader(DWORD unitMask);
// false when data is no volume header.
bool ReadVolumeHeader(LPARAM data, DWORD& unitMask);
// Tells the windows that asked for device changes about a disc of the drive
// with this unit number arriving or leaving.
void BroadcastMediaChange(int unit, bool arrived);

}  // namespace cdaudio
