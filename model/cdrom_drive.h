#pragma once
// The audio CD in the PC's own drive, as the PC CD-ROM drive component sees
// it: play, pause, stop, eject, position, disc and track queries in track /
// minute / second / frame terms, the drive's modes as play-state codes, and
// the tests that tie a device-change event to this drive. Runs on the
// user-interface thread only.
#include <memory>

#include "model/disc_key.h"
#include "platform/core/types.h"

namespace cdaudio {
class Device;
}

// A point on the disc: track, and minute, second and frame within it.
struct Tmsf {
    int track = 0;
    int minute = 0;
    int second = 0;
    int frame = 0;
};

class CCdromDrive {
public:
    // Device-change events.
    static constexpr UINT kDeviceArrival = 0x8000;
    static constexpr UINT kDeviceRemoveComplete = 0x8004;

    CCdromDrive();
    virtual ~CCdromDrive();
    CCdromDrive(const CCdromDrive&) = delete;
    CCdromDrive& operator=(const CCdromDrive&) = delete;

    // 0; -1 when there is no CD drive.
    int Open(HWND notify);
    int Close();
    // Fills bytes 0 (first track, 1), 1 (track count), 3 and 4 (minutes and
    // seconds of the disc's length) and zeroes bytes 2 and 5.
    int GetDiscInfo(DiscKey& key);
    // Leaves state alone while the drive seeks.
    int GetPlayState(BYTE& state);
    // Result: the next track's reported length (0 when not asked) or the
    // drive's error, in which case seconds is not written.
    int GetTrackLength(int track, int& seconds);
    // track 0 or below: from the current position.
    int Play(int track);
    int PlayFrom(int track, int minute, int second);
    // frames may be nullptr.
    int GetPosition(WORD& track, int& seconds, BYTE* frames);
    int Stop();
    // 0 pauses, 1 resumes from the current position; other values are
    // returned as they are.
    int PauseOrResume(int what);
    int Eject();
    BOOL IsAudioTrack(int track);
    BOOL IsMediaEvent(UINT event);
    static int ClassifyDeviceEvent(UINT event);

    DWORD GetDriveMask() const { return m_driveMask; }
    int IsDiscPresent() const { return m_discPresent; }
    void SetDiscPresent(int present) { m_discPresent = present; }
    int GetTrackCount() const { return m_trackCount; }
    int GetDiscLength() const { return m_discLength; }
    int IsLongLengthMode() const { return m_longLengthMode; }

private:
    int Position(Tmsf& at);

    HWND m_notify = nullptr;
    std::shared_ptr<cdaudio::Device> m_device;
    DWORD m_driveMask = 0;
    int m_discPresent = 0;
    WORD m_trackCount = 0;
    WORD m_discLength = 0;  // seconds
    int m_longLengthMode = 0;
};
