/*
 * Drives one audio CD drive through a shared cdaudio::Device and turns its frame counts into
 * minutes and seconds and its modes into the component play-state codes. Open has to come first,
 * since without a device the requests return -1 or FALSE. GetDiscInfo then stores the track count
 * and disc length that GetTrackLength uses to tell how the drive reports lengths. GetPlayState
 * also relies on the disc-present flag, which Open sets and the owner updates through
 * SetDiscPresent.
 */
#include "model/cdrom_drive.h"

#include "model/component.h"
#include "platform/devices/cd_audio.h"

namespace {

constexpr int kFps = cdaudio::kFramesPerSecond;

int FramesOf(const Tmsf& at) {
    return (at.minute * 60 + at.second) * kFps + at.frame;
}

}  // namespace

CCdromDrive::CCdromDrive() = default;

CCdromDrive::~CCdromDrive() = default;

int CCdromDrive::Open(HWND notify) {
    m_notify = notify;
    // One drive only: the platform hands over the first that matches, so no
    // other drive is kept open and the mask names exactly this one.
    m_device = cdaudio::OpenDrive();
    if (!m_device) {
        m_driveMask = 0;
        return -1;
    }
    // The unit number becomes a bit position: unit 3 gives the mask 8.
    m_driveMask = DWORD{1} << m_device->Unit();
    cdaudio::Mode mode = cdaudio::Mode::kNotReady;
    // A drive that answers with any mode but open counts as holding a disc, so not ready counts
    // too; a failed query gives 0.
    m_discPresent = m_device->GetMode(mode) == 0 && mode != cdaudio::Mode::kOpen ? 1 : 0;
    return 0;
}

int CCdromDrive::Close() {
    if (m_device) {
        m_device->Stop();
    }
    m_device.reset();
    m_driveMask = 0;
    return 0;
}

int CCdromDrive::GetDiscInfo(DiscKey& key) {
    key = DiscKey{};
    key.bytes[0] = 1;
    int first = 0;
    int count = 0;
    if (!m_device || m_device->GetTracks(first, count) != 0) {
        m_trackCount = 0;
        return -1;
    }
    m_trackCount = static_cast<WORD>(count);
    key.bytes[1] = static_cast<BYTE>(count);
    int frames = 0;
    if (const int rc = m_device->GetDiscLength(frames); rc != 0) {
        return rc;
    }
    const int seconds = frames / kFps;
    key.bytes[3] = static_cast<BYTE>(seconds / 60);
    key.bytes[4] = static_cast<BYTE>(seconds % 60);
    // The total is rebuilt from the key bytes: 3725 seconds are stored as 62 and 5, and 62 × 60 +
    // 5 gives 3725 again. GetTrackLength compares against it, so GetDiscInfo must run first.
    m_discLength = static_cast<WORD>(key.bytes[3] * 60 + key.bytes[4]);
    return 0;
}

int CCdromDrive::GetPlayState(BYTE& state) {
    // The flag is tested before the device, so an absent disc yields a state and 0 even while no
    // drive is open.
    if (m_discPresent == 0) {
        state = CComponent::kStateChangingDiscs;
        return 0;
    }
    cdaudio::Mode mode = cdaudio::Mode::kNotReady;
    if (!m_device) {
        return -1;
    }
    if (const int rc = m_device->GetMode(mode); rc != 0) {
        return rc;
    }
    switch (mode) {
        case cdaudio::Mode::kNotReady:
            state = CComponent::kStateChangingDiscs;
            break;
        case cdaudio::Mode::kStopped:
        case cdaudio::Mode::kOpen:
            state = CComponent::kStateStopped;
            break;
        case cdaudio::Mode::kPlaying:
            state = CComponent::kStatePlaying;
            break;
        case cdaudio::Mode::kPaused:
            state = CComponent::kStatePaused;
            break;
        case cdaudio::Mode::kSeeking:
            break;
    }
    return 0;
}

int CCdromDrive::GetTrackLength(int track, int& seconds) {
    if (!m_device) {
        return -1;
    }
    int frames = 0;
    if (const int rc = m_device->GetReportedTrackLength(track, frames); rc != 0) {
        return rc;
    }
    const int length = frames / kFps;
    // A track as long as the whole disc shows that lengths run to the disc's end. The mode then
    // stays on for later calls until the last track is asked. On a 3000-second disc, reports of
    // 3000 for track 1 and 2760 for track 2 make track 1 240 seconds long.
    if (length >= m_discLength) {
        m_longLengthMode = 1;
    }
    if (m_longLengthMode == 0) {
        seconds = length;
        return 0;
    }
    // The drive reports lengths to the end of the disc: a track's own is
    // the difference to the next track's.
    if (track < m_trackCount) {
        int nextFrames = 0;
        if (const int rc = m_device->GetReportedTrackLength(track + 1, nextFrames); rc != 0) {
            return rc;
        }
        const int next = nextFrames / kFps;
        seconds = length - next;
        // This result is a length, so a caller must not read a positive value as an error.
        return next;
    }
    m_longLengthMode = 0;
    seconds = length;
    return 0;
}

int CCdromDrive::Play(int track) {
    if (!m_device) {
        return -1;
    }
    int ignored = 0;
    // The length is dropped, but the call can still switch m_longLengthMode on or off.
    GetTrackLength(track, ignored);
    if (track <= 0) {
        return m_device->Resume();
    }
    return m_device->Play(track, 0);
}

int CCdromDrive::PlayFrom(int track, int minute, int second) {
    if (!m_device) {
        return -1;
    }
    return m_device->Play(track, FramesOf(Tmsf{track, minute, second, 0}));
}

int CCdromDrive::Position(Tmsf& at) {
    if (!m_device) {
        return -1;
    }
    cdaudio::Position position;
    if (const int rc = m_device->GetPosition(position); rc != 0) {
        return rc;
    }
    at.track = position.track;
    // The device gives one frame count within the track: 95 × kFps + 10 frames become minute 1,
    // second 35, frame 10.
    at.minute = position.frame / kFps / 60;
    at.second = position.frame / kFps % 60;
    at.frame = position.frame % kFps;
    return 0;
}

int CCdromDrive::GetPosition(WORD& track, int& seconds, BYTE* frames) {
    Tmsf at;
    if (const int rc = Position(at); rc != 0) {
        return rc;
    }
    track = static_cast<WORD>(at.track);
    seconds = at.minute * 60 + at.second;
    if (frames != nullptr) {
        *frames = static_cast<BYTE>(at.frame);
    }
    return 0;
}

int CCdromDrive::Stop() {
    return m_device ? m_device->Stop() : -1;
}

int CCdromDrive::PauseOrResume(int what) {
    switch (what) {
        case 0:
            return m_device ? m_device->Pause() : -1;
        case 1:
            return Play(0);
        default:
            return what;
    }
}

int CCdromDrive::Eject() {
    cdaudio::Mode mode = cdaudio::Mode::kNotReady;
    // The mode itself is not used; the query shows whether the drive answers before it is stopped
    // and opened.
    if (!m_device || m_device->GetMode(mode) != 0) {
        return -1;
    }
    Stop();
    return m_device->Eject();
}

BOOL CCdromDrive::IsAudioTrack(int track) {
    cdaudio::TrackInfo info;
    return m_device && m_device->GetTrack(track, info) == 0 && info.audio ? TRUE : FALSE;
}

BOOL CCdromDrive::IsMediaEvent(UINT event) {
    bool present = false;
    if (!m_device || m_device->IsMediaPresent(present) != 0) {
        return FALSE;
    }
    // The event is matched against the drive's real state: a removal counts when no medium is
    // left, an arrival when one is there.
    switch (event) {
        case kDeviceRemoveComplete:
            return present ? FALSE : TRUE;
        case kDeviceArrival:
            return present ? TRUE : FALSE;
        default:
            return TRUE;
    }
}

int CCdromDrive::ClassifyDeviceEvent(UINT event) {
    switch (event) {
        case kDeviceRemoveComplete:
            return 1;
        case kDeviceArrival:
            return 2;
        default:
            return -1;
    }
}
